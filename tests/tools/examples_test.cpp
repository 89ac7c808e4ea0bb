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

// The host examples, when they are built, print what their .expected files
// hold. The invoice is one program written the classic way and with Bind.
TEST(Examples, HostProgramsPrintTheirExpectedOutput) {
    const struct {
        const char* Program;
        const char* Expected;
    } hosts[] = {
        {"example_host", "host_functions.expected"},
        {"example_invoice_tfunc", "invoice.expected"},
        {"example_invoice_bind", "invoice.expected"},
    };
    for (const auto& host : hosts) {
        SCOPED_TRACE(host.Program);
        const fs::path program = fs::path(SCRIPT_BINARY_DIR) / "examples" / host.Program;
        const fs::path expected = kExamples / host.Expected;
        if (!fs::exists(program)) continue;  // examples not built
        ASSERT_TRUE(fs::exists(expected));
        RunResult r = tooltest::Run(program.string(), {});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, ReadFile(expected));
    }
}

}  // namespace
