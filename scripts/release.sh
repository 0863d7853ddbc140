#!/usr/bin/env bash
# Builds every artefact of a release into dist/, from the commit checked
# out, and writes dist/SHA256SUMS for them:
#   the Debian packages        tolvaren-scroller_VERSION_amd64.deb, tolvaren-record_VERSION_amd64.deb
#   the Windows zip            tolvaren-scroller-VERSION-windows-x86_64.zip
#   the web site's zip         tolvaren-scroller-VERSION-web.zip
#   the source tarball         tolvaren-scroller-VERSION.tar.gz (git archive of the commit)
# The same commit gives the same bytes, in any folder: every time in them
# is the last commit's (SOURCE_DATE_EPOCH).
#   scripts/release.sh [--allow-uncommitted] [--out DIR]   (DIR instead of dist/)
# Refuses, with status 2, a tree with uncommitted changes or untracked files
# (the artefacts would not be the commit's) unless --allow-uncommitted, and
# a version in CMakeLists.txt that the changelog's top entry does not name.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/utf8-locale.sh
. scripts/lib/stage.sh

allow_uncommitted=0
dist=dist
while [ $# -gt 0 ]; do
  case "$1" in
    --allow-uncommitted) allow_uncommitted=1 ;;
    --out) [ $# -ge 2 ] || { echo "release: --out needs a folder" >&2; exit 2; }; dist=$2; shift ;;
    *) echo "usage: scripts/release.sh [--allow-uncommitted] [--out DIR]" >&2; exit 2 ;;
  esac
  shift
done

scripts/deps.sh release
version=$(release_version) || exit 2
changelog_names "$version" || exit 2
if [ -n "$(git status --porcelain)" ]; then
  if [ "$allow_uncommitted" -eq 0 ]; then
    echo "release: the tree has uncommitted changes; commit them, or pass --allow-uncommitted" >&2
    git status --short >&2
    exit 2
  fi
  echo "release: building with uncommitted changes: the artefacts are not those of $(git rev-parse --short HEAD)" >&2
fi

export SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
scripts/package.sh >/dev/null
scripts/build-windows.sh >/dev/null
scripts/build-web.sh >/dev/null

rm -rf "$dist"
mkdir -p "$dist"
cp build-package/*_"$version"_*.deb "$dist/"
cp build-windows/tolvaren-scroller-"$version"-windows-x86_64.zip "$dist/"
cp build-web/tolvaren-scroller-"$version"-web.zip "$dist/"
git archive --format=tar.gz --prefix="tolvaren-scroller-$version/" -o "$dist/tolvaren-scroller-$version.tar.gz" HEAD
(cd "$dist" && sha256sum -- *.deb *.zip *.tar.gz >SHA256SUMS)
echo "release $version of $(git rev-parse --short HEAD), in $dist/:"
cat "$dist/SHA256SUMS"
