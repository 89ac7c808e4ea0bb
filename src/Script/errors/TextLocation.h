#pragma once
// Where a position of a script's text lies, as a person reads the text: the
// 1-based line and column and the text of that line. For hosts that show an
// error's place without keeping the text in a memo:
//
//   catch (const Script::EScriptError& e) {
//       Script::TTextLocation at = e.Locate(script.Text());
//       std::cerr << at.Line << ':' << at.Column << ": " << e.Message() << '\n';
//       // or the whole report, with the line and a caret under the column:
//       std::cerr << Script::ErrorReport(e, script.Text(), "invoice.tsc");
//   }

#include <cstdint>
#include <string>
#include <string_view>

#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

class EScriptError;

struct TTextLocation {
    int32_t Line = 0;      // 1-based; 0 when the position is unknown
    int32_t Column = 0;    // 1-based, in characters of the line
    std::string LineText;  // without its line break

    bool Known() const noexcept { return Line > 0; }
};

// CR LF, a lone CR and a lone LF each end a line, as a memo splits a text,
// so for a text joined with CR LF the place agrees with TScript::LineOfPos
// (plus one) and ColOfPos. A position on a line break, or past the end of
// the text, lies just after the last character of the line it ends. A
// position below 1 (-1: none known) gives an unknown location.
TTextLocation LocateInText(std::string_view text, int32_t position);

// An error as people and editors read it, one shape for every host:
//   SOURCE:LINE:COLUMN: MESSAGE      (without "SOURCE:" when source is empty)
//   the line's text
//   a caret under the column         (tabs kept, so that it lines up)
// and just "SOURCE: MESSAGE" (or "MESSAGE") when the position is unknown.
// Every line ends with a line feed.
std::string ErrorReport(const EScriptError& error, std::string_view text, std::string_view source = {});

}  // namespace Script

SCRIPT_API_END
