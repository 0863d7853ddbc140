#!/usr/bin/env bash
# Builds the Debian package into build-package/, checks it with lintian,
# extracts it into a scratch root (no real install) and runs the installed
# program there: once with no caption file and no display, once in a window
# under a private Xvfb on the installed sample captions.
# Exits non-zero when any check fails; the last line tallies the checks.
set -uo pipefail
cd "$(dirname "$0")/.."
. scripts/checks.sh package

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# The package as a user makes it (the package preset: a hardened release
# build of what the package holds), and the window test from the
# developers' build, to run the installed program.
build() {
  scripts/package.sh >/dev/null && scripts/build.sh dev >/dev/null
}
check "build and cpack -G DEB" build
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-package/CMakeCache.txt)
deb=build-package/tolvaren-scroller_${version}_amd64.deb
[ -f "$deb" ] || { fail "$deb exists"; checks_done; }

# lintian: every tag is shown; an error fails the stage.
lintian_errors() {
  local report
  report=$(lintian --pedantic --display-info --info "$deb" 2>/dev/null)
  [ -z "$report" ] || printf '%s\n' "$report" | grep -v '^N:'
  ! printf '%s\n' "$report" | grep -q '^E:'
}
check "lintian reports no error" lintian_errors

# What the package holds, and the control fields computed or set for it.
contents() {
  local want got programs=(tolvaren-scroller) p
  grep -q '^TOLVAREN_RECORDER:BOOL=ON$' build-package/CMakeCache.txt && programs+=(tolvaren-record)
  want=$(for p in "${programs[@]}"; do echo "./usr/bin/$p"; echo "./usr/share/man/man1/$p.1.gz"; done
    printf '%s\n' ./usr/share/doc/tolvaren-scroller/changelog.gz \
      ./usr/share/doc/tolvaren-scroller/copyright \
      ./usr/share/doc/tolvaren-scroller/examples/captions.txt)
  want=$(sort <<<"$want")
  got=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
  [ "$got" = "$want" ] || { diff <(echo "$want") <(echo "$got") >&2; return 1; }
}
check "holds the programs, their man pages and the documents" contents
fields() {
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  [[ "$depends" == *libglut* && "$depends" == *libc6* ]] &&
    [ "$(dpkg-deb -f "$deb" Section)" = x11 ] &&
    [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] &&
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] &&
    head -1 docs/changelog | grep -qF "tolvaren-scroller ($version) "
}
check "Depends from the binary, Section, Maintainer, changelog entry for $version" fields

dpkg-deb -x "$deb" "$root/sys" || { fail "dpkg-deb -x"; checks_done; }
program=$root/sys/usr/bin/tolvaren-scroller
captions=$root/sys/usr/share/doc/tolvaren-scroller/examples/captions.txt

# gzip -9n: no file name or time stamp in the header, and the page reads back.
man_page() {
  local gz=$root/sys/usr/share/man/man1/tolvaren-scroller.1.gz
  [ "$(od -An -tx1 -j3 -N5 "$gz" | tr -d ' ')" = 0000000000 ] &&
    zcat "$gz" | cmp -s - docs/tolvaren-scroller.1
}
check "man page compressed as Debian installs them" man_page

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
sample_window() {
  TOLVAREN_PROGRAM=$program TOLVAREN_SAMPLE_CAPTIONS=$captions \
    scripts/with-xvfb.sh build-dev/tests/screen/window_test --gtest_filter='*SampleCaptions*'
}
check "installed program shows a window on the installed sample captions" sample_window

checks_done
