#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, and stops the
# server afterwards. The command's status is ours.
#   scripts/with-xvfb.sh COMMAND [ARG...]
set -euo pipefail

# Xvfb picks a free display number itself and writes it to -displayfd once
# it accepts connections, so two of us started at once never share a server.
# -noreset: the server stays as it is when its last client goes.
ready=$(mktemp)
xvfb_pid=""
cleanup() {
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; } || true
  rm -f "$ready"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$ready" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 200); do
  [ -s "$ready" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "with-xvfb: Xvfb did not start" >&2; exit 1; }
  sleep 0.05
done
display=$(tr -dc '0-9' <"$ready")
[ -n "$display" ] || { echo "with-xvfb: Xvfb did not come up" >&2; exit 1; }

status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
