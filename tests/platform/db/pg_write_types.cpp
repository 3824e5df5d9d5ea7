// The server's text of a write with its values converted to their columns' types as T-SQL
// converts them (PgWriteTypes.h): which values of which statements, and how.
#include "platform/db/postgres/PgWriteTypes.h"
#include <gtest/gtest.h>

namespace {

QString typeOfT(const QString& table, const QString& column)
{
    if (table != u"t") return QString();
    if (column == u"n") return QStringLiteral("integer");
    if (column == u"s") return QStringLiteral("smallint");
    if (column == u"b") return QStringLiteral("bigint");
    if (column == u"d") return QStringLiteral("timestamp without time zone");
    if (column == u"c") return QStringLiteral("text");
    if (column == u"a") return QStringLiteral("numeric");
    return QString();
}

} // namespace

TEST(PgWriteTypes, ValuesWrittenIntoIntAndDatetimeColumnsTakeTsqlsConversion)
{
    const struct {
        const char* in;
        const char* out;   // nullptr: as it is
    } cases[] = {
        {"insert into t (n, c, d) values (12.7, '12.7', '')", "insert into t (n, c, d) values (12, '12.7', '1900-01-01')"},
        {"insert into t (c, n, a) values ('', -0.5, 1.5), ('x', '  ', .5)", "insert into t (c, n, a) values ('', -0, 1.5), ('x', 0, .5)"},
        {"insert into t (b, s) values (.5, 99.)", "insert into t (b, s) values (0, 99)"},
        {"update t set n = a * 1.5, c = 'x', s = ?, d = '  ' where n = 2.5",
         "update t set n = dpx_cut(a * 1.5), c = 'x', s = ?, d = '1900-01-01' where n = 2.5"},
        {"update t x set s = 1e2 from u where x.n = u.n", "update t x set s = dpx_cut(1e2) from u where x.n = u.n"},
        {"update t set n = (select max(a) from u), c = 'y'", "update t set n = dpx_cut((select max(a) from u)), c = 'y'"},
        {"update t set n = coalesce(a, 0), s = s + 1", "update t set n = dpx_cut(coalesce(a, 0)), s = dpx_cut(s + 1)"},
        // a whole number, a text the server converts as T-SQL does, NULL, a bound value: as they are
        {"insert into t (n, s, b, d) values (12, '7', null, ?)", nullptr},
        {"update t set n = null, s = default, c = '' where d = ''", nullptr},
        {"update t set d = '2024-03-15', n = -3 where n = 2.5", nullptr},
        // what is not read: a SELECT's values, a list of values without its columns, another table
        {"insert into t (n) select 12.7", nullptr},
        {"insert into t values (12.7)", nullptr},
        {"insert into u (n) values (12.7)", nullptr},
        {"select 12.7 from t where n = ''", nullptr},
        {"delete from t where n = 12.7", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        const QString in = QString::fromUtf8(c.in);
        EXPECT_EQ(pgdb::TsqlWriteTypes(in, typeOfT).toStdString(), c.out ? c.out : c.in);
    }
}

// A mark that is the whole value of an integer column written is 'i', of a datetime column 'd':
// a blank text bound there is 0 or 1900-01-01, a number with decimals into an integer cut.
TEST(PgWriteTypes, BoundValuesOfIntAndDateColumnsAreKnownByTheirMarks)
{
    const struct {
        const char* sql;
        QByteArray targets;
    } cases[] = {
        {"insert into t (c, n, s) values (?, ?, ? + 1)", QByteArray("\0i\0", 3)},
        {"insert into t (n, d) values (?, ?), (?, 1)", QByteArray("idi", 3)},
        {"update t set c = ?, b = ? where n = ?", QByteArray("\0i\0", 3)},
        {"update t set c = ?, d = ? where n = ?", QByteArray("\0d\0", 3)},
        {"update t set c = ? where d = ?", QByteArray()},
        {"select n from t where n = ?", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(pgdb::BoundWriteTargets(QString::fromUtf8(c.sql), typeOfT).toHex().toStdString(), c.targets.toHex().toStdString());
    }
}
