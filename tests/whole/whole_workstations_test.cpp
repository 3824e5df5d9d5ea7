// Two workstations on one account set of the database server: two program processes, one
// saving and auditing stock-in bills while the other takes bill numbers for bills of its own
// and opens the queries. No number is handed out twice, no posting is lost, and both see the
// same stock afterwards. The workstations are this test program started twice more, each in
// the role named by DPX_WS_ROLE, on the program folder of the test that starts them.
#include "whole_fixture.h"

#include "app/bill_support.h"
#include "reports/QueryBills.h"
#include "reports/StockQuery.h"

#include <QSaveFile>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

namespace {

constexpr int kBills = 10;   // bills each workstation saves

// The bill fixture's helpers (heads picked through the drop-downs, lines typed).
struct BillSteps : BillTest {
    using BillTest::AddLine;
    using BillTest::FillHead;
};

QString envText(const char* name) { return qEnvironmentVariable(name); }

// Written whole under another name and then renamed: a program waiting for the file never reads
// it half written.
void writeLines(const QString& file, const QStringList& lines)
{
    QSaveFile f(file);
    if (f.open(QIODevice::WriteOnly)) {
        f.write((lines.join(u'\n') + u'\n').toUtf8());
        f.commit();
    }
}

QStringList readLines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The stock of every material as the stock query shows it: "name|quantity|amount", sorted.
QStringList stockShown()
{
    TfrmQueryStorage form;
    apptest::showActive(&form);
    EXPECT_TRUE(form.breednodes->setselectnode(1));
    form.acQuery->trigger();
    QStringList out;
    for (form.adoqry.First(); !form.adoqry.Eof(); form.adoqry.Next())
        out << form.adoqry.FieldByName(QStringLiteral("mname"))->AsString() + u'|'
                   + QString::number(form.adoqry.FieldByName(QStringLiteral("qty"))->AsFloat()) + u'|'
                   + QString::number(form.adoqry.FieldByName(QStringLiteral("cost"))->AsFloat());
    out.sort();
    return out;
}

// A workstation's program on the program folder: the forms registered and the dialogs scripted
// as the test programs have them, for as long as it lives.
struct WorkstationProgram {
    explicit WorkstationProgram(const QString& folder)
    {
        SetProgramDir(folder);
        apptest::resetContext();
        InstallDialogMessageSink();
        InitDBGridGxUnits();
        DialogScript::Start();
        TFormRegistry::Entries().clear();
        RegisterAppForms();
        RegisterQueryForms();
    }
    ~WorkstationProgram()
    {
        DialogScript::Stop();
        DoneDBGridGxUnits();
        SetProgramDir(QString());
    }
};

// Logs in to account set acct through the login dialog.
void loginto(const QString& user, const QString& password)
{
    TfrmLogin login;
    login.show();
    QApplication::processEvents();
    login.Edit1->setText(user);
    login.Edit2->setText(password);
    ASSERT_TRUE(login.cdsbillselect.Locate(QStringLiteral("dbname"), Variant(QStringLiteral("acct")), loCaseInsensitive));
    login.Button1->Click();
}

// Waits (at most two minutes) until file exists or process p has ended.
bool waitforfile(const QString& file, const QProcess* p = nullptr)
{
    QElapsedTimer wait;
    wait.start();
    while (!QFile::exists(file) && wait.elapsed() < 120000 && !(p && p->state() == QProcess::NotRunning))
        QThread::msleep(50);
    return QFile::exists(file);
}

} // namespace

