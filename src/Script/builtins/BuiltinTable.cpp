/*
 * Lists the built-in functions with their script names and signatures, in registration order. Each
 * row ties a class to its parameter flags and result flags, and CreateBuiltins returns the
 * descriptors ready for a library. The bodies read their arguments by position and cast VAR ones
 * to variable nodes, so a row and its Evaluate must change together. The control-flow plans also
 * compare signatures with the flags given here, and choose no specialised evaluator when they
 * differ.
 */
#include "Script/builtins/Builtins.h"

namespace Script {

namespace {

// Takes the parameters before the result, as a declaration reads, and swaps them for the
// constructor. Naming the initializer_list type is needed because make_shared cannot deduce one
// from a bare braced list.
template <typename T>
void Add(std::vector<std::shared_ptr<TFunction>>& list, const char* name,
         std::initializer_list<TArgType> params, TArgType result) {
    list.push_back(std::make_shared<T>(name, result, params));
}

}  // namespace

std::vector<std::shared_ptr<TFunction>> CreateBuiltins() {
    constexpr TArgType funcAll = atFunc | atAll;
    constexpr TArgType funcOpenAll = atFunc | atOpen | atAll;
    constexpr TArgType varAll = atVar | atAll;
    std::vector<std::shared_ptr<TFunction>> list;
    // Coupled with kBuiltinCount (Builtins.h): one Add for each.
    list.reserve(kBuiltinCount);
    Add<TBeginFunc>(list, "Script", {funcOpenAll}, atVoid);
    Add<TBeginFunc>(list, "Begin", {funcOpenAll}, atVoid);
    Add<TSetFunc>(list, "Set", {varAll, atAll}, atVoid);
    // Accepts a variable that holds an array or has no value yet: the body creates an array for
    // the latter and resizes otherwise. A size of 3 gives bounds 0..2.
    Add<TArrayFunc>(list, "Array", {atVar | atArray | atVoid, atInteger}, atVoid);
    // The quote is no typo: no identifier can start with one, so no script
    // can call this function; it only holds its place in the order.
    Add<TElementFunc>(list, "'Element", {varAll, atAll}, atAll);
    Add<TTypeFunc>(list, "Type", {varAll}, atInteger);
    // The condition comes by value, but the branch carries atFunc, so the body evaluates it only
    // when the condition holds.
    Add<TIfFunc>(list, "If", {atBoolean, funcAll}, atVoid);
    Add<TIfElseFunc>(list, "Else", {atBoolean, funcAll, funcAll}, atVoid);
    // The condition needs atFunc here, unlike If's, because the body evaluates it again for each
    // pass.
    Add<TWhileFunc>(list, "While", {atFunc | atBoolean, funcOpenAll}, atVoid);
    Add<TRepeatFunc>(list, "Repeat", {atFunc | atBoolean, funcOpenAll}, atVoid);
    // Control variable, start, end, step, then the statements from index 4 on. The three numbers
    // lack atFunc, as the body takes them once before looping.
    Add<TForFunc>(list, "For", {atVar | atVoid, atInteger, atInteger, atInteger, funcOpenAll}, atVoid);
    Add<TGreaterFunc>(list, ">", {atAll, atAll}, atBoolean);
    Add<TLessFunc>(list, "<", {atAll, atAll}, atBoolean);
    Add<TEqualFunc>(list, "=", {atAll, atAll}, atBoolean);
    Add<TUnEqualFunc>(list, "<>", {atAll, atAll}, atBoolean);
    Add<TGreaterEqualFunc>(list, ">=", {atAll, atAll}, atBoolean);
    Add<TLessEqualFunc>(list, "<=", {atAll, atAll}, atBoolean);
    Add<TNotFunc>(list, "not", {atBoolean}, atBoolean);
    Add<TAndFunc>(list, "and", {atBoolean, atBoolean}, atBoolean);
    Add<TOrFunc>(list, "or", {atBoolean, atBoolean}, atBoolean);
    Add<TXorFunc>(list, "xor", {atBoolean, atBoolean}, atBoolean);
    Add<TNegFunc>(list, "~", {atMult}, atMult);
    Add<TAddFunc>(list, "+", {atAdd, atAdd}, atAdd);
    Add<TSubFunc>(list, "-", {atMult, atMult}, atMult);
    Add<TMulFunc>(list, "*", {atMult, atMult}, atMult);
    // Declared Float even for whole operands, while div and mod take and give Integers.
    Add<TDivideFunc>(list, "/", {atMult, atMult}, atFloat);
    Add<TDivFunc>(list, "div", {atInteger, atInteger}, atInteger);
    Add<TModFunc>(list, "mod", {atInteger, atInteger}, atInteger);
    Add<TIncFunc>(list, "inc", {atVar | atMult, atMult}, atVoid);
    Add<TDecFunc>(list, "dec", {atVar | atMult, atMult}, atVoid);
    Add<TRoundFunc>(list, "Round", {atFloat}, atInteger);
    Add<TTruncFunc>(list, "Trunc", {atFloat}, atInteger);
    Add<TIntFunc>(list, "Int", {atFloat}, atFloat);
    Add<TFracFunc>(list, "Frac", {atFloat}, atFloat);
    Add<TLengthFunc>(list, "length", {atArray | atString}, atInteger);
    // The variable changed is the second parameter here, but the first in delete.
    Add<TInsertFunc>(list, "insert", {atString, atVar | atString, atInteger}, atVoid);
    Add<TDeleteFunc>(list, "delete", {atVar | atString, atInteger, atInteger}, atVoid);
    Add<TCopyFunc>(list, "copy", {atString, atInteger, atInteger}, atString);
    Add<TPosFunc>(list, "pos", {atString, atString}, atInteger);
    Add<TStrToIntFunc>(list, "StrToInt", {atString}, atInteger);
    Add<TIntToStrFunc>(list, "IntToStr", {atInteger}, atString);
    // The open last parameter takes the values to format, as many as the call passes.
    Add<TFormatFunc>(list, "format", {atString, atOpen | atAdd}, atString);
    Add<TNowFunc>(list, "now", {atVoid}, atFloat);
    Add<TFormatDateTimeFunc>(list, "formatdatetime", {atString, atFloat}, atString);
    Add<TCopyrightFunc>(list, "copyright", {atVoid}, atVoid);
    return list;
}

}  // namespace Script
