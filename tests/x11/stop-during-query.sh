#!/usr/bin/env bash
# The desktop tool on a real X server (Xvfb), driven by real X input (xdotool):
# "Stop lettura" clicked while the "cops\r" query is on the line takes effect
# when that query returns, before its reply is used. The click arrives while
# the link call runs, when user input is held back, so only real input shows
# whether it is seen in time.
#
#   stop-during-query.sh TAVIO TAVIO_SIM IMPORT IDENTIFY
#
# The simulator answers "cops" 2 s late and records the commands it gets.
# Test mode is opened and started with a click on "Avvio lettura"; once
# "cops" has arrived, "Stop lettura" is clicked. Then no "csq" may follow,
# the operator field must have kept its empty text (the input field, read
# before, shows its value), and the dialog must be idle: Esc closes it.
set -euo pipefail
tavio=$1
sim=$2
import=$3
identify=$4

# Below the 3 s the tool waits for a reply: the query is answered, late.
readonly copsDelayMs=2000

fail() {
  echo "stop-during-query: $*" >&2
  echo "--- commands the device received:" >&2
  cat "$work/received" >&2 || true
  echo "--- tavio:" >&2
  cat "$work/tavio.log" >&2 || true
  exit 1
}

# shellcheck source=tests/x11/common.sh
source "$(dirname "$0")/common.sh"

# How many times the device received the command $1.
received() {
  grep -cx -- "$1" "$work/received" || true
}

now_ms() {
  echo $(($(date +%s%N) / 1000000))
}

# The test-mode dialog is laid out in dialog units on a 250 x 336 unit client
# area, which is the whole X window here (no window manager): a point given
# in units is scaled by the window's size in pixels.
dialog=''
width=0
height=0
to_pixels() {  # x_units y_units -> "x y"
  echo "$(($1 * width / 250)) $(($2 * height / 336))"
}

# Clicks at the centre of the control at $1,$2 units, $3 x $4 units large.
click_control() {
  # shellcheck disable=SC2046  # two numbers
  xdotool mousemove --window "$dialog" $(to_pixels $(($1 + $3 / 2)) $(($2 + $4 / 2))) click 1
}

# How many colours the inside of the value field at $1,$2 units, $3 x $4
# units large, is drawn with: 1 while it is empty.
field_colours() {
  local x y right bottom
  read -r x y < <(to_pixels $(($1 + 2)) $(($2 + 2)))
  read -r right bottom < <(to_pixels $(($1 + $3 - 2)) $(($2 + $4 - 2)))
  "$import" -window "$dialog" -crop "$((right - x))x$((bottom - y))+$x+$y" +repage \
    "$work/field.png"
  "$identify" -format '%k' "$work/field.png"
}

start_x_server

prepare_tool_environment
: >"$work/received"
# Paced at the device's line speed; only "cops" is slow.
start_sim --delay-on "cops=$copsDelayMs" --received "$work/received"
start_tavio
main=$(window 'Nuovo - Tavio')

# No window manager: the focus is given straight to the window.
xdotool windowfocus --sync "$main"
xdotool key alt+c
sleep 0.5
xdotool key m
wait_window 'Stato Tavio' 20 || fail "the test-mode dialog did not show"
sleep 0.5
dialog=$(window 'Stato Tavio')
width=$(xdotool getwindowgeometry --shell "$dialog" | sed -n 's/^WIDTH=//p')
height=$(xdotool getwindowgeometry --shell "$dialog" | sed -n 's/^HEIGHT=//p')
xdotool windowfocus --sync "$dialog"

[[ $(field_colours 98 70 100 12) == 1 ]] || fail "the operator field is not empty on opening"
click_control 22 165 60 14  # "Avvio lettura"

# The first pass: "check", a 500 ms pause, then "cops", which the device
# holds for 2 s.
deadline=$((SECONDS + 15))
until (($(received cops) > 0)); do
  ((SECONDS < deadline)) || fail "'cops' never reached the device"
  sleep 0.05
done
copsSeen=$(now_ms)
click_control 95 165 60 14  # "Stop lettura"
clicked=$(now_ms)
((clicked - copsSeen < copsDelayMs - 1000)) ||
  fail "the click came $((clicked - copsSeen)) ms after 'cops', maybe after its reply"

# The reply comes 2 s after "cops"; without the stop, "csq" would follow
# half a second later. Wait past that.
sleep $(((copsDelayMs + 2500) / 1000))
(($(received csq) == 0)) || fail "'csq' was sent after 'Stop lettura' was clicked during 'cops'"
(($(received cops) == 1)) || fail "'cops' was sent again after 'Stop lettura'"

# The input field shows what "check" read; the operator field kept its text.
(($(field_colours 98 19 70 12) > 2)) || fail "the input field shows nothing: the check is blind"
colours=$(field_colours 98 70 100 12)
[[ $colours == 1 ]] || fail "the operator field was filled from the reply of the stopped query"

# Idle again: Esc closes the dialog, and nothing more went to the device.
xdotool key Escape
deadline=$((SECONDS + 5))
while [[ -n $(window 'Stato Tavio') ]]; do
  ((SECONDS < deadline)) || fail "the dialog did not return to idle after 'Stop lettura'"
  sleep 0.2
  xdotool key Escape
done
[[ $(tail -n1 "$work/received") == cops ]] || fail "commands went out after the stopped 'cops'"
echo "stop-during-query: the click during 'cops' stopped the pass when the query returned"
