#!/usr/bin/env bash
# Checks a tavio .deb: its metadata (dpkg-deb -I), its contents (dpkg-deb -c),
# and the programs installed from it into a temporary root (dpkg -x): help,
# man pages, desktop entry, a firmware update that takes the five script
# files from the program folder behind the /usr/bin link, and a provision
# whose PDFs come from tavio-paper.so there.
#
#   check-deb.sh PATH/tavio_VERSION_ARCH.deb
set -euo pipefail

deb=$(realpath "${1:?usage: check-deb.sh DEB}")
passed=0
failed=0
sim_pid=""
work=$(mktemp -d "${TMPDIR:-/tmp}/tavio-deb.XXXXXX")
# The installed programs keep their settings, their journal (Documents) and
# their registry (the data folder) in the user's home: the check runs with a
# home of its own, so that nothing of the user's is read or written.
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
unset XDG_DOCUMENTS_DIR
mkdir -p "$HOME"
stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
}
trap 'stop_sim; rm -rf "$work"' EXIT

check() {
  local what=$1
  shift
  if "$@" >"$work/check.out" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $what"
    sed 's/^/  /' "$work/check.out" | head -40
  fi
}

field() { dpkg-deb -f "$deb" "$1"; }
equals() { [ "$1" = "$2" ] || { echo "got '$1', expected '$2'"; return 1; }; }
matches() { grep -qE -- "$2" <<<"$1" || { echo "'$1' does not match '$2'"; return 1; }; }
listed() { grep -qE -- "$1" "$work/contents" || { echo "no entry matching '$1'"; return 1; }; }

echo "== metadata (dpkg-deb -I)"
dpkg-deb -I "$deb" >"$work/info"
check "the control file has the package's fields" grep -q '^ Package: tavio$' "$work/info"
check "package name" equals "$(field Package)" tavio
check "version" equals "$(field Version)" 1.11-1
check "architecture" equals "$(field Architecture)" "$(dpkg --print-architecture)"
check "section" equals "$(field Section)" electronics
check "maintainer" matches "$(field Maintainer)" '^[^<>]+ <[^<>@]+@[^<>]+>$'
check "description summary" matches "$(field Description | head -1)" 'Tavio'
check "description names the three programs" matches "$(field Description)" 'tavio-cli.*tavio-sim'
# dpkg-shlibdeps ran: the C++ runtime, and Qt for the desktop tool.
check "depends on libc6" matches "$(field Depends)" '(^|, )libc6 \(>= [0-9.]+\)'
check "depends on libstdc++6" matches "$(field Depends)" '(^|, )libstdc\+\+6 '
check "depends on Qt 6 Widgets" matches "$(field Depends)" '(^|, )libqt6widgets6'
check "depends on Qt's platform plugins" matches "$(field Depends)" '(^|, )qt6-qpa-plugins(,|$)'
check "depends on libqrencode (the labels' QR codes)" matches "$(field Depends)" '(^|, )libqrencode4( |,|$)'
check "recommends Qt's translations" matches "$(field Recommends)" '(^|, )qt6-translations-l10n(,|$)'
check "installed size" matches "$(field Installed-Size)" '^[0-9]+$'

echo "== contents (dpkg-deb -c)"
dpkg-deb -c "$deb" >"$work/contents"
for program in tavio tavio-cli tavio-sim; do
  check "$program in the program folder" listed "^-rwxr-xr-x root/root .* \./usr/lib/tavio/$program$"
  check "$program linked from /usr/bin" \
    listed "^lrwxrwxrwx root/root .* \./usr/bin/$program -> \.\./lib/tavio/$program$"
done
check "tavio-paper (the paper output) beside tavio-cli" \
  listed "^-rw-r--r-- root/root .* \\./usr/lib/tavio/tavio-paper\\.so$"
check "desktop entry" listed ' \./usr/share/applications/Melk\.Tavio\.01_11\.desktop$'
for size in 16 32 48; do
  check "icon ${size}x${size}" listed " \./usr/share/icons/hicolor/${size}x${size}/apps/tavio\.png$"
done
for page in tavio-cli tavio-sim; do
  check "man page $page" listed "^-rw-r--r-- root/root .* \./usr/share/man/man1/$page\.1\.gz$"
done
check "firmware folder note" listed ' \./usr/share/doc/tavio/README\.firmware$'
check "dialout note" listed ' \./usr/share/doc/tavio/README\.Debian$'
check "everything under /usr" bash -c "! awk '{print \$6}' '$work/contents' | grep -vE '^\./(usr(/.*)?)?$'"
check "no test programs" bash -c "! grep -iE 'test|gtest|gmock' '$work/contents'"
check "directories are 755 root/root" \
  bash -c "! grep -E '^d' '$work/contents' | grep -vE '^drwxr-xr-x root/root '"

