// The listing of flat code, as luac -l lists Lua's: one line per
// instruction, its number, [line:column] of the node it was made from, the
// operation and its operands.

#include <cstdio>
#include <functional>

#include "Script/code/Code.h"
#include "Script/errors/TextLocation.h"

namespace Script::code {

namespace {

// Each operation's name and, for an operator, its symbol and form.
enum class TForm : uint8_t { None, Scratch, Store, Branch };
// The suffix is a form's stringized column: "" gives Scratch, "_S" gives Store and anything else,
// here "_B", gives Branch. The empty case is tested first, so the second character is read only
// where there is one.
constexpr TForm FormOf(const char* suffix) noexcept {
    return suffix[0] == 0 ? TForm::Scratch : suffix[1] == 'S' ? TForm::Store : TForm::Branch;
}
// The symbol is null for statement operations, whose form is None, so the form has to be checked
// before the symbol is used.
struct TOpInfo {
    const char* name;
    const char* symbol;
    TForm form;
};
// Indexed by the value of TOp, so the entries must come in the enum's order: for each operator row
// its forms, within each form the five variants, then the statements. The variant precedes the
// form in a name, so ADD on two Integers stored into a variable reads ADD_II_S.
constexpr TOpInfo kOps[kOpCount] = {
#define SCRIPT_CODE_VARIANT_NAMES(V, F, name, symbol) {#name #V #F, symbol, FormOf(#F)},
#define SCRIPT_CODE_FORM_NAMES(F, name, symbol, ...) SCRIPT_CODE_VARIANTS(SCRIPT_CODE_VARIANT_NAMES, F, name, symbol)
#define SCRIPT_CODE_OPERATOR_NAMES(name, symbol, kind, param, result, intBody, doubleBody) \
    SCRIPT_CODE_FORMS_##kind(SCRIPT_CODE_FORM_NAMES, name, symbol, kind, intBody, doubleBody)
    SCRIPT_CODE_OPERATORS(SCRIPT_CODE_OPERATOR_NAMES)
#undef SCRIPT_CODE_OPERATOR_NAMES
#undef SCRIPT_CODE_FORM_NAMES
#undef SCRIPT_CODE_VARIANT_NAMES
#define SCRIPT_CODE_STATEMENT_NAMES(name, operands) {#name, nullptr, TForm::None},
    SCRIPT_CODE_STATEMENTS(SCRIPT_CODE_STATEMENT_NAMES)
#undef SCRIPT_CODE_STATEMENT_NAMES
};

// A position that cannot be located in the text gives "[-]" instead of a line and column.
std::string Place(const std::string& text, int32_t position) {
    const TTextLocation at = LocateInText(text, position);
    if (!at.Known()) return "[-]";
    return "[" + std::to_string(at.Line) + ":" + std::to_string(at.Column) + "]";
}

}  // namespace

// Operands are named from the tree nodes the instructions point to, so that tree must still be
// alive, and the text must be the one its positions refer to.
std::string TCode::Listing(const std::string& text) const {
    // An operand as the script names it: a variable, a constant's value, or
    // scratch by number.
    auto operand = [&](const TExpr* node, const fw::Variant* slot) -> std::string {
        // The slot decides before the node does: a nested call or element whose value was computed
        // into scratch shows as s0, s1 and so on, whatever its node is. Only an operand outside
        // scratch is named by its node.
        for (size_t i = 0; i < scratch_.size(); ++i)
            if (scratch_[i].get() == slot) return "s" + std::to_string(i);
        if (node->Kind() == TExprKind::Const) {
            const fw::Variant& value = static_cast<const TConstExpr*>(node)->Value;
            // A value that cannot be turned into text shows as "?", so that one constant does not
            // end the whole listing.
            try {
                const std::string shown = fw::VarToStr(value);
                return value.Type() == fw::varString ? "'" + shown + "'" : shown;
            } catch (...) {
                return "?";
            }
        }
        return node->Name();
    };
    std::string out;
    char line[32];
    for (size_t i = 0; i < instrs_.size(); ++i) {
        const TInstr& instr = instrs_[i];
        // Numbers start at 1 while instruction indexes start at 0, which is why each target below
        // is printed plus one. The buffer holds two tabs and the 20 digits of the largest 64-bit
        // number.
        std::snprintf(line, sizeof line, "\t%zu\t", i + 1);
        out += line;
        // ELEM sets no node, only its element, which then gives the place. END has neither and
        // shows "[-]".
        const TExpr* from = instr.node ? static_cast<const TExpr*>(instr.node) : instr.element;
        out += from ? Place(text, from->Position) : "[-]";
        out += "\t";
        const TOpInfo& info = kOps[static_cast<int>(instr.op)];
        const std::string name = info.name;
        if (instr.op == TOp::END) {
            out += name + "\n";
            continue;
        }
        // Pads the name to ten columns; a name of ten characters or more, such as COMPLETE_J,
        // still gets one space.
        out += name + std::string(name.size() < 10 ? 10 - name.size() : 1, ' ');
        if (info.form != TForm::None) {
            const TFuncExpr& call = *instr.node;
            const std::string value =
                call.Args.size() == 1
                    ? std::string(info.symbol) + " " + operand(call.Args[0].get(), instr.a)
                    : operand(call.Args[0].get(), instr.a) + " " + info.symbol + " " + operand(call.Args[1].get(), instr.b);
            // SET(X, X + 1) compiles to one ADD_S with two calls, the addition and the SET, and
            // shows as "X := X + 1", then "; 2 calls".
            const std::string calls = "\t; " + std::to_string(instr.calls) + " calls";
            switch (info.form) {
                // The node of a store form is the operator's call, not the SET, so the variable's
                // name comes from the statement's first argument.
                case TForm::Store: out += instr.statement->Args[0]->Name() + " := " + value + calls; break;
                // Reads "if not" because a true condition goes on to the next instruction and only
                // a false one takes the target.
                case TForm::Branch: out += "if not " + value + " to " + std::to_string(instr.target + 1) + calls; break;
                default: out += operand(&call, instr.out) + " = " + value; break;
            }
        } else {
            switch (instr.op) {
                case TOp::STORE:
                    out += instr.node->Args[0]->Name() + " := " + operand(instr.node->Args[1].get(), instr.a) + "\t; " +
                           std::to_string(instr.calls) + " calls";
                    break;
                case TOp::ELEM:
                    out += operand(instr.element, instr.out) + " = " + instr.element->Name() + "[" +
                           operand(instr.element->Index.get(), instr.a) + "]";
                    break;
                case TOp::CALL: {
                    out += operand(instr.node, instr.out) + " = " + instr.node->Name() + "(";
                    // The argument slots lie together in the code's shared args_, argc of them
                    // from index args on, in the order of the call's own arguments.
                    for (int32_t i = 0; i < instr.argc; ++i)
                        out += (i ? ", " : "") +
                               operand(instr.node->Args[static_cast<size_t>(i)].get(), args_[static_cast<size_t>(instr.args + i)]);
                    out += ")";
                    break;
                }
                case TOp::STORE_E:
                    out += instr.element->Name() + "[" + operand(instr.element->Index.get(), instr.a) +
                           "] := " + operand(instr.node->Args[1].get(), instr.b) + "\t; " + std::to_string(instr.calls) +
                           " calls";
                    break;
                case TOp::BRANCH:
                    // In a loop's condition the statement is the condition's own call; in an IF it
                    // is the IF, whose first argument is the condition.
                    out += "if not " + operand(instr.fallback == TFallback::Condition ? static_cast<const TExpr*>(instr.statement)
                                                                         : instr.statement->Args[0].get(),
                                   instr.a) +
                           " to " + std::to_string(instr.target + 1) + "\t; " + std::to_string(instr.calls) + " calls";
                    break;
                case TOp::JUMP: out += "to " + std::to_string(instr.target + 1); break;
                case TOp::COMPLETE_J: out += instr.node->Name() + ", to " + std::to_string(instr.target + 1); break;
                case TOp::COMPLETE2_J:
                    // Here the loop field holds the node of the second completion, put there when
                    // the two were fused; it need not be a loop.
                    out += instr.node->Name() + ", " + instr.loop->Name() + ", to " + std::to_string(instr.target + 1);
                    break;
                // A next pass starts from the top of the code, which is instruction 1 in the
                // listing.
                case TOp::LOOP_C: out += instr.node->Name() + ", " + instr.loop->Args[0]->Name() + " to 1"; break;
                case TOp::COMPLETE:
                case TOp::EVAL:
                case TOp::FOR: out += instr.node->Name(); break;
                case TOp::LOOP:
                case TOp::LOOP_W: out += instr.node->Args[0]->Name() + " to 1"; break;
                default: break;
            }
        }
        out += "\n";
    }
    return out;
}

std::string ListingOf(TFuncExpr& root, TClassify classify, const std::string& text) {
    std::string out;
    // Each loop lists its code, then the FORs within it, as a nested
    // function follows its parent in luac's listing.
    std::function<void(const TCode&, const TFuncExpr&)> list = [&](const TCode& code, const TFuncExpr& loop) {
        out += loop.Name() + (classify(const_cast<TFuncExpr&>(loop)) == TRole::For ? " " + loop.Args[0]->Name() : "") +
               " at " + Place(text, loop.Position) + " (" + std::to_string(code.instrs_.size()) + " instructions, " +
               std::to_string(code.scratch_.size()) + " scratch)\n";
        out += code.Listing(text);
        // Only a FOR has code of its own to list; a WHILE or REPEAT compiled within this code
        // already lies among its instructions. The inner code is owned by the outer, so it lives
        // as long as this walk needs it.
        for (const TInstr& instr : code.instrs_)
            if (instr.op == TOp::FOR) list(*instr.code, *instr.node);
    };
    // A stack in place of recursion. Arguments are pushed last to first, so loops come out in the
    // order of the tree, an outer one before those inside it.
    std::vector<TExpr*> pending{&root};
    while (!pending.empty()) {
        TExpr* node = pending.back();
        pending.pop_back();
        if (node->Kind() != TExprKind::Func) continue;
        auto& call = *static_cast<TFuncExpr*>(node);
        const TRole role = classify(call);
        if (role == TRole::For || role == TRole::While || role == TRole::Repeat) {
            // The code the loop runs, as it has quickened, where it has run.
            const std::shared_ptr<void> kept = call.KeptCode();
            // Kept code serves only if no tree edit has happened since it was made; otherwise it
            // is compiled afresh for the listing. Both kept and made stay in scope because code
            // merely points into one of them.
            const auto* code = static_cast<const TCode*>(kept.get());
            std::unique_ptr<TCode> made;
            if (!code || code->MadeAt() != TreeEdits())
                code = (made = role == TRole::For ? TCode::ForBody(call, classify) : TCode::LoopOf(call, classify)).get();
            // A loop that is listed is not descended into, as its code covers its statements. One
            // that computes nothing itself is left out, and the walk goes on through its arguments
            // to find loops further in.
            if (code->Computes()) {
                list(*code, call);
                continue;
            }
        }
        for (auto it = call.Args.rbegin(); it != call.Args.rend(); ++it) pending.push_back(it->get());
    }
    return out;
}

}  // namespace Script::code
