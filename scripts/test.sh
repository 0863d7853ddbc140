#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; tests that need a
# display get a private Xvfb server. Exits non-zero when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
scripts/with-xvfb.sh ctest --test-dir build --output-on-failure -j"$(nproc)"
scripts/test-sanitize.sh
scripts/fuzz.sh
