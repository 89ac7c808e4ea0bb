/*
 * Lays down the transition rules that cut script text into tokens and supplies the message for a
 * state that cannot accept a character. Build combines character sets into rules, each naming a
 * source state, what happens to the matched character and the next state. Scanning starts in
 * sStart, branches on the first character, gathers text through kOver and ends in sFinal. Where a
 * token ends only because something else follows, the rule is kCheck, so that the following
 * character is still there to begin the next token.
 */
#include "Script/tokenizer/TokenizerMachine.h"

#include <array>
#include <initializer_list>
#include <string_view>

#include "Script/errors/ScriptExceptions.h"

namespace Script::machine {

namespace {

// One membership flag per character code, so that sets can be joined with + and inverted while the
// compiler evaluates Build.
struct TCharsType {
    std::array<bool, 256> has{};

    constexpr TCharsType() = default;
    constexpr TCharsType(std::string_view chars) {  // NOLINT: a literal reads as its set
        // The cast keeps codes from 128 up as positive indexes where plain char is signed.
        for (char c : chars) has[static_cast<unsigned char>(c)] = true;
    }
    static constexpr TCharsType Range(unsigned char lo, unsigned char hi) {
        TCharsType s;
        // The counter is wider than unsigned char; with hi = 255 a byte counter would wrap to 0
        // and the loop would not end.
        for (unsigned c = lo; c <= hi; ++c) s.has[c] = true;
        return s;
    }

