#!/usr/bin/env bash
# Builds and runs every benchmark; the ones that need a display get a
# private Xvfb server. Figures only: nothing here passes or fails on time,
# only on a benchmark that cannot run at all.
#   scripts/bench.sh              full run; results also in build-dev/bench/results/
#   scripts/bench.sh --smoke      each benchmark once, briefly (scripts/test.sh runs this)
#   scripts/bench.sh [--smoke] -- FLAG...   extra Google Benchmark flags, e.g.
#                                           --benchmark_filter=frame/rising
# TOLVAREN_BENCH_STARTS: program starts (and frame-rate reports) to take the
# median over [9; 1 in smoke mode].
set -euo pipefail
cd "$(dirname "$0")/.."

smoke=0
if [ "${1:-}" = "--smoke" ]; then smoke=1; shift; fi
if [ "${1:-}" = "--" ]; then shift; fi
extra=("$@")

scripts/build.sh dev >/dev/null
bench=build-dev/bench
results=$bench/results
mkdir -p "$results"

if [ "$smoke" -eq 1 ]; then
  extra=(--benchmark_min_time=0.01 "${extra[@]}")
  export TOLVAREN_BENCH_STARTS=1
fi

# run NAME [WRAPPER...]: one benchmark program, its console output kept;
# the smoke run shows it only when the program did not run through.
failed=0
run() {
  local name=$1 status=0; shift
  "$@" "$bench/$name" --benchmark_out="$results/$name.json" --benchmark_out_format=json \
    "${extra[@]}" >"$results/$name.txt" 2>&1 || status=$?
  [ "$smoke" -eq 1 ] || cat "$results/$name.txt"
  if [ "$status" -ne 0 ] || grep -q "ERROR OCCURRED" "$results/$name.txt"; then
    [ "$smoke" -eq 0 ] || cat "$results/$name.txt"
    echo "bench: $name did not run through" >&2
    failed=1
  elif [ "$smoke" -eq 1 ]; then
    echo "bench smoke: $name ran ($(grep -c '"run_name"' "$results/$name.json") benchmarks)"
  fi
}

run captions_bench
run clock_bench
run frame_bench scripts/with-xvfb.sh
run startup_bench scripts/with-xvfb.sh
# Built only with -DTOLVAREN_RECORDER=ON.
if [ -x "$bench/record_bench" ]; then run record_bench scripts/with-xvfb.sh; fi
exit "$failed"
