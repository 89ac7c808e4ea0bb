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

// Operators: name, the symbol the listing shows, the kind of result (Arith:
// the operands' kind; Compare: a Boolean), the body on two Integers x, y and
// the body on two Doubles x, y. Each row makes three operations: NAME, which
// looks at its operands' kinds, runs mixed Integer and Double operands as
// Doubles and quickens to one of the other two; NAME_II on two Integers and
// NAME_DD on two Doubles, each of which checks its operands' kinds and undoes
// the quickening where they differ. The bodies are the operators' fast paths
// (builtins/Plans.h): Integers wrap, a Double that is not finite and a
// comparison with NaN fall back to the tree, which gives the body's error or
// value.
#define SCRIPT_CODE_OPERATORS(X)                        \
    X(ADD, "+", Arith, fw::WrapAdd(x, y), x + y)        \
    X(SUB, "-", Arith, fw::WrapSub(x, y), x - y)        \
    X(MUL, "*", Arith, fw::WrapMul(x, y), x * y)        \
    X(LT, "<", Compare, x < y, x < y)                   \
    X(LE, "<=", Compare, x <= y, x <= y)                \
    X(GT, ">", Compare, x > y, x > y)                   \
    X(GE, ">=", Compare, x >= y, x >= y)                \
    X(EQ, "=", Compare, x == y, x == y)                 \
    X(NE, "<>", Compare, x != y, x != y)

// Statement operations: name and the operands the listing shows. Their
// bodies are the cases of the dispatch loop (Run.cpp), in this order.
//   STORE     commits SET: the kind rule, then its calls counted, the store
//   BRANCH    commits a condition: its calls counted, a jump where false
//   JUMP      a jump
//   COMPLETE  the completion of a BEGIN or an IF whose statements ran here
//   EVAL      a statement its tree node runs
//   FOR       a FOR whose statements have flat code of their own
//   END       the end of the code
#define SCRIPT_CODE_STATEMENTS(X)   \
    X(STORE, "var value calls")     \
    X(BRANCH, "truth calls target") \
    X(JUMP, "target")               \
    X(COMPLETE, "node")             \
    X(EVAL, "node")                 \
    X(FOR, "node code")             \
    X(END, "")
