#!/usr/bin/env bash
# Builds the browser playground and tscript, then drives the page in headless
# Chromium and checks it against tscript (web/test/playground.test.mjs).
# Installs what is missing first; only when that is impossible does it skip,
# saying so, and exit 0.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
scripts/setup-web.sh --test || status=$?
if [ "$status" -eq 3 ]; then
  echo "test-web: skipped: emscripten, chromium or the test's npm packages could not be installed"
  exit 0
elif [ "$status" -ne 0 ]; then
  exit "$status"
fi
scripts/build-web.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tscript
cd web
node --test test/playground.test.mjs
