#!/usr/bin/env bash
# Unpacks freeglut's source from Debian's own source package into
# build-freeglut/source/ (once) and prints that folder. The Windows build
# cross-compiles it; the web build takes its Roman stroke font from it.
# A second run fetches nothing.
#   scripts/freeglut-source.sh
set -euo pipefail
cd "$(dirname "$0")/.."
cache=$PWD/build-freeglut
source_dir=$cache/source
. scripts/lib/lock.sh
lock_folder "$cache"
if [ -f "$source_dir/src/fg_stroke_roman.c" ]; then
  echo "$source_dir"
  exit 0
fi
scripts/deps.sh freeglut-source >&2
mkdir -p "$cache"

# The source package through a private apt state with deb-src entries for
# the machine's archives and suites; the machine's own source lists and
# indexes stay as they are.
fetch() (
  apt_state=$(mktemp -d "$cache/apt.XXXXXX")
  # The temporary list goes, whatever happens.
  trap 'rm -rf "$apt_state"' EXIT
  trap 'exit 1' INT TERM
  mkdir -p "$apt_state/sources.list.d" "$apt_state/lists/partial" "$apt_state/cache/archives/partial"
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -e "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$apt_state/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -e "$f" ] || continue
    sed -En 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >"$apt_state/sources.list.d/$(basename "$f")"
  done
  apt=(apt-get -q
    -o Dir::Etc::SourceList=/dev/null
    -o Dir::Etc::SourceParts="$apt_state/sources.list.d"
    -o Dir::State::Lists="$apt_state/lists"
    -o Dir::Cache="$apt_state/cache")
  # As root apt would hand the download to its own user, who may not write here.
  [ "$(id -u)" -ne 0 ] || apt+=(-o APT::Sandbox::User=root)
  "${apt[@]}" update >/dev/null
  rm -rf "$cache/download"
  mkdir -p "$cache/download"
  cd "$cache/download"
  "${apt[@]}" source --download-only freeglut >/dev/null
)

dsc=$(ls "$cache"/download/freeglut_*.dsc 2>/dev/null | head -n1 || true)
if [ -z "$dsc" ]; then
  fetch
  dsc=$(ls "$cache"/download/freeglut_*.dsc | head -n1)
fi
rm -rf "$source_dir"
# apt checked the files against the archive's signed index.
dpkg-source --no-check -x "$dsc" "$source_dir" >/dev/null
echo "$source_dir"
