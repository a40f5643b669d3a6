#!/usr/bin/env bash
# tavio-cli.exe sms-test under Wine against the native simulators: the unit
# as COM3 and the GSM modem as COM4 in the Wine prefix, meeting on one SMS
# network folder. One check whose answer comes (exit 0, "Prova SMS: OK") and
# one whose answer the network loses (exit 1, no answer within the time-out).
# Exit 77 (skipped) when Wine or the native simulator is not there.
#
#   cli-sms.sh CLI.exe WINE_RUN WINEPREFIX NATIVE_SIM
set -euo pipefail

cli=$1 wine_run=$2 prefix=$3 sim=${4:-}
source "$(dirname "$0")/require-wine.sh" "$sim"

export WINEPREFIX=${WINEPREFIX:-$prefix}
unit_com=3
modem_com=4
unit_number=+393330000001
failures=0
pids=()
work=$(mktemp -d "${TMPDIR:-/tmp}/tavio-wine-sms.XXXXXX")

stop_sims() {
  for pid in "${pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  pids=()
}
trap 'stop_sims; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# start_sim NAME COM OPTIONS...: a simulator as COM<COM> with a fresh state
# folder $work/NAME, on the network of $work/net.
start_sim() {
  local name=$1 com=$2
  shift 2
  rm -rf "${work:?}/$name"
  "$sim" --state "$work/$name" --ports-dir "$WINEPREFIX/dosdevices" --com "$com" \
    --sms-net "$work/net" "$@" >"$work/$name.out" 2>"$work/$name.err" &
  pids+=($!)
  for _ in $(seq 200); do
    if grep -q '^ready ' "$work/$name.out"; then return 0; fi
    if ! kill -0 "${pids[-1]}" 2>/dev/null; then break; fi
    sleep 0.05
  done
  cat "$work/$name.err"
  echo "FAIL: tavio-sim ($name) did not become ready"
  exit 1
}

# The unit's configuration: the modem's number among its callers.
printf '%s\r\n' \
  'codice POD =IT001E00012345' \
  'numeri =3331111111;3409990000' \
  'stato =0' \
  'case =1' \
  'comando distacco =DISTACCO utenza $POD' \
  'comando ripristino =RIPRISTINO utenza $POD' \
  'comando stato =utenza $POD stato Input - Output' \
  'comando reset =RESET utenza $POD' \
  'risposta distacco =utenza $POD distaccata - Input=$IN - Output=$OUT' \
  'risposta ripristino =utenza $POD ripristinata - Input=$IN - Output=$OUT' \
  'risposta stato =utenza $POD stato - Input=$IN - Output=$OUT' \
  'risposta reset =utenza $POD RESET $ESITO - Input=$IN - Output=$OUT' \
  >"$work/unit.txt"

# sms_test EXPECTED_RC MODEM_OPTIONS...: one check on fresh simulators;
# its standard output in $work/out (LF), standard error in $work/err.
sms_test() {
  local want=$1
  shift
  stop_sims
  rm -rf "$work/net"
  start_sim unit "$unit_com" --number "$unit_number" --config "$work/unit.txt"
  start_sim modem "$modem_com" --modem "$@"
  rc=0
  (cd "$work" && timeout 120 "$wine_run" "$cli" sms-test --port "$unit_com" \
    --sms-modem "$modem_com" --sms-timeout 2 --no-journal) >"$work/out.raw" 2>"$work/err.raw" ||
    rc=$?
  tr -d '\r' <"$work/out.raw" >"$work/out"
  tr -d '\r' <"$work/err.raw" >"$work/err"
  if [ "$rc" -ne "$want" ]; then
    fail "sms-test with ${*:-no fault}: exit $rc, expected $want"
    sed 's/^/  stdout: /' "$work/out"
    sed 's/^/  stderr: /' "$work/err"
    return 1
  fi
}

expect_in() {
  local file=$1 pattern=$2 what=$3
  if ! grep -qE -- "$pattern" "$work/$file"; then
    fail "$what: no line matching '$pattern' in $file"
    sed "s/^/  $file: /" "$work/$file"
  fi
}

echo "== sms-test on COM$unit_com, the modem on COM$modem_com: the answer comes"
if sms_test 0 --net-delay 200; then
  expect_in out "^Modem su COM$modem_com: numero \\+393409990000" "the modem's state"
  expect_in out "^Inviato a \\$unit_number: \"utenza IT001E00012345 stato Input - Output\"$" \
    "the command sent"
  expect_in out "^Risposta: \"utenza IT001E00012345 stato - Input=1 - Output=0\"$" "the answer"
  expect_in out "^Prova SMS: OK \\([0-9]+,[0-9] s\\)$" "the verdict"
  expect_in unit/sms.log "-> answered: utenza IT001E00012345 stato - Input=1 - Output=0" \
    "the unit's answer"
fi

echo "== sms-test: the network loses the answer"
if sms_test 1 --net-lose "$unit_number"; then
  expect_in err "Prova SMS: nessuna risposta entro 2 s \\(" "no answer"
  expect_in unit/sms.log "-> answered: " "the unit answered all the same"
fi
stop_sims

if ((failures)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all sms-test checks under Wine passed"
