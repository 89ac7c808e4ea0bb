// Questions about a text that need no compiling: names, keywords, and
// whether a console should read another line before compiling.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Script/tokenizer/Tokenizer.h"

namespace Script {
namespace {

TEST(TextQueries, NamesAndKeywords) {
    EXPECT_TRUE(IsName("Total"));
    EXPECT_TRUE(IsName("_x9"));
    EXPECT_TRUE(IsName("BEGINS"));
    for (const char* text : {"", "9x", "a b", " a", "a;", "Begin", "downto", "'a'", "a.b"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(IsName(text));
    }
    EXPECT_TRUE(IsKeyword("Downto"));
    EXPECT_TRUE(IsKeyword("mod"));
    EXPECT_FALSE(IsKeyword("BEGINS"));
    EXPECT_FALSE(IsKeyword("LENGTH"));
}

TEST(TextQueries, UnfinishedTexts) {
    struct Case {
        const char* text;
        bool unfinished;
    };
    const Case cases[] = {
        {"", false},
        {"X := 1", false},
        {"X := 1;", false},
        {"WRITELN", false},
        {"BEGIN X := 1 END", false},
        {"REPEAT INC(I) UNTIL I > 3", false},
        {"X := 1 // a comment", false},
        {"X := 1 { done }", false},
        {"FOR I := 1 TO 3 DO", true},
        {"IF X > 1 THEN", true},
        {"IF X > 1 THEN Y := 1 ELSE", true},
        {"WHILE X AND", true},
        {"X :=", true},
        {"X := 1 +", true},
        {"X := COPY('abc',", true},
        {"X := (1 + 2", true},
        {"X := A[1", true},
        {"BEGIN", true},
        {"BEGIN X := 1; BEGIN Y := 2 END", true},
        {"REPEAT INC(I)", true},
        {"REPEAT INC(I) UNTIL", true},
        {"CONST", true},
        {"S := 'abc", true},
        {"S := 'it''s", true},
        {"X := 1 { a comment", true},
        // More text can't mend these: the compiler reports them.
        {"X := 1)", false},
        {"END", false},
        {"BEGIN X := 1 END END BEGIN", false},
        {"S := 'abc\r\n'", false},
        {"X := $", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsUnfinished(c.text), c.unfinished);
    }
}

// Line by line, the scanner answers as IsUnfinished does for the text so far.
TEST(TextQueries, ScannerAgreesWithTheWholeText) {
    const std::vector<std::vector<std::string>> entries = {
        {"FOR I := 1 TO 3 DO", "\r\n  WRITE(I)"},
        {"BEGIN", "\r\n  X := (1 +", "\r\n    2);", "\r\nEND"},
        {"X := 1 { a comment", "\r\nstill } + (2", "\r\n)"},
        {"S := 'open", "\r\nX := 1'"},
        {"S := 'open", "\nstill open", "\nclosed'"},  // a string may hold a line feed
        {"IF X THEN", "\r\nEND", "\r\nBEGIN"},
        {"X := $", "\r\n1 +"},
    };
    for (const auto& pieces : entries) {
        TUnfinishedScanner scanner;
        std::string text;
        for (const std::string& piece : pieces) {
            text += piece;
            scanner.Add(piece);
            SCOPED_TRACE(text);
            EXPECT_EQ(scanner.Unfinished(), IsUnfinished(text));
        }
    }
}

}  // namespace
}  // namespace Script
