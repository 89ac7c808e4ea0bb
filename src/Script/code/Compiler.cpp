// The compiler from the tree to the flat code: statements it knows (SET of a
// variable or an element, IF, WHILE and REPEAT on a condition it computes,
// BEGIN, FOR) become instructions that compute into scratch and commit at
// their end; every other statement, and every statement with a value it does
// not know, one instruction that runs the statement's node.

#include <optional>

#include "Script/code/Code.h"
#include "Script/core/Evaluator.h"

namespace Script::code {

namespace {

// The unquickened operation into scratch of each operator role, in the
// rows' order.
constexpr TOp kScratchOps[] = {
#define SCRIPT_CODE_SCRATCH_OPS(name, symbol, kind, param, result, intBody, doubleBody) TOp::name,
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

    // The next pass of the loop, over its control variable's value, in
    // place where that is a plain variable; looking at the tree's edits
    // first where a statement runs its node every pass (EVAL, FOR), as that
    // may edit it.
    void Loop(TFuncExpr& loop) {
        TExpr* control = loop.Args[0].get();
        if (control->Kind() != TExprKind::Var) return End();
        fw::Variant* variable = &static_cast<TVarExpr*>(control)->Variable->Value;
        if (RunsNodes(0)) return Emit({.op = TOp::LOOP_W, .out = variable, .node = &loop});
        // A block that ends the statements completes in the loop's step.
        if (TInstr* complete = LastComplete()) {
            complete->op = TOp::LOOP_C;
            complete->out = variable;
            complete->loop = &loop;
        }
        // Where a fallback of the block's last statement goes on: that
        // statement's node has completed it.
        Emit({.op = TOp::LOOP, .out = variable, .node = &loop});
    }
    void End() { Emit({.op = TOp::END}); }

    // The COMPLETE just emitted, which a jump or a loop's step can make in
    // its place: whatever goes to it then completes and goes on, as before.
    // The plain jump or step still follows it, for the fallbacks that go on
    // after the completed statement.
    TInstr* LastComplete() noexcept {
        return !code_.instrs_.empty() && code_.instrs_.back().op == TOp::COMPLETE ? &code_.instrs_.back() : nullptr;
    }

private:
    struct TValue {
        const fw::Variant* slot;
        int32_t calls;  // the operator calls that compute it
    };

    int32_t Here() const noexcept { return static_cast<int32_t>(code_.instrs_.size()); }
    TInstr& At(int32_t i) noexcept { return code_.instrs_[static_cast<size_t>(i)]; }
    bool RunsNodes(int32_t from) const noexcept {
        for (size_t i = static_cast<size_t>(from); i < code_.instrs_.size(); ++i)
            if (code_.instrs_[i].op == TOp::EVAL || code_.instrs_[i].op == TOp::FOR) return true;
        return false;
    }
    // The operator instruction just emitted where it computes the value,
    // which a commit can then make in its place; else null.
    TInstr* Computing(const TValue& value) noexcept {
        if (value.calls == 0 || code_.instrs_.empty()) return nullptr;
        TInstr& last = code_.instrs_.back();
        if (last.op >= TOp::ELEM || last.out != value.slot) return nullptr;
        // Its scratch, the last made, is no longer needed.
        code_.scratch_.pop_back();
        return &last;
    }
    void Emit(const TInstr& instr) { code_.instrs_.push_back(instr); }

    bool Compiled(TFuncExpr& statement) {
        switch (classify_(statement)) {
            case TRole::Set: return Set(statement);
            case TRole::Begin:
                Statements(statement, 0);
                Emit({.op = TOp::COMPLETE, .node = &statement, .statement = &statement});
                return true;
            case TRole::If: return If(statement, false);
            case TRole::IfElse: return If(statement, true);
            case TRole::While: return While(statement);
            case TRole::Repeat: return Repeat(statement);
            case TRole::For: return For(statement);
            default: return false;
        }
    }

    // SET(variable, value): the value computed, then the store committed;
    // SET(element, value): the index, then the value, as the tree takes them.
    bool Set(TFuncExpr& statement) {
        if (statement.Args.size() != 2) return false;
        TExpr* target = statement.Args[0].get();
        if (target->Kind() == TExprKind::Array) return SetElement(statement, *static_cast<TArrayExpr*>(target));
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
    bool SetElement(TFuncExpr& statement, TArrayExpr& element) {
        const std::optional<TValue> index = Value(element.Index.get(), statement);
        if (!index) return false;
        const std::optional<TValue> value = Value(statement.Args[1].get(), statement);
        if (!value) return false;
        Emit({.op = TOp::STORE_E,
              .calls = index->calls + value->calls + 1,
              .out = &element.Variable->Value,
              .a = index->slot,
              .b = value->slot,
              .node = &statement,
              .statement = &statement,
              .element = &element});
        return true;
    }

    // A condition computed and committed with its branch, which goes on to
    // the next instruction where true and to the target (set later) where
    // false: the branch's index, or none.
    std::optional<int32_t> Condition(TExpr* condition, TFuncExpr& statement) {
        const std::optional<TValue> truth = Value(condition, statement);
        if (!truth) return std::nullopt;
        // An operator that gives a Boolean commits it with its branch.
        if (condition->Kind() == TExprKind::Func && GivesBoolean(classify_(*static_cast<TFuncExpr*>(condition))))
            if (TInstr* compare = Computing(*truth)) {
                compare->op = BranchForm(compare->op);
                compare->calls = truth->calls;
                return Here() - 1;
            }
        Emit({.op = TOp::BRANCH, .calls = truth->calls, .a = truth->slot, .node = &statement, .statement = &statement});
        return Here() - 1;
    }

    // IF: the condition committed with a branch; the statements, and IF's
    // completion after either. The condition's instructions fall back to
    // the whole IF, whose node checks its kind; the statements' to
    // themselves.
    bool If(TFuncExpr& statement, bool hasElse) {
        if (statement.Args.size() != (hasElse ? 3u : 2u)) return false;
        const std::optional<int32_t> branch = Condition(statement.Args[0].get(), statement);
        if (!branch) return false;
        Statement(*static_cast<TFuncExpr*>(statement.Args[1].get()));
        if (hasElse) {
            // A block that ends the first part completes as it jumps over
            // the second.
            TInstr* complete = LastComplete();
            if (complete) complete->op = TOp::COMPLETE_J;
            const int32_t completing = complete ? Here() - 1 : -1;
            const int32_t jump = Here();
            Emit({.op = TOp::JUMP, .node = &statement});
            At(*branch).target = Here();
            Statement(*static_cast<TFuncExpr*>(statement.Args[2].get()));
            At(jump).target = Here();
            if (completing >= 0) At(completing).target = Here();
        } else {
            At(*branch).target = Here();
        }
        Emit({.op = TOp::COMPLETE, .node = &statement});
        return true;
    }

    // A loop's condition, a call: its instructions fall back to the
    // condition's node, whose truth takes the branch, to whenTrue or to
    // whenFalse.
    std::optional<int32_t> LoopCondition(TFuncExpr& loop) {
        if (loop.Args.empty() || loop.Args[0]->Kind() != TExprKind::Func) return std::nullopt;
        auto& condition = *static_cast<TFuncExpr*>(loop.Args[0].get());
        const int32_t start = Here();
        const std::optional<int32_t> branch = Condition(&condition, condition);
        if (!branch) return std::nullopt;
        for (int32_t i = start; i < Here(); ++i) {
            At(i).fallback = TFallback::Condition;
            At(i).loop = &loop;
        }
        return branch;
    }
    void Targets(int32_t from, int32_t to, int32_t whenTrue, int32_t whenFalse) {
        for (int32_t i = from; i < to; ++i)
            if (At(i).fallback == TFallback::Condition) {
                At(i).resume = whenTrue;
                At(i).target = whenFalse;
            }
    }

    // WHILE: the condition at the top, the statements, a jump back; its
    // completion where the condition is false.
    bool While(TFuncExpr& loop) {
        const int32_t top = Here();
        const std::optional<int32_t> branch = LoopCondition(loop);
        if (!branch) return false;
        const int32_t body = Here();
        Statements(loop, 1);
        if (TInstr* complete = LastComplete()) {
            complete->op = TOp::COMPLETE_J;
            complete->target = top;
        }
        // The jump back also where a fallback of the last statement goes on.
        Emit({.op = TOp::JUMP, .target = top, .node = &loop});
        Targets(top, body, body, Here());
        Emit({.op = TOp::COMPLETE, .node = &loop});
        return true;
    }

    // REPEAT: the statements, then the condition, which goes back where
    // false; its completion where true.
    bool Repeat(TFuncExpr& loop) {
        const int32_t top = Here();
        Statements(loop, 1);
        const int32_t condition = Here();
        const std::optional<int32_t> branch = LoopCondition(loop);
        if (!branch) return false;
        Targets(condition, Here(), Here(), top);
        Emit({.op = TOp::COMPLETE, .node = &loop});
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
    // a variable's slot, or scratch that operators and elements compute
    // into. None for a value of another shape, which the statement's node
    // then takes.
    std::optional<TValue> Value(TExpr* node, TFuncExpr& statement) {
        switch (node->Kind()) {
            case TExprKind::Const: return TValue{&static_cast<TConstExpr*>(node)->Value, 0};
            case TExprKind::Var: return TValue{&static_cast<TVarExpr*>(node)->Variable->Value, 0};
            case TExprKind::Array: return Element(*static_cast<TArrayExpr*>(node), statement);
            case TExprKind::Func: break;
            default: return std::nullopt;
        }
        auto& call = *static_cast<TFuncExpr*>(node);
        const TRole role = classify_(call);
        if (role == TRole::Body) return Call(call, statement);
        if (!IsOperator(role)) return std::nullopt;
        const size_t operands = IsUnary(role) ? 1 : 2;
        if (call.Args.size() != operands) return std::nullopt;
        // A constant of another kind than the code computes (a String)
        // would fall back at every pass.
        for (size_t i = 0; i < operands; ++i)
            if (!Computable(call.Args[i].get())) return std::nullopt;
        const std::optional<TValue> a = Value(call.Args[0].get(), statement);
        if (!a) return std::nullopt;
        std::optional<TValue> b = TValue{nullptr, 0};
        if (operands == 2) b = Value(call.Args[1].get(), statement);
        if (!b) return std::nullopt;
        fw::Variant* out = Scratch();
        Emit({.op = OperationOf(role), .out = out, .a = a->slot, .b = b->slot, .node = &call, .statement = &statement});
        return TValue{out, a->calls + b->calls + 1};
    }

    // A call of an effect-free built-in on values the code computes, whose
    // parameters the protocol takes by value: the arguments, then the body
    // into scratch. None where the protocol would refuse the arguments'
    // count or a computed argument's declared kinds, which the node then
    // reports.
    static constexpr size_t kMostArgs = 8;
    std::optional<TValue> Call(TFuncExpr& call, TFuncExpr& statement) {
        const TFunction& function = *call.Function;
        const size_t count = call.Args.size();
        if (count > kMostArgs) return std::nullopt;
        std::vector<TArgType> kinds;
        TArgType t = function.Params[0];
        for (size_t i = 0; i < count; ++i) {
            if (i < static_cast<size_t>(function.ParamCount))
                t = function.Params[i];
            else if (t == atVoid)
                return std::nullopt;
            if (t & (atVar | atFunc)) return std::nullopt;
            kinds.push_back(t);
            if (!(t & atOpen)) t = atVoid;
        }
        if (count < static_cast<size_t>(function.ParamCount) && !(t & atOpen) && t != atVoid) return std::nullopt;
        std::vector<const fw::Variant*> slots;
        int32_t calls = 1;
        for (size_t i = 0; i < count; ++i) {
            TExpr* arg = call.Args[i].get();
            if (arg->Kind() == TExprKind::Func) {
                if ((static_cast<TFuncExpr*>(arg)->ResType & kinds[i]) == 0) return std::nullopt;
                kinds[i] = 0;  // the declared kinds pass; the callee checks its value's
            }
            const std::optional<TValue> value = Value(arg, statement);
            if (!value) return std::nullopt;
            slots.push_back(value->slot);
            calls += value->calls;
        }
        const auto first = static_cast<int32_t>(code_.args_.size());
        code_.args_.insert(code_.args_.end(), slots.begin(), slots.end());
        code_.kinds_.insert(code_.kinds_.end(), kinds.begin(), kinds.end());
        fw::Variant* out = Scratch();
        Emit({.op = TOp::CALL,
              .out = out,
              .node = &call,
              .statement = &statement,
              .args = first,
              .argc = static_cast<int32_t>(count)});
        return TValue{out, calls};
    }

    // An element at an index the code computes: read into scratch.
    std::optional<TValue> Element(TArrayExpr& element, TFuncExpr& statement) {
        const std::optional<TValue> index = Value(element.Index.get(), statement);
        if (!index) return std::nullopt;
        fw::Variant* out = Scratch();
        Emit({.op = TOp::ELEM,
              .out = out,
              .a = index->slot,
              .b = &element.Variable->Value,
              .statement = &statement,
              .element = &element});
        return TValue{out, index->calls};
    }

    fw::Variant* Scratch() { return code_.scratch_.emplace_back(std::make_unique<fw::Variant>()).get(); }

    static bool Computable(const TExpr* operand) noexcept {
        if (operand->Kind() != TExprKind::Const) return true;
        const fw::TVarType type = static_cast<const TConstExpr*>(operand)->Value.Type();
        return type == fw::varInteger || type == fw::varDouble || type == fw::varBoolean;
    }

    TCode& code_;
    TClassify classify_;
};

namespace {

// Completions that follow one another with nothing between (a COMPLETE and
// the COMPLETE_J after it, a COMPLETE_J and the one it jumps to) are made
// in one instruction; the second stays where it is for whatever else goes
// to it.
void FuseCompletions(std::vector<TInstr>& instrs) noexcept {
    for (size_t i = 0; i < instrs.size(); ++i) {
        TInstr& first = instrs[i];
        size_t next;
        if (first.op == TOp::COMPLETE)
            next = i + 1;
        else if (first.op == TOp::COMPLETE_J)
            next = static_cast<size_t>(first.target);
        else
            continue;
        if (next >= instrs.size() || next == i || instrs[next].op != TOp::COMPLETE_J) continue;
        first.op = TOp::COMPLETE2_J;
        first.loop = instrs[next].node;
        first.target = instrs[next].target;
    }
}

// Whether code computes anything itself, beyond running nodes.
bool ComputesItself(const std::vector<TInstr>& instrs) noexcept {
    for (const TInstr& instr : instrs)
        if (instr.op < TOp::JUMP || instr.op == TOp::FOR) return true;
    return false;
}

}  // namespace

std::unique_ptr<TCode> TCode::ForBody(TFuncExpr& loop, TClassify classify) {
    auto code = std::make_unique<TCode>();
    code->madeAt_ = TreeEdits();
    TCompiler compiler(*code, classify);
    compiler.Statements(loop, 4);
    compiler.Loop(loop);
    FuseCompletions(code->instrs_);
    code->computes_ = ComputesItself(code->instrs_);
    return code;
}

std::unique_ptr<TCode> TCode::LoopOf(TFuncExpr& loop, TClassify classify) {
    auto code = std::make_unique<TCode>();
    code->madeAt_ = TreeEdits();
    TCompiler compiler(*code, classify);
    compiler.Statement(loop);
    compiler.End();
    FuseCompletions(code->instrs_);
    // The loop itself run by its node is no code.
    code->computes_ = code->instrs_.front().op != TOp::EVAL && ComputesItself(code->instrs_);
    return code;
}

}  // namespace Script::code
