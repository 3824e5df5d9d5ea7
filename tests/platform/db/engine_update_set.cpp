// An UPDATE whose SET list names a column by its table ("update t set t.d = ..."), as T-SQL
// writes it: both engines update the column; a column named by another table is refused in
// Chinese. A date compared inside the SET list is read as a date, as T-SQL reads it.
#include "engine_support.h"
#include "platform/db/tsql/Meanings.h"

namespace {

struct UpdateCase {
    QString sql;
    QString want;   // "" when the update runs, or "!" and the refusal
    QString after;  // the rows of "select fid, n, code, d from lines order by fid" then
};

} // namespace

class EngineUpdateSet : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        CreateDatabase(QStringLiteral("acc"), {});
    }
    void Fill()
    {
        Run(QStringLiteral("delete from lines"));
        Run(QStringLiteral("insert into lines (fid, n, code, d) values (1, 10, 'a', '2024-03-01')"));
        Run(QStringLiteral("insert into lines (fid, n, code, d) values (2, 20, 'b', NULL)"));
    }
};

TEST_F(EngineUpdateSet, ColumnsNamedByTheirTable)
{
    Run(QStringLiteral("CREATE TABLE [dbo].[lines] ([fid] [int] NOT NULL, [n] [int] NULL, [code] [varchar] (10) NULL, [d] [datetime] NULL)"));
    const QString before = QStringLiteral("1|10|a|2024-03-01;2|20|b|NULL");
    const QString otherTable = u'!' + tsql::RefusalText(QStringLiteral("UPDATE 的 SET 中以别的名字限定的列 t.n"));
    const QVector<UpdateCase> cases = {
        {QStringLiteral("update lines set lines.d = '20240305' where fid = 2"), QString(), QStringLiteral("1|10|a|2024-03-01;2|20|b|2024-03-05")},
        {QStringLiteral("update lines set lines.n = lines.n + 1, LINES.code = 'x' where lines.fid = 1"), QString(),
         QStringLiteral("1|11|x|2024-03-01;2|20|b|NULL")},
        {QStringLiteral("update dbo.lines set dbo.lines.n = 5 where fid = 1"), QString(), QStringLiteral("1|5|a|2024-03-01;2|20|b|NULL")},
        {QStringLiteral("update lines set lines.n = 7 where fid = 2"), QString(), QStringLiteral("1|10|a|2024-03-01;2|7|b|NULL")},
        {QStringLiteral("update [dbo].[lines] set [lines].[n] = 7"), QString(), QStringLiteral("1|7|a|2024-03-01;2|7|b|NULL")},
        {QStringLiteral("update lines set n = 1, t.n = 2"), otherTable, before},
        // a date compared in the SET list is a date: an impossible one is an error, as T-SQL's
        {QStringLiteral("update lines set n = case when d = '2024-02-30' then 1 else n end"), u'!' + tsql::DateError(QStringLiteral("2024-02-30")), before},
        {QStringLiteral("update lines set n = case when d = '20240301' then 1 else n end"), QString(), QStringLiteral("1|1|a|2024-03-01;2|20|b|NULL")},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        Fill();
        EXPECT_EQ(Outcome(c.sql).toStdString(), c.want.toStdString());
        EXPECT_EQ(Outcome(QStringLiteral("select fid, n, code, d from lines order by fid")).toStdString(), c.after.toStdString());
    }
}
