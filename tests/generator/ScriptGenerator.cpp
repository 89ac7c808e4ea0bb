/*
 * Grows script text by recursion over a grammar, choosing each branch with a number from the byte
 * reader. One object makes one script: the constructor filters the library down to names a script
 * can call, Program writes constants and statements, and the statement, expression and call
 * writers call each other and append to one shared buffer. Text is written as it is drawn, so an
 * added or moved draw changes what the later bytes mean. A depth limit and a node count steer long
 * scripts to short forms. Names, literals and lines of the examples come from pools built on first
 * use.
 */
#include "ScriptGenerator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <vector>

#include "ByteReader.h"
#include "Examples.h"
#include "Script/components/Funcs.h"
#include "Script/core/Function.h"
#include "Script/framework/Exception.h"
#include "Script/tokenizer/Tokenizer.h"

namespace generator {

namespace {

using Script::TArgType;
using Script::TFunction;

// What the examples contribute: their names, literals and lines.
struct Pools {
    std::vector<std::string> names;
    std::vector<std::string> strings;
    std::vector<std::string> numbers;
    // Kept in order with repeats, unlike the other pools, so a line that occurs often is drawn
    // more often.
    std::vector<std::string> lines;
};

// std::unique drops equal neighbours only, so the sort has to come first.
void SortUnique(std::vector<std::string>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

const Pools& ExamplePools() {
    static const Pools pools = [] {
        Pools p;
        for (const std::string& text : ExampleScripts()) {
            Script::TTokenList tokens;
            try {
                Script::Tokenize(text, tokens);
            } catch (const fw::Exception&) {
                // The examples tokenize; should one stop doing so, its tokens so far still serve.
            }
            for (size_t i = 0; i < tokens.Count(); ++i) {
                const Script::TToken& t = tokens[i];
                if (t.TokenType == Script::ttBEZ) p.names.push_back(t.Text);
                if (t.TokenType == Script::ttString) p.strings.push_back(t.Text);
                if (t.TokenType == Script::ttInteger || t.TokenType == Script::ttFloat) p.numbers.push_back(t.Text);
            }
            size_t start = 0;
            // Lines are stored without their CR LF, and empty ones are dropped: "a", CR LF, CR LF,
            // "b" gives start 0, then 3, which is empty, then 5, so a and b are kept.
            while (start < text.size()) {
                size_t end = text.find("\r\n", start);
                if (end == std::string::npos) end = text.size();
                if (end > start) p.lines.push_back(text.substr(start, end - start));
                start = end + 2;
            }
        }
        SortUnique(p.names);
        SortUnique(p.strings);
        SortUnique(p.numbers);
        return p;
    }();
    return pools;
}

// True for a name the script can write as a call: letters, digits and underscores, no digit first,
// and not a keyword. The casts matter, as isalpha and isalnum are undefined for a negative char.
bool IsCallable(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) return false;
    for (char c : name)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return Script::KeywordType(name) == Script::ttBEZ;
}

constexpr std::array<std::string_view, 8> kVariables{"A", "B", "C", "I", "J", "S", "X", "RESULT"};
// 2147483647 and $7FFFFFFF are the same value, the largest signed 32-bit integer; $80000000 is one
// more.
constexpr std::array<std::string_view, 10> kIntegers{"0",          "1",   "2",         "255",       "65535",
                                                     "2147483647", "$FF", "$FFFFFFFF", "$7FFFFFFF", "$80000000"};
constexpr std::array<std::string_view, 9> kFloats{"0.5",   "1.5",    "2.5", "1e10",   "1.5E-3",
                                                  "1e308", "1E-300", "1.",  "3.14159"};
constexpr std::array<std::string_view, 18> kDirectives{"%d",   "%s", "%5.2f", "%-10s", "%x",     "%e",
                                                       "%g",   "%n", "%m",    "%p",    "%*d",    "%1:s",
                                                       "%.3d", "%%", "%u",    "%0:d",  "%-*.*f", "%1048576d"};
constexpr std::array<std::string_view, 16> kDateFormats{"yyyy-mm-dd", "hh:nn:ss", "c",    "ddddd",     "dddddd", "t",
                                                        "tt",         "am/pm",    "ampm", "a/p",       "\"q\"",  "'",
                                                        "mmmm",       "dddd",     "zzz",  "yy/m/d h:m"};
constexpr std::array<std::string_view, 6> kBooleans{"TRUE", "FALSE", "BOOLEAN", "INTEGER", "FLOAT", "STRING"};
constexpr std::array<std::string_view, 6> kComparisons{"=", "<>", "<", ">", "<=", ">="};
constexpr std::array<std::string_view, 15> kBinary{"+",   "-", "*",  "/", "DIV", "MOD", "AND", "OR",
                                                   "XOR", "=", "<>", "<", ">",   "<=",  ">="};

class TGenerator {
public:
    // Keeps pointers into library and a reference to options, so both must outlive this object.
    TGenerator(const uint8_t* data, size_t size, const Script::TFuncs& library, const TGeneratorOptions& options)
        : in_(data, size), options_(options) {
        for (int i = 0; i < library.Count(); ++i) {
            const TFunction* f = library.Functions(i);
            if (IsCallable(f->Name)) callable_.push_back(f);
        }
    }

