#!/bin/sh
# Runs a link command and keeps what the linker writes to standard output
# (its --trace of the files and archive members it took) in FILE.
#   keep-link-output.sh FILE COMMAND...
out=$1
shift
"$@" >"$out"
