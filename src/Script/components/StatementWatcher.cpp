#include "Script/components/StatementWatcher.h"

#include "Script/core/Evaluator.h"
#include "Script/errors/ScriptExceptions.h"

namespace Script {

std::chrono::nanoseconds* TScriptWatcher::Start(const TFuncExpr& statement, int depth, bool transient) {
    if (hook_) {
        TStatementAction action;
        // What the hook throws ends the run, as what the message pump's host
        // code throws does, at the statement it was asked about.
        try {
            action = (*hook_)(TStatementEvent{statement, depth, script_});
        } catch (...) {
            eval::RaiseRunEnding(statement.Position);
        }
        if (action == TStatementAction::Stop) throw ERuntimeAbort(LoadStr(rteStoppedByDebugger), statement.Position);
    }
    return profile_ ? &profile_->CountStart(statement, transient) : nullptr;
}

}  // namespace Script
