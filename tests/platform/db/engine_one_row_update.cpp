// An UPDATE that finds its rows by a column of no unique key, on a table whose writes fire
// triggers (numbers and dates are kept in their stored form): the embedded engine updates a
// single row it finds by the row's id. Whatever the clause finds (one row, several, none), the
// rows written, the count of rows and a refusal are those of the statement as written, on both
// engines, with the values in the text or bound apart.
#include "engine_support.h"
#include "platform/db/EngineBound.h"

namespace {

class EngineOneRowUpdate : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        CreateDatabase(QStringLiteral("acc"),
                       {QStringLiteral("CREATE TABLE [dbo].[lots] ([fid] [int] IDENTITY (1, 1) NOT NULL PRIMARY KEY, [mid] [int] NOT NULL, "
                                       "[code] [varchar] (5) COLLATE Chinese_PRC_CI_AS NULL, [n] [numeric] (18, 4) NULL, "
                                       "[d] [datetime] NULL)"),
                        QStringLiteral("CREATE INDEX [IX_lots_mid] ON [dbo].[lots]([mid])"),
                        // a column of its own named rowid, whose values are not the rows' ids
                        QStringLiteral("CREATE TABLE [dbo].[hidden] ([rowid] [int] NULL, [mid] [int] NOT NULL, "
                                       "[n] [numeric] (18, 4) NULL)"),
                        QStringLiteral("CREATE INDEX [IX_hidden_mid] ON [dbo].[hidden]([mid])")});
        for (const char* row : {"(7, 'a', 1, '2024-01-01')", "(5, 'b', 2, NULL)", "(5, 'c', 3, NULL)", "(9, 'd', 4, NULL)"})
            Run(QStringLiteral("insert into lots (mid, code, n, d) values ") + QLatin1String(row));
        for (const char* row : {"(NULL, 1, 10)", "(5, 2, 20)", "(5, 3, 30)"})
            Run(QStringLiteral("insert into hidden (rowid, mid, n) values ") + QLatin1String(row));
    }
    // What the statement answers: the count of its rows, or "!" and the message.
    QString Update(const QString& sql, const QVector<Variant>& values)
    {
        DbResult r;
        try {
            if (auto* bound = dynamic_cast<DbBoundStatements*>(engine.get()); bound && !values.isEmpty())
                bound->ExecuteBound(sql, values, r);
            else
                engine->Execute(values.isEmpty() ? sql : BoundStatementText(sql, values), r);
        } catch (const EOleException& e) {
            return u'!' + e.Message();
        }
        return QString::number(r.rowsAffected);
    }
};

TEST_F(EngineOneRowUpdate, WritesTheRowsTheStatementFinds)
{
    const QString lots = QStringLiteral("select fid, mid, code, n, d from lots order by fid");
    const struct {
        const char* sql;
        QVector<Variant> values;
        const char* want;      // the count of rows, or the start of the refusal after "!"
        const char* after;     // lots' rows then, ";" between them
    } cases[] = {
        // one row: its number kept to four places, as the table's own writes keep it
        {"update lots set n=?, code=? where mid=?", {Variant(1.23456), Variant(QStringLiteral("x")), Variant(7)}, "1",
         "1|7|x|1.2346|2024-01-01;2|5|b|2|NULL;3|5|c|3|NULL;4|9|d|4|NULL"},
        // two rows, each from its own value
        {"update lots set n=n+? where mid=?", {Variant(10), Variant(5)}, "2",
         "1|7|x|1.2346|2024-01-01;2|5|b|12|NULL;3|5|c|13|NULL;4|9|d|4|NULL"},
        // none, right after a statement that wrote two
        {"update lots set n=? where mid=?", {Variant(99), Variant(8)}, "0",
         "1|7|x|1.2346|2024-01-01;2|5|b|12|NULL;3|5|c|13|NULL;4|9|d|4|NULL"},
        // the values written in, a date kept in its stored form
        {"update lots set d='2024-03-05' where code='d'", {}, "1",
         "1|7|x|1.2346|2024-01-01;2|5|b|12|NULL;3|5|c|13|NULL;4|9|d|4|2024-03-05"},
        // the key column itself, found by a subquery
        {"update lots set mid=? where mid=(select max(mid) from lots)", {Variant(6)}, "1",
         "1|7|x|1.2346|2024-01-01;2|5|b|12|NULL;3|5|c|13|NULL;4|6|d|4|2024-03-05"},
        // too long for its column, and no number: refused, nothing written
        {"update lots set n=?, code=? where mid=?", {Variant(5.0), Variant(QStringLiteral("123456")), Variant(7)},
         "!所填的文字太长", "1|7|x|1.2346|2024-01-01;2|5|b|12|NULL;3|5|c|13|NULL;4|6|d|4|2024-03-05"},
        {"update lots set n='abc' where mid=7", {}, "!", "1|7|x|1.2346|2024-01-01;2|5|b|12|NULL;3|5|c|13|NULL;4|6|d|4|2024-03-05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString got = Update(QString::fromUtf8(c.sql), c.values);
        EXPECT_TRUE(got.startsWith(QString::fromUtf8(c.want)) && (c.want[0] == '!' || got == QString::fromUtf8(c.want)))
            << got.toStdString();
        EXPECT_EQ(Rows(lots).join(u';').toStdString(), c.after);
    }
}

// A column named rowid hides the row's id: the row the clause finds is the one written, whatever
// that column holds (nothing, or the same as another row's).
TEST_F(EngineOneRowUpdate, WritesTheRowFoundBesideAColumnNamedRowid)
{
    EXPECT_EQ(Update(QStringLiteral("update hidden set n=? where mid=?"), {Variant(7.5), Variant(1)}).toStdString(), "1");
    EXPECT_EQ(Update(QStringLiteral("update hidden set n=? where mid=?"), {Variant(8.5), Variant(2)}).toStdString(), "1");
    EXPECT_EQ(Rows(QStringLiteral("select rowid, mid, n from hidden order by mid")),
              (QStringList{QStringLiteral("NULL|1|7.5"), QStringLiteral("5|2|8.5"), QStringLiteral("5|3|30")}));
}

} // namespace
