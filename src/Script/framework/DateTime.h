#pragma once
// Date-time values in the classic encoding: a double whose integer part counts
// the days since 30 December 1899 and whose fraction is the time of day. A
// negative value keeps the time of day as the size of its fraction: -1.25 is
// 29 December 1899, 06:00.
//
// Supported are the years 1 to 9999. Decoding or formatting a value outside
// them raises EConvertError; NaN and the infinities raise EInvalidOp.

#include <string>
#include <string_view>

#include "Script/framework/FormatSettings.h"
#include "Script/Export.h"

SCRIPT_API_BEGIN

namespace fw {

using TDateTime = double;

// 0001-01-01 00:00 and 9999-12-31 23:59:59.999.
constexpr TDateTime MinDateTime = -693593.0;
constexpr TDateTime MaxDateTime = 2958465.99999999;

// Raise EConvertError "<y>-<m>-<d> is not a valid date" and
// "<h>:<n>:<s>.<ms> is not a valid time".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);

// A value is split after rounding it to the nearest millisecond, so that
// 1.99999999999 is 1 January 1900, 00:00:00.000.
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& minute, int& second, int& millisecond);
// 1 for Sunday up to 7 for Saturday.
int DayOfWeek(TDateTime dt);

// The current local date and time, to the millisecond.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Directives (letters in any case):
//   c        ShortDateFormat, then " " and LongTimeFormat unless the time is 00:00:00
//   d dd     day; ddd dddd ShortDayNames / LongDayNames; ddddd ShortDateFormat;
//            dddddd LongDateFormat
//   m mm     month; mmm mmmm ShortMonthNames / LongMonthNames; after an h, with
//            no blank and no other directive between, m and mm are minutes
//   yy yyyy  year with 2 or 4 digits (y is yy, yyy is yyyy)
//   h hh n nn s ss z zzz   hours, minutes, seconds, milliseconds, 2-/3-digit forms
//   t tt     ShortTimeFormat / LongTimeFormat
//   am/pm a/p  12-hour clock; written with the letters' case from the format
//   ampm     12-hour clock with TimeAMString / TimePMString
//   /  :     DateSeparator / TimeSeparator
//   '...' "..." literal text
// Any other character is copied. An 'a' that starts none of the am/pm
// directives raises EConvertError "Illegal character in format string".
// An empty format is "c". Formats named by settings nest at most two deep.
std::string FormatDateTime(std::string_view format, TDateTime dt);
std::string FormatDateTime(std::string_view format, TDateTime dt, const TFormatSettings& settings);

// FormatDateTime with "c", "ddddd" and "tt".
std::string DateTimeToStr(TDateTime dt);
std::string DateToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt);

}  // namespace fw

SCRIPT_API_END
