#!/bin/sh
# Writes ZIP of FOLDER's FILEs, in the order given, as the same bytes
# whenever the files hold the same bytes: every entry dated EPOCH (UTC),
# mode 644, with no owner, no access or change times, no folder entries.
# With --in NAME every entry is NAME/FILE, so that the zip unpacks into a
# folder NAME of its own.
#   zip-files.sh [--in NAME] ZIP EPOCH FOLDER FILE...   (ZIP an absolute path)
set -eu
inside=
if [ "$1" = --in ]; then
  inside=$2
  shift 2
fi
zip=$1
epoch=$2
folder=$3
shift 3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage
if [ -n "$inside" ]; then
  root=$stage/$inside
  mkdir "$root"
fi

for file in "$@"; do
  cp "$folder/$file" "$root/$file"
  chmod 644 "$root/$file"
  touch -d "@$epoch" "$root/$file"
done
rm -f "$zip"
cd "$stage"
if [ -n "$inside" ]; then
  set -- $(for file in "$@"; do printf '%s/%s\n' "$inside" "$file"; done)
fi
TZ=UTC zip -X -D -q "$zip" "$@"
