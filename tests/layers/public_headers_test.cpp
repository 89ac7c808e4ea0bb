// What a host sees: the headers that Script/Script.h includes, and nothing
// of the machinery behind TScript. The install rule's list of headers is
// exactly that set, so an installed package compiles and shows no more.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(SCRIPT_SOURCE_DIR) / "src";

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Script.h and every header it includes, directly or not, below src/Script.
std::set<std::string> IncludedFromTheUmbrella() {
    const std::regex include(R"(^\s*#\s*include\s*"Script/([^"]+)\")");
    std::set<std::string> seen;
    std::vector<std::string> pending{"Script.h"};
    while (!pending.empty()) {
        const std::string header = pending.back();
        pending.pop_back();
        if (!seen.insert(header).second) continue;
        std::istringstream text(ReadFile(kRoot / "Script" / header));
        std::string line;
        std::smatch m;
        while (std::getline(text, line))
            if (std::regex_search(line, m, include)) pending.push_back(m[1].str());
    }
    return seen;
}

// The headers src/CMakeLists.txt installs (its SCRIPT_PUBLIC_HEADERS).
std::set<std::string> Installed() {
    const std::string cmake = ReadFile(kRoot / "CMakeLists.txt");
    const std::regex list(R"(set\(SCRIPT_PUBLIC_HEADERS([^)]*)\))");
    std::smatch m;
    if (!std::regex_search(cmake, m, list)) return {};
    std::istringstream words(m[1].str());
    std::set<std::string> headers;
    for (std::string word; words >> word;) headers.insert(word);
    return headers;
}

TEST(PublicHeaders, HideTheMachineryBehindTheScript) {
    const std::set<std::string> visible = IncludedFromTheUmbrella();
    for (const char* internal : {"core/NodeArena.h", "core/PackedTrees.h", "core/Limits.h", "core/Evaluator.h",
                                 "framework/ValueBudget.h", "parser/Parser.h", "builtins/Builtins.h"})
        EXPECT_EQ(visible.count(internal), 0u) << internal << " reaches hosts through Script.h";
}

TEST(PublicHeaders, AreExactlyWhatIsInstalled) {
    const std::set<std::string> visible = IncludedFromTheUmbrella();
    const std::set<std::string> installed = Installed();
    ASSERT_FALSE(installed.empty()) << "no SCRIPT_PUBLIC_HEADERS in src/CMakeLists.txt";
    for (const std::string& header : visible) EXPECT_EQ(installed.count(header), 1u) << header << " is not installed";
    for (const std::string& header : installed)
        EXPECT_EQ(visible.count(header), 1u) << header << " is installed, but Script.h does not include it";
}

}  // namespace
