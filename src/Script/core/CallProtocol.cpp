// The call protocol: the interpreter's inner loop. Every statement and
// operator goes through it, so it avoids heap allocation for calls with few
// arguments: the argument list and the slots for by-value arguments live in
// an inline frame on the stack, and a built-in is handed a variable's or
// constant's own value where nothing evaluated later can change it.

#include <algorithm>
#include <exception>
#include <new>
#include <type_traits>

#include "Script/core/Evaluator.h"
#include "Script/core/Function.h"
#include "Script/core/Guard.h"
#include "Script/core/Limits.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Application.h"
#include "Script/framework/SysUtils.h"

namespace Script {

namespace {

// The by-value slot of a built-in's argument: just the value.
struct TValueSlot {
    fw::Variant Value;
};

// The argument list of one call and the slots made for its by-value
// arguments; both are released when the call returns or fails. Built-ins get
// plain value slots (args[i] is null for them); every other function gets a
// constant node per by-value argument.
template <typename TSlot>
class TCallFrame {
public:
    // Pointers are cheap, so FOR's five arguments fit; slots are made only for
    // by-value arguments, of which calls rarely have more.
    static constexpr size_t kInlineArgs = 8;
    static constexpr int kInlineSlots = 4;
    static constexpr bool kNodes = std::is_same_v<TSlot, TConstExpr>;

    explicit TCallFrame(size_t count) : items_(inlineItems_), values_(inlineValues_), count_(count) {
        if (count > kInlineArgs) {
            overflow_ = std::make_unique<TOverflow>();
            overflow_->items.resize(count);
            overflow_->values.resize(count);
            items_ = overflow_->items.data();
            values_ = overflow_->values.data();
        }
    }
    TCallFrame(const TCallFrame&) = delete;
    TCallFrame& operator=(const TCallFrame&) = delete;
    ~TCallFrame() {
        for (int i = 0; i < inlineSlots_; ++i) InlineSlot(i)->~TSlot();
    }

    // Argument i is the node itself (VAR and FUNC parameters).
    void SetNode(size_t i, TExpr* node) noexcept {
        items_[i] = node;
        values_[i] = nullptr;
    }
    // Argument i is a value that a plain node already holds.
    void SetHeld(size_t i, TExpr* node, const fw::Variant& value) noexcept {
        items_[i] = node;
        values_[i] = &value;
    }
    // Argument i is a new slot; the caller evaluates into its value.
    fw::Variant& SetSlot(size_t i) {
        TSlot* slot;
        if (inlineSlots_ < kInlineSlots) {
            slot = new (&slotStorage_[static_cast<size_t>(inlineSlots_) * sizeof(TSlot)]) TSlot();
            ++inlineSlots_;
        } else {
            if (!overflow_) overflow_ = std::make_unique<TOverflow>();
            overflow_->slots.push_back(std::make_unique<TSlot>());
            slot = overflow_->slots.back().get();
        }
        if constexpr (kNodes)
            items_[i] = slot;
        else
            items_[i] = nullptr;
        values_[i] = &slot->Value;
        return slot->Value;
    }
    TArgs View() const noexcept { return TArgs(items_, values_, static_cast<int>(count_)); }

private:
    TSlot* InlineSlot(int i) noexcept {
        return std::launder(reinterpret_cast<TSlot*>(&slotStorage_[static_cast<size_t>(i) * sizeof(TSlot)]));
    }

