// A text computed from a text column (a function's value, ISNULL and COALESCE, CASE, a
// concatenation) and a text literal compare, group and are made distinct as the column's value
// does: case and trailing blanks ignored, Chinese by pinyin, as T-SQL compares every text by its
// collation. The program's own lookups by a text column stay lookups in its index. Both engines
// give T-SQL's answer.
#include "engine_case_table.h"
#include "platform/db/postgres/PgDialect.h"
#include "platform/db/sqlite/SqliteFunctions.h"
#include "platform/db/tsql/Translator.h"
#include <QFile>
#include <libpq-fe.h>
#include <sqlite3.h>

class EngineComputedTexts : public EngineCaseTable {
protected:
    QStringList Tables() const override
    {
        QStringList ddl{
            QStringLiteral("CREATE TABLE [dbo].[names] ([fid] [int] NOT NULL, [code] [varchar] (10) COLLATE Chinese_PRC_CI_AS NULL,"
                           "[mname] [varchar] (20) COLLATE Chinese_PRC_CI_AS NULL, [wide] [nchar] (6) COLLATE Chinese_PRC_CI_AS NULL)"),
            QStringLiteral("CREATE INDEX [ix_names_code] ON [dbo].[names]([code])"),
            QStringLiteral("CREATE INDEX [ix_names_fid] ON [dbo].[names]([fid])")};
        const char* const rows[] = {"1, 'A01', 'Sand', N'a01'", "2, 'a01 ', 'sand ', N'A01'", "3, 'B02', '钢筋', N'钢筋'",
                                    "4, 'b02 ', '水泥', N'水泥'", "5, 'C03', NULL, NULL", "6, NULL, 'Zinc', N'zinc'"};
        for (const char* r : rows) ddl << QStringLiteral("insert into names (fid, code, mname, wide) values (%1)").arg(QString::fromUtf8(r));
        return ddl;
    }

    // The plan the engine makes for a statement of T-SQL, as its own EXPLAIN writes it.
    QString Plan(const QString& sql)
    {
        QString plan;
        if (pgtest::OnServer()) {
            const QString text = pgdb::PgDialect(tsql::TranslateBatch(sql, false, tsql::Target::Server).first().sql.join(u';'));
            PGconn* c = PQconnectdb(pgtest::MaintenanceInfo(m_prefix + QStringLiteral("acc")).constData());
            EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
            PQclear(PQexec(c, "set enable_seqscan = off"));
            PGresult* r = PQexec(c, (QStringLiteral("explain ") + text).toUtf8().constData());
            for (int i = 0; i < PQntuples(r); ++i) plan += QString::fromUtf8(PQgetvalue(r, i, 0)) + u'\n';
            PQclear(r);
            PQfinish(c);
        } else {
            const QString text = tsql::TranslateBatch(sql, false).first().sql.join(u';');
            sqlite3* db = nullptr;
            EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(DataFolder() + QStringLiteral("/acc_data.mdf")).constData(), &db,
                                      SQLITE_OPEN_READONLY, nullptr),
                      SQLITE_OK);
            sqlitedb::RegisterFunctions(db);
            sqlite3_stmt* st = nullptr;
            EXPECT_EQ(sqlite3_prepare_v2(db, (QStringLiteral("explain query plan ") + text).toUtf8().constData(), -1, &st, nullptr),
                      SQLITE_OK)
                << sqlite3_errmsg(db);
            while (sqlite3_step(st) == SQLITE_ROW) plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + u'\n';
            sqlite3_finalize(st);
            sqlite3_close(db);
        }
        return plan;
    }
};

