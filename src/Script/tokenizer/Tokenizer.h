#pragma once
// The tokenizer: turns a text into tokens, and the stream operations by
// which every reader looks at the token list and consumes it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Script/tokenizer/Token.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

// Position of the token that Test examined last; -1 after Tokenize starts.
// One value per thread, so each thread may compile its own scripts.
// The readers touch it for every token they look at: initial-exec keeps
// each access a plain thread-pointer load instead of a call.
extern thread_local int32_t LastPos __attribute__((tls_model("initial-exec")));

// The longest text Tokenize accepts. Positions are 32-bit and the working
// text is one character longer than the text, so the index one past the
// appended blank must still fit.
constexpr size_t kMaxTextLength = static_cast<size_t>(INT32_MAX) - 2;

// Appends the tokens of text to the list; raises ESyntaxError on a lexical
// error, leaving the tokens finished before it in the list.
void Tokenize(std::string_view text, TTokenList& tokens);

// Tokenizes a text piecewise, for a list that is filled as it is consumed
// (TTokenList::SetSource): the whole list of a long text never exists at once.
// The text must outlive the tokenizer.
class TTokenizer {
public:
    // Which blank tokens (runs of blanks, line comments) it makes: all, or
    // only those where the readers tell a blank from nothing: right after a
    // string (a blank parts two pieces of a string constant) and at the end
    // of the text (where a blank is a token still to read). Everywhere else
    // they skip blanks, and a list for them does without.
    enum class TBlanks : uint8_t { All, WhereTheyMatter };

    // Sets LastPos to -1, as Tokenize does.
    explicit TTokenizer(std::string_view text, TBlanks blanks = TBlanks::All);
    TTokenizer(const TTokenizer&) = delete;
    TTokenizer& operator=(const TTokenizer&) = delete;

    // Appends tokens until the list holds at least until of them or the text
    // ends; false once the text has ended. Raises what Tokenize raises.
    bool Fill(std::vector<TToken>& tokens, size_t until);
    // Appends every token of the rest of the text.
    void FillToEnd(TTokenList& tokens);
    // Runs over the rest of the text without making tokens, raising the
    // lexical error that tokenizing it would raise, if any.
    void Check();
    // The same from where Fill stopped, leaving the tokenizer there, so
    // that a reader may go on taking tokens after it. Once the rest has
    // passed, or the tokenizer has raised an error, it looks no more.
    void CheckRest();
    // Whether a call here raised the lexical error of the text.
    bool Failed() const noexcept { return failed_; }
    // The machine's state where it stopped: at the end of the text, an open
    // string or comment shows here.
    uint8_t EndState() const noexcept { return state_; }

private:
    template <bool Emit>
    void Run(std::vector<TToken>& tokens, size_t until);
    template <bool Emit>
    class TRun;  // one run of the machine, in Tokenizer.cpp

    // The token being built. Its text is usually one unbroken slice of the
    // input, so it is kept as a range and only copied into buf once it stops
    // being one (a doubled quote inside a string, or the appended blank).
    struct Pending {
        int32_t pos = -1;
        TTokenType type = ttNone;
        int32_t start = 0;  // 1-based index of the slice
        int32_t len = 0;
        bool inBuf = false;
        std::string buf;

        void Reset() noexcept;
    };

    std::string_view text_;
    int32_t i_ = 1;  // 1-based index of the next character
    uint8_t state_;
    TBlanks blanks_;
    bool afterString_ = false;  // the last token made is a string
    // The last blank held back, while no token follows it.
    bool held_ = false;
    int32_t heldPos_ = -1;
    std::string_view heldText_;
    bool done_ = false;
    bool failed_ = false;
    bool restChecked_ = false;
    Pending pending_;
};

// Whether a token's text is that text: the readers compare with signs and
// keywords of a character or two, which a library call would cost more for.
inline bool TextIs(const std::string& token, std::string_view text) noexcept {
    if (token.size() != text.size()) return false;
    for (size_t k = 0; k < text.size(); ++k)
        if (token[k] != text[k]) return false;
    return true;
}

// Skips (removes) leading blank tokens, then tells whether the first token
// has the type and, when text is not empty, exactly that text.
inline bool Test(TTokenList& tokens, TTokenType type, std::string_view text = {}) {
    while (!tokens.Empty() && tokens.First().TokenType == ttSpace) tokens.Delete0();
    if (tokens.Empty()) return false;
    const TToken& t = tokens.First();
    LastPos = t.Position;
    return t.TokenType == type && (text.empty() || TextIs(t.Text, text));
}
// Test, and removes the token when it matched.
inline bool TestDelete(TTokenList& tokens, TTokenType type, std::string_view text = {}) {
    const bool result = Test(tokens, type, text);
    if (result) tokens.Delete0();
    return result;
}
// Looks at the first non-blank token after the first one; removes nothing
// (a list with a source may read ahead for it).
bool NextTestAhead(const TTokenList& tokens, TTokenType type, std::string_view text);
inline bool NextTest(const TTokenList& tokens, TTokenType type, std::string_view text = {}) {
    // Mostly the next token is held already, and no blank.
    if (tokens.Count() > 1 && tokens[1].TokenType != ttSpace)
        return tokens[1].TokenType == type && (text.empty() || TextIs(tokens[1].Text, text));
    return NextTestAhead(tokens, type, text);
}
// Raises ESyntaxError with the message and LastPos.
[[noreturn]] void ScanError(const std::string& message);

TTokenType KeywordType(std::string_view word);

// Questions a host asks about a text without compiling it.
// A keyword of the language, in any mix of case ("Downto").
bool IsKeyword(std::string_view word);
// A name a script can give a variable, a constant or a function: one
// identifier that is not a keyword.
bool IsName(std::string_view text);
// True when the text stops where more must follow, so that a console
// reading a script line by line should read another line before compiling:
// inside a string or a { comment, inside parentheses, brackets or an open
// BEGIN or REPEAT, or after a token that can't end a statement (THEN, DO,
// ":=", an operator, a comma). A text with a lexical error, or one that
// closes more than it opened, is complete: more text can't mend it.
bool IsUnfinished(std::string_view text);
// The same answer for a text that arrives in pieces (a console's lines, each
// after the first with the line break before it), in time proportional to
// each piece instead of to the whole text: add the pieces in order and ask
// after any of them.
class TUnfinishedScanner {
public:
    void Add(std::string_view piece);
    bool Unfinished() const noexcept;

private:
    int brackets_ = 0;
    int blocks_ = 0;
    bool inString_ = false;
    bool inComment_ = false;
    bool needsMore_ = false;  // the last token asks for more
    bool broken_ = false;     // a lexical error, or more closed than opened
};
int32_t HexToInt(std::string_view digits) noexcept;

}  // namespace Script

SCRIPT_API_END
