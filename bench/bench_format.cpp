// Costs of the text formatting routines that scripts call in loops.

#include <benchmark/benchmark.h>

#include "Script/framework/DateTime.h"
#include "Script/framework/Format.h"
#include "Script/framework/SysUtils.h"

namespace {

// Times the framework's text formatting one call per iteration: integers with strings, a padded
// integer, fixed decimals, shortest-form floats and a date. Results pass through DoNotOptimize so
// that the compiler cannot drop the calls.
void BM_FormatIntAndString(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        std::string s = fw::Format("%d-%s", {i++, "x"});
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FormatIntAndString);

void BM_FormatPieceOfScriptFormat(benchmark::State& state) {
    // FORMAT hands Format one piece and one argument at a time.
    int i = 0;
    for (auto _ : state) {
        std::string s = fw::Format("Item %5d ", {i++});
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FormatPieceOfScriptFormat);

void BM_FormatFixed(benchmark::State& state) {
    double x = 1234.5678;
    for (auto _ : state) {
        std::string s = fw::Format("%.2f", {x});
        benchmark::DoNotOptimize(s);
        // A quarter is exact in binary, so the argument changes on each pass while keeping its
        // magnitude for a long time.
        x += 0.25;
    }
}
BENCHMARK(BM_FormatFixed);

void BM_FloatToStr(benchmark::State& state) {
    double x = 0.1;
    for (auto _ : state) {
        std::string s = fw::FloatToStr(x);
        benchmark::DoNotOptimize(s);
        x += 1.0 / 3;
    }
}
BENCHMARK(BM_FloatToStr);

void BM_FormatDateTime(benchmark::State& state) {
    // Date and time add up to one number, 5 March 2024 14:07:09.045, computed outside the loop so
    // that only formatting is timed.
    const double dt = fw::EncodeDate(2024, 3, 5) + fw::EncodeTime(14, 7, 9, 45);
    for (auto _ : state) {
        std::string s = fw::FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", dt);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_FormatDateTime);

}  // namespace
