// The call protocol: the interpreter's inner loop. Every statement and
// operator goes through TFunction::Eval, so it avoids heap allocation for
// calls with few arguments: the argument list and the constant nodes for
// by-value arguments live in an inline frame on the stack.

#include <algorithm>
#include <new>

#include "components/Funcs.h"
#include "components/ScriptComponent.h"
#include "core/Function.h"
#include "core/Guard.h"
#include "errors/ScriptExceptions.h"
#include "framework/Application.h"

namespace Script {

namespace {

// The argument list of one call and the constant nodes made for it; both are
// released when the call returns or fails.
class TCallFrame {
public:
    // Pointers are cheap, so FOR's five arguments fit; constant nodes are
    // made only for by-value arguments, of which calls rarely have more.
    static constexpr size_t kInlineArgs = 8;
    static constexpr int kInlineConsts = 4;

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
        for (int i = 0; i < inlineConsts_; ++i) InlineConst(i)->~TConstExpr();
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
    // Argument i is a new constant node; the caller evaluates into its value.
    fw::Variant& SetConst(size_t i) {
        TConstExpr* node;
        if (inlineConsts_ < kInlineConsts) {
            node = new (&constStorage_[static_cast<size_t>(inlineConsts_) * sizeof(TConstExpr)]) TConstExpr();
            ++inlineConsts_;
        } else {
            if (!overflow_) overflow_ = std::make_unique<TOverflow>();
            overflow_->consts.push_back(std::make_unique<TConstExpr>());
            node = overflow_->consts.back().get();
        }
        items_[i] = node;
        values_[i] = &node->Value;
        return node->Value;
    }
    TArgs View() const noexcept { return TArgs(items_, values_, static_cast<int>(count_)); }

private:
    TConstExpr* InlineConst(int i) noexcept {
        return std::launder(
            reinterpret_cast<TConstExpr*>(&constStorage_[static_cast<size_t>(i) * sizeof(TConstExpr)]));
    }

    TExpr** items_;
    const fw::Variant** values_;
    size_t count_;
    int inlineConsts_ = 0;
    TExpr* inlineItems_[kInlineArgs];
    const fw::Variant* inlineValues_[kInlineArgs];
    alignas(TConstExpr) unsigned char constStorage_[kInlineConsts * sizeof(TConstExpr)];
    // Long argument lists and many by-value arguments spill to the heap.
    struct TOverflow {
        std::vector<TExpr*> items;
        std::vector<const fw::Variant*> values;
        std::vector<std::unique_ptr<TConstExpr>> consts;
    };
    std::unique_ptr<TOverflow> overflow_;
};

// The type a node reports, without a virtual call for the common kinds.
inline TArgType TypeOf(TExpr* node) {
    switch (node->Kind()) {
        case TExprKind::Var: return VT2AT(static_cast<TVarExpr*>(node)->Variable->Value.Type()) | atVar;
        case TExprKind::Func: return static_cast<TFuncExpr*>(node)->ResType;
        case TExprKind::Const: return VT2AT(static_cast<TConstExpr*>(node)->Value.Type());
        default: return node->GetResType();
    }
}

// Nodes whose type query and evaluation run no code of their own.
inline bool IsPlain(const TExpr* node) noexcept {
    return node->Kind() == TExprKind::Var || node->Kind() == TExprKind::Const;
}

}  // namespace

void TFunction::Eval(std::span<const std::unique_ptr<TExpr>> args, fw::Variant& result) {
    {
        const size_t count = args.size();
        TCallFrame frame(count);
        // From here to the end every argument is plain, so nothing evaluated
        // after argument i can change a value it holds: a plain argument from
        // here on may be handed over without a copy.
        size_t plainFrom = count;
        if (ValueArgs)
            while (plainFrom > 0 && IsPlain(args[plainFrom - 1].get())) --plainFrom;
        else
            plainFrom = static_cast<size_t>(-1);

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
                if (!node->IsVarNode())
                    throw ERTE(FmtLoadStr(rteVariableExpected, {Name, static_cast<int>(i) + 1}));
                frame.SetNode(i, node);
            } else if (t & atFunc) {
                if (!node->IsFuncNode())
                    throw ERTE(FmtLoadStr(rteFunctionExpected, {Name, static_cast<int>(i) + 1}));
                frame.SetNode(i, node);
            } else if (i >= plainFrom && node->Kind() == TExprKind::Const) {
                frame.SetHeld(i, node, static_cast<TConstExpr*>(node)->Value);
            } else if (i >= plainFrom) {
                auto* var = static_cast<TVarExpr*>(node);
                const fw::Variant& value = var->Variable->Value;
                if (value.IsEmpty())
                    throw ERuntimeError(FmtLoadStr(rteVariableUndefined, {var->Name}), var->Position);
                frame.SetHeld(i, node, value);
            } else {
                node->Eval(frame.SetConst(i));
            }
            if (!(t & atOpen)) t = atVoid;
        }
        if (count < static_cast<size_t>(ParamCount) && !(t & atOpen) && t != atVoid)
            throw ERTE(FmtLoadStr(rteTooLessArguments, {Name}));

        result.Clear();
        Evaluate(frame.View(), result);
        const TArgType r = VT2AT(result.Type());
        if ((ResType & r) == 0)
            throw ERTE(FmtLoadStr(rteWrongResultType, {Name, AT2STR(r), AT2STR(ResType)}));
    }
    fw::Application().ProcessMessages();
}

TFuncExpr::TFuncExpr(TScript* script, const std::string& name, int32_t pos)
    : TExpr(TExprKind::Func, name, pos) {
    TFuncs* library = script ? script->Functions() : nullptr;
    if (library) Function = library->GetFunctionShared(Name);
    if (!Function) throw ESyntaxError(FmtLoadStr(rteFunctionUndefined, {Name}), pos);
    ResType = Function->ResType;
}

TFuncExpr::TFuncExpr(std::shared_ptr<TFunction> function, int32_t pos)
    : TExpr(TExprKind::Func, function ? function->Name : std::string(), pos),
      Function(std::move(function)) {
    if (!Function) throw ESyntaxError(FmtLoadStr(rteFunctionUndefined, {Name}), pos);
    ResType = Function->ResType;
}

TFuncExpr::~TFuncExpr() = default;

void TFuncExpr::Eval(fw::Variant& result) {
    GuardedAt(Position, [&] { Function->Eval(Args, result); });
}

void TFuncExpr::AddArg(std::unique_ptr<TExpr> arg) {
    if (!arg) return;
    height_ = std::max(height_, arg->Height() + 1);
    Args.push_back(std::move(arg));
}

}  // namespace Script
