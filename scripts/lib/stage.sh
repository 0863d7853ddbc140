# What the scripts share: sourced, never run.
#   . scripts/lib/stage.sh
# A test stage reports named checks, one line each, and closes with the
# line scripts/test.sh tallies:
#   stage_begin STAGE           the stage's name, before its first check
#   check NAME COMMAND...       one check, passed when COMMAND succeeds
#   require NAME COMMAND...     a check the rest of the stage needs: when it
#                               fails, the stage closes there
#   tests NAME LOG COMMAND...   a test run (ctest, or a GoogleTest program),
#                               its output in LOG: each test it ran counts,
#                               and a run of no test fails
#   fail NAME                   a check that failed on its own terms
#   checks_done                 "STAGE: N passed, N failed[, N skipped]",
#                               then exits, non-zero when anything failed
#   tally LOG                   those lines and ctest's, added up (scripts/test.sh)
# For every script:
#   quiet LOG COMMAND...        COMMAND's output in LOG, shown only when it fails
#   windows_jobs                jobs for the Windows build and its runs under Wine
#   release_version             the release's version (scripts/version.sh)
#   changelog_names VERSION     docs/changelog's top entry is VERSION's
#   $wine $wineserver $wine_prefix   Debian's Wine, and the project's own prefix
stage_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
stage_name=""
stage_passed=0
stage_failed=0
stage_skipped=0

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
wine_prefix=$stage_root/build-windows/wine-prefix

# Shown indented: a failed step's log may hold a test runner's closing
# line, which the tally must not read as a stage's own.
quiet() {
  local log=$1; shift
  mkdir -p "$(dirname "$log")"
  "$@" >"$log" 2>&1 && return
  sed 's/^/  | /' "$log" >&2
  echo "${stage_name:-$(basename "$0" .sh)}: failed: $*" >&2
  return 1
}

stage_begin() { stage_name=$1; }
fail() { stage_failed=$((stage_failed + 1)); echo "$stage_name: FAILED: $1" >&2; }
check() {
  local name=$1; shift
  if "$@"; then stage_passed=$((stage_passed + 1)); echo "$stage_name: ok: $name"; else fail "$name"; fi
}
require() { check "$@" || checks_done; }

# The counts a run of ctest or of a GoogleTest program printed last:
# "TOTAL FAILED SKIPPED", nothing when it printed none.
run_counts() {
  awk '/^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+$/ { total = $NF; failed = $4; skipped = 0; seen = 1 }
       /^\t.* \(Skipped\)$/ { skipped++ }
       /^\[==========\] [0-9]+ tests? from .* ran/ { total = $2; failed = 0; skipped = 0; seen = 1 }
       /^\[  FAILED  \] [0-9]+ tests?, listed below:$/ { failed = $4 }
       /^\[  SKIPPED \] [0-9]+ tests?, listed below:$/ { skipped = $4 }
       END { if (seen) print total + 0, failed + 0, skipped + 0 }' "$1"
}

tests() {
  local name=$1 log=$2 status=0 counts total failed skipped; shift 2
  mkdir -p "$(dirname "$log")"
  "$@" >"$log" 2>&1 || status=$?
  counts=$(run_counts "$log")
  read -r total failed skipped <<<"${counts:-0 0 0}"
  stage_passed=$((stage_passed + total - failed - skipped))
  stage_skipped=$((stage_skipped + skipped))
  if [ "$status" -eq 0 ] && [ "$total" -gt 0 ] && [ "$failed" -eq 0 ]; then
    echo "$stage_name: ok: $name: $((total - skipped)) passed$(skipped_note "$skipped")"
    return
  fi
  sed 's/^/  | /' "$log" >&2
  # A run that failed with no failed test of its own (it ran none, or
  # ended before its report) counts as one failed test.
  [ "$failed" -gt 0 ] || failed=1
  stage_failed=$((stage_failed + failed))
  [ "$total" -gt 0 ] || name="$name: ran no test"
  echo "$stage_name: FAILED: $name" >&2
  return 1
}

# ", N skipped" when any were, else nothing.
skipped_note() { [ "$1" -eq 0 ] || echo ", $1 skipped"; }

checks_done() {
  echo "$stage_name: $stage_passed passed, $stage_failed failed$(skipped_note "$stage_skipped")"
  [ "$stage_failed" -eq 0 ]
  exit
}

# tally LOG: "tests: N passed, N failed, N skipped" over a log of stages:
# their closing lines, and those of ctest runs that a stage shows as they
# come, with ctest's list of the skipped ones, "(Skipped)" at each end. A
# failed step's log is shown indented, so nothing in it counts twice.
tally() {
  awk '/^[a-z ]+: [0-9]+ passed, [0-9]+ failed(, [0-9]+ skipped)?$/ {
         sub(/^[a-z ]+: /, ""); split($0, n, /[^0-9]+/)
         passed += n[1]; failed += n[2]; skipped += n[3]
       }
       /^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+$/ { passed += $NF - $4; failed += $4 }
       /^\t.* \(Skipped\)$/ { passed--; skipped++ }
       END { printf "tests: %d passed, %d failed, %d skipped\n", passed, failed, skipped }' "$1"
}

# The cores this process may use (taskset narrows them), at most 8.
windows_jobs() { local jobs; jobs=$(nproc); echo $((jobs < 8 ? jobs : 8)); }

release_version() { "$stage_root/scripts/version.sh"; }

changelog_names() {
  local top
  top=$(head -n 1 "$stage_root/docs/changelog")
  [[ "$top" == "tolvaren-scroller ($1) "* ]] ||
    { echo "docs/changelog's top entry is not for $1: $top" >&2; return 1; }
}
