#!/usr/bin/env bash
# Records one video in N parts side by side (tolvaren-record --part K/N)
# with GNU parallel, on this machine or on others over ssh, joins the parts
# with FFmpeg's concat demuxer (-c copy: nothing encoded again), and then
# puts in the sound of --audio once, placed and faded as the recorder would.
#   scripts/record-parts.sh [--parts N] [--jobs J] [--sshlogin LOGIN]...
#                           [--recorder PROGRAM] -- RECORDER-OPTION...
#   --parts N       how many parts [4]
#   --jobs J        parts at once on each machine [parallel's own: a core each]
#   --sshlogin L    a machine to run parts on, as parallel takes it
#                   ("host", "user@host", "8/host", ":" for this one); again
#                   for more. Each needs tolvaren-record (or --recorder),
#                   rsync, and xvfb-run (Debian's xvfb and xauth) where it
#                   has no display; the caption file and the sound are
#                   copied there, the parts copied back, and nothing is
#                   left there.
#   --recorder P    the recorder to run [tolvaren-record, found in PATH]
# The recorder's options are its own (tolvaren-record --help); -o must name
# a video (.mp4, .mov, .mkv, .webm): a sequence of pictures needs no join
# (run its parts into folders of their own, then move the pictures into
# one). Needs parallel and ffmpeg (Debian's parallel and ffmpeg packages).
# Exit status: 0 done, 1 a part or the join failed, 2 bad input; nothing is
# left behind but the complete output.
set -euo pipefail

die() { echo "record-parts.sh: $2" >&2; exit "$1"; }

parts=4
jobs=()
logins=()
recorder=tolvaren-record
while [ $# -gt 0 ]; do
  case $1 in
    --parts) [ $# -ge 2 ] || die 2 "--parts needs a value"; parts=$2; shift 2 ;;
    --jobs) [ $# -ge 2 ] || die 2 "--jobs needs a value"; jobs=(--jobs "$2"); shift 2 ;;
    --sshlogin) [ $# -ge 2 ] || die 2 "--sshlogin needs a value"; logins+=(--sshlogin "$2"); shift 2 ;;
    --recorder) [ $# -ge 2 ] || die 2 "--recorder needs a value"; recorder=$2; shift 2 ;;
    --) shift; break ;;
    *) die 2 "unknown option '$1' (the recorder's options come after --)" ;;
  esac
done
[[ $parts =~ ^[1-9][0-9]{0,5}$ ]] || die 2 "--parts must be a whole number from 1 to 999999, not '$parts'"
command -v parallel >/dev/null || die 2 "needs GNU parallel (Debian's parallel package)"
command -v ffmpeg >/dev/null || die 2 "needs ffmpeg (Debian's ffmpeg package)"
[ ${#logins[@]} -eq 0 ] || command -v rsync >/dev/null ||
  die 2 "--sshlogin needs rsync, here and there (Debian's rsync package)"

# The recorder's options that name files, or that say how the sound goes
# in, are taken out; the others go to every part as they are.
out=crawl.mp4
captions=captions.txt
audio=""
offset=0
fade=1
transparent=0
overwrite=0
pass=()
while [ $# -gt 0 ]; do
  name=$1 value="" given=0
  if [[ $name == --*=* ]]; then value=${name#*=}; name=${name%%=*}; given=1; fi
  case $name in
    -o|--out|--captions|--audio|--audio-offset|--audio-fade)
      if [ $given -eq 0 ]; then
        [ $# -ge 2 ] || die 2 "$name needs a value"
        value=$2; shift
      fi
      case $name in
        -o|--out) out=$value ;;
        --captions) captions=$value ;;
        --audio) audio=$value ;;
        --audio-offset) offset=$value ;;
        --audio-fade) fade=$value ;;
      esac ;;
    --transparent) transparent=1; pass+=("$1") ;;
    -y|--overwrite) overwrite=1 ;;
    --part|--part=*) die 2 "--part is this script's to give" ;;
    *) pass+=("$1") ;;
  esac
  shift
done

case $out in
  *.mp4|*.mov|*.mkv|*.webm) ext=${out##*.} ;;
  *) die 2 "-o '$out': a video (.mp4, .mov, .mkv or .webm); a sequence of pictures needs no join" ;;
esac
[ -f "$captions" ] || die 2 "cannot read the caption file '$captions'"
[ -z "$audio" ] || [ -f "$audio" ] || die 2 "cannot read the sound file '$audio'"
if [ -e "$out" ] || [ -L "$out" ]; then
  [ $overwrite -eq 1 ] || die 2 "$out exists; give -y to replace it"
  if [ ! -f "$out" ] || [ -L "$out" ]; then die 2 "$out is not a regular file; it is left as it is"; fi
fi
folder=$(dirname -- "$out")
if [ ! -d "$folder" ] || [ ! -w "$folder" ]; then die 2 "cannot write to the folder '$folder'"; fi

