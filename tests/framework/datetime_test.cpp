// Date-time encoding and FormatDateTime; expectations from the classic
// routines (fpc run as a black box) with English settings, unless a comment
// says otherwise.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "Script/framework/DateTime.h"
#include "Script/framework/Exception.h"
#include "Script/framework/FormatSettings.h"

using namespace fw;

namespace {

// Date formats read the global FormatSettings(), which some tests change. The fixture copies it
// before a test and writes it back afterwards, also when an assertion failed, so that a changed
// separator or month name does not reach the next test.
class DateTimeTest : public ::testing::Test {
protected:
    void SetUp() override { saved_ = FormatSettings(); }
    void TearDown() override { FormatSettings() = saved_; }

    // Tuesday, 5 March 2024, 14:07:09.045
    const TDateTime sample_ = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);

private:
    TFormatSettings saved_;
};

struct Case {
    const char* format;
    const char* expected;
};

void ExpectFormats(TDateTime dt, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        try {
            EXPECT_EQ(FormatDateTime(c.format, dt), c.expected) << "format: " << c.format;
        } catch (const Exception& e) {
            ADD_FAILURE() << "format: " << c.format << " raised " << e.Message();
        }
    }
}

}  // namespace

TEST(DateTimeEncoding, DaysSince30December1899) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(EncodeDate(1899, 12, 29), -1.0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2024, 3, 5), 45356.0);
    EXPECT_EQ(EncodeDate(2024, 2, 29), 45351.0);
    EXPECT_EQ(EncodeDate(1, 1, 1), MinDateTime);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    // One millisecond before midnight is 1 - 1/86400000. The tolerance is far below a millisecond,
    // which is about 1.16e-8 of a day.
    EXPECT_NEAR(EncodeTime(23, 59, 59, 999), 0.999999988426, 1e-12);

    int y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    // The fraction 0.5882991319 times 86400 is 50829.045 seconds, which is 14:07:09.045.
    DecodeDate(45356.5882991319, y, m, d);
    DecodeTime(45356.5882991319, h, n, s, ms);
    EXPECT_EQ((std::array{y, m, d, h, n, s, ms}), (std::array{2024, 3, 5, 14, 7, 9, 45}));

    // Negative values: the integer part counts days back, the fraction's size is the time.
    DecodeDate(-1.25, y, m, d);
    // -1 is 29 December and 0.25 is 6:00, so -1.25 lies later in the day than -1.0 although it is
    // the smaller number.
    DecodeTime(-1.25, h, n, s, ms);
    EXPECT_EQ((std::array{y, m, d, h, n, s, ms}), (std::array{1899, 12, 29, 6, 0, 0, 0}));
    DecodeDate(-0.25, y, m, d);
    EXPECT_EQ((std::array{y, m, d}), (std::array{1899, 12, 30}));

    // Split after rounding to the millisecond: the day carries.
    DecodeDate(1.99999999999, y, m, d);
    // The value is 1e-11 days, under a microsecond, short of 2. Both decoders have to round before
    // they split; if one did not, the result would be 31 December at 0:00 or 1 January at
    // 23:59:59.999.
    DecodeTime(1.99999999999, h, n, s, ms);
    EXPECT_EQ((std::array{y, m, d, h, n, s, ms}), (std::array{1900, 1, 1, 0, 0, 0, 0}));
    DecodeTime(45000.9999999, h, n, s, ms);
    // 1e-7 days are 8.64 ms, too much to round away, so the day does not carry here.
    EXPECT_EQ((std::array{h, n, s, ms}), (std::array{23, 59, 59, 991}));

    // Days run from 1 for Sunday to 7 for Saturday. From day 0 on this is the remainder by 7, with
    // 0 shown as 7: 45356 is 7 * 6479 + 3, hence 3.
    EXPECT_EQ(DayOfWeek(45356), 3);  // Tuesday
    EXPECT_EQ(DayOfWeek(0), 7);      // Saturday
    EXPECT_EQ(DayOfWeek(-1), 6);
    // The fraction is dropped towards zero: -1.5 is a time on day -1, a Friday. Rounding down
    // would give day -2 and the result 5.
    EXPECT_EQ(DayOfWeek(-1.5), 6);
    EXPECT_EQ(DayOfWeek(1), 1);
}

