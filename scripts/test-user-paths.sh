#!/usr/bin/env bash
# Checks what the README promises a user, as a user meets it, in a copy of
# the tree in a folder whose path holds a blank and a letter beyond ASCII,
# so that the user's own build/ is never touched:
#   - the run command builds the program alone and starts it; with no
#     display it ends with the toolkit's own message and status 1
#   - the recorder's own build command makes the recorder in build-record/
#     and leaves build/ alone
#   - the program's tests build and pass there
#   - a plain CMake configure and build makes the program and nothing else
#   - the script that remakes the README's pictures works (a smoke form)
#   - the user's build/, if there is one, is as it was
# Closes with "user paths: N passed, N failed"; exits non-zero on a failure.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/stage.sh
stage_begin "user paths"
require "what the stage needs is installed" scripts/deps.sh release
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
copy="$scratch/a folder – naïve/tolvaren scroller"

# What a tree's build/ holds (this one's by default): names, sizes and
# times of change.
build_state() { [ -d "${1:-.}/build" ] && find "${1:-.}/build" -printf '%P %s %T@\n' | sort; }
user_build_before=$(build_state)

# The tree as it stands, uncommitted changes too, without what is ignored.
copy_tree() {
  mkdir -p "$copy" &&
    git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar -c --null -T - | tar -x -C "$copy"
}

run_without_display() {
  local status=0
  (cd "$copy" && env -u DISPLAY scripts/run.sh) >"$scratch/run.out" 2>"$scratch/run.err" || status=$?
  [ "$status" -eq 1 ] || { echo "run.sh ended with status $status"; cat "$scratch/run.err"; return 1; }
  grep -qx "freeglut (tolvaren-scroller): failed to open display ''" "$scratch/run.err" ||
    { echo "no toolkit message:"; cat "$scratch/run.err"; return 1; }
  # The user's build holds the program alone.
  [ -x "$copy/build/tolvaren-scroller" ] && only_the_program "$copy/build"
}

# The build made one executable, the program, and nothing else that runs.
only_the_program() {
  local made
  made=$(find "$1" -type f -perm -u+x -not -path '*/CMakeFiles/*' -printf '%P\n')
  [ "$made" = tolvaren-scroller ] || { echo "$1 holds more than the program:" $made; return 1; }
}

record_build() {
  local before after
  before=$(build_state "$copy")
  (cd "$copy" && quiet "$scratch/record.log" scripts/build.sh record) || return 1
  after=$(build_state "$copy")
  [ -x "$copy/build-record/src/record/tolvaren-record" ] || { echo "no recorder in build-record/"; return 1; }
  [ "$before" = "$after" ] || { echo "the recorder's build changed build/"; return 1; }
}

# The program's own tests, built in the copy (run below, the long ones left out).
tests_build() {
  cmake -S "$copy" -B "$copy/build-tests" -DTOLVAREN_TESTS=ON -DTOLVAREN_WERROR=ON &&
    cmake --build "$copy/build-tests" -j"$(nproc)"
}

plain_build() { cmake -S . -B "$scratch/plain" && cmake --build "$scratch/plain" -j"$(nproc)"; }
plain_cmake_build() {
  quiet "$scratch/plain.log" plain_build &&
    [ -x "$scratch/plain/tolvaren-scroller" ] && only_the_program "$scratch/plain"
}

user_build_unchanged() {
  [ "$(build_state)" = "$user_build_before" ] || { echo "build/ changed"; return 1; }
}

check "a copy of the tree in a folder named with a blank and a non-ASCII letter" copy_tree
check "run command without a display, from that folder" run_without_display
check "the recorder's build command, from that folder" record_build
check "the program's tests build, from that folder" quiet "$scratch/tests-build.log" tests_build
tests "the program's tests, from that folder" "$scratch/tests.log" \
  scripts/with-xvfb.sh ctest --test-dir "$copy/build-tests" -LE long -j"$(nproc)" --no-tests=error
check "plain cmake build" plain_cmake_build
check "pictures script" quiet "$scratch/snapshots.log" scripts/snapshots.sh --smoke
check "the user's build/ as it was" user_build_unchanged
checks_done
