#pragma once
// What a harness reports as a finding besides the sanitizers' own: an
// exception that no host could expect, or a broken promise of the API.

#include <exception>
#include <string>
#include <typeinfo>

#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Exception.h"

namespace fuzz {

// Prints the finding and aborts, which libFuzzer records as a crash,
// unless its kind is listed in the environment variable FUZZ_IGNORE
// (kinds separated by commas): then it returns, so that a run can look past
// a fault that is known and not mended yet. The kinds:
//   foreign-exception  an exception other than fw::Exception reached the host
//   evaluates          a design aid evaluated script code
//   unusable           the script component failed a plain text afterwards
//   recompile          compiling the same text again gave another tree
//   round-trip         a form did not read back to what was written
//   message-format     a translated message text taken that does not format
//   message-report     a translated message text in force made an error fail to report
//   module-path        a language module name left the library's folder
//   token-order        a token's position lies outside the text or out of order
//   three-ways         a runnable program came out otherwise by the reference
//                      protocol, the tree's evaluators or the flat code
//   conversion         StrToInt/StrToFloat disagree with their Try forms
//   editing            Copy/Insert/Delete/Pos gave an impossible result
//   out-of-memory      a failed allocation ended a run otherwise than cleanly or
//                      with a documented error, or the component did not
//                      recover once memory was back
//   missing-argument   (not a finding of the harnesses: a sanitizer report)
//                      the generator writes no call with fewer arguments
//                      than its function has parameters
void Finding(const char* kind, const std::string& what);
bool Ignored(const char* kind);

// Runs body. Script errors and the framework's exceptions are what a host
// is promised and are taken as a clean end; anything else escaping is a
// finding. Returns true when body ended normally.
template <typename F>
bool Expect(const char* where, F&& body) {
    try {
        body();
        return true;
    } catch (const fw::Exception&) {
        return false;
    } catch (const std::exception& e) {
        Finding("foreign-exception",
                std::string(where) + ": a foreign exception reached the host: " + typeid(e).name() + ": " + e.what());
    } catch (...) {
        Finding("foreign-exception", std::string(where) + ": a non-standard exception reached the host");
    }
    return false;
}

}  // namespace fuzz
