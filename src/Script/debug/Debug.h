#pragma once
// Placeholder for the statement hook's interface until it lands; the names
// are the agreed ones.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

class TFuncExpr;
class TScript;

struct TStatementEvent {
    const TFuncExpr& Statement;
    int Depth;
    TScript& Script;
};
enum class TStatementAction { Continue, Stop };
using TStatementHook = std::function<TStatementAction(const TStatementEvent&)>;

}  // namespace Script

SCRIPT_API_END
