#!/usr/bin/env bash
# Starts a Windows program under Wine with the project's own prefix
# (build-windows/wine-prefix), whatever the environment holds: for tests that
# start the program with an environment of their own (scripts/test-windows.sh
# names it as the program's wrapper). Run inside scripts/with-wine.sh, whose
# Wine server it then uses.
#   scripts/wine-program.sh PROGRAM.exe [ARG...]
root=$(cd "$(dirname "$0")/.." && pwd)
# Wine reads file names in the locale's character set: with none set, a
# path beyond ASCII (the checkout's own) cannot be opened.
[ -n "${LC_ALL:-}${LC_CTYPE:-}${LANG:-}" ] || export LANG=C.UTF-8
WINEPREFIX=$root/build-windows/wine-prefix WINEDEBUG=-all exec /usr/lib/wine/wine64 "$@"
