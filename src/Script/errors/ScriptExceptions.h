#pragma once
// The package's error classes and its message table.
//
//   EScriptError   common base of the positioned errors; hosts catch it
//   ESyntaxError   errors in script or declaration text, found while compiling
//   ERuntimeError  errors while a compiled script runs
//   ERTE           raised inside a function call, before a position is known;
//                  the enclosing call node turns it into an ERuntimeError
//   ERuntimeAbort  an ERuntimeError that ends the whole run (a stop from the
//                  host's message processing, a limit of the run reached,
//                  Terminate, exhausted memory): nothing in the engine turns
//                  it into a value or a type
//   ERTEAbort      the same raised inside a call; the call node turns it
//                  into an ERuntimeAbort

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <span>

#include "Script/errors/TextLocation.h"
#include "Script/framework/Exception.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

// Message identifiers with their fixed string-table ids.
enum TMessageId : int32_t {
    // Ids added by this implementation, in the unused ranges 65456..65471
    // and 65474..65487, so that every text the package shows can be
    // replaced. The tokenizer's state texts:
    // A run that the debug interface's statement hook stopped.
    rteStoppedByDebugger = 65455,
    cpeStateComment = 65456,
    cpeStateSlashComment = 65457,
    cpeStateCharF = 65458,
    cpeStateFinal = 65459,
    // A host function's reads of its arguments (TArgList, TArgs).
    rteArgumentKind = 65460,
    rteArgumentNotAValue = 65461,
    // Host errors: nodes built without their parts, component links, Bind,
    // and the reading of script values into C++ values.
    msgNodeNeedsVariable = 65462,
    msgNodeNeedsIndex = 65463,
    msgNotAFuncs = 65464,
    msgBindNotCallable = 65465,
    msgBindNoMethod = 65466,
    msgHoldsNoValue = 65467,
    msgHoldsWrongKind = 65468,
    msgListTooLong = 65469,
    msgVariablePlace = 65470,
    msgArgumentPlace = 65471,
    msgDatatypeMissing = 65472,
    msgInvalidDeclaration = 65473,
    cpeNestingTooDeep = 65474,
    msgScriptRunning = 65475,
    msgNotAVariable = 65476,
    cpeTextTooLong = 65477,
    rteInvalidArraySize = 65478,
    rteArgumentNotAVariable = 65479,
    // The limits a host sets on a run.
    rteRunsNestedTooDeeply = 65480,
    rteStringTooLong = 65481,
    rteTerminated = 65482,
    rteTimeLimit = 65483,
    rteStepLimit = 65484,
    rteMemoryLimit = 65485,
    rteOutOfMemory = 65486,
    rteArgumentMissing = 65487,
    cpeInvalidChar = 65488,
    cpeNumberExpected = 65489,
    cpeCharNumberExpected = 65490,
    cpeNumberPointExponentExpected = 65491,
    cpeNumberExponentExpected = 65492,
    cpeNumberSignExpected = 65493,
    cpeStringExpected = 65494,
    cpeGreaterEqualityExpected = 65495,
    cpeInvalidHexConstant = 65496,
    cpeInvalidCharConstant = 65497,
    msgFunctionAlreadyExists = 65498,
    msgFunctionsUndefined = 65499,
    msgScriptNotCompiled = 65500,
    msgNameRedefined = 65501,
    msgSyntaxError = 65502,
    msgRuntimeError = 65503,
    cpeBrackLeftExpected = 65504,
    cpeBrackRightExpected = 65505,
    cpeNameAlreadyExists = 65506,
    cpeNameExpected = 65507,
    cpeAssignementExpected = 65508,
    cpeVariableExpected = 65509,
    cpeEqualityExpected = 65510,
    cpeExpressionExpected = 65511,
    cpeEndExpected = 65512,
    cpeAssignmentToConstant = 65513,
    cpeTypeExpected = 65514,
    cpeHexNumberExpected = 65515,
    cpeStringOverLineEnd = 65516,
    cpeArrayIndexExpected = 65517,
    cpeArrayBracketExpected = 65518,
    cpeFunctionNotFound = 65519,
    rteVariableUndefined = 65520,
    rteVariableTypemismatch = 65521,
    rteFunctionUndefined = 65522,
    rteTooMuchArguments = 65523,
    rteVariableExpected = 65524,
    rteFunctionExpected = 65525,
    rteWrongType = 65526,
    rteTooLessArguments = 65527,
    rteWrongResultType = 65528,
    rteOnEvalUndefined = 65529,
    rteIncompatibleTypes = 65530,
    rteBadIndex = 65531,
    cpeSemiExpected = 65532,
    cpeThenExpected = 65533,
    cpeToExpected = 65534,
    cpeDoExpected = 65535,
};