// One workstation: logs in through the login dialog, then as "writer" saves and audits stock-in
// bills, as "reader" takes bill numbers for bills it saves unaudited and runs the queries between
// them. When both are done it writes the numbers it took and the stock it sees.
TEST(WholeWorkstation, Role)
{
    const QString role = envText("DPX_WS_ROLE");
    if (role.isEmpty())
        GTEST_SKIP() << "started by WholeWorkstations.TwoProgramsOnOneAccountSet";
    const QString folder = envText("DPX_WS_FOLDER");
    {
        const WorkstationProgram program(folder);
        auto dm = std::make_unique<TrmtDM>();
        ASSERT_TRUE(dbconnected);
        if (role == QLatin1String("writer"))
            loginto(QStringLiteral("admin"), QStringLiteral("tulip"));
        else
            loginto(QStringLiteral("clerk"), QStringLiteral("123"));
        ASSERT_TRUE(loggedin) << DialogScript::Texts().join(u'\n').toStdString();
        DialogScript::ClearLog();

        QStringList numbers;
        for (int i = 0; i < kBills; ++i) {
            if (role == QLatin1String("reader")) {
                Tfrmqueryimbill query;
                apptest::showActive(&query);
                query.acQuery->trigger();
                stockShown();
            }
            Tfrmbasicimbill bill;
            apptest::showActive(&bill);
            bill.newbill();
            BillSteps::FillHead(bill);
            if (role == QLatin1String("writer"))
                BillSteps::AddLine(bill, 7, 1, 10);   // batch-priced steel
            else
                BillSteps::AddLine(bill, 8, 2, 5);    // cement, saved but not audited
            bill.acSaveExecute();
            ASSERT_EQ(DialogScript::Texts().value(DialogScript::Texts().size() - 1), QStringLiteral("哈哈，保存成功！"))
                << DialogScript::Texts().join(u'\n').toStdString();
            DialogScript::ClearLog();
            if (role == QLatin1String("writer")) {
                bill.acAuditingExecute();
                ASSERT_EQ(bill.btnState(), 7) << DialogScript::Texts().join(u'\n').toStdString();
            }
            DialogScript::ClearLog();
            numbers << bill.cdsmaster.FieldByName(QStringLiteral("billnum"))->AsString();
        }

        // Both finish their bills before either looks at the stock.
        writeLines(folder + QStringLiteral("/") + role + QStringLiteral(".done"), {QStringLiteral("done")});
        const QString other = folder + (role == QLatin1String("writer") ? QStringLiteral("/reader.done") : QStringLiteral("/writer.done"));
        ASSERT_TRUE(waitforfile(other)) << "the other workstation did not finish";
        writeLines(folder + QStringLiteral("/") + role + QStringLiteral(".numbers"), numbers);
        writeLines(folder + QStringLiteral("/") + role + QStringLiteral(".stock"), stockShown());
    }
}

