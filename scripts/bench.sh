#!/usr/bin/env bash
# Builds and runs every benchmark; the ones that need a display get a
# private Xvfb server. Figures only: nothing here passes or fails on time,
# only on a benchmark that cannot run at all; one that is not built counts
# as skipped. Closes with "benchmarks: N passed, N failed[, N skipped]".
#   scripts/bench.sh              full run; results also in build-dev/bench/results/
#                                 (console output NAME.txt, figures NAME.json)
#   scripts/bench.sh --smoke      each benchmark once, briefly (scripts/test.sh runs this)
#   scripts/bench.sh [--smoke] -- FLAG...   extra Google Benchmark flags, e.g.
#                                           --benchmark_filter=frame/rising
# TOLVAREN_BENCH_STARTS: program starts (and frame-rate reports) to take the
# median over [9; 1 in smoke mode].
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/stage.sh

smoke=0
if [ "${1:-}" = "--smoke" ]; then smoke=1; shift; fi
if [ "${1:-}" = "--" ]; then shift; fi
extra=("$@")

stage_begin benchmarks
require "the developers' build" quiet build-dev/logs/bench-build.log scripts/build.sh dev
bench=build-dev/bench
results=$bench/results
mkdir -p "$results"

if [ "$smoke" -eq 1 ]; then
  extra=(--benchmark_min_time=0.01 "${extra[@]}")
  export TOLVAREN_BENCH_STARTS=1
fi

# run NAME [WRAPPER...]: one benchmark program; it ran through when it
# ended well and no benchmark of it reported an error.
run() {
  local name=$1 json=$results/$1.json; shift
  "$@" "$bench/$name" --benchmark_out="$json" --benchmark_out_format=json "${extra[@]}" &&
    ! grep -qs '"error_occurred": true' "$json"
}
# Its console output kept in results/NAME.txt: shown as it comes, in the
# smoke run only when the program did not run through.
runs_through() {
  if [ "$smoke" -eq 1 ]; then quiet "$results/$1.txt" run "$@"; return; fi
  run "$@" 2>&1 | tee "$results/$1.txt"
  [ "${PIPESTATUS[0]}" -eq 0 ]
}

check "captions_bench runs through" runs_through captions_bench
check "clock_bench runs through" runs_through clock_bench
check "frame_bench runs through" runs_through frame_bench scripts/with-xvfb.sh
check "startup_bench runs through" runs_through startup_bench scripts/with-xvfb.sh
# Built only with -DTOLVAREN_RECORDER=ON.
if [ -x "$bench/record_bench" ]; then
  check "record_bench runs through" runs_through record_bench scripts/with-xvfb.sh
else
  skip "record_bench runs through" "not built (a build without the recorder, TOLVAREN_RECORDER)"
fi
# The recorder whole and in 2 and 4 parts side by side: a script of its own.
parts_bench() {
  local args=(bench/record_parts_bench.sh)
  [ "$smoke" -eq 0 ] || args+=(--smoke)
  args+=(build-dev/src/record/tolvaren-record)
  if [ "$smoke" -eq 1 ]; then quiet "$results/record_parts_bench.txt" scripts/with-xvfb.sh "${args[@]}"; return; fi
  scripts/with-xvfb.sh "${args[@]}" 2>&1 | tee "$results/record_parts_bench.txt"
  [ "${PIPESTATUS[0]}" -eq 0 ]
}
if [ -x build-dev/src/record/tolvaren-record ]; then
  check "record_parts_bench runs through" parts_bench
else
  skip "record_parts_bench runs through" "not built (a build without the recorder, TOLVAREN_RECORDER)"
fi
checks_done
