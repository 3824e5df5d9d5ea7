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
    if (column == u"f") return QStringLiteral("bit");
    return QString();
}

struct WriteCase {
    const char* in;
    const char* out;   // nullptr: as it is
};

template <size_t N>
void expectConverted(const WriteCase (&cases)[N], const tsql::TableColumns& columnsOf = {})
{
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.in);
        const QString in = QString::fromUtf8(c.in);
        EXPECT_EQ(pgdb::TsqlWriteTypes(in, typeOfT, columnsOf).toStdString(), c.out ? c.out : c.in);
    }
}

} // namespace

TEST(PgWriteTypes, ValuesWrittenIntoIntAndDatetimeColumnsTakeTsqlsConversion)
{
    const WriteCase cases[] = {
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
        // a SELECT's values, by their places in each SELECT's list (an alias is none of the value)
        {"insert into t (n) select 12.7", "insert into t (n) select 12"},
        {"insert into t (c, n, s) select c, a * 2 as x, '' from u where k = 1.5",
         "insert into t (c, n, s) select c, dpx_cut(a * 2) as x, 0 from u where k = 1.5"},
        {"insert into t (n, s) select distinct a n, f(a, 1) \"s\" from u union all select '7', b from v order by 1",
         "insert into t (n, s) select distinct dpx_cut(a) n, dpx_cut(f(a, 1)) \"s\" from u union all select dpx_cut('7'), dpx_cut(b) from v order by 1"},
        {"insert into t (n, c) select case when k = 1 then 2.5 else a end, 'x' from u",
         "insert into t (n, c) select dpx_cut(case when k = 1 then 2.5 else a end), 'x' from u"},
        {"insert into t (d, c) select '2024-03-15', 'x' union select cast('20240316' as dpx_varchar), c from u",
         "insert into t (d, c) select cast('2024-03-15' as timestamp), 'x' union select cast(cast('20240316' as dpx_varchar) as timestamp), c from u"},
        {"insert into t (d) select cast(' ' as dpx_varchar) union all select d from u", "insert into t (d) select '1900-01-01' union all select cast(d as timestamp) from u"},
        {"insert into t (n, d) select ?, '' except select (select max(a) from u), d from w",
         "insert into t (n, d) select ?, '1900-01-01' except select dpx_cut((select max(a) from u)), cast(d as timestamp) from w"},
        // a "*" in a SELECT's list: the SELECT's columns converted one by one where it runs
        {"insert into t (n, c) select * from u",
         "insert into t (n, c) select dpx_cut(dpx_w.dpx_c1), dpx_w.dpx_c2 from (select * from u) as dpx_w(dpx_c1, dpx_c2) "
         "where row(dpx_w.*) is distinct from row(null, null) or true"},
        {"insert into t (c, n) select c, 1.5 from u union select u.* from u",
         "insert into t (c, n) select dpx_w.dpx_c1, dpx_cut(dpx_w.dpx_c2) from (select c, 1.5 from u union select u.* from u) "
         "as dpx_w(dpx_c1, dpx_c2) where row(dpx_w.*) is distinct from row(null, null) or true"},
        // what is not read: a list of other length, values without the table's columns, another
        // table
        {"insert into t (n, c) select 1.5", nullptr},
        {"insert into t values (12.7)", nullptr},
        {"insert into t select 12.7", nullptr},
        {"insert into u (n) values (12.7)", nullptr},
        {"select 12.7 from t where n = ''", nullptr},
        {"delete from t where n = 12.7", nullptr},
        // a bit: 1 for any number but 0, a text or a computed value through the number's sign
        {"insert into t (f, n) values (12.7, 1), (-0.0, 2), ('', 3), ('2', 4), (null, ?)",
         "insert into t (f, n) values (1, 1), (0, 2), (0, 3), (sign(abs('2')), 4), (null, ?)"},
        {"update t set f = a * 2 where f = 2", "update t set f = sign(abs(a * 2)) where f = 2"},
        {"insert into t (f) select -1e2 union all select a from u", "insert into t (f) select 1 union all select sign(abs(a)) from u"},
    };
    expectConverted(cases);
}

