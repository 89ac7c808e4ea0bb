// Compiling a generated script of about 1 MiB of ordinary statements.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "Script/Script.h"

namespace {

// Times how long a generated script takes to compile, once into a component built anew for each
// iteration and once into a single component that is reused. Both benchmarks draw on the same
// generator, which cycles through six statement shapes until the text reaches the requested size,
// so their figures can be compared. The function library is attached before compiling and outlives
// the loop in both. Throughput is reported as bytes of script text.
std::string GenerateScript(size_t bytes) {
    std::string text = "CONST LIMIT = 100;\r\n";
    for (int i = 0; text.size() < bytes; ++i) {
        // Names repeat after fifty while the literal in case 0 keeps growing: i = 54 gives "X4 :=
        // X4 + 54 * (Y - 3);".
        const std::string n = std::to_string(i % 50);
        switch (i % 6) {
            case 0: text += "X" + n + " := X" + n + " + " + std::to_string(i) + " * (Y - 3);\r\n"; break;
            case 1: text += "IF X" + n + " > LIMIT THEN S := COPY(S, 1, 10) ELSE S := S + 'abc';\r\n"; break;
            case 2: text += "FOR I := 1 TO 10 DO A[I] := I * 2.5;  // fill\r\n"; break;
            case 3: text += "WHILE K < 10 DO BEGIN INC(K); T := FORMAT('%d', K) END;\r\n"; break;
            case 4: text += "{ a comment } B := (X" + n + " <> 0) AND NOT (Y >= $1F);\r\n"; break;
            default: text += "REPEAT DEC(K) UNTIL K <= 0; Z := POS('b', 'abc') - LENGTH(S);\r\n"; break;
        }
    }
    return text;
}

// A fresh component each time: what a host pays to compile a text, without
// releasing an earlier tree.
void BM_Compile1MiB(benchmark::State& state) {
    const std::string text = GenerateScript(1 << 20);
    Script::TFuncs library;
    for (auto _ : state) {
        state.PauseTiming();
        auto script = std::make_unique<Script::TScript>();
        script->SetFunctions(&library);
        script->SetText(text);
        state.ResumeTiming();
        script->Compile();
        // Destroying the tree stays off the clock; timing resumes afterwards because the next
        // iteration begins by pausing it again.
        state.PauseTiming();
        script.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Compile1MiB)->Unit(benchmark::kMillisecond);

// Compiling the same component again also releases the previous tree.
void BM_Recompile1MiB(benchmark::State& state) {
    const std::string text = GenerateScript(1 << 20);
    Script::TFuncs library;
    Script::TScript script;
    script.SetFunctions(&library);
    for (auto _ : state) {
        script.SetText(text);
        script.Compile();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Recompile1MiB)->Unit(benchmark::kMillisecond);

}  // namespace
