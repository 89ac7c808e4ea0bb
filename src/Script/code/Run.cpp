// The dispatch loop of the flat code (Code.h has the words it uses), and
// FOR's evaluator that runs it.

#include <cmath>
#include <new>

#include "Script/code/Code.h"
#include "Script/code/Rules.h"
#include "Script/core/Evaluator.h"
#include "Script/core/ForLoop.h"
#include "Script/core/Guard.h"
#include "Script/core/Limits.h"
#include "Script/framework/IntWrap.h"
#include "Script/framework/VariantOps.h"

// Computed goto where the compiler has it: each operation jumps to the next
// one's body from its own end, which predicts better than one shared switch.
#if defined(__GNUC__)
#define SCRIPT_CODE_GOTO 1
// Labels as values are the extension this file is for.
#pragma GCC diagnostic ignored "-Wpedantic"
#else
#define SCRIPT_CODE_GOTO 0
#endif

namespace Script::code {

namespace {

using fw::Variant;

// The number a slot of a known kind holds, as it holds it.
template <fw::TVarType Kind>
inline auto ValueOf(const Variant& v) noexcept {
    if constexpr (Kind == fw::varDouble)
        return v.DoubleValue();
    else
        return v.IntValue();
}
// The same as a Double.
template <fw::TVarType Kind>
inline double NumberOf(const Variant& v) noexcept {
    return static_cast<double>(ValueOf<Kind>(v));
}

// An effect-free built-in's body on values, with the protocol's check of
// its result: false, with no effect but the result slot's, where it fails
// or gives a value the slot holds not inline (the compiler takes only
// built-ins that declare Booleans and numbers). Out of line: the bodies'
// failures are caught here.
[[gnu::noinline]] bool CallBody(TFuncExpr& call, const Variant* const* values, int32_t count,
                                Variant& out) noexcept {
    TExpr* const items[8] = {};
    try {
        eval::RunBody(*call.Function, TArgs(items, values, count), out);
    } catch (...) {
        out.Clear();
        return false;
    }
    return out.IsInline();
}

// Two completions one by one, each under its own guard, as the tree makes
// them; out of line, as they are rare (and so the dispatch loop keeps its
// registers).
[[gnu::noinline]] void CompleteBoth(const TFuncExpr& first, const TFuncExpr& second) {
    GuardedAt(first.Position, [] { eval::AfterCall(); });
    GuardedAt(second.Position, [] { eval::AfterCall(); });
}

// A condition's truth where its node gave it: what the tree's loops take.
inline bool Truth(const Variant& v) { return v.Type() == fw::varBoolean ? v.BoolValue() : fw::VarToBool(v); }

}  // namespace

bool TCode::Run(const TPasses& passes) {
    TInstr* const base = instrs_.data();
    TInstr* ip = base;
    // A statement's value where its node runs it: dropped, as BEGIN drops it.
    Variant slot;
    // The countdown, in a register until something outside the code could
    // read or count it (GiveBackCountdown before, TakeCountdown after).
    int32_t left = TakeCountdown();
    // Whether the tree has been edited since the code was made: only what
    // runs outside the code can edit it, and the pass then ends here. A
    // fallback or a pump looks at once; code whose statements run nodes
    // every pass looks once a pass, at LOOP_W.
    bool stale = false;
    bool suited = true;
    const int32_t step = passes.step;
    const int32_t low = passes.low;
    const uint32_t span = passes.span;

#if SCRIPT_CODE_GOTO
    static const void* const kLabels[kOpCount] = {
#define SCRIPT_CODE_VARIANT_LABEL(V, F, name) &&op_##name##V##F,
#define SCRIPT_CODE_FORM_LABELS(F, name, ...) SCRIPT_CODE_VARIANTS(SCRIPT_CODE_VARIANT_LABEL, F, name)
#define SCRIPT_CODE_OPERATOR_LABELS(name, symbol, kind, param, result, intBody, doubleBody) \
    SCRIPT_CODE_FORMS_##kind(SCRIPT_CODE_FORM_LABELS, name, symbol, kind, intBody, doubleBody)
        SCRIPT_CODE_OPERATORS(SCRIPT_CODE_OPERATOR_LABELS)
#undef SCRIPT_CODE_OPERATOR_LABELS
#undef SCRIPT_CODE_FORM_LABELS
#undef SCRIPT_CODE_VARIANT_LABEL
#define SCRIPT_CODE_STATEMENT_LABELS(name, operands) &&op_##name,
        SCRIPT_CODE_STATEMENTS(SCRIPT_CODE_STATEMENT_LABELS)
#undef SCRIPT_CODE_STATEMENT_LABELS
    };
    // Each instruction carries its operation's label (direct threading): a
    // dispatch is one load and a jump. Set once, then as an operation
    // rewrites itself.
    if (!threaded_) [[unlikely]] {
        for (TInstr& instr : instrs_) instr.label = kLabels[static_cast<int>(instr.op)];
        threaded_ = true;
    }
#define DISPATCH() goto* ip->label
#define CASE(name) op_##name:
#define BECOME(to)                                      \
    do {                                                \
        ip->op = (to);                                  \
        ip->label = kLabels[static_cast<int>(ip->op)];  \
    } while (0)
#else
#define DISPATCH() goto dispatch
#define CASE(name) case TOp::name:
#define BECOME(to) (ip->op = (to))
#endif
#define NEXT()      \
    do {            \
        ++ip;       \
        DISPATCH(); \
    } while (0)
// A commit's calls, counted off the register where none of them reaches the
// countdown's end and no stop is requested; else the statement falls back,
// nothing counted.
#define COUNT(n)                                                            \
    do {                                                                    \
        const int32_t calls_ = (n);                                         \
        if (left - calls_ <= 0 || StopRequested()) [[unlikely]] goto fallback; \
        left -= calls_;                                                     \
    } while (0)
// Around anything that runs outside the code.
#define LEAVE() GiveBackCountdown(left)
#define REENTER() left = TakeCountdown()
#define REENTER_RARELY()                         \
    do {                                         \
        left = TakeCountdown();                  \
        stale = stale || madeAt_ != TreeEdits(); \
    } while (0)

// The completion of a BEGIN's, IF's, WHILE's or REPEAT's own call, under
// its guard where it pumps or reaches a checkpoint, as the tree completes it.
#define COMPLETE_NODE()                                           \
    do {                                                          \
        if (left - 1 <= 0 || StopRequested()) [[unlikely]] {      \
            LEAVE();                                              \
            const int32_t position_ = ip->node->Position;         \
            GuardedAt(position_, [] { eval::AfterCall(); });      \
            REENTER_RARELY();                                     \
        } else {                                                  \
            --left;                                               \
        }                                                         \
    } while (0)

// How each form of an operator ends with its value v: into scratch; into
// SET's variable, which takes it by the kind rule (a variable that holds a
// value takes only values of its kind); as IF's branch where false.
#define SCRIPT_CODE_FINISH(R, v) \
    R::Put(*ip->out, v);         \
    NEXT();
#define SCRIPT_CODE_FINISH_S(R, v)                                                 \
    {                                                                              \
        Variant& variable_ = *ip->out;                                             \
        if (variable_.Type() != R::kType && !variable_.IsEmpty()) [[unlikely]]     \
            goto fallback;                                                         \
        COUNT(ip->calls);                                                          \
        R::Put(variable_, v);                                                      \
        NEXT();                                                                    \
    }
#define SCRIPT_CODE_FINISH_B(R, v)   \
    {                                \
        const bool truth_ = v;       \
        COUNT(ip->calls);            \
        if (truth_) NEXT();          \
        ip = base + ip->target;      \
        DISPATCH();                  \
    }

#if SCRIPT_CODE_GOTO
    DISPATCH();
#else
dispatch:
    switch (ip->op) {
#endif

// NAME takes whatever kinds come: Integers and Doubles quicken it to the
// variant for their kinds, anything else falls back. Each variant undoes
// the quickening where its kinds do not come. Division takes no Doubles:
// its _DD, _ID and _DI, never made, are NAME's.
#define SCRIPT_CODE_INT_VARIANT(F, name, kind, intBody)                                                     \
    CASE(name##_II##F) {                                                                                  \
        if (ip->a->Type() != fw::varInteger || ip->b->Type() != fw::varInteger) [[unlikely]] {            \
            BECOME(TOp::name##F);                                                                         \
            DISPATCH();                                                                                   \
        }                                                                                                 \
    name##_II##F##_taken : {                                                                              \
        const int32_t x = ip->a->IntValue(), y = ip->b->IntValue();                                       \
        if (!TRules<kind>::IntFits(x, y)) [[unlikely]]                                                    \
            goto fallback;                                                                                \
        SCRIPT_CODE_FINISH##F(TRules<kind>::OfInts, (intBody))                                            \
    }                                                                                                     \
    }
#define SCRIPT_CODE_MIXED_VARIANT(V, F, name, kind, doubleBody, L, R)                                       \
    CASE(name##V##F) {                                                                                    \
        if (ip->a->Type() != fw::L || ip->b->Type() != fw::R) [[unlikely]] {                              \
            BECOME(TOp::name##F);                                                                         \
            DISPATCH();                                                                                   \
        }                                                                                                 \
    name##V##F##_taken : {                                                                                \
        const double x = NumberOf<fw::L>(*ip->a), y = NumberOf<fw::R>(*ip->b);                              \
        const auto v = doubleBody;                                                                        \
        if (!TRules<kind>::DoubleFits(x, y, v)) [[unlikely]]                                              \
            goto fallback;                                                                                \
        SCRIPT_CODE_FINISH##F(TRules<kind>::OfDoubles, v)                                                 \
    }                                                                                                     \
    }
#define SCRIPT_CODE_OPERATOR_FORM(F, name, symbol, kind, intBody, doubleBody)                    \
    CASE(name##F) {                                                                              \
        const fw::TVarType l = ip->a->Type(), r = ip->b->Type();                                 \
        if (l == fw::varInteger && r == fw::varInteger) {                                        \
            BECOME(TOp::name##_II##F);                                                           \
            goto name##_II##F##_taken;                                                           \
        }                                                                                        \
        if (l == fw::varDouble && r == fw::varDouble) {                                      \
            BECOME(TOp::name##_DD##F);                                                       \
            goto name##_DD##F##_taken;                                                       \
        }                                                                                    \
        if (l == fw::varInteger && r == fw::varDouble) {                                     \
            BECOME(TOp::name##_ID##F);                                                       \
            goto name##_ID##F##_taken;                                                       \
        }                                                                                    \
        if (l == fw::varDouble && r == fw::varInteger) {                                     \
            BECOME(TOp::name##_DI##F);                                                       \
            goto name##_DI##F##_taken;                                                       \
        }                                                                                    \
        goto unsuited;                                                                           \
    }                                                                                            \
    SCRIPT_CODE_INT_VARIANT(F, name, kind, intBody)                                              \
    SCRIPT_CODE_MIXED_VARIANT(_DD, F, name, kind, doubleBody, varDouble, varDouble)              \
    SCRIPT_CODE_MIXED_VARIANT(_ID, F, name, kind, doubleBody, varInteger, varDouble)             \
    SCRIPT_CODE_MIXED_VARIANT(_DI, F, name, kind, doubleBody, varDouble, varInteger)
// Division's Doubles variants: never made.
#define SCRIPT_CODE_DIVISION_FORM(F, name, symbol, kind, intBody, doubleBody)                   \
    CASE(name##F) {                                                                             \
        if (ip->a->Type() == fw::varInteger && ip->b->Type() == fw::varInteger) {               \
            BECOME(TOp::name##_II##F);                                                          \
            goto name##_II##F##_taken;                                                          \
        }                                                                                       \
        goto unsuited;                                                                          \
    }                                                                                           \
    CASE(name##_DD##F)                                                                          \
    CASE(name##_ID##F)                                                                          \
    CASE(name##_DI##F)                                                                          \
    SCRIPT_CODE_INT_VARIANT(F, name, kind, intBody)
// Logic and Not take Booleans only and do not quicken: their variants,
// never made, are NAME's.
#define SCRIPT_CODE_LOGIC_FORM(F, name, symbol, kind, intBody, doubleBody)                       \
    CASE(name##_II##F)                                                                         \
    CASE(name##_DD##F)                                                                         \
    CASE(name##_ID##F)                                                                         \
    CASE(name##_DI##F)                                                                         \
    CASE(name##F) {                                                                            \
        if (ip->a->Type() != fw::varBoolean || ip->b->Type() != fw::varBoolean) [[unlikely]]    \
            goto fallback;                                                                     \
        const bool x = ip->a->BoolValue(), y = ip->b->BoolValue();                             \
        SCRIPT_CODE_FINISH##F(TBoolValue, (intBody))                                           \
    }
#define SCRIPT_CODE_NOT_FORM(F, name, symbol, kind, intBody, doubleBody) \
    CASE(name##_II##F)                                                 \
    CASE(name##_DD##F)                                                 \
    CASE(name##_ID##F)                                                 \
    CASE(name##_DI##F)                                                 \
    CASE(name##F) {                                                    \
        if (ip->a->Type() != fw::varBoolean) [[unlikely]]              \
            goto fallback;                                             \
        const bool x = ip->a->BoolValue();                             \
        SCRIPT_CODE_FINISH##F(TBoolValue, (intBody))                   \
    }
// Neg quickens as the binary operators do, on its one operand.
#define SCRIPT_CODE_NEG_VARIANT(V, F, name, K, R, body)    \
    CASE(name##V##F) {                                     \
        if (ip->a->Type() != fw::K) [[unlikely]] {         \
            BECOME(TOp::name##F);                          \
            DISPATCH();                                    \
        }                                                  \
    name##V##F##_taken : {                                 \
        const auto x = ValueOf<fw::K>(*ip->a);             \
        SCRIPT_CODE_FINISH##F(R, (body))                   \
    }                                                      \
    }
#define SCRIPT_CODE_NEG_FORM(F, name, symbol, kind, intBody, doubleBody)           \
    CASE(name##_ID##F)                                                           \
    CASE(name##_DI##F)                                                           \
    CASE(name##F) {                                                              \
        if (ip->a->Type() == fw::varInteger) {                                   \
            BECOME(TOp::name##_II##F);                                           \
            goto name##_II##F##_taken;                                           \
        }                                                                        \
        if (ip->a->Type() != fw::varDouble) goto unsuited;                       \
        BECOME(TOp::name##_DD##F);                                               \
        goto name##_DD##F##_taken;                                               \
    }                                                                            \
    SCRIPT_CODE_NEG_VARIANT(_II, F, name, varInteger, TIntValue, intBody)        \
    SCRIPT_CODE_NEG_VARIANT(_DD, F, name, varDouble, TDoubleValue, doubleBody)
#define SCRIPT_CODE_CASES_Arith SCRIPT_CODE_OPERATOR_FORM
#define SCRIPT_CODE_CASES_Divide SCRIPT_CODE_OPERATOR_FORM
#define SCRIPT_CODE_CASES_Division SCRIPT_CODE_DIVISION_FORM
#define SCRIPT_CODE_CASES_Compare SCRIPT_CODE_OPERATOR_FORM
#define SCRIPT_CODE_CASES_Logic SCRIPT_CODE_LOGIC_FORM
#define SCRIPT_CODE_CASES_Not SCRIPT_CODE_NOT_FORM
#define SCRIPT_CODE_CASES_Neg SCRIPT_CODE_NEG_FORM
#define SCRIPT_CODE_OPERATOR_CASES(name, symbol, kind, param, result, intBody, doubleBody) \
    SCRIPT_CODE_FORMS_##kind(SCRIPT_CODE_CASES_##kind, name, symbol, kind, intBody, doubleBody)
    SCRIPT_CODE_OPERATORS(SCRIPT_CODE_OPERATOR_CASES)
#undef SCRIPT_CODE_OPERATOR_CASES
#undef SCRIPT_CODE_OPERATOR_FORM
#undef SCRIPT_CODE_MIXED_VARIANT
#undef SCRIPT_CODE_DIVISION_FORM
#undef SCRIPT_CODE_LOGIC_FORM
#undef SCRIPT_CODE_NOT_FORM
#undef SCRIPT_CODE_NEG_FORM
#undef SCRIPT_CODE_NEG_VARIANT
#undef SCRIPT_CODE_INT_VARIANT

    CASE(ELEM) {
        // The element's value, as the tree reads one at a plain index.
        const Variant& index = *ip->a;
        if (index.Type() != fw::varInteger || ip->element->CachedIndex != -1) [[unlikely]]
            goto fallback;
        const Variant* item = eval::ElementPlace(std::as_const(*ip->b), index.IntValue());
        if (!item || !item->IsInline() || item->IsEmpty()) [[unlikely]]
            goto fallback;
        ip->out->AssignInline(*item);
        NEXT();
    }
    CASE(STORE) {
        // The kind rule; an inline value over an inline one needs no release.
        Variant& variable = *ip->out;
        const Variant& value = *ip->a;
        if (!value.IsInline() || value.IsEmpty()) goto unsuited;
        if (variable.Type() != value.Type() && !variable.IsEmpty()) goto fallback;
        COUNT(ip->calls);
        variable.AssignInline(value);
        NEXT();
    }
    CASE(CALL) {
        // The protocol's checks of the arguments it takes in place, then
        // the body.
        const Variant* const* values = args_.data() + ip->args;
        const TArgType* kinds = kinds_.data() + ip->args;
        for (int32_t i = 0; i < ip->argc; ++i)
            if (kinds[i] != 0 && (values[i]->IsEmpty() || (VT2AT(values[i]->Type()) & kinds[i]) == 0)) [[unlikely]]
                goto fallback;
        if (!CallBody(*ip->node, values, ip->argc, *ip->out)) [[unlikely]]
            goto fallback;
        NEXT();
    }
    CASE(STORE_E) {
        // In place, as the tree's SET stores into an element it may.
        const Variant& index = *ip->a;
        const Variant& value = *ip->b;
        if (index.Type() != fw::varInteger || !value.IsInline() || value.IsEmpty() ||
            ip->element->CachedIndex != -1) [[unlikely]]
            goto fallback;
        Variant* item = eval::UnsharedItem(*ip->out, index.IntValue());
        if (!item || (item->Type() != value.Type() && !item->IsEmpty())) [[unlikely]]
            goto fallback;
        COUNT(ip->calls);
        item->AssignInline(value);
        NEXT();
    }
    CASE(BRANCH) {
        const Variant& truth = *ip->a;
        if (truth.Type() != fw::varBoolean) [[unlikely]]
            goto fallback;
        COUNT(ip->calls);
        if (truth.BoolValue()) NEXT();
        ip = base + ip->target;
        DISPATCH();
    }
    CASE(JUMP) {
        ip = base + ip->target;
        DISPATCH();
    }
    CASE(COMPLETE) {
        COMPLETE_NODE();
        NEXT();
    }
    CASE(COMPLETE_J) {
        COMPLETE_NODE();
        ip = base + ip->target;
        DISPATCH();
    }
    CASE(COMPLETE2_J) {
        if (left - 2 <= 0 || StopRequested()) [[unlikely]] {
            LEAVE();
            CompleteBoth(*ip->node, *ip->loop);
            REENTER_RARELY();
        } else {
            left -= 2;
        }
        ip = base + ip->target;
        DISPATCH();
    }
    CASE(EVAL) {
        LEAVE();
        eval::EvalCall(*ip->node, slot);
        slot.Clear();
        REENTER();
        NEXT();
    }
    CASE(FOR) {
        LEAVE();
        RunForWith(*ip->node, slot, *ip->code);
        slot.Clear();
        REENTER();
        NEXT();
    }
    CASE(LOOP_W) {
        stale = stale || madeAt_ != TreeEdits();
        goto loop;
    }
    CASE(LOOP_C) {
        COMPLETE_NODE();
        goto loop;
    }
    CASE(LOOP) {
    loop:
        // The next pass in place (what RunForLoop does after a pass) while
        // it stays in range; else the caller adds the step and tests.
        Variant& control = *ip->out;
        if (stale || control.Type() != fw::varInteger) [[unlikely]] {
            LEAVE();
            return suited;
        }
        const int32_t next = fw::WrapAdd(control.IntValue(), step);
        if (static_cast<uint32_t>(next) - static_cast<uint32_t>(low) > span) {
            LEAVE();
            return suited;
        }
        control.SetInt(next);
        ip = base;
        DISPATCH();
    }
    CASE(END) {
        LEAVE();
        return suited;
    }

#if !SCRIPT_CODE_GOTO
    }
#endif

unsuited:
    // Operands of kinds the code does not compute (Strings, say) mostly stay
    // so: the loop's other passes run through their nodes.
    suited = false;
    stale = true;
fallback:
    // The statement from its start, through its node: nothing before its
    // commit has changed anything. A loop's condition is taken by its node,
    // under the loop's guard as the tree's loop takes it, and branches.
    if (ip->fallback == TFallback::Condition) {
        const TInstr& at = *ip;
        LEAVE();
        bool truth = false;
        GuardedAt(at.loop->Position, [&] {
            eval::EvalCall(*at.statement, slot);
            truth = Truth(slot);
        });
        slot.Clear();
        REENTER_RARELY();
        ip = base + (truth ? at.resume : at.target);
    } else {
        const int32_t resume = ip->resume;
        LEAVE();
        eval::EvalCall(*ip->statement, slot);
        slot.Clear();
        REENTER_RARELY();
        ip = base + resume;
    }
    DISPATCH();

#undef REENTER_RARELY
#undef REENTER
#undef LEAVE
#undef COUNT
#undef SCRIPT_CODE_FINISH
#undef SCRIPT_CODE_FINISH_S
#undef SCRIPT_CODE_FINISH_B
#undef NEXT
#undef BECOME
#undef COMPLETE_NODE
#undef CASE
#undef DISPATCH
}

namespace {

// The passes of FOR, its statements run by the code while no tree has been
// edited since it was made and its operands are of kinds it computes, else
// by their nodes, as the tree runs them.
void RunPasses(TFuncExpr& loop, fw::Variant& result, TCode* code) {
    GuardedAt(loop.Position, [&] {
        const auto [s, e, d] = TakeForLimits(loop);
        result.Clear();
        auto& control = *static_cast<TVarExpr*>(loop.Args[0].get());
        fw::Variant scratch;
        // The range as RunForLoop tests a plain variable's value; LOOP runs
        // the passes over one in place.
        const int32_t low = d > 0 ? s : e;
        const TCode::TPasses passes{.step = d,
                                    .low = low,
                                    .span = static_cast<uint32_t>(d > 0 ? e : s) - static_cast<uint32_t>(low)};
        // One statement is taken once, as the tree's FOR takes it.
        TFuncExpr* const single = loop.Args.size() == 5 ? static_cast<TFuncExpr*>(loop.Args[4].get()) : nullptr;
        RunForLoop(control, s, e, d, [&]() __attribute__((always_inline)) {
            if (code && code->MadeAt() == TreeEdits()) [[likely]] {
                if (!code->Run(passes)) code = nullptr;
                return;
            }
            if (single) {
                scratch.Clear();
                return eval::EvalCall(*single, scratch);
            }
            for (size_t i = 4; i < loop.Args.size(); ++i) {
                scratch.Clear();
                eval::EvalCall(*static_cast<TFuncExpr*>(loop.Args[i].get()), scratch);
            }
        });
        eval::AfterCall();
    });
}

}  // namespace

void RunForWith(TFuncExpr& loop, fw::Variant& result, TCode& code) { RunPasses(loop, result, &code); }

namespace {

// The loop's code, made at its first run and again after an edit of the
// tree, held for the run; null where it cannot be made for want of memory,
// which leaves the loop to the tree.
std::shared_ptr<TCode> CodeOf(TFuncExpr& loop, std::unique_ptr<TCode> (*make)(TFuncExpr&, TClassify),
                              TClassify classify) {
    std::shared_ptr<void> kept = loop.KeptCode();
    if (kept && static_cast<TCode*>(kept.get())->MadeAt() == TreeEdits()) [[likely]]
        return std::static_pointer_cast<TCode>(kept);
    try {
        std::shared_ptr<TCode> made = make(loop, classify);
        loop.KeepCode(made);
        return made;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void RunFor(TFuncExpr& loop, fw::Variant& result, TClassify classify, TFuncExpr::TPlan tree) {
    const std::shared_ptr<TCode> code = CodeOf(loop, &TCode::ForBody, classify);
    if (!code || !code->Computes()) return tree(loop, result);
    RunPasses(loop, result, code.get());
}

void RunLoop(TFuncExpr& loop, fw::Variant& result, TClassify classify, TFuncExpr::TPlan tree) {
    const std::shared_ptr<TCode> code = CodeOf(loop, &TCode::LoopOf, classify);
    if (!code || !code->Computes()) return tree(loop, result);
    GuardedAt(loop.Position, [&] {
        result.Clear();
        code->Run(TCode::TPasses{});
    });
}

}  // namespace Script::code
