// The token, the token list and the stream operations the readers use.

#include <gtest/gtest.h>

#include <latch>
#include <thread>

#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/SysUtils.h"
#include "Script/tokenizer/Tokenizer.h"
#include "tokenizer/TokenizerTestUtil.h"

namespace Script {
namespace {

using testing::kBlank;
using testing::Tok;
using testing::ToToks;

// Goes through the TToken constructor, so ttBEZ texts are folded here as well; positions are free
// to choose.
TTokenList ListOf(std::initializer_list<Tok> toks) {
    TTokenList list;
    for (const Tok& t : toks) list.Add(TToken(t.type, t.text, t.pos));
    return list;
}

TEST(TokenTest, IdentifierTextIsFoldedOtherTextsAreNot) {
    EXPECT_EQ(TToken(ttBEZ, "myVar", 1).Text, "MYVAR");
    EXPECT_EQ(TToken(ttString, "myVar", 1).Text, "myVar");
    EXPECT_EQ(TToken(ttBEGIN, "begin", 1).Text, "begin");
    // Identifiers fold Latin-1 letters too (a host may create them with any text).
    EXPECT_EQ(TToken(ttBEZ, "\xE9t\xE9", 1).Text, "\xC9T\xC9");
}

TEST(TokenTest, IdentifierFoldingIsAnsiUpperCase) {
    std::string all;
    // c is an int because a char counter could never reach 256 and the loop would not end. The
    // text includes the NUL byte, so it must be handled by length.
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(TToken(ttBEZ, all, 1).Text, fw::AnsiUpperCase(all));
}

// Insert0 is tried on a fresh list and again once two tokens were taken from the front, where
// SCRIPT and A are gone and the new token has to land before B.
TEST(TokenListTest, Insert0PutsTokenInFrontAlsoAfterConsuming) {
    TTokenList list = ListOf({{ttBEZ, "A", 1}, {ttBEZ, "B", 3}});
    list.Insert0(TToken(ttBEZ, "SCRIPT", -1));
    EXPECT_EQ(ToToks(list), (std::vector<Tok>{{ttBEZ, "SCRIPT", -1}, {ttBEZ, "A", 1}, {ttBEZ, "B", 3}}));
    list.Delete0();
    list.Delete0();
    list.Insert0(TToken(ttNone, ";", 2));
    EXPECT_EQ(ToToks(list), (std::vector<Tok>{{ttNone, ";", 2}, {ttBEZ, "B", 3}}));
}

TEST(TokenListTest, Insert0AfterTokenize) {
    TTokenList list;
    Tokenize("a b", list);
    list.Insert0(TToken(ttBEZ, "SCRIPT", -1));
    EXPECT_EQ(ToToks(list), (std::vector<Tok>{{ttBEZ, "SCRIPT", -1}, {ttBEZ, "A", 1}, kBlank, {ttBEZ, "B", 3}}));

    TTokenList none;
    Tokenize("", none);
    EXPECT_TRUE(none.Empty());
    none.Insert0(TToken(ttBEZ, "SCRIPT", -1));
    EXPECT_EQ(ToToks(none), (std::vector<Tok>{{ttBEZ, "SCRIPT", -1}}));
    none.Clear();
    EXPECT_TRUE(none.Empty());
}

// Test drops leading blanks before it compares, so even a search for ttSpace finds nothing. With
// no token left to look at, LastPos keeps its 42.
TEST(StreamTest, TestOnBlanksOnlyEmptiesListAndKeepsLastPos) {
    TTokenList list = ListOf({kBlank, {ttSpace, "/", 4}, kBlank});
    LastPos = 42;
    // Qualified because inside a TEST body plain Test names the gtest base class.
    EXPECT_FALSE(Script::Test(list, ttSpace));
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(LastPos, 42);
    EXPECT_FALSE(TestDelete(list, ttNone));
    EXPECT_FALSE(NextTest(list, ttNone));
}

// A failed Test still has effects: leading blanks are removed and LastPos moves to the token it
// looked at, here 7.
TEST(StreamTest, FailedTestKeepsTokenAndSetsLastPos) {
    TTokenList list = ListOf({kBlank, {ttBEZ, "X", 7}});
    LastPos = -1;
    EXPECT_FALSE(Script::Test(list, ttNone, "("));
    ASSERT_EQ(list.Count(), 1u);  // the blank went, the identifier stayed
    EXPECT_EQ(list.First().Text, "X");
    EXPECT_EQ(LastPos, 7);
}

TEST(StreamTest, TextComparisonIsExactAndEmptyTextMatchesAny) {
    TTokenList list = ListOf({{ttNone, ":=", 3}});
    EXPECT_FALSE(Script::Test(list, ttNone, ":"));
    EXPECT_FALSE(Script::Test(list, ttNone, ":= "));
    EXPECT_FALSE(Script::Test(list, ttBEZ));
    EXPECT_TRUE(Script::Test(list, ttNone));
    EXPECT_TRUE(Script::Test(list, ttNone, ":="));
}

// A match takes away just the matched token. The blank behind it stays until the next Test or
// TestDelete skips it.
TEST(StreamTest, TestDeleteRemovesOnlyOnMatch) {
    TTokenList list = ListOf({{ttNone, ":=", 3}, kBlank, {ttBEZ, "C", 6}});
    EXPECT_FALSE(TestDelete(list, ttNone, "="));
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_TRUE(TestDelete(list, ttNone, ":="));
    EXPECT_EQ(LastPos, 3);
    EXPECT_EQ(ToToks(list), (std::vector<Tok>{kBlank, {ttBEZ, "C", 6}}));
}

TEST(StreamTest, KeywordsMatchInAnyCaseAndIdentifiersByUpperText) {
    TTokenList list;
    Tokenize("end End eNd script", list);
    // The keyword is matched by type alone, so its case doesn't matter, and each round first skips
    // the blank left by the one before. The identifier is stored as SCRIPT, so asking for script
    // fails.
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(TestDelete(list, ttEND)) << k;
    EXPECT_FALSE(Script::Test(list, ttBEZ, "script"));
    EXPECT_TRUE(TestDelete(list, ttBEZ, "SCRIPT"));
    EXPECT_EQ(LastPos, 13);
}

// Unlike Test, NextTest changes neither the list nor LastPos, so a caller can peek before
// deciding.
TEST(StreamTest, NextTestLooksPastFirstTokenAndBlanksWithoutRemoving) {
    TTokenList list = ListOf({{ttBEZ, "A", 1}, kBlank, {ttNone, ":=", 3}});
    LastPos = 99;
    EXPECT_TRUE(NextTest(list, ttNone, ":="));
    EXPECT_FALSE(NextTest(list, ttNone, "["));
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(LastPos, 99);

    EXPECT_FALSE(NextTest(ListOf({{ttNone, ":=", 1}}), ttNone, ":="));
    // The first token is never looked at, even when it is a blank.
    EXPECT_FALSE(NextTest(ListOf({kBlank, {ttNone, ":=", 2}, kBlank}), ttNone, "x"));
    EXPECT_TRUE(NextTest(ListOf({kBlank, {ttNone, ":=", 2}}), ttNone, ":="));
    EXPECT_FALSE(NextTest(ListOf({{ttNone, ":=", 2}, kBlank, kBlank}), ttNone));
}

TEST(StreamTest, ScanErrorCarriesLastPos) {
    TTokenList list = ListOf({{ttBEZ, "X", 5}});
    // The test fails, but it puts 5 into LastPos, which ScanError then reports.
    Script::Test(list, ttNone);
    try {
        ScanError(LoadStr(cpeNameExpected));
        FAIL() << "ScanError returned";
    } catch (const ESyntaxError& e) {
        EXPECT_EQ(e.Position(), 5);
        EXPECT_EQ(e.Message(), "Syntaxerror: Name expected [Postition 5]");
    }
}

TEST(KeywordTypeTest, ClassifiesWords) {
    struct Case {
        const char* word;
        TTokenType type;
    };
    // The last rows are near misses: a keyword cut short, one letter too many, an underscore in
    // front, and the empty word.
    const Case cases[] = {
        {"Downto", ttDOWNTO}, {"const", ttCONST}, {"BEGIN", ttBEGIN}, {"end", ttEND},     {"If", ttIF},
        {"then", ttTHEN},     {"else", ttELSE},   {"while", ttWHILE}, {"repeat", ttREPEAT}, {"until", ttUNTIL},
        {"for", ttFOR},       {"to", ttTO},       {"do", ttDO},       {"and", ttAND},     {"or", ttOR},
        {"xor", ttXOR},       {"div", ttDIV},     {"mod", ttMOD},     {"not", ttNOT},     {"BEGINS", ttBEZ},
        {"BEGI", ttBEZ},      {"", ttBEZ},        {"D", ttBEZ},       {"DOWNTOO", ttBEZ}, {"_DO", ttBEZ},
        // ASCII folding only: a Latin-1 letter never makes a keyword.
        {"\xC9ND", ttBEZ},
    };
    for (const Case& c : cases) EXPECT_EQ(KeywordType(c.word), c.type) << c.word;
}

// The value is taken modulo 2 to the 32nd: FFFFFFFF is 4294967295, which reads as -1 in an
// int32_t.
TEST(HexToIntTest, WrapsAtThirtyTwoBits) {
    struct Case {
        const char* digits;
        int32_t value;
    };
    const Case cases[] = {
        {"FF", 255},         {"ff", 255},          {"7FFFFFFF", 2147483647}, {"FFFFFFFF", -1},
        {"80000000", INT32_MIN}, {"0", 0},         {"aB1", 0xAB1},           {"", 0},
        // A stray character adds nothing but still shifts the weight.
        {"1G", 16},
        // More than eight digits keep wrapping (the tokenizer never passes them).
        {"100000000", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(HexToInt(c.digits), c.value) << c.digits;
}

TEST(LastPosTest, IsPerThread) {
    // Each thread tokenizes and examines its own text, then checks its
    // LastPos only after the other thread has written its own.
    std::latch bothTested(2);
    // Each thread writes its own element and both are read after the joins, so no lock is needed.
    int32_t seen[2] = {0, 0};
    auto run = [&](int idx, const char* text) {
        TTokenList list;
        Tokenize(text, list);
        Script::Test(list, ttBEZ);
        // Without the wait a thread could read LastPos before the other wrote it, and a variable
        // shared by both might go unnoticed.
        bothTested.arrive_and_wait();
        seen[idx] = LastPos;
    };
    // Still 77 at the end shows that neither thread touched this thread's value.
    LastPos = 77;
    std::thread a(run, 0, "x");
    std::thread b(run, 1, "    y");
    a.join();
    b.join();
    EXPECT_EQ(seen[0], 1);
    EXPECT_EQ(seen[1], 5);
    EXPECT_EQ(LastPos, 77);
}

}  // namespace
}  // namespace Script
