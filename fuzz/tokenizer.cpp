// Tokenize of any bytes: a token list or a syntax error, and the tokens in
// order inside the text; then the readers' stream operations over them, and
// the unfinished-text scanner fed the text line by line against
// IsUnfinished of the whole.

#include "Script/tokenizer/Tokenizer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "support/Finding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Script::TTokenList tokens;
    fuzz::Expect("Tokenize", [&] { Script::Tokenize(text, tokens); });

    // A token made of no character of the text (a blank, the empty string)
    // has no position; every other one lies after the one before.
    int32_t last = 0;
    for (size_t i = 0; i < tokens.Count(); ++i) {
        const Script::TToken& t = tokens[i];
        if (t.Position == -1 && (t.TokenType == Script::ttSpace || t.Text.empty())) continue;
        if (t.Position <= last || static_cast<size_t>(t.Position) > size)
            fuzz::Finding("token-order", "token " + std::to_string(i) + " at position " + std::to_string(t.Position) +
                                             " after " + std::to_string(last) + " in a text of " +
                                             std::to_string(size) + " bytes");
        last = t.Position;
    }

    // Consume the list as the parsers do: Test skips blanks, TestDelete takes
    // a match, NextTest looks past the first.
    while (!tokens.Empty()) {
        const Script::TTokenType type = tokens.First().TokenType;
        (void)Script::NextTest(tokens, Script::ttBEZ);
        if (!Script::TestDelete(tokens, type) && !tokens.Empty()) tokens.Delete0();
    }

    Script::TUnfinishedScanner scanner;
    for (size_t start = 0; start < size;) {
        const size_t next = text.find('\r', start + 1);
        const size_t end = next == std::string_view::npos ? size : next;
        scanner.Add(text.substr(start, end - start));
        start = end;
    }
    if (scanner.Unfinished() != Script::IsUnfinished(text))
        fuzz::Finding("unfinished-pieces", std::string("line by line: ") + (scanner.Unfinished() ? "unfinished" : "complete"));
    return 0;
}
