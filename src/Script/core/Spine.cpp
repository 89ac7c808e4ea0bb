#include "Script/core/Spine.h"

#include <utility>
#include <vector>

#include "Script/core/Evaluator.h"
#include "Script/core/Function.h"
#include "Script/core/Guard.h"

namespace Script::eval {

namespace {

// The value below a spine node, handed to it through its first argument's
// Eval: the protocol evaluates that argument before anything else that runs
// code, so the node of the first argument answers once with the value and
// then has its own evaluator back.
struct TGiven {
    fw::Variant* value;
    TFuncExpr::TPlan own;
};
thread_local TGiven* tGiven = nullptr;

void GivenPlan(TFuncExpr& node, fw::Variant& result) {
    TGiven& given = *tGiven;
    TPlanAccess::Set(node, given.own);
    result = std::move(*given.value);
}

// Runs the call protocol on a spine node, its first argument answering with
// the value below.
void EvalAbove(TFuncExpr& node, fw::Variant& below, fw::Variant& result) {
    auto& child = static_cast<TFuncExpr&>(*node.Args[0]);
    TGiven given{&below, TPlanAccess::Get(child)};
    TGiven* const outer = std::exchange(tGiven, &given);
    TPlanAccess::Set(child, &GivenPlan);
    struct Restore {
        TGiven& given;
        TGiven* outer;
        TFuncExpr& child;
        ~Restore() {
            if (TPlanAccess::Get(child) == &GivenPlan) TPlanAccess::Set(child, given.own);
            tGiven = outer;
        }
    } restore{given, outer, child};
    ReferencePlan(node, result);
}

// The spine nodes being evaluated on this thread, innermost spine last;
// kept between evaluations so that a loop over a long chain allocates once.
thread_local std::vector<TFuncExpr*> tSpine;

}  // namespace

bool EvaluatesSpine(const TFuncExpr& node) noexcept {
    if (node.Args.empty() || !node.Args[0]->IsFuncNode() || node.Args[0]->Height() < kTallSpine) return false;
    const TFunction& function = *node.Function;
    if (function.ParamCount < 1) return false;
    const TArgType t = function.Params[0];
    return (t & (atVar | atFunc)) == 0 && SettledChecksPass(node, 0, t);
}

void SpinePlan(TFuncExpr& top, fw::Variant& result) {
    const size_t base = tSpine.size();
    struct Pop {
        size_t base;
        ~Pop() { tSpine.resize(base); }
    } pop{base};
    TFuncExpr* bottom = nullptr;
    GuardedAt(top.Position, [&] {
        TFuncExpr* node = &top;
        for (;;) {
            tSpine.push_back(node);
            auto* below = static_cast<TFuncExpr*>(node->Args[0].get());
            ChooseOnly(*below);
            if (TPlanAccess::Get(*below) != &SpinePlan) {
                bottom = below;
                break;
            }
            node = below;
        }
    });
    fw::Variant value, next;
    EvalCall(*bottom, value);
    for (size_t i = tSpine.size(); i-- > base;) {
        EvalAbove(*tSpine[i], value, next);
        std::swap(value, next);
    }
    result = std::move(value);
}

}  // namespace Script::eval
