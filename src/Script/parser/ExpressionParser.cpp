// The expression readers: a precedence ladder where every
// operator becomes a call node named after it, left-associative at each
// binary level.

#include <initializer_list>
#include <string_view>

#include "Script/framework/SysUtils.h"
#include "Script/parser/ParserSupport.h"

namespace Script {

namespace {

struct TOperator {
    TTokenType type;
    std::string_view text;  // sign text for ttNone, empty for a keyword
    const char* node;
};

constexpr TOperator kComparisons[] = {
    {ttNone, "=", "="}, {ttNone, "<", "<"},   {ttNone, ">", ">"},
    {ttNone, "<=", "<="}, {ttNone, ">=", ">="}, {ttNone, "<>", "<>"},
};
constexpr TOperator kAdditions[] = {
    {ttNone, "+", "+"}, {ttNone, "-", "-"}, {ttOR, "", "OR"}, {ttXOR, "", "XOR"},
};
constexpr TOperator kMultiplications[] = {
    {ttNone, "*", "*"}, {ttNone, "/", "/"}, {ttMOD, "", "MOD"}, {ttDIV, "", "DIV"}, {ttAND, "", "AND"},
};

// The token types that can be one of the operators, a bit each: most
// tokens after a term are none of them, and one test tells.
template <size_t N>
constexpr uint32_t TypesOf(const TOperator (&ops)[N]) {
    uint32_t types = 0;
    for (const TOperator& op : ops) types |= uint32_t(1) << op.type;
    return types;
}

// The operator that the first token is, consumed; null when it is none.
// One look at the token does what a TestDelete for each operator in turn
// would: skip blanks, note the position, compare.
template <const auto& Ops>
const TOperator* TakeOperator(TTokenList& tokens) {
    if (AtEnd(tokens)) return nullptr;
    const TToken& first = tokens.First();
    static_assert(ttNOT < 32);
    constexpr uint32_t kTypes = TypesOf(Ops);
    if (!((kTypes >> first.TokenType) & 1)) return nullptr;
    for (const TOperator& op : Ops) {
        if (first.TokenType == op.type && (op.text.empty() || TextIs(first.Text, op.text))) {
            tokens.Delete0();
            return &op;
        }
    }
    return nullptr;
}

template <const auto& Ops, typename Next>
std::unique_ptr<TExpr> ReadBinary(TParser* parser, TTokenList& tokens, Next next) {
    std::unique_ptr<TExpr> left = next();
    while (const TOperator* op = TakeOperator<Ops>(tokens)) {
        auto node = NewCall(*parser, op->node);
        node->AddArg(std::move(left));
        node->AddArg(next());
        left = std::move(node);
    }
    return left;
}

// An integer literal's value. The tokenizer leaves only decimal digits
// (with a sign for a hexadecimal one that is negative); up to nine digits
// always fit, the rest goes the general way, with its range check.
int32_t IntegerOf(const std::string& text) {
    if (text.size() <= 9) {
        int32_t value = 0;
        for (const char c : text) {
            if (c < '0' || c > '9') return fw::StrToInt(text);
            value = value * 10 + (c - '0');
        }
        if (!text.empty()) return value;
    }
    return fw::StrToInt(text);
}

}  // namespace

// ReadExpr: add { ( "=" | "<" | ">" | "<=" | ">=" | "<>" ) add }
std::unique_ptr<TExpr> TParser::ReadExpr(TTokenList& tokens) {
    TNestingGuard guard(*this);
    return ReadBinary<kComparisons>(this, tokens, [&] { return ReadExprAdd(tokens); });
}

// ReadExprAdd: mult { ( "+" | "-" | OR | XOR ) mult }
std::unique_ptr<TExpr> TParser::ReadExprAdd(TTokenList& tokens) {
    return ReadBinary<kAdditions>(this, tokens, [&] { return ReadExprMult(tokens); });
}

// ReadExprMult: term { ( "*" | "/" | MOD | DIV | AND ) term }
std::unique_ptr<TExpr> TParser::ReadExprMult(TTokenList& tokens) {
    return ReadBinary<kMultiplications>(this, tokens, [&] { return ReadTerm(tokens); });
}

// ReadTerm: "-" term | NOT term | "(" expr ")" | name arguments | constant | var | literal
std::unique_ptr<TExpr> TParser::ReadTerm(TTokenList& tokens) {
    TNestingGuard guard(*this);
    if (TestDelete(tokens, ttNone, "-")) {
        auto node = NewCall(*this, "~");
        node->AddArg(ReadTerm(tokens));
        return node;
    }
    if (TestDelete(tokens, ttNOT)) {
        auto node = NewCall(*this, "NOT");
        node->AddArg(ReadTerm(tokens));
        return node;
    }
    if (TestDelete(tokens, ttNone, "(")) {
        auto inner = ReadExpr(tokens);
        Expect(tokens, ")", cpeBrackRightExpected);
        return inner;
    }
    if (Test(tokens, ttBEZ)) {
        // One lookup per name: a function, else a constant, else a variable.
        const std::string& name = tokens.First().Text;
        if (auto function = names_.FindFunction(name)) {
            auto node = std::make_unique<TFuncExpr>(std::move(function), tokens.First().Position);
            tokens.Delete0();
            ReadArguments(tokens, *node);
            return node;
        }
        if (NextTest(tokens, ttNone, "(")) ScanError(FmtLoadStr(cpeFunctionNotFound, {name}));
        TDataItem* item = names_.FindDataItem(name);
        if (TConstant* constant = item ? item->AsConstant() : nullptr) {
            auto node = std::make_unique<TConstExpr>(constant->Value, LastPos);
            tokens.Delete0();
            return node;
        }
        return ReadVarItem(tokens, item, false);
    }
    auto literal = ReadConstValue(tokens);
    if (!literal) ScanError(LoadStr(cpeExpressionExpected));
    return literal;
}

// ReadFunc: name arguments
std::unique_ptr<TFuncExpr> TParser::ReadFunc(TTokenList& tokens) {
    if (!Test(tokens, ttBEZ)) ScanError(LoadStr(cpeNameExpected));
    auto node = NewCall(*this, tokens.First().Text, tokens.First().Position);
    tokens.Delete0();
    ReadArguments(tokens, *node);
    return node;
}

std::shared_ptr<TFunction> TParser::LookUpFunction(std::string_view name, int32_t pos) const {
    const std::string folded = fw::AnsiUpperCase(name);
    std::shared_ptr<TFunction> function = names_.FindFunction(folded);
    if (!function) throw ESyntaxError(FmtLoadStr(rteFunctionUndefined, {folded}), pos);
    return function;
}

std::shared_ptr<TFunction> TParser::ReaderFunction(const char* name, int32_t pos) const {
    const uint64_t address = reinterpret_cast<uintptr_t>(name);
    TReaderSlot& slot = readerFunctions_[(address * 0x9E3779B97F4A7C15ull) >> 58];
    static_assert(kReaderSlots == 64);
    if (slot.name != name) {
        slot.function = LookUpFunction(name, pos);
        slot.name = name;
    }
    return slot.function;
}

void TParser::ForgetReaderFunctions() noexcept {
    for (TReaderSlot& slot : readerFunctions_) slot = TReaderSlot{};
}

// ReadArguments: [ "(" [ expr { "," expr } ] ")" ]
void TParser::ReadArguments(TTokenList& tokens, TFuncExpr& node) {
    if (TestDelete(tokens, ttNone, "(") && !TestDelete(tokens, ttNone, ")")) {
        do {
            node.AddArg(ReadExpr(tokens));
        } while (TestDelete(tokens, ttNone, ","));
        Expect(tokens, ")", cpeBrackRightExpected);
    }
}

// ReadVar: name [ "[" expr "]" ]
std::unique_ptr<TVarExpr> TParser::ReadVar(TTokenList& tokens) {
    if (!Test(tokens, ttBEZ)) ScanError(LoadStr(cpeVariableExpected));
    return ReadVarItem(tokens, names_.FindDataItem(tokens.First().Text), true);
}

// ReadVarItem: name [ "[" expr "]" ]           (the name looked up already)
std::unique_ptr<TVarExpr> TParser::ReadVarItem(TTokenList& tokens, TDataItem* item, bool checkFunction) {
    const int32_t position = tokens.First().Position;
    TVariable* variable = item ? item->AsVariable() : names_.GetVariable(tokens.First().Text);
    tokens.Delete0();
    if (!variable) ScanError(LoadStr(cpeAssignmentToConstant));
    // A name read as a value was looked up among the functions already.
    if (checkFunction && names_.FindFunction(variable->Name))
        ScanError(FmtLoadStr(cpeNameAlreadyExists, {variable->Name}));
    if (TestDelete(tokens, ttNone, "[")) {
        auto index = ReadExpr(tokens);
        Expect(tokens, "]", cpeArrayBracketExpected);
        auto node = std::make_unique<TArrayExpr>(variable, std::move(index), position);
        return node;
    }
    return std::make_unique<TVarExpr>(variable, position);
}

fw::Variant TParser::SharedString(std::string&& text) {
    fw::Variant& recent = recentStrings_[std::hash<std::string>{}(text) % kStringSlots];
    if (recent.Type() != fw::varString || recent.StringValue() != text) recent = fw::VarFromLStr(std::move(text));
    return recent;
}

// ReadConstValue: integer | float | string { string }
std::unique_ptr<TExpr> TParser::ReadConstValue(TTokenList& tokens) {
    fw::Variant value;
    if (Test(tokens, ttInteger)) {
        value = fw::VarFromInt(IntegerOf(tokens.First().Text));
        tokens.Delete0();
    } else if (Test(tokens, ttFloat)) {
        // Literals always use '.', whatever the host's decimal separator.
        value = fw::VarFromReal(fw::StrToFloat(tokens.First().Text, '.'));
        tokens.Delete0();
    } else if (Test(tokens, ttString)) {
        // Pieces written without anything between them form one constant;
        // LastPos follows what was looked at, as the node's position.
        std::string text;
        for (;;) {
            text += tokens.First().Text;
            tokens.Delete0();
            if (tokens.Empty() || tokens.First().TokenType == ttSpace) break;
            LastPos = tokens.First().Position;
            if (tokens.First().TokenType != ttString) break;
        }
        value = SharedString(std::move(text));
    } else {
        return nullptr;
    }
    return std::make_unique<TConstExpr>(value, LastPos);
}

}  // namespace Script
