/*
 * Compiles short scripts and checks how statements are read: the shape of the whole tree, the
 * first error of a faulty text, the handling of CONST and the positions of nodes. Each text goes
 * through the same script component within a test, so a failed compile must leave it ready for the
 * next one. Shapes name each statement by its function and list the parts in the order the tree
 * holds them, which can differ from the order in the text.
 */
#include <gtest/gtest.h>

#include "Script/errors/ScriptExceptions.h"
#include "support/Messages.h"
#include "support/Shape.h"
#include "support/Trees.h"

using namespace Script;
using namespace testing_support;

namespace {

// Gives the shape from the root on, so SCRIPT encloses the statements. A text that does not
// compile throws out of here and ends the test.
std::string TreeOf(Fixture& f, const std::string& text) {
    f.script.SetText(text);
    f.script.Compile();
    return Shape(f.script.Tree());
}

}  // namespace

// An empty statement becomes BEGIN(), and an IF with an else part becomes ELSE with three
// arguments. ELSE belongs to the nearest IF. REPEAT holds its condition first although it is
// written last, and FOR carries its step as the fourth argument, 1 for TO and -1 for DOWNTO.
TEST(StatementParser, TreeShapes) {
    Fixture f;
    const std::pair<const char*, const char*> cases[] = {
        {"", "SCRIPT()"},
        {"X := 1; Y := 2;", "SCRIPT(SET(X,1),SET(Y,2))"},
        {"BEGIN END", "SCRIPT(BEGIN())"},
        {"BEGIN X := 1; END", "SCRIPT(BEGIN(SET(X,1)))"},
        {"IF A THEN ;; X := 1", "SCRIPT(IF(A,BEGIN()),SET(X,1))"},
        {"IF A THEN", "SCRIPT(IF(A,BEGIN()))"},
        {"IF A THEN X := 1 ELSE X := 2", "SCRIPT(ELSE(A,SET(X,1),SET(X,2)))"},
        {"IF A THEN IF B THEN X := 1 ELSE X := 2", "SCRIPT(IF(A,ELSE(B,SET(X,1),SET(X,2))))"},
        {"REPEAT X := X + 1; Y := 0 UNTIL X > 3", "SCRIPT(REPEAT(>(X,3),SET(X,+(X,1)),SET(Y,0)))"},
        {"FOR I := 1 TO 10 DO X := I", "SCRIPT(FOR(I,1,10,1,SET(X,I)))"},
        {"FOR I := 10 DOWNTO 1 DO X := I", "SCRIPT(FOR(I,10,1,-1,SET(X,I)))"},
        {"WHILE X < 3 DO INC(X)", "SCRIPT(WHILE(<(X,3),INC(X)))"},
        {"A[1] := 2", "SCRIPT(SET(A[1],2))"},
        {"ARRAY(A, 3)", "SCRIPT(ARRAY(A,3))"},
        {"X := 1;\r\n// end\r\n", "SCRIPT(SET(X,1),BEGIN())"},
    };
    for (auto [text, shape] : cases) EXPECT_EQ(TreeOf(f, text), shape) << text;
}

// After THEN a single ";" is taken as the empty statement, so "IF A THEN ; X := 1" still lacks its
// separator at 13, while ";;" in the table of shapes compiles. A comma does not separate
// constants: each needs its own CONST.
TEST(StatementParser, Errors) {
    Fixture f;
    const std::pair<const char*, const char*> cases[] = {
        {"X := 1 Y := 2", "Syntaxerror: \";\" expected. [Postition 8]"},
        {"BEGIN X := 1", "Syntaxerror: \";\" expected. [Postition 12]"},
        {"IF A THEN ; X := 1", "Syntaxerror: \";\" expected. [Postition 13]"},
        {"FOR I TO 10 DO X := I", "Syntaxerror: \";\" expected. [Postition 7]"},
        {"FOR I := 1 UPTO 3 DO X", "Syntaxerror: TO expected. [Postition 12]"},
        {"CONST A = 1, B = 2;", "Syntaxerror: \";\" expected. [Postition 12]"},
        {"CONST A;", "Syntaxerror: \"=\" expected. [Postition 8]"},
        {"CONST A =", "Syntaxerror: Name expected [Postition 9]"},
        {"1 := 2", "Syntaxerror: Variable expected. [Postition 1]"},
        {"A[1] 2", "Syntaxerror: Assignment\":=\" expected. [Postition 6]"},
        {"END", "Syntaxerror: Name expected [Postition 1]"},
        {"UNTIL", "Syntaxerror: Name expected [Postition 1]"},
        {"IF A X := 1", "Syntaxerror: THEN expected. [Postition 6]"},
        {"WHILE A X := 1", "Syntaxerror: DO expected. [Postition 9]"},
        {"FOR I := 1 TO 2 X := 1", "Syntaxerror: DO expected. [Postition 17]"},
    };
    for (auto [text, message] : cases) EXPECT_EQ(CompileError(f.script, text), message) << text;
}

TEST(StatementParser, ConstantsAreDeclaredBeforeStatements) {
    Fixture f;
    // Constants are worked out while compiling: 2 * 3 is stored as 6, X := A receives that 6, and
    // the declarations leave no node in the tree.
    EXPECT_EQ(TreeOf(f, "CONST A = 2 * 3; CONST B = 'x'; X := A"), "SCRIPT(SET(X,6))");
    ASSERT_NE(f.script.GetConstant("A"), nullptr);
    EXPECT_EQ(f.script.GetConstant("A")->Value.IntValue(), 6);
    // CONST with nothing declared before the ";" is accepted.
    EXPECT_EQ(TreeOf(f, "CONST ; X := 1"), "SCRIPT(SET(X,1))");
}

TEST(StatementParser, NodePositions) {
    Fixture f;
    f.script.SetText("BEGIN\r\n  WHILE X < 1 DO X := 2\r\nEND");
    f.script.Compile();
    auto* block = static_cast<TFuncExpr*>(f.script.Tree()->Args[0].get());
    // The root comes from no place in the text, hence -1.
    EXPECT_EQ(f.script.Tree()->Position, -1);
    EXPECT_EQ(block->Position, 1);
    // Line breaks count as characters: BEGIN fills 1 to 5, the break 6 and 7, two blanks 8 and 9.
    EXPECT_EQ(block->Args[0]->Position, 10);  // WHILE
    auto* loop = static_cast<TFuncExpr*>(block->Args[0].get());
    // The loop's first argument is the condition and its second the body.
    EXPECT_EQ(loop->Args[1]->Position, 25);  // the SET at its target
}
