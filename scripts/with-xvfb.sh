#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server on a free display
# number, and stops the server afterwards. The command's status is ours.
#   scripts/with-xvfb.sh COMMAND [ARG...]
set -euo pipefail

display=""
for n in $(seq 90 190); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=$n; break; fi
done
[ -n "$display" ] || { echo "with-xvfb: no free display number" >&2; exit 1; }

Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true' EXIT

for _ in $(seq 1 100); do
  [ -S "/tmp/.X11-unix/X$display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "with-xvfb: Xvfb :$display did not start" >&2; exit 1; }
  sleep 0.1
done
[ -S "/tmp/.X11-unix/X$display" ] || { echo "with-xvfb: Xvfb :$display did not come up" >&2; exit 1; }

DISPLAY=":$display" "$@"
