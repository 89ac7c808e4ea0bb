#pragma once
// The one table of the flat code's operations. Every operation is one row;
// the rows make the enum of operations (Code.h), the dispatch table and the
// bodies of the operators (Run.cpp) and the names the listing shows
// (Listing.cpp). Adding an operator to the flat code is one row here and its
// role in the tree (TRole, Code.h; builtins/CodeRoles.cpp says which
// function has it).
//
// Coupled with TRole's operator roles (Code.h), which follow the rows'
// order.

// Operators: name, the symbol the listing shows, the kind of operator (its
// rules, Run.cpp and builtins/Plans.h: Arith gives its operands' kind,
// Divide a Double, Division Integers only, Compare a Boolean, Logic a
// Boolean of two Booleans, Not and Neg take one operand), the parameter and
// result flags of the built-in, the body on Integers x, y (Booleans for
// Logic and Not) and the body on Doubles x, y (unused where the kind takes
// no Doubles). The bodies are the operators' fast paths, in the flat code
// and in the tree's evaluators (builtins/Plans.h) alike: Integers wrap; a
// Double that is not finite, a comparison with NaN, a zero divisor and the
// one overflowing quotient are left to the built-in's own body, which gives
// its error or value.
//
// Each row makes five operations per form (SCRIPT_CODE_VARIANTS): NAME,
// which looks at its operands' kinds and quickens to one of the others;
// NAME_II on Integers, NAME_DD on Doubles, NAME_ID and NAME_DI on an Integer
// and a Double (computed as Doubles), each of which checks its operands'
// kinds and undoes the quickening where they differ (Division, Logic, Not
// and Neg quicken less: the variants they do not take are NAME's).
//
// Each operation comes in forms (the columns): into scratch; _S, which
// commits SET straight into its variable (the kind rule checked); and, for
// an operator that gives a Boolean, _B, which commits a condition with its
// branch.
#define SCRIPT_CODE_OPERATORS(X)                                                          \
    X(ADD, "+", Arith, atAdd, atAdd, fw::WrapAdd(x, y), x + y)                            \
    X(SUB, "-", Arith, atMult, atMult, fw::WrapSub(x, y), x - y)                          \
    X(MUL, "*", Arith, atMult, atMult, fw::WrapMul(x, y), x * y)                          \
    X(DIVIDE, "/", Divide, atMult, atFloat, static_cast<double>(x) / y, x / y)            \
    X(DIV, "DIV", Division, atInteger, atInteger, x / y, 0)                               \
    X(MOD, "MOD", Division, atInteger, atInteger, x % y, 0)                               \
    X(LT, "<", Compare, atAll, atBoolean, x < y, x < y)                                   \
    X(LE, "<=", Compare, atAll, atBoolean, x <= y, x <= y)                                \
    X(GT, ">", Compare, atAll, atBoolean, x > y, x > y)                                   \
    X(GE, ">=", Compare, atAll, atBoolean, x >= y, x >= y)                                \
    X(EQ, "=", Compare, atAll, atBoolean, x == y, x == y)                                 \
    X(NE, "<>", Compare, atAll, atBoolean, x != y, x != y)                                \
    X(AND, "AND", Logic, atBoolean, atBoolean, x && y, 0)                                 \
    X(OR, "OR", Logic, atBoolean, atBoolean, x || y, 0)                                   \
    X(XOR, "XOR", Logic, atBoolean, atBoolean, x != y, 0)                                 \
    X(NOT, "NOT", Not, atBoolean, atBoolean, !x, 0)                                       \
    X(NEG, "-", Neg, atMult, atMult, fw::WrapNeg(x), -x)

// The quickened variants of each form, VARIANT(suffix, ...) once each: the
// general one, then on two Integers, two Doubles, an Integer and a Double,
// a Double and an Integer. StoreForm and BranchForm (Code.h) count on it.
#define SCRIPT_CODE_VARIANTS(VARIANT, ...) \
    VARIANT(, __VA_ARGS__) VARIANT(_II, __VA_ARGS__) VARIANT(_DD, __VA_ARGS__) VARIANT(_ID, __VA_ARGS__) VARIANT(_DI, __VA_ARGS__)
