// The manuals' examples that claim an output print it: the `$ tscript ...`
// sessions, the tscript commands of the example scripts, the script blocks
// (each compiles; one whose last line is a "// value" comment prints that
// value) and the embedding guide's complete host program.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "RunTool.h"

namespace {

namespace fs = std::filesystem;
using tooltest::ReadFile;
using tooltest::RunResult;

const fs::path kSource = SCRIPT_SOURCE_DIR;

struct TBlock {
    std::string Doc;   // file name, for messages
    int Line = 0;      // of the opening fence
    std::string Info;  // the fence's info string: "", "sh", "pascal", ...
    std::vector<std::string> Lines;
};

std::vector<TBlock> FencedBlocks(const std::string& doc) {
    std::vector<TBlock> blocks;
    std::istringstream in(ReadFile(kSource / "docs" / doc));
    TBlock* open = nullptr;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind("```", 0) != 0) {
            if (open) open->Lines.push_back(line);
        } else if (open) {
            open = nullptr;
        } else {
            blocks.push_back({doc, number, line.substr(3), {}});
            open = &blocks.back();
        }
    }
    return blocks;
}

std::vector<TBlock> AllBlocks() {
    std::vector<TBlock> all;
    for (const char* doc : {"language.md", "tscript.md", "embedding.md", "values.md"})
        for (TBlock& block : FencedBlocks(doc)) all.push_back(std::move(block));
    return all;
}

// The words of a command line as a POSIX shell splits them, for the quoting
// the manuals use: single quotes, double quotes without expansions, and a
// backslash before a line break (joined already) or a character.
std::vector<std::string> ShellWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '\'' || c == '"') {
            const size_t end = line.find(c, i + 1);
            word += line.substr(i + 1, end - i - 1);
            i = end == std::string::npos ? line.size() : end;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
        } else {
            word += c;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// Lines from `from` on, with those ending in a backslash joined to the next.
std::vector<std::string> JoinContinuations(const std::vector<std::string>& lines, size_t from = 0) {
    std::vector<std::string> joined;
    bool continued = false;
    for (size_t i = from; i < lines.size(); ++i) {
        std::string line = lines[i];
        const bool continues = !line.empty() && line.back() == '\\';
        if (continues) line.pop_back();
        if (continued)
            joined.back() += line;
        else
            joined.push_back(line);
        continued = continues;
    }
    return joined;
}

// A command's arguments after "tscript", with paths of the source tree
// made absolute; "< FILE" becomes the input.
std::vector<std::string> TscriptArgs(const std::string& command, std::string& input) {
    std::vector<std::string> words = ShellWords(command);
    std::vector<std::string> args;
    for (size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "<" && i + 1 < words.size()) {
            input = ReadFile(kSource / words[++i]);
            continue;
        }
        args.push_back(words[i].rfind("examples/", 0) == 0 ? (kSource / words[i]).string() : words[i]);
    }
    return args;
}

const char kDebugPrompt[] = "(tsdb) ";

TEST(Docs, TscriptSessionsPrintWhatTheyShow) {
    int sessions = 0;
    for (const TBlock& block : AllBlocks()) {
        if (!block.Info.empty() || block.Lines.empty() || block.Lines[0].rfind("$ tscript", 0) != 0) continue;
        SCOPED_TRACE(block.Doc + ":" + std::to_string(block.Line));
        std::string input;
        const std::vector<std::string> args = TscriptArgs(block.Lines[0].substr(2), input);
        // The REPL on a terminal is tested through a pseudo-terminal.
        if (!args.empty() && args[0] == "repl") continue;
        std::string shown;
        for (size_t i = 1; i < block.Lines.size(); ++i) {
            shown += block.Lines[i] + "\n";
            // The debugger echoes its commands after the prompt when they
            // come from a file, so a session's commands are its input.
            if (!args.empty() && args[0] == "debug" && block.Lines[i].rfind(kDebugPrompt, 0) == 0)
                input += block.Lines[i].substr(sizeof kDebugPrompt - 1) + "\n";
        }
        RunResult r = tooltest::Tscript(args, input);
        // The manual names the example files as given, from the source tree.
        std::string printed = r.out + r.err;
        const std::string absolute = (kSource / "").string();
        for (size_t at; (at = printed.find(absolute)) != std::string::npos;) printed.erase(at, absolute.size());
        EXPECT_EQ(printed, shown);
        ++sessions;
    }
    EXPECT_GE(sessions, 3);
}

