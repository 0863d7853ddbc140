#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, stage by stage:
#   the suite (build-dev/; tests that need a display get a private Xvfb),
#   the same suite built with sanitizers, the caption loader's fuzzer for a
#   bounded time, each benchmark once, the user's paths (the run command, a
#   plain CMake build, the README's pictures remade in a smoke form), and the
#   Debian package: built, checked with lintian, and its program run; and
#   the Windows build: cross-built with MinGW-w64, its unit tests and the
#   real program run under Wine; the web build: its unit tests under node
#   and its page in headless Chromium; the notices each artefact owes; and
#   the release built in two folders, byte for byte the same.
# Every stage runs, also after one has failed. The last lines tally the
# tests of all stages and name the stages that failed; the status is
# non-zero when any did.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/utf8-locale.sh

log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed_stages=()

# stage NAME COMMAND...: one stage, its output shown and kept for the tally.
stage() {
  local name=$1 start=$SECONDS; shift
  echo "==== $name"
  "$@" 2>&1 | tee -a "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || failed_stages+=("$name")
  echo "==== $name: $((SECONDS - start)) s"
}

suite() { scripts/build.sh dev && scripts/with-xvfb.sh ctest --preset dev -j"$(nproc)"; }
fuzz() { TOLVAREN_FUZZ_SECONDS=${TOLVAREN_FUZZ_SECONDS:-60} scripts/fuzz.sh; }

stage "suite" suite
stage "sanitizers" scripts/test-sanitize.sh
stage "fuzzer" fuzz
stage "benchmarks" scripts/bench.sh --smoke
stage "user paths" scripts/test-user-paths.sh
stage "package" scripts/test-package.sh
stage "windows" scripts/test-windows.sh
stage "web" scripts/test-web.sh
stage "notices" scripts/test-notices.sh
stage "reproducible" scripts/test-reproducible.sh

# ctest closes each run with "N% tests passed, F tests failed out of T" and
# lists the skipped ones, a line each, "(Skipped)" at its end; the other
# stages close with "STAGE: N passed, N failed".
awk '/tests passed, [0-9]+ tests failed out of/ { failed += $4; total += $NF }
     /^\t.* \(Skipped\)$/ { skipped++ }
     /^[a-z ]+: [0-9]+ passed, [0-9]+ failed$/ { total += $(NF-3) + $(NF-1); failed += $(NF-1) }
     END { printf "tests: %d passed, %d failed, %d skipped\n", total - failed - skipped, failed, skipped }' "$log"
if [ ${#failed_stages[@]} -gt 0 ]; then
  printf 'stages failed: %s\n' "$(IFS=,; echo "${failed_stages[*]}" | sed 's/,/, /g')"
  exit 1
fi
