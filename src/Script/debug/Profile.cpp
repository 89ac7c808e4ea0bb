/*
 * Adds up starts and inclusive time per statement across runs, then reports them in position order
 * or folded onto the lines of a text.
 */
#include "Script/debug/Debug.h"
#include "Script/debug/Stepper.h"

#include <algorithm>
#include <map>

#include "Script/core/Expr.h"
#include "Script/framework/Memo.h"

namespace Script {

std::chrono::nanoseconds& TProfile::CountStart(const TFuncExpr& statement, bool transient) {
    // Map entries stay put while nested statements insert theirs, so the returned reference holds
    // until Clear.
    TEntry& entry = entries_[{statement.Position, statement.Function.get()}];
    if (entry.Count == 0) entry.Start = StatementStart(statement);
    entry.Statement = transient ? nullptr : &statement;
    ++entry.Count;
    return entry.Time;
}

std::vector<TProfile::TStatementCounts> TProfile::Statements() const {
    std::vector<TStatementCounts> result;
    result.reserve(entries_.size());
    for (const auto& [key, entry] : entries_) result.push_back({entry.Statement, key.first, entry.Count, entry.Time});
    return result;
}

std::vector<std::pair<int, uint64_t>> TProfile::LineCounts(const std::string& text) const {
    fw::TMemo memo;
    memo.Lines().SetText(text);
    const fw::TLinePlaces places(memo.Lines());
    std::map<int, uint64_t> lines;
    for (const auto& [key, entry] : entries_) {
        // Start is -1 where no node on the first-argument chain has a position.
        if (entry.Start < 1) continue;
        const int line = places.Locate(entry.Start).first;
        if (line < 0) continue;
        uint64_t& count = lines[line + 1];
        count = std::max(count, entry.Count);
    }
    return {lines.begin(), lines.end()};
}

void TProfile::Clear() noexcept {
    entries_.clear();
    runTime_ = std::chrono::nanoseconds(0);
}

}  // namespace Script
