#!/usr/bin/env bash
# Builds the crawl for web browsers on Debian: Emscripten, freeglut's Roman
# stroke font from Debian's source package, the site and its zip.
#   scripts/build-web.sh [CMAKE_OPTION...]
# Writes the static site build-web/site/ (index.html, the program's .js and
# .wasm, Save video's save-video.js, the sample captions.txt, the notices) and
# build-web/tolvaren-scroller-VERSION-web.zip of it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh web
command -v npm >/dev/null || scripts/deps.sh web-npm
. scripts/web-env.sh
. scripts/lib/lock.sh
lock_folder build-web

freeglut_source=$(scripts/freeglut-source.sh)
# Save video's npm packages (its bundler and the muxer it bundles), as the
# lockfile pins them, in a folder of the build's own; installed again only
# when the lockfile changes. No package's install script runs: esbuild's
# binary comes in its platform's own package, which its launcher finds.
npm_dir=$PWD/build-web/npm/video
if ! cmp -s src/web/video/package-lock.json "$npm_dir/package-lock.json" || [ ! -x "$npm_dir/node_modules/.bin/esbuild" ]; then
  mkdir -p "$npm_dir"
  cp src/web/video/package.json src/web/video/package-lock.json "$npm_dir/"
  (cd "$npm_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
fi
cmake --preset web -DTOLVAREN_FREEGLUT_SOURCE="$freeglut_source" -DTOLVAREN_WEB_NPM="$npm_dir" "$@" >/dev/null
cmake --build --preset web -j"$(nproc)"
ls -l build-web/tolvaren-scroller-*-web.zip
