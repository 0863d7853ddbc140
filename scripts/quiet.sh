# Kept for the scripts that source it: quiet() lives in the stage library.
. "$(dirname "${BASH_SOURCE[0]}")/lib/stage.sh"
