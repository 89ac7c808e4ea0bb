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

[[noreturn]] [[gnu::cold]] [[gnu::noinline]] void NoTransition(uint8_t state, unsigned char c, int32_t i) {
    const char ch = static_cast<char>(c);
    // The shape of a lexical error, not a text of its own: the state's
    // message (from the table) with the character and its code.
    throw ESyntaxError(fw::Format("%s (\"%s\", %d)", {machine::StateName(state), std::string_view(&ch, 1), static_cast<int>(c)}),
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

TTokenizer::TTokenizer(std::string_view text, TBlanks blanks) : text_(text), state_(machine::sStart), blanks_(blanks) {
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

// The entries that the fast paths stand in for.
namespace {
constexpr uint8_t kToIdent = machine::MakeEntry(machine::kOver, machine::sIdent);
constexpr uint8_t kToIntDigits = machine::MakeEntry(machine::kOver, machine::sIntDigits);
constexpr uint8_t kToSpace = machine::MakeEntry(machine::kSeek, machine::sSpace);
constexpr uint8_t kToFinal = machine::MakeEntry(machine::kOver, machine::sFinal);
constexpr uint8_t kEndsToken = machine::MakeEntry(machine::kCheck, machine::sFinal);
}  // namespace

// One call of Run: the machine's loop over the text, with its parts named.
// Everything here is inlined into Loop, so the fields live in registers as
// the locals of one function would.
template <bool Emit>
class TTokenizer::TRun {
public:
    TRun(TTokenizer& tokenizer, std::vector<TToken>& tokens) noexcept
        : tz_(tokenizer),
          tokens_(tokens),
          pd_(tokenizer.pending_),
          text_(tokenizer.text_),
          m_(machine::Machine()),
          p_(reinterpret_cast<const unsigned char*>(text_.data())),
          n_(static_cast<int32_t>(text_.size())),
          afterString_(tokenizer.afterString_) {}

    // From where the tokenizer stopped to the end of the text, or to the
    // first token boundary where the list holds until tokens.
    void Loop(size_t until) {
        const int32_t last = n_ + 1;  // index of the appended blank
        uint8_t state = tz_.state_;
        int32_t i = tz_.i_;
        while (i <= last) {
            if (state == machine::sStart) {
                if (tokens_.size() >= until) {
                    Pause(state, i);
                    return;
                }
                if (i <= n_ && TakeCommonToken(i)) continue;
            }
            Step(state, i);
        }
        Finish(state);
    }

private:
    // Fast paths for the tokens that make up most of a script: a name, a
    // run of blanks, a number without point or exponent and a one-character
    // operator. Each does exactly what the machine does (one run of the
    // state's own loop, ended by a character that finishes the token); false
    // sends the token the long way, through Step.
    __attribute__((always_inline)) bool TakeCommonToken(int32_t& i) {
        const uint8_t e0 = m_.table[machine::sStart][p_[i - 1]];
        if (e0 == kToSpace) {
            TakeBlanks(i);
            return true;
        }
        if (e0 == kToIdent) return TakeName(i);
        if (e0 == kToIntDigits) return TakeInteger(i);
        if (e0 == kToFinal) {
            TakeOperator(i);
            return true;
        }
        return false;
    }

    __attribute__((always_inline)) void TakeBlanks(int32_t& i) {
        const int32_t j = EndOfRun(machine::sSpace, kToSpace, i + 1);
        if (j > n_) {
            // Blanks up to the end make no token.
            i = n_ + 2;
            return;
        }
        EmitToken(ttSpace, {}, -1);
        i = j;
    }

    __attribute__((always_inline)) bool TakeName(int32_t& i) {
        const int32_t j = EndOfRun(machine::sIdent, kToIdent, i + 1);
        if (!EndsToken(machine::sIdent, j)) return false;
        const std::string_view word = text_.substr(static_cast<size_t>(i - 1), static_cast<size_t>(j - i));
        EmitSlice(KeywordType(word), i, j);
        i = j;
        return true;
    }

    __attribute__((always_inline)) bool TakeInteger(int32_t& i) {
        const int32_t j = EndOfRun(machine::sIntDigits, kToIntDigits, i + 1);
        if (!EndsToken(machine::sIntDigits, j)) return false;
        EmitSlice(ttInteger, i, j);
        i = j;
        return true;
    }

    __attribute__((always_inline)) void TakeOperator(int32_t& i) {
        EmitSlice(ttNone, i, i + 1);
        ++i;
    }

    // The first index from j on whose character does not repeat the entry
    // of a state that loops on itself; n + 1 when the run reaches the end.
    __attribute__((always_inline)) int32_t EndOfRun(uint8_t state, uint8_t entry, int32_t j) const noexcept {
        while (j <= n_ && m_.table[state][p_[j - 1]] == entry) ++j;
        return j;
    }

    // Whether the character at j (the appended blank past the end) finishes
    // the token of the state.
    __attribute__((always_inline)) bool EndsToken(uint8_t state, int32_t j) const noexcept {
        const unsigned char next = j <= n_ ? p_[j - 1] : static_cast<unsigned char>(' ');
        return m_.table[state][next] == kEndsToken;
    }

    // One transition of the machine at i, the whole run at once for a state
    // that loops on itself.
    __attribute__((always_inline)) void Step(uint8_t& state, int32_t& i) {
        const unsigned char c = i <= n_ ? p_[i - 1] : static_cast<unsigned char>(' ');
        const uint8_t e = m_.table[state][c];
        const uint8_t kind = machine::EntryKind(e);
        const uint8_t target = machine::EntryTarget(e);
        if (kind == machine::kNone) NoTransition(state, c, i);

        if (kind == machine::kOver) AddToPending(c, i);
        if (kind != machine::kCheck) {
            ++i;
            if (target == state) {
                // Names, digits, blanks, comments, string bodies. The
                // pending type was set when the state was entered.
                const int32_t j = EndOfRun(state, e, i);
                if (kind == machine::kOver && j > i) AddSliceToPending(i, j);
                i = j;
                return;
            }
        }
        if (target == machine::sFinal) {
            EmitPending(state, i);
            pd_.Reset();
            state = machine::sStart;
        } else {
            state = target;
            if (m_.isTypeState[target]) pd_.type = m_.tokenType[target];
        }
    }

    // The pending token's text, as an unbroken slice of the input while it
    // is one.
    __attribute__((always_inline)) void AddToPending(unsigned char c, int32_t i) {
        if (pd_.pos == -1) {
            pd_.pos = i;
            if (i <= n_) {
                pd_.start = i;
                pd_.len = 1;
            } else {
                pd_.buf.assign(1, static_cast<char>(c));
                pd_.inBuf = true;
            }
        } else if (!pd_.inBuf && pd_.start + pd_.len == i && i <= n_) {
            ++pd_.len;
        } else {
            if (!pd_.inBuf) {
                pd_.buf.assign(text_.data() + (pd_.start - 1), static_cast<size_t>(pd_.len));
                pd_.inBuf = true;
            }
            pd_.buf.push_back(static_cast<char>(c));
        }
    }

    __attribute__((always_inline)) void AddSliceToPending(int32_t from, int32_t to) {
        if (pd_.inBuf) {
            pd_.buf.append(text_.data() + (from - 1), static_cast<size_t>(to - from));
        } else {
            pd_.len += to - from;
        }
    }

    std::string_view PendingText() const noexcept {
        if (pd_.inBuf) return pd_.buf;
        return std::string_view(text_.data() + (pd_.start - 1), static_cast<size_t>(pd_.len));
    }

    // The token that the state ended at i, its text converted where the
    // state says so; the checks of a constant run without Emit too.
    __attribute__((always_inline)) void EmitPending(uint8_t state, int32_t i) {
        const std::string_view t = PendingText();
        if (state == machine::sHexDigits) {
            if (t.size() > 8) throw ESyntaxError(FmtLoadStr(cpeInvalidHexConstant, {t}), i);
            if constexpr (Emit) EmitMade(pd_.type, fw::IntToStr(HexToInt(t)), pd_.pos);
        } else if (state == machine::sCharDigits) {
            int32_t code = 0;
            if (!fw::TryStrToInt(t, code) || code < 0 || code > 255)
                throw ESyntaxError(FmtLoadStr(cpeInvalidCharConstant, {t}), i);
            if constexpr (Emit) EmitMade(pd_.type, std::string(1, static_cast<char>(code)), pd_.pos);
        } else {
            EmitToken(pd_.type == ttBEZ ? KeywordType(t) : pd_.type, t, pd_.pos);
        }
    }

    // Tokens are built in place and their text copied once; an
    // identifier's is folded in place (a name holds ASCII only). Where
    // asked, a blank that the readers would skip is held back instead, and
    // made only if no token follows it. Inlined: it runs for every token,
    // and a call would cost as much as the copy of a short text.
    __attribute__((always_inline)) void EmitToken(TTokenType type, std::string_view t, int32_t pos) {
        if constexpr (Emit) {
            if (type == ttSpace && !afterString_ && tz_.blanks_ == TBlanks::WhereTheyMatter) {
                tz_.held_ = true;
                tz_.heldText_ = t;
                tz_.heldPos_ = pos;
                return;
            }
            tz_.held_ = false;
            afterString_ = type == ttString;
            const char* const end = t.data() + t.size();
            if (type == ttBEZ)
                tokens_.emplace_back(type, TTextReader<true>{t.data()}, TTextReader<true>{end}, pos);
            else
                tokens_.emplace_back(type, TTextReader<false>{t.data()}, TTextReader<false>{end}, pos);
        }
    }

    __attribute__((always_inline)) void EmitSlice(TTokenType type, int32_t from, int32_t to) {
        EmitToken(type, std::string_view(text_.data() + (from - 1), static_cast<size_t>(to - from)), from);
    }

    // A token whose text is not a slice of the input (a converted constant).
    void EmitMade(TTokenType type, std::string&& t, int32_t pos) {
        tz_.held_ = false;
        afterString_ = type == ttString;
        tokens_.emplace_back(type, std::move(t), pos);
    }

    // Stopped at a token boundary; the next Run goes on from here.
    void Pause(uint8_t state, int32_t i) noexcept {
        tz_.state_ = state;
        tz_.i_ = i;
        if constexpr (Emit) tz_.afterString_ = afterString_;
    }

    // At the end of the text. A token still pending here (an open string or
    // comment, trailing blanks) is dropped.
    void Finish(uint8_t state) {
        tz_.state_ = state;
        if constexpr (Emit) {
            tz_.afterString_ = afterString_;
            if (tz_.held_) tokens_.emplace_back(ttSpace, std::string(tz_.heldText_), tz_.heldPos_);
            tz_.held_ = false;
        }
        tz_.done_ = true;
    }

    TTokenizer& tz_;
    std::vector<TToken>& tokens_;
    Pending& pd_;
    const std::string_view text_;
    const machine::TMachine& m_;
    const unsigned char* const p_;
    const int32_t n_;
    bool afterString_;  // the last token made is a string
};

// Without Emit it makes no tokens and only raises what tokenizing raises.
template <bool Emit>
void TTokenizer::Run(std::vector<TToken>& tokens, size_t until) {
    TRun<Emit>(*this, tokens).Loop(until);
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
