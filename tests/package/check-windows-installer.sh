#!/usr/bin/env bash
# Checks the Windows installer under Wine, in a fresh prefix of its own: a
# silent install (/S) for the current user puts exactly the staged files into
# %LOCALAPPDATA%\Programs\Tavio with the uninstaller, a Start-menu entry and an
# "Installazione applicazioni" entry; the installed tavio.exe starts (offscreen
# platform) and tavio-cli.exe runs; the silent uninstall removes every
# installed file, the entry and the shortcut, and keeps a firmware file that
# the technician put into the folder.
#
#   check-windows-installer.sh SETUP.exe STAGE_DIR
set -euo pipefail

setup=$(realpath "${1:?usage: check-windows-installer.sh SETUP.exe STAGE_DIR}")
stage=$(realpath "${2:?usage: check-windows-installer.sh SETUP.exe STAGE_DIR}")
work=$(mktemp -d "${TMPDIR:-/tmp}/tavio-setup.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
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
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavio'

echo "== silent install"
check "the installer exits 0" win "$setup" /S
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

echo "== silent uninstall (a firmware file put into the folder stays)"
printf 'firmware' >"$dir/unit_f.pyo"
check "the uninstaller exits 0" win "$dir/Disinstalla Tavio.exe" /S
check "only the firmware file is left" test "$(find "$dir" -mindepth 1 | sed "s|^$dir/||")" = unit_f.pyo
check "the Start-menu entry is gone" test ! -e "$shortcut"
entry_gone() { ! wine reg query "$key" </dev/null; }
check "the Add/Remove Programs entry is gone" entry_gone
rm -f "$dir/unit_f.pyo"

echo "windows installer: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
