#!/usr/bin/env bash
# Runs each workload of the suite in this language (tscript) and in Lua 5.4
# side by side and prints, per workload, the median CPU seconds of both, the
# ratio tscript/lua and, at the end, the geomean of the ratios.
#
#   bench/suite/run.sh [--rounds N] [WORKLOAD ...]
#   bench/suite/run.sh --callgrind [--annotate] [WORKLOAD ...]
#
# The two programs of a workload run in turn, the order swapped every round,
# so that a machine whose speed drifts slows both alike; the ratio quoted is
# the median of the per-round ratios, and beside it the ratio of the fastest
# runs, which a busy machine disturbs least. Both must print the same checksum.
#
# --callgrind counts instructions with valgrind instead, at the reduced size
# that each file names in its "callgrind:" comment, less what an empty
# program costs; for a noisy machine. --annotate also prints, per workload,
# the functions tscript spends its instructions in.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
suite=$root/bench/suite
build=$root/build/default
out=$build/bench-suite

rounds=5 mode=time annotate=0
names=()
while (($#)); do
  case "$1" in
    --rounds) rounds="${2:?--rounds needs a number}"; shift 2 ;;
    --callgrind) mode=callgrind; shift ;;
    --annotate) annotate=1; shift ;;
    -h | --help) sed -n '2,17p' "$0"; exit 0 ;;
    -*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    *) names+=("$1"); shift ;;
  esac
done
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "run.sh: --rounds wants a positive number" >&2; exit 2; }

extra=(lua5.4 liblua5.4-dev)
[[ $mode == callgrind ]] && extra+=(valgrind)
scripts/setup.sh "${extra[@]}"
cmake --preset default >/dev/null
cmake --build --preset default --target tscript bench_host_script bench_host_lua >/dev/null

