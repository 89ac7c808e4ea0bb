// Compile reads a text's tokens piecewise, a window at a time, yet every
// error comes as if the whole text had been tokenized before it was read.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Script/components/Func.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Application.h"
#include "Script/tokenizer/Tokenizer.h"
#include "support/Trees.h"

using namespace Script;
using namespace testing_support;

namespace {

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The syntax error's message (without the position it quotes) and
// position, or "ok".
std::pair<std::string, int32_t> CompileOutcome(Fixture& f, const std::string& text) {
    f.script.SetText(text);
    try {
        f.script.Compile();
    } catch (const ESyntaxError& e) {
        return {e.Message().substr(0, e.Message().find(" [")), e.Position()};
    }
    return {"ok", 0};
}

}  // namespace

// A lexical error far behind a syntax error, a host call in a constant and
// variables to create still wins, and nothing before it has run or been made.
TEST(TokenWindow, ALexicalErrorAnywhereComesFirst) {
    Fixture f;
    int calls = 0;
    TFunc hook;
    hook.SetDeclaration("HOOK(): INTEGER");
    hook.SetOnEval([&](fw::TComponent*, TArgList&, fw::Variant& result) {
        ++calls;
        result = fw::VarFromInt(1);
    });
    hook.SetFuncs(&f.library);
    const int items = f.script.DataItemCount();
    const std::string head = "CONST A = HOOK; X := ;" + Repeat(" Y := 1;", 20000) + " Z := ";
    const auto [message, position] = CompileOutcome(f, head + "#999");
    EXPECT_NE(message.find("999"), std::string::npos) << message;
    EXPECT_EQ(position, static_cast<int32_t>(head.size()) + 5);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(f.script.DataItemCount(), items);
}

// A name read as a value looks past blanks and comments for a "(": wherever
// the window ends, it finds the same, and reports the same.
TEST(TokenWindow, LookingAheadAcrossTheWindowsEdge) {
    Fixture f;
    const std::string tail = "R := Q {a}{b}{c}{d}{e}{f} (1)";
    const auto [alone, alonePosition] = CompileOutcome(f, tail);
    ASSERT_NE(alone, "ok");
    // Each filler statement is six tokens; the window's edge passes through
    // every token of the tail as the filler grows.
    for (int fillers = kTokenChunk / 6 - 4; fillers <= static_cast<int>(kTokenChunk / 6) + 4; ++fillers) {
        const std::string filler = Repeat("X := 1;", fillers);
        const auto [message, position] = CompileOutcome(f, filler + tail);
        EXPECT_EQ(message, alone) << fillers;
        EXPECT_EQ(position, alonePosition + static_cast<int32_t>(filler.size())) << fillers;
    }
    // And a text that compiles reads the same tree across many windows.
    f.script.SetText("X := 0;" + Repeat("X := X {c} + (1);", 3000) + "RESULT := X");
    f.script.Execute();
    EXPECT_EQ(f.script.GetScriptResult().IntValue(), 3000);
    EXPECT_EQ(f.script.Tree()->Args.size(), 3002u);
}

