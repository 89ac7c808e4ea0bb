// Comparison, logical and arithmetic operators and INC / DEC, run as scripts.

#include <memory>

#include "ScriptFixture.h"
#include "Script/builtins/Builtins.h"

namespace ScriptTest {
namespace {

using Script::atBoolean;

// Evaluates operators as script text through the fixture and checks the kind as well as the value
// that comes back. Most tests pair expressions with expected results in a table; the loop streams
// the expression into the failure message, so a broken row can be told from its neighbours.
// Scripts that must fail go through ExpectError, which takes a piece of the message, or RunError,
// which hands back the error itself. INC and DEC run as statements, and their effect is read from
// the variable afterwards.
class Operators : public ScriptFixture {};

struct IntCase {
    const char* expr;
    int32_t expected;
};

TEST_F(Operators, IntegerResults) {
    // Integer results keep the low 32 bits: 2147483647 * 2 is 4294967294, which reads as -2, and
    // 65536 * 65536 is exactly 2^32, which leaves 0. DIV truncates toward zero and MOD takes the
    // sign of the left operand, so -7 DIV 2 is -3 and the remainder is -7 - (-3 * 2) = -1.
    const IntCase cases[] = {
        {"2147483647 + 1", INT32_MIN},   // the 32-bit fast path wraps
        {"-2147483647 - 2", INT32_MAX},
        {"2147483647 * 2", -2},
        {"65536 * 65536", 0},
        {"7 - 10", -3},                  // left minus right
        {"7 DIV 2", 3},
        {"-7 DIV 2", -3},
        {"7 DIV -2", -3},
        {"-7 MOD 2", -1},
        {"7 MOD -2", 1},
        {"7 MOD 2", 1},
        {"-(-5)", 5},
        {"-2147483647 - 1 - 0", INT32_MIN},
        {"1 + 2 * 3", 7},
    };
    for (const auto& c : cases) EXPECT_TRUE(IsInt(Eval(c.expr), c.expected)) << c.expr;
}

TEST_F(Operators, FloatResults) {
    struct Case {
        const char* expr;
        double expected;
    };
    // One Float operand makes the sum Float, so 2147483647 + 1.0 reaches 2147483648.0 where the
    // integer sum wraps. The / operator yields a Float even when the division comes out even, as
    // in 6 / 3. The expected values are exact in binary, so rounding plays no part.
    const Case cases[] = {
        {"1 + 2.5", 3.5}, {"2.5 + 1", 3.5}, {"7 / 2", 3.5}, {"6 / 3", 2.0},
        {"1.5 * 2", 3.0}, {"1 - 0.25", 0.75}, {"-(2.5)", -2.5}, {"2147483647 + 1.0", 2147483648.0},
    };
    for (const auto& c : cases) EXPECT_TRUE(IsFloat(Eval(c.expr), c.expected)) << c.expr;
}

TEST_F(Operators, ResultKindSeenByType) {
    // The script sees the same kinds as the host: the wrapped sum and the double negation stay
    // Integer (2), while 6 / 3 is Float (4) despite its whole value.
    Run("A := 2147483647 + 1; B := 6 / 3; C := -(-5); TA := TYPE(A); TB := TYPE(B); TC := TYPE(C)");
    EXPECT_TRUE(IsInt(Var("TA"), 2));
    EXPECT_TRUE(IsInt(Var("TB"), 4));
    EXPECT_TRUE(IsInt(Var("TC"), 2));
}

TEST_F(Operators, StringConcatenation) {
    EXPECT_TRUE(IsStr(Eval("'ab' + 'cd'"), "abcd"));
    // Joining two empty texts gives a String of length zero, not a variant without a value.
    EXPECT_TRUE(IsStr(Eval("'' + ''"), ""));
}

TEST_F(Operators, Comparisons) {
    struct Case {
        const char* expr;
        bool expected;
    };
    // Numbers compare by value across Integer and Float. Strings compare character by character
    // with case significant: 'b' is above 'abc' because the first character decides, not the
    // length.
    const Case cases[] = {
        {"1 = 1.0", true},    {"2 > 1.5", true},     {"1.5 > 2", false},   {"1 < 2", true},
        {"2 < 2", false},     {"2 <= 2", true},      {"3 <= 2", false},    {"2 >= 2", true},
        {"1 >= 2", false},    {"1 <> 1", false},     {"1 <> 2", true},     {"'a' < 'b'", true},
        {"'b' > 'abc'", true}, {"'abc' = 'abc'", true}, {"'a' <> 'A'", true}, {"FALSE < TRUE", true},
        {"TRUE = TRUE", true},
    };
    for (const auto& c : cases) EXPECT_TRUE(IsBool(Eval(c.expr), c.expected)) << c.expr;
}

TEST_F(Operators, LogicalOperators) {
    struct Case {
        const char* expr;
        bool expected;
    };
    const Case cases[] = {
        {"NOT TRUE", false},         {"NOT FALSE", true},        {"TRUE AND FALSE", false},
        {"TRUE AND TRUE", true},     {"FALSE OR FALSE", false},  {"FALSE OR TRUE", true},
        {"TRUE XOR TRUE", false},    {"TRUE XOR FALSE", true},   {"(1 < 2) AND (2 < 3)", true},
    };
    for (const auto& c : cases) EXPECT_TRUE(IsBool(Eval(c.expr), c.expected)) << c.expr;
}

// Every comparison operator turns any failure of the ordering into one
// message, raised at the operator's call.
TEST_F(Operators, ComparingAnArrayFailsWithOneMessage) {
    // The array is tried on both sides, since either operand can be the one that has no ordering.
    for (const char* op : {"=", "<>", "<", ">", "<=", ">="}) {
        ExpectError(std::string("ARRAY(A, 2); RESULT := A ") + op + " 1", "Compared types are incompatible");
        ExpectError(std::string("ARRAY(A, 2); RESULT := 1 ") + op + " A", "Compared types are incompatible");
    }
    // Mixed kinds are accepted between numbers, as in 1 = 1.0, but not between a String and a
    // number or a Boolean and a number.
    ExpectError("RESULT := 'abc' < 1", "Compared types are incompatible");
    ExpectError("RESULT := TRUE = 1", "Compared types are incompatible");
}

TEST_F(Operators, ComparisonErrorCarriesTheOperatorsPosition) {
    // The ">" call node sits at position 26.
    auto e = RunError("ARRAY(A, 1); RESULT := A > 1");
    // Without an error there is nothing to dereference on the next line, so the test has to stop
    // here.
    ASSERT_TRUE(e);
    // Positions count characters from 1. The operand A is at 24, so 26 shows that the operator is
    // reported and not its first operand.
    EXPECT_EQ(e->Position(), 26);
}

TEST_F(Operators, OperandKindsAreCheckedBeforeTheOperatorRuns) {
    // Both operands are wrong here, and the first one is reported.
    ExpectError("RESULT := 5 AND 3", "Funktion AND expects type BOOLEAN instead of type INTEGER at argument 1");
    ExpectError("RESULT := NOT 1", "Funktion NOT expects type BOOLEAN");
    // A Float is refused by DIV even when its value is whole.
    ExpectError("RESULT := 7 DIV 2.0", "Funktion DIV expects type INTEGER instead of type FLOAT at argument 2");
    ExpectError("RESULT := 'a' - 'b'", "Funktion - expects type INTEGER/FLOAT instead of type STRING");
    ExpectError("RESULT := TRUE + 1", "Funktion + expects type");
    // Unary minus appears in messages as ~, which tells it apart from the binary operator.
    ExpectError("RESULT := -'a'", "Funktion ~ expects type");
}

TEST_F(Operators, ArithmeticFailuresBecomeRunTimeErrors) {
    ExpectError("RESULT := 1 / 0", "division by zero");
    ExpectError("RESULT := 1 DIV 0", "Division by zero");
    ExpectError("RESULT := 1 MOD 0", "Division by zero");
    // The left side is -2147483648; its quotient by -1 would be 2147483648, one more than 32 bits
    // can hold. Unlike + and *, DIV reports this and does not wrap.
    ExpectError("RESULT := (-2147483647 - 1) DIV -1", "Integer overflow");
    ExpectError("RESULT := 1E308 * 10", "overflow");
    ExpectError("RESULT := 'a' + 1", "");
    EXPECT_TRUE(Var("RESULT").IsEmpty());
}

// A host function that counts its calls, to see which operands run.
class TCountFunc final : public Script::TFunction {
public:
    // Only a reference to the counter is kept, so the counter has to be alive whenever a script
    // calls COUNTED.
    explicit TCountFunc(int& calls) : TFunction("COUNTED", atBoolean, {Script::atVoid}), calls_(calls) {}
    void Evaluate(const Script::TArgs&, fw::Variant& result) override {
        ++calls_;
        result = fw::VarFromBool(true);
    }

private:
    int& calls_;
};

TEST_F(Operators, BothOperandsOfAndAndOrAreEvaluated) {
    int calls = 0;
    lib.AddFunction(std::make_shared<TCountFunc>(calls));
    // The left operand settles the result in both expressions, so only the counter can show that
    // the right one ran. A script therefore can't use the left operand to guard the right.
    EXPECT_TRUE(IsBool(Eval("FALSE AND COUNTED"), false));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(IsBool(Eval("TRUE OR COUNTED"), true));
    EXPECT_EQ(calls, 2);
}

TEST_F(Operators, IncAndDec) {
    struct Case {
        const char* step;
        int32_t expected;
    };
    const Case cases[] = {
        {"INC(I)", 6}, {"INC(I, 10)", 15}, {"DEC(I)", 4}, {"DEC(I, 10)", -5}, {"INC(I, -5)", 0},
    };
    for (const auto& c : cases) {
        Run(std::string("I := 5; ") + c.step);
        EXPECT_TRUE(IsInt(Var("I"), c.expected)) << c.step;
    }
    // An Integer amount added to a Float variable leaves it Float.
    Run("F := 1.5; INC(F, 1)");
    EXPECT_TRUE(IsFloat(Var("F"), 2.5));
    Run("F := 1.5; DEC(F)");
    EXPECT_TRUE(IsFloat(Var("F"), 0.5));
    // An array element is accepted where INC needs a variable; 3 + 4 is stored back into A[1].
    Run("ARRAY(A, 2); A[1] := 3; INC(A[1], 4)");
    EXPECT_TRUE(IsInt(fw::VarArrayGet(Var("A"), 1), 7));
}

TEST_F(Operators, IncAndDecFailuresKeepTheVariable) {
    // The sum 5.5 would be a Float, and an assigned Integer variable does not change its kind, so
    // the store is refused and 5 remains.
    ExpectError("I := 5; INC(I, 0.5)", "Variable I expects type INTEGER instead of type FLOAT.");
    EXPECT_TRUE(IsInt(Var("I"), 5));
    ExpectError("I := 5; DEC(I, 0.5)", "Variable I expects type INTEGER instead of type FLOAT.");
    EXPECT_TRUE(IsInt(Var("I"), 5));
    ExpectError("INC(J)", "Variable J is not defined.");
    EXPECT_TRUE(Var("J").IsEmpty());
    ExpectError("INC(5)", "Function INC expects VARIABLE at argument 1");
    // A variable node passes every VAR check; the sum itself fails.
    ExpectError("S := 'a'; INC(S)", "Could not convert variant of type (String)");
    EXPECT_TRUE(IsStr(Var("S"), "a"));
    // Here the text converts and the sum is the Integer 6; it is the store into a String variable
    // that fails, one step later than for 'a'.
    ExpectError("S := '5'; INC(S)", "Variable S expects type STRING instead of type INTEGER.");
    EXPECT_TRUE(IsStr(Var("S"), "5"));
}

}  // namespace
}  // namespace ScriptTest
