#!/usr/bin/env bash
# Wall time of one video recorded whole (the recorder alone) and in 1, 2
# and 4 parts side by side on this machine (scripts/record-parts.sh,
# parallel's local workers), joined; the speed-up is against the whole
# run. Figures only: nothing passes or fails on time. Needs a display
# (scripts/with-xvfb.sh gives one).
#   bench/record_parts_bench.sh [--smoke] RECORDER
# The full run: 10 s of the sample at 1280x720 (600 frames), MP4, drawn
# as it is and with --supersample 2; --smoke: 0.5 s at 160x90, to see that
# it runs through.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
smoke=0
if [ "${1:-}" = "--smoke" ]; then smoke=1; shift; fi
[ $# -eq 1 ] || { echo "usage: bench/record_parts_bench.sh [--smoke] RECORDER" >&2; exit 2; }
recorder=$(realpath "$1")
# Each line: the options of one video, less -o.
if [ $smoke -eq 1 ]; then
  videos=("--size 160x90 --from 3000 --duration 0.5")
else
  videos=("--size 1280x720 --from 3000 --duration 10" "--size 1280x720 --supersample 2 --from 3000 --duration 10")
fi
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
cp "$root/captions.txt" "$work/captions.txt"
cd "$work"
echo "record_parts_bench: -o crawl.mp4, on $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-58s %6s %10s %10s %9s\n' options parts "wall s" "frames/s" speed-up
for line in "${videos[@]}"; do
  read -r -a video <<<"$line"
  one=""
  # "whole": the recorder alone, no parts, no join; then 1, 2 and 4 parts.
  for n in whole 1 2 4; do
    start=$(date +%s.%N)
    if [ "$n" = whole ]; then
      "$recorder" "${video[@]}" -y -o crawl.mp4 2>/dev/null
    else
      "$root/scripts/record-parts.sh" --parts "$n" --jobs "$n" --recorder "$recorder" -- "${video[@]}" -y -o crawl.mp4 2>/dev/null
    fi
    end=$(date +%s.%N)
    frames=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 crawl.mp4)
    one=${one:-$(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }')}
    awk -v l="$line" -v n="$n" -v s="$start" -v e="$end" -v f="$frames" -v o="$one" \
      'BEGIN { printf "%-58s %6s %10.2f %10.1f %9.2f\n", l, n, e - s, f / (e - s), o / (e - s) }'
  done
done
