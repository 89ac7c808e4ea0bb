// A text loaded as a memo holds it: every line break becomes CR LF, whole
// or in pieces.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Script/framework/Memo.h"

namespace {

struct TCase {
    std::string text;
    std::string memo;
};

const std::vector<TCase> kCases = {
    {"", ""},
    {"a", "a"},
    {"a\nb", "a\r\nb"},
    {"a\r\nb", "a\r\nb"},
    {"a\rb", "a\r\nb"},
    {"a\n\nb\n", "a\r\n\r\nb\r\n"},
    {"\r\r\n\n\r", "\r\n\r\n\r\n\r\n"},
    {"x\n\ry", "x\r\n\r\ny"},
};

TEST(MemoText, EveryLineBreakBecomesCrLf) {
    for (const TCase& c : kCases) EXPECT_EQ(fw::MemoText(c.text), c.memo) << c.text;
}

// Split at every place, the pieces give the text whole: a CR that ends one
// piece and the LF that begins the next are one break.
TEST(MemoText, PiecesGiveTheWholeText) {
    for (const TCase& c : kCases) {
        for (size_t cut = 0; cut <= c.text.size(); ++cut) {
            std::string text;
            fw::TMemoTextWriter writer(text);
            writer.Append(c.text.substr(0, cut));
            writer.Append(c.text.substr(cut));
            writer.Finish();
            EXPECT_EQ(text, c.memo) << c.text << " cut at " << cut;
        }
    }
}

}  // namespace
