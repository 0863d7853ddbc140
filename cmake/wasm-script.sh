#!/bin/sh
# Writes the program's WebAssembly as a script that the page loads before
# the program: base64 text in window.tolvarenWasm.
#   wasm-script.sh PROGRAM.wasm OUT.js
set -eu
{
  printf '// The program, WebAssembly in base64, for the page to hand to it.\nwindow.tolvarenWasm = "'
  base64 -w0 "$1"
  printf '";\n'
} >"$2.tmp"
mv "$2.tmp" "$2"
