#pragma once
// Evaluators of call nodes. The general call protocol (TFunction::Eval) checks
// on every call what the tree already settles: the number of arguments, which
// arguments must be variable or call nodes, the kinds that calls declare. A
// call node therefore chooses, on its first evaluation, an evaluator made for
// its function and the shapes of its arguments, which keeps only the checks
// that depend on values, in the protocol's order and with its messages.
// A node whose arguments would fail a settled check keeps the protocol, so
// the error still comes at the same moment.
//
// Internal to the library; the built-ins supply their evaluators through
// TFunction::Plan.

#include <cstdint>
#include <type_traits>
#include <utility>

#include "Script/core/Expr.h"
#include "Script/core/Function.h"
#include "Script/core/Guard.h"
#include "Script/core/Limits.h"
#include "Script/core/ScriptTypes.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Application.h"

namespace Script {

// Lets the evaluators and the code that chooses them reach a node's plan.
struct TPlanAccess {
    static TFuncExpr::TPlan Get(const TFuncExpr& node) noexcept { return node.plan_; }
    static void Set(TFuncExpr& node, TFuncExpr::TPlan plan) noexcept { node.plan_ = plan; }
};

namespace eval {

// The general protocol under the call node's guard: the reference.
void ReferencePlan(TFuncExpr& node, fw::Variant& result);
// The plan every node starts with: chooses, installs and runs the real one.
void ChoosePlan(TFuncExpr& node, fw::Variant& result);
// Installs the real one on a node that has none yet, without running it.
void ChooseOnly(TFuncExpr& node);

// What an argument node is, as far as an evaluator cares.
enum class TShape : uint8_t { Const, Var, Call, Elem, Other };

inline TShape ShapeOf(const TExpr* node) noexcept {
    switch (node->Kind()) {
        case TExprKind::Const: return TShape::Const;
        case TExprKind::Var: return TShape::Var;
        case TExprKind::Func: return TShape::Call;
        case TExprKind::Array: return TShape::Elem;
        default: return TShape::Other;
    }
}

// Whether taking the argument's value may run code (and so change a
// variable whose value an earlier argument handed over without a copy).
constexpr bool RunsCode(TShape shape) noexcept {
    return shape == TShape::Call || shape == TShape::Elem || shape == TShape::Other;
}

// The call protocol's messages, raised exactly as it raises them.
[[noreturn]] void WrongType(const TFunction& function, int argument, TArgType expected, TArgType actual);
[[noreturn]] void WrongResultType(const TFunction& function, TArgType actual);
[[noreturn]] void VariableUndefined(const TVarExpr& node);

// From a handler of the exception that host code run outside any call of
// it threw (the message pump, the statement hook): the same as an abort,
// which stops the script as a whole, not just the call that ran it, and
// which no type query takes for an element that cannot be read. A message
// without a position takes position, or where that is -1 the position of
// the node whose guard it passes. Running out of memory passes as it is,
// which the call node reports as an abort; exceptions of other types pass
// untouched.
[[noreturn]] void RaiseRunEnding(int32_t position = -1);
// The host's message processing, where it has work: what it throws ends the
// run (RaiseRunEnding).
void PumpMessages();
// How many times this thread has pumped: host code may have run between two
// readings that differ. Initial-exec: an element's query reads it.
extern constinit thread_local uint64_t tPumps __attribute__((tls_model("initial-exec")));
inline uint64_t PumpCount() noexcept { return tPumps; }
// The completion of a call whose host has work pending: the pump, the step,
// and where the work is pending still, a countdown that brings the next
// completed call here too.
[[gnu::noinline]] void PumpAndCount();
// After every completed call the host may do its pending work.
inline void AfterCall() {
    if (fw::Application().MessagesPending()) [[unlikely]]
        return PumpAndCount();
    CountStep();
}

// An evaluator's call of an argument node: no host code has run since the
// last completed call (a node whose arguments may run some keeps the general
// protocol), so the node's plan runs without Eval's look for pending work.
inline void EvalCall(TFuncExpr& node, fw::Variant& result) { TPlanAccess::Get(node)(node, result); }

// The Integer an element's index holds where taking it runs no code: a
// constant's or a variable's; null where the index must be evaluated.
inline const fw::Variant* PlainIndex(const TArrayExpr& element) noexcept {
    const TExpr* index = element.Index.get();
    const fw::Variant* value;
    // A call (I + 1) is told apart before a constant, as indexes in loops
    // mostly are variables or such calls, which the callers then compute.
    if (index->Kind() == TExprKind::Var) [[likely]]
        value = &static_cast<const TVarExpr*>(index)->Variable->Value;
    else if (index->Kind() == TExprKind::Func)
        return nullptr;
    else if (index->Kind() == TExprKind::Const)
        value = &static_cast<const TConstExpr*>(index)->Value;
    else
        return nullptr;
    return value->Type() == fw::varInteger ? value : nullptr;
}

// The place of the element at index in an array value, or null where the
// value is no array or the index lies outside it.
template <typename Buffer>
inline auto* ItemPlace(Buffer& buffer, int32_t index) noexcept {
    using TItem = std::conditional_t<std::is_const_v<Buffer>, const fw::Variant, fw::Variant>;
    // An index below the low bound wraps to an offset of at least
    // 2^32 - (low - INT32_MIN) = INT32_MAX - low + 1, past the size of any
    // array whose high bound is an Integer, so one comparison tells both
    // ends; it compares the place with the end, which the vector holds, as
    // addresses, where 32 bits of offset cannot wrap. With addresses of 32
    // bits (WebAssembly) they could: there the offset is compared with the
    // size.
    const uint32_t offset = static_cast<uint32_t>(index) - static_cast<uint32_t>(buffer.lowBound);
    TItem* item;
    if constexpr (sizeof(uintptr_t) >= sizeof(uint64_t)) {
        const uintptr_t place =
            reinterpret_cast<uintptr_t>(buffer.elements.data()) + uintptr_t(offset) * sizeof(fw::Variant);
        if (place >= reinterpret_cast<uintptr_t>(buffer.elements.data() + buffer.elements.size()))
            return static_cast<TItem*>(nullptr);
        item = reinterpret_cast<TItem*>(place);
    } else {
        if (offset >= buffer.elements.size()) return static_cast<TItem*>(nullptr);
        item = buffer.elements.data() + offset;
    }
    // A vector that holds an element has room: the callers' tests of the
    // place then fold into the one above.
#if defined(__GNUC__)
    if (!item) __builtin_unreachable();
#endif
    return item;
}
template <typename Value>
inline auto* ElementPlace(Value& array, int32_t index) noexcept {
    using TItem = std::conditional_t<std::is_const_v<Value>, const fw::Variant, fw::Variant>;
    if (!array.IsArray()) return static_cast<TItem*>(nullptr);
    return const_cast<TItem*>(ItemPlace(array.ArrayValue(), index));
}

// The place of the element at index for a store in place: null where the
// value is no array, another value shares its buffer (the store must copy
// it first) or the index lies outside it.
inline fw::Variant* UnsharedItem(fw::Variant& array, int32_t index) noexcept {
    if (!array.IsArray()) return nullptr;
    fw::detail::ArrayBuffer* buffer = array.UnsharedArray();
    return buffer ? ItemPlace(*buffer, index) : nullptr;
}

// Whether a value of that type code passes parameter flags T: VT2AT's table
// folded into one constant word per T.
template <TArgType T>
constexpr uint32_t kAcceptedSmallCodes = [] {
    uint32_t mask = 0;
    for (uint32_t code = 0; code < 32; ++code)
        if (VT2AT(static_cast<fw::TVarType>(code)) & T) mask |= 1u << code;
    return mask;
}();

template <TArgType T>
inline bool Accepts(fw::TVarType type) noexcept {
    // Every type code folds to one of the kinds or VOID.
    if constexpr ((T & atAll) == atAll) return true;
    if constexpr ((T & atInteger) != 0)
        if (type == fw::varInteger) return true;
    if (type < 32) [[likely]]
        return (kAcceptedSmallCodes<T> >> type) & 1u;
    return (VT2AT(type) & T) != 0;
}

// Where an argument's value is evaluated to: a Variant for the shapes whose
// value must be computed or copied, nothing for the others.
struct TNoSlot {};
template <bool Needed>
using TSlot = std::conditional_t<Needed, fw::Variant, TNoSlot>;

// The value of a by-value argument with parameter flags T: the kind check the
// protocol makes for it, then its value. A constant's and a variable's value
// is handed over in place; everything else is evaluated into the slot.
template <TShape S, TArgType T, typename Slot>
inline const fw::Variant& Fetch(TExpr* node, const TFunction& function, int argument, Slot& slot) {
    if constexpr (S == TShape::Const) {
        const fw::Variant& value = static_cast<TConstExpr*>(node)->Value;
        if (!Accepts<T>(value.Type())) [[unlikely]]
            WrongType(function, argument, T, VT2AT(value.Type()));
        return value;
    } else if constexpr (S == TShape::Var) {
        auto* var = static_cast<TVarExpr*>(node);
        const fw::Variant& value = var->Variable->Value;
        if (!Accepts<T>(value.Type())) [[unlikely]]
            WrongType(function, argument, T, VT2AT(value.Type()) | atVar);
        if constexpr ((T & atVoid) != 0)
            if (value.IsEmpty()) [[unlikely]]
                VariableUndefined(*var);
        return value;
    } else {
        static_assert(std::is_same_v<Slot, fw::Variant>, "a computed value needs a slot");
        if constexpr (S == TShape::Call) {
            // The kind the call declares was checked when the plan was chosen.
            EvalCall(*static_cast<TFuncExpr*>(node), slot);
        } else if constexpr (S == TShape::Elem) {
            auto* element = static_cast<TArrayExpr*>(node);
            // An element at a plain index that can be read is read once; the
            // index stays cached where the type check fails, as the query
            // leaves it.
            if (const fw::Variant* index = PlainIndex(*element)) {
                const fw::Variant* item = ElementPlace(std::as_const(element->Variable->Value), index->IntValue());
                if (item && !item->IsEmpty()) [[likely]] {
                    if (!Accepts<T>(item->Type())) [[unlikely]] {
                        element->CachedIndex = index->IntValue();
                        WrongType(function, argument, T, VT2AT(item->Type()) | atVar);
                    }
                    element->CachedIndex = -1;
                    slot = *item;
                    return slot;
                }
            }
            // The type query, and the element read once where the index was
            // cached and the element can be read.
            TArgType actual = atVoid;
            const fw::Variant* item = nullptr;
            if (element->CacheIndex()) {
                item = ElementPlace(std::as_const(element->Variable->Value), element->CachedIndex);
                if (item) actual = VT2AT(item->Type()) | atVar;
            }
            if ((actual & T) == 0) [[unlikely]]
                WrongType(function, argument, T, actual);
            if (item && !item->IsEmpty() && element->CachedIndex != -1) [[likely]] {
                element->CachedIndex = -1;
                slot = *item;
                return slot;
            }
            element->EvalQueried(slot);
        } else {
            const TArgType actual = node->GetResType();
            if ((actual & T) == 0) [[unlikely]]
                WrongType(function, argument, T, actual);
            node->Eval(slot);
        }
        return slot;
    }
}

// The function's own body on values already prepared, with the protocol's
// result check: where an evaluator's fast path does not apply.
void RunBody(TFunction& function, std::initializer_list<const fw::Variant*> values, fw::Variant& result);
// The same for bodies that take argument nodes (VAR and FUNC parameters) too.
void RunBody(TFunction& function, const TArgs& args, fw::Variant& result);
// A function's body: a TFunc's inline, any other by its virtual call.
inline void BodyOf(TFunction& function, const TArgs& args, fw::Variant& result) { function.Evaluate(args, result); }
inline void BodyOf(TCompFunction& function, const TArgs& args, fw::Variant& result) {
    function.RunHandler(args, result);
}
// RunBody's steps, for an evaluator that knows the function's final class.
template <typename F>
[[gnu::always_inline]] inline void RunBodyOf(F& function, const TArgs& args, fw::Variant& result) {
    result.Clear();
    BodyOf(function, args, result);
    const TArgType r = VT2AT(result.Type());
    if ((function.ResType & r) == 0) [[unlikely]]
        WrongResultType(function, r);
}

// Whether a descriptor has the flags an evaluator was written for; a host
// may construct a built-in's class with other flags.
bool HasSignature(const TFunction& function, TArgType result, std::initializer_list<TArgType> params) noexcept;

// Whether argument i of the node is of a shape that passes the settled
// checks of parameter flags t: a VAR parameter takes only variable nodes, a
// FUNC parameter only call nodes, and a call's declared kinds must meet t.
bool SettledChecksPass(const TFuncExpr& node, size_t i, TArgType t) noexcept;

}  // namespace eval
}  // namespace Script