namespace {

// A library with HOOK, a host function that counts its calls.
struct HookedFixture : Fixture {
    int calls = 0;
    TFunc hook;
    HookedFixture() {
        hook.SetDeclaration("HOOK(): INTEGER");
        hook.SetOnEval([this](fw::TComponent*, TArgList&, fw::Variant& result) {
            ++calls;
            result = fw::VarFromInt(1);
        });
        hook.SetFuncs(&library);
    }
};

struct TOutcome {
    std::string message;
    int32_t position = 0;
    int32_t lastPos = 0;
    int items = 0;
    int calls = 0;
    bool operator==(const TOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TOutcome& o) {
    return out << o.message << " @" << o.position << " LastPos " << o.lastPos << ", " << o.items << " items, "
               << o.calls << " calls";
}

TOutcome Compiled(HookedFixture& f, const std::string& text) {
    f.calls = 0;
    f.script.SetText(text);
    TOutcome o{"ok"};
    try {
        f.script.Compile();
    } catch (const EScriptError& e) {
        o.message = e.Message();
        o.position = e.Position();
    }
    o.lastPos = LastPos;
    o.items = f.script.DataItemCount();
    o.calls = f.calls;
    return o;
}

// What compiling gives a text with a lexical error when the whole text is
// tokenized before it is read: the tokenizer's error, with nothing run and
// nothing made.
std::optional<TOutcome> WholeTextLexicalError(const std::string& text, int items) {
    try {
        TTokenizer(text).Check();
    } catch (const ESyntaxError& e) {
        return TOutcome{e.Message(), e.Position(), -1, items, 0};
    }
    return std::nullopt;
}

}  // namespace

// Differential: texts that run host code in a CONST, make variables, break
// off at a syntax error or read to the end, over many token windows, with a
// lexical error put in at random places. Compiling them piecewise gives
// exactly what tokenizing them whole first gives.
TEST(TokenWindow, PiecewiseCompileReportsWhatAWholeTextCheckReports) {
    HookedFixture f;
    const int items = f.script.DataItemCount();
    const std::string filler = Repeat("Y := Y + 1; IF Y > 2 THEN Z := 'a' ELSE Z := Z + 'b';", 300);
    const std::vector<std::string> bases = {
        "CONST A = HOOK; X := A;" + filler,
        "CONST A = 1; CONST B = A + 2; X := B;" + filler,
        "CONST A = 1;" + filler + "CONST C = HOOK;" + filler,
        "X := ;" + filler,
        filler + "X := (1;" + filler,
        filler + "CONST Q = HOOK;" + filler,
        filler,
    };
    const std::vector<std::string> faults = {"?", "#999", "$123456789", "'open\r\n", "1e+x", "!", "#3x"};
    std::mt19937 random(20261222);
    int lexical = 0;
    for (const std::string& base : bases) {
        for (int round = 0; round < 12; ++round) {
            std::string text = base;
            const size_t at = std::uniform_int_distribution<size_t>(0, text.size())(random);
            text.insert(at, " " + faults[random() % faults.size()] + " ");
            const std::optional<TOutcome> expected = WholeTextLexicalError(text, items);
            if (!expected) continue;
            ++lexical;
            EXPECT_EQ(Compiled(f, text), *expected) << "fault at " << at << " of " << base.substr(0, 40);
        }
    }
    EXPECT_GT(lexical, 50);
}

// The cases that decide the order, each in its own text: the lexical error
// lies far behind what stops the readers or what would run host code.
TEST(TokenWindow, ALexicalErrorBehindWhatStopsTheReaders) {
    const std::string filler = Repeat(" Y := 1;", 20000);
    struct TCase {
        const char* what;
        std::string text;
        uint64_t maxMemory;
    };
    const std::vector<TCase> cases = {
        {"syntax error", "X := ;" + filler + " #999", 0},
        {"host call in a constant", "CONST A = HOOK;" + filler + " #999", 0},
        {"host call in an element's index", "CONST A = V[HOOK];" + filler + " #999", 0},
        {"undefined variable in a constant", "CONST A = V;" + filler + " #999", 0},
        {"memory limit", filler + filler + " #999", 2u << 20},
        {"unknown function", "X := NOSUCH(1);" + filler + " #999", 0},
    };
    for (const TCase& c : cases) {
        HookedFixture f;
        f.script.SetMaxMemory(c.maxMemory);
        const int items = f.script.DataItemCount();
        const std::optional<TOutcome> expected = WholeTextLexicalError(c.text, items);
        ASSERT_TRUE(expected) << c.what;
        EXPECT_EQ(Compiled(f, c.text), *expected) << c.what;
        // Without the lexical error the text does stop there (or run HOOK).
        const std::string clean = c.text.substr(0, c.text.size() - 5);
        const TOutcome without = Compiled(f, clean);
        EXPECT_TRUE(without.message != "ok" || without.calls == 1) << c.what;
    }
}

// A script that shows its errors instead of raising them shows the lexical one.
TEST(TokenWindow, AShownErrorIsTheLexicalOne) {
    HookedFixture f;
    f.script.SetExceptions(false);
    std::string shown;
    fw::Application().SetShowMessageHook(
        [](void* context, const std::string& text) { *static_cast<std::string*>(context) = text; }, &shown);
    f.script.SetText("CONST A = HOOK; X := ;" + Repeat(" Y := 1;", 5000) + " ?");
    f.script.Compile();
    fw::Application().SetShowMessageHook(nullptr, nullptr);
    EXPECT_NE(shown.find("\"?\""), std::string::npos) << shown;
    EXPECT_EQ(f.calls, 0);
}
