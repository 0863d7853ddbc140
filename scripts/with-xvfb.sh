#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server on a free display
# number, and stops the server afterwards. The command's status is ours.
#   scripts/with-xvfb.sh COMMAND [ARG...]
set -euo pipefail

xvfb_pid=""
trap '[ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true' EXIT

# Another server may take a number between our look and our start: Xvfb then
# exits at once, and we try the next number.
start_on() {
  local n=$1
  [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ] || return 1
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do
    [ -S "/tmp/.X11-unix/X$n" ] && return 0
    kill -0 "$xvfb_pid" 2>/dev/null || { wait "$xvfb_pid" 2>/dev/null || true; xvfb_pid=""; return 1; }
    sleep 0.1
  done
  kill "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  return 1
}

display=""
for n in $(seq 90 250); do
  if start_on "$n"; then display=$n; break; fi
done
[ -n "$display" ] || { echo "with-xvfb: could not start Xvfb on any display from :90 to :250" >&2; exit 1; }

status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
