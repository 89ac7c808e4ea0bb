// The compiler from the tree to the flat code: statements it knows (SET of a
// variable, IF on a comparison, BEGIN, FOR) become instructions that compute
// into scratch and commit at their end; every other statement, and every
// statement with a value it does not know, one instruction that runs the
// statement's node.

#include <optional>

#include "Script/code/Code.h"
#include "Script/core/Evaluator.h"

namespace Script::code {

namespace {

// The unquickened operation into scratch of each operator role, in the
// rows' order.
constexpr TOp kScratchOps[] = {
#define SCRIPT_CODE_SCRATCH_OPS(name, symbol, kind, intBody, doubleBody) TOp::name,
    SCRIPT_CODE_OPERATORS(SCRIPT_CODE_SCRATCH_OPS)
#undef SCRIPT_CODE_SCRATCH_OPS
};
TOp OperationOf(TRole role) noexcept { return kScratchOps[static_cast<int>(role) - 1]; }

}  // namespace

class TCompiler {
public:
    TCompiler(TCode& code, TClassify classify) : code_(code), classify_(classify) {}

    void Statements(TFuncExpr& node, size_t first) {
        for (size_t i = first; i < node.Args.size(); ++i) Statement(*static_cast<TFuncExpr*>(node.Args[i].get()));
    }

    // The next pass of the loop, over its control variable's value, in
    // place where that is a plain variable; looking at the tree's edits
    // first where a statement runs its node every pass (EVAL, FOR), as that
    // may edit it.
    void Loop(TFuncExpr& loop) {
        TExpr* control = loop.Args[0].get();
        if (control->Kind() != TExprKind::Var) return Emit({.op = TOp::END, .node = &loop});
        bool runsNodes = false;
        for (const TInstr& instr : code_.instrs_) runsNodes = runsNodes || instr.op == TOp::EVAL || instr.op == TOp::FOR;
        Emit({.op = runsNodes ? TOp::LOOP_W : TOp::LOOP,
              .out = &static_cast<TVarExpr*>(control)->Variable->Value,
              .node = &loop});
    }

private:
    struct TValue {
        const fw::Variant* slot;
        int32_t calls;  // the operator calls that compute it
    };

    int32_t Here() const noexcept { return static_cast<int32_t>(code_.instrs_.size()); }
    // The operator instruction just emitted where it computes the value,
    // which a commit can then make in its place; else null.
    TInstr* Computing(const TValue& value) noexcept {
        if (value.calls == 0 || code_.instrs_.empty()) return nullptr;
        TInstr& last = code_.instrs_.back();
        if (last.op >= TOp::STORE || last.out != value.slot) return nullptr;
        // Its scratch, the last made, is no longer needed.
        code_.scratch_.pop_back();
        return &last;
    }
    void Emit(const TInstr& instr) { code_.instrs_.push_back(instr); }

    // A statement's instructions; those that commit or fall back learn
    // where the statement ends once it is compiled.
    void Statement(TFuncExpr& statement) {
        const int32_t start = Here();
        if (!Compiled(statement)) {
            code_.instrs_.resize(static_cast<size_t>(start));
            Emit({.op = TOp::EVAL, .node = &statement, .statement = &statement});
        }
        for (int32_t i = start; i < Here(); ++i)
            if (code_.instrs_[static_cast<size_t>(i)].statement == &statement)
                code_.instrs_[static_cast<size_t>(i)].resume = Here();
    }

    bool Compiled(TFuncExpr& statement) {
        switch (classify_(statement)) {
            case TRole::Set: return Set(statement);
            case TRole::Begin:
                Statements(statement, 0);
                Emit({.op = TOp::COMPLETE, .node = &statement, .statement = &statement});
                return true;
            case TRole::If: return If(statement, false);
            case TRole::IfElse: return If(statement, true);
            case TRole::For: return For(statement);
            default: return false;
        }
    }

    // SET(variable, value): the value computed, then the store committed.
    bool Set(TFuncExpr& statement) {
        TExpr* target = statement.Args[0].get();
        if (target->Kind() != TExprKind::Var) return false;
        const std::optional<TValue> value = Value(statement.Args[1].get(), statement);
        if (!value) return false;
        fw::Variant* variable = &static_cast<TVarExpr*>(target)->Variable->Value;
        if (TInstr* op = Computing(*value)) {
            // The operator stores straight into the variable.
            op->op = StoreForm(op->op);
            op->out = variable;
            op->calls = value->calls + 1;
            return true;
        }
        Emit({.op = TOp::STORE,
              .calls = value->calls + 1,
              .out = variable,
              .a = value->slot,
              .node = &statement,
              .statement = &statement});
        return true;
    }