// The other workstation of the restore test: the clerk logs in and has a new receipt open (its
// key and number taken, a line typed) when it writes "holder.open" (key and number); once the
// test writes "holder.go" it saves the bill and writes what it was told to "holder.told".
TEST(WholeWorkstation, HoldsABillOpen)
{
    const QString folder = envText("DPX_WS_HOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "started by WholeWorkstations.ARestoreWaitsForTheOtherWorkstationAndNoNumberIsHandedOutTwice";
    const WorkstationProgram program(folder);
    auto dm = std::make_unique<TrmtDM>();
    ASSERT_TRUE(dbconnected);
    loginto(QStringLiteral("clerk"), QStringLiteral("123"));
    ASSERT_TRUE(loggedin) << DialogScript::Texts().join(u'\n').toStdString();
    Tfrmbasicimbill bill;
    apptest::showActive(&bill);
    bill.newbill();
    BillSteps::FillHead(bill);
    BillSteps::AddLine(bill, 7, 1, 10);
    DialogScript::ClearLog();
    writeLines(folder + QStringLiteral("/holder.open"),
               {bill.cdsmaster.FieldByName(QStringLiteral("fid"))->AsString(),
                bill.cdsmaster.FieldByName(QStringLiteral("billnum"))->AsString()});
    ASSERT_TRUE(waitforfile(folder + QStringLiteral("/holder.go"))) << "the test did not let the bill be saved";
    bill.acSaveExecute();
    writeLines(folder + QStringLiteral("/holder.told"), DialogScript::Texts());
}

class WholeWorkstations : public WholeTest {
protected:
    // The bill fixture's master data on account set acct: a domestic set (its bills carry one
    // currency, as the bill fixture types them), bill categories with their number pool, a
    // supplier, a source, the steel and cement categories; and the clerk of a second workstation.
    void MasterData()
    {
        const char* rows[] = {
            "update systemset set ivalue=0 where name='systype'",
            "insert into billtype (typename,code,ibnum,ebnum) values ('A','11',1,1)",
            "update breedlist set bparent=1 where fid=1",
            "insert into breedlist (FID,Pfid,code,tlevel,bparent,prtname,pricemodal,breedtype,adminrate,visibled) values (101,1,'000101',1,0,'钢材',0,0,0,1)",
            "insert into breedlist (FID,Pfid,code,tlevel,bparent,prtname,pricemodal,breedtype,adminrate,visibled) values (102,1,'000102',1,0,'水泥',1,0,0,1)",
            "insert into mtrlist (FID,bID,code,mname,mtype,munit) values (7,101,'000101','圆钢','Φ12','吨')",
            "insert into mtrlist (FID,bID,code,mname,mtype,munit) values (8,102,'000102','水泥','P.O42.5','吨')",
            "update suplist set bparent=1 where fid=1",
            "insert into suplist (fid,pfid,code,tlevel,bparent,prtname,visibled,expanded,ischecked) values (2,1,'000002',1,0,'华丰钢厂',1,0,0)",
            "insert into userpw (Uname,Password,isadmin,visibled) values ('clerk','123',0,1)",
        };
        for (const char* s : rows)
            Exec(QStringLiteral("acct"), QString::fromUtf8(s));
        ASSERT_TRUE(dm->deletebilltypelist());
        ASSERT_TRUE(dm->createnewbilltypelist({QStringLiteral("11")}));
        ChoosePrintTemplates(QStringLiteral("acct"));
    }
    // A client of the engine of the run, in account set acct.
    std::unique_ptr<DbEngine> OtherClient()
    {
        std::unique_ptr<DbEngine> other = OpenDbEngine(dm->ADOCon->ConnectionValue(QStringLiteral("Data Source")), 5);
        other->UseDatabase(QStringLiteral("acct"));
        return other;
    }
};

TEST_F(WholeWorkstations, TwoProgramsOnOneAccountSet)
{
    if (!dpxtest::onServer())
        GTEST_SKIP() << "two workstations share the database server";
    ASSERT_TRUE(CreateAccountSet(QStringLiteral("acct"))) << lastCreation.toStdString();
    ASSERT_TRUE(Login(QStringLiteral("acct"), QStringLiteral("admin"), QStringLiteral("tulip")));
    MasterData();

    // Both workstations at once.
    QProcess writer, reader;
    for (auto [p, role] : {std::pair{&writer, "writer"}, std::pair{&reader, "reader"}}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DPX_WS_ROLE"), QString::fromLatin1(role));
        env.insert(QStringLiteral("DPX_WS_FOLDER"), Folder());
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=WholeWorkstation.Role"), QStringLiteral("--gtest_brief=1")});
    }
    for (QProcess* p : {&writer, &reader}) {
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAll().toStdString();
    }

    // Every bill saved, every number once, and each workstation's numbers are the bills it saved.
    const QStringList byWriter = readLines(Path(QStringLiteral("writer.numbers")));
    const QStringList byReader = readLines(Path(QStringLiteral("reader.numbers")));
    ASSERT_EQ(byWriter.size(), kBills);
    ASSERT_EQ(byReader.size(), kBills);
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select count(*),count(distinct billnum) from ibmaster")),
              QStringList{QStringLiteral("%1|%1").arg(2 * kBills)});
    QStringList all = byWriter + byReader;
    all.removeDuplicates();
    EXPECT_EQ(all.size(), 2 * kBills);
    // Every audit posted: the audited bills, a price batch each, the steel's stock and ledger.
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select count(*) from ibmaster where brecorded=1")),
              QStringList{QString::number(kBills)});
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select count(*),sum(qty) from mrplist where mid=7")),
              QStringList{QStringLiteral("%1|%1").arg(kBills)});
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select qty,cost from msrglist where mid=7")),
              QStringList{QStringLiteral("%1|%2").arg(kBills).arg(10 * kBills)});
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select count(*) from msrglist where mid=8")),
              QStringList{QStringLiteral("0")});
    // Both workstations see that stock.
    const QStringList seen = readLines(Path(QStringLiteral("writer.stock")));
    EXPECT_EQ(seen, QStringList{QStringLiteral("圆钢|%1|%2").arg(kBills).arg(10 * kBills)});
    EXPECT_EQ(readLines(Path(QStringLiteral("reader.stock"))), seen);
}

namespace {

// Whether a text the clerk is shown holds English words: a sentence of the engine's, or a
// database term as "UNIQUE" or "constraint".
bool english(const QString& text)
{
    static const QRegularExpression words(QStringLiteral("[A-Za-z]{4,}[ ,.:]+[A-Za-z]{2,}"));
    return words.match(text).hasMatch();
}

} // namespace

