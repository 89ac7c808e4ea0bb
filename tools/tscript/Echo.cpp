#include "Echo.h"

#include <algorithm>

namespace tscript {

namespace {

// The line break keeps a line comment at the expression's end from hiding
// the closing parenthesis.
const char kEchoPrefix[] = "RESULT := (";
const char kEchoSuffix[] = "\r\n)";
constexpr int32_t kEchoShift = sizeof kEchoPrefix - 1;

}  // namespace

std::string EchoText(const std::string& expression) { return kEchoPrefix + expression + kEchoSuffix; }

namespace {

// The messages read like the table's texts around the original message;
// take that message out and put it back with the new position.
template <typename E>
E Moved(const E& error, int32_t entryLength) {
    if (error.Position() < 1) return error;
    const int32_t position = std::clamp(error.Position() - kEchoShift, 1, std::max(entryLength, 1));
    const std::string format = E("\x01", error.Position()).Message();
    const size_t hole = format.find('\x01');
    const std::string& full = error.Message();
    const std::string before = format.substr(0, hole);
    const std::string after = format.substr(hole + 1);
    if (full.size() >= before.size() + after.size() && full.compare(0, before.size(), before) == 0 &&
        full.compare(full.size() - after.size(), after.size(), after) == 0)
        return E(full.substr(before.size(), full.size() - before.size() - after.size()), position);
    return E(error.Message(), position);
}

}  // namespace

Script::ERuntimeError InEntry(const Script::ERuntimeError& error, int32_t entryLength) {
    return Moved(error, entryLength);
}

Script::ESyntaxError InEntry(const Script::ESyntaxError& error, int32_t entryLength) {
    return Moved(error, entryLength);
}

}  // namespace tscript
