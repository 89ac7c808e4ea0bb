// Running out of memory at every point: for each script below, and for the
// host's set-up of the components itself, allocation N is made to fail for
// N = 1, 2, ... until a run completes untouched, once failing that one
// allocation only (transient) and once failing every allocation from it on
// (persistent). Each time the outcome must be the clean one or a documented
// error, never a wrong result reported as success, and with memory back the
// same objects must compile and run the script to the clean outcome.
// LeakSanitizer checks at exit that nothing was lost on the way.
//
// The loop is quadratic in a script's allocations, so by default it tries
// the first points and then a sample spread over the rest; with
// SCRIPT_OOM_FULL=1 in the environment it tries every point
// (scripts/oom.sh).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "FailingAllocator.h"
#include "Script/Script.h"

namespace {

using namespace Script;

// Every file of examples/*.tsc, with line breaks as CR LF as a memo has them.
std::vector<std::pair<std::string, std::string>> ExampleScripts() {
    std::vector<std::pair<std::string, std::string>> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(SCRIPT_SOURCE_DIR "/examples")) {
        if (entry.path().extension() != ".tsc") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line, text;
        bool first = true;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!first) text += "\r\n";
            text += line;
            first = false;
        }
        scripts.emplace_back(entry.path().filename().string(), text);
    }
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

// The library a script of this test runs on: the built-ins, output and
// input functions through TFunc, and host functions made with Bind.
struct THost {
    std::string output;
    int linesRead = 0;
    TFuncs funcs;
    TFunc write, writeln, readln;
    TBinding twice, join, sum;

    THost() {
        write.SetDeclaration("WRITE(ALL OPEN)");
        write.SetOnEval([this](TArgList& args) { output += Join(args); });
        write.SetFuncs(&funcs);
        writeln.SetDeclaration("WRITELN(ALL OPEN)");
        writeln.SetOnEval([this](TArgList& args) { output += Join(args) + "\n"; });
        writeln.SetFuncs(&funcs);
        readln.SetDeclaration("READLN(): STRING");
        // The names of examples/greet.input, then the end of the input.
        readln.SetOnEval([this](TArgList&, fw::Variant& result) {
            static const char* const kLines[] = {"Ada", "Grace", "Edsger"};
            result = fw::VarFromLStr(linesRead < 3 ? kLines[linesRead] : "");
            ++linesRead;
        });
        readln.SetFuncs(&funcs);
        twice = Bind(funcs, "Twice", [](int x) { return 2 * x; });
        join = Bind(funcs, "Joined", [](const std::string& a, std::string_view b) { return a + "/" + std::string(b); });
        sum = Bind(funcs, "Total", [](const std::vector<double>& xs) {
            double s = 0;
            for (double x : xs) s += x;
            return s;
        });
    }

    static std::string Join(TArgList& args) {
        std::string text;
        for (int i = 0; i < args.GetCount(); ++i) text += fw::VarToStr(args.Value(i));
        return text;
    }
};

// What a run left: the output, then every variable with its value, or the
// message of the error that ended it.
std::string ValueText(const fw::Variant& v) {
    if (v.IsEmpty()) return "<empty>";
    if (v.IsArray()) {
        std::string text = "[";
        for (int i = 0; i < fw::VarArrayHighBound(v, 1) + 1; ++i) text += (i ? ", " : "") + ValueText(fw::VarArrayGet(v, i));
        return text + "]";
    }
    return fw::VarToStr(v);
}

std::string Outcome(THost& host, TScript& script) {
    std::string text = host.output;
    for (TVariable* variable : script.Variables()) text += "\n" + variable->Name + "=" + ValueText(variable->Value);
    return text;
}

struct TCase {
    std::string name;
    std::string text;
    // A run of a nested script: the host function RERUN compiles and runs
    // another script on the same library.
    bool nested = false;
};

