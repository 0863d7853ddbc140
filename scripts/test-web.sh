#!/usr/bin/env bash
# The web stage of the tests:
#   1. builds the site and its zip (scripts/build-web.sh), and a plain
#      emcmake configure of the tree, which must make the program too;
#   2. builds the unit tests with Emscripten and runs them under node
#      through ctest, node being the build's emulator;
#   3. opens the page in Chromium (headless), Firefox and WebKit (each with
#      a window on a private Xvfb), served from 127.0.0.1 by the test
#      itself under the site's content policy, and checks it as a visitor
#      meets it, one table of cases in each (tests/web/page_test.py): frames
#      against the desktop drawing of the same tick (the snapshot tool of
#      the developers' build, in a private Xvfb), where the text comes from,
#      the box and the controls, the pace, phones, the disk, the overlay,
#      links, and bad input; the npm packages that drive Firefox are
#      installed first, as tests/web/package-lock.json pins them
#      (scripts/web-test-packages.sh);
#   4. makes videos with Save video in headless Chromium and decodes them
#      with FFmpeg (tests/web/video_test.py); plays music with the crawl and
#      puts it into videos (tests/web/music_test.py);
#   5. runs the page's and the video's benchmarks once, briefly
#      (scripts/bench-web.sh runs the page's in full).
# The page tests run beside the rest of 2 to 5 (on two cores or more): they
# mostly wait on their browsers.
# Closes with "web: N passed, N failed"; the page and video tests close
# with lines of their own, per engine, which scripts/test.sh tallies too.
#   scripts/test-web.sh [CTEST_OPTION...]   options for the ctest run, e.g. -V
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/stage.sh
stage_begin web
out=$PWD/build-web
logs=$out/logs
jobs=$(nproc)

plain_build() {
  local plain
  plain=$(mktemp -d)
  quiet "$logs/plain-emcmake.log" bash -c 'emcmake cmake -S . -B "$1" && cmake --build "$1" -j"$2"' _ "$plain" "$jobs" &&
    [ -f "$plain/site/tolvaren-scroller-wasm.js" ]
  local status=$?
  rm -rf "$plain"
  return "$status"
}

require "the site and its zip" quiet "$logs/build-web.log" scripts/build-web.sh
require "the tests' packages" quiet "$logs/deps.log" scripts/deps.sh web-test video-test
. scripts/web-env.sh
require "the unit tests configured" quiet "$logs/unit-tests-configure.log" \
  cmake --preset web-tests -DTOLVAREN_FREEGLUT_SOURCE="$(scripts/freeglut-source.sh)"
require "the unit tests built" quiet "$logs/unit-tests-build.log" cmake --build --preset web-tests -j"$jobs"
check "a plain emcmake build makes the program" plain_build
# The snapshot tool and the recorder draw the desktop's frames to compare with.
require "the developers' build" quiet "$logs/dev-build.log" scripts/build.sh dev

# Without its npm packages Firefox fails to start, and the other two still run.
check "the page tests' npm packages" quiet "$logs/npm-packages.log" scripts/web-test-packages.sh
tools=(TOLVAREN_WEB_SITE="$out/site" TOLVAREN_SNAPSHOT="$PWD/build-dev/tools/snapshot/snapshot"
       TOLVAREN_RECORD="$PWD/build-dev/src/record/tolvaren-record" TOLVAREN_PROGRAM="$PWD/build-dev/tolvaren-scroller"
       TOLVAREN_NODE_MODULES="$out/npm/tests/node_modules")
# Debian's own python3, for which python3-selenium is installed. Each test
# prints its own closing lines.
page_tests() {
  env "${tools[@]}" scripts/with-xvfb.sh /usr/bin/python3 tests/web/page_test.py 2>"$logs/page-tests.log" ||
    { sed 's/^/  | /' "$logs/page-tests.log" >&2; fail "the page tests"; }
}
# The rest beside the page tests, which mostly wait on their browsers.
the_rest() {
  tests "the unit tests under node" "$logs/unit-tests.log" \
    ctest --test-dir "$out/unit-tests" -j"$jobs" --no-tests=error --output-on-failure "${ctest_options[@]}"
  env "${tools[@]}" scripts/with-xvfb.sh /usr/bin/python3 tests/web/video_test.py 2>"$logs/video-tests.log" ||
    { sed 's/^/  | /' "$logs/video-tests.log" >&2; fail "the video tests"; }
  env "${tools[@]}" /usr/bin/python3 tests/web/music_test.py 2>"$logs/music-tests.log" ||
    { sed 's/^/  | /' "$logs/music-tests.log" >&2; fail "the music tests"; }
  # The benchmarks once, briefly: they must run through (their figures are
  # not judged).
  check "the page's benchmark runs through" quiet "$logs/bench-smoke.log" \
    env "${tools[@]}" scripts/with-xvfb.sh /usr/bin/python3 bench/web_bench.py --smoke
  check "the video benchmark runs through" quiet "$logs/video-bench-smoke.log" \
    env "${tools[@]}" scripts/with-xvfb.sh /usr/bin/python3 bench/video_bench.py --smoke
}
ctest_options=("$@")
together page_tests the_rest
checks_done
