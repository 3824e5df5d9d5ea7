// Paged loads whose statement and condition carry values apart from their texts: every page of
// the load comes from the statement with its values bound, the statement's own before the
// condition's.
#include "dmfixture.h"
#include "data/BoundConditions.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/db/postgres/PgEngine.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/rtl/Exceptions.h"
#include <QCoreApplication>
#include <sqlite3.h>

namespace {

// The fields' values of every row, "fid|name".
QStringList Cells(const TDataPacket& packet, const QStringList& fields)
{
    TClientDataSet cds;
    cds.SetData(packet);
    QStringList out;
    for (cds.First(); !cds.Eof(); cds.Next()) {
        QStringList cells;
        for (const QString& f : fields)
            cells << cds.FieldByName(f)->AsString().trimmed();
        out << cells.join(u'|');
    }
    return out;
}

QList<int> Keys(TDataSet& ds)
{
    QList<int> keys;
    for (ds.First(); !ds.Eof(); ds.Next())
        keys << ds.FieldByName(QStringLiteral("fid"))->AsInteger();
    return keys;
}

// The statements that read pv as the engine prepared them: on the embedded engine those its
// connection holds (an open cursor's among them), on the server the session's prepared cursors.
QStringList PreparedReads(DbEngine& engine)
{
    QStringList out;
    if (auto* embedded = dynamic_cast<sqlitedb::SqliteEngine*>(&engine)) {
        for (sqlite3_stmt* st = sqlite3_next_stmt(embedded->Handle(), nullptr); st; st = sqlite3_next_stmt(embedded->Handle(), st))
            if (const QString sql = QString::fromUtf8(sqlite3_sql(st)); sql.contains(QLatin1String("from pv")))
                out << sql;
        return out;
    }
    DbResult r;
    dynamic_cast<pgdb::PgEngine&>(engine).ExecuteNative(
        QStringLiteral("select statement from pg_prepared_statements where statement like '%dpx_cursor%from pv%'"), r);
    for (const DbRow& row : r.rows)
        out << VarToStr(row[0]);
    return out;
}

} // namespace

class DMPagingValues : public DMTest {
protected:
    void SetUp() override
    {
        DMTest::SetUp();
        Connect();
        CreateAccountSet();
        Run(QStringLiteral("CREATE TABLE [dbo].[pv] ([fid] [int] NOT NULL ,[name] [varchar] (20) NULL ,"
                           "CONSTRAINT [PK_pv] PRIMARY KEY CLUSTERED ([fid]) ON [PRIMARY]) ON [PRIMARY]"));
        // Three kinds of names: a quote and LIKE's own characters, Chinese, plain ones.
        for (int i = 1; i <= 30; ++i) {
            const QString name = i % 3 == 0 ? QStringLiteral("o'k_%1%").arg(i)
                               : i % 3 == 1 ? QStringLiteral("钢筋%1").arg(i)
                                            : QStringLiteral("ok%1").arg(i);
            Run(QStringLiteral("insert into pv (fid, name) values (%1, '%2')").arg(i).arg(QString(name).replace(u'\'', QStringLiteral("''"))));
        }
        sqls.clear();
    }
};

