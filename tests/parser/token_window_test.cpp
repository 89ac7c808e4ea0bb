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
#include "Script/parser/Parser.h"
#include "support/Repeat.h"
#include "support/GeneratedScripts.h"
#include "support/Shape.h"
#include "support/Trees.h"

using namespace Script;
using namespace testing_support;

namespace {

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

namespace {

// The readers' names over a library and a script of their own, with the
// constants a text declares kept apart, as a compile keeps them after the
// script's own items.
class TReferenceNames final : public TNameScope {
public:
    TReferenceNames(TFuncs& library, TScript& script) : library_(library), script_(script) {}
    std::shared_ptr<TFunction> FindFunction(std::string_view name) const override {
        return library_.GetFunctionShared(name);
    }
    TDataItem* FindDataItem(std::string_view name) const override {
        if (TDataItem* item = script_.FindDataItem(name)) return item;
        for (const auto& constant : constants_)
            if (constant->Name == name) return constant.get();
        return nullptr;
    }
    TVariable* GetVariable(std::string_view name) override { return script_.GetVariable(name); }
    void AddConstant(std::unique_ptr<TConstant> constant) override { constants_.push_back(std::move(constant)); }

private:
    TFuncs& library_;
    TScript& script_;
    std::vector<std::unique_ptr<TConstant>> constants_;
};

// The tree's shape, or the error's message and position.
std::string ReadWithEveryBlank(const std::string& text) {
    TFuncs library;
    TScript script;
    TReferenceNames names(library, script);
    try {
        TTokenList tokens;
        tokens.Add(TToken(ttBEZ, "SCRIPT", -1));
        Tokenize(text, tokens);
        return Shape(TParser(names).ReadScript(tokens).get());
    } catch (const EScriptError& e) {
        return e.Message() + " @" + std::to_string(e.Position());
    }
}

std::string Compiled(Fixture& f, const std::string& text) {
    f.script.SetText(text);
    try {
        f.script.Compile();
        return Shape(f.script.Tree());
    } catch (const EScriptError& e) {
        return e.Message() + " @" + std::to_string(e.Position());
    }
}

}  // namespace

// Differential: compiling leaves out the blanks the readers skip anyway;
// the readers over the whole token list, every blank in it, read the same
// trees and stop at the same errors. Blanks and comments go in at random
// places, next to string pieces and at the end of the text above all.
TEST(TokenWindow, LeavingOutSkippedBlanksChangesNothing) {
    const std::vector<std::string> texts = {
        "S := 'a' 'b'", "S := 'a''b'", "S := 'a'#13#10'b'", "S := 'a' {c} 'b'", "S := 'a'{c}'b'",
        "S := 'a' // c\r\n'b'", "S := 'a'// c\r\n 'b'", "S := #65 #66", "S := 'a' ", "X := 1; // end\r\n",
        "X := 1;\r\n// end", "X := 1; {end} ", "CONST A = ", "CONST A = // c", "CONST A = 'x' ; X := A",
        "IF X THEN // c", "BEGIN X := 1 // c", "X := COPY('abc' , 1, 2)", "X := 1 {open", "S := 'a' 'open",
    };
    const std::vector<std::string> blanks = {" ", "  ", "// c\r\n", "{c}", "\r\n", "{c} // d\r\n"};
    std::mt19937 random(7);
    Fixture f;
    auto check = [&](const std::string& text) {
        EXPECT_EQ(Compiled(f, text), ReadWithEveryBlank(text)) << text;
    };
    for (const std::string& text : texts) {
        check(text);
        for (int round = 0; round < 8; ++round) {
            std::string changed = text;
            const size_t at = std::uniform_int_distribution<size_t>(0, changed.size())(random);
            changed.insert(at, blanks[random() % blanks.size()]);
            if (round % 2) changed += blanks[random() % blanks.size()];
            check(changed);
        }
    }
    // Whole programs, and texts that break off at all kinds of places.
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        check(RunnableScript(seed));
        check(LibraryScript(seed));
    }
    // Across many windows, with a string piece at every place of the edge.
    std::string filler;
    for (int i = 0; i < 700; ++i) filler += "X := 'a' ;";
    for (int shift = 0; shift < 8; ++shift) check(filler + std::string(shift, ' ') + "S := 'a' 'b' ; T := 'c' ");
}
