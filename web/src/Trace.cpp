/*
 * Turns a run into points that a page can replay. The constructor finds where statements start,
 * Record adds a point before a statement, Finish adds the closing one and WriteJson prints the
 * result. A point holds only values whose text differs from the last recorded, so the variables at
 * a point come from applying the changes of all points up to it.
 */
#include "Trace.h"

#include <algorithm>
#include <utility>

#include "Json.h"
#include "ValueText.h"

namespace playground {
namespace {

// How much of each value a point keeps: what the variables pane shows.
constexpr size_t kMaxValueText = 200;
// What a point costs beyond its values, near enough its JSON.
constexpr int64_t kPointBytes = 32;

}  // namespace

// The script must have been compiled, since its tree is dereferenced here untested, and it must
// outlive the trace, which keeps a reference.
Trace::Trace(Script::TScript& script, std::unordered_map<const Script::TExpr*, int> rows)
    : script_(script), stepper_(script.Text(), *script.Tree()), rows_(std::move(rows)) {
    Script::ForEachStatement(*script.Tree(), [&](const Script::TFuncExpr& statement, int) {
        const int32_t start = Script::StatementStart(statement);
        const int line = stepper_.LineOf(start);
        if (line == 0) return;
        auto [at, added] = firstStarts_.try_emplace(line, start);
        // The smallest start wins whatever the visiting order: starts 40 and 25 on one line leave
        // 25.
        if (!added) at->second = std::min(at->second, start);
    });
}

void Trace::AddChanges(Point& point) {
    for (int i = 0; i < script_.DataItemCount(); ++i) {
        Script::TDataItem* data = script_.DataItems(i);
        if (!data->AsVariable()) continue;
        auto [at, added] = indexes_.try_emplace(data, static_cast<int>(names_.size()));
        if (added) {
            names_.push_back(data->Name);
            values_.emplace_back();
        }
        // The cut text is compared, not the value itself. A new variable that is still empty
        // matches its initial empty text, so it gets a name and index but no change.
        std::string text = data->Value.IsEmpty() ? std::string() : ValueText(data->Value, kMaxValueText);
        std::string& last = values_[static_cast<size_t>(at->second)];
        if (text == last) continue;
        bytes_ += static_cast<int64_t>(text.size()) + 8;
        last = text;
        point.changes.emplace_back(at->second, std::move(text));
    }
}

void Trace::Record(const Script::TStatementEvent& event, int64_t written) {
    if (cut_) return;
    // Tested before adding, so the last point may carry bytes_ past kMaxBytes. Once set, cut_ also
    // keeps Finish from adding a point.
    if (static_cast<int>(points_.size()) >= kMaxPoints || bytes_ >= kMaxBytes) {
        cut_ = true;
        return;
    }
    Point point;
    const int32_t start = Script::StatementStart(event.Statement);
    point.line = stepper_.LineOf(start);
    point.col = stepper_.ColumnOf(start);
    point.depth = event.Depth;
    const auto row = rows_.find(&event.Statement);
    point.row = row == rows_.end() ? -1 : row->second;
    point.written = written;
    const auto first = firstStarts_.find(point.line);
    point.first = first != firstStarts_.end() && first->second == start;
    AddChanges(point);
    bytes_ += kPointBytes;
    points_.push_back(std::move(point));
}

void Trace::Finish(int64_t written) {
    if (cut_) return;
    Point point;
    point.written = written;
    AddChanges(point);
    points_.push_back(std::move(point));
}

void Trace::WriteJson(JsonWriter& json) const {
    json.BeginObject()
        .Key("maxPoints").Number(kMaxPoints)
        .Key("maxBytes").Number(kMaxBytes)
        .Key("cut").Bool(cut_);
    json.Key("names").BeginArray();
    for (const std::string& name : names_) json.String(name);
    json.EndArray();
    std::vector<int> lines;
    lines.reserve(firstStarts_.size());
    for (const auto& entry : firstStarts_) lines.push_back(entry.first);
    // The map has no order, so the lines are sorted for output.
    std::sort(lines.begin(), lines.end());
    json.Key("lines").BeginArray();
    for (int line : lines) json.Number(line);
    json.EndArray();
    json.Key("points").BeginArray();
    for (const Point& point : points_) {
        json.BeginArray()
            .Number(point.line).Number(point.col).Number(point.depth).Number(point.row)
            .Number(point.written).Number(point.first ? 1 : 0)
            .BeginArray();
        // Pairs are written flat: variable 2 becoming 7 gives 2,"7", where 2 indexes names.
        for (const auto& [index, text] : point.changes) json.Number(index).String(text);
        json.EndArray().EndArray();
    }
    json.EndArray().EndObject();
}

}  // namespace playground
