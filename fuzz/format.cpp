// The framework's text routines behind FORMAT, FORMATDATETIME, STRTOINT and
// the string built-ins: Format with arguments of every kind, FormatDateTime
// with any value and custom settings, StrToInt and StrToFloat against their
// Try forms, FloatToStrF, and Copy, Insert, Delete and Pos at any index.

#include "Script/framework/Format.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Script/framework/DateTime.h"
#include "Script/framework/FormatSettings.h"
#include "Script/framework/SysUtils.h"
#include "support/Finding.h"

namespace {

using fw::FormatArg;

// Draws up to eight arguments of random kinds to go with a random format string, so the directives
// often ask for a kind or a number of arguments that is not there. The result is thrown away: what
// counts is that nothing but the framework's own exceptions escapes.
void FuzzFormat(FuzzedDataProvider& in) {
    const std::string format = in.ConsumeRandomLengthString(64);
    std::vector<std::string> strings;  // the String arguments' storage
    // Eight is also the largest count drawn below. Without the reserve, a push_back could move the
    // strings, and the views already taken of them would dangle.
    strings.reserve(8);
    std::vector<FormatArg> args;
    const int count = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < count; ++i) {
        switch (in.ConsumeIntegralInRange(0, 6)) {
            case 0: args.emplace_back(in.ConsumeIntegral<int>()); break;
            case 1: args.emplace_back(in.ConsumeIntegral<long long>()); break;
            case 2: args.emplace_back(in.ConsumeFloatingPoint<double>()); break;
            case 3:
                strings.push_back(in.ConsumeRandomLengthString(16));
                args.emplace_back(std::string_view(strings.back()));
                break;
            case 4: args.emplace_back(static_cast<const void*>(nullptr)); break;
            case 5: args.emplace_back(in.ConsumeBool()); break;
            default: args.emplace_back(in.ConsumeIntegral<char>()); break;
        }
    }
    fuzz::Expect("Format", [&] { (void)fw::Format(format, args); });
}

void FuzzFormatDateTime(FuzzedDataProvider& in) {
    double dt = 0;
    // Three spreads of value: any finite double, the supported range with two days beyond each
    // end, and a whole day number plus a fraction from 0 to 1.
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0: dt = in.ConsumeFloatingPoint<double>(); break;
        case 1: dt = in.ConsumeFloatingPointInRange(fw::MinDateTime - 2, fw::MaxDateTime + 2); break;
        default: dt = in.ConsumeIntegralInRange(-700000, 3000000) + in.ConsumeProbability<double>(); break;
    }
    const std::string format = in.ConsumeRandomLengthString(48);
    if (in.ConsumeBool()) {
        fuzz::Expect("FormatDateTime", [&] { (void)fw::FormatDateTime(format, dt); });
        return;
    }
    // Settings whose named formats refer to each other.
    fw::TFormatSettings settings;
    // The separators may be any byte, a zero included. Of the month and day names only the first
    // entries are replaced; the others keep what TFormatSettings starts with.
    settings.DateSeparator = in.ConsumeIntegral<char>();
    settings.TimeSeparator = in.ConsumeIntegral<char>();
    settings.ShortDateFormat = in.ConsumeRandomLengthString(12);
    settings.LongDateFormat = in.ConsumeRandomLengthString(12);
    settings.ShortTimeFormat = in.ConsumeRandomLengthString(12);
    settings.LongTimeFormat = in.ConsumeRandomLengthString(12);
    settings.TimeAMString = in.ConsumeRandomLengthString(4);
    settings.TimePMString = in.ConsumeRandomLengthString(4);
    settings.LongMonthNames[0] = in.ConsumeRandomLengthString(8);
    settings.ShortDayNames[0] = in.ConsumeRandomLengthString(8);
    fuzz::Expect("FormatDateTime", [&] { (void)fw::FormatDateTime(format, dt, settings); });
}

void FuzzStrToInt(FuzzedDataProvider& in) {
    const std::string text = in.ConsumeRandomLengthString(40);
    int32_t tried = 0;
    const bool ok = fw::TryStrToInt(text, tried);
    int32_t value = 0;
    const bool converted = fuzz::Expect("StrToInt", [&] { value = fw::StrToInt(text); });
    // Both forms must accept or refuse the same texts. The values are compared only on success,
    // since a refused text has no result to compare.
    if (ok != converted || (ok && value != tried))
        fuzz::Finding("conversion", "StrToInt and TryStrToInt disagree on '" + text + "'");
    const int32_t n = in.ConsumeIntegral<int32_t>();
    // Runs outside Expect, so an exception here also ends the run as a crash. The number may be
    // any int32_t, down to -2147483648.
    if (fw::StrToInt(fw::IntToStr(n)) != n)
        fuzz::Finding("conversion", "StrToInt(IntToStr(" + std::to_string(n) + ")) differs");
}