    constexpr TCharsType operator+(const TCharsType& o) const {
        TCharsType s;
        for (unsigned c = 0; c < 256; ++c) s.has[c] = has[c] || o.has[c];
        return s;
    }
    // Every code 0..255 except these.
    constexpr TCharsType AllBut() const {
        TCharsType s;
        for (unsigned c = 0; c < 256; ++c) s.has[c] = !has[c];
        return s;
    }
};

constexpr TMachine Build() {
    const TCharsType blank(std::string_view("\t\n\r ", 4));
    const TCharsType digit = TCharsType::Range('0', '9');
    const TCharsType letter = TCharsType::Range('A', 'Z') + TCharsType::Range('a', 'z') + TCharsType("_");
    const TCharsType hexDigit = digit + TCharsType::Range('A', 'F') + TCharsType::Range('a', 'f');
    // What may stand directly after an identifier or a number. Other characters get no transition,
    // so 12a is a lexical error at the a and is not split into 12 and a.
    const TCharsType valueFollow = blank + TCharsType("()*+,-/;<=>[]");
    const TCharsType charFollow = valueFollow + TCharsType("#'");
    const TCharsType stringFollow = valueFollow + TCharsType("#");
    const TCharsType relFollow = blank + TCharsType("#$'()*+,-/:;<=>[]_") + digit + TCharsType::Range('A', 'Z') +
                                 TCharsType::Range('a', 'z');
    const TCharsType crLf("\r\n");

    TMachine m;
    // Registration order is the order in which a state's transitions are
    // tried, so a character keeps the first transition that names it.
    auto reg = [&m](TStateId from, const TCharsType& chars, TKind kind, TStateId to) {
        for (unsigned c = 0; c < 256; ++c) {
            // An entry equal to MakeEntry(kNone, sStart), which is 0, counts as free. A real
            // transition back to sStart still differs from it because its kind is not kNone: kSeek
            // to sStart is 2 << 5 = 64.
            if (chars.has[c] && m.table[from][c] == MakeEntry(kNone, sStart)) m.table[from][c] = MakeEntry(kind, to);
        }
    };

    reg(sStart, TCharsType("#"), kSeek, sCharMark);
    reg(sStart, letter, kOver, sIdent);
    reg(sStart, digit, kOver, sIntDigits);
    reg(sStart, TCharsType("'"), kSeek, sInString);
    reg(sStart, TCharsType("*+-="), kOver, sFinal);
    reg(sStart, TCharsType("/"), kOver, sSlash);
    reg(sStart, TCharsType("<"), kOver, sLess);
    reg(sStart, TCharsType(">"), kOver, sGreater);
    reg(sStart, TCharsType(":"), kOver, sColon);
    reg(sStart, TCharsType("(),;[]"), kOver, sFinal);
    reg(sStart, blank, kSeek, sSpace);
    reg(sStart, TCharsType("{"), kSeek, sBraceComment);
    reg(sStart, TCharsType("$"), kSeek, sHexMark);
    reg(sSpace, blank, kSeek, sSpace);
    // Together with the rule above this covers all 256 codes, so no character can fail in sSpace.
    reg(sSpace, blank.AllBut(), kCheck, sFinal);
    reg(sBraceComment, TCharsType("}").AllBut(), kSeek, sBraceComment);
    // Goes back to sStart and not to sFinal, so scanning carries on after the brace as if at the
    // start of a token.
    reg(sBraceComment, TCharsType("}"), kSeek, sStart);
    reg(sSlash, TCharsType("/"), kSeek, sLineComment);
    reg(sSlash, TCharsType("/").AllBut(), kCheck, sFinal);
    // A line comment ends at CR or at LF alone, so that a text with bare LF
    // line breaks does not lose everything after its first comment. With
    // CR LF the CR ends the comment and the LF is an ordinary blank.
    reg(sLineComment, crLf, kSeek, sFinal);
    reg(sLineComment, crLf.AllBut(), kSeek, sLineComment);
    reg(sCharMark, digit, kOver, sCharDigits);
    reg(sCharDigits, digit, kOver, sCharDigits);
    // charFollow admits # and the quote, so in #13#10 or #13'abc' the next part may follow without
    // a blank.
    reg(sCharDigits, charFollow, kCheck, sFinal);
    reg(sIdent, letter + digit, kOver, sIdent);
    reg(sIdent, valueFollow, kCheck, sFinal);
    reg(sIntDigits, digit, kOver, sIntDigits);
    // The point alone already leads to sFracDigits, so 1. followed by a blank is a complete
    // ttFloat.
    reg(sIntDigits, TCharsType("."), kOver, sFracDigits);
    reg(sIntDigits, TCharsType("Ee"), kOver, sExpMark);
    reg(sIntDigits, valueFollow, kCheck, sFinal);
    reg(sFracDigits, digit, kOver, sFracDigits);
    reg(sFracDigits, TCharsType("Ee"), kOver, sExpMark);
    reg(sFracDigits, valueFollow, kCheck, sFinal);
    reg(sExpMark, TCharsType("+-"), kOver, sExpSign);
    // An exponent needs at least one digit, since neither sExpMark nor sExpSign has a way to
    // sFinal. 1E+5 runs through sIntDigits, sExpMark, sExpSign and sExpDigits.
    reg(sExpMark, digit, kOver, sExpDigits);
    reg(sExpSign, digit, kOver, sExpDigits);
    reg(sExpDigits, digit, kOver, sExpDigits);
    reg(sExpDigits, valueFollow, kCheck, sFinal);
    reg(sHexMark, hexDigit, kOver, sHexDigits);
    reg(sHexDigits, hexDigit, kOver, sHexDigits);
    reg(sHexDigits, valueFollow, kCheck, sFinal);
    // A quote may close the string or be the first of a doubled pair, so it is dropped here and
    // sStringEnd decides. In 'it''s' the second inner quote is added by kOver and the string goes
    // on, giving it's.
    reg(sInString, TCharsType("'"), kSeek, sStringEnd);
    reg(sInString, TCharsType("\r'").AllBut(), kOver, sInString);
    reg(sStringEnd, TCharsType("'"), kOver, sInString);
    reg(sStringEnd, stringFollow, kCheck, sFinal);
    reg(sColon, TCharsType("=").AllBut(), kCheck, sFinal);
    reg(sColon, TCharsType("="), kOver, sFinal);
    // Must come before the relFollow rule, which also contains =. In the other order >= would end
    // after > and leave = as a token of its own. The same holds for = and > after sLess.
    reg(sGreater, TCharsType("="), kOver, sFinal);
    reg(sGreater, relFollow, kCheck, sFinal);
    reg(sLess, TCharsType("="), kOver, sFinal);
    reg(sLess, TCharsType(">"), kOver, sFinal);
    reg(sLess, relFollow, kCheck, sFinal);

    // Marks a state that determines a token type. The separate flag tells a state without a type
    // from one whose type has the value 0, as tokenType starts zeroed.
    auto typeState = [&m](TStateId s, TTokenType t) {
        m.isTypeState[s] = true;
        m.tokenType[s] = t;
    };
    typeState(sSpace, ttSpace);
    typeState(sLineComment, ttSpace);
    typeState(sCharDigits, ttString);
    typeState(sIdent, ttBEZ);
    typeState(sIntDigits, ttInteger);
    typeState(sFracDigits, ttFloat);
    typeState(sExpDigits, ttFloat);
    typeState(sHexDigits, ttInteger);
    // The type hangs on sStringEnd, not sInString, because a string is complete only once its
    // closing quote has been read.
    typeState(sStringEnd, ttString);
    return m;
}

// Computed by the compiler: the table is data in the library, and no
// start-up work builds it.
constinit const TMachine kMachine = Build();

}  // namespace

// The table is constant-initialised, so static constructors elsewhere may call this too.
const TMachine& Machine() { return kMachine; }

std::string StateName(uint8_t state) {
    switch (state) {
        case sStart: return LoadStr(cpeInvalidChar);
        case sSpace: return std::string();
        case sBraceComment: return LoadStr(cpeStateComment);
        case sSlash: return LoadStr(cpeStateSlashComment);
        case sLineComment: return LoadStr(cpeStateSlashComment);
        case sCharMark: return LoadStr(cpeNumberExpected);
        case sCharDigits: return LoadStr(cpeStateCharF);
        case sIdent: return LoadStr(cpeCharNumberExpected);
        case sIntDigits: return LoadStr(cpeNumberPointExponentExpected);
        case sFracDigits: return LoadStr(cpeNumberExponentExpected);
        case sExpMark: return LoadStr(cpeNumberSignExpected);
        case sExpSign: return LoadStr(cpeNumberExpected);
        case sExpDigits: return LoadStr(cpeNumberExpected);
        case sHexMark: return LoadStr(cpeHexNumberExpected);
        case sHexDigits: return LoadStr(cpeHexNumberExpected);
        case sInString: return LoadStr(cpeStringOverLineEnd);
        case sStringEnd: return LoadStr(cpeStringExpected);
        case sColon: return LoadStr(cpeEqualityExpected);
        case sGreater: return LoadStr(cpeEqualityExpected);
        case sLess: return LoadStr(cpeGreaterEqualityExpected);
        // Covers sFinal and also values beyond the enumeration, as the parameter is a plain byte.
        default: return LoadStr(cpeStateFinal);
    }
}

}  // namespace Script::machine
