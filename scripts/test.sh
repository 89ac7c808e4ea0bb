#!/usr/bin/env bash
# Builds the project and runs all tests. Pass a preset name (default, sanitize, clang).
# Builds and tests use the machine's cores; CMAKE_BUILD_PARALLEL_LEVEL limits
# both, CTEST_PARALLEL_LEVEL the tests alone.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
scripts/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" --parallel "$jobs"
ctest --preset "$preset" --parallel "${CTEST_PARALLEL_LEVEL:-$jobs}"
