/*
 * Compiles short script texts and checks what the parser makes of them: the tree's shape, the
 * error message with its position, the data items left in the script, and the position of each
 * node looked at. Trees are compared as text in prefix form, so grouping shows without parentheses
 * in the source. A test's cases share one fixture, so names created by one text can still be there
 * for the next.
 */
#include <gtest/gtest.h>

#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/FormatSettings.h"
#include "support/Messages.h"
#include "support/Shape.h"
#include "support/Trees.h"

using namespace Script;
using namespace testing_support;

namespace {

// The shape of RESULT := <expr>'s value expression.
std::string ExprShape(Fixture& f, const std::string& expr) {
    f.script.SetText("RESULT := " + expr);
    f.script.Compile();
    // The root's arguments are the statements, and the assignment holds its target in Args[0] and
    // its value in Args[1]. The casts are unchecked, so expr must leave an assignment as the first
    // statement.
    auto* set = static_cast<TFuncExpr*>(f.script.Tree()->Args.at(0).get());
    return Shape(set->Args.at(1).get());
}

}  // namespace

TEST(ExpressionParser, PrecedenceAndAssociativity) {
    Fixture f;
    // Equal precedence groups to the left: 1 - 2 - 3 gives -(-(1,2),3), which is -4, where
    // grouping to the right would give 2. Unary minus prints as ~, which keeps it apart from
    // subtraction.
    const std::pair<const char*, const char*> cases[] = {
        {"1 + 2 * 3", "+(1,*(2,3))"},
        {"1 - 2 - 3", "-(-(1,2),3)"},
        {"(1 + 2) * 3", "*(+(1,2),3)"},
        {"A < B <> C", "<>(<(A,B),C)"},
        {"A = B = C", "=(=(A,B),C)"},
        {"A XOR B OR C", "OR(XOR(A,B),C)"},
        {"A AND B OR C", "OR(AND(A,B),C)"},
        {"-A * B", "*(~(A),B)"},
        {"NOT A AND B", "AND(NOT(A),B)"},
        {"-1", "~(1)"},
        {"- -1", "~(~(1))"},
        {"7 DIV 2 MOD 3", "MOD(DIV(7,2),3)"},
        {"7 / 2", "/(7,2)"},
        {"A[I + 1]", "A[+(I,1)]"},
        {"'abc'#13#10", "'abc\r\n'"},
        {"COPY('abc', 1, 2)", "COPY('abc',1,2)"},
        {"NOW", "NOW()"},
        {"NOW()", "NOW()"},
        {"TRUE", "True"},
        {"$FF + 1.5", "+(255,1.5)"},
        {"2147483647", "2147483647"},
    };
    for (auto [text, shape] : cases) EXPECT_EQ(ExprShape(f, text), shape) << text;
}

TEST(ExpressionParser, Errors) {
    Fixture f;
    // Positions count from 1. When the text ends too early, the last token is reported: "X := 1 +"
    // has 8 characters and fails at 8, the plus.
    const std::pair<const char*, const char*> cases[] = {
        {"X := +1", "Syntaxerror: Expression expected. [Postition 6]"},
        {"X := (1 + 2", "Syntaxerror: \")\" expected. [Postition 11]"},
        {"X := 1 +", "Syntaxerror: Expression expected. [Postition 8]"},
        {"X := COPY(1, 2", "Syntaxerror: \")\" expected. [Postition 14]"},
        {"X := G(1)", "Syntaxerror: Function G not found [Postition 6]"},
        {"X := A[1", "Syntaxerror: Closing bracket \"]\" expected [Postition 8]"},
        {"X := A[]", "Syntaxerror: Expression expected. [Postition 8]"},
        {"TRUE := 1", "Syntaxerror: Can't assign value to a constant [Postition 1]"},
        {"LENGTH := 1", "Syntaxerror: Name \"LENGTH\" is already existing [Postition 1]"},
        {"FOO", "Syntaxerror: Function FOO is not defined [Postition 1]"},
    };
    for (auto [text, message] : cases) EXPECT_EQ(CompileError(f.script, text), message) << text;
}

TEST(ExpressionParser, NamesResolveFunctionsThenConstantsThenVariables) {
    Fixture f;
    f.script.SetConst("C", fw::VarFromInt(5));
    // A constant goes into the tree as its value, so the shape shows 5 and not C.
    EXPECT_EQ(ExprShape(f, "C + 1"), "+(5,1)");
    EXPECT_EQ(ExprShape(f, "G"), "G");
    EXPECT_NE(dynamic_cast<TVariable*>(f.script.FindDataItem("G")), nullptr);
    EXPECT_EQ(CompileError(f.script, "X := C(1)"), "Syntaxerror: Function C not found [Postition 6]");
    // A failed compile takes back what it made: the variable it created
    // while reading the failing statement, and the constants it declared.
    EXPECT_EQ(CompileError(f.script, "CONST K = 2; Q := 1 +"), "Syntaxerror: Expression expected. [Postition 21]");
    EXPECT_EQ(f.script.FindDataItem("Q"), nullptr);
    EXPECT_EQ(f.script.FindDataItem("K"), nullptr);
    // C was set through SetConst before the failing text was compiled, so taking back that text's
    // items must not touch it.
    EXPECT_NE(f.script.FindDataItem("C"), nullptr);
}

TEST(ExpressionParser, LiteralsConvertWithTheirOwnRules) {
    Fixture f;
    // One more than 2147483647, the largest 32-bit signed integer, which the precedence cases
    // accept.
    f.script.SetText("X := 2147483648");
    EXPECT_THROW(f.script.Compile(), fw::EConvertError);
    // Beyond the range of a double, which ends near 1.8e308.
    f.script.SetText("X := 1e400");
    EXPECT_THROW(f.script.Compile(), fw::EConvertError);

    fw::FormatSettings().DecimalSeparator = ',';
    EXPECT_EQ(ExprShape(f, "1.5"), "1,5");  // the value is 1.5, shown with the host's separator
    EXPECT_EQ(fw::FormatSettings().DecimalSeparator, ',');
    // The settings outlive this test, so the point has to be put back for later ones.
    fw::FormatSettings().DecimalSeparator = '.';
}

TEST(ExpressionParser, NodePositions) {
    Fixture f;
    f.script.SetText("X := 'ab' + 1");
    f.script.Compile();
    auto* set = static_cast<TFuncExpr*>(f.script.Tree()->Args[0].get());
    auto* plus = static_cast<TFuncExpr*>(set->Args[1].get());
    // The assignment carries the position of its statement's start, not of the := at 3, while plus
    // carries that of its operator.
    EXPECT_EQ(set->Position, 1);
    EXPECT_EQ(plus->Position, 11);
    EXPECT_EQ(plus->Args[0]->Position, 7);  // a string ended by a blank: its own piece
    EXPECT_EQ(plus->Args[1]->Position, 13);
    f.script.SetText("X := 'ab'+1");
    f.script.Compile();
    // Compiling again builds a new tree, so set must be fetched anew before it is used.
    set = static_cast<TFuncExpr*>(f.script.Tree()->Args[0].get());
    EXPECT_EQ(static_cast<TFuncExpr*>(set->Args[1].get())->Args[0]->Position, 10);  // the token after it
}