# Everything in a work folder beside the output, under names of our own:
# no name the user gave reaches a command line that a shell reads.
work=$(mktemp -d "$folder/.record-parts.XXXXXX")
trap 'rm -rf -- "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
cp -- "$captions" "$work/captions.txt"
sound=()
if [ -n "$audio" ]; then
  soundext=${audio##*/}; soundext=${soundext##*.}
  [[ $soundext =~ ^[A-Za-z0-9]{1,8}$ ]] || soundext=audio
  cp -- "$audio" "$work/sound.$soundext"
  sound=(--audio "sound.$soundext" --audio-offset "$offset")
fi

# Each part: in the work folder, the recorder under a display of its own
# where the machine has none. parallel quotes every word (-q), here and
# over ssh; @K@ is the part. Run from the output's folder, the work
# folder's files are named from there, as parallel copies them: to another
# machine, into a folder of that name under the login's home, and back
# (":" among the logins is this machine, where they are already).
id=${work##*/}
# shellcheck disable=SC2016  # $1, $@ and $DISPLAY are the worker shell's
runner=(sh -c 'cd "$1" && shift && if [ -n "${DISPLAY:-}" ]; then exec "$@"; else exec xvfb-run -a "$@"; fi' sh "$id")
remote=()
if [ ${#logins[@]} -gt 0 ]; then
  remote=("${logins[@]}" --basefile "$id/captions.txt" --return "$id/part-@K@.$ext" --cleanup)
  [ -z "$audio" ] || remote+=(--basefile "$id/sound.$soundext")
fi
(
  cd "$folder"
  seq 1 "$parts" | parallel -q -I @K@ --halt now,fail=1 "${jobs[@]}" "${remote[@]}" \
    "${runner[@]}" "$recorder" "${pass[@]}" --captions captions.txt "${sound[@]}" \
    --part "@K@/$parts" -o "part-@K@.$ext"
) || die 1 "a part failed (its message is above); nothing written"

# The parts in order, end to end: the concat demuxer places each where the
# one before it ends, by the length the list gives, its frames / fps:
# Matroska and WebM count a file's length in whole ms, which would put each
# part up to a ms off, more with every part.
for k in $(seq 1 "$parts"); do
  part=$work/part-$k.$ext
  frames=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 "$part")
  rate=$(ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 "$part")
  awk -v k="$k" -v e="$ext" -v f="$frames" -v r="$rate" \
    'BEGIN { split(r, q, "/"); printf "file '\''part-%d.%s'\''\nduration %.9f\n", k, e, f * q[2] / q[1] }'
done >"$work/parts.txt"
joined=$work/joined.$ext
fast=()  # an MP4's index in front, as the recorder writes it
[ "$ext" != mp4 ] || fast=(-movflags +faststart)
ffmpeg -v error -nostdin -f concat -safe 0 -i "$work/parts.txt" -map 0:v -c copy "${fast[@]}" "$joined" ||
  die 1 "ffmpeg could not join the parts; nothing written"

# The sound, as the recorder puts it in: from frame 0 moved by the offset,
# cut where the video ends, and faded out over the last --audio-fade
# seconds there when it goes on past the end by more than a packet.
final=$joined
if [ -n "$audio" ]; then
  seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$joined")
  length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/sound.$soundext")
  channels=$(ffprobe -v error -select_streams a:0 -show_entries stream=channels -of csv=p=0 "$work/sound.$soundext")
  filters=$(awk -v o="$offset" -v f="$fade" -v v="$seconds" -v s="$length" 'BEGIN {
    out = "aresample=48000"
    if (o > 0) out = out sprintf(",adelay=delays=%.3f:all=1", o * 1000)
    if (o < 0) out = out sprintf(",atrim=start=%.6f,asetpts=PTS-STARTPTS", -o)
    if (o + s > v + 0.025 && f > 0) out = out sprintf(",afade=t=out:st=%.6f:d=%.6f", (v > f ? v - f : 0), (v > f ? f : v))
    print out }')
  case $ext in
    webm) codec=(libopus -b:a 192k) ;;
    mov) if [ $transparent -eq 1 ]; then codec=(pcm_s16le); else codec=(aac -b:a 192k); fi ;;
    *) codec=(aac -b:a 192k) ;;
  esac
  [ "${channels:-2}" -le 2 ] || codec+=(-ac 2)
  final=$work/with-sound.$ext
  ffmpeg -v error -nostdin -i "$joined" -i "$work/sound.$soundext" -map 0:v -map 1:a -c:v copy \
    -af "$filters" -c:a "${codec[@]}" -t "$seconds" "${fast[@]}" "$final" || die 1 "ffmpeg could not put the sound in; nothing written"
fi
mv -f -- "$final" "$out"
echo "record-parts.sh: wrote $out from $parts parts" >&2
