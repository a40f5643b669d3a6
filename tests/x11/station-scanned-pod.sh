#!/usr/bin/env bash
# The desktop tool's provisioning station on a real X server (Xvfb), driven
# by real X input (xdotool) as a keyboard-type barcode scanner drives it: a
# POD code typed into "POD letto" and Enter give that code's row to the next
# unit plugged in, not the first row; Enter presses no button of the window
# (the station goes on).
#
#   station-scanned-pod.sh TAVIO TAVIO_SIM TAVIO_CLI
set -euo pipefail
tavio=$1
sim=$2
cli=$3

fail() {
  echo "station-scanned-pod: $*" >&2
  echo "--- tavio:" >&2
  cat "$work/tavio.log" >&2 || true
  echo "--- report:" >&2
  cat "$work/registro.csv" >&2 || true
  echo "--- units:" >&2
  cat "$work/device/units.log" >&2 || true
  exit 1
}

# shellcheck source=tests/x11/common.sh
source "$(dirname "$0")/common.sh"

start_x_server
prepare_tool_environment

# The day's files, and the station's choices as the window remembers them.
prepare_station_day 3 1
# One unit, plugged in a few seconds after the start: time to scan its code.
echo '--number +393330000001 --gap 8000 --unplug-after-vivo 2' >"$work/sim-units.txt"
start_sim --units "$work/sim-units.txt"
start_tavio
main=$(window 'Nuovo - Tavio')

open_station_window
xdotool windowfocus --sync "$station"
xdotool key alt+a
sleep 1
# The scanner: the code, then Enter, in the field "POD letto".
xdotool key alt+p
xdotool type --delay 30 IT001E00000003
xdotool key Return

deadline=$((SECONDS + 60))
until grep -q 'IT001E00000003' "$work/registro.csv" 2>/dev/null; do
  ((SECONDS < deadline)) || fail "no unit was recorded within 60 s"
  sleep 0.5
done
line=$(grep 'IT001E00000003' "$work/registro.csv")
[[ $line == *';OK;'* ]] || fail "the unit did not end OK: $line"
if grep -q 'IT001E00000001' "$work/registro.csv"; then
  fail "the first row went to the unit instead of the scanned one"
fi
[[ -n $(window 'Programmazione in serie') ]] || fail "the station window closed"
echo "station-scanned-pod: the scanned POD's row went to the unit"
