#pragma once
// What tscript run --profile and --coverage print after a run: the lines
// that took the time, and the source with how often each line ran.

#include <string>

#include "Script/Script.h"

namespace tscript {

class Output;

// The lines whose statements took the most time, with their counts, their
// time (what the statements starting on the line took, the statements they
// ran included), the time of their own (without the statements of other
// lines they ran) and its share of the run. tree is the tree the profile
// was recorded on.
void PrintHotLines(const Script::TProfile& profile, const Script::TFuncExpr& tree, const std::string& text,
                   Output& out);

// The source, each line led by how often it ran, as gcov shows it: "-"
// where no statement starts, "#####" where none ran. A line ran as often as
// the statement starting on it that ran most.
std::string CoverageText(const Script::TProfile& profile, const Script::TFuncExpr& tree, const std::string& text);

}  // namespace tscript
