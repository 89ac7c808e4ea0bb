// The index the compile's name lookups go through: every name it was given
// is found after any number of regrowths, the first value of a name stays,
// and a name it lacks is not found, however close to one it has.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Script/components/NameIndex.h"

using Script::TNameIndex;

TEST(NameIndex, FindsEveryNameAfterRegrowingAndKeepsTheFirstValue) {
    std::vector<std::string> names;
    for (int i = 0; i < 5000; ++i) names.push_back("X" + std::to_string(i));
    names.push_back("");
    names.push_back(std::string("A\0B", 3));
    TNameIndex<size_t> index;
    EXPECT_EQ(index.Find("X0"), nullptr);
    for (size_t i = 0; i < names.size(); ++i) index.TryEmplace(names[i], i);
    for (size_t i = 0; i < names.size(); ++i) index.TryEmplace(names[i], i + 1);  // ignored: taken
    for (size_t i = 0; i < names.size(); ++i) {
        const size_t* found = index.Find(names[i]);
        ASSERT_NE(found, nullptr) << names[i];
        EXPECT_EQ(*found, i) << names[i];
    }
    for (const char* missing : {"X5000", "X", "x0", "X00", "A", "Y1"}) EXPECT_EQ(index.Find(missing), nullptr);
    EXPECT_EQ(index.Find(std::string("A\0C", 3)), nullptr);
    index.Clear();
    EXPECT_EQ(index.Find("X1"), nullptr);
    index.TryEmplace(names[1], 7);
    EXPECT_EQ(*index.Find("X1"), 7u);
}
