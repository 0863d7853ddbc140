#!/usr/bin/env bash
# Installs what a configuration needs, then configures and builds it.
#   scripts/build.sh [PRESET]   a configure preset of CMakePresets.json [default]
#     default   the program alone, in build/
#     record    the program and its video recorder, tolvaren-record, in build-record/
#     dev       tests, benchmarks, tools and the recorder, warnings as errors, in build-dev/
#     sanitize  the test suite and the recorder with ASan and UBSan, in build-sanitize/
#     sanitize-threads  the recorder and its tests with TSan, in build-sanitize/threads/
#     fuzz      the caption loader's fuzzer (clang), in build-fuzz/
#     package   what the Debian packages hold (the program; the recorder), in build-package/
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
case "$preset" in
  default) needs=(build) ;;
  record) needs=(build record) ;;
  dev) needs=(build test bench tools record) ;;
  sanitize) needs=(build test sanitize record) ;;
  sanitize-threads) needs=(build test sanitize record) ;;
  fuzz) needs=(build fuzz) ;;
  package) needs=(build package record) ;;
  *) echo "build.sh: no preset '$preset'" >&2; exit 2 ;;
esac
scripts/deps.sh "${needs[@]}"
. scripts/lib/lock.sh
# Each preset builds into its own folder (CMakePresets.json): build-PRESET/,
# the default into build/, the thread sanitizer's into build-sanitize/threads/.
case "$preset" in
  default) folder=build ;;
  sanitize-threads) folder=build-sanitize/threads ;;
  *) folder=build-$preset ;;
esac
lock_folder "$folder"
# Configured once, and again only when the presets change: a build of a
# configured folder reconfigures itself when a CMakeLists.txt has changed,
# and otherwise leaves its test lists alone, which a test run beside it may
# be reading (a configure rewrites them in two steps).
if [ ! -f "$folder/CMakeCache.txt" ] || [ CMakePresets.json -nt "$folder/CMakeCache.txt" ]; then
  cmake --preset "$preset" >/dev/null
fi
cmake --build --preset "$preset" -j"$(nproc)"
