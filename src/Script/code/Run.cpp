// The dispatch loop of the flat code (Code.h has the words it uses), and
// FOR's evaluator that runs it.

#include <cmath>
#include <new>

#include "Script/code/Code.h"
#include "Script/core/Evaluator.h"
#include "Script/core/ForLoop.h"
#include "Script/core/Guard.h"
#include "Script/core/Limits.h"
#include "Script/framework/IntWrap.h"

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

// Only Integers and Doubles are computed here; every other kind falls back.
inline bool Number(const Variant& v) noexcept { return v.Type() == fw::varInteger || v.Type() == fw::varDouble; }
inline double AsDouble(const Variant& v) noexcept {
    return v.Type() == fw::varInteger ? static_cast<double>(v.IntValue()) : v.DoubleValue();
}

// An operator's value into its scratch slot, which holds inline values only.
inline void PutInt(Arith, Variant* out, int32_t value) noexcept { out->AssignInline(Variant::FromInt(value)); }
inline void PutInt(Compare, Variant* out, bool value) noexcept { out->AssignInline(Variant::FromBool(value)); }
// False where the tree's operator would not give the value: a Double that
// is not finite (the body's overflow or NaN), a comparison with NaN.
inline bool PutDouble(Arith, Variant* out, double, double, double value) noexcept {
    // value - value is 0 for a finite value, NaN for an infinity or NaN.
    const double zero = value - value;
    if (zero != zero) return false;
    out->AssignInline(Variant::FromDouble(value));
    return true;
}
inline bool PutDouble(Compare, Variant* out, double x, double y, bool value) noexcept {
    if (std::isnan(x) || std::isnan(y)) return false;
    out->AssignInline(Variant::FromBool(value));
    return true;
}

}  // namespace

void TCode::Run() {
    TInstr* const base = instrs_.data();
    TInstr* ip = base;
    // A statement's value where its node runs it: dropped, as BEGIN drops it.
    Variant slot;

#if SCRIPT_CODE_GOTO
    static const void* const kLabels[kOpCount] = {
#define SCRIPT_CODE_OPERATOR_LABELS(name, symbol, kind, intBody, doubleBody) &&op_##name, &&op_##name##_II, &&op_##name##_DD,
        SCRIPT_CODE_OPERATORS(SCRIPT_CODE_OPERATOR_LABELS)
#undef SCRIPT_CODE_OPERATOR_LABELS
#define SCRIPT_CODE_STATEMENT_LABELS(name, operands) &&op_##name,
        SCRIPT_CODE_STATEMENTS(SCRIPT_CODE_STATEMENT_LABELS)
#undef SCRIPT_CODE_STATEMENT_LABELS
    };
#define DISPATCH() goto* kLabels[static_cast<int>(ip->op)]
#define CASE(name) op_##name:
#else
#define DISPATCH() goto dispatch
#define CASE(name) case TOp::name:
#endif
#define NEXT()     \
    do {           \
        ++ip;      \
        DISPATCH(); \
    } while (0)

#if SCRIPT_CODE_GOTO
    DISPATCH();
#else
dispatch:
    switch (ip->op) {
#endif

// NAME takes whatever kinds come: two Integers or two Doubles quicken it,
// an Integer and a Double are computed as Doubles, anything else falls back.
// NAME_II and NAME_DD undo the quickening where their kinds do not come.
#define SCRIPT_CODE_OPERATOR_CASES(name, symbol, kind, intBody, doubleBody)                         \
    CASE(name) {                                                                                    \
        const Variant& l = *ip->a;                                                                  \
        const Variant& r = *ip->b;                                                                  \
        if (l.Type() == fw::varInteger && r.Type() == fw::varInteger) {                             \
            ip->op = TOp::name##_II;                                                                \
            goto name##_ints;                                                                       \
        }                                                                                           \
        if (l.Type() == fw::varDouble && r.Type() == fw::varDouble) {                               \
            ip->op = TOp::name##_DD;                                                                \
            goto name##_doubles;                                                                    \
        }                                                                                           \
        if (!Number(l) || !Number(r)) goto fallback;                                                \
        {                                                                                           \
            const double x = AsDouble(l), y = AsDouble(r);                                          \
            if (!PutDouble(kind{}, ip->out, x, y, doubleBody)) goto fallback;                       \
        }                                                                                           \
        NEXT();                                                                                     \
    }                                                                                               \
    CASE(name##_II) {                                                                               \
        if (ip->a->Type() != fw::varInteger || ip->b->Type() != fw::varInteger) [[unlikely]] {      \
            ip->op = TOp::name;                                                                     \
            DISPATCH();                                                                             \
        }                                                                                           \
    name##_ints : {                                                                                 \
        const int32_t x = ip->a->IntValue(), y = ip->b->IntValue();                                 \
        PutInt(kind{}, ip->out, intBody);                                                           \
    }                                                                                               \
        NEXT();                                                                                     \
    }                                                                                               \
    CASE(name##_DD) {                                                                               \
        if (ip->a->Type() != fw::varDouble || ip->b->Type() != fw::varDouble) [[unlikely]] {        \
            ip->op = TOp::name;                                                                     \
            DISPATCH();                                                                             \
        }                                                                                           \
    name##_doubles : {                                                                              \
        const double x = ip->a->DoubleValue(), y = ip->b->DoubleValue();                            \
        if (!PutDouble(kind{}, ip->out, x, y, doubleBody)) [[unlikely]]                             \
            goto fallback;                                                                          \
    }                                                                                               \
        NEXT();                                                                                     \
    }
    SCRIPT_CODE_OPERATORS(SCRIPT_CODE_OPERATOR_CASES)
