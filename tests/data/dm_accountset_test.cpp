// The data module on a real account set restored from the build's template: the login's
// parameter reads, a stock-in bill saved and edited through the bill views, the picker
// texts against the schema, the pool of a new account set, and backups and restores of files
// whatever their names.
#include "DataProcess.h"
#include "Executesql.h"
#include "dmfixture.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Statement.h"
#include "testmain/awkwardfiles.h"
#include <QDir>
#include <QFile>
#include <QSet>

namespace {

QString Quoted(const QString& text) { return vartosqlvalue(text); }

} // namespace

class DMAccountSet : public DMTest {
protected:
    void SetUp() override
    {
        DMTest::SetUp();
        Connect();
        const QString db = Folder() + QStringLiteral("/Database/");
        Run(QStringLiteral("Use Master  RESTORE DATABASE acct FROM DISK =") + Quoted(dpxtest::templateFile())
            + QStringLiteral(" with file=1,replace,MOVE 'materialdb_data' TO ") + Quoted(db + QStringLiteral("acct_data.mdf"))
            + QStringLiteral(",MOVE 'materialdB_Log' TO ") + Quoted(db + QStringLiteral("acct_log.ldf")));
        dbname = QStringLiteral("acct");
        sqls.clear();
    }
    void Load(TClientDataSet& cds, const QString& view, const QString& key, const QString& condition)
    {
        cds.SetData(dm->gettabledata(view, key, condition, 20));
    }
};

TEST_F(DMAccountSet, LoginParametersAndCounters)
{
    const std::pair<const char*, int> params[] = {{"imbilltype", 2}, {"systype", 1}, {"monthid", 11},
                                                   {"spricedots", 2}, {"dpricedots", 2}, {"defaultcryid", 1}};
    for (const auto& [name, value] : params)
        EXPECT_EQ(dm->getsystemvalue(QString::fromLatin1(name)), value) << name;
    EXPECT_EQ(dm->GetID(QStringLiteral("pid")), 0);
    EXPECT_EQ(dm->GetnewID(QStringLiteral("BID")), 2);
    EXPECT_EQ(dm->getnewtreefid(dm->GetnewID(QStringLiteral("CFID"))), QStringLiteral("004"));
}

