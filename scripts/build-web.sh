#!/usr/bin/env bash
# Builds the browser playground (CMake preset wasm) into build/wasm/web/site.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/setup-web.sh
cmake --preset wasm >/dev/null
cmake --build --preset wasm
