#!/usr/bin/env bash
# The web page's benchmark (bench/web_bench.py): the site's weight, the
# first frame's time, the page's pace on a 60 Hz, an uncapped and a 144 Hz
# screen, and frames a second uncapped beside the desktop program, in a
# private Xvfb. Figures only.
#   scripts/bench-web.sh [--smoke]   --smoke: each figure once, briefly
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-web.sh >/dev/null
scripts/build.sh dev >/dev/null
scripts/deps.sh web-test
scripts/web-test-packages.sh >/dev/null
TOLVAREN_WEB_SITE=$PWD/build-web/site TOLVAREN_PROGRAM=$PWD/build-dev/tolvaren-scroller \
  TOLVAREN_NODE_MODULES=$PWD/build-web/npm/tests/node_modules \
  exec scripts/with-xvfb.sh /usr/bin/python3 bench/web_bench.py "$@"