TEST_F(EngineComputedTexts, ComparesAsTheColumnDoes)
{
    ExpectAll({
        // functions of a text
        {QStringLiteral("select count(*) from names where upper(code) = 'A01'"), QStringLiteral("2")},
        {QStringLiteral("select count(*) from names where rtrim(code) = 'a01'"), QStringLiteral("2")},
        {QStringLiteral("select count(*) from names where lower(code) = 'B02 '"), QStringLiteral("2")},
        {QStringLiteral("select count(*) from names where 'A01' = upper(code)"), QStringLiteral("2")},
        {QStringLiteral("select count(*) from names where upper(code) in ('A01', 'C03')"), QStringLiteral("3")},
        {QStringLiteral("select count(*) from names where upper(code) between 'a' and 'b01'"), QStringLiteral("2")},
        {QStringLiteral("select count(*) from names where upper(wide) = 'a01'"), QStringLiteral("2")},
        // ISNULL and COALESCE
        {QStringLiteral("select count(*) from names where isnull(code, '') = 'a01'"), QStringLiteral("2")},
        {QStringLiteral("select count(*) from names where isnull(code, '') = ''"), QStringLiteral("1")},
        {QStringLiteral("select count(*) from names where coalesce(mname, '') = 'sand'"), QStringLiteral("2")},
        // CASE
        {QStringLiteral("select count(*) from names where case when fid > 0 then code end = 'a01 '"), QStringLiteral("2")},
        {QStringLiteral("select count(*) from names where case when fid > 2 then 'x' else code end = 'A01'"), QStringLiteral("2")},
        // concatenation: + keeps the blanks of its operands, the comparison ignores those at the end
        {QStringLiteral("select count(*) from names where 'x' + code = 'XA01'"), QStringLiteral("2")},
        {QStringLiteral("select count(*) from names where code + 'x' = 'A01X'"), QStringLiteral("1")},
        // a literal against a literal, a value of a subquery
        {QStringLiteral("select count(*) from (select 'a' as x union select 'A ') u"), QStringLiteral("1")},
        {QStringLiteral("select count(*) from (select 'b' as x intersect select 'B  ') u"), QStringLiteral("1")},
        {QStringLiteral("select count(*) from names where (select max(code) from names) = 'c03'"), QStringLiteral("6")},
        // made distinct, grouped and ordered as the column's values are
        {QStringLiteral("select count(distinct upper(code)) from names"), QStringLiteral("3")},
        {QStringLiteral("select count(*) from (select upper(code) as u from names group by upper(code)) g"), QStringLiteral("4")},
        {QStringLiteral("select count(*) from (select distinct rtrim(code) as u from names where code is not null) d"), QStringLiteral("3")},
        {QStringLiteral("select fid from names where fid in (3, 4, 6) order by isnull(mname, '')"), QStringLiteral("6;3;4")},
        {QStringLiteral("select fid from names where fid in (3, 4, 6) order by upper(mname) desc"), QStringLiteral("4;3;6")},
        {QStringLiteral("select fid from names where fid in (3, 4, 6) order by case when fid > 0 then mname end"), QStringLiteral("6;3;4")},
        // texts computed where the statement does not show they are texts: + of two columns,
        // COALESCE of columns alone
        {QStringLiteral("select count(distinct wide + wide) from names"), QStringLiteral("4")},
        {QStringLiteral("select count(*) from (select distinct coalesce(code, mname) as u from names) d"), QStringLiteral("4")},
        {QStringLiteral("select fid, max(fid) over (partition by fid) from names where fid = 1"), QStringLiteral("1|1")},
        {QStringLiteral("select fid from names where fid < 5 order by code + code desc, fid"), QStringLiteral("3;4;1;2")},
        {QStringLiteral("select sum(fid), max(fid) + 1, min(fid * 2), count(distinct fid + fid) from names"), QStringLiteral("21|7|2|6")},
        // numbers computed stay numbers
        {QStringLiteral("select count(*) from names where isnull(fid, 0) = 2"), QStringLiteral("1")},
        {QStringLiteral("select sum(case when code = 'a01' then 1 else 0 end) from names"), QStringLiteral("2")},
    });
}