std::vector<TCase> Cases() {
    std::vector<TCase> cases;
    for (auto& [name, text] : ExampleScripts()) cases.push_back({name, text});
    std::string packed;
    for (int i = 0; i < 60; ++i)
        packed += "A" + std::to_string(i) + " := COPY('abcdefgh', 2, " + std::to_string(i % 5) + ") + FORMAT('%d', " +
                  std::to_string(i) + ");\r\n";
    packed += "RESULT := A59";
    cases.insert(cases.end(), {
        {"strings", "S := 'abc'; T := S + S + IntToStr(StrToInt('42')); P := POS('ca', T); INSERT('xy', T, 2); "
                    "DELETE(T, 1, 1); RESULT := COPY(T, 2, 4) + IntToStr(LENGTH(T) + P)"},
        {"arrays", "ARRAY(A, 3); A[0] := 1; A[1] := 'two'; A[2] := 3.5; B := A; B[0] := 9; ARRAY(B, 5); "
                   "RESULT := LENGTH(A) + B[0] + LENGTH(B)"},
        {"nested arrays", "ARRAY(A, 2); ARRAY(B, 2); B[1] := 'x'; A[0] := B; A[1] := A; C := A[1]; "
                          "D := C[0]; RESULT := A"},
        {"format", "RESULT := FORMAT('%d|%5.2f|%s|%x|%-4d|', 42, 3.14159, 'str', 255, 7) + "
                   "FORMATDATETIME('yyyy-mm-dd hh:nn', 36526.5)"},
        {"host functions", "RESULT := Twice(21) + Total(1, 2.5, 3); S := Joined('a', 'b'); WRITELN(S, RESULT)"},
        {"const", "CONST A = 5; CONST B = 'text'; CONST C = 2.5; RESULT := A * C; S := B"},
        {"compile error", "CONST A = 5; X := 1; Y := (X + "},
        {"runtime error", "X := 'a'; ARRAY(Y, 2); RESULT := 1; Z := Y[5]"},
        {"packed", packed},
        {"nested run", "RESULT := RERUN('R := 20; RESULT := R + 1') + 1", true},
    });
    return cases;
}

// One attempt: what the run gave, or the message of what it raised, marked
// by where it came from.
struct TAttempt {
    std::string outcome;
    bool failed = false;
};

TAttempt Attempt(const std::function<std::string()>& body) {
    try {
        return {body(), false};
    } catch (const EScriptError& e) {
        oom::Disarm();
        return {"EScriptError: " + e.Message(), true};
    } catch (const fw::Exception& e) {
        oom::Disarm();
        return {"Exception: " + e.Message(), true};
    } catch (const std::bad_alloc&) {
        oom::Disarm();
        return {"bad_alloc", true};
    }
}

// The errors a host may see when memory runs out: a failure of the
// framework's containers while it sets up or compiles (std::bad_alloc,
// passed on as any other exception is), or the run's abort.
bool IsDocumentedFailure(const std::string& outcome, bool executing) {
    if (outcome == "bad_alloc") return !executing;
    return outcome.starts_with("EScriptError: Runtimeerror: Out of memory [Position ");
}

// The points to try: all when asked, else the first 64 and a sample of the
// rest, about 200 in all, the last point always among them.
std::vector<uint64_t> Points(uint64_t total) {
    std::vector<uint64_t> points;
    const char* full = std::getenv("SCRIPT_OOM_FULL");
    const uint64_t step = full && *full == '1' ? 1 : std::max<uint64_t>(1, total / 200);
    for (uint64_t n = 1; n <= total; n += n <= 64 ? 1 : step) points.push_back(n);
    if (points.empty() || points.back() != total) points.push_back(total);
    return points;
}

class TScriptRun {
public:
    explicit TScriptRun(const TCase& c) {
        script_.SetFunctions(&host_.funcs);
        script_.SetText(c.text);
        if (c.nested) {
            rerun_ = Bind(host_.funcs, "RERUN", [this](const std::string& text) {
                TScript inner(host_.funcs, text);
                inner.Execute();
                return inner.GetVar<int>("RESULT");
            });
        }
    }

    // Compile and run; the outcome, or what raised. A compile that fails
    // must leave the data items as they were.
    TAttempt Run(bool& executing) {
        executing = false;
        host_.output.clear();
        host_.linesRead = 0;
        const std::string itemsBefore = ItemsText();
        TAttempt attempt = Attempt([&] {
            script_.Compile();
            executing = true;
            script_.Execute();
            oom::Disarm();  // what the test reads is no part of the run
            return Outcome(host_, script_);
        });
        if (attempt.failed && !executing && ItemsText() != itemsBefore)
            attempt.outcome += " (the data items changed: " + ItemsText() + ")";
        return attempt;
    }

private:
    // The constants a compile keeps, in order; a compile removes every
    // variable before it begins.
    std::string ItemsText() const {
        oom::TPause pause;
        std::string text;
        for (int i = 0; i < script_.DataItemCount(); ++i)
            if (script_.DataItems(i)->AsConstant()) text += script_.DataItems(i)->Name + " ";
        return text;
    }