#undef SCRIPT_CODE_OPERATOR_CASES

    CASE(STORE) {
        // The kind rule: a variable that holds a value takes only values of
        // its kind; an inline value over an inline one needs no release.
        Variant& variable = *ip->out;
        const Variant& value = *ip->a;
        if (!value.IsInline() || value.IsEmpty() || (variable.Type() != value.Type() && !variable.IsEmpty()))
            goto fallback;
        if (!CountQuietCalls(ip->calls)) [[unlikely]]
            goto fallback;
        variable.AssignInline(value);
        NEXT();
    }
    CASE(BRANCH) {
        if (!CountQuietCalls(ip->calls)) [[unlikely]]
            goto fallback;
        if (ip->a->BoolValue()) NEXT();
        ip = base + ip->target;
        DISPATCH();
    }
    CASE(JUMP) {
        ip = base + ip->target;
        DISPATCH();
    }
    CASE(COMPLETE) {
        // BEGIN's or IF's own call, under its guard where it pumps or
        // reaches a checkpoint, as the tree completes it.
        if (!CountQuietCalls(1)) [[unlikely]] {
            const int32_t position = ip->node->Position;
            GuardedAt(position, [] { eval::AfterCall(); });
        }
        NEXT();
    }
    CASE(EVAL) {
        eval::EvalCall(*ip->node, slot);
        slot.Clear();
        NEXT();
    }
    CASE(FOR) {
        RunForWith(*ip->node, slot, *ip->code);
        slot.Clear();
        NEXT();
    }
    CASE(END) { return; }

#if !SCRIPT_CODE_GOTO
    }
#endif

fallback:
    // The statement from its start, through its node: nothing before its
    // commit has changed anything.
    {
        const int32_t resume = ip->resume;
        eval::EvalCall(*ip->statement, slot);
        slot.Clear();
        ip = base + resume;
    }
    DISPATCH();

#undef NEXT
#undef CASE
#undef DISPATCH
}

namespace {

// The passes of FOR, its statements run by the code while no tree has been
// edited since it was made, else by their nodes, as the tree runs them.
void RunLoop(TFuncExpr& loop, fw::Variant& result, TCode* code) {
    GuardedAt(loop.Position, [&] {
        const auto [s, e, d] = TakeForLimits(loop);
        result.Clear();
        auto& control = *static_cast<TVarExpr*>(loop.Args[0].get());
        fw::Variant scratch;
        RunForLoop(control, s, e, d, [&] {
            if (code && code->MadeAt() == TreeEdits()) [[likely]]
                return code->Run();
            for (size_t i = 4; i < loop.Args.size(); ++i) {
                scratch.Clear();
                eval::EvalCall(*static_cast<TFuncExpr*>(loop.Args[i].get()), scratch);
            }
        });
        eval::AfterCall();
    });
}

}  // namespace

void RunForWith(TFuncExpr& loop, fw::Variant& result, TCode& code) { RunLoop(loop, result, &code); }

void RunFor(TFuncExpr& loop, fw::Variant& result, TClassify classify) {
    std::shared_ptr<void> kept = loop.KeptCode();
    auto* code = static_cast<TCode*>(kept.get());
    if (!code || code->MadeAt() != TreeEdits()) [[unlikely]] {
        // Code that cannot be made for want of memory leaves the loop to
        // the tree.
        try {
            std::shared_ptr<TCode> made = TCode::ForBody(loop, classify);
            code = made.get();
            kept = made;
            loop.KeepCode(std::move(made));
        } catch (const std::bad_alloc&) {
            code = nullptr;
        }
    }
    RunLoop(loop, result, code);
}

}  // namespace Script::code