    TExpr** items_;
    const fw::Variant** values_;
    size_t count_;
    int inlineSlots_ = 0;
    TExpr* inlineItems_[kInlineArgs];
    const fw::Variant* inlineValues_[kInlineArgs];
    alignas(TSlot) unsigned char slotStorage_[kInlineSlots * sizeof(TSlot)];
    // Long argument lists and many by-value arguments spill to the heap.
    struct TOverflow {
        std::vector<TExpr*> items;
        std::vector<const fw::Variant*> values;
        std::vector<std::unique_ptr<TSlot>> slots;
    };
    std::unique_ptr<TOverflow> overflow_;
};

// The type a node reports, without a virtual call for the common kinds. An
// element's query evaluates its index, cached for the access that follows.
inline TArgType TypeOf(TExpr* node) {
    switch (node->Kind()) {
        case TExprKind::Var: return VT2AT(static_cast<TVarExpr*>(node)->Variable->Value.Type()) | atVar;
        case TExprKind::Func: return static_cast<TFuncExpr*>(node)->ResType;
        case TExprKind::Const: return VT2AT(static_cast<TConstExpr*>(node)->Value.Type());
        case TExprKind::Array: return static_cast<TArrayExpr*>(node)->EvalIndexAndType();
        default: return node->GetResType();
    }
}

// Nodes whose type query and evaluation run no code of their own.
inline bool IsPlain(const TExpr* node) noexcept {
    return node->Kind() == TExprKind::Var || node->Kind() == TExprKind::Const;
}

}  // namespace

template <typename TSlot>
void TFunction::Call(std::span<const std::unique_ptr<TExpr>> args, fw::Variant& result) {
    const size_t count = args.size();
    TCallFrame<TSlot> frame(count);
    constexpr bool kNodes = TCallFrame<TSlot>::kNodes;
    // A built-in may be handed a variable's own value instead of a copy only
    // when no argument runs code: a later argument's evaluation, or the
    // body's access to an element (whose index is evaluated again), could
    // change the variable before the body reads the value. A constant's
    // value never changes.
    bool allPlain = !kNodes;
    if constexpr (!kNodes)
        for (size_t i = 0; i < count && allPlain; ++i) allPlain = IsPlain(args[i].get());

    TArgType t = Params[0];
    for (size_t i = 0; i < count; ++i) {
        if (i < static_cast<size_t>(ParamCount))
            t = Params[i];
        else if (t == atVoid)
            throw ERTE(FmtLoadStr(rteTooMuchArguments, {Name}));
        TExpr* node = args[i].get();
        const TArgType a = TypeOf(node);
        if ((a & t) == 0)
            throw ERTE(FmtLoadStr(rteWrongType, {Name, AT2STR(t), AT2STR(a), static_cast<int>(i) + 1}));
        if (t & atVar) {
            if (!node->IsVarNode()) throw ERTE(FmtLoadStr(rteVariableExpected, {Name, static_cast<int>(i) + 1}));
            frame.SetNode(i, node);
        } else if (t & atFunc) {
            if (!node->IsFuncNode()) throw ERTE(FmtLoadStr(rteFunctionExpected, {Name, static_cast<int>(i) + 1}));
            frame.SetNode(i, node);
        } else if (!kNodes && node->Kind() == TExprKind::Const) {
            frame.SetHeld(i, node, static_cast<TConstExpr*>(node)->Value);
        } else if (allPlain) {
            auto* var = static_cast<TVarExpr*>(node);
            const fw::Variant& value = var->Variable->Value;
            if (value.IsEmpty()) throw ERuntimeError(FmtLoadStr(rteVariableUndefined, {var->Name()}), var->Position);
            frame.SetHeld(i, node, value);
        } else {
            // EvalNode's dispatch, with the access that follows an element's
            // query; one slot taken before it, so that SetSlot stays inline.
            fw::Variant& slot = frame.SetSlot(i);
            if (node->Kind() == TExprKind::Func)
                static_cast<TFuncExpr*>(node)->Eval(slot);
            else if (node->Kind() == TExprKind::Array)
                static_cast<TArrayExpr*>(node)->EvalQueried(slot);
            else
                node->Eval(slot);
        }
        if (!(t & atOpen)) t = atVoid;
    }
    // Weaker than it looks, on purpose: every argument for a parameter that
    // is not OPEN has turned t into VOID, so this fires only for a call
    // without arguments whose first parameter is neither OPEN nor VOID. A
    // call with fewer arguments than parameters reaches the body, which is
    // how INC and DEC take their optional amount; a body that reads a
    // missing argument fails there instead (TArgs::Missing).
    if (count < static_cast<size_t>(ParamCount) && !(t & atOpen) && t != atVoid)
        throw ERTE(FmtLoadStr(rteTooLessArguments, {Name}));

    result.Clear();
    Evaluate(frame.View(), result);
    const TArgType r = VT2AT(result.Type());
    if ((ResType & r) == 0) throw ERTE(FmtLoadStr(rteWrongResultType, {Name, AT2STR(r), AT2STR(ResType)}));
}

// Host functions get constant nodes, whose frame is several times larger;
// kept out of line so that the built-ins' frames stay small when the call
// node inlines the protocol. Only host functions take nodes for by-value
// arguments, so this is where a host call returns.
[[gnu::noinline]] void TFunction::CallWithNodes(std::span<const std::unique_ptr<TExpr>> args, fw::Variant& result) {
    Call<TConstExpr>(args, result);
    AfterHostCall();
}

void TFunction::Eval(std::span<const std::unique_ptr<TExpr>> args, fw::Variant& result) {
    if (ValueArgs)
        Call<TValueSlot>(args, result);
    else
        CallWithNodes(args, result);
    eval::AfterCall();
}

}  // namespace Script
