// Routines whose work grows with their input poll the value budget as they
// go, not only once before they start: a stop request or a deadline that
// the budget reports ends them part way, with nothing left half made.

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "Script/framework/DateTime.h"
#include "Script/framework/Format.h"
#include "Script/framework/SysUtils.h"
#include "Script/framework/ValueBudget.h"
#include "Script/framework/Variant.h"
#include "Script/framework/VariantOps.h"

using namespace fw;

namespace {

// Unrelated to std::exception, so EXPECT_THROW can tell a stop at Poll from the runtime_error that
// Exceeded throws.
struct Stopped {};

// Counts polls and raises Stopped at the poll numbered stopAt.
class CountingBudget final : public TValueBudget {
public:
    int polls = 0;
    // INT_MAX lets the work run to its end; a test lowers it to stop the work part way.
    int stopAt = INT_MAX;

    // The members take the old budget and ceiling before the body installs this one. The new
    // ceiling lies 1 TiB above what is held now, so that Poll, not size, is what stops the work.
    CountingBudget() : savedBudget_(CurrentValueBudget()), savedCeiling_(ValueCeiling()) {
        SetValueBudget(this, HeldValueBytes() + (int64_t(1) << 40));
    }
    // Also runs when the work throws, so the next case starts with the budget and ceiling that
    // were there before.
    ~CountingBudget() { SetValueBudget(savedBudget_, savedCeiling_); }

    [[noreturn]] void Exceeded(TValueLimit) override { throw std::runtime_error("exceeded"); }
    void Poll() override {
        // With stopAt at 4, polls 1 to 3 return and the fourth throws.
        if (++polls >= stopAt) throw Stopped{};
    }

private:
    TValueBudget* savedBudget_;
    int64_t savedCeiling_;
};

// At a poll each 64 KiB, 4 MiB of text gives about 64; at one each 64 Ki, 2 Mi elements give about
// 32. Both stay above the 16 the test asks for.
constexpr size_t kBig = size_t(4) << 20;       // bytes of text
constexpr int32_t kElements = int32_t(1) << 21; // array elements

struct Case {
    const char* name;
    std::function<void()> work;
};

std::vector<Case> LongWork() {
    static const std::string text(kBig, 'a');
    static const std::string dateFormat = [] {
        std::string f;
        while (f.size() < kBig) f += "yy ";
        return f;
    }();
    return {
        {"Pos", [] { EXPECT_EQ(Pos("ab", text), 0); }},
        {"Pos of one byte", [] { EXPECT_EQ(Pos("b", text), 0); }},
        {"Pos of a long needle", [] { EXPECT_EQ(Pos(text.substr(1) + "b", text), 0); }},
        {"Copy", [] { EXPECT_EQ(Copy(text, 2, INT32_MAX).size(), kBig - 1); }},
        {"Insert", [] {
             std::string s = text;
             Insert("x", s, 2);
             EXPECT_EQ(s.substr(0, 3), "axa");
         }},
        {"Delete", [] {
             std::string s = text + "b";
             // Deleting near the front makes the long tail move; the b at the end shows that it
             // moved whole.
             Delete(s, 2, 1);
             EXPECT_EQ(s.size(), kBig);
             EXPECT_EQ(s.back(), 'b');
         }},
        {"UpperCase", [] { EXPECT_EQ(UpperCase(text).back(), 'A'); }},
        {"Format", [] { EXPECT_EQ(Format(text + "%d", {FormatArg(7)}).back(), '7'); }},
        {"FormatDateTime", [] { EXPECT_EQ(FormatDateTime(dateFormat, 0).substr(0, 6), "99 99 "); }},
        {"joining texts", [] { EXPECT_EQ(VarToLStr(VarAdd(VarFromLStr(text), VarFromLStr("b"))).size(), kBig + 1); }},
        {"appending to a text", [] {
             Variant v = VarFromLStr(text);
             v.AppendString("b");
             EXPECT_EQ(v.StringValue().size(), kBig + 1);
         }},
        {"unsharing a text", [] {
             Variant v = VarFromLStr(text);
             // The second holder means the write below has to copy the text first.
             Variant shared = v;
             v.MutableString()[0] = 'b';
             EXPECT_EQ(shared.StringValue()[0], 'a');
         }},
        {"making an array", [] { EXPECT_EQ(VarArrayHighBound(VarArrayCreate(0, kElements - 1, varVariant), 1), kElements - 1); }},
        {"growing an array", [] {
             Variant a = VarArrayCreate(0, 0, varVariant);
             VarArrayRedim(a, kElements - 1);
             EXPECT_EQ(VarArrayHighBound(a, 1), kElements - 1);
         }},
        {"unsharing an array", [] {
             // If making this static throws, it stays unmade and the next call tries again, so a
             // stop here keeps no array.
             static const Variant a = VarArrayCreate(0, kElements - 1, varVariant);
             Variant copy = a;
             VarArrayPut(copy, VarFromInt(1), 0);
             EXPECT_EQ(VarArrayGet(a, 0).Type(), varEmpty);
         }},
    };
}

}  // namespace

TEST(WorkPolls, LongWorkPollsAsItGoes) {
    for (const Case& c : LongWork()) {
        SCOPED_TRACE(c.name);
        CountingBudget budget;
        c.work();
        // A poll every 64 KiB of text or 64 Ki elements: dozens here.
        EXPECT_GE(budget.polls, 16);
    }
}

TEST(WorkPolls, AStopPartWayLeavesNothingBehind) {
    for (const Case& c : LongWork()) {
        SCOPED_TRACE(c.name);
        const int64_t held = HeldValueBytes();
        {
            CountingBudget budget;
            // Well below the 16 polls the other test demands, so the stop falls inside the work.
            budget.stopAt = 4;
            EXPECT_THROW(c.work(), Stopped);
        }
        EXPECT_EQ(HeldValueBytes(), held);
    }
}
