#!/usr/bin/env bash
# tavio-cli.exe under Wine against tavio-sim: the simulator's pseudo-terminal
# is linked as COM3 in the Wine prefix, and each device command's effect is
# checked in the simulator's state folder. tavio-cli.exe copied alone into an
# empty folder runs every command but provision --pdf and --labels, which it
# refuses in one line naming the files they need; with exactly those beside
# it, it writes both. Exit 77 (skipped) when Wine or the native simulator is
# not there.
#
# DESKTOP_TESTS.exe, when given, checks the desktop tool's port dialog,
# settings and link the same way (offscreen).
#
#   cli-device.sh CLI.exe PORT_TESTS.exe WINE_RUN WINEPREFIX NATIVE_SIM [DESKTOP_TESTS.exe]
set -euo pipefail

cli=$1 port_tests=$2 wine_run=$3 prefix=$4 sim=${5:-} desktop_tests=${6:-}
source "$(dirname "$0")/require-wine.sh" "$sim"

export WINEPREFIX=${WINEPREFIX:-$prefix}
com=3
absent_com=30
failures=0
sim_pid=""
work=$(mktemp -d "${TMPDIR:-/tmp}/tavio-wine.XXXXXX")

stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
}
trap 'stop_sim; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Starts the simulator as COM3 with a fresh state folder; extra options pass on.
start_sim() {
  stop_sim
  rm -rf "$work/state"
  : >"$work/sim.out"
  "$sim" --state "$work/state" --ports-dir "$WINEPREFIX/dosdevices" --com "$com" "$@" \
    >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  for _ in $(seq 200); do
    if grep -q '^ready ' "$work/sim.out"; then return 0; fi
    if ! kill -0 "$sim_pid" 2>/dev/null; then break; fi
    sleep 0.05
  done
  cat "$work/sim.err"
  echo "FAIL: tavio-sim did not become ready"
  exit 1
}

# Runs a Windows program in $work; its standard output (CR LF turned into LF)
# lands in $work/out, standard error in $work/err, the exit code in $rc.
run() {
  rc=0
  (cd "$work" && timeout 120 "$wine_run" "$@") >"$work/out.raw" 2>"$work/err" || rc=$?
  tr -d '\r' <"$work/out.raw" >"$work/out"
}

expect_rc() {
  local want=$1 what=$2
  if [ "$rc" -ne "$want" ]; then
    fail "$what: exit $rc, expected $want"
    sed 's/^/  stdout: /' "$work/out"
    sed 's/^/  stderr: /' "$work/err"
    return 1
  fi
}

expect_out() {
  local pattern=$1 what=$2
  if ! grep -qE -- "$pattern" "$work/out"; then
    fail "$what: no line matching '$pattern' on standard output"
    sed 's/^/  stdout: /' "$work/out"
    sed 's/^/  stderr: /' "$work/err"
  fi
}

same_file() {
  local want=$1 got=$2 what=$3
  if ! cmp -s "$want" "$got"; then
    fail "$what: $got differs from $want"
    cmp "$want" "$got" || true
  fi
}

# Holds five script files with bytes that text-mode I/O would change (CR, LF,
# Ctrl-Z, NUL), each a different size; $2 makes each set's bytes different.
make_firmware() {
  local dir=$1 salt=$2 i=0
  mkdir -p "$dir"
  for name in unit_f.pyo unit_io.pyo unit_sms.pyo unit_gsm.pyo unit_run.pyo; do
    i=$((i + 1))
    perl -e 'my ($n, $s) = @ARGV; print map { chr(($_ * 37 + $s) % 256) } 0 .. $n - 1' \
      $((i * 1500 + salt)) $((i + salt)) >"$dir/$name"
  done
}

echo "== tavio-cli.exe --help"
run "$cli" --help
if expect_rc 0 "--help"; then
  for command in read-config send-config info firmware-update; do
    expect_out "^ +$command([[:space:]]|$)" "--help lists $command"
  done
fi

