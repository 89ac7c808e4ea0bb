#!/usr/bin/env bash
# Runs out of memory at every allocation, once failing only that one and once
# every one from it on:
#
#   scripts/oom.sh                  both of the below
#   scripts/oom.sh tests            tests/oom trying every point (SCRIPT_OOM_FULL=1),
#                                   under the sanitize preset
#   scripts/oom.sh corpus [FILE...] every script of fuzz/corpus/compile and
#                                   fuzz/corpus/execute (or the files named) through
#                                   the oom harness's check (fuzz/oom_sweep.cpp),
#                                   a process per script, side by side
#
# The sweep is quadratic in a script's allocations: OOM_TIMEOUT (600) bounds
# each script's seconds, and a script that runs out of it counts as failed.
# Prints each broken promise, then "N passed, N failed"; exit status 1 when
# anything failed.
set -euo pipefail
cd "$(dirname "$0")/.."
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
limit="${OOM_TIMEOUT:-600}"

tests() {
  scripts/setup.sh
  cmake --preset sanitize >/dev/null
  cmake --build --preset sanitize --parallel "$jobs" --target test_oom
  SCRIPT_OOM_FULL=1 build/sanitize/tests/test_oom
}

# One script: its broken promises, or the first lines of a sanitizer's report.
sweep_one() {
  local file="$1" log rc=0
  log="$(mktemp)"
  timeout "$limit" build/fuzz/fuzz/fuzz_oom_sweep "$file" >"$log" 2>&1 || rc=$?
  grep -o '([0-9]* allocation failures' "$log" | tr -d '(' | awk '{ print "points " $1 }'
  if [ "$rc" -eq 0 ]; then
    echo "ok $file"
  elif [ "$rc" -eq 124 ]; then
    echo "FAILED $file"
    echo "    not done in ${limit} s"
  elif grep -q ' passed, ' "$log"; then
    echo "FAILED $file"
    grep -v ' passed, ' "$log" | sed "s|^$file: |    |"
  else
    echo "FAILED $file"
    echo "    exit status $rc"
    grep -a -E 'ERROR: |SUMMARY: |==FINDING==|#[0-9]+ 0x' "$log" | head -12 | sed 's/^/    /'
  fi
  rm -f "$log"
}

corpus() {
  scripts/setup.sh libclang-rt-14-dev llvm-14
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz --parallel "$jobs" --target fuzz_oom_sweep
  local files=("$@")
  if [ ${#files[@]} -eq 0 ]; then
    # The two corpora share many seeds: each text once.
    mapfile -t files < <(md5sum fuzz/corpus/compile/* fuzz/corpus/execute/* | sort -k1,1 -u | awk '{print $2}' | sort)
  fi
  export -f sweep_one
  export limit
  local results
  results="$(printf '%s\0' "${files[@]}" | xargs -0 -n1 -P "$jobs" bash -c 'sweep_one "$0"')"
  grep -v '^ok ' <<<"$results" || true
  local failed passed points
  failed="$(grep -c '^FAILED ' <<<"$results" || true)"
  passed="$(grep -c '^ok ' <<<"$results" || true)"
  points="$(grep -o '^points [0-9]*' <<<"$results" | awk '{ sum += $2 } END { print sum + 0 }')"
  echo "oom corpus: $passed passed, $failed failed, $points allocation failures injected"
  [ "$failed" -eq 0 ]
}

case "${1:-all}" in
  tests) tests ;;
  corpus) shift; corpus "$@" ;;
  all) status=0; tests || status=1; corpus || status=1; exit "$status" ;;
  -h | --help | *) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac
