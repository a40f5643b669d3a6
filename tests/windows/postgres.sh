#!/usr/bin/env bash
# Windows programs under Wine against a PostgreSQL server of their own: a
# private cluster on this machine (scripts/postgres-test-cluster: a temporary
# folder, 127.0.0.1 and a free port, no fsync), started for the run and
# stopped after it, on TLS too (TAVIO_POSTGRES_SSL=1: a self-signed
# certificate for localhost and 127.0.0.1). Each program gets its connection
# string in TAVIO_TEST_POSTGRES and that certificate, as a Windows path, in
# TAVIO_TEST_POSTGRES_ROOT_CERT (the root for sslmode=verify-ca and verify-full).
# Exit 77 (skipped) when Wine, PostgreSQL's server or openssl is not installed.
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
if ! command -v openssl >/dev/null; then
  echo "SKIPPED: no openssl program for the server's certificate (apt-get install openssl)"
  exit 77
fi
export WINEPREFIX=${WINEPREFIX:-$prefix}

work=$(mktemp -d "${TMPDIR:-/tmp}/tavio-postgres.XXXXXX")
cluster_script=$(cd "$(dirname "$0")/../../scripts" && pwd)/postgres-test-cluster
chmod go+x "$work"  # the server's user, as root the postgres user, reaches it
trap '"$cluster_script" stop "$work/cluster"; rm -rf "$work"' EXIT
# (The server's user may not enter the folder this started in.)
cd "$work"
conninfo=$(TAVIO_POSTGRES_SSL=1 "$cluster_script" start "$work/cluster")
# The certificate where Windows programs see it: a prefix's drive Z: is /.
# (Not through winepath: Wine's services, if it started them, would hold
# this substitution's pipe open.)
root_cert=Z:$(tr / "\\\\" <<<"$work/cluster/root.crt")
echo "== PostgreSQL: $conninfo, on TLS too (root certificate $root_cert)"

failures=0
for program in "$@"; do
  echo "== $(basename "$program")"
  rc=0
  # Through a file: Wine's services, when this run starts them, outlive it
  # and would hold the caller's pipe open.
  TAVIO_TEST_POSTGRES=$conninfo TAVIO_TEST_POSTGRES_ROOT_CERT=$root_cert \
    timeout 240 "$wine_run" "$program" </dev/null >"$work/out" 2>&1 ||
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
