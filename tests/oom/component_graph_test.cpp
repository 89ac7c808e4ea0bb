// The components' links under allocation failure: each operation that
// links or unlinks components either happens whole or leaves everything as
// it was, and what destroys a component never allocates.

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

#include "FailingAllocator.h"
#include "Script/Script.h"
#include "Script/builtins/Builtins.h"

namespace {

using namespace Script;

// Runs op with allocation n failing, for n = 1, 2, ... until it completes
// untouched; after each failure, check() must find the objects whole.
template <typename Op, typename Check>
void AtEveryFailure(Op op, Check check) {
    for (uint64_t n = 1;; ++n) {
        bool failed = false;
        {
            oom::TArmed armed(n, oom::TMode::Transient);
            try {
                op();
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            if (!oom::Injected()) return;
        }
        SCOPED_TRACE("allocation " + std::to_string(n));
        check(failed);
        if (testing::Test::HasFatalFailure()) return;
    }
}

std::string Outcome(TScript& script, const std::string& text) {
    script.SetText(text);
    script.Execute();
    return fw::VarToStr(script.GetScriptResult());
}

// A library destroyed before the components linked to it must leave them
// nothing to follow (LeakSanitizer and AddressSanitizer watch the rest).
TEST(ComponentGraph, AttachingIsAllOrNothing) {
    AtEveryFailure(
        [] {
            auto funcs = std::make_unique<TFuncs>();
            TScript script;
            TFunc func;
            func.SetDeclaration("Half(INTEGER): INTEGER");
            try {
                script.SetFunctions(funcs.get());
                func.SetFuncs(funcs.get());
            } catch (const std::bad_alloc&) {
                funcs.reset();  // before the others: they must have forgotten it
                throw;
            }
            funcs.reset();
            EXPECT_EQ(script.Functions(), nullptr);
            EXPECT_EQ(func.Funcs(), nullptr);
        },
        [](bool) {});
}

// A script that fails to be made leaves its owner as it was and frees
// what it had made (LeakSanitizer watches that), whichever allocation fails.
TEST(ComponentGraph, MakingAScriptIsAllOrNothing) {
    fw::TComponent owner(nullptr);
    AtEveryFailure(
        [&] {
            TFuncs funcs;
            TScript script(funcs, "RESULT := 1", &owner);
            EXPECT_EQ(owner.ComponentCount(), 1);
        },
        [&](bool) { EXPECT_EQ(owner.ComponentCount(), 0); });
}

TEST(ComponentGraph, ABindThatFailsLeavesTheNameFree) {
    TFuncs funcs;
    TScript script(funcs, "");
    AtEveryFailure([&] { TBinding twice = Bind(funcs, "Twice", [](int x) { return 2 * x; }); },
                   [&](bool failed) {
                       if (!failed) return;  // a failure the library made good itself
                       EXPECT_EQ(funcs.GetFunction("TWICE"), nullptr);
                       TBinding again = Bind(funcs, "Twice", [](int x) { return 2 * x; });
                       EXPECT_EQ(Outcome(script, "RESULT := Twice(4)"), "8");
                   });
}

// Detaching and destroying allocate nothing: with every allocation failing
// they complete, and the library keeps its index of the rest.
TEST(ComponentGraph, DetachingNeedsNoMemory) {
    TFuncs funcs;
    TScript script(funcs, "");
    auto half = std::make_unique<TFunc>();
    half->SetDeclaration("Half(INTEGER): INTEGER");
    half->SetOnEval([](TArgList& args, fw::Variant& result) { result = fw::VarFromInt(args.Int(0) / 2); });
    half->SetFuncs(&funcs);
    TFunc third;
    third.SetDeclaration("Third(INTEGER): INTEGER");
    third.SetOnEval([](TArgList& args, fw::Variant& result) { result = fw::VarFromInt(args.Int(0) / 3); });
    third.SetFuncs(&funcs);
    TBinding twice = Bind(funcs, "Twice", [](int x) { return 2 * x; });
    {
        oom::TArmed armed(1, oom::TMode::Persistent);
        half.reset();
        twice.Reset();
        third.SetFuncs(nullptr);
    }
    EXPECT_EQ(funcs.GetFunction("HALF"), nullptr);
    EXPECT_EQ(funcs.GetFunction("TWICE"), nullptr);
    EXPECT_EQ(funcs.Count(), kBuiltinCount);
    EXPECT_EQ(Outcome(script, "RESULT := LENGTH('abc')"), "3");
    third.SetFuncs(&funcs);
    EXPECT_EQ(Outcome(script, "RESULT := Third(9)"), "3");
}

// Whatever stops a compile, the script keeps the data items it had: a
// constant the text declared is not left behind as if the host had set it.
TEST(ComponentGraph, AFailedCompileKeepsTheDataItems) {
    TFuncs funcs;
    TScript script(funcs, "");
    script.SetConst("HOST", fw::VarFromInt(1));
    const int items = script.DataItemCount();
    script.SetText("CONST A = 5; CONST B = 'b'; CONST C = 2.5; X := A; RESULT := X * C");
    AtEveryFailure([&] { script.Compile(); },
                   [&](bool failed) {
                       if (!failed) return;
                       EXPECT_EQ(script.DataItemCount(), items);
                       EXPECT_EQ(script.FindDataItem("A"), nullptr);
                       EXPECT_EQ(Outcome(script, "A := 5; RESULT := A + HOST"), "6");
                       script.SetText("CONST A = 5; CONST B = 'b'; CONST C = 2.5; X := A; RESULT := X * C");
                   });
    EXPECT_EQ(Outcome(script, script.Text()), "12.5");
}

// The message of the abort a run of the text ends with when no
// allocation at all succeeds.
std::string MessageWithNoMemoryLeft(TScript& script) {
    script.Compile();
    oom::TArmed armed(1, oom::TMode::Persistent);
    try {
        script.Execute();
    } catch (const ERuntimeAbort& e) {
        oom::Disarm();
        return e.Message();
    }
    return "<no abort>";
}

constexpr const char* kTenCopies = "S := 'abc'; T := S + S + S + S + S + S + S + S + S + S";

// With no memory left at all, a run still ends with the documented abort
// and its whole message, made from room the run keeps ready.
TEST(ComponentGraph, OutOfMemoryIsReportedWithNoMemoryLeft) {
    TFuncs funcs;
    TScript script(funcs, kTenCopies);
    EXPECT_EQ(MessageWithNoMemoryLeft(script), "Runtimeerror: Out of memory [Position 20]");
    EXPECT_EQ(Outcome(script, script.Text()), "");  // RESULT was never set
    EXPECT_EQ(fw::VarToStr(script.GetVar("T")).size(), 30u);
}

// A host that replaced the texts gets its own, also then.
TEST(ComponentGraph, OutOfMemoryWithNoMemoryLeftUsesReplacedTexts) {
    ASSERT_TRUE(SetMessageText(rteOutOfMemory, "Kein Speicher mehr frei"));
    TFuncs funcs;
    TScript script(funcs, kTenCopies);
    const std::string message = MessageWithNoMemoryLeft(script);
    ResetMessageTexts();
    EXPECT_EQ(message, "Runtimeerror: Kein Speicher mehr frei [Position 20]");
}

}  // namespace
