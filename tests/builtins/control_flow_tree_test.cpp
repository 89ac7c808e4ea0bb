// The statement built-ins on trees built by hand: nothing here depends on
// who built the tree.

#include <gtest/gtest.h>

#include "Script/errors/ScriptExceptions.h"
#include "support/Trees.h"

using namespace Script;
using namespace testing_support;

namespace {

// FOR I := s TO/DOWNTO e DO LOG(I): the values the body saw.
std::vector<int> RunFor(Fixture& f, int s, int e, int step) {
    // The registered function refers to this local vector and stays in the library after the
    // return, so it may only be called while RunFor is running.
    std::vector<int> seen;
    // The count makes the name unique, so a second RunFor on the same fixture calls its own
    // function and fills its own vector. With 40 functions present this adds LOG40 at index 40.
    AddLambda(f.library, "LOG" + std::to_string(f.library.Count()), atVoid, {atInteger},
              [&](const TArgs& a, fw::Variant&) { seen.push_back(a.Value(0).IntValue()); });
    // The name is taken from the last entry, because the count has grown by one and would now give
    // a different name.
    const std::string log = f.library.Functions(f.library.Count() - 1)->Name;
    // The number after each function name is the script position that error messages report. A
    // step of 1 stands for TO and -1 for DOWNTO.
    auto tree = Call(f.script, "FOR", 1, Var(f.script, "I"), Int(s), Int(e), Int(step),
                     Call(f.script, log.c_str(), 2, Var(f.script, "I")));
    f.Run(std::move(tree));
    return seen;
}

}  // namespace

TEST(ForTree, CountsBothWaysAndLeavesTheVariableBeyondTheEnd) {
    Fixture f;
    EXPECT_EQ(RunFor(f, 1, 3, 1), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(f.script.GetVar("I").IntValue(), 4);
    EXPECT_EQ(RunFor(f, 3, 1, 1), std::vector<int>{});
    EXPECT_EQ(f.script.GetVar("I").IntValue(), 3);
    EXPECT_EQ(RunFor(f, 3, 1, -1), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(f.script.GetVar("I").IntValue(), 0);
}

TEST(ForTree, VariableOfAnotherKindFailsAtTheFirstStore) {
    Fixture f;
    f.script.SetVar("I", fw::VarFromLStr("x"));
    // The body is an empty BEGIN, so the error can only come from FOR itself, whose position is 6.
    auto tree = Call(f.script, "FOR", 6, Var(f.script, "I"), Int(1), Int(2), Int(1), Call(f.script, "BEGIN", 7));
    try {
        f.Run(std::move(tree));
        // FAIL makes the test fail if the run returns without throwing.
        FAIL();
    } catch (const ERuntimeError& e) {
        EXPECT_EQ(e.Message(), "Runtimeerror: Variable I expects type STRING instead of type INTEGER. [Position 6]");
    }
}

TEST(ArrayTree, CreateResizeAndType) {
    Fixture f;
    f.Run(Call(f.script, "ARRAY", 1, Var(f.script, "A"), Int(3)));
    fw::Variant a = f.script.GetVar("A");
    EXPECT_EQ(a.Type(), 0x200C);
    EXPECT_EQ(fw::VarArrayHighBound(a, 1), 2);
    EXPECT_EQ(f.Run(Call(f.script, "TYPE", 1, Var(f.script, "A"))).IntValue(), 0);

    f.Run(Call(f.script, "SET", 1, Elem(f.script, "A", Int(0)), Int(7)));
    f.Run(Call(f.script, "ARRAY", 1, Var(f.script, "A"), Int(5)));
    // The variable is fetched again instead of relying on the earlier Variant to show the resize.
    a = f.script.GetVar("A");
    EXPECT_EQ(fw::VarArrayHighBound(a, 1), 4);
    EXPECT_EQ(fw::VarArrayGet(a, 0).IntValue(), 7);
    EXPECT_EQ(f.Run(Call(f.script, "TYPE", 1, Elem(f.script, "A", Int(0)))).IntValue(), 2);

    // A negative size is refused and the variable keeps its array.
    EXPECT_THROW(f.Run(Call(f.script, "ARRAY", 1, Var(f.script, "A"), Int(-1))), ERuntimeError);
    EXPECT_EQ(fw::VarArrayHighBound(f.script.GetVar("A"), 1), 4);

    // ARRAY does not replace a value of another kind: X holds an Integer and the call is refused.
    f.script.SetVar("X", fw::VarFromInt(1));
    EXPECT_THROW(f.Run(Call(f.script, "ARRAY", 1, Var(f.script, "X"), Int(3))), ERuntimeError);
}

TEST(WhileTree, ConditionMustBeACall) {
    Fixture f;
    f.script.SetVar("B", fw::VarFromBool(false));
    try {
        f.Run(Call(f.script, "WHILE", 3, Var(f.script, "B"), Call(f.script, "BEGIN", 4)));
        FAIL();
    } catch (const ERuntimeError& e) {
        EXPECT_EQ(e.Message(), "Runtimeerror: Function WHILE expects FUNKTION at argument 1 [Position 3]");
    }
    // IF takes the same variable that WHILE refused, since it needs only a Boolean value. An
    // exception here would fail the test.
    f.Run(Call(f.script, "IF", 3, Var(f.script, "B"), Call(f.script, "BEGIN", 4)));
}

TEST(TreeReuse, ATreeMayRunAnyNumberOfTimes) {
    Fixture f;
    f.script.SetVar("N", fw::VarFromInt(0));
    auto tree = Call(f.script, "SET", 1, Var(f.script, "N"), Call(f.script, "+", 2, Var(f.script, "N"), Int(1)));
    // The tree is passed without std::move, so the same nodes run each time. Anything a run left
    // behind in them that changed the sum would show in N.
    for (int i = 0; i < 100; ++i) f.Run(tree);
    EXPECT_EQ(f.script.GetVar("N").IntValue(), 100);
}
