#pragma once
// What a piece of code raised, as text, so tests compare messages directly.

#include <string>

#include "Script/components/ScriptComponent.h"
#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Exception.h"

namespace testing_support {

// The message of the exception of type E that body raises, or a note that
// none came. Exceptions of other types pass through and fail the test.
template <typename E = fw::Exception, typename F>
std::string MessageOf(F&& body) {
    try {
        body();
    } catch (const E& e) {
        return e.Message();
    }
    return "<no exception>";
}

// The syntax error that compiling the text gives, or "<no error>".
inline std::string CompileError(Script::TScript& script, const std::string& text) {
    script.SetText(text);
    try {
        script.Compile();
    } catch (const Script::ESyntaxError& e) {
        return e.Message();
    }
    return "<no error>";
}

}  // namespace testing_support
