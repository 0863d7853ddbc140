#!/usr/bin/env bash
# The Windows stage of the tests: builds the Windows program and its zip
# (scripts/build-windows.sh), cross-builds the unit tests that need no
# display, and runs them under Wine through ctest, in a private Xvfb with a
# private Wine prefix. Exits non-zero when anything fails.
#   scripts/test-windows.sh [CTEST_OPTION...]
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/build-windows
tests=$out/unit-tests

# Runs a step with its output in a log, shown only when the step fails.
quiet() {
  local log=$1; shift
  mkdir -p "$(dirname "$log")"
  "$@" >"$log" 2>&1 || { cat "$log" >&2; echo "test-windows: failed: $*" >&2; return 1; }
}

quiet "$out/logs/build-windows.log" scripts/build-windows.sh
quiet "$out/logs/deps.log" scripts/deps.sh test  # GoogleTest's source (libgtest-dev), Xvfb
jobs=$(nproc); [ "$jobs" -le 8 ] || jobs=8
quiet "$out/logs/unit-tests-configure.log" \
  cmake -S . -B "$tests" --toolchain cmake/toolchains/mingw-w64-x86_64.cmake \
  -DCMAKE_FIND_ROOT_PATH="$out/freeglut" \
  -DTOLVAREN_WERROR=ON -DTOLVAREN_TESTS=ON
quiet "$out/logs/unit-tests-build.log" cmake --build "$tests" -j"$jobs"
# ctest starts each .exe through the toolchain's emulator, Wine.
scripts/with-xvfb.sh scripts/with-wine.sh \
  ctest --test-dir "$tests" -j"$jobs" --output-on-failure "$@"
