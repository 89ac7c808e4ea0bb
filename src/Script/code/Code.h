#pragma once
// The flat code: a loop's statements compiled from the tree into an array of
// instructions that one dispatch loop runs (Run.cpp), each operand a pointer
// to a value slot.
//
// Words the hot path uses, each with one meaning:
//   slot      a Variant an operand points at: a constant's value, a
//             variable's value, or scratch
//   scratch   slots private to the code, which hold an operator's value
//             until the statement that computes it commits
//   quiet     of calls: completing without a pump and without reaching a
//             checkpoint, so that counting them at once is counting them one
//             by one
//   countdown the run's count of calls to its next checkpoint or pump,
//             which the code holds in a register while it runs and gives
//             back before anything outside it runs (core/Limits.h,
//             TakeCountdown)
//   commit    the end of a statement's instructions, where its effect (a
//             store, a branch) is made and its completed calls are counted;
//             nothing before it changes anything a script or host can see
//   guard     a test before a commit that the statement's values are what
//             the code computes for (kinds, finite results, quiet calls)
//   fallback  what a failed guard does: the statement runs through its tree
//             node, from its start, so that every message, position, check
//             order, step and pump is the tree's; the code then goes on
//             after the statement
//   quicken   an operator rewriting itself in place to its form for the
//             kinds it last saw (Integers, Doubles); a guard of that form
//             undoes it
//   role      what a call node is to the compiler (an operator, SET, IF...),
//             which the built-ins tell it (builtins/CodeRoles.cpp)
//
// The tree stays the semantics: the compiler takes only nodes whose own
// evaluators the tree has chosen (never those of the reference protocol or a
// host's node), and each statement it does not know becomes an instruction
// that runs its node. A tree edited since the code was made (an argument
// added anywhere) makes it again.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Script/code/Operations.h"
#include "Script/code/Role.h"
#include "Script/core/Expr.h"
#include "Script/framework/Variant.h"

namespace Script::code {

// Each form of an operator row is its quickened variants
// (SCRIPT_CODE_VARIANTS), the forms in the order of SCRIPT_CODE_FORMS_:
// into scratch, _S, _B. StoreForm and BranchForm count on that order.
enum class TOp : uint8_t {
#define SCRIPT_CODE_VARIANT_OP(V, F, name) name##V##F,
#define SCRIPT_CODE_FORM_OPS(F, name, ...) SCRIPT_CODE_VARIANTS(SCRIPT_CODE_VARIANT_OP, F, name)
#define SCRIPT_CODE_OPERATOR_OPS(name, symbol, kind, param, result, intBody, doubleBody) \
    SCRIPT_CODE_FORMS_##kind(SCRIPT_CODE_FORM_OPS, name, symbol, kind, intBody, doubleBody)
    SCRIPT_CODE_OPERATORS(SCRIPT_CODE_OPERATOR_OPS)
#undef SCRIPT_CODE_OPERATOR_OPS
#undef SCRIPT_CODE_FORM_OPS
#undef SCRIPT_CODE_VARIANT_OP
#define SCRIPT_CODE_STATEMENT_OPS(name, operands) name,
    SCRIPT_CODE_STATEMENTS(SCRIPT_CODE_STATEMENT_OPS)
#undef SCRIPT_CODE_STATEMENT_OPS
};
constexpr int kOpCount = static_cast<int>(TOp::END) + 1;

// The form of an unquickened operator into scratch that commits SET into its
// variable, and (for a comparison) the one that commits IF's branch.
constexpr TOp StoreForm(TOp op) noexcept { return static_cast<TOp>(static_cast<int>(op) + SCRIPT_CODE_VARIANT_COUNT); }
constexpr TOp BranchForm(TOp op) noexcept {
    return static_cast<TOp>(static_cast<int>(op) + 2 * SCRIPT_CODE_VARIANT_COUNT);
}

// The kinds of the operators' rows: whether one gives a Boolean (and has a
// _B form), and whether it takes one operand. Each its own type, for the
// rules that the kinds follow (Rules.h).
template <bool Boolean, bool Unary>
struct TKind {
    static constexpr bool kBoolean = Boolean, kUnary = Unary;
};
struct Arith : TKind<false, false> {};
struct Divide : TKind<false, false> {};
struct Division : TKind<false, false> {};
struct Compare : TKind<true, false> {};
struct Logic : TKind<true, false> {};
struct Not : TKind<true, true> {};
struct Neg : TKind<false, true> {};

// The call node's role; the node chooses its evaluator first, as its first
// evaluation would. Passed down by the built-ins, which know their evaluators.
using TClassify = TRole (*)(TFuncExpr& node);

// Whether an operator role gives a Boolean, and whether it takes one operand.
struct TKindOfRole {
    bool boolean, unary;
};
constexpr TKindOfRole kKindsOfRoles[] = {
    {false, false},
#define SCRIPT_CODE_OPERATOR_KINDS(name, symbol, kind, param, result, intBody, doubleBody) {kind::kBoolean, kind::kUnary},
    SCRIPT_CODE_OPERATORS(SCRIPT_CODE_OPERATOR_KINDS)
#undef SCRIPT_CODE_OPERATOR_KINDS
};
constexpr bool GivesBoolean(TRole role) noexcept { return IsOperator(role) && kKindsOfRoles[static_cast<int>(role)].boolean; }
constexpr bool IsUnary(TRole role) noexcept { return IsOperator(role) && kKindsOfRoles[static_cast<int>(role)].unary; }

class TCode;

// What a failed guard runs: the statement's node from its start, or (for
// the operations of a WHILE's or REPEAT's condition) the condition's node,
// whose truth then takes the branch.
enum class TFallback : uint8_t { Statement, Condition };

struct TInstr {
    // The dispatch loop's label of op, once the code has run (Run.cpp).
    const void* label = nullptr;
    TOp op;
    TFallback fallback = TFallback::Statement;
    // The calls a commit counts: the statement's, or the condition's.
    int32_t calls = 0;
    // Where a branch or a jump goes; where a statement's fallback goes on,
    // or a condition's where true (where false: the target).
    int32_t target = 0;
    int32_t resume = 0;
    fw::Variant* out = nullptr;  // scratch, SET's variable, or the array
    const fw::Variant* a = nullptr;
    const fw::Variant* b = nullptr;
    // The node the instruction was made from: its position, and what
    // EVAL, COMPLETE and FOR run.
    TFuncExpr* node = nullptr;
    // The statement (or condition) the instruction belongs to: a failed
    // guard runs it.
    TFuncExpr* statement = nullptr;
    // FOR's own code; an element's node (ELEM, STORE_E); the loop whose
    // condition a condition's fallback takes, whose position its errors
    // then have.
    TCode* code = nullptr;
    TArrayExpr* element = nullptr;
    TFuncExpr* loop = nullptr;
    // CALL's arguments: where they start in the code's lists, how many.
    int32_t args = 0;
    int32_t argc = 0;
};

class TCode {
public:
    // The code of a FOR's statements, from its fifth argument on.
    static std::unique_ptr<TCode> ForBody(TFuncExpr& loop, TClassify classify);
    // The code of a WHILE or REPEAT, the loop whole.
    static std::unique_ptr<TCode> LoopOf(TFuncExpr& loop, TClassify classify);

