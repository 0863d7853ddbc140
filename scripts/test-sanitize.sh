#!/usr/bin/env bash
# Builds the test suite with AddressSanitizer and UndefinedBehaviorSanitizer
# into build-sanitize/ and runs all of it under a private Xvfb. Any
# sanitizer report fails the test it comes from. The build's and the run's
# output go to build-sanitize/logs/, shown when they fail.
# Closes with "sanitizers: N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/stage.sh
stage_begin sanitizers
require "the suite builds with ASan and UBSan" quiet build-sanitize/logs/build.log scripts/build.sh sanitize
# Leak checking stays on in every process but those that hold a GL context
# (the program and the frame tests), which the tests themselves turn off.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
tests "the suite under ASan and UBSan" build-sanitize/logs/tests.log \
  scripts/with-xvfb.sh ctest --preset sanitize -j"$(nproc)" --no-tests=error
checks_done
