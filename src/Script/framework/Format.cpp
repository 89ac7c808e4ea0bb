#include "Script/framework/Format.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "Script/framework/CharCase.h"
#include "Script/framework/Exception.h"
#include "Script/framework/FormatSettings.h"
#include "Script/framework/SysUtils.h"
#include "Script/framework/TextSearch.h"
#include "Script/framework/ValueBudget.h"

// The directive language, %[index:][-][width][.precision]type:
//   d u x   Integer (32-bit) or Int64 arguments; precision is the minimum
//           number of digits; u and x read an Integer as its 32-bit pattern.
//   e f g n m  Float arguments; e and g take precision as significant digits
//           (15 by default, 2 to 17), f n m as decimals (2 by default, m takes
//           CurrencyDecimals; at most 18). The texts come from FloatToStrF.
//   s       String or Char; precision is the most characters taken.
//   p       Pointer, one hex digit per nibble.
//   %       a percent sign ("%%", also "%5%").
// index, width and precision may be '*', read from the next argument, which
// must be an Integer. After "%n:" the following directives go on from n+1.
// A negative width from '*' counts by its size; a negative precision is none.
// A '%' that ends the text is dropped. Anything else that is not a directive,
// a directive whose argument has another kind, or a missing argument raises
// EConvertError naming the whole format text.

namespace fw {

namespace {

[[noreturn]] void FormatError(std::string_view format) {
    std::string message;
    message.reserve(format.size() + 50);
    message.append("Format '").append(format).append("' invalid or incompatible with argument");
    throw EConvertError(std::move(message));
}

bool IsIntegerKind(const FormatArg& a) {
    return a.GetKind() == FormatArg::Kind::Integer || a.GetKind() == FormatArg::Kind::Int64;
}

class Formatter {
public:
    Formatter(std::string_view format, std::span<const FormatArg> args) : format_(format), args_(args) {
        // Short results stay in the string's own buffer; reserving for them
        // would cost the one allocation a short result can avoid.
        if (format.size() > 12) out_.reserve(format.size() + 16);
    }

    std::string Run() {
        const size_t n = format_.size();
        size_t i = 0;
        while (i < n) {
            const size_t pct = FindText("%", format_.substr(i));
            if (pct == std::string_view::npos) {
                AppendValueText(out_, format_.substr(i));
                break;
            }
            const size_t at = i + pct;
            AppendValueText(out_, format_.substr(i, pct));
            i = at + 1;
            // A '%' that ends the text is dropped, as the classic Format does.
            if (i >= n) break;
            if (format_[i] == '%') {
                out_ += '%';
                ++i;
                continue;
            }
            i = Directive(i);
        }
        return std::move(out_);
    }

private:
    [[noreturn]] void Fail() const { FormatError(format_); }

    const FormatArg& NextArg() {
        if (next_ >= args_.size()) Fail();
        return args_[next_++];
    }

    struct Number {
        int64_t value = 0;
        bool present = false;
    };

    // A decimal number, or '*' for the next argument, which must be an Integer.
    Number ReadNumber(size_t& i) {
        const size_t n = format_.size();
        Number num;
        if (i < n && format_[i] == '*') {
            ++i;
            const FormatArg& a = NextArg();
            if (!IsIntegerKind(a)) Fail();
            num.value = a.AsInt();
            if (num.value > kMaxFormatWidth || num.value < -kMaxFormatWidth) Fail();
            num.present = true;
            return num;
        }
        while (i < n && format_[i] >= '0' && format_[i] <= '9') {
            num.value = num.value * 10 + (format_[i] - '0');
            if (num.value > kMaxFormatWidth) Fail();
            num.present = true;
            ++i;
        }
        return num;
    }

    // Parses %[index:][-][width][.precision]type from just after the '%' and
    // appends the formatted argument; returns the index after the type.
    size_t Directive(size_t i) {
        const size_t n = format_.size();
        bool left = false;
        Number first = ReadNumber(i);
        if (i < n && format_[i] == ':') {
            // An empty index counts as 0, as the classic one reads it.
            const int64_t index = first.present ? first.value : 0;
            if (index < 0 || static_cast<uint64_t>(index) >= args_.size()) Fail();
            next_ = static_cast<size_t>(index);
            ++i;
            first = Number{};
        }
        if (!first.present) {
            if (i < n && format_[i] == '-') {
                left = true;
                ++i;
            }
            first = ReadNumber(i);
        }
        // A negative width from '*' counts by its size, as in the classic one.
        const int64_t width = first.value < 0 ? -first.value : first.value;
        int64_t precision = -1;
        if (i < n && format_[i] == '.') {
            ++i;
            const Number p = ReadNumber(i);
            // "%.d" is precision 0; a negative one from '*' means none.
            precision = !p.present ? 0 : (p.value < 0 ? -1 : p.value);
        }
        if (i >= n) Fail();
        const char type = AsciiUpper(format_[i++]);
        const size_t start = out_.size();
        switch (type) {
            case '%': out_ += '%'; break;
            case 'D': Decimal(NextArg(), precision); break;
            case 'U': Unsigned(NextArg(), precision, 10); break;
            case 'X': Unsigned(NextArg(), precision, 16); break;
            case 'E': Float(NextArg(), TFloatFormat::ffExponent, precision); break;
            case 'F': Float(NextArg(), TFloatFormat::ffFixed, precision); break;
            case 'G': Float(NextArg(), TFloatFormat::ffGeneral, precision); break;
            case 'N': Float(NextArg(), TFloatFormat::ffNumber, precision); break;
            case 'M': Float(NextArg(), TFloatFormat::ffCurrency, precision); break;
            case 'S': String(NextArg(), precision); break;
            case 'P': Pointer(NextArg()); break;
            default: Fail();
        }
        Pad(start, static_cast<size_t>(width), left);
        return i;
    }

