#!/usr/bin/env bash
# The Windows stage of the tests, all under Wine in a private Xvfb with a
# private Wine prefix (build-windows/wine-prefix):
#   1. builds the Windows program and its zip (scripts/build-windows.sh);
#   2. cross-builds the unit tests that need no display and runs them
#      through ctest, Wine being the toolchain's emulator;
#   3. runs the project's own tests of the real program (its process and
#      its window, built for Linux in build-dev/) on the Windows program,
#      started behind Wine through the test support's launcher.
# Exits non-zero when anything fails.
#   scripts/test-windows.sh [CTEST_OPTION...]   options for both ctest runs, e.g. -V
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/build-windows
tests=$out/unit-tests
jobs=$(nproc); [ "$jobs" -le 8 ] || jobs=8
# The prefix scripts/with-wine.sh uses, whatever the environment holds.
export WINEPREFIX=$out/wine-prefix

. scripts/quiet.sh

# The tests that start the program: its process before any window, and its
# window. They run from the developers' build.
program_tests='^(ProgramTest|WindowTest|CommandLines/ArgumentsTest|Shapes/ResizeTest)\.'

# Both test runs, inside the private Xvfb and Wine set up below.
if [ "${1-}" = --under-wine ]; then
  shift
  status=0
  echo "== Unit tests, cross-built, under Wine"
  ctest --test-dir "$tests" -j"$jobs" --output-on-failure "$@" || status=1
  echo "== The Windows program under Wine: its process and its window"
  # ProgramTest starts the program with an environment of PATH alone, so the
  # wrapper sets Wine's own settings itself.
  TOLVAREN_PROGRAM="$out/tolvaren-scroller.exe" \
  TOLVAREN_PROGRAM_WRAPPER="$PWD/scripts/wine-program.sh" \
    ctest --test-dir build-dev -R "$program_tests" -j"$jobs" --output-on-failure "$@" || status=1
  exit "$status"
fi

quiet "$out/logs/build-windows.log" scripts/build-windows.sh
# The developers' build, for its program and window tests; scripts/build.sh
# installs what it needs, GoogleTest's source (libgtest-dev) and Xvfb among it.
quiet "$out/logs/dev-build.log" scripts/build.sh dev

quiet "$out/logs/unit-tests-configure.log" cmake --preset windows-tests
quiet "$out/logs/unit-tests-build.log" cmake --build --preset windows-tests -j"$jobs"

exec scripts/with-xvfb.sh scripts/with-wine.sh "$PWD/scripts/test-windows.sh" --under-wine "$@"
