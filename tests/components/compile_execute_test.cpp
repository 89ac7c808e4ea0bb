// The compile and execute life cycle, the Exceptions policy and re-entry.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "Script/components/Func.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Application.h"
#include "support/Trees.h"

using namespace Script;
using namespace testing_support;

namespace {

// Collects what ShowMessage shows while it lives.
struct MessageBox {
    std::vector<std::string> shown;
    // The hook gets this box back through its context argument, so the box must stay at one
    // address while it lives; a copy would leave the hook filling the first one.
    MessageBox() {
        fw::Application().SetShowMessageHook(
            [](void* self, const std::string& text) { static_cast<MessageBox*>(self)->shown.push_back(text); }, this);
    }
    // Clears the hook instead of restoring an earlier one, so two boxes must not overlap: the
    // first to go would silence the other.
    ~MessageBox() { fw::Application().SetShowMessageHook(nullptr); }
};

// Runs f and turns the outcome into text to compare. The prefix separates a script error from a
// plain framework exception, so an expected text without it also proves the kind. Exceptions of
// other types pass through and fail the test.
std::string PlainMessage(const std::function<void()>& f) {
    try {
        f();
    } catch (const EScriptError& e) {
        return "script error: " + e.Message();
    } catch (const fw::Exception& e) {
        return e.Message();
    }
    return "<no exception>";
}

}  // namespace

TEST(CompileExecute, VariablesPresetBeforeCompileAreLost) {
    Fixture f;
    f.script.SetText("RESULT := X + 1");
    f.script.SetVar("X", fw::VarFromInt(1));
    f.script.Compile();
    EXPECT_TRUE(f.script.GetVar("X").IsEmpty());
    f.script.SetVar("X", fw::VarFromInt(41));
    f.script.Execute();
    EXPECT_EQ(f.script.GetScriptResult().IntValue(), 42);
}

TEST(CompileExecute, ExecuteCompilesOnlyWhenNeeded) {
    Fixture f;
    f.script.SetText("X := 1");
    f.script.Execute();  // compiles
    EXPECT_TRUE(f.script.Compiled());
    f.script.SetVar("Z", fw::VarFromInt(5));
    f.script.Execute();  // no compile: Z survives
    EXPECT_EQ(f.script.GetVar("Z").IntValue(), 5);
    f.script.SetText(f.script.Text());  // the same text still forces a compile
    EXPECT_FALSE(f.script.Compiled());
    f.script.Execute();
    EXPECT_TRUE(f.script.GetVar("Z").IsEmpty());
}

TEST(CompileExecute, ExecuteWithPresetsSetsThemAfterTheCompile) {
    TFuncs library;
    TScript script(library, "RESULT := FORMAT('%s %d', NAME, N + LENGTH(L))");
    script.SetVar("N", 100);  // lost: the compile clears it
    // Presets are applied between the compile and the run, so N is 1 and not the earlier 100; L
    // has two elements, hence 1 + 2 = 3.
    script.Execute({{"N", 1}, {"NAME", "x"}, {"L", std::vector<int>{7, 8}}});
    EXPECT_EQ(script.GetVar<std::string>("RESULT"), "x 3");
    // Compiled now: only the named variables change.
    script.Execute({{"N", 5}});
    EXPECT_EQ(script.GetVar<std::string>("RESULT"), "x 7");
    EXPECT_EQ(PlainMessage([&] { script.Execute({{"TRUE", 1}}); }),
              "Name TRUE belongs to a constant, not to a variable");

    // A text that does not compile shows its error once and takes no preset.
    MessageBox box;
    script.SetExceptions(false);
    script.SetText("RESULT := ");
    // Exceptions is off, so the syntax error goes to the message box, but Execute still raises
    // because it has no tree to run. N ends up empty rather than 5 or 2: the attempt cleared it
    // and the preset was not applied.
    EXPECT_EQ(PlainMessage([&] { script.Execute({{"N", 2}}); }), "Script isn't compiled!");
    EXPECT_EQ(box.shown.size(), 1u);
    EXPECT_TRUE(script.GetVar("N").IsEmpty());
}

