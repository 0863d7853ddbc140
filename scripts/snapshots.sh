#!/usr/bin/env bash
# Remakes the README's pictures from the sample captions.txt with the
# snapshot tool, in a private Xvfb:
#   docs/images/crawl.png        the crawl at tick 18000, the text well in view
#   docs/images/crawl-strip.png  ticks 4000, 10000, 18000 and 36000, one below the other
#   docs/images/record-still.png tick 12000 at 640x360: frame 750 of the README's video clip
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
scripts/with-xvfb.sh build/tools/snapshot/snapshot --captions captions.txt --size 800x400 \
  --ticks 4000,10000,18000,36000 --out "$frames" --strip docs/images/crawl-strip.png
cp "$frames/tick-18000.png" docs/images/crawl.png
scripts/with-xvfb.sh build/tools/snapshot/snapshot --captions captions.txt --size 640x360 \
  --ticks 12000 --out "$frames" >/dev/null
cp "$frames/tick-12000.png" docs/images/record-still.png
