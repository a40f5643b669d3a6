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

# Waits until the window titled $1 has gone, at most $2 seconds.
wait_window_gone() {
  local deadline=$((SECONDS + $2))
  while [[ -n $(window "$1") ]]; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# Alt+$1 must press the button that opens the window titled $2, which Esc closes.
press_opens() {
  xdotool windowfocus --sync "$station"
  xdotool key "alt+$1"
  wait_window "$2" 10 || fail "Alt+${1^^} did not open \"$2\""
  xdotool windowfocus --sync "$(window "$2")"
  xdotool key Escape
  wait_window_gone "$2" 10 || fail "\"$2\" did not close"
}

# Alt+$1 must put the focus in the field that takes the text $2.
type_into() {
  xdotool windowfocus --sync "$station"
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
# label can be printed from the start.
"$cli" new "$work/base.txt" >/dev/null
printf 'codice POD;numeri\r\nIT001E00000001;3351234567\r\nIT001E00000002;3351234568\r\n' \
  >"$work/units.csv"
{
  printf '\xEF\xBB\xBFora locale;ora UTC;porta;riga;codice POD;numero SIM;versione firmware;'
  printf 'copia di sicurezza;campi cambiati;rilettura;gestore;CSQ min;CSQ medio;CSQ max;dBm min;'
  printf 'dBm medio;dBm max;esito;secondi\r\n'
  printf '2026-01-12 10:00:00;2026-01-12T09:00:00.000Z;COM1;2;IT001E00000001;+39009;;;;OK;;18;'
  printf '18,0;18;-77;-77,0;-77;OK;40,0\r\n'
} >"$work/registro.csv"
cat >"$XDG_CONFIG_HOME/Melk/Tavio.conf" <<EOF
[Settings]
StationUnitsFile=$work/units.csv
StationBaseFile=$work/base.txt
StationReportFile=$work/registro.csv
StationPorts=1
StationSignalSeconds=60
EOF
# One unit, measured for a minute: time to stop the station during the measure.
echo '--number +39001 --unplug-after-vivo 2' >"$work/sim-units.txt"
start_sim --units "$work/sim-units.txt" --received "$work/received"
start_tavio
main=$(window 'Nuovo - Tavio')

xdotool windowfocus --sync "$main"
xdotool key alt+c
sleep 0.5
xdotool key p
wait_window 'Programmazione in serie' 20 || fail "the station window did not show"
station=$(window 'Programmazione in serie')
sleep 2 # the ports are listed

# The buttons, each by its own key.
press_opens s 'Stampa etichette'
press_opens g 'File delle unità'
press_opens i 'Configurazione di base'
press_opens o 'Registro della programmazione'
press_opens l 'Cartella firmware'

# Enter on the focused button: the units file's field, then Tab to its "Sfoglia ...".
xdotool windowfocus --sync "$station"
xdotool key alt+u
sleep 0.3
xdotool key Tab
xdotool key Return
wait_window 'File delle unità' 10 || fail "Enter on the focused \"Sfoglia ...\" did not press it"
xdotool windowfocus --sync "$(window 'File delle unità')"
xdotool key Escape
wait_window_gone 'File delle unità' 10 || fail "the file dialog did not close"

# "Avvia", then "Ferma" while the unit is measured: its line says so.
xdotool windowfocus --sync "$station"
xdotool key alt+a
deadline=$((SECONDS + 40))
until grep -q '^csq' "$work/received" 2>/dev/null; do
  ((SECONDS < deadline)) || fail "Alt+A did not start the station, or no unit was measured"
  sleep 0.3
done
xdotool windowfocus --sync "$station"
xdotool key alt+f
deadline=$((SECONDS + 30))
until grep -q 'IT001E00000002;.*fermato dall.operatore' "$work/registro.csv"; do
  ((SECONDS < deadline)) || fail "Alt+F did not stop the station"
  sleep 0.3
done
sleep 1 # the station's end reaches the window

# The fields, each by its own key; Esc closes the window, which keeps them.
type_into w "$work/firmware"
type_into v 9.9.9
type_into t 7
type_into m 15
xdotool windowfocus --sync "$station"
xdotool key Escape
wait_window_gone 'Programmazione in serie' 10 || fail "Esc did not close the station window"
[[ $(setting StationFirmwareFolder) == "$work/firmware" ]] || fail "Alt+W: firmware folder"
[[ $(setting StationFirmwareVersion) == 9.9.9 ]] || fail "Alt+V: firmware version"
[[ $(setting StationSignalSeconds) == 7 ]] || fail "Alt+T: signal time"
[[ $(setting StationMinSignal) == 15 ]] || fail "Alt+M: least signal"
echo "station-keys: every access key tried reached its control, Enter pressed the focused button"
