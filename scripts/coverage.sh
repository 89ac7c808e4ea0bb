#!/usr/bin/env bash
# Builds the coverage preset (GCC's --coverage), runs every test and prints
# the line and branch coverage of src/ per folder and in total.
#
#   scripts/coverage.sh                 build, test, report
#   scripts/coverage.sh --files         ... with a line per file
#   scripts/coverage.sh --untaken [PATH...]
#                                       ... and the lines whose branches were never
#                                       taken, in the folders or files named
#                                       (relative to src/Script, e.g. core errors)
#
# The counts start afresh each time. A failing test does not stop the
# report; the script then exits 1 after it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/coverage
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
case "${1:-}" in -h | --help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
scripts/setup.sh
cmake --preset coverage >/dev/null
# Counts from zero, before the build too: its test discovery runs the test
# programs, and counts of objects since rebuilt would not merge.
[ -d "$build" ] && find "$build" -name '*.gcda' -delete
cmake --build --preset coverage --parallel "$jobs"
find "$build" -name '*.gcda' -delete
status=0
ctest --preset coverage --parallel "${CTEST_PARALLEL_LEVEL:-$jobs}" >"$build/ctest.log" 2>&1 || status=1
tail -n 3 "$build/ctest.log"
[ "$status" -eq 0 ] || grep -A 50 'The following tests FAILED' "$build/ctest.log" | grep -E '^\s+[0-9]+ - ' || true
python3 scripts/coverage_report.py "$build" . "$@"
exit "$status"
