// The call protocol: argument checks, passing modes, result check and the
// conversion of errors into run-time errors with positions.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Application.h"
#include "support/Trees.h"

using namespace Script;
using namespace testing_support;

namespace {

// Evaluates the node into a fresh slot and drops the value, so success and failure can both be
// checked by comparing one string. Only fw::Exception and its descendants are caught; anything
// else a body throws leaves this helper and fails the test that called it.
std::string RunMessage(TExpr& node) {
    try {
        fw::Variant v;
        node.Eval(v);
    } catch (const fw::Exception& e) {
        return e.Message();
    }
    return "<no exception>";
}

// GoogleTest builds a new instance for each test, so functions and variables added to f never
// reach another test. State set outside the fixture, such as the application's pump hook, has to
// be put back by the test itself.
struct ProtocolTest : ::testing::Test {
    Fixture f;
    int calls = 0;
    // Starts at -1 because 0 is a valid count: a body that ran without arguments can be told from
    // one that never ran.
    int lastCount = -1;
    // The returned body keeps this, so it must not be called after the fixture is gone. It leaves
    // the result slot untouched, which suits only functions declared atVoid; the result check
    // would refuse any other kind.
    TLambdaFunction::Body Counting() {
        return [this](const TArgs& args, fw::Variant&) {
            ++calls;
            lastCount = args.Count();
        };
    }
};

}  // namespace

TEST_F(ProtocolTest, ArgumentCountsAndKinds) {
    AddLambda(f.library, "NOARGS", atVoid, {}, Counting());
    AddLambda(f.library, "TWO", atVoid, {atInteger, atInteger}, Counting());
    // The open last parameter takes zero or more extra arguments: 'a' alone passes, and so do 'a'
    // with one or with nine Integers. Only the String before it is required.
    AddLambda(f.library, "OPENS", atVoid, {atString, atAdd | atOpen}, Counting());

    EXPECT_EQ(RunMessage(*Call(f.script, "NOARGS", 4)), "<no exception>");
    // An empty parameter list is held as a single atVoid parameter, so a surplus argument is
    // reported as a wrong kind at argument 1 and not as too many arguments. The number after the
    // name is the call's position, which ends up in the message.
    EXPECT_EQ(RunMessage(*Call(f.script, "NOARGS", 4, Int(1))),
              "Runtimeerror: Funktion NOARGS expects type VOID instead of type INTEGER at argument 1 [Position 4]");
    EXPECT_EQ(RunMessage(*Call(f.script, "TWO", 9, Int(1), Int(2), Int(3))),
              "Runtimeerror: Too many arguments. Function: TWO [Position 9]");
    // Fewer arguments than parameters reach the body with what they have.
    EXPECT_EQ(RunMessage(*Call(f.script, "TWO", 9, Int(1))), "<no exception>");
    // Count() gives the arguments passed, here 1, not the 2 declared, so a body has to look at it
    // before reading its later parameters.
    EXPECT_EQ(lastCount, 1);

    EXPECT_EQ(RunMessage(*Call(f.script, "OPENS", 2, Str("a"))), "<no exception>");
    EXPECT_EQ(RunMessage(*Call(f.script, "OPENS", 2, Str("a"), Int(1))), "<no exception>");
    auto ten = Call(f.script, "OPENS", 2, Str("a"));
    // One String from the line above plus nine Integers makes the count of 10 expected below.
    for (int i = 0; i < 9; ++i) ten->AddArg(Int(i));
    EXPECT_EQ(RunMessage(*ten), "<no exception>");
    EXPECT_EQ(lastCount, 10);
    EXPECT_EQ(RunMessage(*Call(f.script, "OPENS", 2)),
              "Runtimeerror: Not enough arguments. Function: OPENS [Position 2]");
}

