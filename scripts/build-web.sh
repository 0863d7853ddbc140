#!/usr/bin/env bash
# Builds the crawl for web browsers on Debian: Emscripten, freeglut's Roman
# stroke font from Debian's source package, the site and its zip.
#   scripts/build-web.sh [CMAKE_OPTION...]
# Writes the static site build-web/site/ (index.html, the program's .js and
# .wasm, the sample captions.txt, the notices) and
# build-web/tolvaren-scroller-VERSION-web.zip of it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh web
. scripts/web-env.sh

freeglut_source=$(scripts/freeglut-source.sh)
cmake --preset web -DTOLVAREN_FREEGLUT_SOURCE="$freeglut_source" "$@" >/dev/null
cmake --build --preset web -j"$(nproc)"
ls -l build-web/tolvaren-scroller-*-web.zip
