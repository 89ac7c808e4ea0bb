#pragma once
// The scripts of the source tree that the tests run every way (examples/,
// tests/lang), with what their runs need beside them.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/BothWays.h"

namespace testing_support {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The scripts under a folder of the source tree, with what their runs need
// beside them: NAME.input lines for READLN, NAME.args pairs of --set and
// NAME=VALUE.
inline std::vector<std::filesystem::path> ScriptsUnder(const char* folder) {
    std::vector<std::filesystem::path> scripts;
    const std::filesystem::path root = std::filesystem::path(SCRIPT_SOURCE_DIR) / folder;
    if (!std::filesystem::exists(root)) return scripts;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().extension() == ".tsc") scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

inline TRunOptions OptionsFor(const std::filesystem::path& script) {
    TRunOptions options;
    std::filesystem::path input = script, args = script;
    input.replace_extension(".input");
    args.replace_extension(".args");
    if (std::filesystem::exists(input)) options.input = Lines(ReadFile(input));
    if (std::filesystem::exists(args))
        for (const std::string& line : Lines(ReadFile(args))) {
            const size_t eq = line.find('=');
            if (line.rfind("--", 0) != 0 && eq != std::string::npos)
                options.vars.emplace_back(line.substr(0, eq), fw::VarFromLStr(line.substr(eq + 1)));
        }
    options.pumpBudget = 10'000'000;
    return options;
}

}  // namespace testing_support
