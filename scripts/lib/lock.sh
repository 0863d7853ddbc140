# One build folder, one builder at a time: sourced, never run.
#   . scripts/lib/lock.sh
#   lock_folder DIR   makes DIR and waits until no other process holds it;
#                     holds it until this script ends
#   lock_folder DIR NAME   the same for one step of work in DIR, not its build
#                     (DIR/.NAME-lock): e.g. the packing of build-package/
# The test command runs stages side by side, and two of them may build the
# same folder (build-dev/, build-web/, ...): the second waits for the first,
# then finds its work done.
lock_folder() {
  local fd
  mkdir -p "$1"
  exec {fd}>>"$1/.${2:+$2-}lock"
  flock "$fd"
}
