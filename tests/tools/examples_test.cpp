// Every example script runs through tscript and prints exactly what its
// .expected file next to it holds. NAME.args (one argument a line) and
// NAME.input (standard input) are used when present.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "RunTool.h"

namespace {

namespace fs = std::filesystem;
using tooltest::ReadFile;
using tooltest::RunResult;

const fs::path kExamples = fs::path(SCRIPT_SOURCE_DIR) / "examples";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<fs::path> ExampleScripts() {
    std::vector<fs::path> scripts;
    for (const auto& entry : fs::directory_iterator(kExamples))
        if (entry.path().extension() == ".tsc") scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

TEST(Examples, EveryScriptPrintsItsExpectedOutput) {
    std::vector<fs::path> scripts = ExampleScripts();
    ASSERT_GE(scripts.size(), 5u);
    for (const fs::path& script : scripts) {
        SCOPED_TRACE(script.filename().string());
        fs::path base = script;
        base.replace_extension();
        fs::path expected = base.string() + ".expected";
        ASSERT_TRUE(fs::exists(expected)) << "no " << expected.filename() << " next to the script";
        std::vector<std::string> args{"run", script.string()};
        if (fs::exists(base.string() + ".args"))
            for (const std::string& a : Lines(ReadFile(base.string() + ".args"))) args.push_back(a);
        std::string input;
        if (fs::exists(base.string() + ".input")) input = ReadFile(base.string() + ".input");
        RunResult r = tooltest::Tscript(args, input);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, ReadFile(expected));
    }
}

// The host example (host_functions.cpp), when it is built, prints what its .expected file holds.
TEST(Examples, HostProgramPrintsItsExpectedOutput) {
    const fs::path program = fs::path(SCRIPT_BINARY_DIR) / "examples" / "example_host";
    const fs::path expected = kExamples / "host_functions.expected";
    if (!fs::exists(program) || !fs::exists(expected)) GTEST_SKIP() << "example_host is not built";
    RunResult r = tooltest::Run(program.string(), {});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, ReadFile(expected));
}

}  // namespace
