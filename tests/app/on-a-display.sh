#!/bin/sh
# Runs a program on the display it is given, else on a virtual display of its
# own (a test on Wine's own windows, which needs X).
if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
