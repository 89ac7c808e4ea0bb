// A loop of text functions: FORMAT, LENGTH and POS through the whole call
// protocol, one pass per loop iteration.

#include <benchmark/benchmark.h>

#include <stdexcept>

#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "Script/framework/Variant.h"

namespace {

constexpr int kPasses = 100000;

void BM_FormatCopyPosLength(benchmark::State& state) {
    Script::TFuncs lib;
    Script::TScript script;
    script.SetFunctions(&lib);
    script.SetText(
        "N := 0;\r\n"
        "FOR I := 1 TO 100000 DO BEGIN\r\n"
        "  S := FORMAT('%d-%s', I, 'x');\r\n"
        "  N := N + LENGTH(S) + POS('-', S)\r\n"
        "END;\r\n"
        "RESULT := COPY(S, 1, 6)");
    script.Compile();
    for (auto _ : state) {
        script.Execute();
        benchmark::DoNotOptimize(script.GetVar("N"));
    }
    // Sum over I of (digits(I) + 2) + (digits(I) + 1).
    const fw::Variant n = script.GetVar("N");
    if (n.Type() != fw::varInteger || n.IntValue() != 1277790)
        state.SkipWithError("the loop computed a wrong N");
    state.SetItemsProcessed(state.iterations() * kPasses);
    state.counters["ns_per_pass"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kPasses,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FormatCopyPosLength)->Unit(benchmark::kMillisecond);

}  // namespace
