// The server's dialect of translated statements, and the place of NULLs in their ORDER BY.
#include "platform/db/postgres/PgDialect.h"
#include "platform/db/postgres/PgNullOrder.h"
#include "platform/db/postgres/PgTypedDivisions.h"
#include <gtest/gtest.h>

namespace {

// A plain read or write goes to the server as it stands; anything the server reads otherwise
// (quoted or bracketed names, COLLATE, IFNULL, the object catalogue, prefixed strings,
// comments) is translated as before.
TEST(PgDialect, SendsPlainStatementsAsTheyStand)
{
    const struct {
        const char* sql;
        const char* pg;
    } cases[] = {
        {"update msrglist set qty=-1.5,cost=2 where mid=7 and remark='it''s \"x\" [y]'",
         "update msrglist set qty=-1.5,cost=2 where mid=7 and remark='it''s \"x\" [y]'"},
        {"select a.fid from t a where a.b in (1,2)", "select a.fid from t a where a.b in (1,2)"},
        {"select [Fid] from t", "select \"fid\" from t"},
        {"select ifnull(a,0) from t", "select coalesce(a,0) from t"},
        {"select a from t where b = 'x' collate dpxci", "select a from t where b = 'x'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(pgdb::PgDialect(QString::fromUtf8(c.sql)).toStdString(), std::string(c.pg));
    }
}

// The translation's words for T-SQL's own meanings in the server's: REGEXP (LIKE's classes) as
// ~* of a column's value as T-SQL's LIKE reads it, a CAST to an integer truncating as T-SQL's
// does, a text compared without its trailing blanks.
TEST(PgDialect, SaysTsqlMeaningsInTheServersWords)
{
#define DPX_LIKEVALUE(c) "(case when " c " is null then null when pg_typeof(" c ") = 'character'::regtype and pg_collation_for(" c ") <> 'dpx_char' then format('%s', " c ") " \
                         "else rtrim((" c ")::text) end) collate \"default\""
#define DPX_LIKEFOLDED(c) "dpx_fold((case when " c " is null then null when pg_typeof(" c ") = 'character'::regtype and pg_collation_for(" c ") <> 'dpx_char' " \
                          "then format('%s', " c ") else rtrim((" c ")::text) end)) collate \"default\""
    const struct {
        const char* sql;
        const char* pg;
    } cases[] = {
        {"select a from t where b regexp '^[a-c].*$'", "select a from t where " DPX_LIKEVALUE("b") " ~* '^[a-c].*$'"},
        {"select a from t where b not regexp '^[^a]$' and c=1", "select a from t where " DPX_LIKEVALUE("b") " !~* '^[^a]$' and c=1"},
        {"select a from t where t.b like 'x%'", "select a from t where " DPX_LIKEFOLDED("t.b") " ilike dpx_fold('x%')"},
        {"select a from t where 'Ａ' collate dpxliteral = 'a' collate dpxliteral",
         "select a from t where cast('Ａ' as dpx_varchar) = cast('a' as dpx_varchar)"},
        {"select a from t where b = 'x  ' or 'y ' < b or b in ('z ', 'w')", "select a from t where b = 'x' or 'y' < b or b in ('z', 'w')"},
        {"update t set b = 'x ' where c = 'y '", "update t set b = 'x ' where c = 'y'"},
        {"select a from t where b = 'x ' || c",
         "select a from t where b = rtrim('x ' || (case when c is null then null when pg_typeof(c)::text in ('character', 'dpx_varchar') "
         "then format('%s', c) else (c)::text end))"},
        {"select cast(t.b as nvarchar(8)) + 'x' from t where upper(b) like 'x%'",
         "select cast((case when t.b is null then null when pg_typeof(t.b)::text in ('character', 'dpx_varchar') "
         "then format('%s', t.b) else (t.b)::text end) as varchar(8)) + 'x' from t where dpx_fold((case when (upper(b)) is null then null when (pg_typeof(\"b\") = "
         "'character'::regtype and pg_collation_for(\"b\") <> 'dpx_char') then format('%s', upper((case when b is null then null else format('%s', b) end))) "
         "else rtrim((upper(b))::text) end)) collate \"default\" ilike dpx_fold('x%')"},
        {"select a from t where cast(b as char(6)) like 'x'",
         "select a from t where dpx_fold(rtrim((cast(b as char(6)))::text)) collate \"default\" ilike dpx_fold('x')"},
        {"select cast(b as int) from t",
         "select cast(case when pg_typeof(dpx_num(b, 0))::text in ('text', 'citext', 'character', 'character varying', 'dpx_varchar') "
         "then (dpx_num(b, 0))::text::bigint::numeric "
         "else trunc((dpx_num(b, 0))::numeric) end as int) from t"},
        {"select cast(12.5 as int), cast(-q as bigint), cast(q as numeric(18,4)) from t",
         "select cast(trunc((12.5)::numeric) as int), cast(trunc((dpx_num(-q, 0))::numeric) as bigint), "
         "cast(dpx_num(q) as numeric(18,4)) from t"},
        {"select cast(ifnull(q, 0) / 2 as int) from t", "select cast(trunc((dpx_num(coalesce(q, 0) / 2, 0))::numeric) as int) from t"},
    };
#undef DPX_LIKEVALUE
#undef DPX_LIKEFOLDED
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(pgdb::PgDialect(QString::fromUtf8(c.sql)).toStdString(), std::string(c.pg));
    }
}

// ORDER BY items place NULLs as T-SQL does, but a NOT NULL column (big.fid, other.fid): its order
// stays the server's own, which the key's index gives (the pages of a list are read so).
TEST(PgNullOrder, PlacesNullsAsTsqlDoesButWhereAColumnHoldsNone)
{
    const auto notNull = [](const tsql::NamedTable& table, QStringView column) {
        const bool known = table.table == QLatin1String("big") || table.table == QLatin1String("other");
        return !known ? -1 : column == QLatin1String("fid") ? 1 : column == QLatin1String("name") ? 0 : -1;
    };
    const struct {
        const char* pg;
        const char* placed;
    } cases[] = {
        {"select * from big order by fid", "select * from big order by fid"},
        {"select b.fid from big b where b.fid > $1 order by b.fid desc limit 20", "select b.fid from big b where b.fid > $1 order by b.fid desc limit 20"},
        {"select * from big order by name, fid desc", "select * from big order by name nulls first, fid desc"},
        {"select * from big where fid > 0 order by name desc limit 20", "select * from big where fid > 0 order by name desc nulls last limit 20"},
        {"select * from big order by name nulls last, upper(name) asc", "select * from big order by name nulls last, upper(name) asc nulls first"},
        {"select fid, rank() over (partition by fid order by name) from big order by 2 desc, fid for update",
         "select fid, rank() over (partition by fid order by name nulls first) from big order by 2 desc nulls last, fid for update"},
        // the other side of an outer join, a union's other select: NULLs whatever the declaration
        {"select b.fid from big b left join other o on o.fid = b.fid order by o.fid, b.fid",
         "select b.fid from big b left join other o on o.fid = b.fid order by o.fid nulls first, b.fid"},
        {"select o.fid from big b right join other o on o.fid = b.fid order by o.fid",
         "select o.fid from big b right join other o on o.fid = b.fid order by o.fid nulls first"},
        {"select fid from big union select 1 order by fid", "select fid from big union select 1 order by fid nulls first"},
        {"select * from unknown order by fid", "select * from unknown order by fid nulls first"},
        {"select * from big where name = 'order'", "select * from big where name = 'order'"},
        // a window's ORDER BY ends where its frame begins
        {"select sum(fid) over (order by name rows between 2 preceding and current row) from big",
         "select sum(fid) over (order by name nulls first rows between 2 preceding and current row) from big"},
        {"select sum(fid) over (partition by fid order by name desc, upper(name) range unbounded preceding) from big order by name",
         "select sum(fid) over (partition by fid order by name desc nulls last, upper(name) nulls first range unbounded preceding) "
         "from big order by name nulls first"},
        {"select sum(fid) over (order by fid rows 3 preceding), count(*) over (order by name rows current row) from big",
         "select sum(fid) over (order by fid rows 3 preceding), count(*) over (order by name nulls first rows current row) from big"},
        {"select rows from big order by rows", "select rows from big order by rows nulls first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pg);
        EXPECT_EQ(pgdb::TsqlNullOrder(QString::fromUtf8(c.pg), notNull).toStdString(), std::string(c.placed));
    }
}

TEST(PgTypedDivisions, WritesTheScaleOfTheColumnsTypesInTheStatement)
{
    // lines: amount numeric(18,4), qty integer, big bigint; stock: amount numeric(9,2); v: a
    // view's column of no precision
    const auto declared = [](const QString& table, const QString& column) {
        if (table == u"lines") return column == u"amount" ? QStringLiteral("numeric(18,4)") : column == u"qty" ? QStringLiteral("integer")
                                      : column == u"big"  ? QStringLiteral("bigint") : column == u"f" ? QStringLiteral("double precision")
                                                          : QString();
        if (table == u"stock" && column == u"amount") return QStringLiteral("numeric(9,2)");
        if (table == u"v" && column == u"a") return QStringLiteral("numeric");
        return QString();
    };
    const struct {
        const char* pg;
        const char* typed;
    } cases[] = {
        {"select dpx_coldiv(amount, (3), ( select dpx_divscale( 'lines|amount', 'camount;i1'))) from lines",
         "select dpx_coldiv(amount, (3), 6) from lines"},
        {"select dpx_coldiv(amount, (qty), (select dpx_divscale('lines|amount,qty', 'camount;cqty'))) from lines",
         "select dpx_coldiv(amount, (qty), 15) from lines"},
        // integers divide as integers (-1); a float, a column of no table of the hint: as the server divides
        {"select dpx_coldiv(qty, (big), (select dpx_divscale('lines|qty,big', 'cqty;cbig'))) from lines",
         "select dpx_coldiv(qty, (big), -1) from lines"},
        {"select dpx_coldiv(floor(qty), (2), (select dpx_divscale('lines|qty', 'cqty F;i1'))) from lines",
         "select dpx_coldiv(floor(qty), (2), -1) from lines"},
        {"select dpx_coldiv(floor(amount), (3), (select dpx_divscale('lines|amount', 'camount F;i1'))) from lines",
         "select dpx_coldiv(floor(amount), (3), 6) from lines"},
        {"select dpx_coldiv(f, (2.0), (select dpx_divscale('lines|f', 'cf;d2,1'))) from lines",
         "select dpx_coldiv(f, (2.0), null::integer) from lines"},
        {"select dpx_coldiv(x, (2.0), (select dpx_divscale('lines|x', 'cx;d2,1'))) from lines",
         "select dpx_coldiv(x, (2.0), null::integer) from lines"},
        // the qualifier names the table by its alias or its name
        {"select dpx_coldiv(s.amount, (l.qty), (select dpx_divscale('lines l,stock s|s.amount,l.qty', 'cs.amount;cl.qty'))) "
         "from lines l, stock s",
         "select dpx_coldiv(s.amount, (l.qty), 13) from lines l, stock s"},
        {"select dpx_coldiv(stock.amount, (3), (select dpx_divscale('lines,dbo.stock|stock.amount', 'cstock.amount;i1'))) "
         "from lines, dbo.stock",
         "select dpx_coldiv(stock.amount, (3), 6) from lines, dbo.stock"},
        {"select dpx_coldiv(a, (3.0), (select dpx_divscale('v|a', 'ca;d2,1'))) from v", "select dpx_coldiv(a, (3.0), 6) from v"},
        // tables whose columns of the name disagree: the server's own division, which knows the scope
        {"select dpx_coldiv(amount, (2), (select dpx_divscale('lines,stock|amount', 'camount;i1'))) from lines, stock",
         "select dpx_coldiv(amount, (2), null::integer) from lines, stock"},
        // ROUND of a value of columns: the whole digits of its type
        {"select dpx_keepwhole(round(dpx_coldiv(amount, (1), (select dpx_divscale('stock|amount', 'camount;i1'))), 0), "
         "(select dpx_typedwhole('stock|amount', 'camount i1 /'))) from stock",
         "select dpx_keepwhole(round(dpx_coldiv(amount, (1), 6), 0), 7) from stock"},
        {"select dpx_keepwhole(round(qty * 2, -1), (select dpx_typedwhole('lines|qty', 'cqty i1 *'))) from lines",
         "select dpx_keepwhole(round(qty * 2, -1), null::integer) from lines"},
        {"select amount / 3 from lines where code = 'dpx_divscale'", "select amount / 3 from lines where code = 'dpx_divscale'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pg);
        EXPECT_EQ(pgdb::WithTypedDivisions(QString::fromUtf8(c.pg), declared).toStdString(), std::string(c.typed));
    }
}

} // namespace
