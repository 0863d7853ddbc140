#!/usr/bin/env bash
# The Windows stage of the tests, all under Wine in a private Xvfb with a
# private Wine prefix (build-windows/wine-prefix):
#   1. builds the Windows program and its zip (scripts/build-windows.sh);
#   2. cross-builds the unit tests that need no display and runs them
#      through ctest, Wine being the toolchain's emulator;
#   3. runs the project's own tests of the real program (its process and
#      its window, built for Linux in build-dev/) on the Windows program,
#      started behind Wine through the test support's launcher.
# Each step's output goes to build-windows/logs/, shown when it fails.
# Closes with "windows: N passed, N failed"; exits non-zero on a failure.
#   scripts/test-windows.sh [CTEST_OPTION...]   options for both ctest runs, e.g. -R Clock
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/stage.sh
out=$PWD/build-windows
logs=$out/logs

# Everything runs inside one private Xvfb and one Wine server.
if [ "${1-}" != --under-wine ]; then
  scripts/deps.sh windows test || exit
  exec scripts/with-xvfb.sh scripts/with-wine.sh "$PWD/scripts/test-windows.sh" --under-wine "$@"
fi
shift
stage_begin windows
jobs=$(windows_jobs)

# The tests that start the program: its process before any window, and its
# window. They run from the developers' build.
program_tests='^(ProgramTest|WindowTest|CommandLines/ArgumentsTest|Shapes/ResizeTest)\.'

require "the Windows program and its zip build" quiet "$logs/build-windows.log" scripts/build-windows.sh
# The developers' build, for its program and window tests.
require "the developers' build" quiet "$logs/dev-build.log" scripts/build.sh dev
require "the unit tests configure" quiet "$logs/unit-tests-configure.log" cmake --preset windows-tests
require "the unit tests cross-build" quiet "$logs/unit-tests-build.log" cmake --build --preset windows-tests -j"$jobs"

tests "the unit tests, cross-built, under Wine" "$logs/unit-tests.log" \
  ctest --test-dir "$out/unit-tests" -j"$jobs" --no-tests=error --output-on-failure "$@"
# ProgramTest starts the program with an environment of PATH alone, so the
# wrapper sets Wine's own settings itself.
tests "the Windows program under Wine: its process and its window" "$logs/program-tests.log" \
  env TOLVAREN_PROGRAM="$out/tolvaren-scroller.exe" TOLVAREN_PROGRAM_WRAPPER="$PWD/scripts/wine-program.sh" \
  ctest --test-dir build-dev -R "$program_tests" -j"$jobs" --no-tests=error --output-on-failure "$@"
checks_done
