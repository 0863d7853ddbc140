#!/usr/bin/env bash
# Prints the release's version, set once: in CMakeLists.txt's project().
set -euo pipefail
cd "$(dirname "$0")/.."
version=$(sed -n 's/^project(tolvaren_scroller VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "version.sh: no version in CMakeLists.txt's project()" >&2; exit 1; }
echo "$version"
