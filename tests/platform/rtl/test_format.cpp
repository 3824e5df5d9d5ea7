// Number formatting and parsing with the platform's fixed settings.
#include "Exceptions.h"
#include "Format.h"
#include <gtest/gtest.h>
#include <QRegularExpression>
#include <limits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

TEST(Format, FloatToStrTable)
{
    struct Case { double v; const char* text; };
    const Case cases[] = {
        {0, "0"}, {-0.0, "0"}, {1, "1"}, {-1.5, "-1.5"}, {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"}, {2.0 / 3, "0.666666666666667"},
        {123456789012345.0, "123456789012345"}, {1e15, "1E15"}, {1.5e20, "1.5E20"},
        {0.0001, "0.0001"}, {0.00001, "1E-5"}, {-1.25e-7, "-1.25E-7"},
        {12345.678, "12345.678"}, {100, "100"}, {1e14, "100000000000000"},
        {0.30000000000000004, "0.3"}, {1234567.8900000001, "1234567.89"}, {999999999999999.9, "1E15"},
        {-123456789.12345678, "-123456789.123457"},
    };
    // The case text goes into the failure message, so a failing row is named.
    for (const Case& c : cases)
        EXPECT_EQ(FloatToStr(c.v), QString::fromUtf8(c.text)) << c.text;
}

// FloatToStr is the general format with 15 significant digits, whichever way it gets there:
// amounts as the ledger sums them, short decimals, integers, and arbitrary doubles of every
// magnitude.
TEST(Format, FloatToStrIsGeneral15)
{
    // A fixed seed gives the same thousands of values on every run, so a failure can be
    // reproduced.
    std::mt19937_64 random(20240305);
    std::vector<double> values;
    for (int i = 0; i < 4000; ++i) {
        // Whole cents from -1e9 to 1e9: random() % 2000000001 gives 0..2000000000, and 1000000000
        // is then subtracted.
        const double cents = double(std::int64_t(random() % 2000000001) - 1000000000);
        values.push_back(cents / 100);
        // Four-decimal figures plus a random extra fraction, so the short path for four decimals
        // meets values just beside its own.
        values.push_back(cents / 10000 + double(random() % 1000) / 10000);
        // Whole numbers up to about 1e15, around the point where E notation starts.
        values.push_back(cents * 1e6);
        // Sums such as 0.1 * 7 + 0.2 * 3 carry binary rounding noise that the 15-digit cut must
        // hide.
        values.push_back(0.1 * double(random() % 1000) + 0.2 * double(random() % 1000));
        double any;
        // Random bit patterns read as doubles reach every exponent, subnormals included.
        // Infinities and NaN are dropped here because they are added once below.
        const std::uint64_t bits = random();
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any))
            values.push_back(any);
    }
    // A step of 0.37 gives mostly inexact powers of ten, from below the smallest subnormal to
    // beyond the largest double.
    for (double e = -330; e <= 310; e += 0.37)
        values.push_back(std::pow(10.0, e));
    // Edge values: the 15-digit limits, 2^53 + 1 (stored as 2^53), signed zeros, subnormals, the
    // largest double, infinities and NaN.
    for (const double v : {1.0, -1.0, 10.0, 123456789012345.0, 999999999999999.0, -999999999999999.0, 1e15, -1e15,
                           9007199254740993.0, 0.0, -0.0, 5e-324, -2.2e-310, std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()})
        values.push_back(v);
    char16_t text[kFloatChars];
    for (double v : values) {
        // FloatToStrF is compared only on finite values. Infinities and NaN are held only to
        // FloatToChars agreeing with FloatToStr.
        if (std::isfinite(v)) {
            ASSERT_EQ(FloatToStr(v), FloatToStrF(v, ffGeneral, 15, 0)) << v;
        }
        // The text written into a buffer is the same text.
        const int n = FloatToChars(v, text);
        // FloatToChars returns the count of UTF-16 units written, and exactly that many are read
        // back from the buffer.
        ASSERT_EQ(QString(reinterpret_cast<const QChar*>(text), n), FloatToStr(v)) << v;
    }
}