    THost host_;
    TScript script_;
    TBinding rerun_;
};

// Points tried, for the summary each test prints.
uint64_t gPointsTried = 0;

void CheckScript(const TCase& c, oom::TMode mode) {
    std::string clean;
    uint64_t total = 0;
    {
        bool executing = false;
        TScriptRun(c).Run(executing);  // a first run fills what the process keeps
        TScriptRun run(c);
        oom::Arm(UINT64_MAX, oom::TMode::Transient);
        const TAttempt reference = run.Run(executing);
        total = oom::Count();
        clean = reference.outcome;
    }
    for (uint64_t n : Points(total)) {
        // Fresh objects: a failure while one grows for the first time is
        // the one to find.
        ++gPointsTried;
        TScriptRun run(c);
        bool executing = false;
        oom::Arm(n, mode);
        const TAttempt attempt = run.Run(executing);
        oom::Disarm();
        if (attempt.outcome != clean) {
            ASSERT_TRUE(attempt.failed && IsDocumentedFailure(attempt.outcome, executing))
                << c.name << ", allocation " << n << " failed: " << attempt.outcome << "\nclean: " << clean;
        }
        const TAttempt again = run.Run(executing);
        ASSERT_EQ(again.outcome, clean) << c.name << ", again after allocation " << n << " failed";
    }
}

// The host's own set-up: a library, TFunc and Bind functions on it, a
// script attached and run, every component destroyed in some order.
std::string SetUpAndRun() {
    auto funcs = std::make_unique<TFuncs>();
    auto func = std::make_unique<TFunc>();
    func->SetDeclaration("Half(INTEGER): INTEGER");
    func->SetOnEval([](TArgList& args, fw::Variant& result) { result = fw::VarFromInt(args.Int(0) / 2); });
    func->SetFuncs(funcs.get());
    TBinding twice = Bind(*funcs, "Twice", [](int x) { return 2 * x; });
    auto script = std::make_unique<TScript>();
    script->SetFunctions(funcs.get());
    script->SetText("RESULT := Twice(Half(10))");
    script->Execute();
    std::string result;
    {
        oom::TPause pause;
        result = fw::VarToStr(script->GetScriptResult());
    }
    // The library goes first: the others must forget it, not follow it.
    funcs.reset();
    twice.Reset();
    func.reset();
    script.reset();
    return result;
}

void CheckSetUp(oom::TMode mode) {
    SetUpAndRun();
    oom::Arm(UINT64_MAX, oom::TMode::Transient);
    const std::string clean = SetUpAndRun();
    const uint64_t total = oom::Disarm();
    for (uint64_t n : Points(total)) {
        ++gPointsTried;
        oom::Arm(n, mode);
        const TAttempt attempt = Attempt(SetUpAndRun);
        oom::Disarm();
        if (attempt.outcome != clean) {
            ASSERT_TRUE(attempt.failed &&
                        (attempt.outcome == "bad_alloc" || IsDocumentedFailure(attempt.outcome, true)))
                << "set-up, allocation " << n << " failed: " << attempt.outcome;
        }
        ASSERT_EQ(Attempt(SetUpAndRun).outcome, clean) << "set-up again after allocation " << n << " failed";
    }
}

class AllocationFailure : public testing::TestWithParam<oom::TMode> {
protected:
    void SetUp() override { gPointsTried = 0; }
    void TearDown() override { std::printf("allocation failures injected: %llu\n", (unsigned long long)gPointsTried); }
};

TEST_P(AllocationFailure, EveryScriptEndsCleanOrWithADocumentedError) {
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        CheckScript(c, GetParam());
        if (HasFatalFailure()) return;
    }
}

TEST_P(AllocationFailure, HostSetUpEndsCleanOrRaises) { CheckSetUp(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Modes, AllocationFailure,
                         testing::Values(oom::TMode::Transient, oom::TMode::Persistent),
                         [](const auto& info) {
                             return info.param == oom::TMode::Transient ? "Transient" : "Persistent";
                         });

}  // namespace
