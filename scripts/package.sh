#!/usr/bin/env bash
# Builds the Debian packages with the package preset, and prints their paths:
#   build-package/tolvaren-scroller_VERSION_amd64.deb   the crawl
#   build-package/tolvaren-record_VERSION_amd64.deb     the video recorder (FFmpeg's libraries)
# Install either or both with
#   sudo apt install ./build-package/tolvaren-scroller_VERSION_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/utf8-locale.sh
scripts/build.sh package
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/*.deb
