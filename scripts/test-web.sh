#!/usr/bin/env bash
# The web stage of the tests:
#   1. builds the site and its zip (scripts/build-web.sh);
#   2. builds the unit tests with Emscripten and runs them under node
#      through ctest, node being the build's emulator;
#   3. opens the page in Chromium (headless), Firefox and WebKit (each with
#      a window on a private Xvfb), served from 127.0.0.1 by the test
#      itself, and checks it as a visitor meets it, one table of cases in
#      each: frames against the desktop drawing of the same tick (the
#      snapshot tool of the developers' build, in a private Xvfb), where the
#      caption bytes come from, the pacing, the canvas's size, and bad input;
#      the npm packages that drive Firefox are installed first, as
#      tests/web/package-lock.json pins them (scripts/web-test-packages.sh);
#   4. runs the page's benchmark once, briefly (scripts/bench-web.sh runs it
#      in full).
# Exits non-zero when anything fails.
#   scripts/test-web.sh [CTEST_OPTION...]   options for the ctest run, e.g. -V
set -euo pipefail
cd "$(dirname "$0")/.."
out=$PWD/build-web
jobs=$(nproc)

. scripts/quiet.sh

quiet "$out/logs/build-web.log" scripts/build-web.sh
scripts/deps.sh web-test
. scripts/web-env.sh
quiet "$out/logs/unit-tests-configure.log" \
  cmake --preset web-tests -DTOLVAREN_FREEGLUT_SOURCE="$(scripts/freeglut-source.sh)"
quiet "$out/logs/unit-tests-build.log" cmake --build --preset web-tests -j"$jobs"
# A plain emcmake configure of the tree builds the program too.
plain=$(mktemp -d)
trap 'rm -rf "$plain"' EXIT
quiet "$out/logs/plain-emcmake.log" bash -c 'emcmake cmake -S . -B "$1" && cmake --build "$1" -j"$2"' _ "$plain" "$jobs"
[ -f "$plain/site/tolvaren-scroller-wasm.js" ] || { echo "test-web: a plain emcmake build made no program" >&2; exit 1; }
# The snapshot tool draws the desktop's frames to compare with.
quiet "$out/logs/dev-build.log" scripts/build.sh dev

status=0
echo "== Unit tests, built with Emscripten, under node"
ctest --test-dir "$out/unit-tests" -j"$jobs" --output-on-failure "$@" || status=1
echo "== The page in Chromium, Firefox and WebKit"
# Without its npm packages Firefox fails to start, and the other two still run.
quiet "$out/logs/npm-packages.log" scripts/web-test-packages.sh || status=1
# Debian's own python3, for which python3-selenium is installed.
TOLVAREN_WEB_SITE=$out/site TOLVAREN_SNAPSHOT=$PWD/build-dev/tools/snapshot/snapshot \
  TOLVAREN_NODE_MODULES=$out/npm/tests/node_modules \
  scripts/with-xvfb.sh /usr/bin/python3 tests/web/page_test.py || status=1
# The page's benchmark once, briefly: it must run through (its figures are
# not judged).
if TOLVAREN_WEB_SITE=$out/site TOLVAREN_PROGRAM=$PWD/build-dev/tolvaren-scroller \
     scripts/with-xvfb.sh /usr/bin/python3 bench/web_bench.py --smoke >"$out/logs/bench-smoke.log" 2>&1; then
  echo "web bench smoke: ran"
else
  cat "$out/logs/bench-smoke.log" >&2
  echo "test-web: the page's benchmark did not run through" >&2
  status=1
fi
exit "$status"
