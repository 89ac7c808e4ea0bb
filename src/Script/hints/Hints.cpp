#include "Script/hints/Hints.h"

#include <algorithm>

#include "Script/framework/Format.h"
#include "Script/framework/SysUtils.h"
#include "Script/tokenizer/Tokenizer.h"

namespace Script {

namespace {

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The name that starts at a 1-based position of the text, in upper case (as
// the library holds names), or empty.
std::string NameAt(std::string_view text, int32_t position) {
    if (position < 1 || static_cast<size_t>(position) > text.size()) return {};
    size_t end = static_cast<size_t>(position) - 1;
    const size_t start = end;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    std::string name = fw::UpperCase(std::string(text.substr(start, end - start)));
    return IsName(name) ? name : std::string();
}

// Edit distance with a swap of neighbours counting as one edit, the slip
// people make most (LENGHT).
size_t Distance(std::string_view a, std::string_view b) {
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// True when the error's message is the table's message id for these
// arguments, as a syntax or a run-time error at the error's position.
bool MessageIs(const EScriptError& error, TMessageId id,
               std::initializer_list<fw::FormatArg> args) {
    const std::string text = FmtLoadStr(id, args);
    return error.Message() == ESyntaxError(text, error.Position()).Message() ||
           error.Message() == ERuntimeError(text, error.Position()).Message();
}

bool IsMissingArgument(const EScriptError& error, const TFunction& function) {
    if (MessageIs(error, rteTooLessArguments, {function.Name})) return true;
    for (int k = 1; k <= function.ParamCount; ++k)
        if (MessageIs(error, rteArgumentMissing, {k})) return true;
    return false;
}

}  // namespace

std::string NearestFunctionName(std::string_view word, const TFuncs& library) {
    // Short names are one slip from many others: ask for more likeness.
    const size_t allowed = word.size() <= 3 ? 1 : 2;
    std::string best;
    size_t bestDistance = allowed + 1;
    for (int i = 0; i < library.Count(); ++i) {
        const std::string& name = library.Functions(i)->Name;
        if (!IsName(name) || name == word) continue;
        const size_t d = Distance(word, name);
        if (d < bestDistance || (d == bestDistance && name < best)) {
            best = name;
            bestDistance = d;
        }
    }
    return bestDistance <= allowed && bestDistance < word.size() ? best : std::string();
}

std::vector<std::string> HintsFor(const EScriptError& error, std::string_view text,
                                  const TFuncs& library) {
    std::vector<std::string> hints;
    const std::string name = NameAt(text, error.Position());
    if (name.empty()) return hints;
    if (MessageIs(error, cpeFunctionNotFound, {name}) ||
        MessageIs(error, rteFunctionUndefined, {name})) {
        const std::string nearest = NearestFunctionName(name, library);
        if (!nearest.empty()) hints.push_back("did you mean " + nearest + "?");
    } else if (const TFunction* function = library.GetFunction(name)) {
        if (IsMissingArgument(error, *function)) hints.push_back("declared as " + DeclarationOf(*function));
    }
    return hints;
}

}  // namespace Script
