#include "Script/framework/DateTime.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>

#include "Script/framework/CharCase.h"
#include "Script/framework/Exception.h"
#include "Script/framework/SysUtils.h"
#include "Script/framework/TextSearch.h"
#include "Script/framework/ValueBudget.h"

namespace fw {

namespace {

using namespace std::chrono;

constexpr int64_t kMSecsPerDay = 86400000;
constexpr int64_t kMinDay = -693593;  // 0001-01-01
constexpr int64_t kMaxDay = 2958465;  // 9999-12-31

constexpr sys_days Epoch() { return sys_days(year(1899) / December / 30); }

// A value rounded to the millisecond and split into its day and time of day.
struct Stamp {
    int64_t day = 0;       // days since the epoch
    int32_t msOfDay = 0;  // 0 .. kMSecsPerDay - 1
};

// Rounds to whole milliseconds before dividing, so that the rounding can carry into the next day
// instead of giving a time of 24:00. For -2.75 the total is -237600000, which gives day -2 and
// 64800000 ms, or 18:00.
Stamp Split(TDateTime dt) {
    // NaN would pass the magnitude test below, because comparisons with it are false, and llround
    // has no defined result for it.
    if (!std::isfinite(dt)) throw EInvalidOp("Invalid floating point operation");
    // The bound keeps the millisecond product far inside int64.
    if (std::fabs(dt) > 1e7) throw EConvertError("'%s' is not a valid date and time", {FloatToStr(dt)});
    const int64_t total = std::llround(dt * static_cast<double>(kMSecsPerDay));
    Stamp st;
    st.day = total / kMSecsPerDay;  // toward zero: the classic encoding of negative values
    // The sign is dropped before the remainder, so the time is never negative: -0.25 and 0.25 both
    // give day 0, 06:00.
    st.msOfDay = static_cast<int32_t>((total < 0 ? -total : total) % kMSecsPerDay);
    // Tested after rounding, because a value just under day 2958466 can round up into it.
    if (st.day < kMinDay || st.day > kMaxDay)
        throw EConvertError("'%s' is not a valid date and time", {FloatToStr(dt)});
    return st;
}

struct Parts {
    int year, month, day, weekday;  // weekday 0 = Sunday
    int hour, minute, second, msec;
};

// Date and time come from one Stamp, so a carry from rounding shows in both. The time is peeled
// off from the smallest unit: 45296789 ms leaves 789 ms, 45296 s leaves 56 s, 754 min leaves 34
// min, and 12 h remain.
Parts Decode(TDateTime dt) {
    const Stamp st = Split(dt);
    const sys_days sd = Epoch() + days(st.day);
    const year_month_day ymd(sd);
    Parts p{};
    p.year = static_cast<int>(ymd.year());
    p.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    p.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    p.weekday = static_cast<int>(weekday(sd).c_encoding());
    int32_t ms = st.msOfDay;
    p.msec = ms % 1000;
    ms /= 1000;
    p.second = ms % 60;
    ms /= 60;
    p.minute = ms % 60;
    p.hour = ms / 60;
    return p;
}

// Only s is folded, so what must be in upper case. The index must not exceed s.size(), or the
// unsigned subtraction wraps.
bool StartsWithNoCase(std::string_view s, size_t at, std::string_view what) {
    if (s.size() - at < what.size()) return false;
    for (size_t k = 0; k < what.size(); ++k)
        if (AsciiUpper(s[at + k]) != what[k]) return false;
    return true;
}

// Where the quoted text opened at f[open] closes, or npos.
size_t ClosingQuote(std::string_view f, size_t open) {
    const size_t at = FindText(f.substr(open, 1), f.substr(open + 1));
    return at == std::string_view::npos ? at : open + 1 + at;
}

// Whether a format shows the 12-hour clock: it holds an am/pm directive
// outside quoted text, wherever it stands relative to the hours.
bool UsesTwelveHours(std::string_view f) {
    TWorkMeter meter;
    for (size_t i = 0; i < f.size(); ++i) {
        meter.Count(1);
        const char c = f[i];
        if (c == '"' || c == '\'') {
            const size_t close = ClosingQuote(f, i);
            if (close == std::string_view::npos) return false;
            i = close;
        } else if (AsciiUpper(c) == 'A' &&
                   (StartsWithNoCase(f, i, "AM/PM") || StartsWithNoCase(f, i, "A/P") || StartsWithNoCase(f, i, "AMPM"))) {
            return true;
        }
    }
    return false;
}

class DateFormatter {
public:
    DateFormatter(const Parts& p, const TFormatSettings& fs) : p_(p), fs_(fs) {}

