#!/usr/bin/env bash
# Builds the Windows program on Debian: MinGW-w64, freeglut from Debian's
# source package, and the zip for Windows users.
#   scripts/build-windows.sh [CMAKE_OPTION...]
# Writes build-windows/tolvaren-scroller-VERSION-windows-x86_64.zip. The
# freeglut source is kept in build-freeglut/ and its build in
# build-windows/, so a second run fetches and rebuilds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/stage.sh
scripts/deps.sh windows

root=$PWD
out=$root/build-windows                 # the program's build tree, and the zip
jobs=$(windows_jobs)
toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake
freeglut_prefix=$out/freeglut            # headers, static library, CMake package
freeglut_build=$out/freeglut-build       # freeglut cross-built
. scripts/lib/lock.sh
lock_folder "$out"

# freeglut from Debian's own source package (fetched once, shared with the
# web build), cross-built once.
freeglut_source=$(scripts/freeglut-source.sh)
if [ ! -f "$freeglut_prefix/lib/cmake/FreeGLUT/FreeGLUTConfig.cmake" ]; then
  rm -rf "$freeglut_build"
  cmake -S "$freeglut_source" -B "$freeglut_build" --toolchain "$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="-ffile-prefix-map=\"$freeglut_source\"=freeglut -ffile-prefix-map=\"$freeglut_build\"=freeglut" \
    -DFREEGLUT_BUILD_DEMOS=OFF \
    -DFREEGLUT_BUILD_SHARED_LIBS=OFF \
    -DFREEGLUT_BUILD_STATIC_LIBS=ON \
    -DCMAKE_INSTALL_PREFIX="$freeglut_prefix" >/dev/null
  cmake --build "$freeglut_build" -j"$jobs" >/dev/null
  cmake --install "$freeglut_build" >/dev/null
fi

# The program, and the zip (the windows-zip target, part of the default build).
cmake --preset windows -DTOLVAREN_FREEGLUT_SOURCE="$freeglut_source" "$@" >/dev/null
cmake --build --preset windows -j"$jobs"
ls -l "$out"/tolvaren-scroller-*-windows-x86_64.zip
