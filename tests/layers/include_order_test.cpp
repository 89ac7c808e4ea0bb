// The subsystems stand on one another in one order: a file includes headers
// of its own folder and of the folders below it only, so that a change low
// down never needs a look at what stands above it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// From the ground up.
const std::vector<std::string> kLayers = {"framework", "errors", "tokenizer",  "core",   "code",
                                          "parser",    "builtins", "debug",    "components", "package",
                                          "hints"};

int LayerOf(const std::string& folder) {
    auto it = std::find(kLayers.begin(), kLayers.end(), folder);
    return it == kLayers.end() ? -1 : static_cast<int>(it - kLayers.begin());
}

TEST(IncludeOrder, EveryFolderIncludesOnlyItselfAndWhatLiesBelow) {
    const fs::path root = fs::path(SCRIPT_SOURCE_DIR) / "src" / "Script";
    const std::regex include(R"(^\s*#\s*include\s*"Script/([A-Za-z]+)/([^"]+)\")");
    std::vector<std::string> upward;
    int folders = 0;
    for (const fs::directory_entry& folder : fs::directory_iterator(root)) {
        if (!folder.is_directory()) continue;
        const std::string name = folder.path().filename().string();
        const int layer = LayerOf(name);
        ASSERT_NE(layer, -1) << "src/Script/" << name << " has no place in the order";
        ++folders;
        for (const fs::directory_entry& file : fs::recursive_directory_iterator(folder.path())) {
            if (!file.is_regular_file()) continue;
            std::ifstream in(file.path());
            std::string line;
            std::smatch m;
            while (std::getline(in, line)) {
                if (!std::regex_search(line, m, include)) continue;
                const int target = LayerOf(m[1].str());
                if (target > layer || target == -1)
                    upward.push_back(name + "/" + file.path().filename().string() + " includes " + m[1].str() +
                                     "/" + m[2].str());
            }
        }
    }
    EXPECT_EQ(folders, static_cast<int>(kLayers.size()));
    EXPECT_TRUE(upward.empty()) << [&] {
        std::string all;
        for (const std::string& u : upward) all += "\n  " + u;
        return all;
    }();
}

}  // namespace