    std::string Run(std::string_view format) {
        Grow(format.size() + 16);
        Append(format.empty() ? std::string_view("c") : format, 0);
        return std::move(out_);
    }

private:
    // Every append makes room here first. The result grows as a string
    // grows itself (to the larger of what it needs and twice its room), and
    // each growth is checked against the value budget before it is made: a
    // result the budget cannot hold fails while it is small, not once it is
    // built, and one it can hold ends with the same room as ever.
    void Grow(size_t extra) {
        if (extra <= out_.capacity() - out_.size()) [[likely]] return;
        GrowRoom(extra);
    }
    [[gnu::noinline]] void GrowRoom(size_t extra) {
        const uint64_t need = uint64_t(out_.size()) + extra;
        if (need > kMaxStringLength) RefuseValue(TValueLimit::StringLength);
        const uint64_t room = std::max(need, 2 * uint64_t(out_.capacity()));
        ReserveValueBytes(room);
        out_.reserve(static_cast<size_t>(room));
    }
    void Put(char c) {
        Grow(1);
        out_ += c;
    }
    void Put(std::string_view text) {
        Grow(text.size());
        AppendValueText(out_, text);
    }

    void Number(int value, int minDigits) {
        char buf[16];
        auto res = std::to_chars(buf, buf + sizeof buf, value);
        for (auto len = res.ptr - buf; len < minDigits; ++len) Put('0');
        Put(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
    }

    // Formats named by the settings may name further ones; two levels are
    // expanded and deeper ones are dropped, so that a format that names
    // itself cannot recurse without end.
    void Append(std::string_view f, int level) {
        if (level >= 2) return;
        const bool twelve = UsesTwelveHours(f);
        // Each level counts its own characters: a nested format is short.
        TWorkMeter meter;
        bool afterHour = false;
        size_t i = 0;
        const size_t n = f.size();
        while (i < n) {
            meter.Count(1);
            const char c = f[i];
            const char u = AsciiUpper(c);
            if (u >= 'A' && u <= 'Z') {
                size_t count = 1;
                while (i + count < n && AsciiUpper(f[i + count]) == u) ++count;
                meter.Count(count);
                const bool wasHour = afterHour;
                afterHour = false;
                switch (u) {
                    case 'Y': i += count; Number(count <= 2 ? p_.year % 100 : p_.year, count <= 2 ? 2 : 4); break;
                    case 'M':
                        i += count;
                        if (wasHour) Number(p_.minute, count == 1 ? 1 : 2);
                        else if (count <= 2) Number(p_.month, static_cast<int>(count));
                        else Put(count == 3 ? fs_.ShortMonthNames[p_.month - 1] : fs_.LongMonthNames[p_.month - 1]);
                        break;
                    case 'D':
                        i += count;
                        if (count <= 2) Number(p_.day, static_cast<int>(count));
                        else if (count == 3) Put(fs_.ShortDayNames[p_.weekday]);
                        else if (count == 4) Put(fs_.LongDayNames[p_.weekday]);
                        else if (count == 5) Append(fs_.ShortDateFormat, level + 1);
                        else Append(fs_.LongDateFormat, level + 1);
                        break;
                    case 'H': {
                        i += count;
                        int h = p_.hour;
                        if (twelve) h = h % 12 == 0 ? 12 : h % 12;
                        Number(h, count == 1 ? 1 : 2);
                        afterHour = true;
                        break;
                    }
                    case 'N': i += count; Number(p_.minute, count == 1 ? 1 : 2); break;
                    case 'S': i += count; Number(p_.second, count == 1 ? 1 : 2); break;
                    case 'Z': i += count; Number(p_.msec, count == 1 ? 1 : 3); break;
                    case 'T':
                        i += count;
                        Append(count == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, level + 1);
                        break;
                    case 'C':
                        i += count;
                        Append(fs_.ShortDateFormat, level + 1);
                        if (p_.hour != 0 || p_.minute != 0 || p_.second != 0) {
                            Put(' ');
                            Append(fs_.LongTimeFormat, level + 1);
                        }
                        break;
                    // Neither an am/pm directive nor a letter without meaning
                    // ends the "minutes after hours" rule; the other directives do.
                    case 'A': i = AmPm(f, i); afterHour = wasHour; break;
                    default: Put(c); ++i; afterHour = wasHour; break;
                }
                continue;
            }
            switch (c) {
                case '"':
                case '\'': {
                    // Unterminated text runs to the end of the format.
                    size_t close = ClosingQuote(f, i);
                    if (close == std::string_view::npos) close = n;
                    Put(f.substr(i + 1, close - i - 1));
                    i = close + 1;
                    break;
                }
                case '/': Put(fs_.DateSeparator); ++i; break;
                case ':': Put(fs_.TimeSeparator); ++i; break;
                case ' ': Put(' '); afterHour = false; ++i; break;  // a blank ends "h m" minutes
                default: Put(c); ++i; break;
            }
        }
    }

    size_t AmPm(std::string_view f, size_t i) {
        const bool pm = p_.hour >= 12;
        if (StartsWithNoCase(f, i, "AM/PM")) {
            // Written in the case of the format: "am/pm" gives "pm", "AM/PM" "PM".
            Put(f.substr(pm ? i + 3 : i, 2));
            return i + 5;
        }
        if (StartsWithNoCase(f, i, "A/P")) {
            Put(f[pm ? i + 2 : i]);
            return i + 3;
        }
        if (StartsWithNoCase(f, i, "AMPM")) {
            Put(pm ? fs_.TimePMString : fs_.TimeAMString);
            return i + 4;
        }
        throw EConvertError("Illegal character in format string");
    }

    const Parts& p_;
    const TFormatSettings& fs_;
    std::string out_;
};

}  // namespace

TDateTime EncodeDate(int y, int m, int d) {
    // Tested before the chrono types are built, because their month and day cannot hold numbers
    // such as 300 or -1. ok() then rejects days that the month lacks, such as 30 February. 1
    // January 1900 gives 2.
    const bool inRange = y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= 31;
    const year_month_day ymd = inRange ? year(y) / month(static_cast<unsigned>(m)) / day(static_cast<unsigned>(d))
                                       : year(1) / 1 / 1;
    if (!inRange || !ymd.ok()) throw EConvertError("%d-%d-%d is not a valid date", {y, m, d});
    return static_cast<TDateTime>((sys_days(ymd) - Epoch()).count());
}

TDateTime EncodeTime(int h, int n, int s, int ms) {
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        throw EConvertError("%d:%d:%d.%d is not a valid time", {h, n, s, ms});
    // The int sum peaks at 86399999 for 23:59:59.999, so it cannot overflow and the result stays
    // below 1. 06:00 is 21600000 / 86400000 = 0.25.
    return static_cast<TDateTime>(((h * 60 + n) * 60 + s) * 1000 + ms) / static_cast<double>(kMSecsPerDay);
}

void DecodeDate(TDateTime dt, int& y, int& m, int& d) {
    const Parts p = Decode(dt);
    y = p.year;
    m = p.month;
    d = p.day;
}

void DecodeTime(TDateTime dt, int& h, int& n, int& s, int& ms) {
    const Parts p = Decode(dt);
    h = p.hour;
    n = p.minute;
    s = p.second;
    ms = p.msec;
}

int DayOfWeek(TDateTime dt) { return Decode(dt).weekday + 1; }

TDateTime Now() {
    const auto now = system_clock::now();
    const auto sinceEpoch = duration_cast<milliseconds>(now.time_since_epoch()).count();
    // The C library converts whole seconds to local time and has no field for milliseconds, so
    // these are split off and added back in EncodeTime.
    const std::time_t t = static_cast<std::time_t>(sinceEpoch / 1000);
    const int ms = static_cast<int>(sinceEpoch % 1000);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    // tm_sec may be 60 in a leap second, which the encoding has no room for.
    const int sec = local.tm_sec > 59 ? 59 : local.tm_sec;
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, sec, ms < 0 ? 0 : ms);
}

TDateTime Date() { return std::trunc(Now()); }

TDateTime Time() {
    // One reading serves both terms; two readings could fall on either side of midnight.
    const TDateTime now = Now();
    return now - std::trunc(now);
}

std::string FormatDateTime(std::string_view format, TDateTime dt, const TFormatSettings& settings) {
    // Decoding comes first, so a value out of range raises before any text is built.
    const Parts p = Decode(dt);
    return DateFormatter(p, settings).Run(format);
}

std::string FormatDateTime(std::string_view format, TDateTime dt) {
    return FormatDateTime(format, dt, FormatSettings());
}

std::string DateTimeToStr(TDateTime dt) { return FormatDateTime("c", dt); }
std::string DateToStr(TDateTime dt) { return FormatDateTime("ddddd", dt); }
std::string TimeToStr(TDateTime dt) { return FormatDateTime("tt", dt); }

}  // namespace fw
