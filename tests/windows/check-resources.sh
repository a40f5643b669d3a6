#!/usr/bin/env bash
# The Windows resources of a built executable, read back with windres: one
# application manifest (none from the toolchain beside it) with the common
# controls 6, Windows 10/11, long paths and per-monitor DPI; the version
# information of the build; an icon with a 256-pixel image.
#
#   check-resources.sh WINDRES EXE VERSION
set -euo pipefail

windres=$1 exe=$2 version=$3
name=$(basename "$exe")
failures=0
fail() {
  echo "FAIL: $name: $*"
  failures=$((failures + 1))
}

rc=$("$windres" -i "$exe" -O rc)

manifests=$(grep -c '/\* RT_MANIFEST \*/' <<<"$rc" || true)
[ "$manifests" -eq 1 ] || fail "$manifests manifests, expected exactly one"

# The manifest's text: the quoted lines after its header, quotes undone.
manifest=$(awk '/\/\* RT_MANIFEST \*\//{on=1; next} on && /^END/{exit} on' <<<"$rc" |
  sed -n 's/^ *"\(.*\)"$/\1/p' | sed 's/""/"/g; s/\\n$//')
if ! python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parseString(sys.stdin.read())' \
  <<<"$manifest"; then
  fail "the manifest is not well-formed XML"
fi
for wanted in \
  'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
  'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' \
  '>true</longPathAware>' \
  '>PerMonitorV2</dpiAwareness>' \
  'requestedExecutionLevel level="asInvoker"'; do
  tr -s ' \n' ' ' <<<"$manifest" | grep -qF -- "$wanted" || fail "the manifest lacks $wanted"
done

IFS=. read -r major minor patch tweak <<<"$version"
numbers="${major:-0}, ${minor:-0}, ${patch:-0}, ${tweak:-0}"
grep -qE "^ FILEVERSION $numbers\$" <<<"$rc" || fail "FILEVERSION is not $numbers"
grep -qE "^ PRODUCTVERSION $numbers\$" <<<"$rc" || fail "PRODUCTVERSION is not $numbers"
grep -qF "VALUE \"FileVersion\", \"$version\"" <<<"$rc" || fail "FileVersion is not $version"
grep -qF "VALUE \"ProductVersion\", \"$version\"" <<<"$rc" || fail "ProductVersion is not $version"
grep -qF "VALUE \"OriginalFilename\", \"$name\"" <<<"$rc" || fail "OriginalFilename is not $name"

# In the icon group a width and height of 0 stand for 256.
grep -qF '"\000\000\000\000", 1, 32' <<<"$rc" || fail "the icon has no 256-pixel image"

if ((failures)); then
  exit 1
fi
echo "$name: manifest, version $version and icon as expected"