echo "== installed into a temporary root (dpkg -x)"
root=$work/root
dpkg -x "$deb" "$root"
export LC_ALL=C.UTF-8
check "tavio-cli --help" "$root/usr/bin/tavio-cli" --help
"$root/usr/bin/tavio-cli" --help >"$work/help" 2>&1 || true
check "tavio-cli --help lists its commands" grep -qE '^ +(read-config|send-config)' "$work/help"
check "tavio-sim --help" "$root/usr/bin/tavio-sim" --help
check "programs are stripped" bash -c "! file -L '$root'/usr/lib/tavio/* | grep -v ', stripped'"
check "libraries resolve" bash -c "! ldd '$root'/usr/lib/tavio/* | grep 'not found'"
check "tavio-cli itself links no Qt" bash -c "! ldd '$root/usr/lib/tavio/tavio-cli' | grep -i qt"

# Every command that tavio-cli lists is in its man page.
zcat "$root/usr/share/man/man1/tavio-cli.1.gz" >"$work/tavio-cli.1"
for command in $(sed -nE 's/^  ([a-z][a-z-]*)( .*)?$/\1/p' "$work/help"); do
  check "man page documents '$command'" grep -qE "^\.(B|BR|BI) ${command//-/\\\\-}( |$)" "$work/tavio-cli.1"
done
if command -v man >/dev/null; then
  for page in tavio-cli tavio-sim; do
    check "man page $page renders without warnings" bash -c \
      "out=\$(MANWIDTH=80 man --warnings -l '$root/usr/share/man/man1/$page.1.gz' 2>&1 >/dev/null); [ -z \"\$out\" ] || { echo \"\$out\"; exit 1; }"
  done
fi

desktop=$root/usr/share/applications/Melk.Tavio.01_11.desktop
check "desktop entry starts tavio" grep -qx 'Exec=tavio' "$desktop"
check "desktop entry's icon is installed" grep -qx 'Icon=tavio' "$desktop"
check "desktop entry is an application" grep -qx 'Type=Application' "$desktop"
if command -v desktop-file-validate >/dev/null; then
  check "desktop entry validates" desktop-file-validate "$desktop"
fi

# The program folder: firmware-update without --dir, run through the link in
# /usr/bin, takes the five files from /usr/lib/tavio.
echo "== firmware update from the installed program folder"
for name in unit_f.pyo unit_io.pyo unit_sms.pyo unit_gsm.pyo unit_run.pyo; do
  printf 'firmware %s\r\n\0\032\377' "$name" >"$root/usr/lib/tavio/$name"
done
"$root/usr/bin/tavio-sim" --state "$work/state" >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
device=""
for _ in $(seq 200); do
  device=$(sed -n 's/^ready //p' "$work/sim.out")
  if [ -n "$device" ] || ! kill -0 "$sim_pid" 2>/dev/null; then break; fi
  sleep 0.05
done
if [ -z "$device" ]; then
  cat "$work/sim.err"
  failed=$((failed + 1))
  echo "FAIL: the installed tavio-sim did not start"
else
  check "firmware-update --yes through /usr/bin/tavio-cli" \
    timeout 120 "$root/usr/bin/tavio-cli" firmware-update --yes --device "$device"
  for name in unit_f.pyo unit_io.pyo unit_sms.pyo unit_gsm.pyo unit_run.pyo; do
    check "$name from the program folder on the device" cmp "$root/usr/lib/tavio/$name" "$work/state/$name"
  done
  # The paper output: /usr/bin/tavio-cli loads tavio-paper.so from /usr/lib/tavio;
  # its registry in the check's own data folder, never the user's.
  "$root/usr/bin/tavio-cli" new "$work/base.txt" >/dev/null
  printf 'codice POD\nIT001E00000001\n' >"$work/units.csv"
  check "provision --pdf --labels through /usr/bin/tavio-cli" \
    env XDG_DATA_HOME="$work/data" \
    timeout 120 "$root/usr/bin/tavio-cli" provision --units "$work/units.csv" --base "$work/base.txt" \
    --report "$work/report.csv" --backup "$work/copie" --device "$device" --once \
    --signal-seconds 0 --no-journal --pdf "$work/rapporti" --labels "$work/etichette.pdf"
  is_pdf() { [ "$(head -c 5 "$1" 2>/dev/null)" = "%PDF-" ] || { echo "$1 is no PDF"; return 1; }; }
  unit_report() {
    local reports=("$work"/rapporti/IT001E00000001_*.pdf)
    is_pdf "${reports[0]}"
  }
  check "the unit's report is a PDF" unit_report
  check "the labels are a PDF" is_pdf "$work/etichette.pdf"
fi
stop_sim

echo "package checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
