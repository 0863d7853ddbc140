#!/usr/bin/env bash
# Builds the Windows program on Debian: MinGW-w64, freeglut from Debian's
# source package, and the zip for Windows users.
#   scripts/build-windows.sh [CMAKE_OPTION...]
# Writes build-windows/tolvaren-scroller-VERSION-windows-x86_64.zip. The
# freeglut source and its build are kept in build-windows/, so a second run
# fetches nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh windows

root=$PWD
out=$root/build-windows                 # the program's build tree, and the zip
jobs=$(nproc); [ "$jobs" -le 8 ] || jobs=8
toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake
freeglut_prefix=$out/freeglut            # headers, static library, CMake package
freeglut_work=$out/freeglut-source       # the source package, unpacked, and its build
mkdir -p "$out"

# freeglut's source from Debian's own source package, through a private apt
# state with deb-src entries for the machine's archives and suites; the
# machine's own source lists and indexes stay as they are.
fetch_freeglut_source() (
  apt_state=$(mktemp -d "$out/apt.XXXXXX")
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
  rm -rf "$freeglut_work/download"
  mkdir -p "$freeglut_work/download"
  cd "$freeglut_work/download"
  "${apt[@]}" source --download-only freeglut
)

if [ ! -f "$freeglut_prefix/lib/cmake/FreeGLUT/FreeGLUTConfig.cmake" ]; then
  dsc=$(ls "$freeglut_work"/download/freeglut_*.dsc 2>/dev/null | head -n1 || true)
  if [ -z "$dsc" ]; then
    fetch_freeglut_source
    dsc=$(ls "$freeglut_work"/download/freeglut_*.dsc | head -n1)
  fi
  rm -rf "$freeglut_work/source" "$freeglut_work/build"
  # apt checked the files against the archive's signed index.
  dpkg-source --no-check -x "$dsc" "$freeglut_work/source" >/dev/null
  cmake -S "$freeglut_work/source" -B "$freeglut_work/build" --toolchain "$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DFREEGLUT_BUILD_DEMOS=OFF \
    -DFREEGLUT_BUILD_SHARED_LIBS=OFF \
    -DFREEGLUT_BUILD_STATIC_LIBS=ON \
    -DCMAKE_INSTALL_PREFIX="$freeglut_prefix" >/dev/null
  cmake --build "$freeglut_work/build" -j"$jobs" >/dev/null
  cmake --install "$freeglut_work/build" >/dev/null
fi

# The program, and the zip (the windows-zip target, part of the default build).
cmake --preset windows "$@" >/dev/null
cmake --build --preset windows -j"$jobs"
ls -l "$out"/tolvaren-scroller-*-windows-x86_64.zip