# The configuration file as Save writes it: lines ending in CR CR LF, an
# accented letter in the Windows ANSI code page.
printf '%s\r\r\n' \
  'codice POD =IT001E98765432' \
  'numeri =3331234567 3479876543' \
  'stato =0' \
  'case =1' \
  "comando distacco =DISTACCO utenza \$POD perch$(printf '\351')" \
  'comando ripristino =RIPRISTINO utenza $POD' \
  'comando stato =utenza $POD stato Input - Output' \
  'comando reset =RESET utenza $POD' \
  'risposta distacco =utenza $POD distaccata - Input=$IN - Output=$OUT' \
  'risposta ripristino =utenza $POD ripristinata - Input=$IN - Output=$OUT' \
  'risposta stato =utenza $POD stato - Input=$IN - Output=$OUT' \
  'risposta reset =utenza $POD RESET $ESITO - Input=$IN - Output=$OUT' \
  >"$work/sent.txt"
# The device keeps the configuration text: the same lines ending in CR LF.
perl -pe 's/\r\r\n/\r\n/' "$work/sent.txt" >"$work/device-expected.txt"

echo "== new, check (files under Windows)"
run "$cli" new new.txt
if expect_rc 0 "new"; then
  size=$(stat -c %s "$work/new.txt")
  [ "$size" -eq 493 ] || fail "new wrote $size bytes, expected 493"
fi
run "$cli" check sent.txt
expect_rc 0 "check of a valid file" || true

# Wine hands the program its command line in UTF-16 and puts the C runtime's
# argv through the ANSI code page, as Windows does: an omega would arrive as '?'.
echo "== file names outside the ANSI code page, accented text in UTF-8"
cp "$work/sent.txt" "$work/città-Ω.txt"
run "$cli" show "città-Ω.txt"
if expect_rc 0 "show of a file named outside the ANSI code page"; then
  expect_out '^comando distacco =DISTACCO utenza \$POD perché$' "show prints the accented letter in UTF-8"
fi
run "$cli" new "nuovo-Ω.txt"
if expect_rc 0 "new with a name outside the ANSI code page"; then
  [ -f "$work/nuovo-Ω.txt" ] || fail "new did not write nuovo-Ω.txt: $(ls "$work")"
fi

start_sim --firmware "FW-WINE 2.07" --number "+393471234567"

echo "== ports"
run "$cli" ports
if expect_rc 0 "ports"; then
  expect_out "^COM$com([[:space:]]|$)" "ports lists COM$com"
  if grep -qE "^COM$absent_com([[:space:]]|$)" "$work/out"; then fail "ports lists COM$absent_com"; fi
fi

echo "== send-config --port $com"
run "$cli" send-config sent.txt --port "$com"
expect_rc 0 "send-config" || true
same_file "$work/device-expected.txt" "$work/state/config.txt" "send-config"
grep -q '^mode=script' "$work/state/state.txt" || fail "send-config left the device out of script mode"

echo "== read-config --port $com"
run "$cli" read-config --port "$com"
expect_rc 0 "read-config" && expect_out '^codice POD =IT001E98765432$' "read-config prints the text"
run "$cli" read-config -o back.txt --port "$com"
expect_rc 0 "read-config -o" && same_file "$work/sent.txt" "$work/back.txt" "read-config -o"

echo "== info --port $com"
run "$cli" info --port "$com"
if expect_rc 0 "info"; then
  expect_out '^Versione firmware: .*FW-WINE 2\.07' "info firmware"
  expect_out '^Numero telefono SIM: \+393471234567$' "info SIM number"
fi

echo "== firmware-update --dir DIR --yes --port $com"
make_firmware "$work/fw" 11
run "$cli" firmware-update --dir fw --yes --port "$com"
expect_rc 0 "firmware-update --dir" || true
for name in unit_f.pyo unit_io.pyo unit_sms.pyo unit_gsm.pyo unit_run.pyo; do
  same_file "$work/fw/$name" "$work/state/$name" "firmware-update --dir"
done
grep -q '^mode=script' "$work/state/state.txt" || fail "firmware-update left the device out of script mode"

