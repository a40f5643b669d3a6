#!/usr/bin/env bash
# The desktop tool's provisioning station on a real X server (Xvfb), driven
# by real X input (xdotool): each access key of the window reaches its own
# control (a button is pressed, a field takes what is typed next), and Enter
# on the button that has the focus presses it.
#
#   station-keys.sh TAVIO TAVIO_SIM TAVIO_CLI
set -euo pipefail
tavio=$1
sim=$2
cli=$3

fail() {
  echo "station-keys: $*" >&2
  echo "--- tavio:" >&2
  cat "$work/tavio.log" >&2 || true
  echo "--- settings:" >&2
  cat "$XDG_CONFIG_HOME/Melk/Tavio.conf" >&2 || true
  echo "--- report:" >&2
  cat "$work/registro.csv" >&2 || true
  exit 1
}

# shellcheck source=tests/x11/common.sh
source "$(dirname "$0")/common.sh"

# Alt+$1 must press the button that opens the window titled $2, which Esc closes.
press_opens() {
  focus_window "$station"
  xdotool key "alt+$1"
  wait_window "$2" 10 || fail "Alt+${1^^} did not open \"$2\""
  focus_window "$(window "$2")"
  xdotool key Escape
  wait_window_gone "$2" 10 || fail "\"$2\" did not close"
}

# Alt+$1 must put the focus in the field that takes the text $2.
type_into() {
  focus_window "$station"
  xdotool key "alt+$1"
  sleep 0.3
  xdotool key ctrl+a
  xdotool type --delay 20 "$2"
}

setting() {
  sed -n "s|^$1=||p" "$XDG_CONFIG_HOME/Melk/Tavio.conf"
}

start_x_server
prepare_tool_environment

# Two rows; the report of an earlier run has the first one OK, so that its
# label can be printed from the start. One unit, measured for a minute: time
# to stop the station during the measure.
prepare_station_day 2 60
{
  printf '\xEF\xBB\xBFora locale;ora UTC;porta;riga;codice POD;numero SIM;versione firmware;'
  printf 'copia di sicurezza;campi cambiati;rilettura;gestore;CSQ min;CSQ medio;CSQ max;dBm min;'
  printf 'dBm medio;dBm max;esito;secondi\r\n'
  printf '2026-01-12 10:00:00;2026-01-12T09:00:00.000Z;COM1;2;IT001E00000001;+39009;;;;OK;;18;'
  printf '18,0;18;-77;-77,0;-77;OK;40,0\r\n'
} >"$work/registro.csv"
echo '--number +393330000001 --unplug-after-vivo 2' >"$work/sim-units.txt"
start_sim --units "$work/sim-units.txt" --received "$work/received"
start_tavio
main=$(window 'Nuovo - Tavio')
open_station_window

# The buttons, each by its own key.
press_opens h 'Stampa etichette'
press_opens g 'File delle unità'
press_opens i 'Configurazione di base'
press_opens o 'Registro della programmazione'
press_opens l 'Cartella firmware'

# Enter on the focused button: the units file's field, then Tab to its "Sfoglia ...".
focus_window "$station"
xdotool key alt+u
sleep 0.3
xdotool key Tab
xdotool key Return
wait_window 'File delle unità' 10 || fail "Enter on the focused \"Sfoglia ...\" did not press it"
focus_window "$(window 'File delle unità')"
xdotool key Escape
wait_window_gone 'File delle unità' 10 || fail "the file dialog did not close"

# "Avvia", then "Ferma" while the unit is measured: its line says so.
focus_window "$station"
xdotool key alt+a
wait_until 'grep -q "^csq" "$work/received" 2>/dev/null' 40 ||
  fail "Alt+A did not start the station, or no unit was measured"
focus_window "$station"
xdotool key alt+f
wait_until 'grep -q "IT001E00000002;.*fermato dall.operatore" "$work/registro.csv"' 30 ||
  fail "Alt+F did not stop the station"
sleep 1 # the station's end reaches the window

# The fields, each by its own key; Esc closes the window, which keeps them.
type_into w "$work/firmware"
type_into v 9.9.9
type_into t 7
type_into q 15
type_into s 45
# The module was asked who it is, as by default; Alt+M unticks the choice.
grep -q "^AT+CGSN$" "$work/received" || fail "the station did not ask the module its IMEI"
focus_window "$station"
xdotool key alt+m
sleep 0.3
# Alt+R ticks "Prova SMS", kept for the next start.
focus_window "$station"
xdotool key alt+r
sleep 0.3
focus_window "$station"
xdotool key Escape
wait_window_gone 'Programmazione in serie' 10 || fail "Esc did not close the station window"
[[ $(setting StationFirmwareFolder) == "$work/firmware" ]] || fail "Alt+W: firmware folder"
[[ $(setting StationFirmwareVersion) == 9.9.9 ]] || fail "Alt+V: firmware version"
[[ $(setting StationSignalSeconds) == 7 ]] || fail "Alt+T: signal time"
[[ $(setting StationMinSignal) == 15 ]] || fail "Alt+Q: least signal"
[[ $(setting StationIdentifyModule) == 0 ]] || fail "Alt+M: module identity"
[[ $(setting StationSmsTest) == 1 ]] || fail "Alt+R: Prova SMS"
[[ $(setting StationSmsTimeout) == 45 ]] || fail "Alt+S: SMS wait"
echo "station-keys: every access key tried reached its control, Enter pressed the focused button"
