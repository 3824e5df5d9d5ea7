// A long master list on a real account set: its first page is on the screen while the rest is
// read, the rest follows into the same rows (never under a row being edited), closing the form
// while it loads is safe, and a load that breaks off closes the list and says so.
#include "app/BaseListEdit.h"
#include "master_support.h"

#include "data/DM.h"
#include "grid/control/DBGridGxDataLink.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/Field.h"

#include <QPointer>

namespace {

constexpr int kPage = 20;   // the page the lists read

QList<int> Keys(TClientDataSet& d)
{
    QList<int> out;
    d.DisableControls();   // the grid is not repainted at each row
    for (d.First(); !d.Eof(); d.Next())
        out << d.FieldByName(QStringLiteral("fid"))->AsInteger();
    d.EnableControls();
    return out;
}

} // namespace

class MasterListPages : public MasterTest {
protected:
    void SetUp() override
    {
        MasterTest::SetUp();
        // 256 persons and more: thirteen pages and more of twenty.
        X(QStringLiteral("insert into emylist (emyname,tel,remark,visibled) values ('张三','1','',1)"));
        for (int i = 0; i < 8; ++i)
            X(QStringLiteral("insert into emylist (emyname,tel,remark,visibled) "
                             "select emyname,tel,remark,visibled from emylist"));
        for (const QString& key : Q(QStringLiteral("select fid from emylist order by fid")))
            keys << key.toInt();
        ASSERT_GE(keys.size(), 256);
        dm->OnPage = [this](int rows) {
            pages << rows;
            // The pages the watched list reads after its first one, as the event loop runs.
            if (watched && Loading(*watched) && ++later == 1 && atPage)
                atPage();
        };
    }
    void TearDown() override
    {
        if (dm)
            dm->OnPage = nullptr;
        MasterTest::TearDown();
    }

    // The list's pages after the first: all of them read.
    bool AllPagesRead() const { return later == keys.size() / kPage; }
    static bool Loading(Tfrmbaselist& f) { return TrmtDM::pagesloading(&f, f.CDSbaseinfo); }
    // The whole table read again on the same connection.
    int RowsNow()
    {
        TClientDataSet all;
        all.SetData(dm->gettabledata(QStringLiteral("emylist"), QStringLiteral("fid"), QStringLiteral("1=1"), kPage));
        return all.RecordCount();
    }

    QList<int> keys;                   // the table's keys in order
    QList<int> pages;                  // the rows of each page read, by any load
    QPointer<Tfrmbaselist> watched;    // the list whose later pages are counted
    qsizetype later = 0;               // its pages read after the first
    std::function<void()> atPage;      // run when its second page has been read
};

TEST_F(MasterListPages, TheFirstRowsAreShownWhileTheRestAreRead)
{
    Tfrmemployeelist f;
    watched = &f;
    struct {
        int rows = -1, gridRows = -1;
        bool loading = false, shown = false;
    } seen;
    atPage = [&] {
        seen = {f.CDSbaseinfo.RecordCount(), f.DBGridGx1->DataLink()->RecordCount(), Loading(f), f.isVisible()};
    };
    f.show();
    QTRY_VERIFY(!Loading(f));
    // When the second page came in, the form was on the screen with the first page in its grid.
    EXPECT_TRUE(seen.shown);
    EXPECT_TRUE(seen.loading);
    EXPECT_EQ(seen.rows, kPage);
    EXPECT_GT(seen.gridRows, 0);
    // Then every row, each once, in key order, the captions applied.
    EXPECT_EQ(Keys(f.CDSbaseinfo), keys);
    EXPECT_EQ(later, keys.size() / kPage);
    EXPECT_EQ(f.CDSbaseinfo.FieldByName(QStringLiteral("emyname"))->DisplayLabel(), QStringLiteral("姓名"));
    EXPECT_EQ(f.CDSbaseinfo.ChangeCount(), 0);
    EXPECT_TRUE(Texts().isEmpty()) << Texts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(MasterListPages, TheRestWaitsForARowBeingEdited)
{
    Tfrmemployeelist f;
    watched = &f;
    atPage = [&] {
        f.CDSbaseinfo.First();
        f.CDSbaseinfo.Edit();
        f.CDSbaseinfo.FieldByName(QStringLiteral("tel"))->SetAsString(QStringLiteral("99"));
    };
    f.show();
    QTRY_VERIFY(AllPagesRead());
    // Read, but not put under the edited row.
    EXPECT_TRUE(Loading(f));
    EXPECT_EQ(f.CDSbaseinfo.State(), dsEdit);
    EXPECT_EQ(f.CDSbaseinfo.RecordCount(), kPage);
    f.CDSbaseinfo.Post();
    QTRY_VERIFY(!Loading(f));
    EXPECT_EQ(Keys(f.CDSbaseinfo), keys);
    EXPECT_EQ(f.CDSbaseinfo.ChangeCount(), 1);
    f.CDSbaseinfo.First();
    EXPECT_EQ(f.CDSbaseinfo.FieldByName(QStringLiteral("tel"))->AsString(), QStringLiteral("99"));
}

TEST_F(MasterListPages, ClosingTheFormWhileItLoadsIsSafe)
{
    const struct {
        const char* name;
        bool waitForEdit;   // closed with its rows read and waiting for an edit, else freed mid-read
    } cases[] = {{"freed while a page is read", false}, {"closed while its rows wait", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        later = 0;
        QPointer<Tfrmemployeelist> f = new Tfrmemployeelist;
        watched = f.data();
        f->OnClose = [](QObject*, TCloseAction& action) { action = caFree; };
        atPage = [&] {
            if (!c.waitForEdit) {
                delete f.data();
                return;
            }
            f->CDSbaseinfo.Edit();
        };
        f->show();
        if (c.waitForEdit) {
            QTRY_VERIFY(AllPagesRead());
            ASSERT_TRUE(f && Loading(*f));
            f->Close();
        }
        QTRY_VERIFY(f.isNull());
        // The connection serves the next load whole.
        pages.clear();
        atPage = nullptr;
        EXPECT_EQ(RowsNow(), keys.size());
        EXPECT_EQ(pages.size(), keys.size() / kPage + 1);
        EXPECT_TRUE(Texts().isEmpty()) << Texts().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(MasterListPages, ALoadThatBreaksOffClosesTheListAndSaysSo)
{
    Tfrmemployeelist f;
    watched = &f;
    atPage = [&] { dm->ADOCon->Close(); };
    f.show();
    QTRY_VERIFY(!Loading(f));
    // The rows read so far are not left on the screen as if they were the list.
    EXPECT_FALSE(f.CDSbaseinfo.Active());
    EXPECT_LT(later, keys.size() / kPage);
    ASSERT_EQ(Texts().size(), 1);
    EXPECT_TRUE(Texts()[0].startsWith(QStringLiteral("列表的数据没有读完，列表已关闭："))) << Texts()[0].toStdString();
}
