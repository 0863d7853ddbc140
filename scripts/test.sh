#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, stage by stage:
#   the suite (build-dev/; tests that need a display get a private Xvfb),
#   the same suite built with sanitizers, the caption loader's fuzzer for a
#   bounded time, each benchmark once, the user's paths (the run command, a
#   plain CMake build, the README's pictures remade in a smoke form), and the
#   Debian package: built, checked with lintian, and its program run; and
#   the Windows build: cross-built with MinGW-w64, its unit tests and the
#   real program run under Wine; and the web build: its unit tests under
#   node and its page in headless Chromium.
# Exits non-zero when anything fails; the last line tallies the tests.
set -euo pipefail
cd "$(dirname "$0")/.."

log=$(mktemp)
trap 'rm -f "$log"' EXIT

scripts/build.sh dev
scripts/with-xvfb.sh ctest --preset dev -j"$(nproc)" | tee -a "$log"
scripts/test-sanitize.sh | tee -a "$log"
TOLVAREN_FUZZ_SECONDS=${TOLVAREN_FUZZ_SECONDS:-60} scripts/fuzz.sh
scripts/bench.sh --smoke
scripts/test-user-paths.sh | tee -a "$log"
scripts/test-package.sh | tee -a "$log"
scripts/test-windows.sh | tee -a "$log"
scripts/test-web.sh | tee -a "$log"

# ctest closes each run with "N% tests passed, F tests failed out of T" and
# lists the skipped ones, a line each, "(Skipped)" at its end; the other
# stages close with "STAGE: N passed, N failed".
awk '/tests passed, [0-9]+ tests failed out of/ { failed += $4; total += $NF }
     /^\t.* \(Skipped\)$/ { skipped++ }
     /^[a-z ]+: [0-9]+ passed, [0-9]+ failed$/ { total += $(NF-3) + $(NF-1); failed += $(NF-1) }
     END { printf "tests: %d passed, %d failed, %d skipped\n", total - failed - skipped, failed, skipped }' "$log"
