// The language module's reader. A message file of any contents is parsed
// without raising; every text it takes formats with the arguments the
// built-in text takes, and in force it reports its error. The first line taken as a locale value
// gives candidate file names that stay next to the library.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Script/errors/ScriptExceptions.h"
#include "Script/framework/Format.h"
#include "Script/package/LanguageModule.h"
#include "support/Finding.h"

namespace {

// Arguments that suit a text's directives: a String for %s, an Integer
// for every other kind.
std::vector<fw::FormatArg> ArgumentsFor(std::string_view text) {
    std::vector<fw::FormatArg> args;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') continue;
        size_t j = i + 1;
        if (text[j] == '%') {
            i = j;
            continue;
        }
        while (j < text.size() && !std::isalpha(static_cast<unsigned char>(text[j]))) ++j;
        if (j == text.size()) break;
        args.emplace_back(text[j] == 's' || text[j] == 'S' ? fw::FormatArg("x") : fw::FormatArg(1));
        i = j;
    }
    return args;
}

// The message as an error reports it; no message takes more than four arguments.
std::string Report(Script::TMessageId id, const std::vector<fw::FormatArg>& a) {
    switch (a.size()) {
        case 0: return Script::FmtLoadStr(id, {});
        case 1: return Script::FmtLoadStr(id, {a[0]});
        case 2: return Script::FmtLoadStr(id, {a[0], a[1]});
        case 3: return Script::FmtLoadStr(id, {a[0], a[1], a[2]});
        default: return Script::FmtLoadStr(id, {a[0], a[1], a[2], a[3]});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view contents(reinterpret_cast<const char*>(data), size);
    Script::TMessageFile file;
    fuzz::Expect("ParseMessageFile", [&] { file = Script::ParseMessageFile(contents); });

    for (const auto& entry : file.Texts) {
        const Script::TMessageId id = entry.first;
        const std::string& text = entry.second;
        std::string builtin;
        for (const Script::TMessageEntry& e : Script::MessageTable())
            if (e.Id == id) builtin = e.Text;
        const std::vector<fw::FormatArg> args = ArgumentsFor(builtin);
        try {
            (void)fw::Format(builtin, args);
        } catch (const fw::Exception&) {
            continue;  // not a text these arguments suit
        }
        try {
            (void)fw::Format(text, args);
        } catch (const fw::Exception& e) {
            fuzz::Finding("message-format", "the translation of message " + std::to_string(id) +
                                                " breaks its formatting: '" + text + "': " + e.Message());
        }
        // In force, it must not make reporting the error fail.
        fuzz::Expect("SetMessageText", [&] { Script::SetMessageText(id, text); });
        try {
            (void)Report(id, args);
        } catch (const fw::Exception& e) {
            fuzz::Finding("message-report",
                          "message " + std::to_string(id) + " can no longer be reported: " + e.Message());
        }
    }
    Script::ResetMessageTexts();

    const std::string_view locale = contents.substr(0, contents.find('\n'));
    const std::string library = "/opt/lib/libScript.so.1";
    std::vector<std::string> candidates;
    fuzz::Expect("LanguageModuleCandidates", [&] { candidates = Script::LanguageModuleCandidates(library, locale); });
    for (const std::string& name : candidates) {
        if (name.rfind("/opt/lib/libScript.so.", 0) != 0 || name.find('/', 9) != std::string::npos ||
            name.find("..") != std::string::npos)
            fuzz::Finding("module-path", "a language module name leaves the library's directory: " + name);
    }
    return 0;
}
