#!/usr/bin/env bash
# Installs what is missing, builds, and starts the crawl on the sample
# captions.txt in the repository's top folder. Close the window to stop.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
exec build/tolvaren-scroller
