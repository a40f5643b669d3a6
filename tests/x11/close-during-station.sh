#!/usr/bin/env bash
# The desktop tool on a real X server (Xvfb, with openbox to turn Alt+F4 into
# a close request), driven by real X input (xdotool): a request to end the
# program (or to close the station window) while the provisioning station
# measures a unit asks first. Enter answers No, the default: the station goes
# on. Then Yes ("s", for "Sì"): the unit ends its step and is recorded as
# stopped by the operator, then the program ends (the station window closes,
# and the program goes on).
#
#   close-during-station.sh TAVIO TAVIO_SIM TAVIO_CLI alt-f4|menu-exit|station-window
set -euo pipefail
tavio=$1
sim=$2
cli=$3
how=$4

fail() {
  echo "close-during-station ($how): $*" >&2
  echo "--- tavio:" >&2
  cat "$work/tavio.log" >&2 || true
  echo "--- report:" >&2
  cat "$work/registro.csv" >&2 || true
  exit 1
}

# shellcheck source=tests/x11/common.sh
source "$(dirname "$0")/common.sh"

tavio_running() { kill -0 "$tavio_pid" 2>/dev/null; }
recorded() { grep -q 'IT001E00000001' "$work/registro.csv" 2>/dev/null; }
csq_queries() { grep -c '^csq' "$work/received" 2>/dev/null || true; }

# The close request, as the operator makes it.
request_close() {
  if [[ $how == station-window ]]; then
    focus_window "$station"
    xdotool key alt+F4
  elif [[ $how == alt-f4 ]]; then
    focus_window "$main"
    xdotool key alt+F4
  else
    focus_window "$main"
    xdotool key alt+f
    sleep 0.3
    xdotool key e # "&Esci"
  fi
}

start_x_server
start_openbox
prepare_tool_environment
prepare_station_day 2 120
echo '--number +393330000001 --unplug-after-vivo 2' >"$work/sim-units.txt"
start_sim --units "$work/sim-units.txt" --received "$work/received"
start_tavio
main=$(window 'Nuovo - Tavio')
open_station_window
focus_window "$station"
xdotool key alt+a
wait_until '(($(csq_queries) > 0))' 40 || fail "the unit was not measured"

# The question, answered No with Enter: nothing changes.
request_close
wait_window Tavio 10 || fail "closing did not ask"
focus_window "$(window Tavio)"
xdotool key Return
wait_window_gone Tavio 10 || fail "the question stayed after Enter"
queries=$(csq_queries)
sleep 3
tavio_running || fail "No ended the program"
[[ -n $(window 'Programmazione in serie') ]] || fail "No closed the station window"
recorded && fail "No stopped the unit"
(($(csq_queries) > queries)) || fail "the measure did not go on after No"

# Asked again, answered Yes: the unit is recorded as stopped, then the end.
request_close
wait_window Tavio 10 || fail "closing again did not ask"
focus_window "$(window Tavio)"
xdotool key s # "&Sì"
wait_until recorded 30 || fail "the unit was not recorded"
grep 'IT001E00000001' "$work/registro.csv" | grep -q ';Misura segnale: fermato dall.operatore' ||
  fail "the unit was not recorded as stopped during its measure"
if [[ $how == station-window ]]; then
  wait_window_gone 'Programmazione in serie' 10 ||
    fail "the station window did not close after the station's end"
  sleep 1
  tavio_running || fail "closing the station window ended the program"
  [[ -n $(window 'Nuovo - Tavio') ]] || fail "the main window went"
else
  wait_until '! tavio_running' 15 || fail "the program did not end after the station's end"
fi
echo "close-during-station ($how): asked, No kept the station, Yes recorded the unit and closed"
