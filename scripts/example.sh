#!/usr/bin/env bash
# Builds the project and runs an example script.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target example_tokens
build/default/examples/example_tokens examples/hello.tsc
