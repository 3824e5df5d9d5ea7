// The data grid on a real account set: the materials of the account set's
// material list shown through a query, on the embedded engine and on the server.
#include "../../data/schema_accountset.h"
#include "grid/control/DBGridGx.h"
#include "grid/control/DBGridGxUnit.h"
#include "grid/support/DatasetFieldValueListGx.h"
#include "grid/support/ToolCtrlsGx.h"
#include "platform/db/ADOQuery.h"
#include "testmain/testsupport.h"
#include <QApplication>
#include <QImage>
#include <QMap>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class DBGridAccountSet : public dpxtest::AccountSetTest {
protected:
    void SetUp() override
    {
        dpxtest::AccountSetTest::SetUp();
        InitDBGridGxUnits();
        for (const char* sql : {"insert into mtrlist (FID, bID, code, mname, munit) values (1, 1, '000001', '钢筋', '吨')",
                                "insert into mtrlist (FID, bID, code, mname, munit) values (2, 1, '000002', '水泥', '袋')",
                                "insert into mtrlist (FID, bID, code, mname, munit) values (3, 1, '000003', '砂石', '方')"})
            ASSERT_EQ(run(QString::fromUtf8(sql)), QString());
        query = std::make_unique<TADOQuery>(&connection());
        query->SQL() << QStringLiteral("select code, mname, munit from mtrlist order by code");
        query->Open();
        source.SetDataSet(query.get());
    }
    void TearDown() override
    {
        grid.reset();
        query.reset();
        dpxtest::AccountSetTest::TearDown();
    }

    std::unique_ptr<TADOQuery> query;
    TDataSource source;
    std::unique_ptr<TDBGridGx> grid;
};

TEST_F(DBGridAccountSet, ShowsTheMaterialsOfTheAccountSet)
{
    grid = std::make_unique<TDBGridGx>();
    grid->resize(420, 200);
    grid->SetDataSource(&source);
    grid->show();
    QApplication::processEvents();

    // one column per field, a title row, one grid row per record
    ASSERT_EQ(grid->Columns()->Count(), 3);
    EXPECT_EQ(grid->Columns()->GetColumn(1)->FieldName(), QStringLiteral("mname"));
    EXPECT_EQ(grid->ColCount(), 4);
    EXPECT_EQ(grid->FixedCols(), 1);
    EXPECT_EQ(grid->RowCount(), 1 + 3);
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_EQ(grid->Row(), 1);

    // moving the dataset moves the grid's current row
    query->Next();
    QApplication::processEvents();
    EXPECT_EQ(grid->Row(), 2);

    const QImage shot = grid->grab().toImage();
    EXPECT_TRUE(shot.save(dpxtest::artifactsDir() + QStringLiteral("/dbgrid_accountset.png")));
}

// The program's sorts in memory give the order the database gives its text columns (Chinese by
// pinyin, digits and Latin letters first, case and trailing blanks ignored): a dataset sorted by
// IndexFieldNames, the grid's groups (CompareVariants) and a column's filter list of values.
TEST_F(DBGridAccountSet, SortsInMemoryAsTheDatabaseOrders)
{
    const char* const names[] = {"安全网", "张三", "Zinc", "apple ", "Apple", "APPLE  ", "b2", "B1", "10", "9", "2号", "zinc", "阿胶"};
    int fid = 4;
    for (const char* n : names) {
        ASSERT_EQ(run(QStringLiteral("insert into mtrlist (FID, bID, code, mname, munit) values (%1, 1, '%2', '%3', '个')")
                          .arg(fid)
                          .arg(fid, 6, 10, QLatin1Char('0'))
                          .arg(QString::fromUtf8(n))),
                  QString());
        ++fid;
    }
    const auto fids = [](TDataSet& d) {
        QStringList out;
        for (d.First(); !d.Eof(); d.Next()) out << d.FieldByName(QStringLiteral("FID"))->AsString();
        return out.join(u';').toStdString();
    };
    const auto joined = [](const QStringList& l) { return l.join(u';').toStdString(); };
    // The database's order, ties by FID; the rows after the first of a run of equal names.
    const QStringList ordered = rows(QStringLiteral("select FID from mtrlist order by mname, FID")).split(u'\n');
    const QStringList repeated = rows(QStringLiteral("select a.FID from mtrlist a where exists (select 1 from mtrlist b "
                                                     "where b.mname = a.mname and b.FID < a.FID)"))
                                     .split(u'\n');
    ASSERT_EQ(ordered.size(), 16);
    ASSERT_EQ(repeated.size(), 3);

    TADOQuery byFid(&connection());
    byFid.SQL() << QStringLiteral("select FID, mname from mtrlist order by FID");
    byFid.Open();
    QMap<QString, QString> nameOf;
    std::vector<std::pair<QString, Variant>> keys;
    for (byFid.First(); !byFid.Eof(); byFid.Next()) {
        const QString f = byFid.FieldByName(QStringLiteral("FID"))->AsString();
        nameOf[f] = byFid.FieldByName(QStringLiteral("mname"))->AsString();
        keys.emplace_back(f, byFid.FieldByName(QStringLiteral("mname"))->Value());
    }

    // the grid's groups
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return CompareVariants(a.second, b.second) == vrLessThan; });
    QStringList grouped;
    for (const auto& k : keys) grouped << k.first;
    EXPECT_EQ(joined(grouped), joined(ordered));

    // a column's filter list: one of each run of equal names, the first
    QStringList distinct;
    for (const QString& f : ordered)
        if (!repeated.contains(f)) distinct << nameOf[f];
    TDatasetFieldValueListGx list;
    list.SetDataSet(&byFid);
    list.SetFieldName(QStringLiteral("mname"));
    EXPECT_EQ(joined(list.Values()), joined(distinct));

    // a dataset sorted by IndexFieldNames, both ways
    byFid.SetIndexFieldNames(QStringLiteral("mname"));
    EXPECT_EQ(fids(byFid), joined(ordered));
    byFid.SetIndexFieldNames(QStringLiteral("mname DESC"));
    EXPECT_EQ(fids(byFid), joined(rows(QStringLiteral("select FID from mtrlist order by mname desc, FID")).split(u'\n')));
}

} // namespace
