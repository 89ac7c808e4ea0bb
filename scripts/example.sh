#!/usr/bin/env bash
# Builds the project and runs an example script through tscript.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target tscript
build/default/tools/tscript/tscript run examples/primes.tsc
