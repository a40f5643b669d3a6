#!/usr/bin/env bash
# The desktop tool's "Prova SMS ..." on a real X server (Xvfb), driven by
# real X input (xdotool): the menu item and the window's buttons by their
# access keys. The unit is tavio-sim on COM1, the GSM modem a small scripted
# modem on COM2 (a pseudo-terminal) that is ready and whose number the
# unit's callers lack: the check ends without a send, and says so in the
# window and in the journal.
#
#   sms-test.sh TAVIO TAVIO_SIM
set -euo pipefail
tavio=$1
sim=$2

fail() {
  echo "sms-test: $*" >&2
  echo "--- tavio:" >&2
  cat "$work/tavio.log" >&2 || true
  echo "--- modem:" >&2
  cat "$work/modem.log" >&2 || true
  echo "--- journal:" >&2
  cat "$work/documents/Tavio/registro-operazioni.csv" >&2 || true
  exit 1
}

# shellcheck source=tests/x11/common.sh
source "$(dirname "$0")/common.sh"

# A ready modem on COM2: it answers the commands of the modem's preparation
# and logs each one.
start_modem() {
  python3 - "$TAVIO_PORTS_DIR/com2" >"$work/modem.out" 2>"$work/modem.log" <<'PY' &
import os, pty, sys, tty
master, slave = pty.openpty()
tty.setraw(slave)
os.symlink(os.ttyname(slave), sys.argv[1])
print("ready", flush=True)
replies = {
    "AT+CPIN?": "+CPIN: READY\r\n",
    "AT+CREG?": "+CREG: 0,1\r\n",
    "AT+CSCA?": "+CSCA: \"+393359609600\",145\r\n",
    "AT+CNUM": "+CNUM: \"\",\"+393401234567\",145\r\n",
}
pending = b""
while True:
    pending += os.read(master, 512)
    while b"\r" in pending:
        line, pending = pending.split(b"\r", 1)
        command = line.decode(errors="replace").strip()
        if not command:
            continue
        print(command, file=sys.stderr, flush=True)
        os.write(master, ("\r\n" + replies.get(command, "") + "\r\nOK\r\n").encode())
PY
  pids+=($!)
  wait_for_line "$work/modem.out" 100
}

start_x_server
prepare_tool_environment
start_sim
start_modem
start_tavio
main=$(window 'Nuovo - Tavio')

focus_window "$main"
xdotool key alt+c
sleep 0.5
xdotool key s
wait_window 'Prova SMS' 20 || fail "Alt+C, S did not open \"Prova SMS\""
focus_window "$(window 'Prova SMS')"
xdotool key alt+v
journal=$work/documents/Tavio/registro-operazioni.csv
wait_until "grep -q 'Prova SMS' '$journal' 2>/dev/null" 60 || fail "no journal line of the check"
grep -q 'Prova SMS: non inviato: il numero del modem +393401234567 non è tra i chiamanti' \
  "$journal" || fail "the journal line does not say why nothing was sent"
grep -qx 'AT+CNUM' "$work/modem.log" || fail "the modem was not read"
grep -q 'CMGS' "$work/modem.log" && fail "a message was sent to a unit that would ignore it"
[[ -n $(window 'Prova SMS') ]] || fail "the window closed"
# Alt+C closes the window.
focus_window "$(window 'Prova SMS')"
xdotool key alt+c
wait_window_gone 'Prova SMS' 10 || fail "Alt+C did not close the window"
echo "sms-test: the check ran from its menu item and its start key, and ended as told"