    // Padding and zeros are where a short directive asks for much text, so
    // they are checked against the value budget before they are made.
    void Pad(size_t start, size_t width, bool left) {
        const size_t len = out_.size() - start;
        if (len >= width) return;
        ReserveString(uint64_t(out_.size()) + (width - len));
        if (left) out_.append(width - len, ' ');
        else out_.insert(start, width - len, ' ');
    }

    // Digits of an unsigned magnitude, zero-extended to `precision` digits.
    void AppendDigits(uint64_t magnitude, int64_t precision, int base) {
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, magnitude, base);
        const auto len = res.ptr - buf;
        if (precision > len) {
            ReserveString(uint64_t(out_.size()) + static_cast<uint64_t>(precision - len));
            out_.append(static_cast<size_t>(precision - len), '0');
        }
        if (base == 16) {
            for (char* p = buf; p < res.ptr; ++p) *p = AsciiUpper(*p);
        }
        out_.append(buf, res.ptr);
    }

    void Decimal(const FormatArg& a, int64_t precision) {
        if (!IsIntegerKind(a)) Fail();
        const int64_t v = a.AsInt();
        uint64_t magnitude = static_cast<uint64_t>(v);
        if (v < 0) {
            out_ += '-';
            magnitude = 0 - magnitude;
        }
        AppendDigits(magnitude, precision, 10);
    }

    // An Integer is read as its 32-bit pattern, an Int64 as its 64-bit one.
    void Unsigned(const FormatArg& a, int64_t precision, int base) {
        if (!IsIntegerKind(a)) Fail();
        uint64_t bits = static_cast<uint64_t>(a.AsInt());
        if (a.GetKind() == FormatArg::Kind::Integer) bits &= 0xFFFFFFFFull;
        AppendDigits(bits, precision, base);
    }

    void Float(const FormatArg& a, TFloatFormat format, int64_t precision) {
        if (a.GetKind() != FormatArg::Kind::Float) Fail();
        const TFormatSettings& fs = FormatSettings();
        switch (format) {
            case TFloatFormat::ffExponent:
            case TFloatFormat::ffGeneral: {
                // Significant digits: 15 by default, at least 2, at most what a double holds.
                const int digits = precision < 0 ? 15 : static_cast<int>(std::clamp<int64_t>(precision, 2, 17));
                out_ += FloatToStrF(a.AsFloat(), format, digits, format == TFloatFormat::ffExponent ? 3 : 0, fs);
                break;
            }
            default: {
                const int decimals = precision < 0
                                         ? (format == TFloatFormat::ffCurrency ? fs.CurrencyDecimals : 2)
                                         : static_cast<int>(std::min<int64_t>(precision, 18));
                out_ += FloatToStrF(a.AsFloat(), format, 15, decimals, fs);
                break;
            }
        }
    }

    void String(const FormatArg& a, int64_t precision) {
        std::string_view s;
        char c = 0;
        if (a.GetKind() == FormatArg::Kind::String) {
            s = a.AsString();
        } else if (a.GetKind() == FormatArg::Kind::Char) {
            c = static_cast<char>(a.AsInt());
            s = std::string_view(&c, 1);
        } else {
            Fail();
        }
        if (precision >= 0 && static_cast<uint64_t>(precision) < s.size()) s = s.substr(0, static_cast<size_t>(precision));
        ReserveString(uint64_t(out_.size()) + s.size());
        out_.append(s);
    }

    void Pointer(const FormatArg& a) {
        if (a.GetKind() != FormatArg::Kind::Pointer) Fail();
        AppendDigits(reinterpret_cast<uintptr_t>(a.AsPointer()), 2 * sizeof(void*), 16);
    }

    std::string_view format_;
    std::span<const FormatArg> args_;
    size_t next_ = 0;
    std::string out_;
};

}  // namespace

std::string Format(std::string_view format, std::span<const FormatArg> args) {
    return Formatter(format, args).Run();
}

}  // namespace fw
