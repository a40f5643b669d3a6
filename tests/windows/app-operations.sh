#!/usr/bin/env bash
# The desktop tool's device operations (tests/app_operations) built for
# Windows, under Wine, offscreen: each case starts the build machine's
# tavio-sim, which the Wine prefix sees as COM1. Exit 77 (skipped) when Wine
# or the native simulator is not there.
#
#   app-operations.sh WINE_RUN TESTS.exe WINEPREFIX NATIVE_SIM
set -euo pipefail

wine_run=$1 tests=$2 prefix=$3 sim=${4:-}
source "$(dirname "$0")/require-wine.sh" "$sim"

export WINEPREFIX=${WINEPREFIX:-$prefix}
export TAVIO_SIM=$sim
export TAVIO_WINE_PORTS_DIR=$WINEPREFIX/dosdevices
export QT_QPA_PLATFORM=offscreen

# A simulator left by a case that did not end (a crash, the time-out) is
# stopped here: the tests' own stop cannot reach it then.
stop_left_simulators() {
  pkill -TERM -f -- "--ports-dir $TAVIO_WINE_PORTS_DIR" 2>/dev/null || true
}
trap stop_left_simulators EXIT

# The tool's settings start empty: COM1, as on a new machine.
"$wine_run" reg delete 'HKCU\Software\Melk' /f >/dev/null 2>&1 || true
work=$(mktemp -d "${TMPDIR:-/tmp}/tavio-wine-ops.XXXXXX")
rc=0
(cd "$work" && "$wine_run" "$tests") || rc=$?
rm -rf "$work"
"$wine_run" reg delete 'HKCU\Software\Melk' /f >/dev/null 2>&1 || true
exit "$rc"