    // Up to three constants, then up to 64 statements while bytes last. Empty input gives an empty
    // script: no constants, and the loop never starts.
    std::string Program() {
        const int constants = in_.InRange(0, 3);
        for (int i = 0; i < constants; ++i) {
            out_ += "CONST ";
            Name();
            out_ += " = ";
            Expr(3);
            out_ += ";\r\n";
        }
        for (int i = 0; i < 64 && in_.Remaining() > 0; ++i) {
            Statement(0);
            out_ += ";\r\n";
        }
        // out_ is a member, so without the move it would be copied; after it the object is used
        // up.
        return std::move(out_);
    }

private:
    // Counts a node with each call, so call it once per node. Callers test it before depth, so
    // that nodes past the depth limit count too.
    bool Spent() { return ++nodes_ > 2000 || in_.Remaining() == 0; }

    template <size_t N>
    void Pick(const std::array<std::string_view, N>& list) {
        out_ += list[in_.InRange<size_t>(0, N - 1)];
    }
    // False when the list is empty and nothing was written.
    bool Pick(const std::vector<std::string>& list) {
        if (list.empty()) return false;
        out_ += list[in_.InRange<size_t>(0, list.size() - 1)];
        return true;
    }

    void Name() {
        // Draws 0 to 3 take a fixed variable; only a 4 tries the example names, and falls back to
        // the fixed ones when that pool is empty.
        if (in_.InRange(0, 4) < 4 || !Pick(ExamplePools().names)) Pick(kVariables);
    }

    void Variable(int depth) {
        Name();
        // Spent input makes Bool false, so the name stays without an index and the recursion into
        // Expr ends.
        if (in_.Bool()) {
            out_ += '[';
            Expr(depth + 1);
            out_ += ']';
        }
    }

