// The evaluator of calls of functions whose body takes argument nodes (a
// host's TFunc or Bind, or a host's own TFunction class) where every
// argument is a by-value constant or variable and there are as many as
// parameters. The body sees what the call protocol hands it: a fresh
// constant node, without name or position, holding a copy of each value, in
// a frame that lives while the body runs. What the protocol does besides
// (its frame of slots for any argument list, its checks of the list's
// length, which cannot fail here) is what this saves.

#include <utility>

#include "Script/core/Evaluator.h"
#include "Script/core/Limits.h"

namespace Script {

namespace {

using namespace eval;

// As many by-value arguments as the protocol's frame keeps inline.
constexpr size_t kMaxArgs = 4;

// Argument i of a call of N arguments, which sit in the list itself up to two.
template <size_t N>
TExpr* ArgOf(const TFuncExpr& node, size_t i) noexcept {
    if constexpr (N <= 2)
        return node.Args.Inline(i).get();
    else
        return node.Args.Spilled(i).get();
}

// An argument's kind check and its value, then the copy into the frame's
// node, in the protocol's order. A constant's kind is checked too: a host
// may change a constant node after the plan was chosen.
[[gnu::always_inline]] inline void Take(const TFunction& function, TExpr* arg, size_t i, TConstExpr& slot) {
    if (arg->Kind() == TExprKind::Var) [[likely]] {
        auto* var = static_cast<TVarExpr*>(arg);
        const fw::Variant& value = var->Variable->Value;
        const TArgType t = function.Params[i];
        const TArgType actual = VT2AT(value.Type()) | atVar;
        if ((actual & t) == 0) [[unlikely]]
            WrongType(function, static_cast<int>(i) + 1, t, actual);
        if (value.IsEmpty()) [[unlikely]]
            VariableUndefined(*var);
        slot.Value = value;
    } else {
        const fw::Variant& value = static_cast<const TConstExpr*>(arg)->Value;
        const TArgType t = function.Params[i];
        const TArgType actual = VT2AT(value.Type());
        if ((actual & t) == 0) [[unlikely]]
            WrongType(function, static_cast<int>(i) + 1, t, actual);
        slot.Value = value;
    }
}

// F is the function's final class where the plan knows it (a TFunc's
// descriptor), whose body is then called directly, else TFunction.
template <typename F, size_t N>
void HostCallPlan(TFuncExpr& node, fw::Variant& result) {
    GuardedAt(node.Position, [&] {
        F& function = static_cast<F&>(*node.Function);
        // A cache line for each node: packed side by side (32 bytes each),
        // they made the whole call about a fifth slower on an AMD EPYC, as
        // measured side by side; the layout, not the work, was the cost.
        struct alignas(64) TPadded {
            TConstExpr node;
        };
        TPadded padded[N];
        TExpr* items[N];
        const fw::Variant* values[N];
        // Each argument in order, unrolled, so that the compiler sees each
        // frame node still empty when its value is copied in.
        [&]<size_t... I>(std::index_sequence<I...>) {
            (Take(function, ArgOf<N>(node, I), I, padded[I].node), ...);
            ((items[I] = &padded[I].node, values[I] = &padded[I].node.Value), ...);
        }(std::make_index_sequence<N>{});
        RunBodyOf(function, TArgs(items, values, static_cast<int>(N)), result);
        AfterHostCall();
        AfterCall();
    });
}

template <typename F>
TFuncExpr::TPlan HostCallPlanOf(size_t count) noexcept {
    switch (count) {
        case 1: return &HostCallPlan<F, 1>;
        case 2: return &HostCallPlan<F, 2>;
        case 3: return &HostCallPlan<F, 3>;
        default: return &HostCallPlan<F, 4>;
    }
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
    if (dynamic_cast<const TCompFunction*>(this)) return HostCallPlanOf<TCompFunction>(count);
    return HostCallPlanOf<TFunction>(count);
}

}  // namespace Script
