/*
 * Reads a declaration string by recursive descent, taking tokens from the front of the list as
 * they are recognised. ReadProcedure reads the name and the brackets and calls ReadParam for each
 * parameter and for the result; ReadParam combines the prefix, type and OPEN flags into one
 * TArgType.
 */
#include "Script/parser/DeclarationParser.h"

#include <string_view>

#include "Script/errors/ScriptExceptions.h"
#include "Script/parser/ParserSupport.h"
#include "Script/tokenizer/Tokenizer.h"

namespace Script {

namespace {

// One table serves both directions, word to flags in ReadParam and flags to word in TypeWordOf.
struct TTypeWord {
    const char* Word;
    TArgType Flags;
};

// Tested in this order; the first that matches is taken.
constexpr TTypeWord kTypeWords[] = {
    {"INTEGER", atInteger}, {"FLOAT", atFloat}, {"STRING", atString},
    {"BOOLEAN", atBoolean}, {"ARRAY", atArray}, {"MULT", atMult},
    {"ADD", atAdd},         {"ALL", atAll},     {"VOID", atVoid},
};

}  // namespace

// Compares the whole value, so flags that combine a type with others find a word only if an entry
// has exactly that combination.
std::string_view TypeWordOf(TArgType kinds) noexcept {
    for (const TTypeWord& t : kTypeWords)
        if (t.Flags == kinds) return t.Word;
    return {};
}

// ReadParamParam: [ VAR | FUNC ]
TArgType ReadParamParam(TTokenList& tokens) {
    if (TestDelete(tokens, ttBEZ, "VAR")) return atVar;
    if (TestDelete(tokens, ttBEZ, "FUNC")) return atFunc;
    return 0;
}

// ReadParam: [ VAR | FUNC ] type [ OPEN ]
TArgType ReadParam(TTokenList& tokens) {
    // "VAR INTEGER OPEN" gives atVar | atInteger | atOpen.
    TArgType flags = ReadParamParam(tokens);
    bool typed = false;
    for (const TTypeWord& t : kTypeWords) {
        if (TestDelete(tokens, ttBEZ, t.Word)) {
            flags |= t.Flags;
            typed = true;
            break;
        }
    }
    if (!typed) ScanError(LoadStr(cpeTypeExpected));
    if (TestDelete(tokens, ttBEZ, "OPEN")) flags |= atOpen;
    return flags;
}

// ReadProcedure: name "(" ( ")" | param { "," param } ")" ) [ ":" param ]
void ReadProcedure(TTokenList& tokens, TDeclaration& declaration) {
    // Parameters are appended, so the caller should pass a fresh declaration.
    if (!Test(tokens, ttBEZ)) ScanError(LoadStr(cpeNameExpected));
    declaration.Name = tokens.First().Text;
    tokens.Delete0();
    Expect(tokens, "(", cpeBrackLeftExpected);
    // The closing bracket is consumed by this test, so only the other branch has to expect one.
    if (TestDelete(tokens, ttNone, ")")) {
        declaration.Params.push_back(atVoid);
    } else {
        declaration.Params.push_back(ReadParam(tokens));
        while (TestDelete(tokens, ttNone, ",")) declaration.Params.push_back(ReadParam(tokens));
        Expect(tokens, ")", cpeBrackRightExpected);
    }
    if (TestDelete(tokens, ttNone, ":"))
        declaration.Result = ReadParam(tokens);
    else
        declaration.Result = atVoid;
}

}  // namespace Script
