// The embedded engine's statements: which texts run as they are written, and the numbers a
// statement's values are bound as.
#include "platform/db/sqlite/SqliteBoundValues.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/rtl/Format.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

using sqlitedb::BoundValue;

TEST(SqliteBoundValues, FindsWhetherAStatementRunsAsWritten)
{
    // plain: a statement the translation leaves as it stands, run as it is written; any other
    // goes through the translation.
    struct Case { const char* sql; bool plain; };
    const Case cases[] = {
        {"select qty from msrglist where mid=17", true},
        {"insert into t (a,b) values ('入库 11-2','甲供→供应厂商')", true},
        {"select a from t where b=2 and c='top'", true},
        // words the translation rewrites, in any case
        {"select top 1 a from t", false},
        {"select isnull(a,0) from t", false},
        {"select id from IDlist with(Xlock) where IDname='IID'", false},
        {"select a from MASTER..t", false},
        {"delete t where a=1", false},
        {"Use acc", false},
        // what the translation reads in its own way
        {"select [a] from t", false},
        {"select \"a\" from t", false},
        {"select a from t where b=N'x'", false},
        {"select a from t -- note", false},
        {"select a from t /* note */", false},
        {"select a from t; select b from t", false},
        {"select a from t where b=1e5", false},
        {"select a from t where b=0x1f", false},
        {"select a from t where b=@p", false},
        // arithmetic, which T-SQL computes otherwise than the engine's operators
        {"UPDATE msrglist set qty=qty+1.5 where mid=3", false},
        {"select a from t where b=c*2", false},
        {"select count(*), * from t where b=-1", true},
        // a date assigned to a column stays as written; compared with one, it is read as a date
        {"update mrplist set bnum='RK001',bdate='2024-03-05 00:00:00',qty=10 where iid=5", true},
        {"update t set a=1 where bdate='2024-03-05'", false},
        {"update t set x.bdate='2024-03-05' where a=1", false},
        {"update t set a=(select b from u where c='2024-03-05') where d=1", false},
        {"update t set a=b where c=1 and d='2024-03-05'", false},
        {"select a from t where b=1 and c='2024-03-05'", false},
        // names of other scripts are words as any other (the tokenizer writes them back as they stand)
        {"select 表.a from 表 where 名称='甲'", true},
        {"select `a` from t", false},
        {"select a from t where b=1.5.5", false},
        {"select a from t where b='x'c", false},
        {"select a from t where b=?", false},
        {"(select a from t)", false},
        {"", false},
        {"select a from t where b='open", false},
    };
    for (const Case& c : cases) EXPECT_EQ(sqlitedb::PlainText(QString::fromUtf8(c.sql)), c.plain) << c.sql;
}

// A floating-point value of a statement's values is bound as the number its written text would
// give (an exponent included); the answer found from the value itself must be that of the text,
// written and read again: an integer for digits alone, a real for a point or an exponent.
TEST(SqliteBoundValues, TakesAFloatingPointValueAsItsWrittenTextGivesIt)
{
    std::vector<double> values = {
        0.0, -0.0, 1, -1, 7, 12.5, -12.5, 0.1, 0.2, 0.3, 0.1 + 0.2, 1.0 / 3, 2.0 / 3, -1.0 / 7, 0.125, 1.005, 3.14159,
        1234.5678, -9876.54321, 0.001, -0.001, 0.0015, 0.00099999, 0.000123, 1e-4, -1e-4, 1e-5, 1e-7, 5e-324,
        2.2250738585072014e-308, 999999999999999.0, 1e15 - 1, 1e15, -1e15, 1e15 + 2, 999999999999999.9, 99999999999999.99,
        123456789012345.6, 12345678901234.5, 1e14 + 0.5, 9007199254740992.0, 9007199254740994.0, -9007199254740992.0,
        1e16, 1e17, 1e21, 1e22, 1e23, -1e22, 1.5e20, 1.7976931348623157e308, 0.1234567, 123456.789012, 0.30000000000000004,
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()};
    // Amounts, prices and quantities as the program computes them, and values just beside them.
    for (int i = -2000; i <= 2000; ++i) {
        values.push_back(i / 8.0);
        values.push_back(i / 100.0);
        values.push_back(i * 0.01);
        values.push_back(i * 1.1);
        values.push_back(i * 0.0001);
        values.push_back(i / 3.0 * 3.0);
        values.push_back(std::nextafter(i / 100.0, 1e300));
        values.push_back(std::nextafter(i * 12345.678, -1e300));
        values.push_back(i * 1234567.891);
    }
    for (const double v : values) {
        char16_t digits[kFloatChars];
        const QString text = QString(reinterpret_cast<const QChar*>(digits), FloatToChars(v, digits));
        const std::string written = text.toStdString();
        BoundValue fast;
        bool exponent = false;
        const bool fastTaken = sqlitedb::WrittenDouble(v, fast, &exponent);
        bool reads = false;   // the text reads back as a number (the largest doubles' does not)
        const double back = text.toDouble(&reads);
        ASSERT_EQ(fastTaken, reads && std::isfinite(back)) << written;
        if (!fastTaken) continue;
        EXPECT_EQ(exponent, text.contains(u'E')) << written;
        const bool real = text.contains(u'.') || text.contains(u'E');
        ASSERT_EQ(fast.kind, real ? BoundValue::Real : BoundValue::Integer) << written;
        if (!real) {
            EXPECT_EQ(fast.i, text.toLongLong()) << written;
        } else {
            EXPECT_EQ(fast.d, text.toDouble()) << written;
            EXPECT_EQ(std::signbit(fast.d), text.startsWith(u'-')) << written;
        }
    }
}

// Whether a text value reads as a number, found in place, is what the plain check finds.
TEST(SqliteBoundValues, ReadsATextAsANumberAsThePlainCheckDoes)
{
    const char* texts[] = {"", " ", "0", "9", "12.5", "-3", "+4", ".5", "5.", ".", "-", "+", "--5", "1.2.3", "1e5", "0x1f",
                           " 12 ", "\t7\n", "12 ", " -1.5", "1 2", "abc", "9a", "a9", "2024-03-05", "20240305", "-.",
                           "１２", "\u00a012", "12\u00a0", "\u3000" "5", "甲1", "1甲", "%", "1%", "٣"};
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        EXPECT_EQ(sqlitedb::ReadsAsNumber(text), tsql::LooksNumeric(text)) << t;
    }
    for (int c = 0; c < 0x3100; ++c)
        for (const QString& text : {QString(QChar(c)), QString(QChar(c)) + u'5', u'5' + QString(QChar(c)), u'-' + QString(QChar(c)) + u'1'})
            ASSERT_EQ(sqlitedb::ReadsAsNumber(text), tsql::LooksNumeric(text)) << c;
}
