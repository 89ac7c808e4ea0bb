// Tokenize throughput on about 1 MiB of ordinary script text.

#include <benchmark/benchmark.h>

#include <string>

#include "Script/tokenizer/Tokenizer.h"

namespace {

// Measures tokenizing of a generated script, once into an empty list and once into a list that
// already holds a leading token, as compiling does. The text is made before timing starts from
// numbered blocks that mix comments, numbers, strings with doubled quotes, character codes and
// keywords. Each iteration builds and destroys its own list, so that cost is part of the result.
std::string MakeScript(size_t target) {
    std::string s = "CONST Limit = 1000;\r\nCONST Mask = $00FF;\r\nBEGIN\r\n";
    // The size is tested only between blocks, so the last block is complete and the text runs
    // somewhat past the target.
    for (int n = 0; s.size() < target; ++n) {
        const std::string k = std::to_string(n);
        s += "  { block " + k + " }\r\n";
        s += "  Total := Total + Values[" + k + " MOD 16] * 2.5e-1;  // running sum\r\n";
        s += "  IF (Total >= Limit) AND NOT Done THEN\r\n";
        s += "    Message := 'Limit reached at ' + IntToStr(" + k + ") + #13#10\r\n";
        s += "  ELSE\r\n";
        s += "    Count := Count - 1;\r\n";
        s += "  WHILE Count <> 0 DO Count := Count DIV 2;\r\n";
        s += "  FOR Index := 1 TO 10 DO\r\n";
        s += "    Values[Index] := Sqrt(Index) + 3.14159;\r\n";
        s += "  Name := 'it''s item ' + Copy(Name, 1, 8);\r\n";
    }
    s += "END\r\n";
    return s;
}

void BM_Tokenize(benchmark::State& state) {
    const std::string script = MakeScript(1u << 20);
    // Keeps the count from the latest iteration; the text does not change, so one run's count
    // stands for them all.
    size_t tokens = 0;
    for (auto _ : state) {
        Script::TTokenList list;
        Script::Tokenize(script, list);
        tokens = list.Count();
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(script.size()));
    state.counters["tokens"] = static_cast<double>(tokens);
    // Scaled by the iterations before the division by time: 200,000 tokens over 10 iterations in
    // 0.1 s give 20,000,000 per second.
    state.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Tokenize)->Unit(benchmark::kMillisecond);

// What compiling does with the list: the synthetic SCRIPT token, then the
// text's tokens.
void BM_TokenizeForCompile(benchmark::State& state) {
    const std::string script = MakeScript(1u << 20);
    for (auto _ : state) {
        Script::TTokenList list;
        list.Add(Script::TToken(Script::ttBEZ, "SCRIPT", -1));
        Script::Tokenize(script, list);
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(script.size()));
}
BENCHMARK(BM_TokenizeForCompile)->Unit(benchmark::kMillisecond);

}  // namespace