TEST(DateTimeEncoding, InvalidPartsRaise) {
    const struct {
        int y, m, d;
        const char* message;
    } dates[] = {
        {2023, 2, 29, "2023-2-29 is not a valid date"},
        {0, 1, 1, "0-1-1 is not a valid date"},
        {10000, 1, 1, "10000-1-1 is not a valid date"},
        {2024, 13, 1, "2024-13-1 is not a valid date"},
        {2024, 4, 31, "2024-4-31 is not a valid date"},
        {2024, 0, 1, "2024-0-1 is not a valid date"},
        {-2147483647 - 1, -1, -1, "-2147483648--1--1 is not a valid date"},
    };
    // The message repeats the parts as passed, without padding; even the smallest int as a year
    // comes out in full, its neighbours' minus signs next to the dashes.
    for (const auto& c : dates) {
        try {
            EncodeDate(c.y, c.m, c.d);
            ADD_FAILURE() << c.message;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    const struct {
        int h, n, s, ms;
        const char* message;
    } times[] = {
        {24, 0, 0, 0, "24:0:0.0 is not a valid time"},
        {1, 60, 0, 0, "1:60:0.0 is not a valid time"},
        {1, 0, 60, 0, "1:0:60.0 is not a valid time"},
        {1, 0, 0, 1000, "1:0:0.1000 is not a valid time"},
        {-1, 0, 0, 0, "-1:0:0.0 is not a valid time"},
    };
    for (const auto& c : times) {
        try {
            EncodeTime(c.h, c.n, c.s, c.ms);
            ADD_FAILURE() << c.message;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(DateTimeEncoding, ValuesWithoutADateRaise) {
    const double inf = std::numeric_limits<double>::infinity();
    for (double v : {std::numeric_limits<double>::quiet_NaN(), inf, -inf}) {
        // NaN and the infinities raise EInvalidOp, while finite values outside the calendar raise
        // EConvertError in the loop below, so a caller can tell them apart.
        EXPECT_THROW(FormatDateTime("c", v), EInvalidOp);
        EXPECT_THROW(DayOfWeek(v), EInvalidOp);
    }
    // The classic one shows "0000-00-00" or a clamped year; outside the years
    // 1 to 9999 a conversion error is raised here instead.
    for (double v : {-693594.0, -700000.5, 2958466.0, 1e10, 1e20, -1e300, std::numeric_limits<double>::max()}) {
        // -693594 is the day before 1 January of year 1 and 2958466 the day after 31 December
        // 9999. From 1e20 on the day number no longer fits a 64-bit integer, and converting such a
        // double is undefined, so the range has to be tested first.
        int y, m, d;
        EXPECT_THROW(DecodeDate(v, y, m, d), EConvertError) << v;
        EXPECT_THROW(FormatDateTime("yyyy", v), EConvertError) << v;
    }
    // Smaller than MinDateTime and still valid: the whole part -693593 is the first day, and the
    // fraction makes it noon.
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn", -693593.5), "0001-01-01 12:00");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", MaxDateTime), "9999-12-31 23:59:59.999");
}

TEST_F(DateTimeTest, Directives) {
    // A run of one letter is one directive, in capitals or small. Runs past the longest form act
    // like that form (ddddddd, mmmmm, nnn), yyy already gives four digits and zz three, and an
    // empty format is taken as c.
    ExpectFormats(sample_, {
                               {"d", "5"},
                               {"dd", "05"},
                               {"ddd", "Tue"},
                               {"dddd", "Tuesday"},
                               {"ddddd", "3/5/2024"},
                               {"dddddd", "Tuesday, March 5, 2024"},
                               {"ddddddd", "Tuesday, March 5, 2024"},
                               {"m", "3"},
                               {"mm", "03"},
                               {"mmm", "Mar"},
                               {"mmmm", "March"},
                               {"mmmmm", "March"},
                               {"y", "24"},
                               {"yy", "24"},
                               {"yyy", "2024"},
                               {"yyyy", "2024"},
                               {"h", "14"},
                               {"hh", "14"},
                               {"n", "7"},
                               {"nn", "07"},
                               {"nnn", "07"},
                               {"s", "9"},
                               {"ss", "09"},
                               {"z", "45"},
                               {"zz", "045"},
                               {"zzz", "045"},
                               {"t", "2:07 PM"},
                               {"tt", "2:07:09 PM"},
                               {"c", "3/5/2024 2:07:09 PM"},
                               {"", "3/5/2024 2:07:09 PM"},
                               {"c c", "3/5/2024 2:07:09 PM 3/5/2024 2:07:09 PM"},
                               {"DD MMMM YYYY HH:NN:SS", "05 March 2024 14:07:09"},
                               {"D/M/Y", "5/3/24"},
                               {"yyyy-mm-dd", "2024-03-05"},
                               {"/", "/"},
                               {":", ":"},
                               {"%d", "%5"},
                           });
}

TEST_F(DateTimeTest, MinutesAfterHours) {
    // An m after an hour means minutes, and punctuation, quoted text, an x or am/pm in between
    // leave that rule in force. While it holds, hmmm is still 1407, whereas the blank in "h mmm"
    // brings back the month name. The first m uses the rule up, so "h:m:m" ends in month 3.
    ExpectFormats(sample_, {
                               {"h:m", "14:7"},
                               {"h:mm", "14:07"},
                               {"hh:mm:ss", "14:07:09"},
                               {"h.m", "14.7"},
                               {"h,m", "14,7"},
                               {"h\"x\"m", "14x7"},
                               {"h'x'm", "14x7"},
                               {"hmm", "1407"},
                               {"hmmm", "1407"},
                               {"hm", "147"},
                               {"mh", "314"},
                               {"m h", "3 14"},
                               {"h mmm", "14 Mar"},
                               {"ham/pmm", "2pm7"},
                               {"hampmm", "2PM7"},
                               {"hxm", "14x7"},
                               // a blank, another letter or a minute directive ends the rule
                               {"h m", "14 3"},
                               {"hh mm", "14 03"},
                               {"h d m", "14 5 3"},
                               {"n m", "7 3"},
                               {"hh:nn:ss m", "14:07:09 3"},
                               {"h:m:m", "14:7:3"},
                               {"hzm", "14453"},
                               {"htm", "142:07 PM3"},
                           });
}

TEST_F(DateTimeTest, TwelveHourClock) {
    // am/pm and a/p keep the case written in the format; ampm, in either case, writes the text
    // from the settings. In "h am/pm" the hour is already 2 although the directive comes later, so
    // the format has to be searched ahead, past quoted text.
    ExpectFormats(sample_, {
                               {"am/pm", "pm"},
                               {"AM/PM", "PM"},
                               {"Am/Pm", "Pm"},
                               {"a/p", "p"},
                               {"A/P", "P"},
                               {"ampm", "PM"},
                               {"AMPM", "PM"},
                               {"h am/pm", "2 pm"},
                               {"hh AMPM", "02 PM"},
                               {"am/pm h", "pm 2"},  // the clock follows the whole format
                               {"h a/p", "2 p"},
                               {"h \"am/pm\"", "14 am/pm"},  // quoted: not a directive
                               {"h 'ampm'", "14 ampm"},
                           });
    // Hour 0 and hour 12 both show as 12; later hours lose 12, as 13 gives 01.
    ExpectFormats(0.0, {{"h am/pm", "12 am"}, {"hh:nn am/pm", "12:00 am"}, {"t", "12:00 AM"}, {"tt", "12:00:00 AM"}});
    ExpectFormats(0.5, {{"h am/pm", "12 pm"}, {"hh:nn am/pm", "12:00 pm"}});
    ExpectFormats(13.0 / 24, {{"hh:nn am/pm", "01:00 pm"}});
    ExpectFormats(0.75, {{"h am/pm", "6 pm"}});
    // 0.999 of a day is hour 23.976: the hour is cut, not rounded, so 23 becomes 11.
    ExpectFormats(0.999, {{"hh a/p", "11 p"}});

    FormatSettings().TimeAMString = "vorm";
    FormatSettings().TimePMString = "nachm";
    ExpectFormats(sample_, {{"h ampm", "2 nachm"}});
    ExpectFormats(0.1, {{"h ampm", "2 vorm"}});
}

TEST_F(DateTimeTest, QuotesAndOtherCharacters) {
    // A quote ends at the next one of its own kind, or at the end of the format if none follows.
    // Directives work right beside plain letters: in "xyz" the x is copied, y gives 24 and z gives
    // 45.
    ExpectFormats(sample_, {
                               {"\"quoted\" d", "quoted 5"},
                               {"'single' d", "single 5"},
                               {"'unterminated", "unterminated"},
                               {"\"unterm", "unterm"},
                               {"\"a\"'b'\"", "ab"},
                               {"\"/\"", "/"},
                               {"'d'd", "d5"},
                               // the classic one writes unknown letters in capitals; they are copied as they stand here
                               {"q k w e", "q k w e"},
                               {"xyz", "x2445"},
                               {"a/px", "px"},
                               {"ampmx", "PMx"},
                           });
    // An unquoted a has to begin am/pm, a/p or ampm. A broken start raises for the whole format,
    // even after a valid directive as in "dd a".
    for (const char* bad : {"ab", "am", "a/", "amp", "dd a"}) {
        try {
            FormatDateTime(bad, sample_);
            ADD_FAILURE() << bad;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "Illegal character in format string");
        }
    }
}

TEST_F(DateTimeTest, DateAndTimeShownByC) {
    ExpectFormats(EncodeDate(2024, 3, 5), {{"c", "3/5/2024"}});  // midnight: no time
    ExpectFormats(0.0, {{"c", "12/30/1899"}});
    ExpectFormats(0.25, {{"c", "12/30/1899 6:00:00 AM"}});
    ExpectFormats(EncodeTime(0, 0, 0, 1), {{"c", "12/30/1899"}});  // milliseconds alone do not count
    ExpectFormats(-1.25, {{"c", "12/29/1899 6:00:00 AM"}});
    // Same output as 0.25: with a whole part of 0 the sign has no effect.
    ExpectFormats(-0.25, {{"c", "12/30/1899 6:00:00 AM"}});
    ExpectFormats(-1.75, {{"c", "12/29/1899 6:00:00 PM"}});
    // Rounded to the millisecond this is -1, so the carry goes back to 29 December, away from
    // zero.
    ExpectFormats(-0.9999999999, {{"yyyy-mm-dd hh:nn", "1899-12-29 00:00"}});
    ExpectFormats(1.99999999999, {{"yyyy-mm-dd hh:nn:ss.zzz", "1900-01-01 00:00:00.000"}});
    ExpectFormats(45000.9999999, {{"yyyy-mm-dd hh:nn:ss.zzz", "2023-03-15 23:59:59.991"}});
    ExpectFormats(-693593.0, {{"yyyy-mm-dd", "0001-01-01"}});
    ExpectFormats(2958465.0, {{"yyyy-mm-dd", "9999-12-31"}});
}

TEST_F(DateTimeTest, ShortCuts) {
    EXPECT_EQ(DateTimeToStr(sample_), "3/5/2024 2:07:09 PM");
    EXPECT_EQ(DateToStr(sample_), "3/5/2024");
    // TimeToStr includes the seconds, as tt does, unlike the shorter t.
    EXPECT_EQ(TimeToStr(sample_), "2:07:09 PM");
}

TEST_F(DateTimeTest, SettingsAreUsed) {
    TFormatSettings& fs = FormatSettings();
    fs.DateSeparator = '-';
    fs.TimeSeparator = '.';
    // In a format, / and : stand for the separators in the settings, also inside the short date
    // and long time that c puts together. "h/m" still means minutes: a separator of either kind
    // keeps the hour rule.
    ExpectFormats(sample_, {{"c", "3-5-2024 2.07.09 PM"}, {"t", "2.07 PM"}, {"d/m", "5-3"}, {"h:n", "14.7"}, {"h/m", "14-7"}});
    fs.ShortTimeFormat = "hh:nn";
    // Both arrays start at index 0, with January and Sunday, so 2 is March and Tuesday: DayOfWeek
    // less one.
    fs.ShortMonthNames[2] = "Mrz";
    fs.LongDayNames[2] = "Dienstag";
    ExpectFormats(sample_, {{"t", "14.07"}, {"mmm", "Mrz"}, {"dddd", "Dienstag"}});

    // Formats that name themselves stop after two levels.
    fs.ShortDateFormat = "c";
    // ddddd brings in the short date "c", the first level; the date and time that c asks for would
    // be the second and come out empty, leaving the blank c puts between them.
    ExpectFormats(sample_, {{"ddddd", " "}});
    fs.ShortDateFormat = "ddddd";
    // Here c is the outer format, so the long time is on the first level and is written; the short
    // date names itself and gives nothing.
    ExpectFormats(sample_, {{"c", " 2.07.09 PM"}});
    fs.LongDateFormat = "dddddd";
    ExpectFormats(sample_, {{"dddddd", ""}});
    fs.LongTimeFormat = "tt";
    ExpectFormats(sample_, {{"tt", ""}});
}

TEST(DateTimeNow, IsTheLocalClock) {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    const TDateTime now = Now();
    // tm_year counts from 1900 and tm_mon from 0. A leap second, 60, is lowered to 59 because
    // EncodeTime raises for it.
    const TDateTime expected = EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
                               EncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, 0);
    EXPECT_NEAR(now, expected, 5.0 / 86400);  // within seconds, allowing for a slow machine
    EXPECT_EQ(Date(), std::trunc(Date()));
    EXPECT_GE(Time(), 0.0);
    EXPECT_LT(Time(), 1.0);
}