if ((${#names[@]} == 0)); then
  for f in "$suite"/*.tsc; do names+=("$(basename "$f" .tsc)"); done
fi
for n in "${names[@]}"; do
  [[ -f $suite/$n.tsc && -f $suite/$n.lua ]] || { echo "run.sh: no workload $n (.tsc and .lua)" >&2; exit 2; }
done

# The two commands of workload $1 with its files in directory $2: host_*
# workloads call a host function, so they run in the suite's own hosts.
commands() {
  if [[ $1 == host_* ]]; then
    tsc=("$build/bench/suite/host/bench_host_script" "$2/$1.tsc")
    lua=("$build/bench/suite/host/bench_host_lua" "$2/$1.lua")
  else
    tsc=("$build/tools/tscript/tscript" run "$2/$1.tsc")
    lua=(lua5.4 "$2/$1.lua")
  fi
}

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
geomean() { awk '{ s += log($1); n++ } END { if (n) printf "%.2f", exp(s / n) }'; }

# Runs a command with its output thrown away and prints its user+sys seconds.
timed() {
  local TIMEFORMAT='%U %S' t
  t=$({ time "$@" >/dev/null 2>&1; } 2>&1) || { echo "run.sh: failed: $*" >&2; return 1; }
  awk '{ printf "%.3f\n", $1 + $2 }' <<<"$t"
}

# Checks that both commands print the same checksum; prints it.
same_checksum() {
  local a b
  a=$("${tsc[@]}") || { echo "run.sh: $1: tscript failed" >&2; return 1; }
  b=$("${lua[@]}") || { echo "run.sh: $1: lua failed" >&2; return 1; }
  if [[ $a != "$b" ]]; then
    echo "run.sh: $1: checksums differ: tscript $a, lua $b" >&2
    return 1
  fi
  echo "$a"
}

run_times() {
  local ratios=() best_ratios=() n r sum ratio best lua_s tsc_s
  printf '%-14s %9s %10s %7s %10s  %s\n' workload "lua s" "tscript s" ratio "min ratio" checksum
  for n in "${names[@]}"; do
    commands "$n" "$suite"
    sum=$(same_checksum "$n")   # also the warm-up
    lua_s=() tsc_s=()
    for ((r = 0; r < rounds; r++)); do
      if ((r % 2 == 0)); then
        lua_s+=("$(timed "${lua[@]}")") tsc_s+=("$(timed "${tsc[@]}")")
      else
        tsc_s+=("$(timed "${tsc[@]}")") lua_s+=("$(timed "${lua[@]}")")
      fi
    done
    ratio=$(paste <(printf '%s\n' "${tsc_s[@]}") <(printf '%s\n' "${lua_s[@]}") |
      awk '{ print ($2 > 0 ? $1 / $2 : 0) }' | median)
    best=$(awk -v t="$(printf '%s\n' "${tsc_s[@]}" | sort -g | head -n 1)" \
      -v l="$(printf '%s\n' "${lua_s[@]}" | sort -g | head -n 1)" 'BEGIN { print (l > 0 ? t / l : 0) }')
    printf '%-14s %9.3f %10.3f %7.2f %10.2f  %s\n' "$n" \
      "$(printf '%s\n' "${lua_s[@]}" | median)" "$(printf '%s\n' "${tsc_s[@]}" | median)" \
      "$ratio" "$best" "$sum"
    ratios+=("$ratio") best_ratios+=("$best")
  done
  echo "geomean ratio tscript/lua: $(printf '%s\n' "${ratios[@]}" | geomean)" \
    "(of the fastest runs: $(printf '%s\n' "${best_ratios[@]}" | geomean))" \
    "over ${#names[@]} workloads, $rounds interleaved rounds of user+sys CPU time"
}

# Instructions that callgrind counts for a command, its output in $1.out.
instructions() {
  local file=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file="$file" "$@" >"$file.out" 2>"$file.log" ||
    { echo "run.sh: failed under valgrind: $* (see $file.log)" >&2; return 1; }
  awk '/^summary:/ { print $2 }' "$file"
}

# The workload at its reduced size: the number in "callgrind: M" replaces N.
reduce() { sed -E 's/(N = )[0-9]+(.*callgrind: )([0-9]+)/\1\3\2\3/' "$1"; }
reduced_size() { sed -nE 's/.*callgrind: ([0-9]+).*/\1/p' "$1" | head -n 1; }

# The 25 functions with the most instructions of their own, code inlined from
# headers counted with the function it was inlined into.
top_functions() {
  callgrind_annotate --inclusive=no --auto=no "$1" 2>/dev/null | awk '
    /PROGRAM TOTALS/ { gsub(",", "", $1); total = $1 }
    /^ *[0-9,]+ +\( *[0-9.]+%\) +[^ ]/ && !/PROGRAM TOTALS/ {
      ir = $1; gsub(",", "", ir)
      fn = $0; sub(/^ *[0-9,]+ +\( *[0-9.]+%\) +/, "", fn)
      sub(/^[^:]*:/, "", fn); sub(/ \[[^]]*\]$/, "", fn); sub(/\x27[0-9]+$/, "", fn)
      own[fn] += ir
    }
    END {
      printf "%14s %6s  %s\n", "own Ir", "%", "function"
      for (fn in own) printf "%14d %6.2f  %s\n", own[fn], total ? 100 * own[fn] / total : 0, fn
    }' | { IFS= read -r head; echo "$head"; sort -k1,1nr | head -n 25; }
}

run_callgrind() {
  local dir=$out/callgrind ratios=() n size base_t base_l it il net_t net_l
  mkdir -p "$dir"
  : >"$dir/empty.tsc"
  : >"$dir/empty.lua"
  local -A base
  commands empty "$dir"
  base[tscript]=$(instructions "$dir/empty.tscript" "${tsc[@]}")
  base[lua]=$(instructions "$dir/empty.lua5.4" "${lua[@]}")
  commands host_empty "$dir"
  cp "$dir/empty.tsc" "$dir/host_empty.tsc"
  cp "$dir/empty.lua" "$dir/host_empty.lua"
  base[host_tscript]=$(instructions "$dir/host_empty.tscript" "${tsc[@]}")
  base[host_lua]=$(instructions "$dir/host_empty.lua5.4" "${lua[@]}")

  printf '%-14s %8s %12s %14s %7s %9s %13s\n' workload N "lua Ir" "tscript Ir" ratio "lua Ir/N" "tscript Ir/N"
  for n in "${names[@]}"; do
    size=$(reduced_size "$suite/$n.tsc")
    [[ -n $size && $size == "$(reduced_size "$suite/$n.lua")" ]] ||
      { echo "run.sh: $n: the .tsc and .lua name different reduced sizes" >&2; return 1; }
    reduce "$suite/$n.tsc" >"$dir/$n.tsc"
    reduce "$suite/$n.lua" >"$dir/$n.lua"
    commands "$n" "$dir"
    it=$(instructions "$dir/$n.tscript" "${tsc[@]}")
    il=$(instructions "$dir/$n.lua5.4" "${lua[@]}")
    if ! cmp -s "$dir/$n.tscript.out" "$dir/$n.lua5.4.out"; then
      echo "run.sh: $n: checksums differ under callgrind" >&2
      return 1
    fi
    if [[ $n == host_* ]]; then base_t=${base[host_tscript]} base_l=${base[host_lua]}; else base_t=${base[tscript]} base_l=${base[lua]}; fi
    net_t=$((it - base_t)) net_l=$((il - base_l))
    ratios+=("$(awk -v t="$net_t" -v l="$net_l" 'BEGIN { print t / l }')")
    awk -v n="$n" -v s="$size" -v t="$net_t" -v l="$net_l" \
      'BEGIN { printf "%-14s %8d %12d %14d %7.2f %9.1f %13.1f\n", n, s, l, t, t / l, l / s, t / s }'
    top_functions "$dir/$n.tscript" >"$dir/$n.tscript.annotate"
  done
  echo "geomean ratio tscript/lua: $(printf '%s\n' "${ratios[@]}" | geomean) over ${#names[@]} workloads" \
    "(instructions less an empty program's: tscript ${base[tscript]}, lua ${base[lua]})"
  echo "callgrind files: $dir (NAME.tscript, NAME.lua5.4; NAME.tscript.annotate: top functions)"
  if ((annotate)); then
    for n in "${names[@]}"; do
      echo
      echo "== $n: tscript, functions by own instructions"
      cat "$dir/$n.tscript.annotate"
    done
  fi
}

if [[ $mode == callgrind ]]; then run_callgrind; else run_times; fi