TEST_F(DMAccountSet, StockInBillSavedAndEditedThroughTheViews)
{
    const int mid = dm->GetnewID(QStringLiteral("mid"));
    ASSERT_TRUE(dm->addnewmtrlist(mid, 1, QStringLiteral("000"), QStringLiteral("钢筋"), QStringLiteral("Φ12"),
                                  QStringLiteral("吨"), QString()));
    TClientDataSet head, lines;
    Load(head, QStringLiteral("vibmaster"), QStringLiteral("fid"), QStringLiteral("1=0"));
    Load(lines, QStringLiteral("vibdetail"), QStringLiteral("Fid"), QStringLiteral("1=0"));
    const int iid = dm->GetnewID(QStringLiteral("iid"));
    head.Append();
    head.FieldByName(QStringLiteral("fid"))->SetValue(iid);
    head.FieldByName(QStringLiteral("pid"))->SetValue(0);
    head.FieldByName(QStringLiteral("billnum"))->SetAsString(QStringLiteral("甲 11-100"));
    head.FieldByName(QStringLiteral("bdate"))->SetValue(EncodeDate(2024, 11, 5));
    head.FieldByName(QStringLiteral("cfid"))->SetValue(2);
    head.FieldByName(QStringLiteral("cfname"))->SetAsString(QStringLiteral("甲供"));   // view only
    head.FieldByName(QStringLiteral("brecorded"))->SetValue(false);
    head.Post();
    for (int i = 1; i <= 2; ++i) {
        lines.Append();
        lines.FieldByName(QStringLiteral("iid"))->SetValue(iid);
        lines.FieldByName(QStringLiteral("mid"))->SetValue(mid);
        lines.FieldByName(QStringLiteral("mname"))->SetAsString(QStringLiteral("钢筋"));   // view only
        lines.FieldByName(QStringLiteral("qty"))->SetAsString(QString::number(i * 1.5));
        lines.FieldByName(QStringLiteral("sprice"))->SetAsString(QStringLiteral("4000"));
        lines.FieldByName(QStringLiteral("dprice"))->SetAsString(QString::number(i * 6000));
        lines.Post();
    }
    ASSERT_TRUE(dpxtest::inside(*dm).ApplyUpdateMD(head.Delta(), QStringLiteral("ibmaster"), QStringLiteral("fid"), lines.Delta(),
                                  QStringLiteral("ibdetail"), QStringLiteral("Fid")));
    EXPECT_EQ(Rows(QStringLiteral("select fid, billnum, bdate, cfid, brecorded, breverse from ibmaster")),
              QStringList{QStringLiteral("1|甲 11-100|2024-11-05|2|False|False")});
    EXPECT_EQ(Rows(QStringLiteral("select Fid, iid, mid, qty, dprice from ibdetail order by Fid")),
              (QStringList{QStringLiteral("1|1|1|1.5|6000"), QStringLiteral("2|1|1|3|12000")}));

    // The bill reloaded from the views: the head's remark, one line changed and one removed.
    Load(head, QStringLiteral("vibmaster"), QStringLiteral("fid"), QStringLiteral("fid=") + Quoted(QString::number(iid)));
    Load(lines, QStringLiteral("vibdetail"), QStringLiteral("Fid"), QStringLiteral("iid=") + Quoted(QString::number(iid)));
    ASSERT_EQ(lines.RecordCount(), 2);
    EXPECT_EQ(head.FieldByName(QStringLiteral("cfname"))->AsString(), QStringLiteral("甲供"));
    head.Edit();
    head.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral("补单"));
    head.Post();
    lines.First();
    lines.Edit();
    lines.FieldByName(QStringLiteral("qty"))->SetAsString(QStringLiteral("2"));
    lines.FieldByName(QStringLiteral("remark"))->SetAsString(QString());
    lines.Post();
    lines.Last();
    lines.Delete();
    sqls.clear();
    ASSERT_TRUE(dpxtest::inside(*dm).ApplyUpdateMD(head.Delta(), QStringLiteral("ibmaster"), QStringLiteral("fid"), lines.Delta(),
                                  QStringLiteral("ibdetail"), QStringLiteral("Fid")));
    EXPECT_EQ(Statements(), (QStringList{
        QStringLiteral("update ibmaster set remark = '补单' where fid=1"),
        QStringLiteral("update ibdetail set qty = '2' where Fid=1"),
        QStringLiteral("Delete ibdetail where Fid='2'"),
    }));
    EXPECT_EQ(Rows(QStringLiteral("select remark from ibmaster")), QStringList{QStringLiteral("补单")});
    EXPECT_EQ(Rows(QStringLiteral("select Fid, qty from ibdetail")), QStringList{QStringLiteral("1|2")});
}

TEST_F(DMAccountSet, PickerTextsRunOnTheSchema)
{
    TClientDataSet cds;
    cds.SetData(dm->getsqldata(dm->getmrplist(), QStringLiteral("dbo.mrplist.fid"), QStringLiteral("fid"),
                               QStringLiteral("dbo.mrplist.qty>0"), 20));
    EXPECT_NE(cds.FindField(QStringLiteral("supname")), nullptr);
    cds.SetData(dm->getsqldata(dm->getmpplist(), QStringLiteral("dbo.mpplist.fid"), QStringLiteral("fid"),
                               QStringLiteral("1=1"), 20));
    EXPECT_NE(cds.FindField(QStringLiteral("pricemodal")), nullptr);
    // Price batches page on their date, which many batches share: 18 of one day, 4 of the next
    // across the first page boundary, 23 of a third day (more than a page).
    for (int i = 1; i <= 45; ++i)
        Run(QStringLiteral("insert into mrplist (mid, bdate, bnum, qty, cid) values (1, '%1', 'B%2', 1, 1)")
                .arg(i <= 18 ? QStringLiteral("2024-03-01") : i <= 22 ? QStringLiteral("2024-03-02") : QStringLiteral("2024-03-05"))
                .arg(i));
    cds.SetData(dm->getsqldata(getsrgdetailsql(), QStringLiteral("dbo.mrplist.bdate"), QStringLiteral("bdate"),
                               QStringLiteral("1=1"), 20));
    EXPECT_NE(cds.FindField(QStringLiteral("cryname")), nullptr);
    QSet<QString> bills;
    for (cds.First(); !cds.Eof(); cds.Next())
        bills.insert(cds.FieldByName(QStringLiteral("bnum"))->AsString());
    EXPECT_EQ(cds.RecordCount(), 45);
    EXPECT_EQ(bills.size(), 45);
    EXPECT_DOUBLE_EQ(dm->getpprice(1), 0);
    EXPECT_DOUBLE_EQ(dm->getdefaultbalance(), 0);
}

