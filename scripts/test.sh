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
# Every stage runs, also after one has failed; on two cores or more, in two
# lanes side by side, each stage's output shown whole when it ends. The last
# lines say where the time went (each stage, the slowest checks and cases),
# tally the tests of all stages and name the stages that failed; the status
# is non-zero when any did.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/utf8-locale.sh
. scripts/lib/stage.sh

log=$(mktemp)
stage_dir=$(mktemp -d)
TOLVAREN_CASE_TIMES=$stage_dir/case-times
export TOLVAREN_CASE_TIMES
trap 'rm -rf "$log" "$stage_dir"' EXIT
run_start=$SECONDS

# What every stage needs, installed first and once: two stages side by side
# must not both run apt.
scripts/deps.sh build test sanitize fuzz bench tools package windows record release freeglut-source \
  web web-test video-test || exit

# stage NAME COMMAND...: one stage, its output kept and shown whole once it
# ends (a stage beside it never cuts into it), and in the log for the tally.
stage() {
  local name=$1 start=$SECONDS status=0; shift
  echo "---- $name begins"
  # The CPU time of the stage's processes too: wall time well above it means
  # a core left idle (a wait, a one-threaded step), room for a stage beside.
  (
    ("$@")  # a shell of its own: a stage that ends with exit ends there
    ended=$?
    times >"$stage_dir/$name.cpu"  # not in a pipe, whose fork would count none
    exit $ended
  ) >"$stage_dir/$name.out" 2>&1 || status=$?
  echo "$status $((SECONDS - start)) $(cpu_seconds <"$stage_dir/$name.cpu")" >"$stage_dir/$name.end"
  flock "$stage_dir" bash -c '{ printf "==== %s\n" "$1"; cat "$2"; } | tee -a "$3"' _ "$name" "$stage_dir/$name.out" "$log"
}

# The seconds of the children's line of `times`, "0m1.250s 0m0.500s"
# (user, system), whole.
cpu_seconds() {
  awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] } printf "%.0f", t }'
}

# Each runs in a shell of its own: its checks are its own.
suite() {
  stage_begin suite
  require "the developers' build" quiet build-dev/logs/build.log scripts/build.sh dev
  tests "the suite" build-dev/logs/tests.log scripts/with-xvfb.sh ctest --preset dev -j"$(nproc)" --no-tests=error
  checks_done
}
fuzz() {
  local seconds=${TOLVAREN_FUZZ_SECONDS:-60}
  local letters=$(( (seconds + 1) / 2 ))
  stage_begin fuzzer
  check "the caption loader's fuzzer, $seconds s: no crash" \
    quiet build-fuzz/logs/fuzz.log env TOLVAREN_FUZZ_SECONDS="$seconds" scripts/fuzz.sh captions
  check "the letter loader's fuzzer, $letters s: no crash" \
    quiet build-fuzz/logs/fuzz-letters.log env TOLVAREN_FUZZ_SECONDS="$letters" scripts/fuzz.sh letters
  checks_done
}

# The stages in two lanes, side by side where there are two cores or more
# (one after the other on one), each near half the run. The suite and the
# address sanitizer each run the desktop program's window tests, many at
# once, and a drawing program keeps a core busy: two such suites together
# starve each other's programs past their hang guards, so both are in the
# first lane, with the thread sanitizer (the recorder's tests), the user's
# paths and the benchmarks' brief run after them. The second lane holds
# what leaves a core to spare or waits on other programs: the fuzzer (one
# process), the web stage (browsers, mostly held pages) and the Windows
# stage (Wine), then the release reproduced (builds), and the package and
# the notices, which take up what the release has built. Stages of the
# two lanes that share a build (the developers' build: the suite's, used by
# the web, the benchmarks and the Windows stage) take turns at it
# (scripts/lib/lock.sh); the fuzzer goes first in its lane, so the suite's
# build is done when the web stage asks for it. The run is bound by the
# CPU on two cores: both are busy nearly all of it.
lane_one() {
  stage "suite" suite
  stage "address sanitizer" scripts/test-sanitize.sh address
  stage "thread sanitizer" scripts/test-sanitize.sh threads
  stage "user paths" scripts/test-user-paths.sh
  stage "benchmarks" scripts/bench.sh --smoke
}
lane_two() {
  stage "fuzzer" fuzz
  stage "web" scripts/test-web.sh
  stage "windows" scripts/test-windows.sh
  stage "reproducible" scripts/test-reproducible.sh
  stage "package" scripts/test-package.sh
  stage "notices" scripts/test-notices.sh
}
if [ "$(nproc)" -ge 2 ]; then
  lane_one &
  lane_two &
  wait
else
  lane_one
  lane_two
fi

echo "==== where the time went"
failed_stages=()
times=()
for name in suite "address sanitizer" "thread sanitizer" fuzzer benchmarks "user paths" package windows web notices reproducible; do
  read -r status seconds cpu <"$stage_dir/$name.end" || { status=1; seconds=0; cpu=0; }
  [ "$status" -eq 0 ] || failed_stages+=("$name")
  times+=("$name $seconds s (CPU ${cpu:-0} s)")
done
(IFS=,; echo "${times[*]}") | sed 's/,/, /g'
echo "the whole run: $((SECONDS - run_start)) s on $(nproc) cores; its slowest checks and cases:"
slowest "$TOLVAREN_CASE_TIMES" 20
tally "$log"
if [ ${#failed_stages[@]} -gt 0 ]; then
  printf 'stages failed: %s\n' "$(IFS=,; echo "${failed_stages[*]}" | sed 's/,/, /g')"
  exit 1
fi