// Every read of an argument the call did not pass is bounded by its count,
// for a host's TFunction as for the built-ins; a VAR or FUNC argument is a
// node and has no value to read.
TEST_F(ProtocolTest, ReadingAnArgumentTheCallDidNotPassFails) {
    // Indexes are zero-based while messages count from one, so Value(1) is reported as argument 2.
    // VALUE2 reads the value and NODE2 the node, and both must hit the same bound.
    AddLambda(f.library, "VALUE2", atVoid, {atInteger, atInteger}, [](const TArgs& a, fw::Variant&) { a.Value(1); });
    AddLambda(f.library, "NODE2", atVoid, {atInteger, atInteger}, [](const TArgs& a, fw::Variant&) { (void)a[1]; });
    AddLambda(f.library, "VALUEOFVAR", atVoid, {atVar | atAll}, [](const TArgs& a, fw::Variant&) { a.Value(0); });
    EXPECT_EQ(RunMessage(*Call(f.script, "VALUE2", 9, Int(1))), "Runtimeerror: Argument 2 is missing [Position 9]");
    EXPECT_EQ(RunMessage(*Call(f.script, "NODE2", 9, Int(1))), "Runtimeerror: Argument 2 is missing [Position 9]");
    EXPECT_EQ(RunMessage(*Call(f.script, "VALUEOFVAR", 4, Var(f.script, "X"))),
              "Runtimeerror: Argument 1 is passed as a node, not as a value [Position 4]");
}

TEST_F(ProtocolTest, VarAndFuncParameters) {
    AddLambda(f.library, "V", atVoid, {atVar | atInteger}, Counting());
    AddLambda(f.library, "F", atVoid, {atFunc | atAll}, Counting());
    // A constant 3 has the right kind, so it gets past the kind check and fails only because a
    // constant node is no variable.
    EXPECT_EQ(RunMessage(*Call(f.script, "V", 1, Int(3))),
              "Runtimeerror: Function V expects VARIABLE at argument 1 [Position 1]");
    // The kind check comes before the node-class check.
    EXPECT_EQ(RunMessage(*Call(f.script, "V", 1, Str("x"))),
              "Runtimeerror: Funktion V expects type VAR INTEGER instead of type STRING at argument 1 [Position 1]");
    // S holds a String and is still accepted for a VAR INTEGER parameter, as is a variable never
    // set. A body that takes a VAR argument therefore can't rely on the kind of value it finds
    // there.
    f.script.SetVar("S", fw::VarFromLStr("other kind"));
    EXPECT_EQ(RunMessage(*Call(f.script, "V", 1, Var(f.script, "S"))), "<no exception>");
    EXPECT_EQ(RunMessage(*Call(f.script, "V", 1, Var(f.script, "UNSET"))), "<no exception>");
    // atAll lets every kind through, so what remains to refuse the constant is that its node is
    // not a call.
    EXPECT_EQ(RunMessage(*Call(f.script, "F", 1, Int(3))),
              "Runtimeerror: Function F expects FUNKTION at argument 1 [Position 1]");
}

TEST_F(ProtocolTest, ResultKindIsChecked) {
    // With no body to store a value the slot stays empty, which counts as VOID and clashes with
    // the declared INTEGER. VOIDSTORES is the opposite case: a value where none was declared.
    AddLambda(f.library, "EMPTYINT", atInteger, {});
    AddLambda(f.library, "VOIDSTORES", atVoid, {}, [](const TArgs&, fw::Variant& r) { r = fw::VarFromInt(1); });
    EXPECT_EQ(RunMessage(*Call(f.script, "EMPTYINT", 5)),
              "Runtimeerror: Function EMPTYINT returns type VOID instead of INTEGER [Position 5]");
    EXPECT_EQ(RunMessage(*Call(f.script, "VOIDSTORES", 5)),
              "Runtimeerror: Function VOIDSTORES returns type INTEGER instead of VOID [Position 5]");
}

TEST_F(ProtocolTest, InnermostPositionWinsAndMessagesEmbed) {
    AddLambda(f.library, "FAIL", atInteger, {}, [](const TArgs&, fw::Variant&) {
        throw ESyntaxError("Name expected", 3);
    });
    AddLambda(f.library, "WRAP", atInteger, {atInteger}, [](const TArgs& a, fw::Variant& r) { r = a.Value(0); });
    // Three nested calls at positions 1, 2 and 12, with the failing one innermost. Each call the
    // error passes on its way out could add its own position, and the test shows that the outer
    // two don't.
    auto tree = Call(f.script, "WRAP", 1, Call(f.script, "WRAP", 2, Call(f.script, "FAIL", 12)));
    try {
        fw::Variant v;
        tree->Eval(v);
        FAIL();
    } catch (const ERuntimeError& e) {
        EXPECT_EQ(e.Position(), 12);
        // The syntax error's own text, with its position 3, is embedded whole; the conversion adds
        // one prefix and the position 12 of the call that failed. A second conversion at position
        // 2 or 1 would show up here as another prefix or suffix.
        EXPECT_EQ(e.Message(), "Runtimeerror: Syntaxerror: Name expected [Postition 3] [Position 12]");
    }
}

