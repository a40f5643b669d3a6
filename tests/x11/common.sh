# Shared by the X11 tests, sourced after the test has defined fail(): a work
# folder and the processes started, both cleaned up at exit, a private X
# server, and waiting for files and windows.

work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Waits until the file $1 has a line, at most $2 tenths of a second.
wait_for_line() {
  local tries=$2
  until [[ -s $1 ]]; do
    ((tries-- > 0)) || fail "timed out waiting for $1"
    sleep 0.1
  done
}

# The visible window titled exactly $1, or nothing.
window() {
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true
}

# Waits until the window titled $1 shows, at most $2 seconds.
wait_window() {
  local deadline=$((SECONDS + $2))
  until [[ -n $(window "$1") ]]; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# Starts Xvfb on a free display and exports DISPLAY.
start_x_server() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  wait_for_line "$work/display" 100
  DISPLAY=":$(head -n1 "$work/display")"
  export DISPLAY
}

# The tool's settings, ports folder, data folder (the station's registry)
# and Documents folder (its journal and copies) inside the work folder, never
# the user's; Qt's own event loop as the tool chooses it.
prepare_tool_environment() {
  export XDG_CONFIG_HOME=$work/config
  export XDG_DATA_HOME=$work/data
  export TAVIO_PORTS_DIR=$work/ports
  export QT_QPA_PLATFORM=xcb
  unset QT_NO_GLIB
  mkdir -p "$XDG_CONFIG_HOME/Melk" "$TAVIO_PORTS_DIR" "$work/documents"
  echo "XDG_DOCUMENTS_DIR=\"$work/documents\"" >"$XDG_CONFIG_HOME/user-dirs.dirs"
}

# Starts the simulator ($sim) as COM1 with the extra options given, and waits
# until it is ready.
start_sim() {
  "$sim" --com 1 --ports-dir "$TAVIO_PORTS_DIR" --state "$work/device" "$@" \
    >"$work/sim.out" 2>"$work/sim.log" &
  pids+=($!)
  wait_for_line "$work/sim.out" 100
}

# Starts the tool ($tavio), sets tavio_pid and waits for its main window.
start_tavio() {
  # Under AddressSanitizer, strict string checks report a read past a buffer
  # in X11's keymap library (libxkbcommon-x11) at start-up, outside the tool.
  ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0" \
    "$tavio" >"$work/tavio.log" 2>&1 &
  tavio_pid=$!
  pids+=("$tavio_pid")
  wait_window 'Nuovo - Tavio' 30 || fail "the main window did not show"
}

# Waits until `$1` succeeds, at most $2 seconds.
wait_until() {
  local deadline=$((SECONDS + $2))
  until eval "$1"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# Waits until the window titled $1 has gone, at most $2 seconds.
wait_window_gone() {
  wait_until "[[ -z \$(window '$1') ]]" "$2"
}

# Starts openbox, which draws the windows' frames and turns Alt+F4 into a
# close request; focus_window then activates windows as a user does.
window_manager=
start_openbox() {
  cat >"$work/openbox.xml" <<'XML'
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
</openbox_config>
XML
  openbox --config-file "$work/openbox.xml" >"$work/openbox.log" 2>&1 &
  pids+=($!)
  window_manager=openbox
  sleep 1
}

# Gives the keyboard to the window $1: through the window manager when one
# runs, else straight to the window.
focus_window() {
  if [[ -n $window_manager ]]; then
    xdotool windowactivate --sync "$1"
  else
    xdotool windowfocus --sync "$1"
  fi
}

# A day's files for the station, and its choices as the window remembers
# them: $2 seconds of signal on COM1, a units file of $1 rows
# (IT001E00000001 on) over a new base configuration, the report
# $work/registro.csv. Needs $cli (tavio-cli).
prepare_station_day() {
  "$cli" new "$work/base.txt" >/dev/null
  local row
  {
    printf 'codice POD;numeri\r\n'
    for ((row = 1; row <= $1; row++)); do
      printf 'IT001E0000000%d;335123456%d\r\n' "$row" "$row"
    done
  } >"$work/units.csv"
  cat >"$XDG_CONFIG_HOME/Melk/Tavio.conf" <<CONF
[Settings]
StationUnitsFile=$work/units.csv
StationBaseFile=$work/base.txt
StationReportFile=$work/registro.csv
StationPorts=1
StationSignalSeconds=$2
CONF
}

# Comunicazione > Programmazione in serie ... from the main window $main;
# sets station to the window once its ports are listed.
open_station_window() {
  focus_window "$main"
  xdotool key alt+c
  sleep 0.5
  xdotool key p
  wait_window 'Programmazione in serie' 20 || fail "the station window did not show"
  station=$(window 'Programmazione in serie')
  sleep 2 # the ports are listed
}