// A restore by one workstation while another has a bill open on the set is refused, in Chinese,
// saying how many have it open, and the other saves its bill as if nothing happened; this
// program's own connections are no other workstation. Once the other has left, the restore goes
// through; a bill saved afterwards with the key and number taken before the restore (which the
// restored counters and pool never knew) keeps them: a bill open here, whose key the restored
// counter handed out again, saves under the next key, with the number after them.
TEST_F(WholeWorkstations, ARestoreWaitsForTheOtherWorkstationAndNoNumberIsHandedOutTwice)
{
    ASSERT_TRUE(CreateAccountSet(QStringLiteral("acct"))) << lastCreation.toStdString();
    ASSERT_TRUE(Login(QStringLiteral("acct"), QStringLiteral("admin"), QStringLiteral("tulip")));
    MasterData();
    ASSERT_TRUE(dm->backupaccountset(QStringLiteral("acct"), Path(QStringLiteral("backdata/monday"))));
    const auto restore = [&] {
        TfrmDBRestore f;
        f.show();
        DialogScript::ClearLog();
        f.Edit4->setText(QStringLiteral("monday"));
        f.Button1->Click();
    };
    // This program's own second connection to the set.
    const std::unique_ptr<DbEngine> own = OtherClient();

    // The other workstation has a new receipt open: its key and number taken.
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DPX_WS_HOLDER"), Folder());
    holder.setProcessEnvironment(env);
    holder.setProcessChannelMode(QProcess::MergedChannels);
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=WholeWorkstation.HoldsABillOpen"), QStringLiteral("--gtest_brief=1")});
    ASSERT_TRUE(waitforfile(Path(QStringLiteral("holder.open")), &holder)) << holder.readAll().toStdString();
    const QString number = QStringLiteral("A %1-1").arg(monthid);
    EXPECT_EQ(readLines(Path(QStringLiteral("holder.open"))), (QStringList{QStringLiteral("1"), number}));

    restore();
    ASSERT_EQ(Texts().size(), 1) << Texts().join(u'\n').toStdString();
    const QString refusal = Texts().value(0);
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("帐套还原失败！\n\r"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("因为数据库正在使用，所以无法获得对帐套数据库“acct”的独占访问权")))
        << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("另有 1 个程序（其他工作站）打开着这个帐套"))) << refusal.toStdString();
    EXPECT_FALSE(english(refusal)) << refusal.toStdString();

    // Its bill saves into the set it was typed on, with the key and number it took.
    writeLines(Path(QStringLiteral("holder.go")), {QStringLiteral("go")});
    ASSERT_TRUE(holder.waitForFinished(300000));
    EXPECT_EQ(holder.exitCode(), 0) << holder.readAll().toStdString();
    const QStringList told = readLines(Path(QStringLiteral("holder.told")));
    EXPECT_EQ(told.value(told.size() - 1), QStringLiteral("哈哈，保存成功！")) << told.join(u'\n').toStdString();
    for (const QString& t : told)
        EXPECT_FALSE(english(t)) << t.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select fid,billnum from ibmaster")),
              QStringList{QStringLiteral("1|") + number});

    // Alone on the set (but for this program's own connections), the restore goes through: the
    // counter and the pool of Monday.
    restore();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("帐套还原成功！")});
    ASSERT_TRUE(Login(QStringLiteral("acct"), QStringLiteral("admin"), QStringLiteral("tulip")));
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select count(*) from ibmaster")), QStringList{QStringLiteral("0")});
    // This workstation opens a new receipt (its key taken from the restored counter); meanwhile a
    // bill saved across the restore lands in the restored set with the key and number taken
    // before it. The receipt saves under the next key, with the number after the landed one.
    DialogScript::ClearLog();
    Tfrmbasicimbill bill;
    apptest::showActive(&bill);
    bill.newbill();
    EXPECT_EQ(bill.cdsmaster.FieldByName(QStringLiteral("fid"))->AsInteger(), 1);
    DbResult landed;
    OtherClient()->Execute(QStringLiteral("insert into ibmaster (fid,pid,cid,billnum,bdate,brecorded,bcodeid,bcode,lister) "
                                          "values (1,%1,1,'%2','2024-11-05',0,1,'im11','clerk')").arg(curpid).arg(number),
                           landed);
    BillSteps::FillHead(bill);
    BillSteps::AddLine(bill, 7, 1, 10);
    bill.acSaveExecute();
    EXPECT_EQ(Texts().value(Texts().size() - 1), QStringLiteral("哈哈，保存成功！")) << Texts().join(u'\n').toStdString();
    for (const QString& t : Texts())
        EXPECT_FALSE(english(t)) << t.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select fid,billnum from ibmaster order by fid")),
              (QStringList{QStringLiteral("1|") + number, QStringLiteral("2|A %1-2").arg(monthid)}));
    EXPECT_EQ(Rows(QStringLiteral("acct"), QStringLiteral("select count(*) from ibdetail where iid=2")), QStringList{QStringLiteral("1")});
}
