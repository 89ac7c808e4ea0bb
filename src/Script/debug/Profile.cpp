#include "Script/debug/Debug.h"

#include <map>

#include "Script/core/Expr.h"
#include "Script/framework/Memo.h"

namespace Script {

std::chrono::nanoseconds& TProfile::CountStart(const TFuncExpr& statement, bool transient) {
    TEntry& entry = entries_[{statement.Position, statement.Function.get()}];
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
    std::map<int, uint64_t> lines;
    for (const auto& [key, entry] : entries_) {
        const int line = fw::LocatePos(memo, key.first).first;
        if (line >= 0) lines[line + 1] += entry.Count;
    }
    return {lines.begin(), lines.end()};
}

void TProfile::Clear() noexcept {
    entries_.clear();
    runTime_ = std::chrono::nanoseconds(0);
}

}  // namespace Script