// A standard exception from a body is reported like a framework one: a
// run-time error with its what() text at the innermost call. Running out of
// memory, and whatever the message pump throws, end the run as aborts.
TEST_F(ProtocolTest, StandardExceptionsBecomeRunTimeErrorsAtTheInnermostCall) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        const char* message;
        // Tells whether the error must be an ERuntimeAbort or just a plain ERuntimeError. The
        // handler below catches both through the base class, so the difference has to be tested
        // separately.
        bool abort;
    };
    const Case cases[] = {
        {"RUNTIME", [] { throw std::runtime_error("disk on fire"); }, "Runtimeerror: disk on fire [Position 12]", false},
        {"RANGE", [] { throw std::out_of_range("no such key"); }, "Runtimeerror: no such key [Position 12]", false},
        {"MEMORY", [] { throw std::bad_alloc(); }, "Runtimeerror: Out of memory [Position 12]", true},
    };
    AddLambda(f.library, "WRAP", atInteger, {atInteger}, [](const TArgs& a, fw::Variant& r) { r = a.Value(0); });
    for (const auto& c : cases) {
        // The registered body captures its own copy of the callable and so doesn't depend on the
        // loop's reference.
        auto raise = c.raise;
        AddLambda(f.library, c.name, atInteger, {}, [raise](const TArgs&, fw::Variant&) { raise(); });
        auto tree = Call(f.script, "WRAP", 1, Call(f.script, "WRAP", 2, Call(f.script, c.name, 12)));
        try {
            fw::Variant v;
            tree->Eval(v);
            // ADD_FAILURE records the problem and lets the loop go on to the remaining cases,
            // where FAIL would leave the test.
            ADD_FAILURE() << c.name;
        } catch (const ERuntimeError& e) {
            EXPECT_EQ(e.Message(), c.message);
            EXPECT_EQ(e.Position(), 12);
            EXPECT_EQ(dynamic_cast<const ERuntimeAbort*>(&e) != nullptr, c.abort) << c.name;
        }
    }
}

TEST_F(ProtocolTest, WhatThePumpThrowsEndsTheRunAtTheCall) {
    // Static so that the hook, a lambda without captures, can read it. It is both the loop counter
    // and the choice of what the pump throws.
    static int kind;
    fw::Application().SetProcessMessagesHook([](void*) {
        switch (kind) {
            case 0: throw fw::Exception("Stopped");
            case 1: throw std::runtime_error("window closed");
            default: throw ERuntimeError("nested", 3);
        }
    });
    AddLambda(f.library, "OK", atVoid, {});
    // The first two errors carry no position and get the call's 7, while the nested run-time error
    // keeps its own 3. All three must still arrive as ERuntimeAbort, since the handler below
    // catches nothing wider.
    const char* expected[] = {"Runtimeerror: Stopped [Position 7]", "Runtimeerror: window closed [Position 7]",
                              "Runtimeerror: nested [Position 3]"};
    for (kind = 0; kind < 3; ++kind) {
        try {
            fw::Variant v;
            Call(f.script, "OK", 7)->Eval(v);
            ADD_FAILURE() << kind;
        } catch (const ERuntimeAbort& e) {
            EXPECT_EQ(e.Message(), expected[kind]);
        }
    }
    // The hook belongs to the application and not to the fixture; left in place it would throw
    // into later tests.
    fw::Application().SetProcessMessagesHook(nullptr);
}

TEST_F(ProtocolTest, ForeignExceptionsPassUnchanged) {
    AddLambda(f.library, "THROWS", atVoid, {atInteger}, [](const TArgs&, fw::Variant&) { throw 42; });
    auto tree = Call(f.script, "THROWS", 1, Int(1));
    fw::Variant v;
    // An int is neither a framework nor a standard exception, so it must come out with its type
    // unchanged. RunMessage would not catch it, hence the direct Eval.
    EXPECT_THROW(tree->Eval(v), int);
}