    // The control variable's range, for LOOP: the pass goes on while its
    // value v has (uint32_t)v - low <= span, each pass adding step.
    struct TPasses {
        int32_t step;
        int32_t low;
        uint32_t span;
    };
    // Runs the statements once, or for as many passes as LOOP can take in
    // place: up to the pass after which the control variable would leave
    // its range, is not an Integer, or the tree has been edited. The caller
    // then adds the step and tests, as after any pass. False where a
    // statement met operands of kinds the code does not compute (a String,
    // say): the loop had better run its other passes through its nodes.
    bool Run(const TPasses& passes);

    // The instructions, each with its line and column in text (the line
    // breaks CR LF, as the host loads a file), as luac -l lists them.
    std::string Listing(const std::string& text) const;

    uint64_t MadeAt() const noexcept { return madeAt_; }
    // Whether the code computes anything itself: code that only runs nodes
    // (EVAL, COMPLETE) would cost more than the tree's loop running them.
    bool Computes() const noexcept { return computes_; }

private:
    friend class TCompiler;
    friend std::string ListingOf(TFuncExpr& root, TClassify classify, const std::string& text);
    std::vector<TInstr> instrs_;
    // Scratch lives as long as the code, at addresses that stay put; a
    // deque would allocate even for code with none.
    std::vector<std::unique_ptr<fw::Variant>> scratch_;
    std::vector<std::unique_ptr<TCode>> loops_;  // nested FORs' code
    // CALL's argument slots, and the parameter flags the protocol checks
    // each against (0 for a value the code computed, whose call's declared
    // kinds the compiler has checked).
    std::vector<const fw::Variant*> args_;
    std::vector<TArgType> kinds_;
    uint64_t madeAt_ = 0;                        // TreeEdits() when made
    bool threaded_ = false;                      // each instruction's label set
    bool computes_ = false;
};

// FOR's evaluator with flat code for its statements, made at its first
// evaluation and again after an edit of the tree: what the tree's own FOR
// evaluator does, its statements run by the code.
// A loop whose code would compute nothing itself runs by tree, the tree's
// own FOR evaluator.
void RunFor(TFuncExpr& loop, fw::Variant& result, TClassify classify, TFuncExpr::TPlan tree);
// The same with code already made (a FOR nested in code).
void RunForWith(TFuncExpr& loop, fw::Variant& result, TCode& code);

// WHILE's or REPEAT's evaluator with flat code for the loop, made as FOR's
// is; a loop whose code would compute nothing runs by tree.
void RunLoop(TFuncExpr& loop, fw::Variant& result, TClassify classify, TFuncExpr::TPlan tree);

// The listing of every FOR's code in the tree below root, outermost first:
// the code a loop runs where it has run, as it has quickened.
std::string ListingOf(TFuncExpr& root, TClassify classify, const std::string& text);

}  // namespace Script::code
