#!/usr/bin/env bash
# The desktop tool on a real X server (Xvfb, with openbox to turn Alt+F4 into
# a close request), driven by real X input (xdotool): a request to end the
# program while the configuration is being sent waits for the operation. The
# device must end in script mode, the outcome message must show and wait for
# the operator, and only then the program ends.
#
#   close-during-device-work.sh TAVIO TAVIO_SIM alt-f4|menu-exit
set -euo pipefail
tavio=$1
sim=$2
how=$3

fail() {
  echo "close-during-device-work ($how): $*" >&2
  echo "--- tavio:" >&2
  cat "$work/tavio.log" >&2 || true
  echo "--- device state:" >&2
  cat "$work/device/state.txt" >&2 || true
  echo "--- commands the device received:" >&2
  cat -v "$work/received" >&2 || true
  exit 1
}

# shellcheck source=tests/x11/common.sh
source "$(dirname "$0")/common.sh"

# The visible windows titled exactly $1.
windows() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true
}

tavio_running() { kill -0 "$tavio_pid" 2>/dev/null; }
device_mode() { sed -n 's/^mode=//p' "$work/device/state.txt" 2>/dev/null; }

start_x_server
start_openbox

prepare_tool_environment
# The send as it is without the copy kept before it and its review.
printf '[Settings]\nBackupBeforeWrite=0\nReviewBeforeSend=0\n' >"$XDG_CONFIG_HOME/Melk/Tavio.conf"
start_sim --received "$work/received"
start_tavio
main=$(windows 'Nuovo - Tavio' | head -n1)

xdotool windowactivate --sync "$main"
xdotool key alt+c
sleep 0.5
xdotool key v # "In&vio dati configurazione"
# The busy box ("Tavio") stands over the main window while the device works.
wait_until '[[ -n $(windows Tavio) ]]' 10 || fail "the busy box did not show"
xdotool windowactivate --sync "$main"
if [[ $how == alt-f4 ]]; then
  xdotool key alt+F4
else
  xdotool key alt+f
  sleep 0.3
  xdotool key e # "&Esci"
fi

# The operation goes on to its end: the configuration is written, then the
# script is started again.
wait_until 'grep -q "^AT#wscript=" "$work/received" && grep -q "^AT#execscr" "$work/received" &&
  [[ $(device_mode) == script ]]' 30 ||
  fail "the configuration was not sent, or the device was left out of script mode"
# The outcome message shows and waits for the operator.
sleep 1.5
tavio_running || fail "the program ended before the operator saw the outcome"
[[ -n $(windows Tavio) ]] || fail "the outcome message went away by itself"
xdotool windowactivate --sync "$(windows Tavio | head -n1)"
xdotool key Return

wait_until '! tavio_running' 10 || fail "the program did not end after the operation"
echo "close-during-device-work ($how): the operation ended, its message showed, the program ended"
