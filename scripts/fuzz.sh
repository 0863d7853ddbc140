#!/usr/bin/env bash
# Builds the caption loaders' fuzzers with clang into build-fuzz/ and runs
# one for TOLVAREN_FUZZ_SECONDS seconds (default 60; 0 runs each seed once)
# on a working copy of the seeds in fuzz/corpus/, which it never writes:
#   scripts/fuzz.sh [captions|letters]   the byte loader [default], or the letter loader
# Inputs that crash it are left in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${TOLVAREN_FUZZ_SECONDS:-60}
loader=${1:-captions}
case $loader in
  captions|letters) ;;
  *) echo "usage: scripts/fuzz.sh [captions|letters]" >&2; exit 2 ;;
esac
scripts/build.sh fuzz >/dev/null

fuzzer=build-fuzz/fuzz/${loader}_fuzz
corpus=build-fuzz/corpus-$loader
mkdir -p "$corpus" build-fuzz/artifacts
cp fuzz/corpus/* "$corpus"/  # the same seeds for both; new finds of earlier runs stay beside them
export ASAN_OPTIONS=${ASAN_OPTIONS:-halt_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
if [ "$seconds" -eq 0 ]; then
  exec "$fuzzer" "$corpus"/*
fi
# Inputs up to 40000 bytes: 200 rows of two-row lines, several 4 KiB reads.
exec "$fuzzer" -max_total_time="$seconds" -max_len=40000 -timeout=10 -rss_limit_mb=1024 \
  -artifact_prefix=build-fuzz/artifacts/"$loader"- -print_final_stats=1 "$corpus"
