#!/usr/bin/env bash
# Builds the project and runs all tests. Pass a preset name (default, sanitize, clang).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
