#pragma once
// The tokenizer's state machine, computed at compile time and shared: for
// every state a table over the 256 character codes that holds the first
// transition registered for the character (its kind and target), so the
// main loop picks a transition with one lookup.

#include <cstdint>
#include <string>
#include <string_view>

#include "Script/tokenizer/Token.h"

namespace Script::machine {

enum TStateId : uint8_t {
    sStart,
    sSpace,
    sBraceComment,
    sSlash,
    sLineComment,
    sCharMark,
    sCharDigits,
    sIdent,
    sIntDigits,
    sFracDigits,
    sExpMark,
    sExpSign,
    sExpDigits,
    sHexMark,
    sHexDigits,
    sInString,
    sStringEnd,
    sColon,
    sGreater,
    sLess,
    sFinal,
    kStateCount,
};

// What a transition does with the character it matched.
enum TKind : uint8_t {
    kNone = 0,   // no transition: a lexical error
    kCheck = 1,  // look only; the next state sees the same character
    kSeek = 2,   // consume without adding to the token text
    kOver = 3,   // consume and add to the token text
};

constexpr uint8_t MakeEntry(TKind kind, TStateId target) noexcept {
    return static_cast<uint8_t>((kind << 5) | target);
}
constexpr uint8_t EntryKind(uint8_t e) noexcept { return static_cast<uint8_t>(e >> 5); }
constexpr uint8_t EntryTarget(uint8_t e) noexcept { return static_cast<uint8_t>(e & 31); }

// Plain arrays: the main loop indexes them for every character, and in an
// unoptimised build std::array's accessors would be calls.
struct TMachine {
    uint8_t table[kStateCount][256] = {};
    bool isTypeState[kStateCount] = {};
    TTokenType tokenType[kStateCount] = {};
};

const TMachine& Machine();

// The text reported when a state has no transition for a character; texts
// from the message table are looked up on each call so that a replaced
// (localised) text applies.
std::string StateName(uint8_t state);

// Tokenize, telling the state in which the text ended: sInString or
// sBraceComment when it ended inside a string or a comment.
TStateId TokenizeToEnd(std::string_view text, TTokenList& tokens);

}  // namespace Script::machine
