// The statements as scripts write them: FOR, WHILE, REPEAT, IF, ARRAY, TYPE.

#include <string>

#include "ScriptFixture.h"

namespace ScriptTest {
namespace {

// Runs short scripts through the loop, branch, array and type statements and checks what they
// leave behind. Each test passes a script to Run or ExpectError and then reads variables back by
// name, so the state after a failure is checked as well as the result of a success. One script
// object serves all runs of a test, and a new text starts with no variables, so a Var check has to
// follow the run it belongs to.
class Statements : public ScriptFixture {};

TEST_F(Statements, ForCountsAndLeavesTheVariableBeyondTheEnd) {
    struct Case {
        const char* loop;
        const char* seen;
        int32_t after;
    };
    // Each row gives the loop, the digits the body appended and the final I. In the "135" row the
    // body moves 1 to 2 and the increment makes it 3, then 5, and the last pass turns 5 into 6 and
    // then 7, which is past the end.
    const Case cases[] = {
        {"FOR I := 1 TO 3 DO S := S + INTTOSTR(I)", "123", 4},
        {"FOR I := 3 TO 1 DO S := S + INTTOSTR(I)", "", 3},
        {"FOR I := 3 DOWNTO 1 DO S := S + INTTOSTR(I)", "321", 0},
        {"FOR I := 1 DOWNTO 3 DO S := S + INTTOSTR(I)", "", 1},
        {"FOR I := 2 TO 2 DO S := S + INTTOSTR(I)", "2", 3},
        // The body moves the variable: the loop ends once it leaves the range
        // on either side, after the increment.
        {"FOR I := 1 TO 10 DO BEGIN S := S + INTTOSTR(I); I := 20 END", "1", 21},
        {"FOR I := 1 TO 10 DO BEGIN S := S + INTTOSTR(I); I := -5 END", "1", -4},
        {"FOR I := 1 TO 5 DO BEGIN S := S + INTTOSTR(I); I := I + 1 END", "135", 7},
        {"FOR I := 5 DOWNTO 1 DO BEGIN S := S + INTTOSTR(I); I := 9 END", "5", 8},
    };
    for (const auto& c : cases) {
        // S has to start as an empty String: in the rows whose body never runs it would otherwise
        // be undefined, and IsStr would fail on the type.
        Run(std::string("S := ''; ") + c.loop);
        EXPECT_TRUE(IsStr(Var("S"), c.seen)) << c.loop;
        EXPECT_TRUE(IsInt(Var("I"), c.after)) << c.loop;
    }
}

TEST_F(Statements, ForEvaluatesItsBoundsOnce) {
    // The end is read as 3 before the first pass. The body raises N to 4, 5 and 6, and if N were
    // read again the end would keep moving ahead of I.
    Run("N := 3; C := 0; FOR I := 1 TO N DO BEGIN N := N + 1; C := C + 1 END");
    EXPECT_TRUE(IsInt(Var("C"), 3));
    EXPECT_TRUE(IsInt(Var("N"), 6));
}

TEST_F(Statements, ForAtTheEdgesOfTheIntegerRange) {
    // I + 1 wraps past the largest Integer and so leaves the range below the start.
    Run("C := 0; FOR I := 2147483646 TO 2147483647 DO C := C + 1");
    EXPECT_TRUE(IsInt(Var("C"), 2));
    EXPECT_TRUE(IsInt(Var("I"), INT32_MIN));
    // The smallest Integer is written as a subtraction because 2147483648 alone does not fit an
    // Integer. Counting down from it wraps to the largest Integer, which lies above the start, so
    // the loop ends after two passes.
    Run("C := 0; FOR I := -2147483647 DOWNTO -2147483647 - 1 DO C := C + 1");
    EXPECT_TRUE(IsInt(Var("C"), 2));
    EXPECT_TRUE(IsInt(Var("I"), INT32_MAX));
}

TEST_F(Statements, ForFailures) {
    ExpectError("I := 'x'; FOR I := 1 TO 3 DO J := I", "Variable I expects type STRING instead of type INTEGER.");
    EXPECT_TRUE(IsStr(Var("I"), "x"));
    EXPECT_TRUE(Var("J").IsEmpty());
    // A failure in the body ends the loop; what was stored stays.
    ExpectError("FOR I := 1 TO 5 DO BEGIN K := I; J := 10 DIV (3 - I) END", "Division by zero");
    // In the third pass the divisor is 3 - 3 = 0. K was assigned before the division, so it
    // already holds 3 as well.
    EXPECT_TRUE(IsInt(Var("I"), 3));
    EXPECT_TRUE(IsInt(Var("K"), 3));
    // The variable is argument 1, the start 2 and the end 3. A Float end is refused, not rounded.
    ExpectError("FOR I := 1 TO 2.5 DO J := I", "Funktion FOR expects type INTEGER instead of type FLOAT at argument 3");
}

TEST_F(Statements, WhileAndRepeat) {
    Run("I := 0; WHILE I < 5 DO I := I + 2");
    EXPECT_TRUE(IsInt(Var("I"), 6));
    Run("I := 10; WHILE I < 5 DO I := I + 2");
    EXPECT_TRUE(IsInt(Var("I"), 10));
    // The body runs once even when the condition holds from the start.
    Run("I := 10; REPEAT I := I + 1 UNTIL TRUE = TRUE");
    EXPECT_TRUE(IsInt(Var("I"), 11));
    Run("I := 0; S := ''; REPEAT I := I + 1; S := S + INTTOSTR(I) UNTIL I >= 3");
    EXPECT_TRUE(IsStr(Var("S"), "123"));
    Run("B := TRUE; I := 0; WHILE B = TRUE DO BEGIN I := I + 1; B := I < 3 END");
    EXPECT_TRUE(IsInt(Var("I"), 3));
}

TEST_F(Statements, ConditionsMustBeBooleanCalls) {
    // WHILE and REPEAT want a call as their condition, so a bare variable is refused even though
    // it holds a Boolean.
    ExpectError("B := TRUE; WHILE B DO B := FALSE", "Function WHILE expects FUNKTION at argument 1");
    ExpectError("B := TRUE; REPEAT B := FALSE UNTIL B", "Function REPEAT expects FUNKTION at argument 1");
    // 1 + 1 is a call, but Boolean is not among the result types of +, so it is the type check
    // that refuses it. IF takes a plain value, so the 1 below fails on its type alone.
    ExpectError("WHILE 1 + 1 DO X := 1", "Funktion WHILE expects type FUNC BOOLEAN instead of type INTEGER/FLOAT/STRING at argument 1");
    ExpectError("IF 1 THEN X := 1", "Funktion IF expects type BOOLEAN instead of type INTEGER at argument 1");
    EXPECT_TRUE(Var("X").IsEmpty());
    ExpectError("WHILE X > 0 DO X := 1", "Variable X is not defined.");
}

TEST_F(Statements, IfTakesABooleanVariable) {
    EXPECT_TRUE(IsInt(Run("B := TRUE; IF B THEN RESULT := 1"), 1));
    // RESULT is empty because nothing was assigned, which also shows that the 1 of the run before
    // is gone.
    EXPECT_TRUE(Run("B := FALSE; IF B THEN RESULT := 1").IsEmpty());
    EXPECT_TRUE(IsInt(Run("B := FALSE; IF B THEN RESULT := 1 ELSE RESULT := 2"), 2));
    // ELSE belongs to the nearest IF. The outer condition holds and the inner one fails, giving 2;
    // tied to the outer IF, the ELSE would leave RESULT empty.
    EXPECT_TRUE(IsInt(Run("IF 1 < 2 THEN IF 2 < 1 THEN RESULT := 1 ELSE RESULT := 2"), 2));
}

TEST_F(Statements, ArrayCreatesResizesAndDrops) {
    Run("ARRAY(A, 3); T := TYPE(A); L := LENGTH(A); E := TYPE(A[0])");
    // TYPE gives 0 both for an array and for an element never assigned, so it cannot tell the two
    // apart.
    EXPECT_TRUE(IsInt(Var("T"), 0));
    EXPECT_TRUE(IsInt(Var("L"), 3));
    EXPECT_TRUE(IsInt(Var("E"), 0));
    // TYPE accepts an unset element, but reading its value is an error.
    ExpectError("ARRAY(A, 3); X := A[0]", "Variable A[0] is not defined.");

    Run("ARRAY(A, 3); A[0] := 7; ARRAY(A, 5); L := LENGTH(A); T3 := TYPE(A[3]); T4 := TYPE(A[4])");
    EXPECT_TRUE(IsInt(fw::VarArrayGet(Var("A"), 0), 7));
    EXPECT_TRUE(IsInt(Var("L"), 5));
    EXPECT_TRUE(IsInt(Var("T3"), 0));
    EXPECT_TRUE(IsInt(Var("T4"), 0));

    // Shrinking to one element keeps A[0] and drops A[2], whose index is then out of bounds.
    Run("ARRAY(A, 3); A[0] := 7; A[2] := 9; ARRAY(A, 1); L := LENGTH(A)");
    EXPECT_TRUE(IsInt(Var("L"), 1));
    EXPECT_TRUE(IsInt(fw::VarArrayGet(Var("A"), 0), 7));
    ExpectError("ARRAY(A, 3); A[2] := 9; ARRAY(A, 1); X := A[2]", "Array index out of bounds (A[2])");

    EXPECT_TRUE(IsInt(Run("ARRAY(A, 0); RESULT := LENGTH(A)"), 0));
    ExpectError("ARRAY(A, 0); A[0] := 1", "Array index out of bounds (A[0])");
}

TEST_F(Statements, ArrayElementsHoldArraysOfTheirOwn) {
    Run("ARRAY(A, 2); ARRAY(A[1], 4); L := LENGTH(A); T := TYPE(A[1])");
    EXPECT_TRUE(IsInt(Var("L"), 2));
    EXPECT_TRUE(IsInt(Var("T"), 0));
    const fw::Variant inner = fw::VarArrayGet(Var("A"), 1);
    ASSERT_TRUE(inner.IsArray());
    // Indexes start at 0, so four elements end at 3. Sizing A[1] left the outer length at 2.
    EXPECT_EQ(fw::VarArrayHighBound(inner, 1), 3);
}

TEST_F(Statements, ArrayNestedInItselfToAnyDepthIsReleased) {
    // Each pass wraps the previous array in one more level. Releasing a value this deep with one
    // nested call per level could exhaust the stack.
    Run("ARRAY(A, 1); FOR I := 1 TO 200000 DO A[0] := A; RESULT := LENGTH(A[0])");
    EXPECT_TRUE(IsInt(Var("RESULT"), 1));
    Run("RESULT := 1");  // compiling again releases the nested value
    EXPECT_TRUE(Var("A").IsEmpty());
}

TEST_F(Statements, ArrayFailuresLeaveTheVariableAsItWas) {
    ExpectError("X := 5; ARRAY(X, 3)", "Variant is not an array");
    EXPECT_TRUE(IsInt(Var("X"), 5));

    auto e = RunError("ARRAY(A, -1)");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Position(), 1);
    EXPECT_TRUE(Var("A").IsEmpty());