// Figures of up to four decimals (the most common) take a short way to their text: it is the
// decimal they were read from, written plainly, the same as the general way gives. At the edges
// of that way (one ten-thousandth, below and at 10^11, 15 digits) and past them.
TEST(Format, FloatToStrOfFourDecimalFigures)
{
    std::mt19937_64 random(20261216);
    // Each k stands for k / 10^4. The listed values sit on the edges: the smallest step, runs of
    // 9s, 15 digits, and 10^15, which scales to 10^11.
    std::vector<std::int64_t> scaled = {1, 9, 10, 99, 100, 1000, 1005, 10000, 12345, 100000, 999999999999999,
                                        999999999999990, 100000000000000, 999999999990000, 1000000000000000};
    for (int digits = 1; digits <= 15; ++digits) {
        std::int64_t top = 1;
        // top is 10^digits, so each pass draws 300 values of at most that many digits, up to 15.
        for (int i = 0; i < digits; ++i)
            top *= 10;
        for (int i = 0; i < 300; ++i)
            scaled.push_back(std::int64_t(random() % std::uint64_t(top)));
    }
    char16_t text[kFloatChars];
    for (const std::int64_t k : scaled) {
        for (const std::int64_t signedk : {k, -k}) {
            // Zero has no sign to flip; 0 and -0.0 are covered by the tables above.
            if (signedk == 0)
                continue;
            const double v = double(signedk) / 10000.0;
            // The decimal k / 10^4 written out, trailing zeros of its fraction left off.
            QString decimal = QString::number(k / 10000);
            if (k % 10000 != 0)
                decimal += QLatin1Char('.') + QString::number(k % 10000).rightJustified(4, QLatin1Char('0')).remove(QRegularExpression(QStringLiteral("0+$")));
            if (signedk < 0)
                decimal.prepend(QLatin1Char('-'));
            const QString general = FloatToStrF(v, ffGeneral, 15, 0);
            ASSERT_EQ(FloatToStr(v), general) << signedk;
            if (k < 1000000000000000) { // below 10^11: its decimal; from there on, E notation may come
                ASSERT_EQ(FloatToStr(v), decimal) << signedk;
            }
            // FloatToChars is held to the general form for every signed value.
            ASSERT_EQ(QString(reinterpret_cast<const QChar*>(text), FloatToChars(v, text)), general) << signedk;
        }
    }
    // Values near such decimals but not theirs keep their own digits.
    EXPECT_EQ(FloatToStr(0.00005), QStringLiteral("5E-5"));
    // 1.23456 has five decimals, so it is off the four-decimal path. 100000000000.5 lies above
    // 10^11. nextafter(1.5, 2.0) is one step above 1.5, yet the 15-digit cut still gives "1.5".
    EXPECT_EQ(FloatToStr(1.23456), QStringLiteral("1.23456"));
    EXPECT_EQ(FloatToStr(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(FloatToStr(100000000000.5), QStringLiteral("100000000000.5"));
    EXPECT_EQ(FloatToStr(std::nextafter(1.5, 2.0)), QStringLiteral("1.5"));
}

TEST(Format, FormatFloatTable)
{
    // In fmt, 0 forces a digit ("000" turns 7 into "007"), # drops an unneeded zero, and a comma
    // groups thousands. Quotes hold literal text, and up to three ';'-separated sections give the
    // positive, negative and zero forms. A value that rounds to zero (0.001 under "0.00") takes
    // the zero section. An empty negative section falls back to the first one with a minus sign.
    struct Case { const char* fmt; double v; const char* text; };
    const Case cases[] = {
        {"0.00", 1.5, "1.50"},
        {"0.00", 0.125, "0.13"},            // half away from zero
        {"0.00", -0.125, "-0.13"},
        {"0.00", 2.675, "2.67"},            // 2.67499999999999982...: rounded once, from the real digits
        {"0.00", 1.005, "1.00"},
        {"0.00", 2.345, "2.35"},            // 2.34500000000000019...
        {"0.00", -0.001, "0.00"},           // no minus sign on a zero result
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", 0, "0.00"},
        {"#,##0", -1234, "-1,234"},
        {"0.##", 1.5, "1.5"},
        {"0.##", 1, "1"},
        {"#.##", 0.5, ".5"},
        {"#", 0, ""},
        {"000", 7, "007"},
        {"0,000,000", 12, "0,000,012"},
        {".00", 12.5, "12.50"},
        {"0.00E+00", 1234, "1.23E+03"},
        {"0.00E-00", 0.001234, "1.23E-03"},
        {"0.0E+0", 0, "0.0E+0"},
        {"00.0E+0", 1234, "12.3E+2"},
        {"'Total: '0.0' t'", 3.14159, "Total: 3.1 t"},
        {"\"¥\"#,##0.00", 5, "¥5.00"},
        {"0.00;(0.00)", -5, "(5.00)"},
        {"0.00;(0.00);'zero'", 0, "zero"},
        {"0.00;(0.00);'zero'", 0.001, "zero"},
        {"0.00;;'zero'", -1, "-1.00"},
        {"000-000", 123456, "123-456"},
        {"0", 1e19, "1E19"},
        {"", 1.5, "1.5"},
        {"0.0000", 1.23456789, "1.2346"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.fmt), c.v), QString::fromUtf8(c.text)) << c.fmt << " " << c.v;
}

TEST(Format, FormatCurrIsExact)
{
    // Currency holds a scaled integer: raw 12345675000 prints as 1,234,567.50, so one raw unit is
    // 1/10000.
    EXPECT_EQ(FormatCurr("#,##0.00", Currency::FromRaw(12345675000)), QStringLiteral("1,234,567.50"));
    // The double 2.675 prints as 2.67 in FormatFloat, but this currency value is exact and rounds
    // half away from zero to 2.68. In the same way, -0.005 becomes -0.01.
    EXPECT_EQ(FormatCurr("0.00", StrToCurr("2.675")), QStringLiteral("2.68"));
    EXPECT_EQ(FormatCurr("0.00", StrToCurr("-0.005")), QStringLiteral("-0.01"));
    EXPECT_EQ(CurrToStr(StrToCurr("0.3")), QStringLiteral("0.3"));
}

TEST(Format, FloatToStrFTable)
{
    // Rounding is half away from zero on the stored double: 2.5 gives 3, while 1.005, stored just
    // below, stays 1.00.
    EXPECT_EQ(FloatToStrFixed(2.5, 0), QStringLiteral("3"));
    EXPECT_EQ(FloatToStrFixed(1.005, 2), QStringLiteral("1.00"));
    EXPECT_EQ(FloatToStrFixed(0.125, 2), QStringLiteral("0.13"));
    EXPECT_EQ(FloatToStrFixed(-0.001, 2), QStringLiteral("0.00"));
    EXPECT_EQ(FloatToStrFixed(3, 2), QStringLiteral("3.00"));
    EXPECT_EQ(FloatToStrNumber(1234567.5, 1), QStringLiteral("1,234,567.5"));
    // With precision 3 the general format cannot show the four integer digits of 1234.5, so it
    // falls back to E notation. ffExponent with 4 digits and an exponent of at least 2 digits
    // gives 1.235E+03.
    EXPECT_EQ(FloatToStrF(1234.5, ffGeneral, 3, 0), QStringLiteral("1.23E3"));
    EXPECT_EQ(FloatToStrF(1234.5, ffExponent, 4, 2), QStringLiteral("1.235E+03"));
    // The currency format puts its symbol before the minus sign.
    EXPECT_EQ(FloatToStrF(-5, ffCurrency, 15, 2), QStringLiteral("¥-5.00"));
}

TEST(Format, ParsingTable)
{
    struct Case { const char* text; bool ok; double v; };
    const Case cases[] = {
        {"1.5", true, 1.5}, {" -2 ", true, -2}, {"+3", true, 3}, {"1e3", true, 1000}, {".5", true, 0.5},
        {"1.", true, 1}, {"1E-2", true, 0.01}, {"", false, 0}, {"abc", false, 0}, {"1,5", false, 0},
        {"1 000", false, 0}, {"1e", false, 0}, {"--1", false, 0}, {"１", false, 0},
    };
    for (const Case& c : cases) {
        // v starts at -99, so a parse that reports success without writing v shows as a mismatch.
        double v = -99;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.v) << c.text;
        }
    }
    struct IntCase { const char* text; bool ok; qint64 v; };
    const IntCase ints[] = {
        {"17", true, 17}, {" -17 ", true, -17}, {"$1F", true, 31}, {"0x10", true, 16},
        {"2147483648", false, 0}, {"1.5", false, 0}, {"", false, 0}, {"12a", false, 0},
    };
    for (const IntCase& c : ints) {
        int v = -99;
        EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.v) << c.text;
        }
    }
    // StrToInt64 accepts both ends of the 64-bit range.
    EXPECT_EQ(StrToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(StrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(StrToIntDef("x", 5), 5);
    EXPECT_EQ(StrToFloatDef("x", 2.5), 2.5);
    try {
        // The call must throw, so reaching FAIL() means it returned. The message is compared in
        // full, with the input echoed in quotes.
        StrToInt("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("“abc”不是有效的整数，应为不带小数的数字，如 12 或 -3"));
    }
    try {
        StrToFloat("1,5");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("“1,5”不是有效的数值，应为数字，如 12.5 或 -3"));
    }
}
