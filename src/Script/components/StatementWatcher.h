#pragma once
// What watches a TScript's runs: its statement hook and its profile
// (debug/Debug.h), behind the engine's watcher (core/Debugging.h).
//
// Internal to the library.

#include "Script/core/Debugging.h"
#include "Script/debug/Debug.h"

namespace Script {

class TScriptWatcher final : public debug::TStatementWatcher {
public:
    TScriptWatcher(TScript& script, const TStatementHook* hook, TProfile* profile) noexcept
        : script_(script), hook_(hook), profile_(profile) {}

    std::chrono::nanoseconds* Start(const TFuncExpr& statement, int depth, bool transient) override;

private:
    TScript& script_;
    const TStatementHook* hook_;  // null: none
    TProfile* profile_;           // null: none
};

}  // namespace Script