// The sh blocks that run example scripts print their .expected files.
TEST(Docs, ExampleCommandsPrintTheExpectedFiles) {
    int commands = 0;
    for (const TBlock& block : AllBlocks()) {
        if (block.Info != "sh") continue;
        for (const std::string& command : JoinContinuations(block.Lines)) {
            if (command.rfind("tscript ", 0) != 0) continue;
            SCOPED_TRACE(block.Doc + ":" + std::to_string(block.Line) + ": " + command);
            std::string input;
            const std::vector<std::string> args = TscriptArgs(command, input);
            fs::path script;
            for (const std::string& arg : args)
                if (fs::path(arg).extension() == ".tsc") script = arg;
            ASSERT_FALSE(script.empty());
            RunResult r = tooltest::Tscript(args, input);
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out, ReadFile(script.replace_extension(".expected")));
            ++commands;
        }
    }
    EXPECT_GE(commands, 3);
}

TEST(Docs, ScriptBlocksCompileAndPrintTheResultTheyClaim) {
    tooltest::TempDir dir;
    int claims = 0;
    for (const TBlock& block : AllBlocks()) {
        if (block.Info != "pascal") continue;
        SCOPED_TRACE(block.Doc + ":" + std::to_string(block.Line));
        std::string text;
        for (const std::string& line : block.Lines) text += line + "\n";
        const fs::path file = dir / "block.tsc";
        tooltest::WriteFile(file, text);
        RunResult check = tooltest::Tscript({"check", file.string()});
        EXPECT_EQ(check.exitCode, 0) << check.err;

        const std::string& last = block.Lines.empty() ? std::string() : block.Lines.back();
        const size_t comment = last.find("// ");
        if (comment == std::string::npos) continue;
        RunResult run = tooltest::Tscript({"run", file.string()});
        EXPECT_EQ(run.out, last.substr(comment + 3) + "\n") << run.err;
        ++claims;
    }
    EXPECT_GE(claims, 3);
}

// examples/CMakeLists.txt builds the guide's program from its text; the
// comment on its output line says what it prints.
TEST(Docs, TheEmbeddingGuidesCompleteProgramPrintsItsComment) {
    const fs::path program = fs::path(SCRIPT_BINARY_DIR) / "examples" / "example_embedding_guide";
    if (!fs::exists(program)) GTEST_SKIP() << "examples not built";
    std::string claim;
    for (const TBlock& block : FencedBlocks("embedding.md"))
        if (block.Info == "cpp" && claim.empty())
            for (const std::string& line : block.Lines)
                if (line.find("std::cout") != std::string::npos && line.find("// ") != std::string::npos)
                    claim = line.substr(line.find("// ") + 3);
    ASSERT_FALSE(claim.empty());
    RunResult r = tooltest::Run(program.string(), {});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, claim + "\n");
}

// A host that reports an error's place reads the location's fields: the
// guide names each one the header declares.
TEST(Docs, TheEmbeddingGuideNamesEveryFieldOfAnErrorsLocation) {
    std::istringstream header(ReadFile(kSource / "src/Script/errors/TextLocation.h"));
    const std::string guide = ReadFile(kSource / "docs" / "embedding.md");
    bool inStruct = false;
    int fields = 0;
    for (std::string line; std::getline(header, line);) {
        if (line.rfind("struct TTextLocation", 0) == 0) inStruct = true;
        if (!inStruct) continue;
        if (line.rfind("};", 0) == 0) break;
        // A member line: "    TYPE NAME = ...;" or "    TYPE NAME;".
        const size_t end = line.find_first_of("=;");
        if (line.find('(') != std::string::npos || end == std::string::npos) continue;
        std::string declaration = line.substr(0, end);
        declaration.erase(declaration.find_last_not_of(' ') + 1);
        const std::string name = declaration.substr(declaration.find_last_of(' ') + 1);
        ++fields;
        EXPECT_NE(guide.find("`" + name + "`"), std::string::npos) << name;
    }
    EXPECT_GT(fields, 0);
}

}  // namespace
