#!/usr/bin/env bash
# Wall time of one video recorded whole and in 2 and 4 parts side by side
# on this machine (scripts/record-parts.sh, parallel's local workers),
# joined: figures only, nothing passes or fails on time. Needs a display
# (scripts/with-xvfb.sh gives one).
#   bench/record_parts_bench.sh [--smoke] RECORDER
# The full run: 10 s of the sample at 1280x720 with --supersample 2, MP4
# (600 frames); --smoke: 0.5 s at 160x90, to see that it runs through.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
smoke=0
if [ "${1:-}" = "--smoke" ]; then smoke=1; shift; fi
[ $# -eq 1 ] || { echo "usage: bench/record_parts_bench.sh [--smoke] RECORDER" >&2; exit 2; }
recorder=$(realpath "$1")
if [ $smoke -eq 1 ]; then
  video=(--size 160x90 --from 3000 --duration 0.5)
else
  video=(--size 1280x720 --supersample 2 --from 3000 --duration 10)
fi
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cp "$root/captions.txt" "$work/captions.txt"
cd "$work"
echo "record_parts_bench: ${video[*]} -o crawl.mp4, on $(nproc) cores"
printf '%-6s %10s %12s %10s\n' parts "wall s" "frames/s" speed-up
one=""
for n in 1 2 4; do
  start=$(date +%s.%N)
  "$root/scripts/record-parts.sh" --parts "$n" --jobs "$n" --recorder "$recorder" -- "${video[@]}" -y -o crawl.mp4 2>/dev/null
  end=$(date +%s.%N)
  frames=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 crawl.mp4)
  one=${one:-$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')}
  awk -v n="$n" -v s="$start" -v e="$end" -v f="$frames" -v o="$one" \
    'BEGIN { printf "%-6d %10.2f %12.1f %10.2f\n", n, e - s, f / (e - s), o / (e - s) }'
done