// An account set made by an older build lacks the indexes of the posting's lookups by bill,
// of the statistics' material code ranges, of the paged lists of a category or a node and of
// the batch holds and return checks (the lines that draw on a batch or return a line, and the
// return lines alone); the data module adds them when it first opens the account set.
TEST_F(DMAccountSet, AnOlderAccountSetGetsTheLookupIndexesWhenOpened)
{
    const std::pair<const char*, const char*> indexes[] = {
        {"mrplist", "IX_mrplist_iid"}, {"mrplist", "IX_mrplist_eid"}, {"cyldetaillist", "IX_cyldetaillist_eid"},
        {"mtrlist", "IX_mtrlist_code"},
        {"mtrlist", "IX_mtrlist_bid_fid"}, {"breedlist", "IX_breedlist_pfid_fid"},
        {"ebdetail", "IX_ebdetail_rpid"}, {"ebdetail", "IX_ebdetail_edid"}, {"ibdetail", "IX_ibdetail_idid"},
        {"ebdetail", "IX_ebdetail_returning"}, {"ibdetail", "IX_ibdetail_returning"}};
    Run(QStringLiteral("Use acct"));
    DbEngine& engine = dm->ADOCon->Engine();
    for (const auto& [table, index] : indexes) {
        ASSERT_TRUE(engine.IndexExists(QString::fromLatin1(table), QString::fromLatin1(index))) << index;
        Run(QStringLiteral("DROP INDEX %1.%2").arg(QString::fromLatin1(table), QString::fromLatin1(index)));
        ASSERT_FALSE(engine.IndexExists(QString::fromLatin1(table), QString::fromLatin1(index))) << index;
    }
    Run(QStringLiteral("Use Master"));
    dm.reset();
    dm = std::make_unique<TrmtDM>();
    ASSERT_TRUE(dm->OpenindicatinnDB(QStringLiteral("acct")));
    for (const auto& [table, index] : indexes)
        EXPECT_TRUE(dm->ADOCon->Engine().IndexExists(QString::fromLatin1(table), QString::fromLatin1(index))) << index;
}

TEST_F(DMAccountSet, PoolOfANewAccountSetAndAfterCategoriesAreSaved)
{
    // No bill category yet: the pool still exists, with its slot column.
    ASSERT_TRUE(dm->deletebilltypelist());
    ASSERT_TRUE(dm->createnewbilltypelist({}));
    ASSERT_TRUE(dm->execsql(QStringLiteral("insert into billtype (TypeName,code,ibnum,ebnum) values ('甲','A1',100,1)")));
    ASSERT_TRUE(dm->deletebilltypelist());
    ASSERT_TRUE(dm->createnewbilltypelist({QStringLiteral("A1")}));
    const int start = dm->getbillcodebnum(QStringLiteral("A1"), false);
    int slot = dm->getbillcodeid(QStringLiteral("imA1"));
    if (slot == 0) {
        ASSERT_TRUE(dm->Addnewcodeidline(QStringLiteral("imA1")));
        slot = dm->getbillcodeid(QStringLiteral("imA1"));
    }
    EXPECT_EQ(start + slot - 1, 100);
    EXPECT_EQ(dm->getbillcodeid(QStringLiteral("imA1")) + start - 1, 101);
}

