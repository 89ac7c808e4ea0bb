#include "Script/debug/Stepper.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "Script/core/Expr.h"

namespace Script {

namespace {

fw::TLinePlaces PlacesOf(const std::string& text) {
    fw::TStrings lines;
    lines.SetText(text);
    return fw::TLinePlaces(lines);
}

// The arguments of a call that run as statements of their own: what the
// hook reports besides the script's top-level statements.
std::pair<size_t, size_t> StatementArgs(const TFuncExpr& call) {
    const std::string& name = call.Name();
    const size_t count = call.Args.size();
    if (name == "SCRIPT" || name == "BEGIN" || name == "REPEAT") return {0, count};
    if (name == "IF" || name == "ELSE" || name == "WHILE") return {0, count};
    // FOR(variable, first, last, step, body): only the body.
    if (name == "FOR") return count == 5 ? std::pair<size_t, size_t>{4, 5} : std::pair<size_t, size_t>{0, 0};
    return {0, 0};
}

}  // namespace

void ForEachStatement(const TFuncExpr& root, const std::function<void(const TFuncExpr&, int)>& visit) {
    // The script's own statements are at depth 0, so root stands at -1.
    std::vector<std::pair<const TFuncExpr*, int>> pending{{&root, -1}};
    while (!pending.empty()) {
        const auto [call, depth] = pending.back();
        pending.pop_back();
        if (call != &root) visit(*call, depth);
        const auto [first, last] = StatementArgs(*call);
        // Pushed last to first, so that they come off in the text's order.
        for (size_t i = last; i > first; --i) {
            const TExpr* arg = call->Args[i - 1].get();
            if (arg && arg->IsFuncNode()) pending.emplace_back(static_cast<const TFuncExpr*>(arg), depth + 1);
        }
    }
}

int LineOfPosition(const std::string& text, int position) { return PlacesOf(text).Locate(position).first; }

int ColumnOfPosition(const std::string& text, int position) { return PlacesOf(text).Locate(position).second; }

int32_t StatementStart(const TFuncExpr& statement) noexcept {
    int32_t start = -1;
    for (const TExpr* node = &statement; node;) {
        if (node->Position >= 1 && (start < 1 || node->Position < start)) start = node->Position;
        if (!node->IsFuncNode()) break;
        const auto& args = static_cast<const TFuncExpr*>(node)->Args;
        node = args.empty() ? nullptr : args[0].get();
    }
    return start;
}

TStepper::TStepper(const std::string& text, const TFuncExpr& tree) : places_(PlacesOf(text)) {
    ForEachStatement(tree, [&](const TFuncExpr& statement, int) {
        const int32_t start = StatementStart(statement);
        const int line = LineOf(start);
        if (line == 0) return;
        auto [at, added] = firstStarts_.try_emplace(line, start);
        if (!added) at->second = std::min(at->second, start);
    });
}

int TStepper::LineOf(int32_t position) const noexcept {
    if (position < 1) return 0;
    return places_.Locate(position).first + 1;
}

int TStepper::ColumnOf(int32_t position) const noexcept {
    if (position < 1) return 0;
    return places_.Locate(position).second;
}

bool TStepper::SetBreakpoint(int line) {
    const auto found = firstStarts_.find(line);
    if (found == firstStarts_.end()) return false;
    breakpoints_[found->second] = line;
    return true;
}

void TStepper::ClearBreakpoint(int line) {
    const auto found = firstStarts_.find(line);
    if (found != firstStarts_.end()) breakpoints_.erase(found->second);
}

void TStepper::ClearBreakpoints() { breakpoints_.clear(); }

std::vector<int> TStepper::Breakpoints() const {
    std::vector<int> lines;
    lines.reserve(breakpoints_.size());
    for (const auto& [start, line] : breakpoints_) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

void TStepper::Continue() { mode_ = TMode::Continue; }
void TStepper::Step() { mode_ = TMode::Step; }
void TStepper::Next() { mode_ = TMode::Next; }
void TStepper::Finish() { mode_ = TMode::Finish; }

bool TStepper::ShouldStop(const TStatementEvent& event) {
    const int depth = std::max(event.Depth, 0);
    // The events come depth first, so the last one seen at each smaller
    // depth encloses this one.
    chain_.resize(static_cast<size_t>(depth) + 1, nullptr);
    chain_[static_cast<size_t>(depth)] = &event.Statement;
    bool stop = false;
    switch (mode_) {
        case TMode::Continue: break;
        case TMode::Step: stop = true; break;
        case TMode::Next: stop = depth <= pausedDepth_; break;
        case TMode::Finish: stop = depth < pausedDepth_; break;
    }
    atBreakpoint_ = false;
    if (!breakpoints_.empty()) {
        const int32_t start = StatementStart(event.Statement);
        // An IF and its condition start at the same place: the breakpoint
        // pauses at the outer one only.
        const TFuncExpr* outer = depth > 0 ? chain_[static_cast<size_t>(depth) - 1] : nullptr;
        atBreakpoint_ = breakpoints_.count(start) && !(outer && StatementStart(*outer) == start);
        stop = stop || atBreakpoint_;
    }
    if (stop) pausedDepth_ = depth;
    return stop;
}

}  // namespace Script
