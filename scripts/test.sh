#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite (tests that
# need a display get a private Xvfb server), the same suite built with
# sanitizers, the loader's fuzzer for a bounded time, and each benchmark once.
# Exits non-zero when anything fails; the last line tallies the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

log=$(mktemp)
trap 'rm -f "$log"' EXIT

scripts/build.sh
scripts/with-xvfb.sh ctest --test-dir build --output-on-failure -j"$(nproc)" | tee -a "$log"
scripts/test-sanitize.sh | tee -a "$log"
scripts/fuzz.sh
scripts/bench.sh --smoke

# ctest closes each run with "N% tests passed, F tests failed out of T" and
# lists the skipped ones, a line each, "(Skipped)" at its end.
awk '/tests passed, [0-9]+ tests failed out of/ { failed += $4; total += $NF }
     /^\t.* \(Skipped\)$/ { skipped++ }
     END { printf "tests: %d passed, %d failed, %d skipped\n", total - failed - skipped, failed, skipped }' "$log"