TEST(CompileExecute, NoLibrary) {
    TScript s;
    s.SetExceptions(false);
    s.SetText("X := 1");
    // A missing library raises even with Exceptions off: the switch turns script errors into
    // messages, and this is a plain framework exception.
    EXPECT_EQ(PlainMessage([&] { s.Compile(); }), "Property \"Functions\" is not defined");

    Fixture f;
    f.script.SetText("X := 1");
    f.script.Compile();
    // Compile checks the library before it drops anything, so the refused call leaves the tree in
    // place and Execute can still run it without a library.
    f.script.SetFunctions(nullptr);
    EXPECT_EQ(PlainMessage([&] { f.script.Compile(); }), "Property \"Functions\" is not defined");
    ASSERT_NE(f.script.Tree(), nullptr);  // the earlier tree survives
    f.script.Execute();
    EXPECT_EQ(f.script.GetVar("X").IntValue(), 1);
}

TEST(CompileExecute, ExceptionsOffShowsScriptErrors) {
    MessageBox box;
    Fixture f;
    f.script.SetExceptions(false);
    f.script.SetText("X := ");
    f.script.Compile();
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0], "Syntaxerror: Expression expected. [Postition 3]");
    EXPECT_EQ(f.script.Tree(), nullptr);
    // The failed compile left the script uncompiled, so Execute compiles again, which shows the
    // second message, and then raises for want of a tree.
    EXPECT_EQ(PlainMessage([&] { f.script.Execute(); }), "Script isn't compiled!");
    EXPECT_EQ(box.shown.size(), 2u);

    f.script.SetText("X := 1; Y := X DIV 0; Z := 2");
    f.script.Execute();
    // Counted from 1, Y stands at position 9 and DIV at 16. The run stops there: X keeps the value
    // assigned before, and Z is not reached.
    EXPECT_EQ(box.shown.back(), "Runtimeerror: Division by zero [Position 16]");
    EXPECT_EQ(f.script.GetVar("X").IntValue(), 1);
    EXPECT_TRUE(f.script.GetVar("Z").IsEmpty());
}

TEST(CompileExecute, FailedCompileKeepsTheFlag) {
    Fixture f;
    auto ping = AddLambda(f.library, "PING", atVoid, {});
    f.script.SetText("PING");
    f.script.Compile();
    // The same text no longer compiles once its function is gone; the flag
    // stays set, so Execute doesn't try again.
    f.library.DeleteFunction(ping.get());
    f.script.SetExceptions(false);
    {
        MessageBox box;
        // The compile fails on the unknown name PING and drops the tree, while the compiled flag
        // from the first compile stays.
        f.script.Compile();
        EXPECT_EQ(box.shown.size(), 1u);
    }
    f.script.SetExceptions(true);
    // With Exceptions on, another compile would raise a script error with the prefix. The plain
    // text shows that Execute went straight to the missing tree.
    EXPECT_EQ(PlainMessage([&] { f.script.Execute(); }), "Script isn't compiled!");
}

TEST(CompileExecute, EmptyTextAndUnassignedResult) {
    Fixture f;
    f.script.SetText("");
    f.script.Execute();
    ASSERT_NE(f.script.Tree(), nullptr);
    EXPECT_TRUE(f.script.Tree()->Args.empty());
    EXPECT_TRUE(f.script.GetScriptResult().IsEmpty());
}

TEST(CompileExecute, TreeOutlivesItsLibrary) {
    TScript s;
    auto* lib = new TFuncs;
    s.SetFunctions(lib);
    s.SetText("RESULT := 6 * 7");
    s.Compile();
    // Deleting the library detaches it from the script, so the later Compile reports a missing
    // library. The compiled tree runs without it.
    delete lib;
    s.Execute();
    EXPECT_EQ(s.GetScriptResult().IntValue(), 42);
    EXPECT_EQ(PlainMessage([&] { s.Compile(); }), "Property \"Functions\" is not defined");
}

