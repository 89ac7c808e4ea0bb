#include "Script/core/Debugging.h"

#include "Script/core/PackedTrees.h"

namespace Script::debug {

constinit thread_local TWatchedRun* tWatchedRun = nullptr;

bool IsPackedStatement(const TFuncExpr& node) noexcept { return TPackedTrees::IsPacked(node); }

}  // namespace Script::debug