void FuzzStrToFloat(FuzzedDataProvider& in) {
    const char separator = in.ConsumeBool() ? '.' : in.ConsumeIntegral<char>();
    const std::string text = in.ConsumeRandomLengthString(40);
    double tried = 0;
    const bool ok = fw::TryStrToFloat(text, tried, separator);
    double value = 0;
    const bool converted = fuzz::Expect("StrToFloat", [&] { value = fw::StrToFloat(text, separator); });
    // NaN compares unequal to itself, so two NaN results are counted as agreement here; the next
    // check then reports them, as it does an infinity.
    if (ok != converted || (ok && value != tried && !(std::isnan(value) && std::isnan(tried))))
        fuzz::Finding("conversion", "StrToFloat and TryStrToFloat disagree on '" + text + "'");
    if (ok && !std::isfinite(value))
        fuzz::Finding("conversion", "StrToFloat gave a non-finite value for '" + text + "'");

    const double x = in.ConsumeFloatingPoint<double>();
    const auto form = static_cast<fw::TFloatFormat>(in.ConsumeIntegralInRange(0, 4));
    // Both ranges reach below zero and well past the 17 significant digits that identify a double.
    const int precision = in.ConsumeIntegralInRange(-5, 40);
    const int digits = in.ConsumeIntegralInRange(-5, 40);
    fuzz::Expect("FloatToStrF", [&] { (void)fw::FloatToStrF(x, form, precision, digits); });
    fuzz::Expect("FloatToStr", [&] { (void)fw::FloatToStr(x); });
}

void FuzzEditing(FuzzedDataProvider& in) {
    // The shift spreads the sizes: unshifted values are mostly huge, while a shift by 60 leaves -8
    // to 7 and one by 63 leaves 0 or -1. Near and far indexes, negative ones too, thus all turn
    // up.
    const int64_t index = in.ConsumeIntegral<int64_t>() >> in.ConsumeIntegralInRange(0, 63);
    const int64_t count = in.ConsumeIntegral<int64_t>() >> in.ConsumeIntegralInRange(0, 63);
    const std::string a = in.ConsumeRandomLengthString(32);
    std::string b = in.ConsumeRandomLengthString(32);
    const std::string copy = fw::Copy(b, index, count);
    if (copy.size() > b.size()) fuzz::Finding("editing", "Copy gave more than the text holds");
    const int32_t pos = fw::Pos(a, b);
    // Pos counts from 1 and gives 0 for no match: "bc" in "abcd" is 2, compared at offset 1. The
    // range tests come first because compare throws for an offset beyond the text.
    if (pos < 0 || static_cast<size_t>(pos) > b.size() ||
        (pos > 0 && b.compare(static_cast<size_t>(pos - 1), a.size(), a) != 0))
        fuzz::Finding("editing", "Pos gave " + std::to_string(pos));
    std::string inserted = b;
    fw::Insert(a, inserted, index);
    // The lengths must add up at every index, even one far outside the text.
    if (inserted.size() != a.size() + b.size()) fuzz::Finding("editing", "Insert lost or made up characters");
    std::string deleted = b;
    fw::Delete(deleted, index, count);
    if (deleted.size() > b.size()) fuzz::Finding("editing", "Delete made the text longer");
}

}  // namespace

// The first byte chooses the routine, so that a seed is easy to write by
// hand: a mode byte, then the text (strings come from the front, numbers
// from the back of the input).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The mode byte is read from data[0], so an empty input has to leave first.
    if (size == 0) return 0;
    FuzzedDataProvider in(data + 1, size - 1);
    // The remainder lets any byte choose a routine, also a typed character: '0' is 48 and gives 3,
    // StrToFloat, while '2' is 50 and gives 0, Format.
    switch (data[0] % 5) {
        case 0: FuzzFormat(in); break;
        case 1: FuzzFormatDateTime(in); break;
        case 2: FuzzStrToInt(in); break;
        case 3: FuzzStrToFloat(in); break;
        default: FuzzEditing(in); break;
    }
    return 0;
}
