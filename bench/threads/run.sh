#!/usr/bin/env bash
# Builds bench_thread_scaling (default preset) and prints its table for 1, 2,
# 4 and 8 threads and every core (nproc); options go to the program
# (--seconds S per round and count, --rounds R, the median of which is shown).
#
#   bench/threads/run.sh [--seconds 2] [--rounds 3]
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target bench_thread_scaling >/dev/null
cores="$(nproc)"
counts=(1 2 4 8)
[[ " ${counts[*]} " == *" $cores "* ]] || counts+=("$cores")
echo "bench: ${cores} cores; each thread compiles and runs its own script on its own library"
build/default/bench/threads/bench_thread_scaling "$@" "${counts[@]}"
