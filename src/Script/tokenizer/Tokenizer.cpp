#include "Script/tokenizer/Tokenizer.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <limits>
#include <utility>

#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/CharCase.h"
#include "Script/framework/Format.h"
#include "Script/framework/SysUtils.h"
#include "Script/tokenizer/TokenizerMachine.h"

namespace Script {

thread_local int32_t LastPos = -1;

namespace {

using namespace machine;

[[noreturn]] [[gnu::cold]] [[gnu::noinline]] void NoTransition(uint8_t state, unsigned char c, int32_t i) {
    const char ch = static_cast<char>(c);
    // The shape of a lexical error, not a text of its own: the state's
    // message (from the table) with the character and its code.
    throw ESyntaxError(fw::Format("%s (\"%s\", %d)", {StateName(state), std::string_view(&ch, 1), static_cast<int>(c)}),
                       i);
}

[[noreturn]] [[gnu::cold]] [[gnu::noinline]] void TextTooLong() {
    throw ESyntaxError(FmtLoadStr(cpeTextTooLong, {static_cast<int>(kMaxTextLength)}), -1);
}

// About as many tokens as the text will make, a little more for ordinary
// script text: one per run of name characters, per run of blanks and per
// other character. Strings and comments count as if they were code, so a
// text that is mostly comment reserves more than it needs. A long text is
// judged by samples, one block in eight, which is close enough for script
// text; a poor guess only costs a regrowth.
size_t EstimateTokens(std::string_view text) noexcept {
    struct Classes {
        uint8_t of[256];
    };
    static constexpr Classes kClass = [] {
        Classes cls{};
        for (unsigned c = 0; c < 256; ++c) cls.of[c] = 2;
        for (unsigned c = '0'; c <= '9'; ++c) cls.of[c] = 0;
        for (unsigned c = 'A'; c <= 'Z'; ++c) cls.of[c] = 0;
        for (unsigned c = 'a'; c <= 'z'; ++c) cls.of[c] = 0;
        for (unsigned char c : std::string_view("_.$#")) cls.of[c] = 0;
        for (unsigned char c : std::string_view(" \t\r\n")) cls.of[c] = 1;
        return cls;
    }();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    auto count = [p](size_t from, size_t to) {
        size_t n = 0;
        uint8_t prev = 3;
        for (size_t k = from; k < to; ++k) {
            const uint8_t cls = kClass.of[p[k]];
            n += (cls == 2) | (cls != prev);
            prev = cls;
        }
        return n;
    };
    constexpr size_t kBlock = 4096;
    constexpr size_t kStride = 8 * kBlock;
    size_t estimate;
    if (text.size() <= 2 * kStride) {
        estimate = count(0, text.size());
    } else {
        size_t sampled = 0;
        size_t found = 0;
        for (size_t at = 0; at + kBlock <= text.size(); at += kStride) {
            found += count(at, at + kBlock);
            sampled += kBlock;
        }
        estimate = static_cast<size_t>(static_cast<double>(found) * (static_cast<double>(text.size()) / static_cast<double>(sampled)));
    }
    // A text never makes more tokens than it has characters.
    return std::min(estimate + estimate / 8, text.size() + 1);
}

// Reads a token's text from the input, folding an identifier's on the way.
// Through an iterator of its own rather than a pointer, the string that
// takes the text copies it in a loop of its own, which for the few
// characters of a token costs less than a call of the library's copy.
template <bool Fold>
struct TTextReader {
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    const char* at;

