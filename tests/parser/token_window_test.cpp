// Compile reads a text's tokens piecewise, a window at a time, yet every
// error comes as if the whole text had been tokenized before it was read.

#include <gtest/gtest.h>

#include <string>

#include "Script/components/Func.h"
#include "Script/errors/ScriptExceptions.h"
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
