#!/usr/bin/env bash
# Runs a command with Wine set up for it, and stops Wine afterwards: the
# project's own WINEPREFIX, build-windows/wine-prefix (created on first use;
# an inherited WINEPREFIX is not used), WINEDEBUG=-all, and one wineserver,
# started here, that serves every Wine process of the command on the
# command's DISPLAY. A server that is already running for the prefix is not
# ours to stop: then nothing runs. Run it inside scripts/with-xvfb.sh for
# anything that opens a window. The command's status is ours.
#   scripts/with-wine.sh COMMAND [ARG...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/stage.sh"
export WINEPREFIX=$wine_prefix
export WINEDEBUG=-all
. "$root/scripts/utf8-locale.sh"
# Wine's own command to start programs and to find the prefix' server.
export WINE=$wine WINESERVER=$wineserver

mkdir -p "$(dirname "$WINEPREFIX")"
# A running server for the prefix belongs to someone else (a session by
# hand, another run) and may serve another display.
server_running() {
  local proc
  for proc in /proc/[0-9]*; do
    [ "$(cat "$proc/comm" 2>/dev/null)" = wineserver ] || continue
    tr '\0' '\n' <"$proc/environ" 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}
if server_running; then
  echo "with-wine: a Wine server is already running for $WINEPREFIX; stop it first" \
       "(WINEPREFIX='$WINEPREFIX' $wineserver -k) or let it end" >&2
  exit 1
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  # No Wine installation of 32-bit programs here: its complaint is noise.
  "$wine" wineboot -i 2>&1 | grep -v -e 'syswow64' -e 'has been updated' -e 'created the configuration' >&2 || true
  "$wineserver" -w
fi

# Persistent until killed: every start in the run finds it up. Wine's own
# services start now, with no pipe of the command's: they live as long as
# the server, and a pipe they held would never reach its end (ctest and
# gtest_discover_tests read the test programs' output through pipes).
"$wineserver" -p
"$wine" wineboot </dev/null >/dev/null 2>&1
stop_wine() { "$wineserver" -k 2>/dev/null || true; "$wineserver" -w 2>/dev/null || true; }
trap stop_wine EXIT

# Wine's desktop process (explorer.exe /desktop) ends a few seconds after its
# last window has closed, and a program that starts while it is ending fails
# to create its window ("Failed to create a window"): tests started in
# parallel just then fail together. A window kept open for the whole run
# keeps the desktop up; the server's end above takes it away.
desktop_up() { grep -qs 'explorer.exe' /proc/[0-9]*/cmdline; }
kept=0
for _ in 1 2 3; do
  "$wine" notepad.exe </dev/null >/dev/null 2>&1 &
  keeper=$!
  sleep 2
  if kill -0 "$keeper" 2>/dev/null && desktop_up; then kept=1; break; fi
done
[ "$kept" -eq 1 ] || { echo "with-wine: Wine's desktop did not stay up" >&2; exit 1; }

status=0
"$@" || status=$?
exit "$status"
