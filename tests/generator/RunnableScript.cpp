// The grammar of GenerateRunnableScript: expressions of a wanted kind, mostly
// of that kind, over variables the prelude assigns, so that a script runs
// deep before any error; loops count a variable of their own to an end.

#include <string>

#include "ByteReader.h"
#include "ScriptGenerator.h"

namespace generator {

namespace {

// One object writes one script. The builders return text, and each choice draws from in_, so the
// same bytes give the same choices as long as the draws keep their order.
class TRunnableGenerator {
public:
    TRunnableGenerator(const uint8_t* data, size_t size) : in_(data, size) {}

    // The prelude gives each kind two or more variables and R four elements, 0 to 3. Then come 1
    // to 8 statements, nested at most three deep, and a result of a freely drawn kind.
    std::string Script() {
        std::string text =
            "I := 1; J := 2; K := 0; N := 3; F := 1.5; G := 0.25; S := 'ab'; T := 'c'; P := TRUE; Q := FALSE;\n"
            "ARRAY(R, 4); R[0] := 1; R[1] := 2; R[2] := 3; R[3] := 4; ARRAY(B, 2); B[0] := TRUE;\n";
        const int count = Pick(1, 8);
        for (int i = 0; i < count; ++i) text += Statement(3) + ";\n";
        text += "RESULT := " + Expr(Any(), 3);
        return text;
    }

private:
    // kKinds counts the kinds before it. kInt must keep the value 0 if spent input is to go on
    // meaning Integer, as Any then returns 0.
    enum Kind { kInt, kFloat, kStr, kBool, kKinds };

    int Pick(int low, int high) { return in_.InRange(low, high); }
    // Spent input makes Pick return 1, so this is true for the percentages used here. Expr relies
    // on it: its 30 percent test then ends the recursion at a leaf.
    bool Chance(int percent) { return Pick(1, 100) <= percent; }
    Kind Any() { return static_cast<Kind>(Pick(0, kKinds - 1)); }
    // Mostly the kind asked for, sometimes another, which the checks refuse.
    Kind Near(Kind k) { return Chance(92) ? k : Any(); }
    template <size_t N>
    const char* OneOf(const char* const (&items)[N]) {
        return items[Pick(0, N - 1)];
    }

    // Unlike VarOf this never gives U, so INC, BUMP and FOR get a variable the prelude has set.
    std::string IntVar() {
        static const char* const names[] = {"I", "J", "K", "N"};
        return OneOf(names);
    }
    std::string VarOf(Kind k) {
        static const char* const floats[] = {"F", "G"};
        static const char* const strings[] = {"S", "T"};
        static const char* const booleans[] = {"P", "Q"};
        if (Chance(2)) return "U";  // never assigned
        switch (k) {
            case kInt: return IntVar();
            case kFloat: return OneOf(floats);
            case kStr: return OneOf(strings);
            default: return OneOf(booleans);
        }
    }

    std::string Leaf(Kind k) { return Chance(45) ? VarOf(k) : Literal(k); }

    std::string Literal(Kind k) {
        switch (k) {
            case kInt: {
                static const char* const ints[] = {"0", "1", "2", "3", "7", "-1", "2147483647", "$10"};
                return OneOf(ints);
            }
            case kFloat: {
                static const char* const floats[] = {"0.5", "1.5", "2.0", "1E3", "0.0"};
                return OneOf(floats);
            }
            case kStr: {
                static const char* const strings[] = {"'x'", "''", "'ab'", "'12'", "'%d'", "#65"};
                return OneOf(strings);
            }
            default: return Chance(50) ? "TRUE" : "FALSE";
        }
    }

