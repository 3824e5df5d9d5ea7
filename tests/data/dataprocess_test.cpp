// Shared routines: SQL literals, rounding, numeric text, dates, sub-folders.
#include "DataProcess.h"
#include "platform/db/EngineBound.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Program.h"
#include "testmain/qstringprint.h"
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <limits>
#include "testmain/testclock.h"

TEST(DataProcess, SqlLiterals)
{
    // Strings are trimmed at both ends and their quotes doubled, so "  O'Brien \t" gives
    // 'O''Brien' and a lone newline gives ''. Booleans become bare 1 or 0, a null becomes NULL,
    // and numbers, currency and dates are quoted.
    struct Case { Variant v; const char* sql; } cases[] = {
        {Variant(QStringLiteral("  O'Brien \t")), "'O''Brien'"},
        {Variant(QStringLiteral("\n")), "''"},
        {Variant(true), "1"},
        {Variant(false), "0"},
        {Variant::Null(), "NULL"},
        {Variant(5), "'5'"},
        {Variant(12.5), "'12.5'"},
        {Variant(Currency::FromRaw(-10001)), "'-1.0001'"},
        {Variant(), "''"},
        {Variant(EncodeDate(2024, 1, 5)), "'2024-01-05'"},
        {Variant(TDateTime(EncodeDate(2024, 1, 5).Value + EncodeTime(8, 30, 0, 0).Value)), "'2024-01-05 08:30:00'"},
        {Variant(QStringLiteral("材料 ")), "'材料'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vartosqlvalue(c.v), QString::fromUtf8(c.sql)) << c.sql;
        // Bound in place of a "?", the value stands for the same literal.
        EXPECT_EQ(BoundStatementText(QStringLiteral("x=?"), {sqlvalue(c.v)}), QStringLiteral("x=") + QString::fromUtf8(c.sql))
            << c.sql;
    }
}

TEST(DataProcess, ValuesReadAsNumbersAsTheirConversionsGiveThem)
{
    // One past the largest int, so intvalue must throw while doublevalue still returns the value
    // whole.
    const qint64 big = qint64(std::numeric_limits<int>::max()) + 1;
    struct Case { Variant v; int i; double d; bool overflows; } cases[] = {
        {Variant(7), 7, 7, false},
        {Variant(std::numeric_limits<int>::min()), std::numeric_limits<int>::min(), std::numeric_limits<int>::min(), false},
        {Variant(big), 0, double(big), true},
        {Variant(-big - 1), 0, double(-big - 1), true},
        {Variant(2.5), 2, 2.5, false},
        {Variant(3.5), 4, 3.5, false},
        {Variant(Currency::FromRaw(-10001)), -1, -1.0001, false},
        {Variant(QStringLiteral("12")), 12, 12, false},
        {Variant::Null(), 0, 0, false},
        {Variant(), 0, 0, false},
    };
    // Fractions round half to even: 2.5 gives 2 and 3.5 gives 4. Currency -1.0001 gives -1.
    for (const auto& c : cases) {
        if (c.overflows)
            EXPECT_THROW(intvalue(c.v), EVariantOverflowError) << c.d;
        else
            EXPECT_EQ(intvalue(c.v), c.i) << c.d;
        // doublevalue is checked for every case, overflowing ones included, and null and empty
        // both read as 0.
        EXPECT_DOUBLE_EQ(doublevalue(c.v), c.d);
    }
}

TEST(DataProcess, RoundingWorksOnTheDoubleValue)
{
    // Expectations follow the value the double holds, so 1.005 and 2.675 round down. At zero
    // digits halves go away from zero (2.5 to 3, -2.5 to -3). A digit count of -1 rounds to tens,
    // 15 to 20.
    struct Case { int n; double x; double expected; } cases[] = {
        {2, 2.345, 2.35}, {2, 0.125, 0.12}, {2, 1.005, 1.00}, {2, 2.675, 2.67},
        {0, 2.5, 3}, {0, -2.5, -3}, {0, 0.5, 1}, {0, -0.4, 0}, {-1, 15, 20}, {-1, -15, -20},
        {2, 160.0 / 15.0, 10.67}, {4, 0.00005, 0.0001}, {2, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(roundtodigits(qint8(c.n), c.x), c.expected) << c.n << " " << c.x;
}

TEST(DataProcess, NumericText)
{
    // Only digits with at most one dot pass, so the empty string and "." pass. Signs, spaces,
    // commas, exponents and a second dot fail.
    struct Case { const char* s; bool ok; } cases[] = {
        {"12.50", true}, {"", true}, {"1.2.3", false}, {"-1", false}, {"1 000", false},
        {"1,000", false}, {"1e5", false}, {".", true}, {"007", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isnumstr(QString::fromLatin1(c.s)), c.ok) << c.s;
}

TEST(DataProcess, DatePart)
{
    // The fraction 0.75 is a time of day that dateofdatetime must drop, keeping 31 December.
    TDateTime d(EncodeDate(2023, 12, 31).Value + 0.75);
    EXPECT_EQ(dateofdatetime(d), EncodeDate(2023, 12, 31));
    // The injected clock returns noon on a leap day, so datetoday must strip the time.
    dpxtest::SetClock([] { return TDateTime(EncodeDate(2024, 2, 29).Value + 0.5); });
    EXPECT_EQ(datetoday(), EncodeDate(2024, 2, 29));
    // Clearing the clock puts back the real one for the tests that follow.
    dpxtest::SetClock({});
}

TEST(DataProcess, SubFolderIsCreatedOnFirstUse)
{
    QTemporaryDir dir;
    SetProgramDir(dir.path());
    // getappsubdir gives the program folder, the name and a trailing slash.
    const QString expected = dir.path() + QStringLiteral("/log/");
    EXPECT_FALSE(QDir(expected).exists());
    EXPECT_EQ(getappsubdir(QStringLiteral("log")), expected);
    EXPECT_TRUE(QDir(expected).exists());
    // A second call on a folder that already exists gives the same path.
    EXPECT_EQ(getappsubdir(QStringLiteral("log")), expected);
    // Resetting the program folder keeps the temporary folder out of later tests.
    SetProgramDir(QString());
}

TEST(DataProcess, BottomLeftOfANestedControl)
{
    QWidget window;
    window.setGeometry(100, 50, 300, 200);
    QWidget panel(&window);
    panel.setGeometry(10, 20, 200, 100);
    QWidget edit(&panel);
    edit.setGeometry(5, 7, 80, 21);
    window.show();
    // The edit's left edge lies 15 into the window (10 + 5). Its bottom lies 48 down (20 + 7 + 21
    // in height), and that window point is mapped to the screen.
    EXPECT_EQ(getcontrolbottomleft(&edit), window.mapToGlobal(QPoint(15, 48)));
}

TEST(DataProcess, StockDetailQueryText)
{
    // Only the start and end of the text are checked, the select list and the last join.
    const QString sql = getsrgdetailsql();
    EXPECT_TRUE(sql.startsWith(QStringLiteral("SELECT  dbo.mrplist.bdate, dbo.mrplist.bnum,dbo.mtrlist.mname,")));
    EXPECT_TRUE(sql.endsWith(QStringLiteral("LEFT OUTER JOIN dbo.suplist ON dbo.mrplist.supid = dbo.suplist.fid")));
}

// The range given with a code prefix runs from the code to the code followed by U+FFFF, the
// order's last character, whatever the code's last character (a raised '9' is ':', which the
// order puts before the digits); from the code cut back where its last character may join the
// next (沈 before 阳), and none where nothing is left.
TEST(DataProcess, PrefixConditionRange)
{
    // U+FFFF sorts after every character, so every code that starts with the prefix falls below
    // prefix + U+FFFF.
    const QString top = QString(QChar(0xFFFF));
    struct Case { QString code; bool ranged; QString sql; } cases[] = {
        {QStringLiteral("0001"), false, QStringLiteral("c like '0001%'")},
        {QString(), true, QStringLiteral("c like '%'")},
        {QStringLiteral("0001"), true, QStringLiteral("c like '0001%' and c >= '0001' and c < '0001") + top + u'\''},
        {QStringLiteral("000009"), true, QStringLiteral("c like '000009%' and c >= '000009' and c < '000009") + top + u'\''},
        {QStringLiteral("Ab"), true, QStringLiteral("c like 'Ab%' and c >= 'Ab' and c < 'Ab") + top + u'\''},
        {QStringLiteral("o'_"), true, QStringLiteral("c like 'o''!_%' escape '!' and c >= 'o''_' and c < 'o''_") + top + u'\''},
        {QStringLiteral("分类"), true, QStringLiteral("c like '分类%' and c >= '分类' and c < '分类") + top + u'\''},
        {QStringLiteral("00沈"), true, QStringLiteral("c like '00沈%' and c >= '00' and c < '00") + top + u'\''},
        {QStringLiteral("沈"), true, QStringLiteral("c like '沈%'")},
    };
    for (const auto& c : cases) {
        // The pattern and the range apart from the text: only marks in it (and the escape character).
        const DbStatement bound = prefixstatement(QStringLiteral("c"), c.code, c.ranged);
        EXPECT_EQ(bound.display(), c.sql) << c.sql.toStdString();
        // The escape clause is the one quoted part allowed, so any other quote means the code was
        // written into the text and not bound.
        EXPECT_FALSE(QString(bound.text).remove(QStringLiteral(" escape '!'")).contains(u'\'')) << bound.text.toStdString();
    }
}
