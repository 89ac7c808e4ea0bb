#include "Script/components/StatementWatcher.h"

#include <exception>
#include <new>

#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Exception.h"

namespace Script {

std::chrono::nanoseconds* TScriptWatcher::Start(const TFuncExpr& statement, int depth, bool transient) {
    if (hook_) {
        TStatementAction action;
        // What the hook throws ends the run, as what the message pump's host
        // code throws does, at the statement it was asked about.
        try {
            action = (*hook_)(TStatementEvent{statement, depth, script_});
        } catch (const ERuntimeAbort&) {
            throw;
        } catch (const ERuntimeError& e) {
            throw ERuntimeAbort(e);
        } catch (const fw::Exception& e) {
            throw ERuntimeAbort(e.Message(), statement.Position);
        } catch (const std::bad_alloc&) {
            throw;  // the call node reports it as an abort
        } catch (const std::exception& e) {
            throw ERuntimeAbort(e.what(), statement.Position);
        }
        if (action == TStatementAction::Stop) throw ERuntimeAbort(LoadStr(rteStoppedByDebugger), statement.Position);
    }
    return profile_ ? &profile_->CountStart(statement, transient) : nullptr;
}

}  // namespace Script
