// Arbitrary input: every text gets its tokens or an ESyntaxError, and the
// table-driven tokenizer agrees with a plain object machine (states holding
// ordered transition lists, one character per step) on every text.

#include <gtest/gtest.h>

#include <bitset>
#include <memory>
#include <random>

#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Format.h"
#include "Script/framework/SysUtils.h"
#include "Script/tokenizer/Tokenizer.h"
#include "tokenizer/TokenizerTestUtil.h"

namespace Script {
namespace {

using testing::Printable;
using testing::Tok;
using testing::ToToks;

// ---------------------------------------------------------------------------
// The reference: the state machine as objects, walked naively.
namespace ref {

using TCharsType = std::bitset<256>;

// The cast matters for bytes above 127: where char is signed they are negative, and as an index
// they would make bitset::set throw.
TCharsType Set(std::string_view chars) {
    TCharsType s;
    for (char c : chars) s.set(static_cast<unsigned char>(c));
    return s;
}
TCharsType Range(unsigned lo, unsigned hi) {
    TCharsType s;
    for (unsigned c = lo; c <= hi; ++c) s.set(c);
    return s;
}

struct TState;
// The three transition kinds build on each other, and Run tells them apart by dynamic_cast: a
// plain TCheckOver leaves the character to be read again, a TSeekOver consumes it, and a TOver
// consumes it and adds it to the token's text. As a TOver is also a TSeekOver, one cast covers the
// step forward for both.
struct TCheckOver {
    TCheckOver(TCharsType chars, TState* target) : Chars(chars), Target(target) {}
    virtual ~TCheckOver() = default;
    TCharsType Chars;
    TState* Target;
};
struct TSeekOver : TCheckOver {
    using TCheckOver::TCheckOver;
};
struct TOver : TSeekOver {
    using TSeekOver::TSeekOver;
};

// Name doubles as the error text: when no transition takes the character, Run puts Name in front
// of it in the message.
struct TState {
    explicit TState(std::string name) : Name(std::move(name)) {}
    virtual ~TState() = default;
    std::string Name;
    // Tried in the order they were added; the first whose Chars hold the character wins.
    std::vector<std::unique_ptr<TCheckOver>> Transitions;
};
struct TFinalState : TState {
    using TState::TState;
};
// Entering such a state sets the type of the token being built; other states leave it alone. In
// 1e5 the type goes from ttInteger at the 1 over an untyped state at the e to ttFloat at the 5.
struct TTypeState : TFinalState {
    TTypeState(TTokenType type, std::string name) : TFinalState(std::move(name)), TokenType(type) {}
    TTokenType TokenType;
};

struct Outcome {
    std::vector<Tok> tokens;
    bool failed = false;
    std::string message;
    int32_t position = 0;
};

// Builds the whole machine anew, then walks it over the text. Each step picks one transition of
// the current state; one that leads to Final closes the token and returns to Start. Such a
// transition may leave its character unread, but Start has consuming transitions only, so every
// character is used up after at most two looks.
Outcome Run(const std::string& text) {
    const TCharsType blank = Set(std::string_view("\t\n\r ", 4)), digit = Range('0', '9');
    const TCharsType letter = Range('A', 'Z') | Range('a', 'z') | Set("_");
    const TCharsType hex = digit | Range('A', 'F') | Range('a', 'f');
    // What may follow a name, number or constant directly. The brace is missing, so BEGIN{x} is an
    // error while BEGIN {x} is not.
    const TCharsType valueFollow = blank | Set("()*+,-/;<=>[]");
    const TCharsType relFollow = blank | Set("#$'()*+,-/:;<=>[]_") | digit | Range('A', 'Z') | Range('a', 'z');

    // Owns the states until Run returns. Transitions and the names below hold plain pointers,
    // which stay good while the vector grows since it moves the unique_ptrs and not the states.
    std::vector<std::unique_ptr<TState>> owned;
    auto plain = [&](std::string name) { return owned.emplace_back(new TState(std::move(name))).get(); };
    auto fin = [&](std::string name) { return owned.emplace_back(new TFinalState(std::move(name))).get(); };
    auto typed = [&](TTokenType t, std::string name) { return owned.emplace_back(new TTypeState(t, name)).get(); };

    TState* Start = fin(LoadStr(cpeInvalidChar));
    TState* Space = typed(ttSpace, "");
    TState* BraceComment = plain("Comment");
    TState* Slash = plain("SlashComment");
    TState* LineComment = typed(ttSpace, "SlashComment");
    TState* CharMark = plain(LoadStr(cpeNumberExpected));
    TState* CharDigits = typed(ttString, "CharF");
    TState* Ident = typed(ttBEZ, LoadStr(cpeCharNumberExpected));
    TState* IntDigits = typed(ttInteger, LoadStr(cpeNumberPointExponentExpected));
    TState* FracDigits = typed(ttFloat, LoadStr(cpeNumberExponentExpected));
    TState* ExpMark = plain(LoadStr(cpeNumberSignExpected));
    TState* ExpSign = plain(LoadStr(cpeNumberExpected));
    TState* ExpDigits = typed(ttFloat, LoadStr(cpeNumberExpected));
    TState* HexMark = plain(LoadStr(cpeHexNumberExpected));
    TState* HexDigits = typed(ttInteger, LoadStr(cpeHexNumberExpected));
    TState* InString = plain(LoadStr(cpeStringOverLineEnd));
    TState* StringEnd = typed(ttString, LoadStr(cpeStringExpected));
    TState* Colon = plain(LoadStr(cpeEqualityExpected));
    TState* Greater = fin(LoadStr(cpeEqualityExpected));
    TState* Less = fin(LoadStr(cpeGreaterEqualityExpected));
    TState* Final = fin("Final");

    auto check = [](TState* f, TCharsType s, TState* t) { f->Transitions.emplace_back(new TCheckOver(s, t)); };
    auto seek = [](TState* f, TCharsType s, TState* t) { f->Transitions.emplace_back(new TSeekOver(s, t)); };
    auto over = [](TState* f, TCharsType s, TState* t) { f->Transitions.emplace_back(new TOver(s, t)); };

    // The marks #, ' and $ are skipped, not kept, so a token's position is that of the first kept
    // character: $FF starts at 2.
    seek(Start, Set("#"), CharMark);
    over(Start, letter, Ident);
    over(Start, digit, IntDigits);
    seek(Start, Set("'"), InString);
    over(Start, Set("*+-="), Final);
    over(Start, Set("/"), Slash);
    over(Start, Set("<"), Less);
    over(Start, Set(">"), Greater);
    over(Start, Set(":"), Colon);
    over(Start, Set("(),;[]"), Final);
    seek(Start, blank, Space);
    seek(Start, Set("{"), BraceComment);
    seek(Start, Set("$"), HexMark);
    // A run of blanks keeps no text and no position, which makes one token equal to kBlank however
    // long the run is.
    seek(Space, blank, Space);
    check(Space, ~blank, Final);
    seek(BraceComment, ~Set("}"), BraceComment);
    seek(BraceComment, Set("}"), Start);
    seek(Slash, Set("/"), LineComment);
    check(Slash, ~Set("/"), Final);
    seek(LineComment, Set("\r\n"), Final);
    seek(LineComment, ~Set("\r\n"), LineComment);
    over(CharMark, digit, CharDigits);
    over(CharDigits, digit, CharDigits);
    check(CharDigits, valueFollow | Set("#'"), Final);
    over(Ident, letter | digit, Ident);
    check(Ident, valueFollow, Final);
    over(IntDigits, digit, IntDigits);
    over(IntDigits, Set("."), FracDigits);
    over(IntDigits, Set("Ee"), ExpMark);
    check(IntDigits, valueFollow, Final);
    over(FracDigits, digit, FracDigits);
    over(FracDigits, Set("Ee"), ExpMark);
    check(FracDigits, valueFollow, Final);
    over(ExpMark, Set("+-"), ExpSign);
    over(ExpMark, digit, ExpDigits);
    over(ExpSign, digit, ExpDigits);
    over(ExpDigits, digit, ExpDigits);
    check(ExpDigits, valueFollow, Final);
    over(HexMark, hex, HexDigits);
    over(HexDigits, hex, HexDigits);
    check(HexDigits, valueFollow, Final);
    seek(InString, Set("'"), StringEnd);
    over(InString, ~Set("\r'"), InString);
    // A quote ends the string only for now. A second one is kept as text and reopens it, so
    // 'it''s' yields it's.
    over(StringEnd, Set("'"), InString);
    check(StringEnd, valueFollow | Set("#"), Final);
    // Any character other than = ends a lone colon, while a lone < or > needs one from relFollow,
    // so >{ fails.
    check(Colon, ~Set("="), Final);
    over(Colon, Set("="), Final);
    over(Greater, Set("="), Final);
    check(Greater, relFollow, Final);
    over(Less, Set("="), Final);
    over(Less, Set(">"), Final);
    check(Less, relFollow, Final);

    Outcome out;
    // The added blank ends a last name, number or operator through its follow set. Inside an open
    // string or comment it is just more content, so the unfinished piece is dropped without an
    // error.
    const std::string work = text + ' ';
    std::string ptext;
    TTokenType ptype = ttNone;
    int32_t ppos = -1;
    TState* state = Start;
    size_t i = 1;
    auto fail = [&](std::string msg, size_t pos) {
        out.failed = true;
        out.message = std::move(msg);
        out.position = static_cast<int32_t>(pos);
    };
    while (i <= work.size()) {
        const char c = work[i - 1];
        TCheckOver* tr = nullptr;
        for (auto& t : state->Transitions) {
            if (t->Chars.test(static_cast<unsigned char>(c))) {
                tr = t.get();
                break;
            }
        }
        if (!tr) {
            fail(fw::Format("%s (\"%s\", %d)", {state->Name, std::string(1, c), static_cast<unsigned char>(c) + 0}), i);
            return out;
        }
        if (dynamic_cast<TOver*>(tr)) {
            // -1 means nothing kept yet; the first kept character fixes the position. The empty
            // string '' keeps none and stays at -1.
            if (ppos == -1) ppos = static_cast<int32_t>(i);
            ptext += c;
        }
        // The step comes before the constant checks below, but a constant ends by a plain check,
        // so i still names the character behind it: #256 is reported at 5.
        if (dynamic_cast<TSeekOver*>(tr)) ++i;
        if (tr->Target == Final) {
            // state is still the one being left, which tells what kind of constant has ended. The
            // limit counts digits, not value: 000000001 has nine and fails.
            if (state == HexDigits) {
                if (ptext.size() > 8) {
                    fail(fw::Format("Invalid hexadezimal constant \"%s\"", {ptext}), i);
                    return out;
                }
                ptext = fw::IntToStr(HexToInt(ptext));
            }
            if (state == CharDigits) {
                int32_t v = 0;
                if (!fw::TryStrToInt(ptext, v) || v < 0 || v > 255) {
                    fail(fw::Format("Invalid char constant \"%s\"", {ptext}), i);
                    return out;
                }
                ptext = std::string(1, static_cast<char>(v));
            }
            // Only a name can turn into a keyword. A keyword keeps the case of the source, a name
            // is folded here because TToken folds it too: Begin stays Begin, myVar becomes MYVAR.
            const TTokenType type = ptype == ttBEZ ? KeywordType(ptext) : ptype;
            out.tokens.push_back({type, type == ttBEZ ? fw::AnsiUpperCase(ptext) : ptext, ppos});
            ptext.clear();
            ptype = ttNone;
            ppos = -1;
            state = Start;
        } else {
            state = tr->Target;
            if (auto* ts = dynamic_cast<TTypeState*>(state)) ptype = ts->TokenType;
        }
    }
    return out;
}

}  // namespace ref

// ---------------------------------------------------------------------------

ref::Outcome RunTokenize(const std::string& text) {
    ref::Outcome out;
    // Lives outside the try block so that tokens made before an error are still there to be copied
    // after the catch.
    TTokenList list;
    try {
        Tokenize(text, list);
    } catch (const ESyntaxError& e) {
        out.failed = true;
        out.message = e.Message();
        out.position = e.Position();
    }
    out.tokens = ToToks(list);
    return out;
}

void ExpectSameAsReference(const std::string& text) {
    SCOPED_TRACE("text: \"" + Printable(text) + "\"");
    ref::Outcome want = ref::Run(text);
    // Run's text is bare; what ESyntaxError carries is framed with the position, so the expected
    // one gets the same frame.
    if (want.failed) want.message = testing::SyntaxMessage(want.message, want.position);
    const ref::Outcome got = RunTokenize(text);
    EXPECT_EQ(got.failed, want.failed);
    EXPECT_EQ(Printable(got.message), Printable(want.message));
    EXPECT_EQ(got.position, want.position);
    EXPECT_EQ(got.tokens, want.tokens);
}

const char kSampleScript[] =
    "{ sample }\r\n"
    "CONST Max = $1F;\r\n"
    "BEGIN\r\n"
    "  s := 'it''s' + #13#10 + 'x';  // greeting\r\n"
    "  FOR i := 1 TO Max DO\r\n"
    "    IF (i MOD 3 = 0) AND NOT (i >= 10) THEN a[i] := i * 1.5e-3 ELSE a[i] := -i / 2.;\r\n"
    "  WHILE x <> 0 DO x := x DIV 2;\n"
    "  REPEAT y := y + 1 UNTIL y > 7E2;\r\n"
    "  RESULT := f(a, b <= c, 'q')\r\n"
    "END\r\n";

TEST(RobustnessTest, RandomBytesAgreeWithReference) {
    // A fixed seed, and % instead of a distribution class, gives the same texts with every
    // standard library, so a failing round can be repeated.
    std::mt19937 rng(20240611);
    // Mostly characters the machine treats specially, so that random texts
    // get deep into its states; now and then any byte at all.
    const std::string alphabet = "aZ_9$#'{}/ \r\n\t.:=<>+-*()[],;eEfF0!\"";
    for (int round = 0; round < 20000; ++round) {
        const size_t len = rng() % 40;
        std::string text;
        for (size_t k = 0; k < len; ++k) {
            text += rng() % 8 == 0 ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
        }
        ExpectSameAsReference(text);
        if (HasFailure()) return;
    }
}

TEST(RobustnessTest, MutatedScriptsAgreeWithReference) {
    std::mt19937 rng(7);
    const std::string base = kSampleScript;
    ExpectSameAsReference(base);
    for (int round = 0; round < 5000; ++round) {
        std::string text = base;
        const int edits = 1 + static_cast<int>(rng() % 4);
        // An edit can empty the text; without the check the next % text.size() would divide by
        // zero.
        for (int k = 0; k < edits && !text.empty(); ++k) {
            const size_t at = rng() % text.size();
            switch (rng() % 4) {
                case 0: text[at] = static_cast<char>(rng() % 256); break;
                case 1: text.insert(at, 1, base[rng() % base.size()]); break;
                case 2: text.erase(at, 1 + rng() % 3); break;
                default: text = text.substr(0, at); break;  // cut short: open strings, comments, constants
            }
        }
        ExpectSameAsReference(text);
        if (HasFailure()) return;
    }
}

TEST(RobustnessTest, LongRunsOfOneCharacter) {
    // Must be even for the quote case: the first quote opens, the last closes, and the pairs
    // between give one character each, kTen / 2 - 1 in all; four quotes give one.
    const size_t kTen = 10u << 20;
    struct Case {
        char c;
        bool fails;
        size_t tokens;     // tokens made before the end or the error
        size_t firstSize;  // length of the first token's text
    };
    const Case cases[] = {
        {'a', false, 1, kTen},   {'9', false, 1, kTen},  {'\'', false, 1, kTen / 2 - 1},
        {' ', false, 0, 0},      {'\r', false, 0, 0},    {'\n', false, 0, 0},
        {'{', false, 0, 0},      {'/', false, 0, 0},     {'#', true, 0, 0},
        {'$', true, 0, 0},       {'\0', true, 0, 0},     {'\xFF', true, 0, 0},
        {'.', true, 0, 0},       {'}', true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Printable(std::string(1, c.c)));
        const ref::Outcome got = RunTokenize(std::string(kTen, c.c));
        EXPECT_EQ(got.failed, c.fails);
        ASSERT_EQ(got.tokens.size(), c.tokens);
        if (c.tokens > 0) {
            EXPECT_EQ(got.tokens[0].text.size(), c.firstSize);
        }
    }
    // Characters that make a token each would need gigabytes of tokens at
    // that length; a shorter run shows them.
    EXPECT_EQ(RunTokenize(std::string(1u << 20, '=')).tokens.size(), 1u << 20);
    EXPECT_EQ(RunTokenize(std::string(1u << 20, '>')).tokens.size(), 1u << 20);
}

TEST(RobustnessTest, HugeConstantsFailWithTheirDigits) {
    const std::string digits(1u << 20, '7');
    const ref::Outcome hex = RunTokenize("$" + digits);
    EXPECT_TRUE(hex.failed);
    EXPECT_NE(hex.message.find("Invalid hexadezimal constant \"" + digits + "\""), std::string::npos);
    const ref::Outcome chr = RunTokenize("#" + digits);
    EXPECT_TRUE(chr.failed);
    EXPECT_NE(chr.message.find("Invalid char constant \"" + digits + "\""), std::string::npos);
    // A long decimal or float literal is a token; its value is the parser's business.
    const ref::Outcome num = RunTokenize(digits + "." + digits + "e-" + digits);
    // One token also rules out an error, since a failed literal would leave the list empty.
    ASSERT_EQ(num.tokens.size(), 1u);
    EXPECT_EQ(num.tokens[0].type, ttFloat);
}

}  // namespace
}  // namespace Script
