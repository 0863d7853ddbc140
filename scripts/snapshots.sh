#!/usr/bin/env bash
# Remakes the README's pictures from the sample captions.txt with the
# snapshot tool, in a private Xvfb:
#   docs/images/crawl.gif        the crawl in motion: ticks 2000 to 38000, every
#                                120th, at 25 frames a second, looping (12 s)
#   docs/images/crawl.png        the crawl at tick 18000, the text well in view
#   docs/images/crawl-strip.png  ticks 4000, 10000, 18000 and 36000, one below the other
#   docs/images/record-still.png tick 12000 at 640x360: frame 750 of the README's video clip
#   docs/images/letters.png      the crawl's own letters beyond ASCII, in rows
#   docs/images/alphabets.png    a Spanish, a Greek and a Russian line (alphabets.txt)
#                                at tick 6000, as the recorder draws them
#   scripts/snapshots.sh --smoke   the same pictures, briefly, into a scratch
#                                  folder: checks that they can be made
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
frames=$scratch/frames
mkdir "$frames"
images=docs/images
gif_ticks=2000:38000:120
if [ "${1:-}" = "--smoke" ]; then
  images=$scratch/images
  mkdir "$images"
  gif_ticks=2000:38000:12000
fi
scripts/build.sh dev >/dev/null
snapshot=build-dev/tools/snapshot/snapshot
scripts/with-xvfb.sh "$snapshot" --captions captions.txt --size 800x400 \
  --ticks 4000,10000,18000,36000 --out "$frames" --strip "$images/crawl-strip.png"
cp "$frames/tick-18000.png" "$images/crawl.png"
scripts/with-xvfb.sh "$snapshot" --captions captions.txt --size 640x360 \
  --ticks 12000 --out "$frames" >/dev/null
cp "$frames/tick-12000.png" "$images/record-still.png"
scripts/with-xvfb.sh "$snapshot" --captions captions.txt --size 800x400 \
  --ticks "$gif_ticks" --delay 4 --gif "$images/crawl.gif"
build-dev/tools/letters/letter-sheet "$images/letters.png"
scripts/with-xvfb.sh "$snapshot" --captions docs/images/alphabets.txt --size 800x400 \
  --ticks 6000 --out "$frames" >/dev/null
cp "$frames/tick-6000.png" "$images/alphabets.png"
chmod 644 "$images"/crawl* "$images"/record-still.png "$images"/letters.png "$images"/alphabets.png
if [ "$images" != docs/images ]; then
  for f in crawl.gif crawl.png crawl-strip.png record-still.png letters.png alphabets.png; do
    [ -s "$images/$f" ] || { echo "snapshots: $f was not made" >&2; exit 1; }
  done
  echo "snapshots: the README's pictures can be made"
fi
