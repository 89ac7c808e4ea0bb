// The interpreter's inner loop: FOR I := 1 TO 1000000 DO S := S + I, as a
// tree built by hand and as a compiled script.

#include <benchmark/benchmark.h>

#include <memory>

#include "Script/Script.h"

using namespace Script;

namespace {

constexpr int kPasses = 1000000;

std::unique_ptr<TFuncExpr> HandBuiltLoop(TScript& s) {
    auto call = [&](const char* name) {
        return std::make_unique<TFuncExpr>(s.Functions()->GetFunctionShared(name), -1);
    };
    auto var = [&](const char* name) { return std::make_unique<TVarExpr>(s.GetVariable(name), -1); };
    auto num = [](int v) { return std::make_unique<TConstExpr>(fw::VarFromInt(v), -1); };
    auto sum = call("+");
    sum->AddArg(var("S"));
    sum->AddArg(var("I"));
    auto set = call("SET");
    set->AddArg(var("S"));
    set->AddArg(std::move(sum));
    auto loop = call("FOR");
    loop->AddArg(var("I"));
    loop->AddArg(num(1));
    loop->AddArg(num(kPasses));
    loop->AddArg(num(1));
    loop->AddArg(std::move(set));
    return loop;
}

void BM_HandBuiltForLoop(benchmark::State& state) {
    TFuncs library;
    TScript script;
    script.SetFunctions(&library);
    auto loop = HandBuiltLoop(script);
    for (auto _ : state) {
        // Without this reset each iteration would go on adding to the previous sum; the compiled
        // script does the same with "S := 0".
        script.SetVar("S", fw::VarFromInt(0));
        fw::Variant scratch;
        loop->Eval(scratch);
        benchmark::DoNotOptimize(scratch);
    }
    state.SetItemsProcessed(state.iterations() * kPasses);
    // The inverted rate is elapsed time per pass: 10 iterations in 0.5 s are 10,000,000 passes, or
    // 50 ns each.
    state.counters["ns_per_pass"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kPasses, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HandBuiltForLoop)->Unit(benchmark::kMillisecond);

void BM_CompiledForLoop(benchmark::State& state) {
    TFuncs library;
    TScript script;
    script.SetFunctions(&library);
    // The upper bound repeats kPasses as a literal, so the two must change together or the
    // per-pass figure is wrong.
    script.SetText("S := 0; FOR I := 1 TO 1000000 DO S := S + I");
    script.Compile();
    for (auto _ : state) script.Execute();
    state.SetItemsProcessed(state.iterations() * kPasses);
    state.counters["ns_per_pass"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kPasses, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompiledForLoop)->Unit(benchmark::kMillisecond);

}  // namespace
