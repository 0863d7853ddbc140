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
# Each preset builds into build-PRESET/ (CMakePresets.json), the default into build/.
if [ "$preset" = default ]; then lock_folder build; else lock_folder "build-$preset"; fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"
