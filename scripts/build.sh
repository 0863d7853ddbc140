#!/usr/bin/env bash
# Installs what is missing and builds into build/.
#   scripts/build.sh [CMAKE_OPTION...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build test bench tools
cmake -S . -B build -DTOLVAREN_WERROR=ON "$@"
cmake --build build -j"$(nproc)"
