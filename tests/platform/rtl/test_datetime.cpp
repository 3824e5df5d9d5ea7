// TDateTime: encoding, formatting with the pattern letters, parsing with the fixed settings.
#include "DateTime.h"
#include "Exceptions.h"
#include <gtest/gtest.h>
#include "testmain/testclock.h"

namespace {
// Adds the day serial and the day fraction, so the fifth of January 2024 at 12:00 is 45296 + 0.5 =
// 45296.5.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return TDateTime(EncodeDate(y, mo, d).Value + EncodeTime(h, mi, s, ms).Value);
}

// Converted while the program's files are still being initialised.
const QDate kStartupDate = ToQDate(TDateTime(2.0));

// Replaces the clock behind Now, Date and Time with one that returns t. The destructor sets an
// empty function, after which Now reads real time again, as the check after the block shows.
struct FixedClock {
    explicit FixedClock(TDateTime t) { dpxtest::SetClock([t] { return t; }); }
    ~FixedClock() { dpxtest::SetClock({}); }
};
} // namespace

TEST(DateTime, ConversionsAreRightDuringStartUp)
{
    // Serial 2 is two days after the base day.
    EXPECT_EQ(kStartupDate, QDate(1900, 1, 1));
}

TEST(DateTime, EncodeDecode)
{
    // Serial 0 is the base day and each day adds 1, so the day before is -1.
    EXPECT_EQ(EncodeDate(1899, 12, 30).Value, 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1).Value, 2);
    EXPECT_EQ(EncodeDate(2024, 1, 5).Value, 45296);
    EXPECT_EQ(EncodeDate(1899, 12, 29).Value, -1);
    EXPECT_DOUBLE_EQ(EncodeTime(12, 0, 0, 0).Value, 0.5);
    int y, m, d, h, mi, s, ms;
    // The last millisecond of a leap day decodes without rounding into the next day.
    TDateTime t = at(2024, 2, 29, 23, 59, 59, 999);
    DecodeDate(t, y, m, d);
    DecodeTime(t, h, mi, s, ms);
    EXPECT_EQ(QList<int>({y, m, d, h, mi, s, ms}), QList<int>({2024, 2, 29, 23, 59, 59, 999}));
    DecodeTime(TDateTime(-1.25), h, mi, s, ms);   // before the base date the fraction is still the time
    DecodeDate(TDateTime(-1.25), y, m, d);
    // For -1.25 the date comes from -1, the day before the base. The time comes from the 0.25
    // fraction, which is 6 hours, not 18 hours of an earlier day.
    EXPECT_EQ(QList<int>({y, m, d, h}), QList<int>({1899, 12, 29, 6}));
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 7)), 1);   // Sunday
    // Saturday is 7.
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 6)), 7);
    // 2023 is not a leap year, and hour 24 is out of range.
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
    // IncMonth clamps day 31 to the last day of the target month and keeps the time of day.
    EXPECT_EQ(IncMonth(at(2024, 1, 31, 8), 1), at(2024, 2, 29, 8));
    EXPECT_EQ(IncMonth(at(2024, 1, 31), -2), at(2023, 11, 30));
    // Only whole days count, so 1 day and 23 hours gives 1.
    EXPECT_EQ(DaysBetween(at(2024, 1, 1, 12), at(2024, 1, 3, 11)), 1);
    EXPECT_EQ(DateOf(at(2024, 1, 5, 13, 30)), at(2024, 1, 5));
    // Conversions to and from QDateTime keep the milliseconds.
    EXPECT_EQ(ToQDateTime(at(2024, 1, 5, 13, 30, 15, 250)),
              QDateTime(QDate(2024, 1, 5), QTime(13, 30, 15, 250)));
    EXPECT_EQ(FromQDateTime(QDateTime(QDate(2024, 1, 5), QTime(13, 30, 15, 250))), at(2024, 1, 5, 13, 30, 15, 250));
}

TEST(DateTime, ClockOverride)
{
    {
        FixedClock clock(at(2024, 3, 1, 10, 20));
        EXPECT_EQ(Now(), at(2024, 3, 1, 10, 20));
        EXPECT_EQ(Date(), at(2024, 3, 1));
        // Time() is only the day fraction of the fixed moment.
        EXPECT_EQ(Time(), EncodeTime(10, 20, 0, 0));
    }
    EXPECT_GT(Now().Value, at(2025, 1, 1).Value);
}

