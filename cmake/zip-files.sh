#!/bin/sh
# Writes ZIP of FOLDER's FILEs, in the order given, as the same bytes
# whenever the files hold the same bytes: every entry dated EPOCH (UTC),
# mode 644, with no owner, no access or change times, no folder entries.
#   zip-files.sh ZIP EPOCH FOLDER FILE...   (ZIP an absolute path)
set -eu
zip=$1
epoch=$2
folder=$3
shift 3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for file in "$@"; do
  cp "$folder/$file" "$stage/$file"
  chmod 644 "$stage/$file"
  touch -d "@$epoch" "$stage/$file"
done
rm -f "$zip"
cd "$stage"
TZ=UTC zip -X -D -q "$zip" "$@"