    // The empty text matches any message, so only the fact of a run-time error is checked here.
    // What matters is that both elements, 'k' included, survive the refused resize.
    ExpectError("ARRAY(A, 2); A[1] := 'k'; ARRAY(A, -2147483647 - 1)", "");
    const fw::Variant a = Var("A");
    ASSERT_TRUE(a.IsArray());
    EXPECT_EQ(fw::VarArrayHighBound(a, 1), 1);
    EXPECT_TRUE(IsStr(fw::VarArrayGet(a, 1), "k"));

    ExpectError("ARRAY(A, 'x')", "Funktion ARRAY expects type INTEGER instead of type STRING at argument 2");
    ExpectError("ARRAY(A, 1000000000)", "");
}

TEST_F(Statements, TypeReportsTheKind) {
    struct Case {
        const char* script;
        int32_t expected;
    };
    // The last two rows share the 0: X is an array in one and was never assigned in the other.
    const Case cases[] = {
        {"X := 1", 2},   {"X := 'a'", 8}, {"X := 1.5", 4}, {"X := TRUE", 1},
        {"ARRAY(X, 1)", 0}, {"Y := 1", 0},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(IsInt(Run(std::string(c.script) + "; RESULT := TYPE(X)"), c.expected)) << c.script;
    // An element that can't be read counts as no value.
    EXPECT_TRUE(IsInt(Run("ARRAY(A, 1); RESULT := TYPE(A[5])"), 0));
    EXPECT_TRUE(IsInt(Run("ARRAY(A, 2); A[1] := 'q'; RESULT := TYPE(A[1])"), 8));
}

}  // namespace
}  // namespace ScriptTest
