#!/usr/bin/env bash
# Compiles the same generated text with tscript (check) and with luac5.4 -p,
# in turn for a number of rounds, and prints the median wall seconds of both,
# the median of the per-round ratios, and tscript's peak memory per byte of
# text beyond what it takes for an empty script.
#
#   bench/compile/run.sh [--rounds N] [--bytes N]
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build=$root/build/default
out=$build/bench-compile
rounds=5 bytes=10000000
while (($#)); do
  case "$1" in
    --rounds) rounds="${2:?--rounds needs a number}"; shift 2 ;;
    --bytes) bytes="${2:?--bytes needs a number}"; shift 2 ;;
    -h | --help) sed -n '2,7p' "$0"; exit 0 ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
command -v luac5.4 >/dev/null || { echo "run.sh: needs luac5.4 (apt-get install lua5.4)" >&2; exit 2; }
tscript=$build/tools/tscript/tscript
[[ -x $tscript ]] || { echo "run.sh: build tscript first (scripts/test.sh default)" >&2; exit 2; }
mkdir -p "$out"
python3 "$root/bench/compile/generate.py" "$bytes" "$out/text"
: >"$out/empty.tsc"

# Wall seconds and peak kilobytes of one run, from /usr/bin/time.
measure() {
  /usr/bin/time -f '%e %M' "$@" 2>&1 >/dev/null | tail -1
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

ts=() lua=() ratio=() mem=()
base=$(measure "$tscript" check "$out/empty.tsc" | cut -d' ' -f2)
for ((r = 0; r < rounds; r++)); do
  if ((r % 2)); then
    b=$(measure luac5.4 -p "$out/text.lua"); a=$(measure "$tscript" check "$out/text.tsc")
  else
    a=$(measure "$tscript" check "$out/text.tsc"); b=$(measure luac5.4 -p "$out/text.lua")
  fi
  ts+=("${a% *}") lua+=("${b% *}") mem+=("${a#* }")
  ratio+=("$(awk -v x="${a% *}" -v y="${b% *}" 'BEGIN {printf "%.3f", x / y}')")
done
size=$(stat -c %s "$out/text.tsc")
printf 'text           %d bytes\n' "$size"
printf 'tscript check  %s s\n' "$(printf '%s\n' "${ts[@]}" | median)"
printf 'luac5.4 -p     %s s\n' "$(printf '%s\n' "${lua[@]}" | median)"
printf 'ratio          %s\n' "$(printf '%s\n' "${ratio[@]}" | median)"
peak=$(printf '%s\n' "${mem[@]}" | median)
printf 'memory         %s bytes per byte of text (peak %s KiB, empty script %s KiB)\n' \
  "$(awk -v p="$peak" -v e="$base" -v n="$size" 'BEGIN {printf "%.1f", (p - e) * 1024 / n}')" "$peak" "$base"