TEST_F(ProtocolTest, ByValueArgumentsAreEvaluatedInOrderBeforeTheBody) {
    std::string order;
    AddLambda(f.library, "A", atInteger, {}, [&](const TArgs&, fw::Variant& r) { order += "a"; r = fw::VarFromInt(1); });
    AddLambda(f.library, "B", atInteger, {}, [&](const TArgs&, fw::Variant& r) { order += "b"; r = fw::VarFromInt(2); });
    AddLambda(f.library, "BODY", atVoid, {atInteger, atInteger}, [&](const TArgs&, fw::Variant&) { order += "!"; });
    RunMessage(*Call(f.script, "BODY", 1, Call(f.script, "A", 1), Call(f.script, "B", 1)));
    // Each function appends its mark when it runs. "ba!" would mean arguments taken right to left,
    // and a "!" before the letters a body started before its arguments were ready.
    EXPECT_EQ(order, "ab!");
}

TEST_F(ProtocolTest, PumpRunsAfterCompletedCallsOnly) {
    static int pumps = 0;
    // A static keeps its value if the tests are repeated within one process, so the count is set
    // back before use.
    pumps = 0;
    fw::Application().SetProcessMessagesHook([](void*) { ++pumps; });
    AddLambda(f.library, "OK", atVoid, {});
    AddLambda(f.library, "BAD", atVoid, {}, [](const TArgs&, fw::Variant&) { throw ERTE("bad"); });
    RunMessage(*Call(f.script, "OK", 1));
    EXPECT_EQ(pumps, 1);
    RunMessage(*Call(f.script, "BAD", 1));
    // Still 1: a call that ends in an exception does not reach the pump.
    EXPECT_EQ(pumps, 1);
    fw::Application().SetProcessMessagesHook(nullptr);
}

// SET yields nothing, whatever the slot its caller hands it holds: a host may
// evaluate a statement into a slot it used before. Each way stores the same.
TEST_F(ProtocolTest, SetEmptiesTheSlotItIsEvaluatedInto) {
    AddLambda(f.library, "ONE", atInteger, {}, [](const TArgs&, fw::Variant& r) { r = fw::VarFromInt(1); });
    using TMake = std::function<std::unique_ptr<TExpr>()>;
    // Builds a new node at each use, because a tree owns its argument nodes and one node can't sit
    // in two trees.
    auto I = [&] { return Var(f.script, "I"); };
    // Factories instead of finished trees, so every combination of protocol, statement and slot
    // evaluates a tree no earlier run has touched.
    const TMake statements[] = {
        [&] { return Call(f.script, "SET", 1, Var(f.script, "X"), Int(2)); },
        [&] { return Call(f.script, "SET", 1, Var(f.script, "X"), Var(f.script, "Y")); },
        [&] { return Call(f.script, "SET", 1, Var(f.script, "X"), Call(f.script, "ONE", 2)); },
        [&] { return Call(f.script, "SET", 1, Var(f.script, "X"), Call(f.script, "+", 2, Var(f.script, "X"), Int(1))); },
        [&] { return Call(f.script, "SET", 1, Elem(f.script, "A", I()), Int(2)); },
        [&] { return Call(f.script, "SET", 1, Elem(f.script, "A", I()), Var(f.script, "Y")); },
        [&] { return Call(f.script, "SET", 1, Elem(f.script, "A", I()), Elem(f.script, "A", Int(0))); },
    };
    // An empty slot, one with an Integer and one with a String, so that whatever was held before
    // has to be cleared.
    const fw::Variant slots[] = {fw::Variant(), fw::VarFromInt(9), fw::VarFromLStr("a text the slot holds")};
    for (bool reference : {false, true}) {
        SetReferenceProtocol(reference);
        for (size_t n = 0; n < std::size(statements); ++n)
            for (const fw::Variant& held : slots) {
                // Every run starts from X = 5, Y = 3, I = 1 and A = [4, empty], because the
                // statements overwrite X or A[1] and the expected numbers assume these values.
                f.script.GetVariable("X")->Value = fw::VarFromInt(5);
                f.script.GetVariable("Y")->Value = fw::VarFromInt(3);
                f.script.GetVariable("I")->Value = fw::VarFromInt(1);
                f.script.GetVariable("A")->Value = fw::VarArrayCreate(0, 1, fw::varVariant);
                fw::VarArrayPut(f.script.GetVariable("A")->Value, fw::VarFromInt(4), 0);
                const auto statement = statements[n]();
                fw::Variant slot = held;
                statement->Eval(slot);
                EXPECT_TRUE(slot.IsEmpty()) << n << " reference " << reference << " slot " << held.Type();
                const int32_t x = f.script.GetVariable("X")->Value.IntValue();
                const int32_t a = fw::VarArrayGet(f.script.GetVariable("A")->Value, 1).IntValue();
                // Pairs of X and A[1] after each statement, in the order of the statements. The
                // fourth gives X = 5 + 1 = 6 and leaves A[1] empty, which reads as 0; the last
                // copies A[0] = 4 into A[1] and leaves X at 5.
                const int32_t expected[][2] = {{2, 0}, {3, 0}, {1, 0}, {6, 0}, {5, 2}, {5, 3}, {5, 4}};
                EXPECT_EQ(x, expected[n][0]) << n << " reference " << reference;
                EXPECT_EQ(a, expected[n][1]) << n << " reference " << reference;
            }
    }
    // The protocol switch is not part of the fixture either, so later tests depend on it being set
    // back.
    SetReferenceProtocol(false);
}