    // IF on a comparison: the condition computed and committed with a
    // branch; the statements, and IF's completion after either.
    bool If(TFuncExpr& statement, bool hasElse) {
        TExpr* condition = statement.Args[0].get();
        if (condition->Kind() != TExprKind::Func || !IsComparison(classify_(*static_cast<TFuncExpr*>(condition))))
            return false;
        const std::optional<TValue> truth = Value(condition, statement);
        if (!truth) return false;
        // The comparison commits the condition and branches.
        TInstr* compare = Computing(*truth);
        if (!compare) return false;
        compare->op = BranchForm(compare->op);
        compare->calls = truth->calls;
        const int32_t branch = Here() - 1;
        Statement(*static_cast<TFuncExpr*>(statement.Args[1].get()));
        if (hasElse) {
            const int32_t jump = Here();
            Emit({.op = TOp::JUMP, .node = &statement});
            code_.instrs_[static_cast<size_t>(branch)].target = Here();
            Statement(*static_cast<TFuncExpr*>(statement.Args[2].get()));
            code_.instrs_[static_cast<size_t>(jump)].target = Here();
        } else {
            code_.instrs_[static_cast<size_t>(branch)].target = Here();
        }
        // The condition's instructions fall back to the whole IF; the
        // statements' to themselves.
        Emit({.op = TOp::COMPLETE, .node = &statement});
        return true;
    }

    bool For(TFuncExpr& statement) {
        std::unique_ptr<TCode> body = TCode::ForBody(statement, classify_);
        // A loop whose code computes nothing runs as its node does, which
        // then finds its code made.
        if (!body->Computes()) {
            statement.KeepCode(std::shared_ptr<TCode>(std::move(body)));
            return false;
        }
        TCode* inner = body.get();
        code_.loops_.push_back(std::move(body));
        Emit({.op = TOp::FOR, .node = &statement, .statement = &statement, .code = inner});
        return true;
    }

    // Where a value the statement takes lies once computed: a constant's or
    // a variable's slot, or scratch that operators compute into. None for a
    // value of another shape, which the statement's node then takes.
    std::optional<TValue> Value(TExpr* node, TFuncExpr& statement) {
        switch (node->Kind()) {
            case TExprKind::Const: return TValue{&static_cast<TConstExpr*>(node)->Value, 0};
            case TExprKind::Var: return TValue{&static_cast<TVarExpr*>(node)->Variable->Value, 0};
            case TExprKind::Func: break;
            default: return std::nullopt;
        }
        auto& call = *static_cast<TFuncExpr*>(node);
        const TRole role = classify_(call);
        if (!IsOperator(role)) return std::nullopt;
        // A constant of another kind than the code computes (a String)
        // would fall back at every pass.
        if (!Computable(call.Args[0].get()) || !Computable(call.Args[1].get())) return std::nullopt;
        const std::optional<TValue> a = Value(call.Args[0].get(), statement);
        if (!a) return std::nullopt;
        const std::optional<TValue> b = Value(call.Args[1].get(), statement);
        if (!b) return std::nullopt;
        fw::Variant* out = code_.scratch_.emplace_back(std::make_unique<fw::Variant>()).get();
        Emit({.op = OperationOf(role), .out = out, .a = a->slot, .b = b->slot, .node = &call, .statement = &statement});
        return TValue{out, a->calls + b->calls + 1};
    }

    static bool Computable(const TExpr* operand) noexcept {
        if (operand->Kind() != TExprKind::Const) return true;
        const fw::TVarType type = static_cast<const TConstExpr*>(operand)->Value.Type();
        return type == fw::varInteger || type == fw::varDouble;
    }

    TCode& code_;
    TClassify classify_;
};

std::unique_ptr<TCode> TCode::ForBody(TFuncExpr& loop, TClassify classify) {
    auto code = std::make_unique<TCode>();
    code->madeAt_ = TreeEdits();
    TCompiler compiler(*code, classify);
    compiler.Statements(loop, 4);
    compiler.Loop(loop);
    for (const TInstr& instr : code->instrs_)
        if (instr.op < TOp::JUMP || instr.op == TOp::FOR) code->computes_ = true;
    return code;
}

}  // namespace Script::code