// A bill is saved only while no other bill of its direction carries its number in its period or
// in the eleven before it (the month numbers of a cycle): checked with the bill's rows written,
// in the save's transaction, so a refused save writes nothing.
TEST_F(DMAccountSet, ABillNumberInUseIsRefusedAtSave)
{
    struct Case {
        const char* what;
        const char* othertable;   // where the other bill with the number is
        int otherpid;
        const char* table;        // the bill being saved
        int pid;
        bool saved;
    } const cases[] = {
        {"stock-in, same period", "ibmaster", 0, "ibmaster", 0, false},
        {"stock-out, same period", "ebmaster", 3, "ebmaster", 3, false},
        {"stock-in, eleven periods later", "ibmaster", 0, "ibmaster", 11, false},
        {"stock-in, a cycle later", "ibmaster", 0, "ibmaster", 12, true},
        {"other direction", "ebmaster", 0, "ibmaster", 0, true},
        {"no other bill", nullptr, 0, "ibmaster", 0, true},
    };
    const QString number = QStringLiteral("主材 11-1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run(QStringLiteral("Use acct"));
        for (const char* t : {"ibmaster", "ebmaster"})
            Run(QStringLiteral("delete from ") + QLatin1String(t));
        messages.clear();
        if (c.othertable) {
            const bool stockin = QLatin1String(c.othertable) == QLatin1String("ibmaster");
            Run(QStringLiteral("insert into %1 (fid,pid,billnum,bdate,brecorded%2) values (7,%3,%4,'2024-11-02',1%5)")
                    .arg(QLatin1String(c.othertable), stockin ? QString() : QStringLiteral(",dptid,pjtid"))
                    .arg(c.otherpid)
                    .arg(Quoted(number), stockin ? QString() : QStringLiteral(",2,2")));
        }
        const QString table = QLatin1String(c.table);
        const QString view = table == QLatin1String("ibmaster") ? QStringLiteral("vibmaster") : QStringLiteral("vebmaster");
        TClientDataSet head;
        Load(head, view, QStringLiteral("fid"), QStringLiteral("1=0"));
        head.Append();
        head.FieldByName(QStringLiteral("fid"))->SetValue(c.othertable ? 8 : 7);
        head.FieldByName(QStringLiteral("pid"))->SetValue(c.pid);
        head.FieldByName(QStringLiteral("billnum"))->SetAsString(number);
        head.FieldByName(QStringLiteral("bdate"))->SetValue(EncodeDate(2024, 11, 5));
        if (table == QLatin1String("ebmaster")) {
            head.FieldByName(QStringLiteral("dptid"))->SetValue(2);
            head.FieldByName(QStringLiteral("pjtid"))->SetValue(2);
        }
        head.FieldByName(QStringLiteral("brecorded"))->SetValue(false);
        head.Post();
        const int id = c.othertable ? 8 : 7;
        EXPECT_EQ(dpxtest::inside(*dm).ApplyUpdateDelta(head.Delta(), table, QStringLiteral("fid"), {},
                                       [&] { return dpxtest::inside(*dm).billnumfree(table, id); })
                      .done(),
                  c.saved);
        EXPECT_FALSE(dm->IntransAction());
        EXPECT_EQ(Rows(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where fid=")
                       + QString::number(id)),
                  QStringList{c.saved ? QStringLiteral("1") : QStringLiteral("0")});
        if (c.saved) {
            EXPECT_TRUE(messages.isEmpty());
        } else {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].text,
                      QStringLiteral("票据编号“主材 11-1”已经被另一张")
                          + (table == QLatin1String("ibmaster") ? QStringLiteral("入库单") : QStringLiteral("出库单"))
                          + QStringLiteral("使用，不能保存！请检查“系统参数”中的本期票据月份和编号分类的起始编号。"));
        }
    }
}

