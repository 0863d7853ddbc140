#!/usr/bin/env bash
# Unpacks freeglut's source from Debian's own source package into
# build-freeglut/source/ (once) and prints that folder. The Windows build
# cross-compiles it; the web build takes its Roman stroke font from it.
# A second run fetches nothing.
#   scripts/freeglut-source.sh
# The source package is the one scripts/freeglut-source.sha256 pins: its
# version is the .dsc's name there, and every file of it (the .dsc and its
# tarballs) must have the SHA-256 written there before anything is
# unpacked. Another version is taken by pinning its files' sums there once
# its .dsc has been checked against its uploader's signature (gpgv with
# debian-keyring's keyrings) and its tarballs against the .dsc's sums.
set -euo pipefail
cd "$(dirname "$0")/.."
pins=$PWD/scripts/freeglut-source.sha256
cache=$PWD/build-freeglut
source_dir=$cache/source
# What the unpacked source was checked against: the pins of its day.
unpacked_from=$cache/source.sha256
. scripts/lib/lock.sh
lock_folder "$cache"
if [ -f "$source_dir/src/fg_stroke_roman.c" ] && cmp -s "$pins" "$unpacked_from"; then
  echo "$source_dir"
  exit 0
fi
dsc_name=$(awk '$2 ~ /^freeglut_.*\.dsc$/ { print $2 }' "$pins")
version=${dsc_name#freeglut_}
version=${version%.dsc}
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
  "${apt[@]}" source --download-only "freeglut=$version" >/dev/null
)

# Each pinned file, with its pinned sum.
pinned() { (cd "$cache/download" && sha256sum --check --strict --quiet "$pins"); }

[ -f "$cache/download/$dsc_name" ] || fetch
if ! pinned >&2; then
  echo "freeglut-source.sh: freeglut's source package in $cache/download is not the one" \
    "scripts/freeglut-source.sha256 pins: nothing unpacked" >&2
  exit 1
fi
rm -rf "$source_dir" "$unpacked_from"
# Every file was checked against its pin above.
dpkg-source --no-check -x "$cache/download/$dsc_name" "$source_dir" >/dev/null
cp "$pins" "$unpacked_from"
echo "$source_dir"