#define SCRIPT_CODE_VARIANT_COUNT 5

// The forms a kind of operator has: FORM(suffix, row...) once per form.
#define SCRIPT_CODE_FORMS_Arith(FORM, ...) FORM(, __VA_ARGS__) FORM(_S, __VA_ARGS__)
#define SCRIPT_CODE_FORMS_Divide(FORM, ...) FORM(, __VA_ARGS__) FORM(_S, __VA_ARGS__)
#define SCRIPT_CODE_FORMS_Division(FORM, ...) FORM(, __VA_ARGS__) FORM(_S, __VA_ARGS__)
#define SCRIPT_CODE_FORMS_Neg(FORM, ...) FORM(, __VA_ARGS__) FORM(_S, __VA_ARGS__)
#define SCRIPT_CODE_FORMS_Compare(FORM, ...) FORM(, __VA_ARGS__) FORM(_S, __VA_ARGS__) FORM(_B, __VA_ARGS__)
#define SCRIPT_CODE_FORMS_Logic(FORM, ...) FORM(, __VA_ARGS__) FORM(_S, __VA_ARGS__) FORM(_B, __VA_ARGS__)
#define SCRIPT_CODE_FORMS_Not(FORM, ...) FORM(, __VA_ARGS__) FORM(_S, __VA_ARGS__) FORM(_B, __VA_ARGS__)

// Statement operations: name and the operands the listing shows. Their
// bodies are the cases of the dispatch loop (Run.cpp), in this order.
//   ELEM      an element's value into scratch, at an Integer index inside
//             an array, where it holds an Integer, a Double or a Boolean
//   CALL      an effect-free built-in's body on the values the code has
//             computed into scratch, where the call protocol's checks of
//             them pass and the body gives a value without an error (its
//             calls are counted with the statement's; a call that fails
//             is made again by the tree, as its node makes it)
//   STORE     commits SET of a constant or a variable: the kind rule, then
//             its calls counted, the store
//   STORE_E   commits SET of an element: in place, into an array no other
//             value shares, at an index inside it, by the kind rule
//   BRANCH    commits a condition that is a Boolean in a slot: its calls
//             counted, then on to the next instruction where true, else
//             to the target
//   JUMP      a jump
//   COMPLETE  the completion of a BEGIN, IF, WHILE or REPEAT whose
//             statements ran here
//   COMPLETE_J  COMPLETE, then a jump: a WHILE's block completing as the
//             loop goes back to its condition
//   COMPLETE2_J  two completions, then a jump: a block that ends an IF's
//             part and the IF, or one that ends a loop's last statement and
//             the statement (node, then loop; the jump the second's)
//   EVAL      a statement its tree node runs
//   FOR       a FOR whose statements have flat code of their own
//   LOOP      the end of a FOR's statements: the next pass, while the
//             control variable stays in range, from the top of the code
//   LOOP_C    COMPLETE, then LOOP: a FOR's block completing each pass
//   LOOP_W    the same as LOOP where statements run their nodes every pass, which
//             may edit the tree: it looks at the edits first
//   END       the end of the code: a WHILE's or REPEAT's, or a FOR's over a
//             control that is no plain variable, whose caller takes each
//             next pass
#define SCRIPT_CODE_STATEMENTS(X)   \
    X(ELEM, "index array")          \
    X(CALL, "function args")        \
    X(STORE, "var value calls")     \
    X(STORE_E, "element value calls") \
    X(BRANCH, "value target calls") \
    X(JUMP, "target")               \
    X(COMPLETE, "node")             \
    X(COMPLETE_J, "node target")    \
    X(COMPLETE2_J, "node node target") \
    X(EVAL, "node")                 \
    X(FOR, "node code")             \
    X(LOOP, "var")                  \
    X(LOOP_C, "node var")           \
    X(LOOP_W, "var")                \
    X(END, "")
