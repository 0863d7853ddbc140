#!/usr/bin/env bash
# Installs the Debian packages that a purpose needs, only those missing;
# runs apt-get update first and uses sudo when not root. apt's own output
# is shown only when it fails.
#   scripts/deps.sh PURPOSE...
# Purposes:
#   build     compile the program and run it
#   test      the test suite: GoogleTest, a private X server and what the window
#             tests read of it (Composite, X-Resource), valgrind's memcheck
#   sanitize  the test suite and the recorder built with AddressSanitizer and
#             UBSan, and with ThreadSanitizer (clang and its runtime)
#   fuzz      the caption loader's fuzzer (clang, libFuzzer)
#   bench     the benchmarks (Google Benchmark, a private X server)
#   tools     the snapshot tool and the documents' pictures (libpng, giflib)
#   package   the two Debian packages and their checks (lintian)
#   windows   the Windows build (MinGW-w64) and its tests under Wine
#   record    the video recorder (FFmpeg's libraries, found with pkg-config),
#             FFmpeg's own tool, which makes its tests' sound files and joins
#             parts, and GNU parallel (with rsync, over ssh), which
#             scripts/record-parts.sh runs them with
#   release   the release command, and the test stages that copy or clone the tree (git)
#   freeglut-source  freeglut's source from Debian's source package, for the
#             Windows and web builds
#   web       the crawl for web browsers (Emscripten, node) and its zip
#   web-npm   npm, for the web build's Save video bundle, where no npm is on
#             PATH (a node from elsewhere brings its own, and refuses Debian's)
#   web-test  the web build's tests: its unit tests (GoogleTest's source) and the
#             page's scripts under node, the page in Chromium, Firefox and
#             WebKit (Selenium, and npm for Firefox's driver), its frames
#             judged (PIL, NumPy); the web benchmark
#   video-test  Save video's tests and benchmark: its videos decoded (FFmpeg)
set -euo pipefail
. "$(dirname "$0")/lib/stage.sh"

# The crawl's own letters beyond ASCII (every renderer but the desktop
# program) are a table the build writes from the Hershey fonts with Python,
# and the text's composed form tables it writes from Unicode's data: every
# purpose that builds them needs all three; the program alone does not.
letters="hershey-fonts-data python3 unicode-data"
declare -A lists=(
  [build]="g++ make cmake libgl-dev libglu1-mesa-dev freeglut3-dev"
  [test]="libgtest-dev xvfb libgl1-mesa-dri libx11-dev libxcomposite-dev libxres-dev valgrind $letters"
  [sanitize]="clang libclang-rt-dev $letters"
  [fuzz]="clang libclang-rt-dev $letters"
  [bench]="libbenchmark-dev xvfb libgl1-mesa-dri libx11-dev $letters"
  [tools]="libpng-dev libgif-dev xvfb libgl1-mesa-dri $letters"
  [package]="dpkg-dev file lintian"
  [windows]="g++-mingw-w64-x86-64-posix wine64 cmake make zip $letters"
  [release]="git"
  [freeglut-source]="dpkg-dev"
  [web]="emscripten nodejs cmake make zip $letters"
  [web-npm]="npm"
  [web-test]="libgtest-dev chromium chromium-driver firefox-esr webkit2gtk-driver nodejs $(command -v npm >/dev/null || echo npm) python3-selenium python3-pil python3-numpy xvfb libgl1-mesa-dri"  # Debian's npm only where node came without one (and so without a conflict with it)
  [video-test]="ffmpeg"
  [record]="pkg-config libavcodec-dev libavformat-dev libswscale-dev libswresample-dev libavutil-dev ffmpeg parallel rsync xauth $letters"  # ffmpeg: the tests' sound files and the parts joined; parallel (rsync over ssh, xvfb-run and its xauth where a worker has no display): scripts/record-parts.sh
)

[ $# -gt 0 ] || { echo "usage: scripts/deps.sh PURPOSE... (${!lists[*]})" >&2; exit 2; }
missing=()
for purpose in "$@"; do
  [ -n "${lists[$purpose]+set}" ] || { echo "deps.sh: no purpose '$purpose' (${!lists[*]})" >&2; exit 2; }
  for p in ${lists[$purpose]}; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
done
[ ${#missing[@]} -eq 0 ] && exit 0
# One of us installs at a time; the one that waited installs what is still missing.
exec {lock}>>"${TMPDIR:-/tmp}/tolvaren-deps-$(id -u).lock"
flock "$lock"
left=()
for p in "${missing[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || left+=("$p")
done
missing=("${left[@]}")
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
# sudo resets the environment: the front end is set inside it. apt's and
# dpkg's progress goes to a log, shown when a step fails; a lock that
# another apt holds is waited for.
if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq -o Dpkg::Use-Pty=0 -o DPkg::Lock::Timeout=300)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
quiet "$log" "${apt[@]}" update
quiet "$log" "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
