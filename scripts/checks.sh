# Named checks for a test stage, sourced by its script:
#   . scripts/checks.sh STAGE
#   check NAME COMMAND...   one check, passed when COMMAND succeeds
#   fail NAME               a check that failed on its own terms
#   checks_done             "STAGE: N passed, N failed" (the line that
#                           scripts/test.sh tallies), then exits, non-zero
#                           when any check failed
checks_stage=$1
checks_passed=0
checks_failed=0

fail() { checks_failed=$((checks_failed + 1)); echo "$checks_stage: FAILED: $1" >&2; }
check() {
  local name=$1; shift
  if "$@"; then checks_passed=$((checks_passed + 1)); echo "$checks_stage: ok: $name"; else fail "$name"; fi
}
checks_done() {
  echo "$checks_stage: $checks_passed passed, $checks_failed failed"
  [ "$checks_failed" -eq 0 ]
  exit
}