TEST(CompileExecute, ConstantsOfAPreviousCompileAreReplaced) {
    Fixture f;
    f.script.SetConst("HOST", fw::VarFromInt(7));
    f.script.SetText("CONST K = 1; RESULT := K + HOST");
    f.script.Execute();
    EXPECT_EQ(f.script.GetScriptResult().IntValue(), 8);
    // K may be declared again because the new compile removes the constants of the old text. HOST
    // belongs to the host and stays: 2 + 7 = 9.
    f.script.SetText("CONST K = 2; RESULT := K + HOST");
    f.script.Execute();
    EXPECT_EQ(f.script.GetScriptResult().IntValue(), 9);
    ASSERT_NE(f.script.GetConstant("TRUE"), nullptr);
    EXPECT_EQ(f.script.GetConstant("HOST")->Value.IntValue(), 7);
    f.script.SetText("RESULT := HOST");
    f.script.Execute();
    EXPECT_EQ(f.script.GetConstant("K"), nullptr);
}

TEST(CompileExecute, HostConstantsSetDuringACompileStay) {
    Fixture f;
    TFunc hook;
    hook.SetDeclaration("HOOK(): INTEGER");
    // The handler runs inside Compile, since the value of A is computed there. HOSTC therefore
    // exists by the time the statement after it is compiled, and the result is 7 + 1 = 8.
    hook.SetOnEval([&](fw::TComponent*, TArgList&, fw::Variant& result) {
        f.script.SetConst("HOSTC", fw::VarFromInt(7));
        result = fw::VarFromInt(1);
    });
    hook.SetFuncs(&f.library);
    f.script.SetText("CONST A = HOOK; RESULT := HOSTC + A");
    f.script.Execute();
    EXPECT_EQ(f.script.GetScriptResult().IntValue(), 8);
    f.script.SetText("RESULT := HOSTC");
    f.script.Execute();
    EXPECT_EQ(f.script.GetScriptResult().IntValue(), 7);  // only A, the text's own constant, went
    EXPECT_EQ(f.script.GetConstant("A"), nullptr);
}

// A compile's nodes live with its tree; nodes a host makes while a compile
// runs its code are the host's, and outlive that tree.
TEST(CompileExecute, NodesAHostMakesDuringACompileAreItsOwn) {
    Fixture f;
    std::vector<std::unique_ptr<TExpr>> kept;
    TFunc hook;
    hook.SetDeclaration("HOOK(): INTEGER");
    hook.SetOnEval([&](fw::TComponent*, TArgList&, fw::Variant& result) {
        kept.push_back(Call(f.script, "+", -1, Int(40), Int(2)));
        result = fw::VarFromInt(1);
    });
    hook.SetFuncs(&f.library);
    f.script.SetText("CONST A = HOOK; RESULT := A");
    f.script.Execute();
    f.script.SetText("RESULT := 2");  // the first tree and its room go
    f.script.Execute();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(f.Run(kept[0]).IntValue(), 42);
    kept.clear();
}

TEST(CompileExecute, ReentryFromAHandlerIsRefused) {
    Fixture f;
    TFunc hook;
    hook.SetDeclaration("HOOK(INTEGER)");
    std::vector<std::string> refusals;
    hook.SetOnEval([&](fw::TComponent*, TArgList& args, fw::Variant&) {
        // SetText is allowed during a run and leaves the running tree untouched; Compile and
        // Execute are refused. In case 2 the refusal names Execute although a compile is due, so
        // the running check comes before the compile.
        switch (args.Int(0)) {
            case 1: refusals.push_back(PlainMessage([&] { f.script.Compile(); })); break;
            case 2:
                f.script.SetText("X := 'replaced'");
                refusals.push_back(PlainMessage([&] { f.script.Execute(); }));
                break;
            default: refusals.push_back(PlainMessage([&] { f.script.Execute(); })); break;
        }
    });
    hook.SetFuncs(&f.library);
    f.script.SetText("HOOK(1); HOOK(2); HOOK(3); X := 5");
    f.script.Execute();
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_EQ(refusals[0], "Script is running: Compile is not allowed now");
    EXPECT_EQ(refusals[1], "Script is running: Execute is not allowed now");
    EXPECT_EQ(refusals[2], "Script is running: Execute is not allowed now");
    EXPECT_EQ(f.script.GetVar("X").IntValue(), 5);  // the running tree went on to the end
    f.script.Execute();                             // the new text now compiles and runs
    EXPECT_EQ(f.script.GetVar("X").StringValue(), "replaced");
}

