// The editor syntax files under editors/ are what scripts/editors.sh writes
// from the library's functions, so they cannot drift from it.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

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
                             "vscode/language-configuration.json", "vscode/package.json"}) {
        SCOPED_TRACE(file);
        const std::string shipped = ReadFile(kSource / "editors" / file);
        // ReadFile gives an empty string for a file it cannot open, so without this a file missing
        // on both sides would compare equal.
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

}  // namespace