echo "== firmware-update --yes from the executable's own folder"
make_firmware "$work/prog" 5
cp "$cli" "$work/prog/tavio-cli.exe"
run "$work/prog/tavio-cli.exe" firmware-update --yes --port "$com"
expect_rc 0 "firmware-update from the program folder" || true
for name in unit_f.pyo unit_io.pyo unit_sms.pyo unit_gsm.pyo unit_run.pyo; do
  same_file "$work/prog/$name" "$work/state/$name" "firmware-update from the program folder"
done

# A program started as a user starts it: plain Wine without the build's
# WINEPATH, so that it finds only the DLLs beside it and Windows' own.
# Standard error without CR lands in $work/err.
run_bare() {
  rc=0
  (cd "$work" && WINEPATH='' WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" timeout 120 wine "$@") \
    </dev/null >"$work/out.raw" 2>"$work/err.raw" || rc=$?
  tr -d '\r' <"$work/out.raw" >"$work/out"
  tr -d '\r' <"$work/err.raw" >"$work/err"
}
printf 'codice POD\r\nIT001E70000009\r\n' >"$work/paper-units.csv"
run "$cli" new paper-base.txt
# provision PROGRAM REPORT [OPTIONS]: the one row on COM$com.
provision_bare() {
  local program=$1 report=$2
  shift 2
  run_bare "$program" provision --units paper-units.csv --base paper-base.txt --report "$report" \
    --backup copie --port "$com" --once --signal-seconds 0 --no-journal "$@"
}
paper_line='^tavio-cli provision: --pdf and --labels need tavio-paper\.dll(, [^ ]+)* and [^ ]+ beside tavio-cli\.exe$'
# Exit 2 with that one line, and nothing reached the unit or the disk.
expect_paper_refused() {
  local what=$1
  expect_rc 2 "$what" || return 0
  if ! grep -qE -- "$paper_line" "$work/err" || [ "$(wc -l <"$work/err")" -ne 1 ]; then
    fail "$what: not the one line naming the files: $(cat "$work/err")"
  fi
  [ ! -s "$work/received.txt" ] || fail "$what: the unit got $(head -c 200 "$work/received.txt")"
  for file in refused.csv rapporti etichette.pdf; do
    [ ! -e "$work/$file" ] || fail "$what: $file was written"
  done
}

echo "== tavio-cli.exe alone in an empty folder: every command but --pdf and --labels"
mkdir -p "$work/alone"
cp "$cli" "$work/alone/tavio-cli.exe"
run_bare "$work/alone/tavio-cli.exe" ports
if expect_rc 0 "ports alone"; then
  expect_out "^COM$com([[:space:]]|$)" "ports alone lists COM$com"
fi
run_bare "$work/alone/tavio-cli.exe" info --port "$com"
expect_rc 0 "info alone" && expect_out '^Versione firmware: .*FW-WINE 2\.07' "info alone"
start_sim
# A registry of its own: the default one in the Wine prefix outlives the run.
provision_bare "$work/alone/tavio-cli.exe" alone.csv --registry alone-registro.sqlite
if expect_rc 0 "provision alone"; then
  grep -q ';IT001E70000009;.*;OK;[0-9,]*.$' "$work/alone.csv" ||
    fail "provision alone: no OK line in the report: $(cat "$work/alone.csv")"
fi
rm -f "$work/received.txt"
start_sim --received "$work/received.txt"
provision_bare "$work/alone/tavio-cli.exe" refused.csv --pdf rapporti
expect_paper_refused "provision --pdf alone"
provision_bare "$work/alone/tavio-cli.exe" refused.csv --labels etichette.pdf
expect_paper_refused "provision --labels alone"

echo "== tavio-cli.exe with exactly the files that line names: --pdf and --labels"
# Each named file from where this build has it: beside tavio-cli.exe, in the
# folders of its WINEPATH (Qt's and mingw's DLLs) and above them (Qt's
# plugins), or packaging/windows (qt.conf).
needed=$(sed -n 's/^tavio-cli provision: --pdf and --labels need \(.*\) beside tavio-cli\.exe$/\1/p' \
  "$work/err" | sed 's/ and /, /; s/, /\n/g')
folders=("$(dirname "$cli")" "$(dirname "$0")/../../packaging/windows")
IFS=';' read -ra wine_folders <"$(dirname "$wine_run")/wine-path"
for folder in "${wine_folders[@]}"; do
  folder=$(printf '%s' "${folder#Z:}" | tr '\\' /)
  folders+=("$folder" "$(dirname "$folder")")
done
kit=$work/kit
mkdir -p "$kit"
cp "$cli" "$kit/tavio-cli.exe"
while IFS= read -r name; do
  file=${name//\\//}
  found=""
  for folder in "${folders[@]}"; do
    if [ -f "$folder/$file" ]; then found=$folder/$file && break; fi
  done
  if [ -z "$found" ]; then
    fail "the line names $name, which this build has nowhere"
    continue
  fi
  mkdir -p "$kit/$(dirname "$file")"
  cp "$found" "$kit/$file"
done <<<"$needed"
start_sim
# The offscreen platform takes its fonts from QT_QPA_FONTDIR, as in every test here.
WINEQT_QPA_FONTDIR='Z:\usr\share\fonts\truetype\dejavu' \
  provision_bare "$kit/tavio-cli.exe" paper.csv --pdf rapporti --labels etichette.pdf \
    --registry paper-registro.sqlite
if expect_rc 0 "provision --pdf --labels with the named files"; then
  reports=("$work"/rapporti/IT001E70000009_*.pdf)
  for pdf in "${reports[0]}" "$work/etichette.pdf"; do
    [ "$(head -c 5 "$pdf" 2>/dev/null)" = "%PDF-" ] || fail "provision --pdf --labels: $pdf is no PDF"
  done
  if command -v pdftotext >/dev/null; then
    pdftotext "${reports[0]}" - | tr -s '[:space:]' ' ' | grep -q 'Codice POD IT001E70000009' ||
      fail "provision --pdf: the report does not show the unit's POD code"
    pdftotext "$work/etichette.pdf" - | grep -q 'IT001E70000009' ||
      fail "provision --labels: the label does not show the unit's POD code"
  fi
fi
rm -rf "$work/rapporti" "$work/etichette.pdf"

echo "== without any one of the DLLs it names, the line again"
# (qt.conf and the platform plugin count once Qt starts, after the units.)
rm -f "$work/received.txt"
start_sim --received "$work/received.txt"
while IFS= read -r name; do
  case $name in
    */* | *\\*) continue ;;
    *.dll) ;;
    *) continue ;;
  esac
  mv "$kit/$name" "$work/aside.dll"
  provision_bare "$kit/tavio-cli.exe" refused.csv --pdf rapporti
  expect_paper_refused "provision --pdf without $name"
  mv "$work/aside.dll" "$kit/$name"
done <<<"$needed"

echo "== provision on two COM ports side by side"
# A second simulator as COM4; each port gets one unit (the station's rows
# are shared: no row may go to both).
second_com=4
second_pid=""
printf '%s\n' '--number +393470000001 --unplug-after-vivo 2' >"$work/units3.txt"
printf '%s\n' '--number +393470000002 --unplug-after-vivo 2' >"$work/units4.txt"
start_sim --units "$work/units3.txt"
"$sim" --state "$work/state4" --ports-dir "$WINEPREFIX/dosdevices" --com "$second_com" \
  --units "$work/units4.txt" >"$work/sim4.out" 2>"$work/sim4.err" &
second_pid=$!
for _ in $(seq 200); do
  if grep -q '^ready ' "$work/sim4.out"; then break; fi
  sleep 0.05
done
printf '\xEF\xBB\xBFcodice POD;numeri;note\r\nIT001E70000001;3331111111;uno\r\nIT001E70000002;3332222222;due\r\n' \
  >"$work/units.csv"
# A registry of its own, as above: the prefix's default one outlives the run.
run "$cli" provision --units units.csv --base sent.txt --report report.csv --backup copie \
  --port "$com" --port "$second_com" --once --signal-seconds 1 --no-journal \
  --registry two-ports-registro.sqlite
expect_rc 0 "provision on COM$com and COM$second_com" || true
[ "$(grep -c ';OK;[0-9,]*;[a-z]*.$' "$work/report.csv" 2>/dev/null)" -eq 2 ] ||
  fail "provision: two OK lines expected in the report: $(cat "$work/report.csv" 2>/dev/null)"
pods=$(cat "$work/state/unit1/config.txt" "$work/state4/unit1/config.txt" 2>/dev/null |
  grep -ao 'IT001E7000000[12]' | sort | tr '\n' ' ')
[ "$pods" = "IT001E70000001 IT001E70000002 " ] || fail "provision: the units hold '$pods'"
kill -TERM "$second_pid" 2>/dev/null || true
wait "$second_pid" 2>/dev/null || true
stop_sim
start_sim --firmware "FW-WINE 2.07" --number "+393471234567"

echo "== provision with the fleet registry in a file and on a server, then registry find"
# A unit on COM$com for each registry; the server is a private cluster of
# this machine's PostgreSQL (as postgres.sh starts it), reached over 127.0.0.1.
registries=("provision-registro.sqlite")
cluster_script=$(cd "$(dirname "$0")/../../scripts" && pwd)/postgres-test-cluster
pg_bin=${TAVIO_POSTGRES_BIN:-/usr/lib/postgresql/15/bin}
cluster=""
if [ -x "$pg_bin/initdb" ] && [ -x "$pg_bin/pg_ctl" ]; then
  chmod go+x "$work"  # the server's user, as root the postgres user, reaches it
  cluster=$work/cluster
  registries+=("$(cd "$work" && "$cluster_script" start "$cluster")")
else
  echo "(no PostgreSQL server in $pg_bin: the server's run is left out)"
fi
n=0
for where in "${registries[@]}"; do
  n=$((n + 1))
  pod=IT001E7000002$n
  sim_number=+39347000002$n
  printf 'codice POD\r\n%s\r\n' "$pod" >"$work/registry-units.csv"
  start_sim --number "$sim_number"
  run "$cli" provision --units registry-units.csv --base paper-base.txt --report "registry-$n.csv" \
    --backup copie --port "$com" --once --signal-seconds 0 --no-journal --registry "$where"
  if expect_rc 0 "provision --registry $where"; then
    grep -q ";$pod;'$sim_number;.*;OK;[0-9,]*.\$" "$work/registry-$n.csv" ||
      fail "provision --registry $where: no OK line for $pod: $(cat "$work/registry-$n.csv")"
  fi
  run "$cli" registry find "$pod" --registry "$where"
  if expect_rc 0 "registry find after provision --registry $where"; then
    expect_out "^$pod .*\\$sim_number" "registry find shows $pod served by $sim_number"
  fi
done
if [ -n "$cluster" ]; then "$cluster_script" stop "$cluster"; fi
stop_sim
start_sim --firmware "FW-WINE 2.07" --number "+393471234567"

echo "== the port from the registry (HKCU\\Software\\Melk\\Tavio\\Settings)"
key='HKCU\Software\Melk\Tavio\Settings'
run reg add "$key" /v SerialPort /t REG_DWORD /d "$com" /f
expect_rc 0 "reg add" || true
run "$cli" info
expect_rc 0 "info with the port from the registry" && expect_out '^Versione firmware: .*FW-WINE' "info"
run reg add "$key" /v SerialPort /t REG_DWORD /d "$absent_com" /f
run "$cli" info
[ "$rc" -eq 1 ] || fail "info on COM$absent_com from the registry: exit $rc, expected 1"
run reg delete 'HKCU\Software\Melk' /f

echo "== the Win32 port scan and link"
rc=0
(cd "$work" && TAVIO_TEST_COM=$com TAVIO_TEST_ABSENT_COM=$absent_com \
  timeout 120 "$wine_run" "$port_tests") || rc=$?
[ "$rc" -eq 0 ] || fail "port tests: exit $rc"

if [ -n "$desktop_tests" ]; then
  echo "== the desktop tool: port dialog, registry, device information"
  rc=0
  (cd "$work" && TAVIO_TEST_COM=$com TAVIO_TEST_ABSENT_COM=$absent_com QT_QPA_PLATFORM=offscreen \
    timeout 120 "$wine_run" "$desktop_tests") || rc=$?
  [ "$rc" -eq 0 ] || fail "desktop tests: exit $rc"
fi

stop_sim
if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all Windows device checks passed"
