// The statement readers of TScript: every statement becomes a call node
// whose arguments are the statement's parts in a fixed order.

#include "Script/framework/Variant.h"
#include "Script/parser/ParserSupport.h"

namespace Script {

std::unique_ptr<TFuncExpr> TScript::ReadScript(TTokenList& tokens) {
    if (!TestDelete(tokens, ttBEZ, "SCRIPT")) return nullptr;
    auto root = NewCall(*this, "SCRIPT", -1);
    while (TestDelete(tokens, ttCONST)) ReadConst(tokens);
    while (!tokens.Empty()) {
        root->AddArg(ReadBlock(tokens));
        if (!TestDelete(tokens, ttNone, ";") && !tokens.Empty()) ScanError(LoadStr(cpeSemiExpected));
    }
    return root;
}

void TScript::ReadConst(TTokenList& tokens) {
    if (Test(tokens, ttBEZ)) {
        std::string name = tokens.First().Text;
        tokens.Delete0();
        if (!TestDelete(tokens, ttNone, "=")) ScanError(LoadStr(cpeEqualityExpected));
        if (tokens.Empty()) ScanError(LoadStr(cpeNameExpected));
        fw::Variant value;
        auto expr = ReadExpr(tokens);
        {
            // Host code may run, and the nodes it makes must not die with the tree.
            TNodeArenaScope heap(nullptr);
            expr->Eval(value);
        }
        readerFunctions_.clear();
        auto constant = std::make_unique<TConstant>(name, value);
        // The next compile replaces what this text declared, and nothing else.
        compiledConstants_.push_back(constant.get());
        AddDataItem(std::move(constant));
    }
    if (!TestDelete(tokens, ttNone, ";")) ScanError(LoadStr(cpeSemiExpected));
}

std::unique_ptr<TExpr> TScript::ReadBlock(TTokenList& tokens) {
    TNestingGuard guard(*this);
    if (TestDelete(tokens, ttBEGIN)) {
        auto block = NewCall(*this, "BEGIN");
        while (!TestDelete(tokens, ttEND)) {
            block->AddArg(ReadBlock(tokens));
            if (!TestDelete(tokens, ttNone, ";") && !Test(tokens, ttEND)) ScanError(LoadStr(cpeSemiExpected));
        }
        return block;
    }
    // A lone ";" is the empty statement itself.
    if (TestDelete(tokens, ttNone, ";")) return NewCall(*this, "BEGIN");
    return ReadInstr(tokens);
}

std::unique_ptr<TExpr> TScript::ReadInstr(TTokenList& tokens) {
    if (TestDelete(tokens, ttIF)) return ReadIf(tokens);
    if (TestDelete(tokens, ttWHILE)) return ReadWhile(tokens);
    if (TestDelete(tokens, ttREPEAT)) return ReadRepeat(tokens);
    if (TestDelete(tokens, ttFOR)) return ReadFor(tokens);
    if (NextTest(tokens, ttNone, ":=") || NextTest(tokens, ttNone, "[")) return ReadAssign(tokens);
    if (!tokens.Empty()) return ReadFunc(tokens);
    return NewCall(*this, "BEGIN");
}

std::unique_ptr<TExpr> TScript::ReadIf(TTokenList& tokens) {
    auto condition = ReadExpr(tokens);
    if (!TestDelete(tokens, ttTHEN)) ScanError(LoadStr(cpeThenExpected));
    auto thenPart = ReadBlock(tokens);
    std::unique_ptr<TFuncExpr> node;
    if (TestDelete(tokens, ttELSE)) {
        node = NewCall(*this, "ELSE");
        node->AddArg(std::move(condition));
        node->AddArg(std::move(thenPart));
        node->AddArg(ReadBlock(tokens));
    } else {
        node = NewCall(*this, "IF");
        node->AddArg(std::move(condition));
        node->AddArg(std::move(thenPart));
    }
    return node;
}

std::unique_ptr<TExpr> TScript::ReadWhile(TTokenList& tokens) {
    auto node = NewCall(*this, "WHILE");
    node->AddArg(ReadExpr(tokens));
    if (!TestDelete(tokens, ttDO)) ScanError(LoadStr(cpeDoExpected));
    node->AddArg(ReadBlock(tokens));
    return node;
}

std::unique_ptr<TExpr> TScript::ReadRepeat(TTokenList& tokens) {
    auto node = NewCall(*this, "REPEAT");
    std::vector<std::unique_ptr<TExpr>> body;
    while (!TestDelete(tokens, ttUNTIL)) {
        body.push_back(ReadBlock(tokens));
        if (!TestDelete(tokens, ttNone, ";") && !Test(tokens, ttUNTIL)) ScanError(LoadStr(cpeSemiExpected));
    }
    // The condition comes first, the statements follow in source order.
    node->AddArg(ReadExpr(tokens));
    for (auto& statement : body) node->AddArg(std::move(statement));
    return node;
}

std::unique_ptr<TExpr> TScript::ReadFor(TTokenList& tokens) {
    auto node = NewCall(*this, "FOR");
    node->AddArg(ReadVar(tokens));
    if (!TestDelete(tokens, ttNone, ":=")) return node;
    node->AddArg(ReadExpr(tokens));
    int32_t step = 1;
    if (TestDelete(tokens, ttTO))
        step = 1;
    else if (TestDelete(tokens, ttDOWNTO))
        step = -1;
    else
        ScanError(LoadStr(cpeToExpected));
    node->AddArg(ReadExpr(tokens));
    node->AddArg(std::make_unique<TConstExpr>(this, fw::VarFromInt(step), -1));
    if (!TestDelete(tokens, ttDO)) ScanError(LoadStr(cpeDoExpected));
    node->AddArg(ReadBlock(tokens));
    return node;
}

std::unique_ptr<TExpr> TScript::ReadAssign(TTokenList& tokens) {
    if (!Test(tokens, ttBEZ)) ScanError(LoadStr(cpeVariableExpected));
    auto node = NewCall(*this, "SET", tokens.First().Position);
    node->AddArg(ReadVar(tokens));
    if (!TestDelete(tokens, ttNone, ":=")) ScanError(LoadStr(cpeAssignementExpected));
    node->AddArg(ReadExpr(tokens));
    return node;
}

}  // namespace Script
