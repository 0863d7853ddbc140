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
# Two stages side by side may pack at once (the package, the notices, the
# release): cpack's own folders in build-package/ are one packing's at a time.
. scripts/lib/lock.sh
lock_folder build-package packing
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/*.deb