TEST(CompileExecute, ReentryDuringAConstantsEvaluationIsRefused) {
    Fixture f;
    TFunc hook;
    hook.SetDeclaration("HOOK(): INTEGER");
    std::string refusal;
    hook.SetOnEval([&](fw::TComponent*, TArgList&, fw::Variant& result) {
        // Computing a constant counts as running, so a nested Compile is refused before it can
        // disturb the one in progress.
        refusal = PlainMessage([&] { f.script.Compile(); });
        result = fw::VarFromInt(1);
    });
    hook.SetFuncs(&f.library);
    f.script.SetText("CONST C = HOOK; RESULT := C");
    f.script.Execute();
    EXPECT_EQ(refusal, "Script is running: Compile is not allowed now");
    EXPECT_EQ(f.script.GetScriptResult().IntValue(), 1);
}

// The text that compiles is read in place: host code that compiling runs
// (a host function a CONST calls, the statement handler) may not replace it.
TEST(CompileExecute, SetTextWhileCompilingIsRefused) {
    Fixture f;
    TFunc hook;
    hook.SetDeclaration("HOOK(): INTEGER");
    std::vector<std::string> refusals;
    hook.SetOnEval([&](fw::TComponent*, TArgList&, fw::Variant& result) {
        refusals.push_back(PlainMessage([&] { f.script.SetText(std::string(4096, 'x')); }));
        result = fw::VarFromInt(1);
    });
    hook.SetFuncs(&f.library);
    f.script.SetOnStatement([&](const TExpr&) {
        refusals.push_back(PlainMessage([&] { f.script.SetText("RESULT := 2"); }));
    });
    f.script.SetText("CONST C = HOOK; RESULT := C + 1");
    f.script.Execute();
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_EQ(refusals[0], "Script is running: SetText is not allowed now");
    EXPECT_EQ(refusals[1], "Script is running: SetText is not allowed now");
    EXPECT_EQ(f.script.GetScriptResult().IntValue(), 2);
    f.script.SetOnStatement(nullptr);
    f.script.SetText("RESULT := 3");  // once the compile is done, the text may change again
    f.script.Execute();
    EXPECT_EQ(f.script.GetScriptResult().IntValue(), 3);
}

// A running tree is never changed under the run: arguments added from the
// message pump or a host function, to the root, to a statement, or to a
// host's node added to the tree before, are refused; a tree that is not
// running takes them.
TEST(CompileExecute, ChangingARunningTreeIsRefused) {
    Fixture f;
    f.script.SetText("X := 0; WHILE X < 3 DO X := X + 1; HOOK; RESULT := X");
    TFunc hook;
    hook.SetDeclaration("HOOK()");
    std::vector<std::string> refusals;
    TFuncExpr* hostNode = nullptr;
    hook.SetOnEval([&](TArgList&) {
        TFuncExpr* root = f.script.Tree();
        for (TFuncExpr* node : {root, static_cast<TFuncExpr*>(root->Args[1].get()), hostNode})
            refusals.push_back(PlainMessage([&] { node->AddArg(Int(1)); }));
        // A tree of its own, built meanwhile, is the host's to change.
        auto own = Call(f.script, "BEGIN", -1);
        own->AddArg(Call(f.script, "SET", -1, Var(f.script, "Y"), Int(7)));
        EXPECT_EQ(own->Args.size(), 1u);
    });
    hook.SetFuncs(&f.library);
    f.script.Compile();
    auto added = Call(f.script, "BEGIN", -1);
    hostNode = added.get();
    f.script.Tree()->AddArg(std::move(added));
    static TFuncExpr* pumped;
    static std::string pumpRefusal;
    pumped = f.script.Tree();
    pumpRefusal.clear();
    fw::Application().SetProcessMessagesHook([](void*) {
        if (pumpRefusal.empty()) pumpRefusal = PlainMessage([] { pumped->AddArg(Int(1)); });
    });
    f.script.Execute();
    fw::Application().SetProcessMessagesHook(nullptr);
    EXPECT_EQ(pumpRefusal, "Script is running: AddArg is not allowed now");
    ASSERT_EQ(refusals.size(), 3u);
    for (const std::string& refusal : refusals) EXPECT_EQ(refusal, "Script is running: AddArg is not allowed now");
    EXPECT_EQ(f.script.GetScriptResult().IntValue(), 3);
    f.script.Tree()->AddArg(Call(f.script, "SET", -1, Var(f.script, "RESULT"), Int(9)));  // not running now
    f.script.Execute();
    EXPECT_EQ(f.script.GetScriptResult().IntValue(), 9);
}

