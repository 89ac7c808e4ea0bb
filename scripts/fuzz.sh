#!/usr/bin/env bash
# Builds the libFuzzer harnesses (the fuzz preset) and runs them; fuzz/README.md
# describes each harness.
#
#   scripts/fuzz.sh                              build only
#   scripts/fuzz.sh smoke [SECONDS]              replay every committed corpus, then run
#                                                each harness for SECONDS (30), one by one
#   scripts/fuzz.sh long [SECONDS] [HARNESS...]  run the harnesses side by side for SECONDS
#                                                (600), growing build/fuzz/corpus/HARNESS
#   scripts/fuzz.sh triage                       replay every kept finding and print what
#                                                it is, grouped
#
# Exit status 1 when a harness reports a finding (a crash, a sanitizer report,
# a leak, a timeout, running out of memory); the input is kept in
# build/fuzz/findings/HARNESS/. FUZZ_KEEP_GOING=1 makes long runs go on after
# a finding (libFuzzer's fork mode), to collect several.
set -euo pipefail
cd "$(dirname "$0")/.."

harnesses=(tokenizer compile generated execute declaration format form language_module oom)
build=build/fuzz
timeout_s=10

usage() {
  sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

dict_of() {
  case "$1" in
    tokenizer | compile | execute | declaration | oom) echo fuzz/script.dict ;;
    form) echo fuzz/form.dict ;;
    format | language_module) echo fuzz/format.dict ;;
    *) echo "" ;;
  esac
}

known() {
  local h
  for h in "${harnesses[@]}"; do [ "$h" = "$1" ] && return 0; done
  return 1
}

# Each run starts with an empty findings folder per harness.
clear_findings() {
  local h
  for h in "$@"; do
    rm -rf "${build:?}/findings/$h"
    mkdir -p "$build/findings/$h"
  done
}

# The options every run shares: findings to their folder, the dictionary.
options_of() {
  local h="$1" dict
  dict="$(dict_of "$h")"
  echo "-timeout=$timeout_s -rss_limit_mb=2048 -max_len=4096 -artifact_prefix=$build/findings/$h/${dict:+ -dict=$dict}"
}

# The figures of a finished run: executions, executions per second, coverage.
figures() {
  local log="$1" line
  line="$(grep -a -E '^#[0-9]+:?[[:space:]]' "$log" | tail -1 || true)"
  local execs cov ft rate
  execs="$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$line")"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$line")"
  ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$line")"
  rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)"
  [ -n "$rate" ] || rate="$(sed -n 's/.* exec\/s:\{0,1\} \([0-9]*\).*/\1/p' <<<"$line")"
  printf '%-16s %10s execs %7s exec/s  cov %5s  ft %6s' "$2" "${execs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}"
}

report_failure() {
  local h="$1" log="$2"
  echo "fuzz: $h reported a finding; log: $log" >&2
  grep -a -E '==FINDING==|ERROR: |SUMMARY: |Test unit written to|Timeout|out-of-memory' "$log" | head -8 >&2 || true
}

build_all() {
  # Clang's fuzzer and sanitizer runtimes; llvm-14 has the symbolizer that
  # puts file names and lines into a finding's stack trace.
  scripts/setup.sh libclang-rt-14-dev llvm-14
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz
}

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

smoke() {
  local seconds="${1:-30}" failed=0 h
  local logs
  logs="$(mktemp -d)"
  clear_findings "${harnesses[@]}"
  for h in "${harnesses[@]}"; do
    # shellcheck disable=SC2046
    if ! "$build/fuzz/fuzz_$h" $(options_of "$h") -runs=0 "fuzz/corpus/$h" >"$logs/$h.replay" 2>&1; then
      report_failure "$h (corpus replay)" "$logs/$h.replay"
      failed=1
    else
      echo "fuzz: $h replays its corpus cleanly"
    fi
  done
  for h in "${harnesses[@]}"; do
    local work="$logs/corpus-$h"
    mkdir -p "$work"
    # shellcheck disable=SC2046
    if ! "$build/fuzz/fuzz_$h" $(options_of "$h") -max_total_time="$seconds" -print_final_stats=1 \
      "$work" "fuzz/corpus/$h" >"$logs/$h.log" 2>&1; then
      report_failure "$h" "$logs/$h.log"
      failed=1
    else
      echo "$(figures "$logs/$h.log" "$h")  ok"
    fi
  done
  [ "$failed" -eq 0 ] && rm -rf "$logs"
  return "$failed"
}

long() {
  local seconds="${1:-600}"
  shift || true
  local selected=("$@") h failed=0
  [ ${#selected[@]} -gt 0 ] || selected=("${harnesses[@]}")
  for h in "${selected[@]}"; do known "$h" || { echo "fuzz: no harness $h" >&2; exit 2; }; done
  local keep=()
  [ "${FUZZ_KEEP_GOING:-0}" = 1 ] && keep=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  mkdir -p "$build/logs"
  clear_findings "${selected[@]}"
  local pids=()
  for h in "${selected[@]}"; do
    mkdir -p "$build/corpus/$h"
    # shellcheck disable=SC2046
    "$build/fuzz/fuzz_$h" $(options_of "$h") -max_total_time="$seconds" -print_final_stats=1 "${keep[@]}" \
      "$build/corpus/$h" "fuzz/corpus/$h" >"$build/logs/$h.log" 2>&1 &
    pids+=($!)
  done
  for i in "${!selected[@]}"; do
    h="${selected[$i]}"
    if wait "${pids[$i]}"; then
      echo "$(figures "$build/logs/$h.log" "$h")  ok"
    else
      echo "$(figures "$build/logs/$h.log" "$h")  FINDING"
      report_failure "$h" "$build/logs/$h.log"
      failed=1
    fi
  done
  if [ "${FUZZ_KEEP_GOING:-0}" = 1 ] && [ -n "$(find "$build/findings" -type f -print -quit)" ]; then
    echo "fuzz: findings kept in $build/findings" >&2
    failed=1
  fi
  return "$failed"
}

# One line per kind of finding: harness, count, what the replay reports, an example.
triage() {
  local h f sig
  for h in "${harnesses[@]}"; do
    [ -d "$build/findings/$h" ] || continue
    for f in "$build/findings/$h"/*; do
      [ -f "$f" ] || continue
      sig="$(timeout 60 "$build/fuzz/fuzz_$h" -timeout="$timeout_s" -rss_limit_mb=2048 "$f" 2>&1 |
        grep -a -m1 -E '==FINDING==|SUMMARY: |ERROR: libFuzzer: (timeout|out-of-memory)' |
        sed -e "s/==[0-9]*==//; s/ in \$//; s/0x[0-9a-f]*/0x./g; s/: '.*//" | cut -c1-160 || true)"
      [ -n "$sig" ] || sig="(does not reproduce)"
      printf '%s\t%s\t%s\n' "$h" "$sig" "$f"
    done
  done | sort | awk -F'\t' '{ k = $1 "\t" $2; n[k]++; if (!(k in ex)) ex[k] = $3 }
    END { for (k in n) { split(k, p, "\t"); printf "%-16s %4d  %s\n%22s%s\n", p[1], n[k], p[2], "", ex[k] } }'
}

command="${1:-build}"
shift || true
case "$command" in
  build) build_all ;;
  smoke) build_all && smoke "$@" ;;
  long) build_all && long "$@" ;;
  triage) triage ;;
  -h | --help | help) usage ;;
  *) usage ;;
esac
