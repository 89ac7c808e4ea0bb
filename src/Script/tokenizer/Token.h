#pragma once
// Tokens and the token list that the tokenizer fills and the readers consume
// from the front.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

enum TTokenType : uint8_t {
    ttNone = 0,   // operator or punctuation; its text tells which
    ttSpace,      // run of blanks, or a line comment
    ttString,     // string literal or character constant
    ttInteger,    // decimal or hexadecimal integer literal
    ttFloat,      // floating-point literal
    ttBEZ,        // identifier
    ttCONST,
    ttBEGIN,
    ttEND,
    ttIF,
    ttTHEN,
    ttELSE,
    ttWHILE,
    ttREPEAT,
    ttUNTIL,
    ttFOR,
    ttTO,
    ttDOWNTO,
    ttDO,
    ttAND,
    ttOR,
    ttXOR,
    ttDIV,
    ttMOD,
    ttNOT,
};

class TToken {
public:
    // An identifier's text is stored folded to upper case.
    TToken(TTokenType type, std::string text, int32_t position)
        : Text(std::move(text)), Position(position), TokenType(type) {
        if (type == ttBEZ) FoldIdentifier();
    }
    // A token whose text is read from a range of characters, as the
    // tokenizer gives it (an identifier's folded already).
    template <typename It>
    TToken(TTokenType type, It first, It last, int32_t position)
        : Text(first, last), Position(position), TokenType(type) {}

    // The text first, so that position and type share its tail: a token is
    // 40 bytes instead of 48, and a long script makes hundreds of thousands.
    std::string Text;
    int32_t Position;
    TTokenType TokenType;

private:
    void FoldIdentifier() noexcept;
};

class TTokenizer;

// How many tokens a list with a source takes from it at a time.
constexpr size_t kTokenChunk = 4096;

// An ordered list of tokens, consumed from the front. Removing the first
// token is O(1): the list keeps an index of its first live token.
//
// A list may have a source, a tokenizer that it takes more tokens from as
// they are consumed; consumed tokens are then dropped when the list takes
// more, so a long text never has all its tokens at once. Count() and
// operator[] see the tokens held now; Empty() and Peek() take more first.
class TTokenList {
public:
    bool Empty() const { return head_ == tokens_.size() && !Refill(); }
    size_t Count() const noexcept { return tokens_.size() - head_; }
    TToken& operator[](size_t i) noexcept { return tokens_[head_ + i]; }
    const TToken& operator[](size_t i) const noexcept { return tokens_[head_ + i]; }
    TToken& First() noexcept { return tokens_[head_]; }
    const TToken& First() const noexcept { return tokens_[head_]; }
    // The token i places after the first, taking more from the source as
    // needed; null past the last. Valid until the list changes.
    const TToken* Peek(size_t i) const;

    void Add(TToken token) { tokens_.push_back(std::move(token)); }
    void Insert0(TToken token);  // puts a token in front of the first
    void Delete0() noexcept { ++head_; }
    void Clear() noexcept {
        tokens_.clear();
        ahead_.clear();
        head_ = 0;
        source_ = nullptr;
    }
    // The tokens after those held come from the tokenizer, which must
    // outlive the list's use of it; null: none.
    void SetSource(TTokenizer* source) noexcept { source_ = source; }
    // Raises the lexical error in the part of the text that the source has
    // not tokenized yet, if there is one (TTokenizer::CheckRest).
    void CheckRest() const;
    // Room for extra more tokens; grows at least geometrically, so that
    // appending many texts to one list stays linear.
    void ReserveMore(size_t extra) {
        const size_t need = tokens_.size() + extra;
        if (need > tokens_.capacity()) tokens_.reserve(need > 2 * tokens_.capacity() ? need : 2 * tokens_.capacity());
    }

private:
    friend class TTokenizer;
    // Drops the consumed tokens and takes more; false when there are none.
    bool Refill() const;

    mutable std::vector<TToken> tokens_;
    mutable std::vector<TToken> ahead_;  // taken from the source by Peek, not yet in the list
    mutable size_t head_ = 0;
    mutable TTokenizer* source_ = nullptr;
};

}  // namespace Script

SCRIPT_API_END