    // Each nested call passes depth - 1, so depth 0 forces a leaf and depth 3 allows three
    // operators on top of one another; 30 percent of the deeper calls stop sooner.
    std::string Expr(Kind k, int depth) {
        if (depth <= 0 || Chance(30)) return Leaf(k);
        const int d = depth - 1;
        switch (k) {
            case kInt:
                switch (Pick(0, 9)) {
                    case 0: return "R[" + Expr(Near(kInt), d) + "]";
                    case 1: return "LENGTH(" + Expr(Near(kStr), d) + ")";
                    // BUMP changes its argument, so it takes a bare variable where LENGTH and POS
                    // take an expression.
                    case 2: return "BUMP(" + IntVar() + ")";
                    case 3: return "POS(" + Expr(Near(kStr), d) + ", " + Expr(Near(kStr), d) + ")";
                    case 4: return "(" + Expr(Near(kInt), d) + " DIV " + Expr(Near(kInt), d) + ")";
                    case 5: return "(" + Expr(Near(kInt), d) + " MOD " + Expr(Near(kInt), d) + ")";
                    case 6: return "-" + Expr(Near(kInt), d);
                    case 7: return "TWICE(BUMP(" + IntVar() + "))";
                    // Takes both 8 and 9, so plain arithmetic is twice as likely as each case
                    // above.
                    default: {
                        static const char* const ops[] = {" + ", " - ", " * "};
                        return "(" + Expr(Near(kInt), d) + OneOf(ops) + Expr(Near(kInt), d) + ")";
                    }
                }
            case kFloat: {
                static const char* const ops[] = {" + ", " - ", " * ", " / "};
                if (Chance(15)) return "-" + Expr(Near(kFloat), d);
                return "(" + Expr(Near(Chance(70) ? kFloat : kInt), d) + OneOf(ops) + Expr(Near(kFloat), d) + ")";
            }
            case kStr:
                switch (Pick(0, 4)) {
                    case 0: return "COPY(" + Expr(Near(kStr), d) + ", " + Expr(Near(kInt), d) + ", 2)";
                    case 1: return "FORMAT('%d-%s', " + Expr(Near(kInt), d) + ", " + Expr(Near(kStr), d) + ")";
                    case 2: return "IntToStr(" + Expr(Near(kInt), d) + ")";
                    // Takes 2 draws in 5. The right side is a literal, not a second expression, so
                    // a join adds one short text per level.
                    default: return "(" + Expr(Near(kStr), d) + " + " + Literal(Near(kStr)) + ")";
                }
            // The chances are taken in turn: 20 percent NOT, 10 percent of the remaining 80 an
            // element of B, 40 percent of the remaining 72 a logical operator, and the last 43 or
            // so a comparison.
            default: {
                if (Chance(20)) return "NOT " + Expr(Near(kBool), d);
                // B[1] is undefined until a statement stores it.
                if (Chance(10)) return "B[" + Expr(Near(kInt), d) + "]";
                if (Chance(40)) {
                    static const char* const ops[] = {" AND ", " OR ", " XOR "};
                    return "(" + Expr(Near(kBool), d) + OneOf(ops) + Expr(Near(kBool), d) + ")";
                }
                static const char* const ops[] = {" = ", " <> ", " < ", " > ", " <= ", " >= "};
                const Kind operands = Near(Chance(50) ? kInt : Any());
                return "(" + Expr(operands, d) + OneOf(ops) + Expr(Near(operands), d) + ")";
            }
        }
    }

    std::string Statement(int depth) {
        const int d = depth - 1;
        // Choices 0 to 3 hold no further statement, so depth 0 ends the nesting.
        const int choice = depth <= 0 ? Pick(0, 3) : Pick(0, 14);
        switch (choice) {
            case 0: {
                const Kind k = Any();
                return VarOf(k) + " := " + Expr(Near(k), 3);
            }
            case 1: return "R[" + Expr(Near(kInt), 1) + "] := " + Expr(Any(), 2);
            // Appends grow a text by a literal only: doubling in a loop would outgrow memory.
            case 2: return "S := S + " + (Chance(90) ? Literal(kStr) : Literal(Any()));
            case 3: return Chance(50) ? "INC(" + IntVar() + ")" : "DEC(R[" + Expr(Near(kInt), 1) + "], 2)";
            case 4: return "IF " + Expr(Near(kBool), 2) + " THEN " + Statement(d);
            case 5: return "IF " + Expr(Near(kBool), 2) + " THEN " + Statement(d) + " ELSE " + Statement(d);
            // K is not reset first, so with K at 3 and a limit of 2 the body is skipped. The step
            // comes before the nested statement.
            case 6:
                return "WHILE (K < " + std::to_string(Pick(0, 6)) + ") AND " + Expr(Near(kBool), 1) +
                       " DO BEGIN K := K + 1; " + Statement(d) + " END";
            case 7:
                return "FOR " + IntVar() + " := " + Expr(Near(kInt), 1) + " TO " + Expr(Near(kInt), 1) + " DO " +
                       Statement(d);
            case 8: return "FOR K := 3 DOWNTO " + Expr(Near(kInt), 1) + " DO " + Statement(d);
            // From K at 0, five rounds bring K to 5 and end the loop, unless the nested statement
            // changes K or the other condition ends it sooner.
            case 9: return "REPEAT " + Statement(d) + "; K := K + 1 UNTIL (K > 4) OR " + Expr(Near(kBool), 1);
            case 10: return "BEGIN " + Statement(d) + "; " + Statement(d) + " END";
            case 11: return "WRITELN(" + Expr(Any(), 2) + ", " + Expr(Any(), 1) + ")";
            case 12: return "ARRAY(R, " + std::to_string(Pick(0, 6)) + ")";
            case 13: return "B[" + Expr(Near(kInt), 1) + "] := " + Expr(Near(kBool), 2);
            // Writing both texts shows whether the append to S left T as it was.
            default: return "T := S; S := S + 'y'; WRITE(T, S)";
        }
    }

    TByteReader in_;
};

}  // namespace

// With no bytes the prelude is followed by U := U; and RESULT := U, since each draw returns its
// smallest value.
std::string GenerateRunnableScript(const uint8_t* data, size_t size) {
    return TRunnableGenerator(data, size).Script();
}

}  // namespace generator
