#pragma once
// The language resource module: message texts in the user's language, read
// from a file next to the shared library when the package is loaded.
//
// File name: the library's file name cut after ".so", a dot and a language
// suffix, in the library's directory. The suffixes come from the first
// non-empty one of LC_ALL, LC_MESSAGES and LANG: the value without its
// codeset and modifier, then its language alone. For "de_DE.UTF-8" next to
// /opt/lib/libScript.so.1 that is /opt/lib/libScript.so.de_DE, then
// /opt/lib/libScript.so.de; the first that can be read is taken. "C",
// "POSIX", a value with '/' or "..", and a value with anything but letters,
// digits, '_' and '-' before its codeset give no language module.
//
// File contents: lines of the form id=text, where id is a message's numeric
// id or its identifier (65507=... or cpeNameExpected=...). The text runs to
// the end of the line, taken as it stands (ISO 8859-1, no escapes); a CR
// before the line feed is dropped, as is a UTF-8 byte order mark at the
// start of the file. Blank lines and lines starting with '#' or ';' are
// comments. A line is ignored when it has no '=', names no message, or when
// its text's placeholders (%s, %d, ...) differ from those of the built-in
// text, so a translation can never break the formatting of an error. Only
// the first MiB of a file is read.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Script/errors/ScriptExceptions.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace Script {

struct TMessageFile {
    std::vector<std::pair<TMessageId, std::string>> Texts;
    int IgnoredLines = 0;
};

// Parses the contents of a message file; never raises for bad contents.
TMessageFile ParseMessageFile(std::string_view contents);

// The language suffixes to try for a locale value, most specific first;
// empty when the value names no usable language.
std::vector<std::string> LanguageSuffixes(std::string_view locale);
// The locale value from the environment, as described above.
std::string MessageLocale();

// The path of the loaded shared library holding the package; empty when it
// cannot be found.
std::string PackageFileName();
// The message file names to try for a library path and locale value.
std::vector<std::string> LanguageModuleCandidates(const std::string& libraryPath, std::string_view locale);

// Reads a message file and puts its texts in force. Returns the number of
// texts taken; -1 when the file cannot be read (then nothing changes).
int LoadMessageFile(const std::string& path);

// Loads the language module for the environment's locale; true when one
// was found. Loading again first releases the one loaded before.
bool LoadLanguageModule();
// Puts back the built-in texts of the messages the language module set,
// unless a host has replaced them since.
void ReleaseLanguageModule();
// The file of the loaded language module; empty when none is loaded.
std::string LanguageModuleFile();

}  // namespace Script

SCRIPT_API_END
