#include "Profile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <vector>

#include "Console.h"

namespace tscript {

namespace {

using std::chrono::nanoseconds;

constexpr size_t kHotLinesShown = 10;

struct LineFigures {
    uint64_t count = 0;
    nanoseconds total{0};
    nanoseconds self{0};
};

std::string Padded(std::string text, size_t width) {
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

// Three significant figures or so, in the unit that suits.
std::string TimeText(nanoseconds time) {
    const double ns = static_cast<double>(time.count());
    char buffer[32];
    if (ns < 1e3) std::snprintf(buffer, sizeof buffer, "%.0f ns", ns);
    else if (ns < 1e6) std::snprintf(buffer, sizeof buffer, "%.1f us", ns / 1e3);
    else if (ns < 1e9) std::snprintf(buffer, sizeof buffer, "%.1f ms", ns / 1e6);
    else std::snprintf(buffer, sizeof buffer, "%.2f s", ns / 1e9);
    return buffer;
}

// 1-based line -> its figures, for the lines with a statement that ran. A
// line belongs to the statements that start on it (where a breakpoint
// pauses), and ran as often as the one of them that ran most: a loop's
// header as often as its body, an IF once for itself and its condition.
std::map<int, LineFigures> FiguresByLine(const Script::TProfile& profile, const Script::TFuncExpr& tree,
                                         const Script::TStepper& lines) {
    std::unordered_map<const Script::TFuncExpr*, const Script::TProfile::TStatementCounts*> recorded;
    const std::vector<Script::TProfile::TStatementCounts> statements = profile.Statements();
    for (const auto& s : statements) recorded[s.Statement] = &s;
    std::map<int, LineFigures> figures;
    // The statements come depth first, so the enclosing ones are the last
    // seen at each smaller depth.
    struct Open {
        int line;
        nanoseconds* self;  // of its line, less what its inner statements took
    };
    std::vector<Open> open;
    Script::ForEachStatement(tree, [&](const Script::TFuncExpr& statement, int depth) {
        open.resize(static_cast<size_t>(depth));
        const auto found = recorded.find(&statement);
        const int line = lines.LineOf(Script::StatementStart(statement));
        if (found == recorded.end() || found->second->Count == 0 || line == 0) {
            open.push_back({line, nullptr});
            return;
        }
        const nanoseconds time = found->second->Time;
        LineFigures& figure = figures[line];
        figure.count = std::max(figure.count, found->second->Count);
        figure.self += time;
        // Time an enclosing statement on the same line has counted already.
        const Open* outer = nullptr;
        for (auto it = open.rbegin(); it != open.rend() && !outer; ++it)
            if (it->self) outer = &*it;
        if (outer) *outer->self -= time;
        if (!outer || outer->line != line) figure.total += time;
        open.push_back({line, &figure.self});
    });
    return figures;
}

}  // namespace

void PrintHotLines(const Script::TProfile& profile, const Script::TFuncExpr& tree, const std::string& text,
                   Output& out) {
    const Script::TStepper lines(text, tree);
    const std::map<int, LineFigures> figures = FiguresByLine(profile, tree, lines);
    std::vector<std::pair<int, LineFigures>> hot(figures.begin(), figures.end());
    std::stable_sort(hot.begin(), hot.end(), [](const auto& a, const auto& b) { return a.second.self > b.second.self; });
    if (hot.size() > kHotLinesShown) hot.resize(kHotLinesShown);
    fw::TStrings source;
    source.SetText(text);
    const double run = static_cast<double>(std::max<int64_t>(profile.RunTime().count(), 1));
    out.Write("Hottest lines of a run of " + TimeText(profile.RunTime()) + ":\n");
    out.Write("  line       count       total        self   share\n");
    for (const auto& [line, f] : hot) {
        char share[16];
        std::snprintf(share, sizeof share, "%5.1f%%", 100.0 * static_cast<double>(f.self.count()) / run);
        std::string shown = line <= source.Count() ? source[line - 1] : std::string();
        shown.erase(0, shown.find_first_not_of(" \t"));
        out.Write(Padded(std::to_string(line), 6) + Padded(std::to_string(f.count), 12) +
                  Padded(TimeText(f.total), 12) + Padded(TimeText(f.self), 12) + "  " + share + "  " + shown + "\n");
    }
}

std::string CoverageText(const Script::TProfile& profile, const Script::TFuncExpr& tree, const std::string& text) {
    const Script::TStepper lines(text, tree);
    const std::map<int, LineFigures> figures = FiguresByLine(profile, tree, lines);
    fw::TStrings source;
    source.SetText(text);
    std::string coverage;
    for (int line = 1; line <= source.Count(); ++line) {
        std::string count = "-";
        if (lines.HasStatement(line)) {
            const auto at = figures.find(line);
            count = at == figures.end() ? "#####" : std::to_string(at->second.count);
        }
        coverage += Padded(count, 9) + ":" + Padded(std::to_string(line), 5) + ":" + source[line - 1] + "\n";
    }
    return coverage;
}

}  // namespace tscript
