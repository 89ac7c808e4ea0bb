// The evaluator of calls of functions whose body takes argument nodes (a
// host's TFunc or Bind, or a host's own TFunction class) where every
// argument is a by-value constant or variable and there are as many as
// parameters. The body sees what the call protocol hands it: a fresh
// constant node, without name or position, holding a copy of each value, in
// a frame that lives while the body runs. What the protocol does besides
// (its frame of slots for any argument list, its checks of the list's
// length, which cannot fail here) is what this saves.

#include "Script/core/Evaluator.h"

namespace Script {

namespace {

using namespace eval;

// As many by-value arguments as the protocol's frame keeps inline.
constexpr size_t kMaxArgs = 4;

template <size_t N>
void HostCallPlan(TFuncExpr& node, fw::Variant& result) {
    GuardedAt(node.Position, [&] {
        TFunction& function = *node.Function;
        // A cache line for each node: packed side by side (32 bytes each),
        // they made the whole call about a fifth slower on an AMD EPYC, as
        // measured side by side; the layout, not the work, was the cost.
        struct alignas(64) TPadded {
            TConstExpr node;
        };
        TPadded padded[N];
        TExpr* items[N];
        const fw::Variant* values[N];
        // Each argument's kind check, then its value, in order.
        for (size_t i = 0; i < N; ++i) {
            TExpr* arg = node.Args[i].get();
            const TArgType t = function.Params[i];
            const int argument = static_cast<int>(i) + 1;
            // The plan took only constants and variables.
            auto* var = arg->Kind() == TExprKind::Var ? static_cast<TVarExpr*>(arg) : nullptr;
            const fw::Variant& value = var ? var->Variable->Value : static_cast<TConstExpr*>(arg)->Value;
            const TArgType actual = VT2AT(value.Type()) | (var ? atVar : TArgType{});
            if ((actual & t) == 0) [[unlikely]]
                WrongType(function, argument, t, actual);
            if (var && value.IsEmpty()) [[unlikely]]
                VariableUndefined(*var);
            padded[i].node.Value = value;
            items[i] = &padded[i].node;
            values[i] = &padded[i].node.Value;
        }
        RunBody(function, TArgs(items, values, static_cast<int>(N)), result);
        AfterCall();
    });
}

}  // namespace

TFuncExpr::TPlan TFunction::Plan(const TFuncExpr& node) const {
    // The built-ins are handed values, not nodes, by a protocol of their own.
    const size_t count = node.Args.size();
    if (ValueArgs || count == 0 || count > kMaxArgs || count != static_cast<size_t>(ParamCount)) return nullptr;
    for (size_t i = 0; i < count; ++i) {
        const TExprKind kind = node.Args[i]->Kind();
        if ((Params[i] & (atVar | atFunc)) != 0 || (kind != TExprKind::Const && kind != TExprKind::Var))
            return nullptr;
    }
    switch (count) {
        case 1: return &HostCallPlan<1>;
        case 2: return &HostCallPlan<2>;
        case 3: return &HostCallPlan<3>;
        default: return &HostCallPlan<4>;
    }
}

}  // namespace Script
