#!/usr/bin/env bash
# Windows programs under Wine against a PostgreSQL server of their own: a
# private cluster on this machine (in a temporary folder, on 127.0.0.1 and a
# free port, trust authentication, no fsync), started for the run and stopped
# after it. Each program gets its connection string in TAVIO_TEST_POSTGRES.
# Exit 77 (skipped) when Wine or PostgreSQL's server is not installed.
#
#   postgres.sh WINE_RUN WINEPREFIX PROGRAM.exe [PROGRAM.exe...]
set -euo pipefail

wine_run=$1 prefix=$2
shift 2
pg_bin=${TAVIO_POSTGRES_BIN:-/usr/lib/postgresql/15/bin}
if ! command -v wine >/dev/null; then
  echo "SKIPPED: wine is not installed (scripts/test-windows installs it)"
  exit 77
fi
if [ ! -x "$pg_bin/initdb" ] || [ ! -x "$pg_bin/pg_ctl" ]; then
  echo "SKIPPED: no PostgreSQL server in $pg_bin (apt-get install postgresql-15)"
  exit 77
fi
export WINEPREFIX=${WINEPREFIX:-$prefix}

# PostgreSQL refuses to run as root: there, the cluster belongs to the
# postgres user.
as_owner=()
if [ "$(id -u)" -eq 0 ]; then as_owner=(runuser -u postgres --); fi

# start_cluster DIR: a fresh cluster in DIR, running; prints its connection string.
start_cluster() {
  local dir=$1 port
  if ((${#as_owner[@]})); then chown postgres: "$dir"; fi
  "${as_owner[@]}" "$pg_bin/initdb" -D "$dir/data" -U tavio -A trust -E UTF8 --locale=C \
    --no-sync >"$dir/initdb.log" 2>&1 || {
    cat "$dir/initdb.log" >&2
    return 1
  }
  for _ in $(seq 20); do
    port=$((20000 + RANDOM % 20000))
    # Something answers there: another port.
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then continue; fi
    if "${as_owner[@]}" "$pg_bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories='$dir' \
        -c fsync=off -c synchronous_commit=off -c full_page_writes=off" start >/dev/null; then
      echo "host=127.0.0.1 port=$port user=tavio dbname=postgres connect_timeout=10"
      return 0
    fi
  done
  cat "$dir/server.log" >&2
  return 1
}

# stop_cluster DIR: stops the cluster started in DIR, if it runs.
stop_cluster() {
  local dir=$1
  if [ -f "$dir/data/postmaster.pid" ]; then
    "${as_owner[@]}" "$pg_bin/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
}

work=$(mktemp -d "${TMPDIR:-/tmp}/tavio-postgres.XXXXXX")
trap 'stop_cluster "$work"; rm -rf "$work"' EXIT
# (The server's user may not enter the folder this started in.)
cd "$work"
conninfo=$(start_cluster "$work")
echo "== PostgreSQL: $conninfo"

failures=0
for program in "$@"; do
  echo "== $(basename "$program")"
  rc=0
  # Through a file: Wine's services, when this run starts them, outlive it
  # and would hold the caller's pipe open.
  TAVIO_TEST_POSTGRES=$conninfo timeout 240 "$wine_run" "$program" </dev/null >"$work/out" 2>&1 ||
    rc=$?
  tr -d '\r' <"$work/out"
  if [ "$rc" -ne 0 ]; then
    echo "FAIL: $(basename "$program"): exit $rc"
    failures=$((failures + 1))
  fi
done
if [ "$failures" -ne 0 ]; then
  echo "$failures program(s) failed"
  exit 1
fi
echo "all PostgreSQL checks under Wine passed"