    char operator*() const noexcept { return Fold ? fw::AsciiUpper(*at) : *at; }
    TTextReader& operator++() noexcept {
        ++at;
        return *this;
    }
    TTextReader operator++(int) noexcept {
        TTextReader was = *this;
        ++at;
        return was;
    }
    bool operator==(const TTextReader& other) const noexcept { return at == other.at; }
    friend difference_type operator-(const TTextReader& a, const TTextReader& b) noexcept { return a.at - b.at; }
};

}  // namespace

TTokenizer::TTokenizer(std::string_view text, TBlanks blanks) : text_(text), state_(sStart), blanks_(blanks) {
    LastPos = -1;
    if (text.size() > kMaxTextLength) TextTooLong();
}

void TTokenizer::Pending::Reset() noexcept {
    pos = -1;
    type = ttNone;
    len = 0;
    inBuf = false;
}

bool TTokenizer::Fill(std::vector<TToken>& tokens, size_t until) {
    if (!done_) {
        try {
            Run<true>(tokens, until);
        } catch (...) {
            failed_ = true;
            throw;
        }
    }
    return !done_;
}

void TTokenizer::CheckRest() {
    if (done_ || failed_ || restChecked_) return;
    // The run over the rest starts where Fill stopped, and the tokenizer is
    // put back there.
    const int32_t i = i_;
    const uint8_t state = state_;
    Pending pending = pending_;
    try {
        std::vector<TToken> none;
        Run<false>(none, SIZE_MAX);
    } catch (...) {
        failed_ = true;
        throw;
    }
    i_ = i;
    state_ = state;
    done_ = false;
    pending_ = std::move(pending);
    restChecked_ = true;
}

void TTokenizer::Check() {
    std::vector<TToken> none;
    Run<false>(none, SIZE_MAX);
}

void TTokenizer::FillToEnd(TTokenList& tokens) {
    // Regrowing the list moves every token made so far, which costs more
    // than a quick count of how many there will be.
    tokens.ReserveMore(EstimateTokens(text_));
    Fill(tokens.tokens_, SIZE_MAX);
}

void Tokenize(std::string_view text, TTokenList& tokens) { TTokenizer(text).FillToEnd(tokens); }

machine::TStateId machine::TokenizeToEnd(std::string_view text, TTokenList& tokens) {
    TTokenizer tokenizer(text);
    tokenizer.FillToEnd(tokens);
    return static_cast<TStateId>(tokenizer.EndState());
}

// The machine, from where it stopped to the end of the text or to the first
// token boundary where the list holds until tokens. Without Emit it makes no
// tokens and only raises what tokenizing raises.
template <bool Emit>
void TTokenizer::Run(std::vector<TToken>& tokens, size_t until) {
    const std::string_view text = text_;
    const TMachine& m = Machine();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const int32_t n = static_cast<int32_t>(text.size());
    const int32_t last = n + 1;  // index of the appended blank

    Pending& pd = pending_;
    auto view = [&]() -> std::string_view {
        if (pd.inBuf) return pd.buf;
        return std::string_view(text.data() + (pd.start - 1), static_cast<size_t>(pd.len));
    };

    // Tokens are built in place and their text copied once; an
    // identifier's is folded in place (a name holds ASCII only). Where asked,
    // a blank that the readers would skip is held back instead, and made
    // only if no token follows it.
    bool afterString = afterString_;
    auto push = [&](TTokenType type, std::string&& t, int32_t pos) {
        if constexpr (Emit) {
            held_ = false;
            afterString = type == ttString;
            tokens.emplace_back(type, std::move(t), pos);
        }
    };
    // Inlined: it runs for every token, and a call would cost as much as
    // the copy of a short text.
    auto emit = [&](TTokenType type, std::string_view t, int32_t pos) __attribute__((always_inline)) {
        if constexpr (Emit) {
            if (type == ttSpace && !afterString && blanks_ == TBlanks::WhereTheyMatter) {
                held_ = true;
                heldText_ = t;
                heldPos_ = pos;
                return;
            }
            held_ = false;
            afterString = type == ttString;
            const char* const end = t.data() + t.size();
            if (type == ttBEZ)
                tokens.emplace_back(type, TTextReader<true>{t.data()}, TTextReader<true>{end}, pos);
            else
                tokens.emplace_back(type, TTextReader<false>{t.data()}, TTextReader<false>{end}, pos);
        }
    };
    auto emitSlice = [&](TTokenType type, int32_t from, int32_t to) __attribute__((always_inline)) {
        emit(type, std::string_view(text.data() + (from - 1), static_cast<size_t>(to - from)), from);
    };

    // The entries that the fast paths below stand in for.
    const uint8_t toIdent = MakeEntry(kOver, sIdent);
    const uint8_t toIntDigits = MakeEntry(kOver, sIntDigits);
    const uint8_t toSpace = MakeEntry(kSeek, sSpace);
    const uint8_t toFinal = MakeEntry(kOver, sFinal);
    const uint8_t endsToken = MakeEntry(kCheck, sFinal);

    uint8_t state = state_;
    int32_t i = i_;
    while (i <= last) {
        if (state == sStart && tokens.size() >= until) {
            state_ = state;
            i_ = i;
            if constexpr (Emit) afterString_ = afterString;
            return;
        }
        if (state == sStart && i <= n) {
            // Fast paths for the tokens that make up most of a script: a
            // name, a run of blanks, a number without point or exponent and
            // a one-character operator. Each does exactly what the machine
            // does (one run of the state's own loop, ended by a character
            // that finishes the token); anything else goes the long way.
            const uint8_t e0 = m.table[sStart][p[i - 1]];
            if (e0 == toSpace) {
                int32_t j = i + 1;
                while (j <= n && m.table[sSpace][p[j - 1]] == toSpace) ++j;
                if (j > n) break;  // blanks up to the end make no token
                emit(ttSpace, {}, -1);
                i = j;
                continue;
            }
            if (e0 == toIdent || e0 == toIntDigits) {
                const uint8_t run = e0 == toIdent ? sIdent : sIntDigits;
                int32_t j = i + 1;
                while (j <= n && m.table[run][p[j - 1]] == MakeEntry(kOver, static_cast<TStateId>(run))) ++j;
                const unsigned char next = j <= n ? p[j - 1] : static_cast<unsigned char>(' ');
                if (m.table[run][next] == endsToken) {
                    if (run == sIdent) {
                        const std::string_view word = text.substr(static_cast<size_t>(i - 1), static_cast<size_t>(j - i));
                        const TTokenType type = KeywordType(word);
                        emitSlice(type, i, j);
                    } else {
                        emitSlice(ttInteger, i, j);
                    }
                    i = j;
                    continue;
                }
            } else if (e0 == toFinal) {
                emitSlice(ttNone, i, i + 1);
                ++i;
                continue;
            }
        }

        const unsigned char c = i <= n ? p[i - 1] : static_cast<unsigned char>(' ');
        const uint8_t e = m.table[state][c];
        const uint8_t kind = EntryKind(e);
        const uint8_t target = EntryTarget(e);
        if (kind == kNone) NoTransition(state, c, i);

        if (kind == kOver) {
            if (pd.pos == -1) {
                pd.pos = i;
                if (i <= n) {
                    pd.start = i;
                    pd.len = 1;
                } else {
                    pd.buf.assign(1, static_cast<char>(c));
                    pd.inBuf = true;
                }
            } else if (!pd.inBuf && pd.start + pd.len == i && i <= n) {
                ++pd.len;
            } else {
                if (!pd.inBuf) {
                    pd.buf.assign(text.data() + (pd.start - 1), static_cast<size_t>(pd.len));
                    pd.inBuf = true;
                }
                pd.buf.push_back(static_cast<char>(c));
            }
        }

        if (kind != kCheck) {
            ++i;
            if (target == state) {
                // A state that loops on itself (names, digits, blanks,
                // comments, string bodies): take the whole run at once. The
                // pending type was set when the state was entered.
                int32_t j = i;
                while (j <= n && m.table[state][p[j - 1]] == e) ++j;
                if (kind == kOver && j > i) {
                    if (pd.inBuf) {
                        pd.buf.append(text.data() + (i - 1), static_cast<size_t>(j - i));
                    } else {
                        pd.len += j - i;
                    }
                }
                i = j;
                continue;
            }
        }

        if (target == sFinal) {
            std::string_view t = view();
            if (state == sHexDigits) {
                if (t.size() > 8) throw ESyntaxError(FmtLoadStr(cpeInvalidHexConstant, {t}), i);
                if constexpr (Emit) push(pd.type, fw::IntToStr(HexToInt(t)), pd.pos);
            } else if (state == sCharDigits) {
                int32_t code = 0;
                if (!fw::TryStrToInt(t, code) || code < 0 || code > 255)
                    throw ESyntaxError(FmtLoadStr(cpeInvalidCharConstant, {t}), i);
                if constexpr (Emit) push(pd.type, std::string(1, static_cast<char>(code)), pd.pos);
            } else {
                emit(pd.type == ttBEZ ? KeywordType(t) : pd.type, t, pd.pos);
            }
            pd.Reset();
            state = sStart;
        } else {
            state = target;
            if (m.isTypeState[target]) pd.type = m.tokenType[target];
        }
    }
    // A token still pending here (an open string or comment, trailing
    // blanks) is dropped.
    state_ = state;
    if constexpr (Emit) {
        afterString_ = afterString;
        if (held_) tokens.emplace_back(ttSpace, std::string(heldText_), heldPos_);
        held_ = false;
    }
    done_ = true;
}

bool NextTestAhead(const TTokenList& tokens, TTokenType type, std::string_view text) {
    // The first token is the one under examination; look past it.
    for (size_t k = 1;; ++k) {
        const TToken* t = tokens.Peek(k);
        if (!t) return false;
        if (t->TokenType != ttSpace) return t->TokenType == type && (text.empty() || t->Text == text);
    }
}

void ScanError(const std::string& message) { throw ESyntaxError(message, LastPos); }

TTokenType KeywordType(std::string_view word) {
    constexpr size_t kLongest = 6;  // DOWNTO, REPEAT
    if (word.size() < 2 || word.size() > kLongest) return ttBEZ;
    // ASCII folding, as UpperCase does: a keyword never matches a word
    // with a Latin-1 letter in it.
    char buf[kLongest];
    for (size_t k = 0; k < word.size(); ++k) {
        const char ch = word[k];
        buf[k] = fw::AsciiUpper(ch);
    }
    const std::string_view w(buf, word.size());
    // Every name of the script passes here, so pick the candidates by
    // first letter instead of comparing with all nineteen keywords.
    auto is = [&w](std::string_view kw, TTokenType type) { return w == kw ? type : ttBEZ; };
    switch (buf[0]) {
        case 'A': return is("AND", ttAND);
        case 'B': return is("BEGIN", ttBEGIN);
        case 'C': return is("CONST", ttCONST);
        case 'D':
            if (w == "DOWNTO") return ttDOWNTO;
            if (w == "DO") return ttDO;
            return is("DIV", ttDIV);
        case 'E':
            if (w == "END") return ttEND;
            return is("ELSE", ttELSE);
        case 'F': return is("FOR", ttFOR);
        case 'I': return is("IF", ttIF);
        case 'M': return is("MOD", ttMOD);
        case 'N': return is("NOT", ttNOT);
        case 'O': return is("OR", ttOR);
        case 'R': return is("REPEAT", ttREPEAT);
        case 'T':
            if (w == "THEN") return ttTHEN;
            return is("TO", ttTO);
        case 'U': return is("UNTIL", ttUNTIL);
        case 'W': return is("WHILE", ttWHILE);
        case 'X': return is("XOR", ttXOR);
        default: return ttBEZ;
    }
}

int32_t HexToInt(std::string_view digits) noexcept {
    // Unsigned so that the weight and the sum wrap at 32 bits as intended.
    uint32_t result = 0;
    uint32_t weight = 1;
    for (size_t k = digits.size(); k-- > 0;) {
        const unsigned char ch = static_cast<unsigned char>(digits[k]);
        uint32_t v = 0;
        if (ch >= '0' && ch <= '9') {
            v = ch - 48u;
        } else if (ch >= 'A' && ch <= 'F') {
            v = ch - 55u;
        } else if (ch >= 'a' && ch <= 'f') {
            v = ch - 87u;
        }
        result += v * weight;
        weight *= 16u;
    }
    return static_cast<int32_t>(result);
}

}  // namespace Script
