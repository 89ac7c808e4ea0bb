// What Tokenize makes of texts: tokens with their types, texts and
// positions, and the lexical errors with their messages and positions.

#include <gtest/gtest.h>

#include "Script/errors/ScriptExceptions.h"
#include "Script/tokenizer/Tokenizer.h"
#include "tokenizer/TokenizerTestUtil.h"

namespace Script {
namespace {

using testing::kBlank;
using testing::Printable;
using testing::SyntaxMessage;
using testing::Tok;
using testing::ToToks;

// For texts without errors: an ESyntaxError would leave through here and take the finished tokens
// with it, which is why RaisesSyntaxError keeps a list of its own.
std::vector<Tok> TokensOf(std::string_view text) {
    TTokenList list;
    Tokenize(text, list);
    return ToToks(list);
}

struct TokensCase {
    std::string text;
    std::vector<Tok> tokens;
};

void PrintTo(const TokensCase& c, std::ostream* os) { *os << '"' << Printable(c.text) << '"'; }

class TokenizeTokens : public ::testing::TestWithParam<TokensCase> {};

TEST_P(TokenizeTokens, YieldsTokens) {
    const TokensCase& c = GetParam();
    EXPECT_EQ(TokensOf(c.text), c.tokens);
}

// Blanks in front and between make one token per run, those at the end make none. In the last case
// the run from 3 to 7 is a single kBlank and b stands at 8.
INSTANTIATE_TEST_SUITE_P(
    Blanks, TokenizeTokens,
    ::testing::Values(TokensCase{"", {}},
                      // Trailing blanks reach the end of the text and make no token.
                      TokensCase{" \t\r\n", {}},
                      TokensCase{" a \t\r\n b  ", {kBlank, {ttBEZ, "A", 2}, kBlank, {ttBEZ, "B", 8}}}));

// Names come out in upper case, keywords as written. Brackets and commas may end a name directly;
// a brace may not, so BEGIN {x} needs its blank, and that blank is the second token.
INSTANTIATE_TEST_SUITE_P(
    NamesAndKeywords, TokenizeTokens,
    ::testing::Values(TokensCase{"Begin", {{ttBEGIN, "Begin", 1}}},
                      TokensCase{"myVar _x1 BEGINS", {{ttBEZ, "MYVAR", 1}, kBlank, {ttBEZ, "_X1", 7}, kBlank,
                                                      {ttBEZ, "BEGINS", 11}}},
                      TokensCase{"a := c", {{ttBEZ, "A", 1}, kBlank, {ttNone, ":=", 3}, kBlank, {ttBEZ, "C", 6}}},
                      TokensCase{"f(x,y)[i];", {{ttBEZ, "F", 1}, {ttNone, "(", 2}, {ttBEZ, "X", 3}, {ttNone, ",", 4},
                                                {ttBEZ, "Y", 5}, {ttNone, ")", 6}, {ttNone, "[", 7},
                                                {ttBEZ, "I", 8}, {ttNone, "]", 9}, {ttNone, ";", 10}}},
                      TokensCase{"BEGIN {x}", {{ttBEGIN, "BEGIN", 1}, kBlank}}));

// An operator of two characters has the position of the first, and a blank between them makes two
// tokens. A sign is not part of a number: -1 is - and 1.
INSTANTIATE_TEST_SUITE_P(
    Operators, TokenizeTokens,
    ::testing::Values(TokensCase{"<>", {{ttNone, "<>", 1}}}, TokensCase{"<=", {{ttNone, "<=", 1}}},
                      TokensCase{">=", {{ttNone, ">=", 1}}},
                      TokensCase{"< =", {{ttNone, "<", 1}, kBlank, {ttNone, "=", 3}}},
                      TokensCase{">>", {{ttNone, ">", 1}, {ttNone, ">", 2}}},
                      TokensCase{"<a>1", {{ttNone, "<", 1}, {ttBEZ, "A", 2}, {ttNone, ">", 3}, {ttInteger, "1", 4}}},
                      TokensCase{"a/c", {{ttBEZ, "A", 1}, {ttNone, "/", 2}, {ttBEZ, "C", 3}}},
                      TokensCase{"x :y", {{ttBEZ, "X", 1}, kBlank, {ttNone, ":", 3}, {ttBEZ, "Y", 4}}},
                      TokensCase{"*+-=", {{ttNone, "*", 1}, {ttNone, "+", 2}, {ttNone, "-", 3}, {ttNone, "=", 4}}},
                      TokensCase{"-1", {{ttNone, "-", 1}, {ttInteger, "1", 2}}}));

// Decimal and float texts are kept as written, leading zeros included. Hex constants become signed
// 32-bit decimal text, so $80000000 turns negative, and they start at 2 because the $ is not kept;
// the ) of $ff) still counts it and stands at 4.
INSTANTIATE_TEST_SUITE_P(
    Numbers, TokenizeTokens,
    ::testing::Values(TokensCase{"1.5e-3", {{ttFloat, "1.5e-3", 1}}}, TokensCase{"1e5", {{ttFloat, "1e5", 1}}},
                      TokensCase{"1.", {{ttFloat, "1.", 1}}}, TokensCase{"1.e5", {{ttFloat, "1.e5", 1}}},
                      TokensCase{"2E+10", {{ttFloat, "2E+10", 1}}},
                      TokensCase{"007 12", {{ttInteger, "007", 1}, kBlank, {ttInteger, "12", 5}}},
                      // Digits are not checked for range here; the parser converts them.
                      TokensCase{"99999999999999999999", {{ttInteger, "99999999999999999999", 1}}},
                      TokensCase{"$FF", {{ttInteger, "255", 2}}}, TokensCase{"$ff)", {{ttInteger, "255", 2},
                                                                                {ttNone, ")", 4}}},
                      TokensCase{"$FFFFFFFF", {{ttInteger, "-1", 2}}},
                      TokensCase{"$80000000", {{ttInteger, "-2147483648", 2}}},
                      TokensCase{"$00000001", {{ttInteger, "1", 2}}}));

// Positions are those of the first kept character: opening quotes and # are not kept, and '' keeps
// nothing, hence -1. Adjacent pieces are not joined: in 'abc'#13#10'x' the opening quotes stand at
// 1 and 12 and the # at 6 and 9, which puts the four tokens at 2, 7, 10 and 13.
INSTANTIATE_TEST_SUITE_P(
    StringsAndChars, TokenizeTokens,
    ::testing::Values(TokensCase{"'it''s'", {{ttString, "it's", 2}}}, TokensCase{"''", {{ttString, "", -1}}},
                      // A string that begins with a doubled quote starts at the second quote.
                      TokensCase{"''''", {{ttString, "'", 3}}},
                      TokensCase{"'a\tb\nc'", {{ttString, "a\tb\nc", 2}}},
                      TokensCase{"'{x}//y'", {{ttString, "{x}//y", 2}}},
                      TokensCase{"#65", {{ttString, "A", 2}}},
                      TokensCase{"#0#255", {{ttString, std::string(1, '\0'), 2}, {ttString, "\xFF", 4}}},
                      TokensCase{"'abc'#13#10'x'", {{ttString, "abc", 2}, {ttString, "\r", 7}, {ttString, "\n", 10},
                                                    {ttString, "x", 13}}},
                      TokensCase{"#065'x", {{ttString, "A", 2}}},
                      // The text ends inside a string: the string is dropped without an error.
                      TokensCase{"x := 'abc", {{ttBEZ, "X", 1}, kBlank, {ttNone, ":=", 3}, kBlank}}));

// A finished line comment is a ttSpace token whose text is the first slash alone; a brace comment
// makes no token. A CR ends the line comment and leaves the LF of the pair to form a kBlank, so CR
// LF gives one token more than a bare LF. A comment still open at the end, as in a //x, makes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Comments, TokenizeTokens,
    ::testing::Values(TokensCase{"a // note\r\nc", {{ttBEZ, "A", 1}, kBlank, {ttSpace, "/", 3}, kBlank,
                                                    {ttBEZ, "C", 12}}},
                      // A bare LF ends a line comment as well, and is consumed with it.
                      TokensCase{"a // note\nc", {{ttBEZ, "A", 1}, kBlank, {ttSpace, "/", 3}, {ttBEZ, "C", 11}}},
                      TokensCase{"//x\n//y\r\nz", {{ttSpace, "/", 1}, {ttSpace, "/", 5}, kBlank, {ttBEZ, "Z", 10}}},
                      TokensCase{"a //x", {{ttBEZ, "A", 1}, kBlank}},
                      TokensCase{"//\r", {{ttSpace, "/", 1}}},
                      TokensCase{"{open comment", {}}, TokensCase{"1 {}2", {{ttInteger, "1", 1}, kBlank,
                                                                            {ttInteger, "2", 5}}}));

struct ErrorCase {
    std::string text;
    std::string message;  // the tokenizer's own text, before ESyntaxError frames it
    // Counted from 1. It is the refused character, or for a constant with a bad value the
    // character behind its last digit.
    int32_t position;
    std::vector<Tok> before;  // tokens finished before the error
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << '"' << Printable(c.text) << '"'; }

class TokenizeErrors : public ::testing::TestWithParam<ErrorCase> {};

// The list is declared outside the try block, and a missing error is reported with ADD_FAILURE,
// which doesn't return, so the tokens are compared on either path.
TEST_P(TokenizeErrors, RaisesSyntaxError) {
    const ErrorCase& c = GetParam();
    TTokenList list;
    try {
        Tokenize(c.text, list);
        ADD_FAILURE() << "no error";
    } catch (const ESyntaxError& e) {
        EXPECT_EQ(Printable(e.Message()), Printable(SyntaxMessage(c.message, c.position)));
        EXPECT_EQ(e.Position(), c.position);
    }
    EXPECT_EQ(ToToks(list), c.before);
}

// Each message names what the current state expected, then the refused character and its code.
// Where the text just stops, that character is the blank the tokenizer sees behind the end: 1e has
// two characters and fails at 3 with code 32. Comments don't nest: the first } of { a { b } c }
// closes it, c is read as a name, and the last } is refused at 13. Texts with a NUL byte need an
// explicit length, or the string would stop there.
INSTANTIATE_TEST_SUITE_P(
    StateNames, TokenizeErrors,
    ::testing::Values(
        ErrorCase{"a:=c", "Character or number expected (\":\", 58)", 2, {}},
        ErrorCase{"BEGIN{x}", "Character or number expected (\"{\", 123)", 6, {}},
        ErrorCase{"x!", "Character or number expected (\"!\", 33)", 2, {}},
        ErrorCase{"a !", "Invalid character (\"!\", 33)", 3, {{ttBEZ, "A", 1}, kBlank}},
        ErrorCase{".5", "Invalid character (\".\", 46)", 1, {}},
        ErrorCase{"12a", "Number, point or exponent expected (\"a\", 97)", 3, {}},
        ErrorCase{"1..2", "Number or exponent expected (\".\", 46)", 3, {}},
        ErrorCase{"1e", "Number or minus expected (\" \", 32)", 3, {}},
        ErrorCase{"1e+x", "Number expected (\"x\", 120)", 4, {}},
        ErrorCase{"1e5.", "Number expected (\".\", 46)", 4, {}},
        ErrorCase{"x := #", "Number expected (\" \", 32)", 7, {{ttBEZ, "X", 1}, kBlank, {ttNone, ":=", 3}, kBlank}},
        ErrorCase{"#65x", "CharF (\"x\", 120)", 4, {}},
        ErrorCase{"$", "Hexadezimal number expected (\" \", 32)", 2, {}},
        ErrorCase{"$1G", "Hexadezimal number expected (\"G\", 71)", 3, {}},
        ErrorCase{"'abc'x", "String expected (\"x\", 120)", 6, {}},
        ErrorCase{"'ab\rc'", "End of string not found. (\"\r\", 13)", 4, {}},
        ErrorCase{">{", "\"=\" expected. (\"{\", 123)", 2, {}},
        ErrorCase{"<{", "\">\" or \"=\" expected (\"{\", 123)", 2, {}},
        ErrorCase{"{ a { b } c }", "Invalid character (\"}\", 125)", 13, {kBlank, {ttBEZ, "C", 11}, kBlank}},
        // Bytes outside printable ASCII go into the message as they are.
        ErrorCase{std::string("a \0", 3), std::string("Invalid character (\"\0\", 0)", 26), 3, {{ttBEZ, "A", 1},
                                                                                                  kBlank}},
        ErrorCase{"\xFF", "Invalid character (\"\xFF\", 255)", 1, {}}));

// The check comes once the constant has ended, so the position is the character behind it: #256
// has four characters and fails at 5. A number too large for an int is reported like one above
// 255, with all its digits.
INSTANTIATE_TEST_SUITE_P(
    Constants, TokenizeErrors,
    ::testing::Values(ErrorCase{"$123456789", "Invalid hexadezimal constant \"123456789\"", 11, {}},
                      // Leading zeros count.
                      ErrorCase{"x $000000001;", "Invalid hexadezimal constant \"000000001\"", 13,
                                {{ttBEZ, "X", 1}, kBlank}},
                      ErrorCase{"#256", "Invalid char constant \"256\"", 5, {}},
                      ErrorCase{"'a'#99999999999", "Invalid char constant \"99999999999\"", 16, {{ttString, "a", 2}}}));

// Tokenize adds to what the caller's list holds and sets LastPos to -1, so no position from an
// earlier text remains.
TEST(TokenizeTest, AppendsToListAndResetsLastPos) {
    TTokenList list;
    list.Add(TToken(ttBEZ, "SCRIPT", -1));
    LastPos = 12;
    Tokenize("a", list);
    EXPECT_EQ(LastPos, -1);
    EXPECT_EQ(ToToks(list), (std::vector<Tok>{{ttBEZ, "SCRIPT", -1}, {ttBEZ, "A", 1}}));
}

TEST(TokenizeTest, StateNamesAndConstantMessagesFollowReplacedTexts) {
    // The destructor runs on each way out, a failed ASSERT_TRUE included; without it the replaced
    // texts would stay for later tests in the process. It has to be declared before the first
    // SetMessageText.
    struct Restore {
        ~Restore() { ResetMessageTexts(); }
    } restore;
    ASSERT_TRUE(SetMessageText(cpeCharNumberExpected, "Zeichen oder Ziffer erwartet"));
    ASSERT_TRUE(SetMessageText(cpeInvalidCharConstant, "Falsche Zeichenkonstante \"%s\""));
    TTokenList list;
    try {
        Tokenize("x!", list);
        ADD_FAILURE() << "no error";
    } catch (const ESyntaxError& e) {
        EXPECT_EQ(e.Message(), SyntaxMessage("Zeichen oder Ziffer erwartet (\"!\", 33)", 2));
    }
    try {
        Tokenize("#300", list);
        ADD_FAILURE() << "no error";
    } catch (const ESyntaxError& e) {
        EXPECT_EQ(e.Message(), SyntaxMessage("Falsche Zeichenkonstante \"300\"", 5));
    }
}

}  // namespace
}  // namespace Script
