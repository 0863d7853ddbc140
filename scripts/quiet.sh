# Sourced by stage scripts: quiet LOG COMMAND... runs a step with its output
# in LOG, shown only when the step fails, named after the sourcing script.
quiet() {
  local log=$1; shift
  mkdir -p "$(dirname "$log")"
  "$@" >"$log" 2>&1 || { cat "$log" >&2; echo "$(basename "$0" .sh): failed: $*" >&2; return 1; }
}