    void Statement(int depth) {
        // Past the limits only an assignment or a call is left, neither of which nests a
        // statement. Spent input draws 0, giving A := and a literal.
        const int choice = Spent() || depth > 4 ? in_.InRange(0, 1) : in_.InRange(0, 11);
        switch (choice) {
            case 0:
                Variable(depth);
                out_ += " := ";
                Expr(depth + 1);
                break;
            case 1: Call(depth, false); break;
            case 2:
            case 3:
                out_ += "IF ";
                Condition(depth + 1);
                out_ += " THEN ";
                Statement(depth + 1);
                if (choice == 3) {
                    out_ += " ELSE ";
                    Statement(depth + 1);
                }
                break;
            case 4:
                out_ += "WHILE ";
                Condition(depth + 1);
                out_ += " DO ";
                Statement(depth + 1);
                break;
            case 5:
                out_ += "REPEAT ";
                Statements(depth + 1);
                out_ += " UNTIL ";
                Condition(depth + 1);
                break;
            case 6:
                out_ += "FOR ";
                Variable(depth);
                out_ += " := ";
                Bound(depth + 1);
                out_ += in_.Bool() ? " TO " : " DOWNTO ";
                Bound(depth + 1);
                out_ += " DO ";
                Statement(depth + 1);
                break;
            case 7:
                out_ += "BEGIN ";
                Statements(depth + 1);
                out_ += " END";
                break;
            case 8:
                Pick(ExamplePools().lines);
                out_ += "\r\n";
                break;
            case 9:
                out_ += "{ ";
                out_ += in_.Bool() ? "note" : "";
                out_ += " } ";
                // Goes one deeper, so a run of comments ends at the depth limit.
                Statement(depth + 1);
                break;
            case 10:
                // A few raw bytes, to shake the parser's error paths.
                out_ += in_.String(8);
                break;
            default: break;  // the empty statement
        }
    }

    // A condition: mostly a comparison, else any expression.
    void Condition(int depth) {
        if (in_.InRange(0, 3) == 0) {
            Expr(depth);
            return;
        }
        Expr(depth + 1);
        out_ += ' ';
        Pick(kComparisons);
        out_ += ' ';
        Expr(depth + 1);
    }

    // A FOR bound: mostly a small Integer.
    void Bound(int depth) {
        // The range -2 to 12 keeps loops short and now and then gives bounds that cross, such as 5
        // TO 2.
        if (in_.InRange(0, 3) == 0)
            Expr(depth);
        else
            out_ += std::to_string(in_.InRange(-2, 12));
    }

    void Statements(int depth) {
        const int count = in_.InRange(1, 4);
        for (int i = 0; i < count; ++i) {
            if (i) out_ += "; ";
            Statement(depth);
        }
    }

    void Expr(int depth) {
        // Past the limits a literal or a variable is left. A variable may still take an index,
        // which calls Expr again; each such step spends bytes, so it ends with the input at the
        // latest.
        const int choice = Spent() || depth > 6 ? in_.InRange(0, 2) : in_.InRange(0, 9);
        switch (choice) {
            case 0: Literal(Script::atAll); break;
            case 1:
            case 2: Variable(depth); break;
            case 3:
            case 4:
                Expr(depth + 1);
                out_ += ' ';
                Pick(kBinary);
                out_ += ' ';
                Expr(depth + 1);
                break;
            case 5:
                out_ += in_.Bool() ? "-" : "NOT ";
                Expr(depth + 1);
                break;
            case 6:
                out_ += '(';
                Expr(depth + 1);
                out_ += ')';
                break;
            default: Call(depth, true); break;
        }
    }

    void Literal(TArgType kinds) {
        std::vector<TArgType> offered;
        for (TArgType k : {Script::atInteger, Script::atFloat, Script::atString, Script::atBoolean})
            if (kinds & k) offered.push_back(k);
        // Without this an empty list would make size() - 1 wrap round to the largest size_t.
        if (offered.empty()) offered.push_back(Script::atInteger);
        const TArgType kind = offered[in_.InRange<size_t>(0, offered.size() - 1)];
        switch (kind) {
            case Script::atInteger:
                switch (in_.InRange(0, 2)) {
                    case 0: out_ += std::to_string(in_.InRange(0, 20)); break;
                    case 1: Pick(kIntegers); break;
                    default: Pick(ExamplePools().numbers); break;
                }
                break;
            case Script::atFloat: Pick(kFloats); break;
            case Script::atString:
                switch (in_.InRange(0, 3)) {
                    // The bytes may hold quotes or control characters, so they go through
                    // QuoteLiteral.
                    case 0: out_ += QuoteLiteral(in_.String(12)); break;
                    case 1:
                        out_ += '\'';
                        Pick(kDirectives);
                        Pick(kDirectives);
                        out_ += '\'';
                        break;
                    case 2:
                        out_ += '\'';
                        Pick(kDateFormats);
                        out_ += '\'';
                        break;
                    default: {
                        std::string value;
                        const auto& strings = ExamplePools().strings;
                        if (!strings.empty())
                            value = strings[in_.InRange<size_t>(0, strings.size() - 1)];
                        out_ += QuoteLiteral(value);
                        break;
                    }
                }
                break;
            default: Pick(kBooleans); break;
        }
    }

