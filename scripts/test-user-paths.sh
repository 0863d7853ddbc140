#!/usr/bin/env bash
# Checks what the README promises a user, as a user meets it:
#   - the run command builds the program alone and starts it; with no
#     display it ends with the toolkit's own message and status 1
#   - a plain CMake configure and build makes the program and nothing else
#   - the script that remakes the README's pictures works (a smoke form)
# Closes with "user paths: N passed, N failed"; exits non-zero on a failure.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/checks.sh "user paths"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

run_without_display() {
  local status=0
  env -u DISPLAY scripts/run.sh >"$scratch/run.out" 2>"$scratch/run.err" || status=$?
  [ "$status" -eq 1 ] || { echo "run.sh ended with status $status"; cat "$scratch/run.err"; return 1; }
  grep -qx "freeglut (tolvaren-scroller): failed to open display ''" "$scratch/run.err" ||
    { echo "no toolkit message:"; cat "$scratch/run.err"; return 1; }
  # The user's build holds the program alone.
  [ -x build/tolvaren-scroller ] && only_the_program build
}

# The build made one executable, the program, and nothing else that runs.
only_the_program() {
  local made
  made=$(find "$1" -type f -perm -u+x -not -path '*/CMakeFiles/*' -printf '%P\n')
  [ "$made" = tolvaren-scroller ] || { echo "$1 holds more than the program:" $made; return 1; }
}

plain_cmake_build() {
  cmake -S . -B "$scratch/plain" >"$scratch/plain.log" 2>&1 &&
    cmake --build "$scratch/plain" -j"$(nproc)" >>"$scratch/plain.log" 2>&1 ||
    { cat "$scratch/plain.log"; return 1; }
  [ -x "$scratch/plain/tolvaren-scroller" ] && only_the_program "$scratch/plain"
}

check "run command without a display" run_without_display
check "plain cmake build" plain_cmake_build
check "pictures script" scripts/snapshots.sh --smoke
checks_done
