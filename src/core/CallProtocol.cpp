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
    static constexpr int kInline = 4;

    explicit TCallFrame(size_t count) {
        if (count > kInline) {
            heapArgs_.reserve(count);
            heapConsts_.reserve(count);
        }
    }
    TCallFrame(const TCallFrame&) = delete;
    TCallFrame& operator=(const TCallFrame&) = delete;
    ~TCallFrame() {
        for (int i = 0; i < inlineConsts_; ++i) InlineConst(i)->~TConstExpr();
    }

    void Add(TExpr* node) {
        if (heapArgs_.capacity()) heapArgs_.push_back(node);
        else inlineArgs_[count_] = node;
        ++count_;
    }
    // A new empty constant node, appended to the list.
    TConstExpr& AddConst() {
        TConstExpr* node;
        if (heapArgs_.capacity()) {
            heapConsts_.push_back(std::make_unique<TConstExpr>());
            node = heapConsts_.back().get();
        } else {
            node = new (&constStorage_[inlineConsts_ * sizeof(TConstExpr)]) TConstExpr();
            ++inlineConsts_;
        }
        Add(node);
        return *node;
    }
    TArgs View() const noexcept {
        return TArgs(heapArgs_.capacity() ? heapArgs_.data() : inlineArgs_, count_);
    }

private:
    TConstExpr* InlineConst(int i) noexcept {
        return std::launder(reinterpret_cast<TConstExpr*>(&constStorage_[i * sizeof(TConstExpr)]));
    }

    int count_ = 0;
    int inlineConsts_ = 0;
    TExpr* inlineArgs_[kInline];
    alignas(TConstExpr) unsigned char constStorage_[kInline * sizeof(TConstExpr)];
    std::vector<TExpr*> heapArgs_;
    std::vector<std::unique_ptr<TConstExpr>> heapConsts_;
};

}  // namespace

void TFunction::Eval(std::span<const std::unique_ptr<TExpr>> args, fw::Variant& result) {
    {
        const size_t count = args.size();
        TCallFrame frame(count);
        TArgType t = Params[0];
        for (size_t i = 0; i < count; ++i) {
            if (i < static_cast<size_t>(ParamCount))
                t = Params[i];
            else if (t == atVoid)
                throw ERTE(FmtLoadStr(rteTooMuchArguments, {Name}));
            TExpr* node = args[i].get();
            const TArgType a = node->GetResType();
            const int number = static_cast<int>(i) + 1;
            if ((a & t) == 0)
                throw ERTE(FmtLoadStr(rteWrongType, {Name, AT2STR(t), AT2STR(a), number}));
            if (t & atVar) {
                if (!node->IsVarNode()) throw ERTE(FmtLoadStr(rteVariableExpected, {Name, number}));
                frame.Add(node);
            } else if (t & atFunc) {
                if (!node->IsFuncNode()) throw ERTE(FmtLoadStr(rteFunctionExpected, {Name, number}));
                frame.Add(node);
            } else {
                node->Eval(frame.AddConst().Value);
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