// The module's account-set administration with files whose names hold quotes, blanks, Chinese,
// separators, comment marks and a national-literal look, in a program folder named so too: an
// account set created from the template, backed up and restored through the module's own
// functions comes back, and each statement does what its display text does.
class DMBackupPaths : public DMTest {
protected:
    void SetUp() override
    {
        DMTest::SetUp();
        Connect();
        if (HasFatalFailure()) return;
        // A program folder whose own name needs quoting, holding the template of the run's engine.
        m_program = Folder() + QStringLiteral("/程序 it's; -- N'x");
        ASSERT_TRUE(QDir().mkpath(m_program + QStringLiteral("/dpxdata")));
        ASSERT_TRUE(QFile::copy(dpxtest::templateFile(), m_program + QStringLiteral("/dpxdata/materialdb")));
        SetProgramDir(m_program);
        ASSERT_TRUE(dm->restoretemplate(QStringLiteral("acct"))) << lastexecsqlerror().toStdString();
        dbname = QStringLiteral("acct");
        sqls.clear();
    }
    void SetMark(int n)
    {
        ASSERT_TRUE(dm->execsql(DbStatement(QStringLiteral("update IDlist set ID=? where IDname='MID'"), {Variant(n)})));
    }
    int Mark() { return dm->GetID(QStringLiteral("mid")); }
    // The display text of the last statement the module sent.
    QString LastSent() const { return Statements().value(Statements().size() - 1); }

    QString m_program;
};

// Each file is backed up to and restored from exactly the file named; the display text the
// trace shows restores the same backup, and a backup made from a display text restores through
// the module.
TEST_F(DMBackupPaths, AwkwardFilesRoundTripThroughTheModule)
{
    if (!dpxtest::onServer()) {
        EXPECT_TRUE(QFile::exists(m_program + QStringLiteral("/Database/acct_data.mdf")));
    }
    int mark = 20;
    for (const QString& name : dpxtest::awkwardFileNames()) {
        SCOPED_TRACE(name.toStdString());
        const QString file = getappsubdir(QStringLiteral("backdata")) + name;
        SetMark(++mark);
        ASSERT_TRUE(dm->backupaccountset(QStringLiteral("acct"), file)) << lastexecsqlerror().toStdString();
        const QString backup = LastSent();
        QString quoted = file;
        quoted.replace(u'\'', QStringLiteral("''"));
        EXPECT_EQ(backup, QStringLiteral("BACKUP DATABASE acct TO DISK ='") + quoted + QStringLiteral("' with init"));
        ASSERT_TRUE(QFileInfo(file).isFile());
        SetMark(0);
        ASSERT_TRUE(dm->restoreaccountset(QStringLiteral("acct"), file)) << lastexecsqlerror().toStdString();
        const QString restore = LastSent();
        EXPECT_EQ(Mark(), mark);
        // The texts the trace showed do the same.
        SetMark(0);
        ASSERT_TRUE(dm->execsql(restore)) << lastexecsqlerror().toStdString();
        EXPECT_EQ(Mark(), mark);
        SetMark(++mark);
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(dm->execsql(backup)) << lastexecsqlerror().toStdString();
        SetMark(0);
        ASSERT_TRUE(dm->restoreaccountset(QStringLiteral("acct"), file)) << lastexecsqlerror().toStdString();
        EXPECT_EQ(Mark(), mark);
    }
    EXPECT_EQ(QDir(getappsubdir(QStringLiteral("backdata"))).entryList(QDir::Files | QDir::Hidden).size(), dpxtest::awkwardFileNames().size());
}

// A refused restore or backup answers False with the reason its display text is refused with,
// and leaves the set as it was.
TEST_F(DMBackupPaths, ARefusalIsTheDisplayTextsAndKeepsTheSet)
{
    SetMark(7);
    const QString notes = getappsubdir(QStringLiteral("backdata")) + QStringLiteral("notes; it's");
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no backup at all");
    }
    const std::pair<bool, QString> cases[] = {
        {false, notes},
        {false, getappsubdir(QStringLiteral("backdata")) + QStringLiteral("nosuch 'one'")},
        {true, m_program + QStringLiteral("/no such folder/it's")},
    };
    for (const auto& [backup, file] : cases) {
        SCOPED_TRACE(file.toStdString());
        messages.clear();
        const bool ok = backup ? dm->backupaccountset(QStringLiteral("acct"), file) : dm->restoreaccountset(QStringLiteral("acct"), file);
        EXPECT_FALSE(ok);
        const QString why = lastexecsqlerror();
        const QString sent = LastSent();
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(Mark(), 7);
        EXPECT_FALSE(dm->execsql(sent));
        EXPECT_EQ(lastexecsqlerror(), why);
        EXPECT_EQ(Mark(), 7);
    }
    EXPECT_FALSE(QFile::exists(m_program + QStringLiteral("/no such folder")));
}
