#!/usr/bin/env bash
# Checks the Windows installer under Wine, in a fresh prefix of its own: a
# silent install (/S) for the current user puts exactly the staged files into
# %LOCALAPPDATA%\Programs\Tavio with the uninstaller, a Start-menu entry and an
# "Installazione applicazioni" entry; the installed tavio.exe starts (offscreen
# platform) and tavio-cli.exe runs and loads tavio-paper.dll for --pdf; the
# silent uninstall removes every installed file, the entry and the shortcuts,
# and keeps a firmware file that the technician put into the folder. Tavio's shortcuts carry its application
# id; /DESKTOP adds the desktop shortcut to a silent install. While Tavio runs, neither the installer
# nor the uninstaller touches its files; on a Windows older than 10 the
# installer refuses. The portable zip, unpacked, starts as it is.
#
#   check-windows-installer.sh SETUP.exe STAGE_DIR [PORTABLE.zip]
set -euo pipefail

setup=$(realpath "${1:?usage: check-windows-installer.sh SETUP.exe STAGE_DIR [PORTABLE.zip]}")
stage=$(realpath "${2:?usage: check-windows-installer.sh SETUP.exe STAGE_DIR [PORTABLE.zip]}")
portable=${3:+$(realpath "$3")}
work=$(mktemp -d "${TMPDIR:-/tmp}/tavio-setup.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A home of its own: a fresh prefix links its Desktop and Documents to the
# Unix home's, and the shortcuts' menu entries and icons go there too, so a
# run would write into the user's home, and a desktop shortcut left there by
# an interrupted run would be taken for this run's.
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
passed=0
failed=0
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

check() {
  local what=$1
  shift
  if "$@" >"$work/check.out" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $what"
    sed 's/^/  /' "$work/check.out"
  fi
}

# Runs a Windows command and waits for every program it started.
win() {
  wine "$@" </dev/null
  local rc=$?
  wineserver -w
  return $rc
}

# A Windows folder variable as a Unix path.
unix_folder() {
  local windows
  windows=$(wine cmd /c echo "%$1%" </dev/null 2>/dev/null | tr -d '\r')
  wine winepath -u "$windows" 2>/dev/null | tr -d '\r'
}

echo "== a fresh Wine prefix"
wineboot -i >/dev/null 2>&1
wineserver -w
dir=$(unix_folder LOCALAPPDATA)/Programs/Tavio
shortcut="$(unix_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Tavio.lnk"
firmware_link="$(unix_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Tavio - Cartella firmware.lnk"
desktop_link="$(unix_folder USERPROFILE)/Desktop/Tavio.lnk"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavio'

echo "== on Windows 7 the installer refuses"
wine winecfg -v win7 </dev/null >/dev/null 2>&1
wineserver -w
refused() { ! win "$setup" /S; }
check "the installer ends with an error" refused
check "nothing is installed" test ! -e "$dir"
wine winecfg -v win10 </dev/null >/dev/null 2>&1
wineserver -w

# Wine's shell takes a link's properties without storing them, and reports
# the calls as stubs: the id is seen in the link where the shell stores it,
# else in the shell's report that it was asked to set and commit it, once per
# link.
install_log=$work/install.log
has_app_id() {
  local link=$1 links=$2
  if strings -el "$link" | grep -qF Melk.Tavio.01_11; then
    return 0
  fi
  test "$(grep -c 'propertystore_SetValue' "$install_log")" -eq "$links" &&
    test "$(grep -c 'propertystore_Commit' "$install_log")" -eq "$links"
}
# An install with the shell's stub reports on.
install_with_log() {
  WINEDEBUG=-all,fixme+shell wine "$@" </dev/null 2>"$install_log"
  local rc=$?
  wineserver -w
  return $rc
}

echo "== silent install"
check "the installer exits 0" install_with_log "$setup" /S
if [ ! -d "$dir" ]; then
  echo "FAIL: nothing installed into $dir"
  exit 1
fi
same_files() {
  local file
  while IFS= read -r file; do
    cmp "$stage/$file" "$dir/$file" || return 1
  done < <(cd "$stage" && find . -type f | sed 's|^\./||')
}
check "every staged file is installed into $dir, unchanged" same_files
check "the uninstaller is in the program folder" test -f "$dir/Disinstalla Tavio.exe"
check "nothing but the staged files and the uninstaller is installed" test \
  "$(find "$dir" -type f | wc -l)" -eq "$(($(find "$stage" -type f | wc -l) + 1))"
check "Qt's Italian texts are installed" test -f "$dir/translations/qtbase_it.qm"
check "the Start-menu entry Tavio" test -f "$shortcut"
check "the Start-menu entry of the firmware folder" test -f "$firmware_link"
check "no desktop shortcut unless asked for" test ! -e "$desktop_link"
check "the Start-menu entry carries Tavio's application id" has_app_id "$shortcut" 1
check "the Windows firmware note, not the Linux one" test -f "$dir/LEGGIMI-firmware.txt" -a ! -e "$dir/README-firmware.txt"
uninstall_entry() {
  wine reg query "$key" /v "$1" </dev/null | tr -d '\r' | grep -F -- "$2"
}
check "Add/Remove Programs: the name" uninstall_entry DisplayName Tavio
check "Add/Remove Programs: the uninstaller" uninstall_entry UninstallString 'Disinstalla Tavio.exe'
check "Add/Remove Programs: the version" uninstall_entry DisplayVersion 1.11

echo "== the installed programs"
ports() {
  (cd "$work" && wine "$dir/tavio-cli.exe" ports </dev/null)
}
check "tavio-cli.exe ports runs from the program folder" ports
check "tavio-paper.dll, tavio-cli's paper output, is beside it" test -f "$dir/tavio-paper.dll"
# provision --pdf gets past loading tavio-paper.dll (with the DLLs it needs)
# to the units file, which is refused before any port is opened.
paper_loads() {
  (cd "$work" && wine "$dir/tavio-cli.exe" new base.txt </dev/null) || return 1
  printf 'codice POD;numeri\r\nIT001E00000001;333abc\r\n' >"$work/units.csv"
  local rc=0
  (cd "$work" && wine "$dir/tavio-cli.exe" provision --units units.csv --base base.txt \
    --report report.csv --port 3 --pdf rapporti </dev/null) >"$work/paper.out" 2>&1 || rc=$?
  cat "$work/paper.out"
  test "$rc" -eq 2 && grep -q "il file delle unità è rifiutato" "$work/paper.out"
}
check "the installed tavio-cli.exe loads its paper output for --pdf" paper_loads
# tavio.exe stays up until closed; a missing DLL, plugin or qt.conf ends it at
# once with an error.
started() {
  WINEQT_QPA_PLATFORM=offscreen wine "$dir/tavio.exe" </dev/null >"$work/tavio.out" 2>&1 &
  app_pid=$!
  sleep 8
  if ! kill -0 "$app_pid" 2>/dev/null; then
    wait "$app_pid" || echo "tavio.exe ended with exit code $?"
    app_pid=""
    cat "$work/tavio.out"
    return 1
  fi
  wineserver -k
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}
check "the installed tavio.exe starts and keeps running" started

echo "== while Tavio runs, its files are left alone"
# The running tool's mark, a named mutex, makes both wait; a silent run gives up.
WINEQT_QPA_PLATFORM=offscreen wine "$dir/tavio.exe" </dev/null >"$work/tavio.out" 2>&1 &
app_pid=$!
sleep 8
printf 'changed' >"$dir/LEGGIMI-firmware.txt"
gives_up() { ! wine "$@" </dev/null; }
check "the installer ends with an error" gives_up "$setup" /S
check "the installer replaced nothing" test "$(cat "$dir/LEGGIMI-firmware.txt")" = changed
# "_?=" keeps the uninstaller in place (no copy in the temporary folder), so
# that its exit code is its own.
windows_dir=$(wine winepath -w "$dir" 2>/dev/null | tr -d '\r')
check "the uninstaller ends with an error" gives_up "$dir/Disinstalla Tavio.exe" /S "_?=$windows_dir"
check "the uninstaller removed nothing" test -f "$dir/tavio.exe" -a -f "$dir/Disinstalla Tavio.exe"
kill "$app_pid" 2>/dev/null || true
wineserver -k
wait "$app_pid" 2>/dev/null || true
app_pid=""
check "once Tavio has ended the installer runs (/DESKTOP)" install_with_log "$setup" /S /DESKTOP
check "the desktop shortcut is made when asked for" test -f "$desktop_link"
check "both Tavio shortcuts carry its application id" has_app_id "$desktop_link" 2
check "and puts the file back" cmp "$stage/LEGGIMI-firmware.txt" "$dir/LEGGIMI-firmware.txt"

echo "== silent uninstall (a firmware file put into the folder stays)"
printf 'firmware' >"$dir/unit_f.pyo"
check "the uninstaller exits 0" win "$dir/Disinstalla Tavio.exe" /S
check "only the firmware file is left" test "$(find "$dir" -mindepth 1 | sed "s|^$dir/||")" = unit_f.pyo
check "the Start-menu entry is gone" test ! -e "$shortcut"
check "the firmware folder's entry is gone" test ! -e "$firmware_link"
check "the desktop shortcut is gone" test ! -e "$desktop_link"
entry_gone() { ! wine reg query "$key" </dev/null; }
check "the Add/Remove Programs entry is gone" entry_gone
rm -f "$dir/unit_f.pyo"

if [ -n "$portable" ]; then
  echo "== the portable zip"
  unpacked=$work/portable
  check "the zip unpacks into a folder Tavio" unzip -q "$portable" -d "$unpacked"
  same_unpacked() { diff -r "$stage" "$unpacked/Tavio"; }
  check "it holds exactly the staged files" same_unpacked
  dir=$unpacked/Tavio
  check "the unpacked tavio.exe starts and keeps running" started
  check "the unpacked tavio-cli.exe loads its paper output for --pdf" paper_loads
fi

echo "windows installer: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