TEST(CompileExecute, PumpCanStopARunningScript) {
    Fixture f;
    static int pumps;
    // The counter is static so that the lambda can use it without a capture; the reset makes a
    // repeated test start from zero.
    pumps = 0;
    fw::Application().SetProcessMessagesHook([](void*) {
        if (++pumps > 1000) throw fw::Exception("Stopped");
    });
    f.script.SetText("WHILE TRUE = TRUE DO X := 1");
    std::string message = PlainMessage([&] { f.script.Execute(); });
    fw::Application().SetProcessMessagesHook(nullptr);
    // The loop has no end of its own: the 1001st pump call throws, and the run turns that into a
    // positioned runtime error. The position itself is left open.
    EXPECT_EQ(message.rfind("script error: Runtimeerror: Stopped [Position ", 0), 0u) << message;
}

// The pump may fail the ways a host handler may: the run stops with a
// run-time error at the call it ran after, out of memory as the documented
// error, and the component runs again afterwards.
TEST(CompileExecute, APumpThatFailsStopsTheRunCleanly) {
    struct Case {
        void (*pump)(void*);
        const char* message;
    };
    const Case cases[] = {
        {[](void*) { throw std::bad_alloc(); }, "script error: Runtimeerror: Out of memory [Position "},
        {[](void*) { throw std::runtime_error("pump gave up"); }, "script error: Runtimeerror: pump gave up [Position "},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.script.SetText("X := 1; WHILE TRUE = TRUE DO X := X + 1");
        fw::Application().SetProcessMessagesHook(c.pump);
        const std::string message = PlainMessage([&] { f.script.Execute(); });
        fw::Application().SetProcessMessagesHook(nullptr);
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        f.script.SetText("RESULT := 6 * 7");
        f.script.Execute();
        EXPECT_EQ(f.script.GetScriptResult().IntValue(), 42);
    }
}

// A host handler that throws a standard exception, or runs out of memory,
// fails the run cleanly; the component compiles and runs again afterwards.
TEST(CompileExecute, StandardExceptionsFromAHandlerLeaveTheScriptUsable) {
    Fixture f;
    TFunc fail;
    fail.SetDeclaration("FAIL(INTEGER)");
    fail.SetOnEval([](fw::TComponent*, TArgList& args, fw::Variant&) {
        if (args.Int(0) == 1) throw std::runtime_error("host gave up");
        throw std::bad_alloc();
    });
    fail.SetFuncs(&f.library);
    f.script.SetText("X := 1; FAIL(1)");
    // FAIL starts at position 9, after the seven characters of the first statement and a space.
    // The exception's own text is kept, while the bad_alloc below shows as Out of memory.
    EXPECT_EQ(PlainMessage([&] { f.script.Execute(); }), "script error: Runtimeerror: host gave up [Position 9]");
    f.script.SetText("X := 1; FAIL(2)");
    EXPECT_EQ(PlainMessage([&] { f.script.Execute(); }), "script error: Runtimeerror: Out of memory [Position 9]");
    EXPECT_EQ(f.script.GetVar("X").IntValue(), 1);
    f.script.SetText("RESULT := 6 * 7");
    f.script.Compile();
    f.script.Execute();
    EXPECT_EQ(f.script.GetScriptResult().IntValue(), 42);
}
