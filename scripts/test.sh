#!/usr/bin/env bash
# Builds the project and runs all tests. Pass a preset name (default, sanitize,
# tsan, clang); further arguments go to ctest (e.g. -R to pick tests).
# Builds and tests use the machine's cores; CMAKE_BUILD_PARALLEL_LEVEL limits
# both, CTEST_PARALLEL_LEVEL the tests alone.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
shift || true
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
scripts/setup.sh

# ThreadSanitizer puts its shadow memory at fixed addresses. A kernel that
# randomises mmap with more bits than it expects (vm.mmap_rnd_bits above 28)
# may map a library there, and every instrumented program, the test
# discovery at build time included, stops with "unexpected memory mapping".
# It depends on where the libraries land, so the probe starts five times.
# Without address randomisation (setarch -R) the layout fits; failing that,
# fewer random bits do.
run=()
if [ "$preset" = tsan ]; then
  probe="$(mktemp -d)"
  trap 'rm -rf "$probe"' EXIT
  echo 'int main() { return 0; }' | c++ -fsanitize=thread -x c++ - -o "$probe/starts"
  starts() { for _ in 1 2 3 4 5; do "$probe/starts" >"$probe/log" 2>&1 || return 1; done; }
  if ! starts; then
    if setarch "$(uname -m)" -R "$probe/starts" >/dev/null 2>&1; then
      echo "test: ThreadSanitizer runs with address randomisation off ($(head -1 "$probe/log"))"
      run=(setarch "$(uname -m)" -R)
    elif sysctl -w vm.mmap_rnd_bits=28 >/dev/null 2>&1 && starts; then
      echo "test: vm.mmap_rnd_bits lowered to 28 for ThreadSanitizer"
    else
      echo "test: ThreadSanitizer cannot start on this machine:" >&2
      cat "$probe/log" >&2
      exit 1
    fi
  fi
fi

cmake --preset "$preset" >/dev/null
"${run[@]}" cmake --build --preset "$preset" --parallel "$jobs"
"${run[@]}" ctest --preset "$preset" --parallel "${CTEST_PARALLEL_LEVEL:-$jobs}" "$@"
