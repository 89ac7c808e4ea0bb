#pragma once
// A run recorded for the page's debugger: before each statement, where it
// starts, how deep it is, the node the tree view shows for it, how much
// output the run had written, and the variables that changed since the
// statement before. The page moves through the recording after the run;
// nothing waits in the hook.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Script/Script.h"
#include "Script/debug/Stepper.h"

namespace playground {

class JsonWriter;

class Trace {
public:
    // A recording ends at whichever comes first; the run goes on unrecorded.
    static constexpr int kMaxPoints = 100'000;
    static constexpr int64_t kMaxBytes = 4 << 20;  // the values recorded, as text

    // tree: the node -> row index of the tree view the page shows.
    Trace(Script::TScript& script, std::unordered_map<const Script::TExpr*, int> rows);

    // Before a statement; written: the output bytes of the run so far.
    void Record(const Script::TStatementEvent& event, int64_t written);
    // After the run: the values it left, as a last point with no statement.
    void Finish(int64_t written);

    // {"maxPoints","maxBytes","cut":BOOL,"names":[NAME],"lines":[LINE],
    //  "points":[[line,col,depth,row,written,first,[variable,text,...]]]}
    // lines: those where a statement starts (where a breakpoint can be);
    // first: 1 where the statement is the first to start on its line (a
    // breakpoint pauses there); row: -1 where the tree shows no such node.
    void WriteJson(JsonWriter& json) const;

private:
    struct Point {
        int line = 0;
        int col = 0;
        int depth = 0;
        int row = -1;
        int64_t written = 0;
        bool first = false;
        std::vector<std::pair<int, std::string>> changes;  // variable index, value
    };

    void AddChanges(Point& point);

    Script::TScript& script_;
    Script::TStepper stepper_;
    std::unordered_map<const Script::TExpr*, int> rows_;
    std::unordered_map<int, int32_t> firstStarts_;  // line -> first statement start on it
    std::unordered_map<const Script::TDataItem*, int> indexes_;
    std::vector<std::string> names_;
    std::vector<std::string> values_;  // the last recorded, by index
    std::vector<Point> points_;
    int64_t bytes_ = 0;
    bool cut_ = false;
};

}  // namespace playground
