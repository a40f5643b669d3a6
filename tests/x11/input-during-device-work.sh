#!/usr/bin/env bash
# The desktop tool on a real X server (Xvfb), driven by real X input (xdotool):
# a key pressed while test mode reads reaches the dialog. Input that arrives
# while device work runs is held back until the next message pump; this checks
# that it is then delivered, which offscreen tests cannot show.
#
#   input-during-device-work.sh TAVIO TAVIO_SIM
#
# Test mode is opened and started; Esc while it reads must be ignored; then
# the space bar on the focused "Stop lettura" must end the reading, after
# which Esc closes the dialog.
set -euo pipefail
tavio=$1
sim=$2

fail() {
  echo "input-during-device-work: $*" >&2
  echo "--- tavio:" >&2
  cat "$work/tavio.log" >&2 || true
  exit 1
}

# shellcheck source=tests/x11/common.sh
source "$(dirname "$0")/common.sh"

start_x_server

prepare_tool_environment
start_sim
start_tavio
main=$(window 'Nuovo - Tavio')

# No window manager: the focus is given straight to the window.
xdotool windowfocus --sync "$main"
xdotool key alt+c
sleep 0.5
xdotool key m
wait_window 'Stato Tavio' 20 || fail "the test-mode dialog did not show"
sleep 0.5
xdotool windowfocus --sync "$(window 'Stato Tavio')"
xdotool key space  # "Avvio lettura" has the focus
sleep 3

xdotool key Escape
sleep 1.5
[[ -n $(window 'Stato Tavio') ]] || fail "Esc closed the dialog while it was reading"

xdotool key space  # "Stop lettura" has the focus while the dialog reads
# The reading ends within a pass; Esc is tried until the dialog is idle.
deadline=$((SECONDS + 15))
while [[ -n $(window 'Stato Tavio') ]]; do
  ((SECONDS < deadline)) || fail "the dialog still reads 15 s after 'Stop lettura': the key was lost"
  sleep 1
  xdotool key Escape
done
echo "input-during-device-work: the stop key and Esc reached the dialog"
