/*
 * Looks up, replaces and formats the package's message texts, and builds the error objects that
 * carry them. A constant table holds the built-in texts, and a map guarded by a mutex holds the
 * replacements and wins over it. LoadStr picks the text in force, FmtLoadStr fills in the
 * arguments, and the error constructors frame the result with its position. Running out of memory
 * needs a path of its own: ReserveOutOfMemoryMessage must run beforehand on the same thread, so
 * that OutOfMemory can still show the full message without allocating. A generation counter,
 * raised with each replacement or reset, tells that reserve when its prepared pieces are stale.
 */
#include "Script/errors/ScriptExceptions.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <mutex>
#include <unordered_map>

#include "Script/framework/ValueBudget.h"

namespace Script {

namespace {

// Rows must stay in ascending Id order, because FindMessage by id does a binary search and may
// miss a misplaced row. An id without a row counts as unknown: LoadStr returns an empty text and
// SetMessageText refuses it. The placeholders must suit the arguments passed to FmtLoadStr, which
// falls back on these texts.
constexpr TMessageEntry kTable[] = {
    {rteStoppedByDebugger, "rteStoppedByDebugger", "Script stopped by the debugger"},
    {cpeStateComment, "cpeStateComment", "Comment"},
    {cpeStateSlashComment, "cpeStateSlashComment", "SlashComment"},
    {cpeStateCharF, "cpeStateCharF", "CharF"},
    {cpeStateFinal, "cpeStateFinal", "Final"},
    {rteArgumentKind, "rteArgumentKind", "Argument %d expects type %s instead of type %s"},
    {rteArgumentNotAValue, "rteArgumentNotAValue", "Argument %d is passed as a node, not as a value"},
    {msgNodeNeedsVariable, "msgNodeNeedsVariable", "A variable node needs a variable"},
    {msgNodeNeedsIndex, "msgNodeNeedsIndex", "An array element node needs an index expression"},
    {msgNotAFuncs, "msgNotAFuncs", "Funcs: %s is not a TFuncs"},
    {msgBindNotCallable, "msgBindNotCallable", "Bind: \"%s\" is not a name a script can call"},
    {msgBindNoMethod, "msgBindNoMethod", "Bind: no object or method for %s"},
    {msgHoldsNoValue, "msgHoldsNoValue", "%s holds no value; %s expected"},
    {msgHoldsWrongKind, "msgHoldsWrongKind", "%s holds a value of type %s; %s expected"},
    {msgListTooLong, "msgListTooLong", "A list of %d values is too long for an array"},
    {msgVariablePlace, "msgVariablePlace", "Variable %s"},
    {msgArgumentPlace, "msgArgumentPlace", "Argument %d"},
    {msgDatatypeMissing, "msgDatatypeMissing", "Invalid type: %s!"},
    {msgInvalidDeclaration, "msgInvalidDeclaration", "Invlaid expression for Declaration \"%s\""},
    {cpeNestingTooDeep, "cpeNestingTooDeep", "Nesting too deep (more than %d levels of brackets, blocks, calls and unary operators)"},
    {msgScriptRunning, "msgScriptRunning", "Script is running: %s is not allowed now"},
    {msgNotAVariable, "msgNotAVariable", "Name %s belongs to a constant, not to a variable"},
    {cpeTextTooLong, "cpeTextTooLong", "Text too long to tokenize (more than %d characters)"},
    {rteInvalidArraySize, "rteInvalidArraySize", "Invalid array size %d"},
    {rteArgumentNotAVariable, "rteArgumentNotAVariable", "Argument %d is not a variable"},
    {rteRunsNestedTooDeeply, "rteRunsNestedTooDeeply", "Runs nested too deeply (limit %d)"},
    {rteStringTooLong, "rteStringTooLong", "String too long (more than %s characters)"},
    {rteTerminated, "rteTerminated", "Script terminated by the host"},
    {rteTimeLimit, "rteTimeLimit", "Time limit of %s ms exceeded"},
    {rteStepLimit, "rteStepLimit", "Step limit of %s calls exceeded"},
    {rteMemoryLimit, "rteMemoryLimit", "Memory limit of %s bytes exceeded"},
    {rteOutOfMemory, "rteOutOfMemory", "Out of memory"},
    {rteArgumentMissing, "rteArgumentMissing", "Argument %d is missing"},
    {cpeInvalidChar, "cpeInvalidChar", "Invalid character"},
    {cpeNumberExpected, "cpeNumberExpected", "Number expected"},
    {cpeCharNumberExpected, "cpeCharNumberExpected", "Character or number expected"},
    {cpeNumberPointExponentExpected, "cpeNumberPointExponentExpected", "Number, point or exponent expected"},
    {cpeNumberExponentExpected, "cpeNumberExponentExpected", "Number or exponent expected"},
    {cpeNumberSignExpected, "cpeNumberSignExpected", "Number or minus expected"},
    {cpeStringExpected, "cpeStringExpected", "String expected"},
    {cpeGreaterEqualityExpected, "cpeGreaterEqualityExpected", "\">\" or \"=\" expected"},
    {cpeInvalidHexConstant, "cpeInvalidHexConstant", "Invalid hexadezimal constant \"%s\""},
    {cpeInvalidCharConstant, "cpeInvalidCharConstant", "Invalid char constant \"%s\""},
    {msgFunctionAlreadyExists, "msgFunctionAlreadyExists", "A function with this name (\"%s\") is already existing"},
    {msgFunctionsUndefined, "msgFunctionsUndefined", "Property \"Functions\" is not defined"},
    {msgScriptNotCompiled, "msgScriptNotCompiled", "Script isn't compiled!"},
    {msgNameRedefined, "msgNameRedefined", "Name %s already defined"},
    {msgSyntaxError, "msgSyntaxError", "Syntaxerror: %s [Postition %d]"},
    {msgRuntimeError, "msgRuntimeError", "Runtimeerror: %s [Position %d]"},
    {cpeBrackLeftExpected, "cpeBrackLeftExpected", "\"(\" expected."},
    {cpeBrackRightExpected, "cpeBrackRightExpected", "\")\" expected."},
    {cpeNameAlreadyExists, "cpeNameAlreadyExists", "Name \"%s\" is already existing"},
    {cpeNameExpected, "cpeNameExpected", "Name expected"},
    {cpeAssignementExpected, "cpeAssignementExpected", "Assignment\":=\" expected."},
    {cpeVariableExpected, "cpeVariableExpected", "Variable expected."},
    {cpeEqualityExpected, "cpeEqualityExpected", "\"=\" expected."},
    {cpeExpressionExpected, "cpeExpressionExpected", "Expression expected."},
    {cpeEndExpected, "cpeEndExpected", "END expected"},
    {cpeAssignmentToConstant, "cpeAssignmentToConstant", "Can't assign value to a constant"},
    {cpeTypeExpected, "cpeTypeExpected", "Name of a type or \")\" expected"},
    {cpeHexNumberExpected, "cpeHexNumberExpected", "Hexadezimal number expected"},
    {cpeStringOverLineEnd, "cpeStringOverLineEnd", "End of string not found."},
    {cpeArrayIndexExpected, "cpeArrayIndexExpected", "Array index expected"},
    {cpeArrayBracketExpected, "cpeArrayBracketExpected", "Closing bracket \"]\" expected"},
    {cpeFunctionNotFound, "cpeFunctionNotFound", "Function %s not found"},
    {rteVariableUndefined, "rteVariableUndefined", "Variable %s is not defined."},
    {rteVariableTypemismatch, "rteVariableTypemismatch", "Variable %s expects type %s instead of type %s."},
    {rteFunctionUndefined, "rteFunctionUndefined", "Function %s is not defined"},
    {rteTooMuchArguments, "rteTooMuchArguments", "Too many arguments. Function: %s"},
    {rteVariableExpected, "rteVariableExpected", "Function %s expects VARIABLE at argument %d"},
    {rteFunctionExpected, "rteFunctionExpected", "Function %s expects FUNKTION at argument %d"},
    {rteWrongType, "rteWrongType", "Funktion %s expects type %s instead of type %s at argument %d"},
    {rteTooLessArguments, "rteTooLessArguments", "Not enough arguments. Function: %s"},
    {rteWrongResultType, "rteWrongResultType", "Function %s returns type %s instead of %s"},
    {rteOnEvalUndefined, "rteOnEvalUndefined", "Can't evaluate function %s. Event OnEval not definied!"},
    {rteIncompatibleTypes, "rteIncompatibleTypes", "Compared types are incompatible"},
    {rteBadIndex, "rteBadIndex", "Array index out of bounds (%s[%d])"},
    {cpeSemiExpected, "cpeSemiExpected", "\";\" expected."},
    {cpeThenExpected, "cpeThenExpected", "THEN expected."},
    {cpeToExpected, "cpeToExpected", "TO expected."},
    {cpeDoExpected, "cpeDoExpected", "DO expected."},
};

// Texts a host has replaced. Reads happen on error paths only.
std::mutex gOverridesMutex;
// Counts the replacements, so that what is made from the texts ahead of
// time knows when to make it again.
std::atomic<uint64_t> gTextsGeneration{1};
// The map is built on the first call, so it can be used while other static objects are still being
// constructed. Callers hold gOverridesMutex for as long as they use the returned reference.
std::unordered_map<int32_t, std::string>& Overrides() {
    static std::unordered_map<int32_t, std::string> overrides;
    return overrides;
}

}  // namespace

// The span views static constants and so stays valid; it shows the built-in texts even where a
// host has replaced some.
std::span<const TMessageEntry> MessageTable() { return kTable; }

const TMessageEntry* FindMessage(int32_t id) {
    auto it = std::lower_bound(std::begin(kTable), std::end(kTable), id,
                               [](const TMessageEntry& e, int32_t key) { return e.Id < key; });
    // The search yields the first row whose id is not below the key, which need not be a match. Id
    // 1 lands on the first row, 65455, and fails the comparison; id 70000 lands on the end, which
    // must not be dereferenced.
    return it != std::end(kTable) && it->Id == id ? &*it : nullptr;
}

const TMessageEntry* FindMessage(std::string_view identifier) {
    // The rows are ordered by id, not by identifier, so this is a linear scan; the match is exact,
    // including letter case.
    for (const auto& e : kTable)
        if (identifier == e.Identifier) return &e;
    return nullptr;
}

std::string LoadStr(TMessageId id) {
    const TMessageEntry* entry = FindMessage(id);
    if (!entry) return std::string();
    // The table is constant and was searched without the lock; only the map needs it.
    std::lock_guard<std::mutex> lock(gOverridesMutex);
    auto it = Overrides().find(id);
    // The result is a copy made while the lock is held. A reference into the map could dangle once
    // another thread replaces or resets the text.
    return it != Overrides().end() ? it->second : std::string(entry->Text);
}

// Placeholders in the new text are not checked here; a mismatch shows up only when FmtLoadStr
// formats it. A second replacement of the same id overwrites the first.
bool SetMessageText(TMessageId id, std::string text) {
    if (!FindMessage(id)) return false;
    std::lock_guard<std::mutex> lock(gOverridesMutex);
    Overrides()[id] = std::move(text);
    // Raised after the map has changed and still under the lock, so a thread that sees the new
    // count and then calls LoadStr finds the new text.
    gTextsGeneration.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void ResetMessageTexts() {
    std::lock_guard<std::mutex> lock(gOverridesMutex);
    Overrides().clear();
    gTextsGeneration.fetch_add(1, std::memory_order_relaxed);
}

std::string FmtLoadStr(TMessageId id, std::initializer_list<fw::FormatArg> args) {
    // A message is made on the way out of an error, also one of the value
    // budget: it is never refused.
    fw::TValueBudgetPause pause;
    // LoadStr has released the mutex by the time formatting starts. Only a conversion error is
    // handled here; other exceptions, such as failed allocations, pass through to the caller.
    try {
        return fw::Format(LoadStr(id), args);
    } catch (const fw::EConvertError&) {
        // A replaced text that does not suit the arguments falls back to the
        // built-in one, so an error report never fails itself.
        const TMessageEntry* entry = FindMessage(id);
        return entry ? fw::Format(entry->Text, args) : std::string();
    }
}

// The position is used twice: as text in the message and as the number that Position() and
// Locate() work from.
ESyntaxError::ESyntaxError(const std::string& msg, int32_t pos)
    : EScriptError(FmtLoadStr(msgSyntaxError, {msg, pos}), pos) {}

// Adds the frame around msg, so msg must be the bare text; a message already framed would be
// framed twice.
ERuntimeError::ERuntimeError(const std::string& msg, int32_t pos)
    : EScriptError(FmtLoadStr(msgRuntimeError, {msg, pos}), pos) {}

namespace {

// The message of ERuntimeAbort::OutOfMemory, made ahead of time: the texts
// before and after the position, and room for the whole.
struct TOutOfMemoryReserve {
    uint64_t generation = 0;  // of the texts the pieces were made from; 0: none
    std::string before, after;
    bool showsPosition = false;
    std::string room;
};
// One reserve per thread, so it is used without a lock, and a reserve made on one thread does not
// help another.
thread_local TOutOfMemoryReserve tOutOfMemory;

// A position formatted into the message only so that its place in the finished text can be found
// again.
constexpr int32_t kPositionMark = INT32_MIN;
constexpr size_t kPositionRoom = 11;  // "-2147483648"

}  // namespace

void ReserveOutOfMemoryMessage() noexcept {
    TOutOfMemoryReserve& reserve = tOutOfMemory;
    // Read before the texts are loaded: if a replacement comes in between, the older number is
    // stored and the next call rebuilds the pieces.
    const uint64_t generation = gTextsGeneration.load(std::memory_order_relaxed);
    try {
        if (reserve.generation != generation) {
            // Marks the pieces unusable while they change. If an allocation below throws,
            // OutOfMemory sees 0 and does not use a half-built set.
            reserve.generation = 0;
            // With the built-in texts this gives "Runtimeerror: Out of memory [Position
            // -2147483648]", which splits into the 38 characters before the number and "]" after
            // it.
            const std::string text = FmtLoadStr(msgRuntimeError, {LoadStr(rteOutOfMemory), kPositionMark});
            const std::string mark = std::to_string(kPositionMark);
            const size_t at = text.find(mark);
            // If the text in force does not show the number, all of it goes into before, and
            // OutOfMemory appends no digits.
            reserve.showsPosition = at != std::string::npos;
            reserve.before = reserve.showsPosition ? text.substr(0, at) : text;
            reserve.after = reserve.showsPosition ? text.substr(at + mark.size()) : std::string();
            reserve.generation = generation;
        }
        // Runs even when the pieces are current, because an earlier OutOfMemory may have taken the
        // buffer. The built-in texts need 38 + 11 + 1 = 50 characters.
        reserve.room.reserve(reserve.before.size() + kPositionRoom + reserve.after.size());
    } catch (...) {
        // Without the room the message falls back to its short form.
    }
}

// Tries three ways in turn: the ordinary constructor, the thread's reserve, and a short fixed
// text. Being noexcept, it must let no exception out of the first attempt.
ERuntimeAbort ERuntimeAbort::OutOfMemory(int32_t pos) noexcept {
    try {
        return ERuntimeAbort(LoadStr(rteOutOfMemory), pos);
    } catch (...) {
    }
    TOutOfMemoryReserve& reserve = tOutOfMemory;
    const size_t needed = reserve.before.size() + kPositionRoom + reserve.after.size();
    // Generation 0 means no complete pieces exist; the capacity test covers a failed reservation
    // or a buffer already used. The current generation is not compared, so a text replaced since
    // the last reservation appears in its earlier form.
    if (reserve.generation != 0 && reserve.room.capacity() >= needed) {
        // Appending within the capacity allocates nothing.
        std::string text = std::move(reserve.room);
        text.clear();
        text.append(reserve.before);
        if (reserve.showsPosition) {
            char digits[kPositionRoom];
            // to_chars writes into the local array without allocating and adds no terminator,
            // hence the explicit length. Eleven characters hold any int32_t, so the error code
            // needs no test.
            const auto end = std::to_chars(digits, digits + sizeof digits, pos).ptr;
            text.append(digits, static_cast<size_t>(end - digits));
        }
        text.append(reserve.after);
        // TFormatted selects the constructor that moves the finished text in; the ordinary one
        // would format, and so allocate, again.
        return ERuntimeAbort(TFormatted{}, std::move(text), pos);
    }
    static_assert(sizeof("Out of memory") <= 16, "the short form fits a string's own room");
    // The short text names no position, but Position() still returns pos.
    return ERuntimeAbort(TFormatted{}, std::string("Out of memory"), pos);
}

}  // namespace Script
