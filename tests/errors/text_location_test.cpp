// LocateInText and EScriptError::Locate: a position as line, column and the
// line's text, agreeing with the memo aids for CR LF texts.

#include <gtest/gtest.h>

#include <string>

#include "Script/components/Funcs.h"
#include "Script/components/ScriptComponent.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/errors/TextLocation.h"
#include "Script/framework/Memo.h"

namespace Script {
namespace {

// Expected result of one lookup; {0, 0, ""} stands for an unknown position.
struct Place {
    int32_t Line;
    int32_t Column;
    const char* Text;
};

void ExpectPlace(std::string_view text, int32_t position, Place expected) {
    const TTextLocation at = LocateInText(text, position);
    EXPECT_EQ(at.Line, expected.Line) << "position " << position;
    EXPECT_EQ(at.Column, expected.Column) << "position " << position;
    EXPECT_EQ(at.LineText, expected.Text) << "position " << position;
}

// Positions and columns count from 1. In "AB\r\nCD" the CR is 3, the LF 4 and C is 5; position 7,
// one past the six characters, still has a column.
TEST(LocateInText, GivesLineColumnAndLineText) {
    const std::string text = "AB\r\nCD";
    ExpectPlace(text, 1, {1, 1, "AB"});
    ExpectPlace(text, 2, {1, 2, "AB"});
    // Both characters of the break belong to the line they end.
    ExpectPlace(text, 3, {1, 3, "AB"});
    // The column stops one past the line's two characters, so the LF gets 3 like the CR before it.
    ExpectPlace(text, 4, {1, 3, "AB"});
    ExpectPlace(text, 5, {2, 1, "CD"});
    ExpectPlace(text, 6, {2, 2, "CD"});
    // Past the end: just after the last character.
    ExpectPlace(text, 7, {2, 3, "CD"});
    ExpectPlace(text, 1000, {2, 3, "CD"});
    ExpectPlace("AB\r\n", 5, {1, 3, "AB"});
    ExpectPlace("", 1, {1, 1, ""});
    // Empty lines, and lone CR or LF breaks as a memo splits them.
    ExpectPlace("A\r\n\r\nB", 4, {2, 1, ""});
    ExpectPlace("A\r\n\r\nB", 6, {3, 1, "B"});
    ExpectPlace("A\nB\rC", 3, {2, 1, "B"});
    ExpectPlace("A\nB\rC", 5, {3, 1, "C"});
    ExpectPlace("A\r\rB", 3, {2, 1, ""});
    // Unknown positions.
    for (int32_t position : {0, -1, INT32_MIN}) {
        EXPECT_FALSE(LocateInText(text, position).Known());
        ExpectPlace(text, position, {0, 0, ""});
    }
}

TEST(LocateInText, AgreesWithTheMemoAidsOnEveryCharacter) {
    const std::string text = "CONST A = 1;\r\n\r\n  X := A;\r\n\tRESULT := X + 'y'";
    fw::TMemo memo;
    memo.Lines().SetText(text);
    for (int32_t position = 1; position <= static_cast<int32_t>(text.size()); ++position) {
        const char c = text[static_cast<size_t>(position) - 1];
        if (c == '\r' || c == '\n') continue;
        const TTextLocation at = LocateInText(text, position);
        // LineOfPos counts lines from 0 and ColOfPos columns from 1, hence the one added here.
        EXPECT_EQ(at.Line, TScript::LineOfPos(memo, position) + 1) << position;
        EXPECT_EQ(at.Column, TScript::ColOfPos(memo, position)) << position;
        EXPECT_EQ(at.LineText, memo.Lines()[at.Line - 1]) << position;
    }
}

TEST(LocateInText, PlacesScriptErrors) {
    TFuncs library;
    TScript script;
    script.SetFunctions(&library);
    script.SetText("X := 1;\r\nY := X +;");
    try {
        script.Compile();
        FAIL() << "no syntax error";
    } catch (const ESyntaxError& e) {
        const TTextLocation at = e.Locate(script.Text());
        EXPECT_EQ(at.Line, 2);
        EXPECT_EQ(at.Column, 9);
        EXPECT_EQ(at.LineText, "Y := X +;");
    }
    script.SetText("X := 1;\r\nY := 2;\r\n  RESULT := X + 'a' * 2");
    try {
        script.Execute();
        FAIL() << "no run-time error";
    } catch (const ERuntimeError& e) {
        const TTextLocation at = e.Locate(script.Text());
        EXPECT_EQ(at.Line, 3);
        EXPECT_EQ(at.Column, 21);  // the *
        EXPECT_EQ(at.LineText, "  RESULT := X + 'a' * 2");
    }
}

TEST(ErrorReport, ShowsTheLineAndACaretUnderTheColumn) {
    const std::string text = "X := 1;\r\n\tY := X +;";
    const ESyntaxError error("Expression expected", 17);
    EXPECT_EQ(ErrorReport(error, text, "calc.tsc"),
              "calc.tsc:2:8: " + error.Message() + "\n\tY := X +;\n\t      ^\n");
    EXPECT_EQ(ErrorReport(error, text), "2:8: " + error.Message() + "\n\tY := X +;\n\t      ^\n");
    // Position -1 names no place: the report keeps the message and, if given, the name, and drops
    // line, column, source line and caret.
    const ERuntimeError unplaced("Stopped", -1);
    EXPECT_EQ(ErrorReport(unplaced, text, "calc.tsc"), "calc.tsc: " + unplaced.Message() + "\n");
    EXPECT_EQ(ErrorReport(unplaced, text), unplaced.Message() + "\n");
}

}  // namespace
}  // namespace Script