// A text compared with a CASE, COALESCE or a subquery of numbers is converted to a number as T-SQL
// converts it there (a whole number's text that number, a text of no number the conversion
// error), never compared as a text with a number. A blank text or one with decimals would follow
// the number's type (int or decimal), which the embedded engine does not know there: it refuses
// them; the server reads one with decimals as an int's, and a blank one by the value's type (0 of
// an int, the conversion error of a decimal).
TEST_F(EngineComputedTexts, TextsComparedWithComputedNumbersAreConverted)
{
    const QString unknown = Refused(QStringLiteral("比较中的文字“2.5”和类型不明的数字（T-SQL 把文字转换为数字的类型）"));
    const QString blank = Refused(QStringLiteral("比较中的文字“”和类型不明的数字（T-SQL 把文字转换为数字的类型）"));
    ExpectAll({
        {QStringLiteral("select count(*) from names where coalesce(fid, 0) = '2'"), QStringLiteral("1")},
        {QStringLiteral("select count(*) from names where coalesce(fid, 0) > ' 4 '"), QStringLiteral("2")},
        {QStringLiteral("select count(*) from names where (select max(fid) from names) = '6'"), QStringLiteral("6")},
        {QStringLiteral("select count(*) from names where case when fid > 3 then fid else 0 end = '4'"), QStringLiteral("1")},
        {QStringLiteral("select count(*) from names where '5' = coalesce(fid, 0) or ' 6' < (select max(fid) from names)"), QStringLiteral("1")},
        {QStringLiteral("select count(*) from names where '4' = case when fid > 3 then fid else 0 end and fid > 0"), QStringLiteral("1")},
        {QStringLiteral("select count(*) from names where coalesce(fid, 0) = 'x'"), Raised(tsql::ConversionError(QStringLiteral("x")))},
        {QStringLiteral("select count(*) from names where coalesce(fid, 0) = '2.5'"),
         pgtest::OnServer() ? Raised(tsql::ConversionError(QStringLiteral("2.5"))) : unknown},
        // a blank text is 0 to an int, no number to a decimal
        {QStringLiteral("select count(*) from names where coalesce(fid - 1, 6) = ''"), pgtest::OnServer() ? QStringLiteral("1") : blank},
        {QStringLiteral("select count(*) from names where fid > 0 and '' = case when fid = 1 then 0 else fid end"),
         pgtest::OnServer() ? QStringLiteral("1") : blank},
        {QStringLiteral("select count(*) from names where (select min(fid) - 1 from names) = ''"), pgtest::OnServer() ? QStringLiteral("6") : blank},
        {QStringLiteral("select count(*) from names where coalesce(cast(fid as decimal(5,1)), 0) = ''"),
         pgtest::OnServer() ? Raised(tsql::ConversionError(QString())) : blank},
        {QStringLiteral("select count(*) from names where coalesce(code, mname) = '' or coalesce(code, mname) = ' '"), QStringLiteral("0")},
        // + of two number columns beside a text that is no number: T-SQL's conversion error naming it
        {QStringLiteral("select count(*) from names where fid + fid > 'x'"), Raised(tsql::ConversionError(QStringLiteral("x")))},
        {QStringLiteral("select count(*) from names where 'x' < fid + fid"), Raised(tsql::ConversionError(QStringLiteral("x")))},
        {QStringLiteral("select count(*) from names where '4' = fid + fid"), QStringLiteral("1")},
        // texts stay texts
        {QStringLiteral("select count(*) from names where coalesce(code, mname) = 'a01'"), QStringLiteral("2")},
        {QStringLiteral("select count(*) from names where case when fid = 1 then code else 'q' end = 'A01 '"), QStringLiteral("1")},
    });
}

// The program's lookups by a text column compare the bare column with a literal: they stay
// lookups in the column's index on both engines.
TEST_F(EngineComputedTexts, ALookupByCodeUsesTheIndex)
{
    struct Lookup {
        const char* sql;
        const char* index;
    };
    for (const Lookup& l : {Lookup{"select fid from names where code = 'a01'", "ix_names_code"},
                            Lookup{"select fid, mname from names where code = 'A01 ' and fid > 0", "ix_names_code"},
                            Lookup{"select fid from names where code in ('a01', 'B02')", "ix_names_code"},
                            Lookup{"select code from names where fid = '3'", "ix_names_fid"}}) {
        SCOPED_TRACE(l.sql);
        const QString plan = Plan(QString::fromUtf8(l.sql));
        EXPECT_TRUE(plan.contains(QLatin1String(l.index), Qt::CaseInsensitive)) << plan.toStdString();
    }
}
