#include "Script/core/Evaluator.h"

#include "Script/core/Debugging.h"
#include "Script/core/Spine.h"

#include <algorithm>
#include <exception>
#include <new>
#include <typeinfo>

namespace Script {

namespace {
thread_local bool tReferenceProtocol = false;
thread_local bool tFlatCode = true;
}

void SetReferenceProtocol(bool on) noexcept { tReferenceProtocol = on; }
bool ReferenceProtocol() noexcept { return tReferenceProtocol; }
void SetFlatCode(bool on) noexcept { tFlatCode = on; }
bool FlatCode() noexcept { return tFlatCode; }

namespace eval {

constinit thread_local uint64_t tPumps = 0;

void RaiseRunEnding(int32_t position) {
    const auto abort = [position](const std::string& message) {
        if (position < 0) throw ERTEAbort(message);
        throw ERuntimeAbort(message, position);
    };
    try {
        throw;
    } catch (const ERuntimeAbort&) {
        throw;
    } catch (const ERuntimeError& e) {
        throw ERuntimeAbort(e);
    } catch (const fw::Exception& e) {
        abort(e.Message());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        abort(e.what());
    }
    std::terminate();  // not reached: every handler throws
}

void PumpMessages() {
    ++tPumps;
    try {
        fw::Application().ProcessMessages();
    } catch (...) {
        RaiseRunEnding();
    }
}

void PumpAndCount() {
    PumpMessages();
    // A countdown that waits at one call for pending work stays there.
    if (CountPumpedCall()) return;
    CountStep();
    NoticePendingWork();
}

void ReferencePlan(TFuncExpr& node, fw::Variant& result) {
    GuardedAt(node.Position, [&] { node.Function->Eval(node.Args, result); });
}

namespace {

// Whether the node is of the library's own classes, whose type query and
// evaluation run no host code but through calls.
bool IsOwnNode(const TExpr& node) noexcept {
    switch (node.Kind()) {
        case TExprKind::Const: return typeid(node) == typeid(TConstExpr);
        case TExprKind::Var: return typeid(node) == typeid(TVarExpr);
        case TExprKind::Array: return typeid(node) == typeid(TArrayExpr);
        case TExprKind::Func: return typeid(node) == typeid(TFuncExpr);
        default: return false;
    }
}

// Whether taking an argument may run host code outside any call of its own:
// a host's node, or an element indexed, at any depth, by one.
bool RunsHostCode(const TExpr* arg) noexcept {
    while (IsOwnNode(*arg) && arg->Kind() == TExprKind::Array) arg = static_cast<const TArrayExpr*>(arg)->Index.get();
    return !IsOwnNode(*arg);
}

}  // namespace

void ChooseOnly(TFuncExpr& node) {
    if (TPlanAccess::Get(node) != &ChoosePlan) return;
    TFuncExpr::TPlan plan = nullptr;
    // The evaluators complete calls testing only the countdown: host code
    // that runs between two of their calls, where it could announce work
    // for the next one, leaves them to the general protocol, which looks.
    auto hostCode = [&] {
        return std::any_of(node.Args.begin(), node.Args.end(), [](const auto& arg) { return RunsHostCode(arg.get()); });
    };
    // A watched run's statements pass through the hook (core/Debugging.h).
    if (debug::Watching()) plan = debug::StatementPlan(node);
    if (!plan && !tReferenceProtocol) plan = EvaluatesSpine(node) ? &SpinePlan : hostCode() ? nullptr : node.Function->Plan(node);
    if (!plan) plan = &ReferencePlan;
    TPlanAccess::Set(node, plan);
}

void ChoosePlan(TFuncExpr& node, fw::Variant& result) {
    ChooseOnly(node);
    TPlanAccess::Get(node)(node, result);
}

void WrongType(const TFunction& function, int argument, TArgType expected, TArgType actual) {
    throw ERTE(FmtLoadStr(rteWrongType, {function.Name, AT2STR(expected), AT2STR(actual), argument}));
}

void WrongResultType(const TFunction& function, TArgType actual) {
    throw ERTE(FmtLoadStr(rteWrongResultType, {function.Name, AT2STR(actual), AT2STR(function.ResType)}));
}

void VariableUndefined(const TVarExpr& node) {
    throw ERuntimeError(FmtLoadStr(rteVariableUndefined, {node.Name()}), node.Position);
}

void RunBody(TFunction& function, const TArgs& args, fw::Variant& result) { RunBodyOf(function, args, result); }

void RunBody(TFunction& function, std::initializer_list<const fw::Variant*> values, fw::Variant& result) {
    // Built-ins read by-value arguments through TArgs::Value only.
    TExpr* const items[4] = {};
    RunBody(function, TArgs(items, values.begin(), static_cast<int>(values.size())), result);
}

bool HasSignature(const TFunction& function, TArgType result, std::initializer_list<TArgType> params) noexcept {
    if (function.ResType != result || function.Params.size() != params.size()) return false;
    size_t i = 0;
    for (TArgType t : params)
        if (function.Params[i++] != t) return false;
    return true;
}

bool SettledChecksPass(const TFuncExpr& node, size_t i, TArgType t) noexcept {
    const TExpr* arg = node.Args[i].get();
    if (t & atVar) return arg->IsVarNode();
    if (t & atFunc) return arg->IsFuncNode() && (static_cast<const TFuncExpr*>(arg)->ResType & t) != 0;
    if (arg->IsFuncNode()) return (static_cast<const TFuncExpr*>(arg)->ResType & t) != 0;
    return true;
}

}  // namespace eval
}  // namespace Script
