#!/usr/bin/env bash
# Installs what building and running need, builds the program alone, and
# starts the crawl on the sample captions.txt in the repository's top folder.
# Close the window to stop. Needs a graphical desktop (a display).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh default
exec build/tolvaren-scroller
