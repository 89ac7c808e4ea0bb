// Runs every language test script (tests/lang/**/*.tsc) through tscript,
// case by case, and compares what it writes and how it ends with what the
// script's own comments expect. The format: README.md next to this file.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "lang/GoldenScript.h"
#include "tools/RunTool.h"

namespace {

namespace fs = std::filesystem;

const fs::path kScriptDir = fs::path(SCRIPT_SOURCE_DIR) / "tests" / "lang";

// The build lists the scripts (relative to kScriptDir, separated by commas),
// so that adding or removing one rebuilds this program and CTest learns of it.
std::vector<std::string> Scripts() {
    std::vector<std::string> scripts;
    const std::string list = LANG_TEST_SCRIPTS;
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        scripts.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return scripts;
}

// tscript names a script given with -e "<command line>"; the error line without that name.
std::string ReportedError(const std::string& err) {
    const std::string name = "<command line>:";
    std::string line = err.substr(0, err.find('\n'));
    if (line.rfind(name, 0) != 0) return "(not an error line) " + line;
    line.erase(0, name.size());
    if (!line.empty() && line.front() == ' ') line.erase(0, 1);
    return line;
}

std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

class Lang : public ::testing::TestWithParam<std::string> {};

TEST_P(Lang, EveryCasePrintsWhatItExpects) {
    std::vector<langtest::Case> cases;
    try {
        cases = langtest::ReadCases(tooltest::ReadFile(kScriptDir / GetParam()));
    } catch (const std::runtime_error& e) {
        FAIL() << GetParam() << ", " << e.what();
    }
    for (const langtest::Case& c : cases) {
        SCOPED_TRACE(GetParam() + ":" + std::to_string(c.firstLine) + (c.name.empty() ? "" : " (" + c.name + ")"));
        const tooltest::RunResult r = tooltest::Tscript({"run", "-e", c.text});
        EXPECT_EQ(r.out, Lines(c.output));
        if (c.error.empty())
            EXPECT_EQ(r.err, "");
        else
            EXPECT_EQ(ReportedError(r.err), c.error);
        EXPECT_EQ(r.exitCode, c.exitCode);
    }
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = fs::path(info.param).replace_extension().string();
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, Lang, ::testing::ValuesIn(Scripts()), TestName);

}  // namespace