TEST_F(DMPagingValues, BoundConditionsFindTheirRowsOverSeveralPages)
{
    struct Case {
        const char* name;
        DbStatement condition;
        QList<int> keys;
    };
    QList<int> range, quoted, chinese;
    for (int i = 5; i <= 27; ++i) range << i;
    for (int i = 3; i <= 30; i += 3) quoted << i;
    for (int i = 1; i <= 30; i += 3) chinese << i;
    const Case cases[] = {
        {"key range", DbStatement(QStringLiteral("fid>? and fid<=?"), {Variant(4), Variant(27)}), range},
        {"quote and LIKE's characters", likestart(QStringLiteral("name"), QStringLiteral("o'k_")), quoted},
        {"an underscore taken as itself", likestart(QStringLiteral("name"), QStringLiteral("o_k")), {}},
        {"Chinese", likestart(QStringLiteral("name"), QStringLiteral("钢筋")), chinese},
        {"Chinese, contained, and a key", likestart(QStringLiteral("name"), QStringLiteral("筋1"), true)
                                               + DbStatement(QStringLiteral(" and fid<>?"), {Variant(1)}),
         {10, 13, 16, 19}},
        {"a value with a mark in it", DbStatement(QStringLiteral("name<>? and fid<=?"), {Variant(QStringLiteral("?")), Variant(7)}),
         {1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<int>& expected = c.keys;
        for (int way = 0; way < 2; ++way) {
            SCOPED_TRACE(way == 0 ? "read whole" : "shown as the pages come");
            sqls.clear();
            QList<int> pages;
            dm->OnPage = [&pages](int rows) { pages << rows; };
            TClientDataSet cds;
            QObject owner;
            if (way == 0) {
                cds.SetData(dm->gettabledata(QStringLiteral("pv"), QStringLiteral("fid"), c.condition, 3));
            } else {
                dm->showtabledata(cds, &owner, QStringLiteral("pv"), QStringLiteral("fid"), c.condition, 3);
                while (TrmtDM::pagesloading(&owner, cds))
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
            dm->OnPage = nullptr;
            EXPECT_EQ(Keys(cds), expected);
            // More than one page for the longer results, each read from the one bound statement.
            if (expected.size() > 3) { EXPECT_GT(pages.size(), 1); }
            EXPECT_EQ(Statements().size(), 1);
        }
    }
}

TEST_F(DMPagingValues, TheStatementsValuesComeBeforeTheConditions)
{
    // Both carry a text and a number: in the wrong order neither would match.
    const DbStatement head(QStringLiteral("select fid,name,? as tag,? as step from pv"),
                           {Variant(QStringLiteral("t'1")), Variant(2)});
    const DbStatement condition(QStringLiteral("fid>=? and name like ?"), {Variant(20), Variant(QStringLiteral("o%"))});
    QList<int> pages;
    dm->OnPage = [&pages](int rows) { pages << rows; };
    const TDataPacket p = dm->getsqldata(head, QStringLiteral("fid"), QStringLiteral("fid"), condition, 2);
    dm->OnPage = nullptr;
    EXPECT_EQ(Cells(p, {QStringLiteral("fid"), QStringLiteral("name"), QStringLiteral("tag"), QStringLiteral("step")}),
              (QStringList{QStringLiteral("20|ok20|t'1|2"), QStringLiteral("21|o'k_21%|t'1|2"), QStringLiteral("23|ok23|t'1|2"),
                           QStringLiteral("24|o'k_24%|t'1|2"), QStringLiteral("26|ok26|t'1|2"), QStringLiteral("27|o'k_27%|t'1|2"),
                           QStringLiteral("29|ok29|t'1|2"), QStringLiteral("30|o'k_30%|t'1|2")}));
    EXPECT_EQ(pages, (QList<int>{2, 2, 2, 2, 0}));
    // The trace shows the statement with its values written in.
    EXPECT_EQ(Statements(), QStringList{QStringLiteral("select fid,name,'t''1' as tag,2 as step from pv where fid>=20 and "
                                                       "name like 'o%' order by fid")});
    // A whole read of a statement value.
    TClientDataSet all;
    all.SetData(dm->GetLargeData(DbStatement(QStringLiteral("select fid from pv where name=?"), {Variant(QStringLiteral("o'k_3%"))}), -1));
    EXPECT_EQ(Keys(all), QList<int>{3});
}

// The cursor of a load is handed the statement with its marks, its values apart: a pattern with a
// quote and LIKE's own characters never stands in the text the engine prepares.
TEST_F(DMPagingValues, TheCursorTakesTheValuesApartFromTheText)
{
    const DbStatement condition = likestart(QStringLiteral("name"), QStringLiteral("o'k_"))
                                + DbStatement(QStringLiteral(" and fid<>? and name<>?"), {Variant(99), Variant(QStringLiteral("钢筋'?"))});
    TClientDataSet cds;
    QObject owner;
    dm->showtabledata(cds, &owner, QStringLiteral("pv"), QStringLiteral("fid"), condition, 3);
    // While the pages come the cursor's statement is open on the embedded engine.
    QStringList prepared = dpxtest::onServer() ? QStringList() : PreparedReads(dm->ADOCon->Engine());
    while (TrmtDM::pagesloading(&owner, cds))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (dpxtest::onServer())
        prepared = PreparedReads(dm->ADOCon->Engine());
    QList<int> quoted;
    for (int i = 3; i <= 30; i += 3) quoted << i;
    EXPECT_EQ(Keys(cds), quoted);
    ASSERT_EQ(prepared.size(), 1) << prepared.join(u'\n').toStdString();
    const QString& text = prepared.first();
    EXPECT_EQ(text.count(dpxtest::onServer() ? QStringLiteral("$") : QStringLiteral("?")), 3) << text.toStdString();
    for (const char* value : {"o''", "k!_", "99", "钢筋"})
        EXPECT_FALSE(text.contains(QString::fromUtf8(value))) << value << " in " << text.toStdString();
}

// A value the statement cannot take is refused as the statement with it written in is, and a
// value that reads as what its column holds finds the rows the written statement finds.
TEST_F(DMPagingValues, ValuesAreTakenAndRefusedAsTheirDisplayText)
{
    // The keys of the load, or the refusal that ended it.
    const auto load = [this](const DbStatement& condition) {
        try {
            TClientDataSet cds;
            cds.SetData(dm->gettabledata(QStringLiteral("pv"), QStringLiteral("fid"), condition, 3));
            QStringList keys;
            for (const int k : Keys(cds)) keys << QString::number(k);
            return keys.join(u',');
        } catch (const Exception& e) {
            return u'!' + e.Message();
        }
    };
    const DbStatement cases[] = {
        DbStatement(QStringLiteral("fid>?"), {Variant(QStringLiteral("abc"))}),
        DbStatement(QStringLiteral("fid>? and fid<?"), {Variant(QStringLiteral("25")), Variant(29.5)}),
        DbStatement(QStringLiteral("name>=? and fid<=?"), {Variant(QStringLiteral("ok")), Variant(QStringLiteral("12"))}),
        DbStatement(QStringLiteral("name=? or fid=?"), {Variant::Null(), Variant(7)}),
        DbStatement(QStringLiteral("name like ? and fid<?"), {Variant(QStringLiteral("[o]%")), Variant(20)}),
        DbStatement(QStringLiteral("name like ?"), {Variant(QStringLiteral("%'k!_1%"))}),
    };
    for (const DbStatement& c : cases) {
        SCOPED_TRACE(c.display().toStdString());
        const QString written = load(DbStatement(c.display()));
        EXPECT_EQ(load(c).toStdString(), written.toStdString());
    }
    EXPECT_TRUE(load(cases[0]).startsWith(u'!'));
}
