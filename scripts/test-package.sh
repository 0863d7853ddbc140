#!/usr/bin/env bash
# Builds the Debian packages into build-package/ (the crawl,
# tolvaren-scroller, and the recorder, tolvaren-record), checks each with
# lintian, extracts each into a scratch root (no real install) and runs the
# installed programs there: the crawl once with no caption file and no
# display, once in a window under a private Xvfb on the installed sample
# captions; the recorder writing a short video under a private Xvfb.
# Closes with "package: N passed, N failed"; exits non-zero on a failure.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/stage.sh
stage_begin package

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# The package as a user makes it (the package preset: a hardened release
# build of what the package holds), and the window test from the
# developers' build, to run the installed program.
build() {
  quiet "$root/package.log" scripts/package.sh && quiet "$root/dev-build.log" scripts/build.sh dev
}
require "build and cpack -G DEB" build
version=$(release_version)
crawl_deb=build-package/tolvaren-scroller_${version}_amd64.deb
record_deb=build-package/tolvaren-record_${version}_amd64.deb
for deb in "$crawl_deb" "$record_deb"; do
  require "$deb exists" test -f "$deb"
done

# lintian: every tag but its classifications is shown. It passes when
# lintian ran through (status 0: no error tag, as --fail-on has it by
# default; 2 is an error tag or a file it could not read, anything else a
# lintian that failed or is missing) and its report is of this package:
# lintian's classification of the control file names its package and
# version, which a run that read no package cannot give.
lintian_report() {
  local deb=$1 package=$2 report status=0
  report=$(lintian --pedantic --display-info --display-level +classification "$deb" 2>"$root/lintian.err") || status=$?
  [ -z "$report" ] || printf '%s\n' "$report" | grep -v -e '^N:' -e '^C:'
  if [ "$status" -ne 0 ]; then
    echo "lintian ended with status $status" >&2
    cat "$root/lintian.err" >&2
    return 1
  fi
  printf '%s\n' "$report" | grep -qxF "C: $package: trimmed-field Version $version" ||
    { echo "lintian's report does not classify $package $version" >&2; cat "$root/lintian.err" >&2; return 1; }
  ! printf '%s\n' "$report" | grep -q '^E:'
}

# What a package holds, and nothing else: its programs, their man pages
# and the documents, and any further files given.
contents() {
  local deb=$1 package=$2 want got p; shift 2
  want=$(for p in "$package" "$@"; do
      case $p in ./*) echo "$p" ;; *) echo "./usr/bin/$p"; echo "./usr/share/man/man1/$p.1.gz" ;; esac
    done
    printf '%s\n' "./usr/share/doc/$package/changelog.gz" "./usr/share/doc/$package/copyright")
  want=$(sort <<<"$want")
  got=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
  [ "$got" = "$want" ] || { diff <(echo "$want") <(echo "$got") >&2; return 1; }
}

# The control fields computed or set: Depends from the binary (with the
# libraries named and, for the crawl, none of FFmpeg's), Section,
# Maintainer, Version and the changelog's entry for it.
fields() {
  local deb=$1 section=$2 depends; shift 2
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "$(dpkg-deb -f "$deb" Package) Depends: $depends"
  for want in "$@"; do
    case $want in
      !*) [[ "$depends" != *"${want#!}"* ]] || { echo "names ${want#!}" >&2; return 1; } ;;
      *) [[ "$depends" == *"$want"* ]] || { echo "does not name $want" >&2; return 1; } ;;
    esac
  done
  [ "$(dpkg-deb -f "$deb" Section)" = "$section" ] &&
    [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] &&
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] &&
    changelog_names "$version"
}

check "tolvaren-scroller: lintian reads it and reports no error" lintian_report "$crawl_deb" tolvaren-scroller
check "tolvaren-scroller: holds the program, its man page, the documents and the sample" \
  contents "$crawl_deb" tolvaren-scroller ./usr/share/doc/tolvaren-scroller/examples/captions.txt
check "tolvaren-scroller: Depends on GL and freeglut, on none of FFmpeg's libraries; Section, Maintainer, $version" \
  fields "$crawl_deb" x11 libglut libc6 '!libav' '!libsw'
check "tolvaren-record: lintian reads it and reports no error" lintian_report "$record_deb" tolvaren-record
check "tolvaren-record: holds the recorder, its man page and the documents" \
  contents "$record_deb" tolvaren-record
check "tolvaren-record: Depends on FFmpeg's libraries, GL and freeglut; Section, Maintainer, $version" \
  fields "$record_deb" video libavcodec libavformat libswscale libavutil libglut '!tolvaren-scroller'

for deb in "$crawl_deb" "$record_deb"; do
  require "dpkg-deb -x $deb" dpkg-deb -x "$deb" "$root/sys"
done
program=$root/sys/usr/bin/tolvaren-scroller
captions=$root/sys/usr/share/doc/tolvaren-scroller/examples/captions.txt

# gzip -9n: no file name or time stamp in the header, and the page reads back.
man_page() {
  local gz=$root/sys/usr/share/man/man1/$1.1.gz
  [ "$(od -An -tx1 -j3 -N5 "$gz" | tr -d ' ')" = 0000000000 ] &&
    zcat "$gz" | cmp -s - "docs/$1.1"
}
check "tolvaren-scroller: man page compressed as Debian installs them" man_page tolvaren-scroller
check "tolvaren-record: man page compressed as Debian installs them" man_page tolvaren-record

# (a) No caption file, no display: the message on standard output, exactly,
# and status 1, before any window.
open_failure() {
  local dir=$root/empty out
  mkdir "$dir"
  out=$(cd "$dir" && env -u DISPLAY timeout 10 "$program" | head -c 200; echo "status ${PIPESTATUS[0]}")
  [ "$out" = "$(printf '\nError opening file :captions.txtstatus 1')" ] ||
    { printf 'got: %q\n' "$out" >&2; return 1; }
}
check "installed program in an empty folder: the open-failure message, status 1" open_failure

# (b) One window under Xvfb on the installed sample captions: the window
# test of the sample, with the installed program and captions.
tests "installed program shows a window on the installed sample captions" "$root/window.log" \
  env TOLVAREN_PROGRAM="$program" TOLVAREN_SAMPLE_CAPTIONS="$captions" \
  scripts/with-xvfb.sh build-dev/tests/screen/window_test --gtest_filter='*SampleCaptions*'

# (c) The installed recorder on the installed sample: a short video. The
# recorder's own tests read videos back; here its closing line and a file
# are enough.
record_video() {
  local dir=$root/video here=$PWD err
  mkdir "$dir"
  err=$(cd "$dir" && "$here/scripts/with-xvfb.sh" "$root/sys/usr/bin/tolvaren-record" --captions "$captions" \
          --size 64x64 --from 3000 --to 3240 --out clip.mp4 2>&1) || { echo "$err" >&2; return 1; }
  [[ "$err" == *"wrote clip.mp4: 21 frames"* ]] && [ -s "$dir/clip.mp4" ] || { echo "$err" >&2; return 1; }
}
check "installed recorder writes a video of the installed sample captions" record_video

checks_done
