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
. scripts/lib/stage.sh

log=$(mktemp)
TOLVAREN_CASE_TIMES=$(mktemp)
export TOLVAREN_CASE_TIMES
trap 'rm -f "$log" "$TOLVAREN_CASE_TIMES"' EXIT
failed_stages=()
stage_times=()
run_start=$SECONDS

# stage NAME COMMAND...: one stage, its output shown and kept for the tally.
stage() {
  local name=$1 start=$SECONDS; shift
  echo "==== $name"
  "$@" 2>&1 | tee -a "$log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || failed_stages+=("$name")
  stage_times+=("$name $((SECONDS - start))")
}

# Each runs in the pipe's own subshell: its checks are its own.
suite() {
  stage_begin suite
  require "the developers' build" quiet build-dev/logs/build.log scripts/build.sh dev
  tests "the suite" build-dev/logs/tests.log scripts/with-xvfb.sh ctest --preset dev -j"$(nproc)" --no-tests=error
  checks_done
}
fuzz() {
  local seconds=${TOLVAREN_FUZZ_SECONDS:-60}
  stage_begin fuzzer
  check "the caption loader's fuzzer, $seconds s: no crash" \
    quiet build-fuzz/logs/fuzz.log env TOLVAREN_FUZZ_SECONDS="$seconds" scripts/fuzz.sh
  checks_done
}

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

echo "==== where the time went"
printf '%s s\n' "${stage_times[@]}" | sed 's/ \([0-9]* s\)$/: \1/' | paste -sd, - | sed 's/,/, /g'
echo "the whole run: $((SECONDS - run_start)) s; its slowest checks and cases:"
slowest "$TOLVAREN_CASE_TIMES" 20
tally "$log"
if [ ${#failed_stages[@]} -gt 0 ]; then
  printf 'stages failed: %s\n' "$(IFS=,; echo "${failed_stages[*]}" | sed 's/,/, /g')"
  exit 1
fi
