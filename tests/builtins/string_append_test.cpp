// S := S + X grows S's text in place when no other value shares it and the
// host has no work pending; every value and pump that can still see the old
// text keeps seeing it.

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "ScriptFixture.h"
#include "Script/components/Func.h"
#include "Script/framework/Application.h"

using namespace ScriptTest;

namespace {

class StringAppend : public ScriptFixture {
protected:
    ~StringAppend() override { fw::Application().SetProcessMessagesHook(nullptr); }
};

// Quadratic copying would take minutes here; in place it takes milliseconds.
TEST_F(StringAppend, BuildsLongTextsInLinearTime) {
    Run("S := ''; FOR I := 1 TO 200000 DO S := S + 'x'; RESULT := LENGTH(S)");
    EXPECT_EQ(fw::VarToInt(Var("RESULT")), 200000);
}

TEST_F(StringAppend, CopiesKeepTheirText) {
    Run("S := 'a'; FOR I := 1 TO 5 DO BEGIN IF I = 3 THEN T := S; S := S + 'b' END; "
        "ARRAY(A, 1); A[0] := S; S := S + 'c'; U := S; S := S + S");
    EXPECT_EQ(fw::VarToStr(Var("T")), "abb");
    EXPECT_EQ(fw::VarToStr(fw::VarArrayGet(Var("A"), 0)), "abbbbb");
    EXPECT_EQ(fw::VarToStr(Var("U")), "abbbbbc");
    EXPECT_EQ(fw::VarToStr(Var("S")), "abbbbbcabbbbbc");
}

// Constants of the same text share one buffer; growing a value taken from
// one leaves every constant, and the next pass's value, as written.
TEST_F(StringAppend, ConstantsOfTheSameTextKeepIt) {
    Run("FOR I := 1 TO 3 DO BEGIN A := 'ab'; A := A + 'c'; B := 'ab' END; C := 'ab' + 'ab'; RESULT := A + B + C");
    EXPECT_EQ(fw::VarToStr(Var("RESULT")), "abcababab");
}

TEST_F(StringAppend, HostCopiesKeepTheirText) {
    std::vector<fw::Variant> seen;
    Script::TFunc keep;
    keep.SetDeclaration("KEEP(STRING)");
    keep.SetOnEval([&](fw::TComponent*, Script::TArgList& args, fw::Variant&) { seen.push_back(args.Value(0)); });
    keep.SetFuncs(&lib);
    Run("S := 'x'; FOR I := 1 TO 3 DO BEGIN KEEP(S); S := S + 'y' END");
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(fw::VarToStr(seen[0]), "x");
    EXPECT_EQ(fw::VarToStr(seen[1]), "xy");
    EXPECT_EQ(fw::VarToStr(seen[2]), "xyy");
}

// The pump after the sum sees the old text and the one after SET the new,
// whether the hook runs after every call or on a pending flag.
TEST_F(StringAppend, ThePumpSeesTheTextOfEachMoment) {
    struct Watch {
        Script::TScript* script;
        std::vector<std::string> texts;
        std::atomic<bool> pending{true};
    } watch{&script, {}};
    auto hook = [](void* context) {
        auto& w = *static_cast<Watch*>(context);
        w.texts.push_back(fw::VarToStr(w.script->GetVar("S")));
    };
    const std::atomic<bool>* flags[] = {nullptr, &watch.pending};
    for (const std::atomic<bool>* flag : flags) {
        watch.texts.clear();
        fw::Application().SetProcessMessagesHook(hook, &watch, flag);
        Run("S := 'a'; S := S + 'b'");
        fw::Application().SetProcessMessagesHook(nullptr);
        // After the first SET, after the sum, after the second SET, after SCRIPT.
        EXPECT_EQ(watch.texts, (std::vector<std::string>{"a", "a", "ab", "ab"}));
    }
}

}  // namespace
