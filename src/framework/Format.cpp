/*
 * Builds a text by copying the format and replacing each directive with the next argument in
 * order; FmtLoadStr aside, node errors such as the "%s[%d]" element name come straight through
 * here.
 */
#include "framework/Format.h"

#include "framework/Exception.h"
#include "framework/SysUtils.h"

namespace fw {

// Minimal directive set (%s, %d, %%); the full language grows here.
std::string Format(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 >= format.size()) throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
        char t = format[++i];
        if (t == '%') {
            out += '%';
            continue;
        }
        // Too few arguments raise an error, while surplus ones are ignored. "%%" has already been
        // handled above and uses up no argument.
        if (next >= args.size()) throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
        const FormatArg& a = args[next++];
        // The directive and the argument kind must agree, with no conversion: %d with a String
        // raises, and so does %s with an Integer.
        if ((t == 'd' || t == 'D') &&
            (a.GetKind() == FormatArg::Kind::Integer || a.GetKind() == FormatArg::Kind::Int64)) {
            out += IntToStr(a.AsInt());
        } else if ((t == 's' || t == 'S') && a.GetKind() == FormatArg::Kind::String) {
            out += a.AsString();
        } else {
            throw EConvertError("Format '" + std::string(format) + "' invalid or incompatible with argument");
        }
    }
    return out;
}

}  // namespace fw
