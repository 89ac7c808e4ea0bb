// The statement readers: every statement becomes a call node
// whose arguments are the statement's parts in a fixed order.

#include "Script/core/PackedTrees.h"
#include "Script/framework/Variant.h"
#include "Script/parser/ParserSupport.h"

namespace Script {

// ReadScript: SCRIPT { CONST const } { block ( ";" | end of text ) }
std::unique_ptr<TFuncExpr> TParser::ReadScript(TTokenList& tokens) {
    if (!TestDelete(tokens, ttBEZ, "SCRIPT")) return nullptr;
    auto root = NewCall(*this, "SCRIPT", -1);
    while (TestDelete(tokens, ttCONST)) ReadConst(tokens);
    while (!tokens.Empty()) {
        root->AddArg(ReadTopStatement(tokens));
        if (!AtEnd(tokens)) Expect(tokens, ";", cpeSemiExpected);
    }
    return root;
}

std::unique_ptr<TExpr> TParser::ReadTopStatement(TTokenList& tokens) {
    if (!packer_) return ReadBlock(tokens);
    std::unique_ptr<TExpr> statement;
    {
        TNodeArenaScope arena(&packer_->ArenaForStatement());
        statement = ReadBlock(tokens);
    }
    return packer_->Take(std::move(statement));
}

// ReadConst: [ name "=" expr ] ";"             (after CONST)
void TParser::ReadConst(TTokenList& tokens) {
    if (Test(tokens, ttBEZ)) {
        std::string name = tokens.First().Text;
        tokens.Delete0();
        Expect(tokens, "=", cpeEqualityExpected);
        if (tokens.Empty()) ScanError(LoadStr(cpeNameExpected));
        fw::Variant value;
        auto expr = ReadExpr(tokens);
        // A lexical error anywhere in the text comes before anything that
        // evaluating may do (host code, the message pump, errors); a plain
        // constant does nothing.
        if (expr->Kind() != TExprKind::Const) tokens.CheckRest();
        {
            // Host code may run, and the nodes it makes must not die with the tree.
            TNodeArenaScope heap(nullptr);
            expr->Eval(value);
        }
        // That code may have changed the library, too.
        ForgetReaderFunctions();
        names_.AddConstant(std::make_unique<TConstant>(name, value));
    }
    Expect(tokens, ";", cpeSemiExpected);
}

// ReadBlock: BEGIN { block ( ";" | before END ) } END | ";" | instr
std::unique_ptr<TExpr> TParser::ReadBlock(TTokenList& tokens) {
    TNestingGuard guard(*this);
    if (TestDelete(tokens, ttBEGIN)) {
        auto block = NewCall(*this, "BEGIN");
        while (!TestDelete(tokens, ttEND)) {
            block->AddArg(ReadBlock(tokens));
            if (!Test(tokens, ttEND)) Expect(tokens, ";", cpeSemiExpected);
        }
        return block;
    }
    // A lone ";" is the empty statement itself.
    if (TestDelete(tokens, ttNone, ";")) return NewCall(*this, "BEGIN");
    return ReadInstr(tokens);
}

// ReadInstr: IF if | WHILE while | REPEAT repeat | FOR for | assign | call | nothing
std::unique_ptr<TExpr> TParser::ReadInstr(TTokenList& tokens) {
    if (TestDelete(tokens, ttIF)) return ReadIf(tokens);
    if (TestDelete(tokens, ttWHILE)) return ReadWhile(tokens);
    if (TestDelete(tokens, ttREPEAT)) return ReadRepeat(tokens);
    if (TestDelete(tokens, ttFOR)) return ReadFor(tokens);
    if (NextTest(tokens, ttNone, ":=") || NextTest(tokens, ttNone, "[")) return ReadAssign(tokens);
    if (!tokens.Empty()) return ReadFunc(tokens);
    return NewCall(*this, "BEGIN");
}

// ReadIf: IF expr THEN block [ELSE block]
std::unique_ptr<TExpr> TParser::ReadIf(TTokenList& tokens) {
    auto condition = ReadExpr(tokens);
    Expect(tokens, ttTHEN, cpeThenExpected);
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

// ReadWhile: WHILE expr DO block
std::unique_ptr<TExpr> TParser::ReadWhile(TTokenList& tokens) {
    auto node = NewCall(*this, "WHILE");
    node->AddArg(ReadExpr(tokens));
    Expect(tokens, ttDO, cpeDoExpected);
    node->AddArg(ReadBlock(tokens));
    return node;
}

// ReadRepeat: REPEAT { block ( ";" | before UNTIL ) } UNTIL expr
std::unique_ptr<TExpr> TParser::ReadRepeat(TTokenList& tokens) {
    auto node = NewCall(*this, "REPEAT");
    std::vector<std::unique_ptr<TExpr>> body;
    while (!TestDelete(tokens, ttUNTIL)) {
        body.push_back(ReadBlock(tokens));
        if (!Test(tokens, ttUNTIL)) Expect(tokens, ";", cpeSemiExpected);
    }
    // The condition comes first, the statements follow in source order.
    node->AddArg(ReadExpr(tokens));
    for (auto& statement : body) node->AddArg(std::move(statement));
    return node;
}

// ReadFor: FOR var [ ":=" expr ( TO | DOWNTO ) expr DO block ]
std::unique_ptr<TExpr> TParser::ReadFor(TTokenList& tokens) {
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
    node->AddArg(std::make_unique<TConstExpr>(fw::VarFromInt(step), -1));
    Expect(tokens, ttDO, cpeDoExpected);
    node->AddArg(ReadBlock(tokens));
    return node;
}

// ReadAssign: var ":=" expr
std::unique_ptr<TExpr> TParser::ReadAssign(TTokenList& tokens) {
    if (!Test(tokens, ttBEZ)) ScanError(LoadStr(cpeVariableExpected));
    auto node = NewCall(*this, "SET", tokens.First().Position);
    node->AddArg(ReadVar(tokens));
    Expect(tokens, ":=", cpeAssignementExpected);
    node->AddArg(ReadExpr(tokens));
    return node;
}

}  // namespace Script
