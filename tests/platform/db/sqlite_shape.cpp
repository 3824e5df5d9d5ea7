// The shapes of composed statements: which literals become parameters of a shared prepared
// statement, and which stay in the text.
#include "platform/db/sqlite/SqliteShape.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/rtl/Format.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>

using sqlitedb::ShapeOf;
using sqlitedb::ShapeValue;

namespace {

// The values of a shape as text: integers as they are, reals with a ".", texts quoted.
QString valuesOf(const sqlitedb::StatementShape& s)
{
    QStringList out;
    for (const ShapeValue& v : s.values) {
        switch (v.kind) {
        case ShapeValue::Integer: out << QString::number(v.i); break;
        case ShapeValue::Real: out << QString::number(v.d, 'f', 2); break;
        case ShapeValue::Text: out << u'\'' + QString::fromUtf8(v.text) + u'\''; break;
        }
    }
    return out.join(u',');
}

} // namespace

TEST(SqliteShape, LiftsTheValuesThatVaryBetweenComposedStatements)
{
    struct Case { const char* sql; const char* text; const char* values; };
    const Case cases[] = {
        // comparisons and assignments
        {"select qty from msrglist where mid=17", "select qty from msrglist where mid=?", "17"},
        {"update idlist set id=5 where idname='IID'", "update idlist set id=? where idname=?", "5,'IID'"},
        {"select * from t where a>=-2 and b<>'x''y'", "select * from t where a>=? and b<>?", "-2,'x'y'"},
        // the right operand of arithmetic
        {"update msrglist set qty=qty+1.25,cost=cost+4.5 where mid=3", "update msrglist set qty=qty+?,cost=cost+? where mid=?",
         "1.25,4.50,3"},
        {"update mrplist set qty=qty-'0.5' where fid=1", "update mrplist set qty=qty-? where fid=?", "'0.5',1"},
        {"select a*2, b/4 from t", "select a*?, b/? from t", "2,4"},
        {"select a - -3 from t", "select a - ? from t", "-3"},
        {"select (-3) from t where x=(-4)", "select (-?) from t where x=(-?)", "3,4"},
        // VALUES items
        {"insert into t (a,b,c) values (1,'x',2.5)", "insert into t (a,b,c) values (?,?,?)", "1,'x',2.50"},
        // texts of every width of character, integers up to the largest 64-bit value
        {"insert into t (a,b,c) values ('é→入库','a😀b',''), d=007", "insert into t (a,b,c) values (?,?,?), d=?", "'é→入库','a😀b','',7"},
        {"select a from t where b=9223372036854775807 and c=123456789012345678",
         "select a from t where b=? and c=?", "9223372036854775807,123456789012345678"},
        {"select a from t where b=9223372036854775808", "select a from t where b=9223372036854775808", ""},
        // kept in the text: column numbers, limits, function arguments, lists, first operands
        {"select a from t order by 1 limit 5", "select a from t order by 1 limit 5", ""},
        {"select substr(a,1,2) from t where b in (1,2)", "select substr(a,1,2) from t where b in (1,2)", ""},
        {"select 2*a from t", "select 2*a from t", ""},
        {"select a from t /* 1+1 */ where b=2", "select a from t /* 1+1 */ where b=?", "2"},
        {"select a from t where b in (1 /* 2 */, 3) and c=4", "select a from t where b in (1 /* 2 */, 3) and c=?", "4"},
        {"select a from t where b='x' -- c='y'\n and d=-- 5\n6", "select a from t where b=? -- c='y'\n and d=-- 5\n?", "'x',6"},
        // a literal whose text also stands in a GROUP BY, ORDER BY or PARTITION BY stays in the
        // text everywhere (the engine matches those by text); the clause ends with its select
        {"select case when qty > 0 then 1 else 0 end, count(*) from t group by case when qty > 0 then 1 else 0 end",
         "select case when qty > 0 then 1 else 0 end, count(*) from t group by case when qty > 0 then 1 else 0 end", ""},
        {"select a*2 from t union select b from u order by a*2", "select a*2 from t union select b from u order by a*2", ""},
        {"select a from t where b=5 and c=2 order by a*2", "select a from t where b=? and c=2 order by a*2", "5"},
        {"select a, sum(q) over (partition by a+1) from t where a+1=4", "select a, sum(q) over (partition by a+1) from t where a+1=?", "4"},
        {"select a from (select a from t group by a) where a=1", "select a from (select a from t group by a) where a=?", "1"},
        {"select a from t group by a having count(*)>2", "select a from t group by a having count(*)>?", "2"},
        // whole statements kept
        {"create table t (a int default 1+1)", "create table t (a int default 1+1)", ""},
        {"select a from t where b=?", "select a from t where b=?", ""},
    };
    for (const Case& c : cases) {
        const sqlitedb::StatementShape s = ShapeOf(QString::fromUtf8(c.sql));
        EXPECT_EQ(s.text.toStdString(), c.text) << c.sql;
        EXPECT_EQ(valuesOf(s).toStdString(), c.values) << c.sql;
    }
    // A lone half of a surrogate pair is written as the general conversion writes it.
    const QString lone = QStringLiteral("update t set a='x") + QChar(0xD800) + QStringLiteral("y' where b='é'");
    const sqlitedb::StatementShape s = ShapeOf(lone);
    ASSERT_EQ(s.values.size(), 2);
    EXPECT_EQ(s.values[0].text, (QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y")).toUtf8());
    EXPECT_EQ(s.values[1].text, QStringLiteral("é").toUtf8());
}

TEST(SqliteShape, FindsInTheSameScanWhetherAStatementRunsAsWritten)
{
    // plain: a statement the translation leaves as it stands, whose shape is then that of
    // ShapeOf; any other goes through the translation.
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
    for (const Case& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        bool plain = !c.plain;
        const sqlitedb::StatementShape s = sqlitedb::ShapeOfPlain(sql, plain);
        EXPECT_EQ(plain, c.plain) << c.sql;
        if (!plain) continue;
        const sqlitedb::StatementShape whole = ShapeOf(sql);
        EXPECT_EQ(s.text, whole.text) << c.sql;
        EXPECT_EQ(valuesOf(s), valuesOf(whole)) << c.sql;
    }
}


TEST(SqliteShape, RemembersAShapeByItsSkeletonWithTheScansOwnResult)
{
    // Statements of one skeleton, values of every kind in each place: the remembered shape is
    // the scan's, whether the skeleton is new or seen before, and whatever the values are (a
    // date where a name stood, a LIKE pattern without its %, a number kept in the text).
    const char* const templates[] = {
        "select qty from msrglist where mid=$1",
        "update msrglist set qty=$1,cost=$2 where mid=$3",
        "update mrplist set qty=qty-$1 where fid=$2",
        "update msrglist set qty=qty+$1,cost=cost+$2 where mid=$3",
        "insert into imexsrglist (pid,mid,bdate,comment,bnum,iqty,isprice) values ($1,$2,$3,$4,$5,$6,$7)",
        "select a from t where b=$1 and c<>$2 and d>=-$3",
        "select a from t where b like $1",
        "select a from t where b in ($1,$2) and c=$3",
        "select a,$1+$2 from t where b=$3",
        "select substr(a,$1,2) from t where b=$2 order by 1 limit $3",
        "select a, b from t where c=$1 order by b limit $2",
        "select case when qty > $1 then 1 else 0 end from t group by case when qty > $2 then 1 else 0 end",
        "select a from t where b=$1 and c=2 order by a*$2",
        "select a from t where b between $1 and $2",
        "select a - -$1, (-$2) from t where x=(-$3)",
        "select a from t where b=$1; select b from t",
        "select top $1 a from t where b=$2",
        "select a from t where b=$1 -- $2",
        "select [a] from t where b=$1",
        "select a from t where b=$1 and c=N$2",
        "select 表.a from 表 where 名称=$1 and b=$2",
        "select a from t where b=$1.5 and c=$2",
        "select a from t where b=$1x",
        "select a from t1 where b2=$1 and c=d3+$2",
        "select a,\tb\r\nfrom t where b=$1 and c like $2",
    };
    const char* const values[] = {
        "17", "0", "-3", "2.5", "0.0001", "12345678901234567", "9223372036854775808", "1.234567890123456789",
        "'x'", "''", "'x''y'", "'2024-03-05'", "'20240305'", "'入库→甲'", "'12'", "' 3 '", "'abc%'", "'a[b]c'",
        "'%'", "'2024/3/5 10:00:00'", "1", "2", "'abcdefghijkl[x]%'", "'一二三四五六七八九十'", "'abcdefgh\x01ijkl'",
        "'abcdefghijklmnopqrstuvwxyz%'",
    };
    const int nvalues = int(std::size(values));
    unsigned seed = 7;
    const auto next = [&seed](int below) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % unsigned(below));
    };
    int remembered = 0;
    for (int round = 0; round < 60; ++round) {
        for (const char* t : templates) {
            QString sql = QString::fromUtf8(t);
            for (int k = 9; k >= 1; --k)
                sql.replace(QStringLiteral("$%1").arg(k), QString::fromUtf8(values[next(nvalues)]));
            bool plain = false, rememberedPlain = true;
            const sqlitedb::StatementShape s = sqlitedb::ShapeOfPlain(sql, plain);
            const sqlitedb::StatementShape r = sqlitedb::ShapeOfPlainRemembered(sql, rememberedPlain);
            EXPECT_EQ(rememberedPlain, plain) << qPrintable(sql);
            EXPECT_EQ(r.text.toStdString(), s.text.toStdString()) << qPrintable(sql);
            EXPECT_EQ(valuesOf(r), valuesOf(s)) << qPrintable(sql);
            ASSERT_EQ(r.values.size(), s.values.size()) << qPrintable(sql);
            for (qsizetype i = 0; i < s.values.size(); ++i) {
                EXPECT_EQ(r.values[i].kind, s.values[i].kind) << qPrintable(sql);
                EXPECT_EQ(r.values[i].i, s.values[i].i) << qPrintable(sql);
                EXPECT_EQ(r.values[i].d, s.values[i].d) << qPrintable(sql);
                EXPECT_EQ(r.values[i].text, s.values[i].text) << qPrintable(sql);
            }
            remembered += !s.values.isEmpty();
        }
    }
    EXPECT_GT(remembered, 200);
}

// A floating-point value of a statement's values is bound as the number its written text would
// give; the answer found from the value itself must be that of the text, written and read again.
TEST(SqliteShape, TakesAFloatingPointValueAsItsWrittenTextGivesIt)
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
        ShapeValue slow, fast;
        const bool slowTaken = sqlitedb::ShapeNumber(text, slow);
        const bool fastTaken = sqlitedb::ShapeDouble(v, fast);
        ASSERT_EQ(fastTaken, slowTaken) << text.toStdString();
        if (!slowTaken) continue;
        ASSERT_EQ(fast.kind, slow.kind) << text.toStdString();
        if (slow.kind == ShapeValue::Integer) {
            EXPECT_EQ(fast.i, slow.i) << text.toStdString();
        } else {
            EXPECT_EQ(fast.d, slow.d) << text.toStdString();
            EXPECT_EQ(std::signbit(fast.d), std::signbit(slow.d)) << text.toStdString();
        }
    }
}

// Whether a text value reads as a number, found in place, is what the plain check finds.
TEST(SqliteShape, ReadsATextAsANumberAsThePlainCheckDoes)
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
