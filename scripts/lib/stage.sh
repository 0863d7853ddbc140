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
#   together FUNCTION...        the stage's FUNCTIONs side by side (one after
#                               another on one core), each one's lines shown
#                               whole when all have ended, its checks counted;
#                               a FUNCTION uses check, tests and fail, never
#                               require or checks_done
#   skip NAME WHY               a check that cannot run here, counted as skipped
#   checks_done                 "STAGE: N passed, N failed[, N skipped] in N s",
#                               then exits, non-zero when anything failed
#   tally LOG                   those lines and ctest's, added up (scripts/test.sh)
#   slowest FILE N              the N slowest lines of a case times file
# Where $TOLVAREN_CASE_TIMES names a file (scripts/test.sh sets it), every
# check and every test case a test run reports is added to it as a line:
# seconds, a tab, the stage, a tab, the check's or the case's name.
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

stage_begin() { stage_name=$1; stage_start=$SECONDS; }
fail() { stage_failed=$((stage_failed + 1)); echo "$stage_name: FAILED: $1" >&2; }
skip() { stage_skipped=$((stage_skipped + 1)); echo "$stage_name: skipped: $1: $2"; }
check() {
  local name=$1 started=$EPOCHREALTIME status=0; shift
  "$@" || status=$?
  case_time "$started" "$name"
  if [ "$status" -eq 0 ]; then stage_passed=$((stage_passed + 1)); echo "$stage_name: ok: $name"; else fail "$name"; fi
  return "$status"
}

# case_time STARTED NAME: NAME took from STARTED ($EPOCHREALTIME) until now.
case_time() {
  [ -n "${TOLVAREN_CASE_TIMES-}" ] || return 0
  local now=$EPOCHREALTIME
  awk -v s="$1" -v e="$now" -v where="$stage_name" -v name="$2" \
    'BEGIN { printf "%.2f\t%s\t%s\n", e - s, where, name }' >>"$TOLVAREN_CASE_TIMES"
}

# case_times LOG: the seconds of each case in a run's log, to the times
# file: ctest's "Test #N: NAME .... Passed 1.23 sec" and GoogleTest's
# "[       OK ] NAME (12 ms)".
case_times() {
  [ -n "${TOLVAREN_CASE_TIMES-}" ] || return 0
  awk -v where="$stage_name" -F '\t' '
    match($0, /Test +#[0-9]+: /) {
      rest = substr($0, RSTART + RLENGTH)
      if (match(rest, / \.+ *\**[A-Za-z ]*[A-Za-z] +[0-9.]+ sec$/)) {
        name = substr(rest, 1, RSTART - 1); sub(/  # GetParam\(\) = .*/, "", name); n = split(rest, f, " ")
        printf "%.2f\t%s\t%s\n", f[n - 1], where, name
      }
      next
    }
    match($0, /^\[ +(OK|FAILED) +\] .* \([0-9]+ ms\)$/) {
      n = split($0, f, " "); name = $0
      sub(/^\[ +(OK|FAILED) +\] /, "", name); sub(/ \([0-9]+ ms\)$/, "", name)
      sub(/^\(/, "", f[n - 1]); printf "%.2f\t%s\t%s\n", f[n - 1] / 1000, where, name
    }' "$1" >>"$TOLVAREN_CASE_TIMES"
}
require() { check "$@" || checks_done; }

together() {
  local dir function i=0 passed failed skipped
  dir=$(mktemp -d)
  for function in "$@"; do
    # Each counts its own checks, from none, and leaves its counts at its end.
    (
      stage_passed=0 stage_failed=0 stage_skipped=0
      "$function"
      echo "$stage_passed $stage_failed $stage_skipped" >"$dir/$i.counts"
    ) >"$dir/$i.out" 2>&1 &
    [ "$(nproc)" -ge 2 ] || wait
    i=$((i + 1))
  done
  wait
  for ((i = 0; i < $#; i++)); do
    cat "$dir/$i.out"
    read -r passed failed skipped <"$dir/$i.counts" 2>/dev/null || { passed=0 failed=1 skipped=0; }
    stage_passed=$((stage_passed + passed))
    stage_failed=$((stage_failed + failed))
    stage_skipped=$((stage_skipped + skipped))
  done
  rm -rf "$dir"
}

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
  case_times "$log"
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
  echo "$stage_name: $stage_passed passed, $stage_failed failed$(skipped_note "$stage_skipped") in $((SECONDS - ${stage_start:-0})) s"
  [ "$stage_failed" -eq 0 ]
  exit
}

# tally LOG: "tests: N passed, N failed, N skipped" over a log of stages:
# their closing lines, and those of ctest runs that a stage shows as they
# come, with ctest's list of the skipped ones, "(Skipped)" at each end. A
# failed step's log is shown indented, so nothing in it counts twice.
tally() {
  awk '/^[a-z ]+: [0-9]+ passed, [0-9]+ failed(, [0-9]+ skipped)?( in [0-9]+ s)?$/ {
         sub(/^[a-z ]+: /, ""); sub(/ in [0-9]+ s$/, ""); split($0, n, /[^0-9]+/)
         passed += n[1]; failed += n[2]; skipped += n[3]
       }
       /^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+$/ { passed += $NF - $4; failed += $4 }
       /^\t.* \(Skipped\)$/ { passed--; skipped++ }
       END { printf "tests: %d passed, %d failed, %d skipped\n", passed, failed, skipped }' "$1"
}

# slowest FILE N: the N slowest of a case times file, slowest first.
slowest() {
  sort -t "$(printf '\t')" -k1,1 -rn "$1" | head -n "$2" |
    awk -F '\t' '{ printf "%8.1f s  %s: %s\n", $1, $2, $3 }'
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