struct TMessageEntry {
    TMessageId Id;
    const char* Identifier;
    const char* Text;
};

// The built-in table in id order: the 50 messages of the language and the
// ones this implementation adds. Constant data, usable during start-up.
std::span<const TMessageEntry> MessageTable();
// The table's entry of an id, or of an identifier ("cpeNameExpected");
// null when there is none. Every lookup in the table goes through these.
const TMessageEntry* FindMessage(int32_t id);
const TMessageEntry* FindMessage(std::string_view identifier);

// The text in force for an id (the built-in text unless a host replaced it);
// the empty text for an unknown id.
std::string LoadStr(TMessageId id);
// Replaces the text of a message, for localisation; false for an unknown id.
bool SetMessageText(TMessageId id, std::string text);
// Restores every built-in text.
void ResetMessageTexts();
// Format of a message text with arguments.
std::string FmtLoadStr(TMessageId id, std::initializer_list<fw::FormatArg> args);

class EScriptError : public fw::Exception {
public:
    int32_t Position() const noexcept { return position_; }
    // Line, column and line text of Position() in the text that was
    // compiled (the script's Text()); see LocateInText.
    TTextLocation Locate(std::string_view text) const { return LocateInText(text, position_); }

protected:
    EScriptError(std::string message, int32_t position)
        : fw::Exception(std::move(message)), position_(position) {}

private:
    int32_t position_;
};

class ESyntaxError : public EScriptError {
public:
    // The message reads "Syntaxerror: <msg> [Postition <pos>]".
    ESyntaxError(const std::string& msg, int32_t pos);
};

class ERuntimeError : public EScriptError {
public:
    // The message reads "Runtimeerror: <msg> [Position <pos>]".
    ERuntimeError(const std::string& msg, int32_t pos);

protected:
    struct TFormatted {};
    // The message as it reads already; moves it in, allocating nothing.
    ERuntimeError(TFormatted, std::string message, int32_t pos) noexcept
        : EScriptError(std::move(message), pos) {}
};

class ERTE : public fw::Exception {
public:
    using fw::Exception::Exception;
};

class ERuntimeAbort : public ERuntimeError {
public:
    using ERuntimeError::ERuntimeError;
    // The same error, message and position, marked as ending the run.
    explicit ERuntimeAbort(const ERuntimeError& error) : ERuntimeError(error) {}

    // «Out of memory» at the position, made where memory has run out: when
    // its message cannot be built, it comes from the room this thread's
    // run keeps for it (ReserveOutOfMemoryMessage), and failing that it
    // reads "Out of memory" alone, which a string holds without allocating.
    static ERuntimeAbort OutOfMemory(int32_t pos) noexcept;
};

// Keeps ready, for this thread, the room and the texts of the message of
// ERuntimeAbort::OutOfMemory; a run calls it as it starts. Cheap when the
// room is there (after the first run on a thread, until a message is made
// from it or a message text is replaced); a failure to make it is ignored.
void ReserveOutOfMemoryMessage() noexcept;

class ERTEAbort : public ERTE {
public:
    using ERTE::ERTE;
};

}  // namespace Script

SCRIPT_API_END
