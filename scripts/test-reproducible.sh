#!/usr/bin/env bash
# Checks that a release is reproducible: the commit checked out, built by
# scripts/release.sh in two folders, gives the same bytes, artefact by
# artefact (SHA-256). One build is this tree's own, when it has no
# uncommitted changes (its build folders, made by the earlier stages, are
# reused); the other a clone of the commit in another folder, whose path
# holds a blank. A tree with changes is cloned twice.
# Closes with "reproducible: N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/stage.sh
stage_begin reproducible
require "what the stage needs is installed" scripts/deps.sh release
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# release_in TREE OUT: the release of TREE into OUT, its log beside OUT.
release_in() { (cd "$1" && quiet "$2.log" scripts/release.sh --out "$2"); }

# A clone of the commit, with the freeglut source package already fetched
# here, so that nothing is downloaded twice.
clone_to() {
  git clone -q --no-local "$PWD" "$1" &&
    if [ -d build-freeglut/download ]; then mkdir -p "$1/build-freeglut" && cp -r build-freeglut/download "$1/build-freeglut/"; fi
}

first=$PWD
if [ -n "$(git status --porcelain)" ]; then
  echo "reproducible: the tree has uncommitted changes: both builds are clones of $(git rev-parse --short HEAD)"
  git status --short | head -n 10
  first="$scratch/first place"
  check "a clone of the commit" clone_to "$first"
fi
second="$scratch/a second – place"
check "a clone of the commit in another folder" clone_to "$second"
check "the release built in $first" release_in "$first" "$scratch/dist-1"
check "the release built in $second" release_in "$second" "$scratch/dist-2"

same_bytes() {
  local sums1=$scratch/dist-1/SHA256SUMS sums2=$scratch/dist-2/SHA256SUMS
  [ -s "$sums1" ] && [ -s "$sums2" ] || return 1
  cat "$sums1"
  diff "$sums1" "$sums2" >&2 || { echo "these artefacts differ between the two builds" >&2; return 1; }
}
check "every artefact byte for byte the same" same_bytes
checks_done
