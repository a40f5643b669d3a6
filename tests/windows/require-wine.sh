# Sourced by the Wine checks: exits 77 (ctest's "skipped") when the native
# simulator named by $1 or Wine itself is not there.
if [ -z "${1:-}" ] || [ ! -x "$1" ]; then
  echo "SKIPPED: no native tavio-sim given (scripts/test-windows configures -DTAVIO_HOST_SIM)"
  exit 77
fi
if ! command -v wine >/dev/null; then
  echo "SKIPPED: wine is not installed (scripts/test-windows installs it)"
  exit 77
fi
