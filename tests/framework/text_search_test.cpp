// Finding a text in another: the same answers as trying every position, and
// in linear time on the inputs that make trying every position quadratic.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "Script/framework/SysUtils.h"
#include "Script/framework/TextSearch.h"
#include "Script/framework/ValueBudget.h"

using namespace fw;

namespace {

int32_t NaivePos(const std::string& sub, const std::string& s) {
    if (sub.empty() || sub.size() > s.size()) return 0;
    for (size_t i = 0; i + sub.size() <= s.size(); ++i)
        if (s.compare(i, sub.size(), sub) == 0) return static_cast<int32_t>(i + 1);
    return 0;
}

// Short needles take a plainer search; the two-way one must agree on them too.
int32_t TwoWayPos(const std::string& sub, const std::string& s) {
    if (sub.empty()) return 0;
    const size_t at = FindTwoWay(sub, s);
    return at == std::string::npos ? 0 : static_cast<int32_t>(at + 1);
}

// Every string of `length` letters from the alphabet, in order.
std::vector<std::string> AllStrings(const std::string& alphabet, size_t length) {
    std::vector<std::string> out{""};
    for (size_t i = 0; i < length; ++i) {
        std::vector<std::string> longer;
        for (const std::string& s : out)
            for (char c : alphabet) longer.push_back(s + c);
        out.swap(longer);
    }
    return out;
}

}  // namespace

TEST(Pos, AgreesWithTryingEveryPosition) {
    const std::string a(300, 'a');
    const struct {
        std::string sub, s;
    } cases[] = {
        {"", "abc"},
        {"", ""},
        {"a", ""},
        {"abcd", "abc"},
        {"abc", "abc"},
        {"ab", "abxab"},
        {"xab", "abxab"},
        {"aab", "aaaaaab"},
        {"abab", "abaabababab"},
        {"abcabd", "abcabcabd"},
        {"aaaaaaaab", a + "b"},
        {a + "b", a + "a" + a + "b"},
        {"ba" + a, a + "b" + a},
        {"abaabaab", "abaabaabaabaabaab"},
        {"\xE9\xFF", "a\xE9\xE9\xFF"},
        {"\x80\x7F", "\x7F\x80\x80\x7F"},
        {std::string("\0a", 2), std::string("a\0\0a", 4)},
        {"zyxzyx", "zyxzyzyxzyxzyx"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Pos(c.sub, c.s), NaivePos(c.sub, c.s)) << c.sub << " in " << c.s;
        EXPECT_EQ(TwoWayPos(c.sub, c.s), NaivePos(c.sub, c.s)) << c.sub << " in " << c.s;
    }

    // Every needle of up to 5 and every text of up to 9 letters of a, b.
    std::vector<std::string> texts;
    for (size_t n = 0; n <= 9; ++n)
        for (std::string& t : AllStrings("ab", n)) texts.push_back(std::move(t));
    for (size_t m = 1; m <= 5; ++m)
        for (const std::string& sub : AllStrings("ab", m))
            for (const std::string& s : texts) {
                ASSERT_EQ(Pos(sub, s), NaivePos(sub, s)) << sub << " in " << s;
                ASSERT_EQ(TwoWayPos(sub, s), NaivePos(sub, s)) << sub << " in " << s;
            }

    // Longer periodic and near-periodic texts over three letters, with bytes
    // on both sides of 0x80, where the two byte orders differ.
    std::mt19937 random(7);
    const std::string alphabet = "a\xE1\x01";
    for (int i = 0; i < 20000; ++i) {
        std::string period(1 + random() % 4, 'a');
        for (char& c : period) c = alphabet[random() % alphabet.size()];
        std::string s, sub;
        while (s.size() < 40 + random() % 60) s += period;
        for (char& c : s)
            if (random() % 16 == 0) c = alphabet[random() % alphabet.size()];
        const size_t from = random() % s.size();
        sub = s.substr(from, 1 + random() % 20);
        if (random() % 2) sub[random() % sub.size()] = alphabet[random() % alphabet.size()];
        ASSERT_EQ(Pos(sub, s), NaivePos(sub, s)) << sub << " in " << s;
        ASSERT_EQ(TwoWayPos(sub, s), NaivePos(sub, s)) << sub << " in " << s;
    }
}

// Each of these takes minutes where every position is tried against the
// whole needle (7 Mi positions times a MiB); linear, well under a second.
TEST(Pos, LinearOnTheWorstInputs) {
    constexpr size_t kMiB = size_t(1) << 20;
    const std::string text(8 * kMiB, 'a');
    const std::string run(kMiB, 'a');
    EXPECT_EQ(Pos(run + "b", text), 0);
    EXPECT_EQ(Pos("b" + run, text), 0);
    EXPECT_EQ(Pos(run + "b" + run, text), 0);
    std::string ab;
    while (ab.size() < text.size()) ab += "ab";
    EXPECT_EQ(Pos(ab.substr(0, kMiB) + "b", ab), 0);
    EXPECT_EQ(Pos(run + "b", text + "b"), static_cast<int32_t>(text.size() - kMiB + 1));
    EXPECT_EQ(FindText(text, text), 0u);
    // Needles short enough for the plainer search, over slices of the text.
    EXPECT_EQ(Pos(std::string(kShortNeedle - 1, 'a') + "b", text), 0);
    EXPECT_EQ(Pos(std::string(kShortNeedle - 1, 'a') + "b", text + "b"),
              static_cast<int32_t>(text.size() - kShortNeedle + 2));
    std::string straddling(3 * kWorkSlice, 'a');
    straddling.replace(kWorkSlice - 2, 4, "xyzw");
    EXPECT_EQ(Pos("xyzw", straddling), static_cast<int32_t>(kWorkSlice - 1));
    EXPECT_EQ(Pos("w", straddling), static_cast<int32_t>(kWorkSlice + 2));
}
