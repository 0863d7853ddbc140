#!/usr/bin/env bash
# Builds the test suite and the recorder with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-sanitize/ and runs all of it under a
# private Xvfb; then the recorder and its tests with ThreadSanitizer into
# build-sanitize/threads/, and runs those: its encoding thread beside the
# drawing, its signal thread, its ends. Any sanitizer report fails the test
# it comes from. The builds' and the runs' output go to build-sanitize/logs/,
# shown when they fail.
#   scripts/test-sanitize.sh [address|threads]   one of the two (scripts/test.sh
#                                                runs them side by side), or both
# Closes with "sanitizers: N passed, N failed[, N skipped]" (the part's own
# name, "address sanitizer" or "thread sanitizer", for one).
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/stage.sh
part=${1:-both}
case $part in
  address) stage_begin "address sanitizer" ;;
  threads) stage_begin "thread sanitizer" ;;
  both) stage_begin sanitizers ;;
  *) echo "usage: scripts/test-sanitize.sh [address|threads]" >&2; exit 2 ;;
esac
logs=build-sanitize/logs

address() {
  require "the suite and the recorder build with ASan and UBSan" quiet $logs/build.log scripts/build.sh sanitize
  # Leak checking stays on in every process but those that hold a GL context
  # (the program, the recorder and the frame tests), which the tests
  # themselves turn off.
  export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
  tests "the suite under ASan and UBSan" $logs/tests.log \
    scripts/with-xvfb.sh ctest --preset sanitize -j"$(nproc)" --no-tests=error
}

threads() {
  require "the recorder and its tests build with TSan" quiet $logs/threads-build.log scripts/build.sh sanitize-threads
  # Only our own code is instrumented: Mesa, FFmpeg and the codecs order
  # their threads with atomics of their own, which ThreadSanitizer cannot
  # see, so what those libraries touch through its interceptors is not
  # judged (the synchronisation they do through them still counts). No thread
  # of the recorder's runs at its exit, so the runtime's second of waiting
  # there for late races is left out. Reports go to files: a recorder that is
  # interrupted has its stderr closed for the rest of its run.
  reports=build-sanitize/threads/reports
  rm -rf "$reports" && mkdir -p "$reports"
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:atexit_sleep_ms=0}:log_path=$PWD/$reports/report"
  tests "the recorder's tests under TSan" $logs/threads-tests.log \
    scripts/with-xvfb.sh ctest --preset sanitize-threads -j"$(nproc)" --no-tests=error
  no_reports() {
    [ -z "$(find "$reports" -type f)" ] || { find "$reports" -type f -exec cat {} + >&2; return 1; }
  }
  check "no ThreadSanitizer report" no_reports
}

case $part in
  address) address ;;
  threads) threads ;;
  both) address; threads ;;
esac
checks_done
