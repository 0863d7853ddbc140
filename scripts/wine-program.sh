#!/usr/bin/env bash
# Starts a Windows program under Wine with the project's own prefix
# (build-windows/wine-prefix), whatever the environment holds: for tests that
# start the program with an environment of their own (scripts/test-windows.sh
# names it as the program's wrapper). Run inside scripts/with-wine.sh, whose
# Wine server it then uses.
#   scripts/wine-program.sh PROGRAM.exe [ARG...]
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/stage.sh"
. "$root/scripts/utf8-locale.sh"
WINEPREFIX=$wine_prefix WINEDEBUG=-all exec "$wine" "$@"
