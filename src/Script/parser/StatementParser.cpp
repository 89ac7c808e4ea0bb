// The statement readers: every statement becomes a call node
// whose arguments are the statement's parts in a fixed order.

#include "Script/framework/Variant.h"
#include "Script/parser/ParserSupport.h"

namespace Script {

std::unique_ptr<TFuncExpr> TParser::ReadScript(TTokenList& tokens) {
    if (!TestDelete(tokens, ttBEZ, "SCRIPT")) return nullptr;
    auto root = NewCall(*this, "SCRIPT", -1);
    while (TestDelete(tokens, ttCONST)) ReadConst(tokens);
    while (!tokens.Empty()) {
        AddChecked(*root, ReadBlock(tokens));
        if (!TestDelete(tokens, ttNone, ";") && !tokens.Empty()) ScanError(LoadStr(cpeSemiExpected));
    }
    return root;
}

void TParser::ReadConst(TTokenList& tokens) {
    if (Test(tokens, ttBEZ)) {
        std::string name = tokens.First().Text;
        tokens.Delete0();
        if (!TestDelete(tokens, ttNone, "=")) ScanError(LoadStr(cpeEqualityExpected));
        if (tokens.Empty()) ScanError(LoadStr(cpeNameExpected));
        fw::Variant value;
        ReadExpr(tokens)->Eval(value);
        names_.AddConstant(std::make_unique<TConstant>(name, value));
    }
    if (!TestDelete(tokens, ttNone, ";")) ScanError(LoadStr(cpeSemiExpected));
}

std::unique_ptr<TExpr> TParser::ReadBlock(TTokenList& tokens) {
    TNestingGuard guard(*this);
    if (TestDelete(tokens, ttBEGIN)) {
        auto block = NewCall(*this, "BEGIN");
        while (!TestDelete(tokens, ttEND)) {
            AddChecked(*block, ReadBlock(tokens));
            if (!TestDelete(tokens, ttNone, ";") && !Test(tokens, ttEND)) ScanError(LoadStr(cpeSemiExpected));
        }
        return block;
    }
    // A lone ";" is the empty statement itself.
    if (TestDelete(tokens, ttNone, ";")) return NewCall(*this, "BEGIN");
    return ReadInstr(tokens);
}

std::unique_ptr<TExpr> TParser::ReadInstr(TTokenList& tokens) {
    if (TestDelete(tokens, ttIF)) return ReadIf(tokens);
    if (TestDelete(tokens, ttWHILE)) return ReadWhile(tokens);
    if (TestDelete(tokens, ttREPEAT)) return ReadRepeat(tokens);
    if (TestDelete(tokens, ttFOR)) return ReadFor(tokens);
    if (NextTest(tokens, ttNone, ":=") || NextTest(tokens, ttNone, "[")) return ReadAssign(tokens);
    if (!tokens.Empty()) return ReadFunc(tokens);
    return NewCall(*this, "BEGIN");
}

std::unique_ptr<TExpr> TParser::ReadIf(TTokenList& tokens) {
    auto condition = ReadExpr(tokens);
    if (!TestDelete(tokens, ttTHEN)) ScanError(LoadStr(cpeThenExpected));
    auto thenPart = ReadBlock(tokens);
    std::unique_ptr<TFuncExpr> node;
    if (TestDelete(tokens, ttELSE)) {
        node = NewCall(*this, "ELSE");
        AddChecked(*node, std::move(condition));
        AddChecked(*node, std::move(thenPart));
        AddChecked(*node, ReadBlock(tokens));
    } else {
        node = NewCall(*this, "IF");
        AddChecked(*node, std::move(condition));
        AddChecked(*node, std::move(thenPart));
    }
    return node;
}

std::unique_ptr<TExpr> TParser::ReadWhile(TTokenList& tokens) {
    auto node = NewCall(*this, "WHILE");
    AddChecked(*node, ReadExpr(tokens));
    if (!TestDelete(tokens, ttDO)) ScanError(LoadStr(cpeDoExpected));
    AddChecked(*node, ReadBlock(tokens));
    return node;
}

std::unique_ptr<TExpr> TParser::ReadRepeat(TTokenList& tokens) {
    auto node = NewCall(*this, "REPEAT");
    std::vector<std::unique_ptr<TExpr>> body;
    while (!TestDelete(tokens, ttUNTIL)) {
        body.push_back(ReadBlock(tokens));
        if (!TestDelete(tokens, ttNone, ";") && !Test(tokens, ttUNTIL)) ScanError(LoadStr(cpeSemiExpected));
    }
    // The condition comes first, the statements follow in source order.
    AddChecked(*node, ReadExpr(tokens));
    for (auto& statement : body) AddChecked(*node, std::move(statement));
    return node;
}

std::unique_ptr<TExpr> TParser::ReadFor(TTokenList& tokens) {
    auto node = NewCall(*this, "FOR");
    AddChecked(*node, ReadVar(tokens));
    if (!TestDelete(tokens, ttNone, ":=")) return node;
    AddChecked(*node, ReadExpr(tokens));
    int32_t step = 1;
    if (TestDelete(tokens, ttTO))
        step = 1;
    else if (TestDelete(tokens, ttDOWNTO))
        step = -1;
    else
        ScanError(LoadStr(cpeToExpected));
    AddChecked(*node, ReadExpr(tokens));
    AddChecked(*node, std::make_unique<TConstExpr>(fw::VarFromInt(step), -1));
    if (!TestDelete(tokens, ttDO)) ScanError(LoadStr(cpeDoExpected));
    AddChecked(*node, ReadBlock(tokens));
    return node;
}

std::unique_ptr<TExpr> TParser::ReadAssign(TTokenList& tokens) {
    if (!Test(tokens, ttBEZ)) ScanError(LoadStr(cpeVariableExpected));
    auto node = NewCall(*this, "SET", tokens.First().Position);
    AddChecked(*node, ReadVar(tokens));
    if (!TestDelete(tokens, ttNone, ":=")) ScanError(LoadStr(cpeAssignementExpected));
    AddChecked(*node, ReadExpr(tokens));
    return node;
}

}  // namespace Script
