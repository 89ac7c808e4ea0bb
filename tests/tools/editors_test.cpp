// The editor syntax files under editors/ are what scripts/editors.sh writes
// from the library's functions, so they cannot drift from it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RunTool.h"
#include "Script/tokenizer/Tokenizer.h"

namespace {

using tooltest::ReadFile;
using tooltest::TempDir;

// One test runs the generator into a scratch directory and compares its output byte for byte with
// the files under editors/. The other reads only the shipped Vim file and passes its highlighted
// words to the tokenizer's IsKeyword.
const std::filesystem::path kSource(SCRIPT_SOURCE_DIR);

TEST(Editors, SyntaxFilesAreWhatTheGeneratorWritesNow) {
    TempDir dir;
    tooltest::RunResult r =
        tooltest::Run("/bin/bash", {(kSource / "scripts/editors.sh").string(), tooltest::TscriptPath(), dir.path().string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const char* file : {"vim/syntax/tscript.vim", "vim/ftdetect/tscript.vim", "vscode/syntaxes/tscript.tmLanguage.json",
                             "vscode/language-configuration.json", "vscode/package.json", "codemirror/language.json"}) {
        SCOPED_TRACE(file);
        const std::string shipped = ReadFile(kSource / "editors" / file);
        EXPECT_FALSE(shipped.empty());
        EXPECT_EQ(shipped, ReadFile(dir / file)) << "run scripts/editors.sh to bring editors/ up to date";
    }
}

// The generator's own word lists: each keyword it highlights is one.
TEST(Editors, KeywordsAreTheLanguagesKeywords) {
    const std::string vim = ReadFile(kSource / "editors/vim/syntax/tscript.vim");
    for (const char* group : {"syn keyword tscriptStatement ", "syn keyword tscriptOperator "}) {
        const size_t at = vim.find(group);
        ASSERT_NE(at, std::string::npos) << group;
        // Takes the rest of the group's first line only: its length is the line's end minus the
        // start and the prefix.
        std::istringstream words(vim.substr(at + std::string(group).size(), vim.find('\n', at) - at - std::string(group).size()));
        int count = 0;
        for (std::string word; words >> word; ++count) EXPECT_TRUE(Script::IsKeyword(word)) << word;
        // An empty list would otherwise pass, as the loop checks nothing.
        EXPECT_GT(count, 0);
    }
}

// Numbers as the tokenizer reads them, with the characters an editor should
// mark as a number ('N'): a Float may end in its point, and its exponent may
// follow the point directly; a number run into a letter is no number.
struct TNumberCase {
    const char* text;
    const char* marked;
};
const TNumberCase kNumberCases[] = {
    {"X := 1.", ".....NN"},
    {"X := 1.5 + 1.e3 + 2E+10", ".....NNN...NNNN...NNNNN"},
    {"X := (1.) * 0.25e-3", "......NN....NNNNNNN"},
    {"X := 12a", "........"},
    {"X := A1 + B2", "............"},
};

std::string Marked(const std::string& text, const std::vector<std::pair<size_t, size_t>>& spans) {
    std::string marked(text.size(), '.');
    for (const auto& [start, length] : spans) marked.replace(start, length, length, 'N');
    return marked;
}

// The VS Code grammar's number pattern, which the JavaScript-style regular
// expressions of the C++ library read the same way for these texts.
TEST(Editors, VsCodeMarksNumbersAsTheTokenizerReadsThem) {
    std::istringstream grammar(ReadFile(kSource / "editors/vscode/syntaxes/tscript.tmLanguage.json"));
    std::string pattern;
    for (std::string line; std::getline(grammar, line);) {
        if (line.find("\"constant.numeric.tscript\"") == std::string::npos) continue;
        const std::string key = "\"match\": \"";
        const size_t start = line.find(key) + key.size();
        for (size_t i = start; i < line.size() && line[i] != '"'; ++i) pattern += line[i] == '\\' ? line[++i] : line[i];
    }
    ASSERT_FALSE(pattern.empty());
    const std::regex number(pattern);
    for (const TNumberCase& c : kNumberCases) {
        const std::string text = c.text;
        std::vector<std::pair<size_t, size_t>> spans;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
            spans.emplace_back(it->position(), it->length());
        EXPECT_EQ(Marked(text, spans), c.marked) << text;
    }
}

// Vim itself says which characters its syntax file marks, where it is
// installed.
TEST(Editors, VimMarksNumbersAsTheTokenizerReadsThem) {
    std::string vim;
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    for (std::string dir; vim.empty() && std::getline(path, dir, ':');)
        if (!dir.empty() && std::filesystem::exists(std::filesystem::path(dir) / "vim")) vim = dir + "/vim";
    if (vim.empty()) GTEST_SKIP() << "no vim on PATH";

    TempDir dir;
    std::string sample;
    for (const TNumberCase& c : kNumberCases) sample += std::string(c.text) + "\n";
    tooltest::WriteFile(dir / "sample.txt", sample);
    tooltest::WriteFile(dir / "marks.vim",
                        "syntax on\n"
                        "source " + (kSource / "editors/vim/syntax/tscript.vim").string() + "\n"
                        "let s:out = []\n"
                        "for s:l in range(1, line('$'))\n"
                        "  let s:m = ''\n"
                        "  for s:c in range(1, col([s:l, '$']) - 1)\n"
                        "    let s:m .= synIDattr(synID(s:l, s:c, 1), 'name') ==# 'tscriptNumber' ? 'N' : '.'\n"
                        "  endfor\n"
                        "  call add(s:out, s:m)\n"
                        "endfor\n"
                        "call writefile(s:out, '" + (dir / "marked.txt").string() + "')\n"
                        "qa!\n");
    const tooltest::RunResult r =
        tooltest::Run(vim, {"-N", "-u", "NONE", "-i", "NONE", "-n", "-es", "-S", (dir / "marks.vim").string(),
                            (dir / "sample.txt").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream marked(ReadFile(dir / "marked.txt"));
    for (const TNumberCase& c : kNumberCases) {
        std::string line;
        std::getline(marked, line);
        EXPECT_EQ(line, c.marked) << c.text;
    }
}

}  // namespace
