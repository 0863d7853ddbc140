#!/usr/bin/env bash
# Builds the Debian package, build-package/tolvaren-scroller_VERSION_amd64.deb,
# with the package preset, and prints its path. Install it with
#   sudo apt install ./build-package/tolvaren-scroller_VERSION_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh package
rm -f build-package/*.deb
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/*.deb