    // A call of a library function with arguments that suit its
    // parameters; in an expression, preferably one with a result.
    void Call(int depth, bool wantResult) {
        if (callable_.empty()) {
            Literal(Script::atAll);
            return;
        }
        const TFunction* f = nullptr;
        // Three draws at most to find a function with a result; the last one stands even if it has
        // none, so f is set either way.
        for (int tries = 0; tries < 3; ++tries) {
            f = callable_[in_.InRange<size_t>(0, callable_.size() - 1)];
            if (!wantResult || f->ResType != Script::atVoid) break;
        }
        out_ += f->Name;
        std::vector<TArgType> args;
        // A lone atVoid parameter stands for an empty parameter list.
        const bool none = f->ParamCount == 1 && f->Params[0] == Script::atVoid;
        if (!none) {
            for (TArgType p : f->Params) {
                // An open parameter takes 0 to 3 arguments, another exactly one.
                const int count = (p & Script::atOpen) ? in_.InRange(0, 3) : 1;
                for (int i = 0; i < count; ++i) args.push_back(p);
            }
        }
        // Now and then one argument too few or too many.
        switch (in_.InRange(0, 15)) {
            // Each of these two changes has about 1 chance in 16; spent input draws 0 and leaves
            // the arguments as they are.
            case 1:
                if (!args.empty() && options_.missingArguments) args.pop_back();
                break;
            case 2: args.push_back(Script::atAll); break;
            default: break;
        }
        if (args.empty()) {
            if (in_.Bool()) out_ += "()";
            return;
        }
        out_ += '(';
        for (size_t i = 0; i < args.size(); ++i) {
            if (i) out_ += ", ";
            Argument(depth + 1, args[i]);
        }
        out_ += ')';
    }

    void Argument(int depth, TArgType p) {
        // Tested first, since a VAR parameter needs a variable whatever its other flags.
        if (p & Script::atVar) {
            Variable(depth);
        } else if (p & Script::atFunc) {
            // A literal at the limit ends the chain of Call and Argument calling each other.
            if (Spent() || depth > 6) {
                Literal(p);
            } else {
                Call(depth, false);
            }
        } else if (in_.Bool()) {
            Literal(p);
        } else {
            // Expr is not told the flags in p, so the argument's kind may not fit the parameter.
            Expr(depth);
        }
    }

    TByteReader in_;
    const TGeneratorOptions& options_;
    std::vector<const TFunction*> callable_;
    std::string out_;
    int nodes_ = 0;
};

}  // namespace

// Walks the bytes with open telling whether a quote is unclosed. The bytes a, ', b and 10 give
// 'a''b'#10: the apostrophe is doubled inside the run, and byte 10 closes the quote before its
// constant.
std::string QuoteLiteral(const std::string& value) {
    if (value.empty()) return "''";
    std::string out;
    bool open = false;
    for (char ch : value) {
        // Without the cast a byte such as 255 could be negative and come out as #-1.
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F) {
            if (!open) out += '\'';
            open = true;
            out += ch;
            if (ch == '\'') out += '\'';
        } else {
            if (open) out += '\'';
            open = false;
            out += '#' + std::to_string(c);
        }
    }
    if (open) out += '\'';
    return out;
}

std::string GenerateScript(const uint8_t* data, size_t size, const Script::TFuncs& library,
                           const TGeneratorOptions& options) {
    return TGenerator(data, size, library, options).Program();
}

}  // namespace generator
