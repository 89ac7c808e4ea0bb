// SetVar and GetVar<T> with plain C++ values: what each becomes in the
// script, what reads back, and the errors for a value of another kind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "support/Messages.h"

namespace Script {
using testing_support::MessageOf;

namespace {

// The library is declared before the script and so destroyed after it, which keeps the functions
// in place for as long as the script can refer to them.
struct Values : ::testing::Test {
    TFuncs library;
    TScript script;
    void SetUp() override { script.SetFunctions(&library); }
    // Compiles (which clears the variables), presets with `preset`, runs.
    template <typename F>
    void Run(const std::string& text, F&& preset) {
        // The order matters: presets made before Compile would be cleared by it. Execute then runs
        // the tree already compiled and leaves the presets alone.
        script.SetText(text);
        script.Compile();
        preset();
        script.Execute();
    }
};

TEST_F(Values, GoInAsTheirScriptKinds) {
    // With N = 41 and X = 1.25 the format gives "42 text literal 2.5 ", then L[2] adds "c" and the
    // length adds "3". If B did not arrive as true, RESULT would stay without a value.
    Run("IF B THEN RESULT := FORMAT('%d %s %s %.1f ', N + 1, S, C, X * 2) + L[2] + INTTOSTR(LENGTH(L));"
        "KINDS := TYPE(N) + TYPE(X) + TYPE(B) + TYPE(S)",
        [&] {
            script.SetVar("N", 41);
            script.SetVar("S", std::string("text"));
            // In C++ a literal converts to bool more readily than to std::string, so this checks
            // that it still arrives as text.
            script.SetVar("C", "literal");
            script.SetVar("B", true);
            script.SetVar("X", 1.25);
            script.SetVar("L", std::vector<std::string>{"a", "b", "c"});
        });
    EXPECT_EQ(script.GetVar<std::string>("RESULT"), "42 text literal 2.5 c3");
    // Each kind has its own flag, so the sum is 2 + 4 + 1 + 8 = 15.
    EXPECT_EQ(script.GetVar<int>("KINDS"), atInteger + atFloat + atBoolean + atString);
}

TEST_F(Values, ComeOutAsCppValues) {
    Run("I := 7; F := 0.5; B := 1 < 2; S := 'abc'; ARRAY(L, 3); L[0] := 1; L[1] := 2; L[2] := 3;"
        "ARRAY(M, 2); M[0] := L; M[1] := L",
        [] {});
    EXPECT_EQ(script.GetVar<int>("I"), 7);
    EXPECT_EQ(script.GetVar<double>("I"), 7.0);  // an Integer widens
    EXPECT_EQ(script.GetVar<double>("f"), 0.5);  // names fold as in the script
    EXPECT_TRUE(script.GetVar<bool>("B"));
    EXPECT_EQ(script.GetVar<std::string>("S"), "abc");
    EXPECT_EQ(script.GetVar<std::vector<int>>("L"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(script.GetVar<std::vector<double>>("L"), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(script.GetVar<std::vector<std::vector<int>>>("M"), (std::vector<std::vector<int>>{{1, 2, 3}, {1, 2, 3}}));
    // Asking for a Variant returns the value as it is held, with no conversion or check of its
    // kind.
    EXPECT_EQ(script.GetVar<fw::Variant>("S").Type(), fw::varString);
    // The Variant-based pair is unchanged.
    EXPECT_EQ(fw::VarToInt(script.GetVar("I")), 7);
}

TEST_F(Values, RoundTripThroughTheScript) {
    Run("FOR I := 0 TO LENGTH(L) - 1 DO L[I] := L[I] * 2; INNER := NESTED[1]; INNER[0] := 'changed'", [&] {
        script.SetVar("L", std::vector<int>{1, 2, 3});
        script.SetVar("NESTED", std::vector<std::vector<std::string>>{{"a"}, {"b", "c"}});
    });
    // The loop doubles each element in place, from 1, 2, 3 to 2, 4, 6, and the host reads back the
    // changed array.
    EXPECT_EQ(script.GetVar<std::vector<int>>("L"), (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(script.GetVar<std::vector<std::string>>("INNER"), (std::vector<std::string>{"changed", "c"}));
    // The script changed a copy: the preset array is untouched.
    EXPECT_EQ(script.GetVar<std::vector<std::vector<std::string>>>("NESTED"),
              (std::vector<std::vector<std::string>>{{"a"}, {"b", "c"}}));
    // Variables can also be set after a run. An empty vector becomes an array without elements,
    // which is different from a variable that holds no value and would raise here.
    script.SetVar("EMPTY", std::vector<int>{});
    EXPECT_TRUE(script.GetVar<std::vector<int>>("EMPTY").empty());
}

TEST_F(Values, OfAnotherKindAreErrorsNamingTheVariable) {
    // The elements are mixed on purpose: an Integer, a String and a third that is never assigned.
    Run("S := 'abc'; F := 1.5; ARRAY(L, 3); L[0] := 1; L[1] := 'two'", [] {});
    // The message gives the name as the script folds it, S, although it was asked for as "s".
    EXPECT_EQ(MessageOf([&] { script.GetVar<int>("s"); }), "Variable S holds a value of type STRING; INTEGER expected");
    EXPECT_EQ(MessageOf([&] { script.GetVar<int>("F"); }), "Variable F holds a value of type FLOAT; INTEGER expected");
    // Both kinds are listed because a double accepts an Integer too.
    EXPECT_EQ(MessageOf([&] { script.GetVar<double>("S"); }),
              "Variable S holds a value of type STRING; INTEGER/FLOAT expected");
    EXPECT_EQ(MessageOf([&] { script.GetVar<bool>("RESULT"); }), "Variable RESULT holds no value; BOOLEAN expected");
    EXPECT_EQ(MessageOf([&] { script.GetVar<std::vector<int>>("S"); }),
              "Variable S holds a value of type STRING; ARRAY expected");
    // Elements are checked from the front, and the error names the first that does not fit. L[0]
    // passes as an Integer, so L[1] is reported; asked for as strings, the same array already
    // fails at L[0].
    EXPECT_EQ(MessageOf([&] { script.GetVar<std::vector<int>>("L"); }),
              "Variable L[1] holds a value of type STRING; INTEGER expected");
    // Variant elements accept whatever is there, the unassigned third one included.
    EXPECT_EQ(MessageOf([&] { script.GetVar<std::vector<fw::Variant>>("L"); }), "<no exception>");
    EXPECT_EQ(MessageOf([&] { script.GetVar<std::vector<std::string>>("L"); }),
              "Variable L[0] holds a value of type INTEGER; STRING expected");
    // A fallback stands in for no value only.
    EXPECT_EQ(script.GetVar("NONE", 7), 7);
    EXPECT_EQ(script.GetVar<std::string>("S", "none"), "abc");
    // The fallback also sets the type asked for, here int. S holds a value, so the fallback does
    // not hide that its kind is wrong.
    EXPECT_EQ(MessageOf([&] { script.GetVar("S", 0); }), "Variable S holds a value of type STRING; INTEGER expected");
    // A constant is no variable, as with the Variant-based pair.
    EXPECT_EQ(MessageOf([&] { script.SetVar("TRUE", 1); }), "Name TRUE belongs to a constant, not to a variable");
    EXPECT_EQ(MessageOf([&] { script.GetVar<bool>("TRUE"); }), "Name TRUE belongs to a constant, not to a variable");
}

}  // namespace
}  // namespace Script