TEST_F(ProtocolTest, CallWithoutFunctionIsASyntaxError) {
    try {
        // Nothing is evaluated here: an unknown name already fails while the call node is being
        // built, with the position given for the call.
        Call(f.script, "FOO", 12);
        FAIL();
    } catch (const ESyntaxError& e) {
        EXPECT_EQ(e.Position(), 12);
    }
    TFuncExpr node(f.library.GetFunctionShared("BEGIN"), 1);
    // A null argument is dropped and not stored, so code walking Args doesn't meet it here.
    node.AddArg(nullptr);
    EXPECT_TRUE(node.Args.empty());
}

TEST(Descriptors, ArrayConstructorChecksKinds) {
    TLambdaFunction none("now", atFloat, {}, {});
    EXPECT_EQ(none.Name, "NOW");
    // No parameters are stored as one atVoid entry, and the name is turned to upper case.
    ASSERT_EQ(none.ParamCount, 1);
    EXPECT_EQ(none.Params[0], atVoid);
    auto message = [](TArgType flags) {
        try {
            // The check sits in the constructor, so a bad descriptor fails before it can be added
            // to a library. A passing mode without a kind is refused, as are flags of zero.
            TLambdaFunction f("X", atVoid, {flags}, {});
        } catch (const fw::Exception& e) {
            return e.Message();
        }
        return std::string("<no exception>");
    };
    EXPECT_EQ(message(0x80), "Invalid type: VAR !");
    EXPECT_EQ(message(0x40), "Invalid type:  OPEN!");
    EXPECT_EQ(message(0), "Invalid type: !");
}

TEST(Descriptors, HostFunctionWithoutHandler) {
    Fixture f;
    // The test keeps its own shared pointer, so a handler assigned after AddFunction is seen by
    // the function the library calls.
    auto fn = std::make_shared<TCompFunction>("F", atVoid, std::vector<TArgType>{atVoid});
    f.library.AddFunction(fn);
    EXPECT_EQ(RunMessage(*Call(f.script, "F", 8)),
              "Runtimeerror: Can't evaluate function F. Event OnEval not definied! [Position 8]");
    fn->OnEval = [](fw::TComponent*, TArgList& args, fw::Variant&) {
        EXPECT_EQ(args.GetCount(), 0);
        // Getarg answers an index outside the arguments with null, below zero as well as past the
        // end, where TArgs raises an error.
        EXPECT_EQ(args.Getarg(-1), nullptr);
        EXPECT_EQ(args.Getarg(0), nullptr);
    };
    EXPECT_EQ(RunMessage(*Call(f.script, "F", 8)), "<no exception>");
}

// A host call checks a constant argument's kind at every call, as the
// protocol does: a host may change a constant node after the first call.
TEST(Descriptors, HostCallChecksAConstantChangedSinceTheFirstCall) {
    Fixture f;
    auto fn = std::make_shared<TCompFunction>("F", atInteger, std::vector<TArgType>{atInteger});
    f.library.AddFunction(fn);
    fn->OnEval = [](fw::TComponent*, TArgList& args, fw::Variant& result) { result = fw::VarFromInt(args.Int(0)); };
    auto call = Call(f.script, "F", 8, Int(4, 10));
    EXPECT_EQ(RunMessage(*call), "<no exception>");
    // The same tree is evaluated again with its constant swapped in place from Integer to String.
    // A kind check remembered from the first call would let the String through to the handler.
    static_cast<TConstExpr&>(*call->Args[0]).Value = fw::VarFromLStr("x");
    EXPECT_EQ(RunMessage(*call),
              "Runtimeerror: Funktion F expects type INTEGER instead of type STRING at argument 1 [Position 8]");
}