// Without its list of columns an INSERT writes the table's columns in their order.
TEST(PgWriteTypes, ValuesWithoutTheirColumnsTakeTheTablesOrder)
{
    const auto columnsOf = [](const QString& table) {
        return table == u"t" ? QStringList{"c", "n", "d", "s"} : QStringList();
    };
    const WriteCase cases[] = {
        {"insert into t values ('a', 12.7, '', -1.5)", "insert into t values ('a', 12, '1900-01-01', -1)"},
        {"insert into t values ('a', 1, null, 2), ('b', '', ?, a + 1)", "insert into t values ('a', 1, null, 2), ('b', 0, ?, dpx_cut(a + 1))"},
        {"insert into t select c, 2.5, d, s * 1.5 from u", "insert into t select c, 2, cast(d as timestamp), dpx_cut(s * 1.5) from u"},
        // as many values as the table's columns, or none converted
        {"insert into t values ('a', 12.7, '')", nullptr},
        {"insert into t values ('a', 12.7, '', 1, 2)", nullptr},
        {"insert into t select 'a', 12.7", nullptr},
        {"insert into u values (12.7)", nullptr},
    };
    expectConverted(cases, columnsOf);
    // a SELECT's "*" of one table is that table's columns
    const auto withU = [&columnsOf](const QString& table) { return table == u"u" ? QStringList{"x", "y", "z", "w"} : columnsOf(table); };
    const WriteCase stars[] = {
        {"insert into t select * from u where y > 1", "insert into t select \"x\", dpx_cut(\"y\"), cast(\"z\" as timestamp), dpx_cut(\"w\") from u where y > 1"},
        {"insert into t (c, n, d, s) select distinct v.* from public.u as v order by 1",
         "insert into t (c, n, d, s) select distinct v.\"x\", dpx_cut(v.\"y\"), cast(v.\"z\" as timestamp), dpx_cut(v.\"w\") from public.u as v order by 1"},
        // a "*" of a join or a subquery: its columns converted one by one where the SELECT runs
        {"insert into t select * from u join v on u.x = v.x",
         "insert into t select dpx_w.dpx_c1, dpx_cut(dpx_w.dpx_c2), cast(dpx_w.dpx_c3 as timestamp), dpx_cut(dpx_w.dpx_c4) from "
         "(select * from u join v on u.x = v.x) as dpx_w(dpx_c1, dpx_c2, dpx_c3, dpx_c4) "
         "where row(dpx_w.*) is distinct from row(null, null, null, null) or true"},
        {"insert into t (n) select q.* from (select 1) q;",
         "insert into t (n) select dpx_cut(dpx_w.dpx_c1) from (select q.* from (select 1) q) as dpx_w(dpx_c1) "
         "where row(dpx_w.*) is distinct from row(null) or true;"},
        {"insert into t (c) select * from (select 1) q", nullptr},
        {"insert into t (n) select count(*) from u join v on u.x = v.x", "insert into t (n) select dpx_cut(count(*)) from u join v on u.x = v.x"},
        {"insert into t select * from nosuch",
         "insert into t select dpx_w.dpx_c1, dpx_cut(dpx_w.dpx_c2), cast(dpx_w.dpx_c3 as timestamp), dpx_cut(dpx_w.dpx_c4) from "
         "(select * from nosuch) as dpx_w(dpx_c1, dpx_c2, dpx_c3, dpx_c4) where row(dpx_w.*) is distinct from row(null, null, null, null) or true"},
        {"insert into t (n) select * from u", nullptr},
    };
    expectConverted(stars, withU);
    EXPECT_EQ(pgdb::BoundWriteTargets(QStringLiteral("insert into t values (?, ?, ?, ?)"), typeOfT, columnsOf).toHex().toStdString(),
              QByteArray("\0idi", 4).toHex().toStdString());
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
        {"update t set f = ?, c = ? where n = ?", QByteArray("b\0\0", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(pgdb::BoundWriteTargets(QString::fromUtf8(c.sql), typeOfT).toHex().toStdString(), c.targets.toHex().toStdString());
    }
}
