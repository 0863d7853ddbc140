#!/usr/bin/env bash
# Installs the npm packages that the page tests use, exactly as
# tests/web/package-lock.json pins them, into build-web/npm/tests/node_modules
# (never into the tree): puppeteer-core, which drives Debian's Firefox and
# downloads no browser. Does nothing when that lockfile is installed already.
# Their licences: tests/web/THIRD-PARTY-NOTICES.txt.
#   scripts/web-test-packages.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh web-test
# Their notices say what the lockfile installs.
/usr/bin/python3 tests/web/npm_notices.py | cmp -s - tests/web/THIRD-PARTY-NOTICES.txt || {
  echo "web-test-packages: tests/web/THIRD-PARTY-NOTICES.txt is not what tests/web/npm_notices.py writes" >&2
  exit 1
}
into=build-web/npm/tests
if [ -f "$into/node_modules/.package-lock.json" ] && cmp -s tests/web/package-lock.json "$into/package-lock.json"; then
  exit 0
fi
mkdir -p "$into"
cp tests/web/package.json tests/web/package-lock.json "$into/"
# No package's own install scripts: nothing here needs one.
(cd "$into" && npm ci --ignore-scripts --no-audit --no-fund)
