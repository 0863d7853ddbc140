#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-sanitize/ and runs the whole test suite on that build under a private
# Xvfb. Any sanitizer report fails the test it comes from.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build test sanitize
# The benchmarks and tools run no tests; leave them out of this build.
cmake -S . -B build-sanitize -DTOLVAREN_SANITIZE=ON -DTOLVAREN_WERROR=ON \
  -DTOLVAREN_BENCHMARKS=OFF -DTOLVAREN_TOOLS=OFF >/dev/null
cmake --build build-sanitize -j"$(nproc)"
# Leak checking stays on in every process but those that hold a GL context
# (the program and the frame tests), which the tests themselves turn off.
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
scripts/with-xvfb.sh ctest --test-dir build-sanitize --output-on-failure -j"$(nproc)"