TEST(DateTime, FormatTable)
{
    // The 45 milliseconds print as 045 with zzz.
    const TDateTime t = at(2024, 1, 5, 8, 7, 6, 45);
    const TDateTime pm = at(2024, 11, 25, 15, 4, 0);
    struct Case { const char* fmt; TDateTime d; const char* text; };
    const Case cases[] = {
        {"yyyy-mm-dd hh:nn:ss", t, "2024-01-05 08:07:06"},
        {"YYYY/MM/DD", t, "2024-01-05"},           // '/' is the date separator '-'
        {"yy.m.d", t, "24.1.5"},
        {"h:n:s.zzz", t, "8:7:6.045"},
        {"hh:mm", t, "08:07"},                     // m after h is minutes
        {"YYYY年MM月DD日", t, "2024年01月05日"},
        {"mmm mmmm", t, "一月 一月"},
        {"ddd dddd", t, "星期五 星期五"},
        {"ddddd", t, "2024-01-05"},
        {"dddddd", t, "2024年1月5日"},
        {"c", t, "2024-01-05 08:07:06"},
        {"c", at(2024, 1, 5), "2024-01-05"},
        {"c", at(2024, 1, 5, 0, 0, 0, 500), "2024-01-05"},
        {"t", t, "08:07"},
        {"tt", pm, "15:04:00"},
        {"h:nn am/pm", pm, "3:04 pm"},
        {"h:nn AM/PM", t, "8:07 AM"},
        {"hh a/p", at(2024, 1, 5, 0, 0), "12 a"},
        {"h ampm", pm, "3 下午"},
        {"'yyyy' \"mm\" d", t, "yyyy mm 5"},
    };
    // c drops the time when hours, minutes and seconds are all zero, even with 500 ms set. a/p
    // shows hour 0 as 12. Quoted text, in single or double quotes, is copied without its quotes.
    for (const Case& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.fmt), c.d), QString::fromUtf8(c.text)) << c.fmt;
    EXPECT_EQ(DateTimeToStr(t), QStringLiteral("2024-01-05 08:07:06"));
    // With no time part, DateTimeToStr gives the date alone.
    EXPECT_EQ(DateTimeToStr(at(2024, 1, 5)), QStringLiteral("2024-01-05"));
    EXPECT_EQ(DateToStr(t), QStringLiteral("2024-01-05"));
    EXPECT_EQ(TimeToStr(t), QStringLiteral("08:07:06"));
}

TEST(DateTime, ParseTable)
{
    // The fixed clock supplies the year for "3-4" and makes two-digit years repeatable: 24 becomes
    // 2024 and 80 becomes 1980.
    FixedClock clock(at(2026, 6, 15, 9));
    struct Case { const char* text; bool ok; TDateTime d; };
    const Case cases[] = {
        {"2024-01-05", true, at(2024, 1, 5)},
        {"2024/1/5", true, at(2024, 1, 5)},
        {" 2024-1-5 8:30", true, at(2024, 1, 5, 8, 30)},
        {"2024-01-05 08:30:00", true, at(2024, 1, 5, 8, 30)},
        {"2024-01-05T08:30:00.123", true, at(2024, 1, 5, 8, 30, 0, 123)},
        {"2024-01-05 3:05 PM", true, at(2024, 1, 5, 15, 5)},
        {"24-1-5", true, at(2024, 1, 5)},
        {"80-1-5", true, at(1980, 1, 5)},
        {"3-4", true, at(2026, 3, 4)},
        {"8:30", true, at(1899, 12, 30, 8, 30)},
        {"2024-02-30", false, {}},
        {"2024-01-05 25:00", false, {}},
        {"2024-01-05x", false, {}},
        {"05.01.2024", false, {}},
        {"", false, {}},
        {"abc", false, {}},
    };
    for (const Case& c : cases) {
        TDateTime d;
        // d is checked only when parsing succeeds. A lone time such as 8:30 lands on day 0.
        // Failures include a day past the month, hour 25, trailing text, day-first order, empty
        // text and words.
        EXPECT_EQ(TryStrToDateTime(QString::fromUtf8(c.text), d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d, c.d) << c.text;
        }
    }
    // StrToDate takes a date without a time part; given a time it raises, as the first error case
    // shows.
    EXPECT_EQ(StrToDate("2024-1-5"), at(2024, 1, 5));
    EXPECT_EQ(StrToTime("08:30:15"), EncodeTime(8, 30, 15, 0));
    struct Err { std::function<void()> f; const char* msg; };
    const Err errors[] = {
        {[] { StrToDate("2024-01-05 8:30"); }, "“2024-01-05 8:30”不是有效的日期，应为 年-月-日，如 2024-11-30"},
        {[] { StrToDate("x"); }, "“x”不是有效的日期，应为 年-月-日，如 2024-11-30"},
        {[] { StrToTime("8"); }, "“8”不是有效的时间，应为 时:分:秒，如 08:30:00"},
        {[] { StrToDateTime("2024-13-01"); }, "“2024-13-01”不是有效的日期时间，应为 年-月-日 时:分:秒，如 2024-11-30 08:30:00"},
    };
    // Each call must raise EConvertError with exactly this message; returning normally fails the
    // test and names the expected text.
    for (const Err& e : errors) {
        try {
            e.f();
            ADD_FAILURE() << e.msg;
        } catch (const EConvertError& x) {
            EXPECT_EQ(x.Message(), QString::fromUtf8(e.msg));
        }
    }
}
