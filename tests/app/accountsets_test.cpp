// Account-set administration through its dialogs, on the engine of the run: creation from the
// template with the checks of the name, backup and restore of the logged-in set, deletion of
// another registered set.
#include "app_fixture.h"

#include "app/DropDownPicker.h"
#include "app/ImBill.h"
#include "data/DataProcess.h"
#include "platform/db/EngineMessages.h"
#include "platform/rtl/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class AccountSets : public AppTest {
protected:
    // The books of a site, backed up to backdata/<file>: a domestic set whose stock-in bills
    // carry a unit price and an amount, in month 3, with the category 主材 whose posted bill
    // 主材 3-1 holds the first slot of the number pool. Its user is user.
    void BackUpASite(const QString& file, const QString& user = QStringLiteral("admin"))
    {
        ASSERT_TRUE(MakeAccountSet(QStringLiteral("donor"))) << lastCreation.toStdString();
        for (const char* sql : {"update systemset set ivalue=0 where name='systype'",
                                "update systemset set ivalue=0 where name='imbilltype'",
                                "update systemset set ivalue=3 where name='monthid'",
                                "insert into billtype (typename,code,ibnum,ebnum) values ('主材','A1',1,1)",
                                "insert into ibmaster (fid,pid,cid,billnum,bdate,brecorded,bcodeid,bcode) "
                                "values (1,0,1,'主材 3-1','2024-03-05',1,1,'imA1')",
                                "update IDlist set ID=1 where IDname='IID'"})
            Exec(QStringLiteral("donor"), QString::fromUtf8(sql));
        Exec(QStringLiteral("donor"), QStringLiteral("update userpw set Uname=") + vartosqlvalue(user));
        const QString logged = dbname;
        dbname = QStringLiteral("donor");
        ASSERT_TRUE(dm->deletebilltypelist());
        ASSERT_TRUE(dm->createnewbilltypelist({QStringLiteral("A1")}));
        ASSERT_TRUE(dm->Addnewcodeidline(QStringLiteral("imA1")));
        ASSERT_TRUE(dm->markbillcodeids(0));
        ASSERT_EQ(dm->getbillcodeid(QStringLiteral("imA1")), 2);   // the bill holds slot 1
        ASSERT_TRUE(dm->ESCbillcodeid(2, QStringLiteral("imA1")));
        dbname = logged;
        ASSERT_TRUE(dm->backupaccountset(QStringLiteral("donor"), Path(QStringLiteral("backdata/")) + file));
    }
    // Restores backdata/<file> into the logged-in set through the dialog.
    void Restore(const QString& file)
    {
        TfrmDBRestore f;
        f.show();
        DialogScript::ClearLog();
        f.Edit4->setText(file);
        f.Button1->Click();
    }
    static QStringList Fields(TDBGridGx* grid)
    {
        QStringList out;
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            out << grid->Columns()->Items(i)->FieldName();
        return out;
    }
};

TEST_F(AccountSets, CreateRegistersTheSetAndRestoresTheTemplate)
{
    ASSERT_TRUE(CreateAccountSet(QStringLiteral("site1"), QStringLiteral("华北建设"), QStringLiteral("一号工地"), true))
        << lastCreation.toStdString();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("新套帐创建成功！")});
    // The template's set converts currencies, and its currency list is still to be made.
    EXPECT_EQ(Rows(QStringLiteral("site1"), QStringLiteral("select ivalue from systemset where name='systype'")),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(Rows(QStringLiteral("site1"), QStringLiteral("select count(*) from currencyset")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Rows(QStringLiteral("master"), QStringLiteral("select fid, accname, dbname, remark from materialdblist")),
              QStringList{QStringLiteral("1|华北建设|site1|一号工地")});
    EXPECT_EQ(Rows(QStringLiteral("site1"), QStringLiteral("select Uname, Password, isadmin from userpw")),
              QStringList{QStringLiteral("admin|tulip|1")});
    EXPECT_EQ(Rows(QStringLiteral("site1"), QStringLiteral("select ivalue from systemset where name='monthid'")),
              QStringList{QStringLiteral("11")});
    // A second set goes into the same registry, also while logged in to the first.
    ASSERT_TRUE(Login(QStringLiteral("site1"), QStringLiteral("admin"), QStringLiteral("tulip")));
    ASSERT_TRUE(CreateAccountSet(QStringLiteral("asx"), QStringLiteral("二公司"))) << lastCreation.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("master"), QStringLiteral("select dbname from materialdblist order by fid")),
              (QStringList{QStringLiteral("site1"), QStringLiteral("asx")}));
    EXPECT_EQ(dbname, QStringLiteral("site1"));
}

TEST_F(AccountSets, CreationRefusesBadAndExistingNames)
{
    ASSERT_TRUE(CreateAccountSet(QStringLiteral("site1"))) << lastCreation.toStdString();
    Exec(QStringLiteral("site1"), QStringLiteral("update IDlist set ID=77 where IDname='MID'"));
    const QString failed = QStringLiteral("创建新帐套失败！");
    const QString pattern = QStringLiteral("帐套名称只能以英文字母开头，由英文字母、数字和下划线组成，最多50个字符！");
    const std::pair<QString, QStringList> cases[] = {
        {QString(), {QStringLiteral("帐套名称没有输入！"), failed}},
        {QStringLiteral("As"), {QStringLiteral("帐套名称不能为“as”！"), failed}},
        {QStringLiteral("aS"), {QStringLiteral("帐套名称不能为“as”！"), failed}},
        {QStringLiteral("1site"), {pattern, failed}},
        {QStringLiteral("site-2"), {pattern, failed}},
        {QStringLiteral("x]; drop database site1 --"), {pattern, failed}},
        {QStringLiteral("../evil"), {pattern, failed}},
        {QStringLiteral("a").repeated(51), {pattern, failed}},
        {QStringLiteral("site1"), {QStringLiteral("帐套数据库“site1”已经存在，请换一个数据库名！"), failed}},
        {QStringLiteral("SITE1"), {QStringLiteral("帐套数据库“SITE1”已经存在，请换一个数据库名！"), failed}},
    };
    for (const auto& [name, texts] : cases) {
        EXPECT_FALSE(CreateAccountSet(name)) << name.toStdString();
        EXPECT_EQ(Texts(), texts) << name.toStdString();
    }
    // No company name.
    EXPECT_FALSE(CreateAccountSet(QStringLiteral("site2"), QString()));
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("公司名称没有输入！"), failed}));
    // The existing set was left alone.
    EXPECT_EQ(Rows(QStringLiteral("site1"), QStringLiteral("select ID from IDlist where IDname='MID'")),
              QStringList{QStringLiteral("77")});
    EXPECT_EQ(Rows(QStringLiteral("master"), QStringLiteral("select count(*) from materialdblist")), QStringList{QStringLiteral("1")});
    // A name of 50 characters is fine.
    EXPECT_TRUE(CreateAccountSet(QStringLiteral("a").repeated(50)));
}

TEST_F(AccountSets, CreationRefusesTextsLongerThanTheRegistryHolds)
{
    const QString failed = QStringLiteral("创建新帐套失败！");
    // company, remark -> the messages; too long a text leaves neither a database nor a registry row
    const std::tuple<QString, QString, QStringList> cases[] = {
        {QStringLiteral("华").repeated(51), QString(), {QStringLiteral("公司名称最多50个字符！"), failed}},
        {QStringLiteral("华北"), QStringLiteral("说").repeated(101), {QStringLiteral("帐套说明最多100个字符！"), failed}},
    };
    for (const auto& [company, remark, texts] : cases) {
        EXPECT_FALSE(CreateAccountSet(QStringLiteral("site3"), company, remark));
        EXPECT_EQ(Texts(), texts);
        EXPECT_THROW(dm->ADOCon->Execute(QStringLiteral("Use site3")), std::exception);
    }
    // At the limits (blanks around them trimmed) the set is created and registered.
    ASSERT_TRUE(CreateAccountSet(QStringLiteral("site3"), QStringLiteral("华").repeated(50), QStringLiteral(" ") + QStringLiteral("说").repeated(100) + QStringLiteral(" ")))
        << lastCreation.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("master"), QStringLiteral("select accname, remark from materialdblist")),
              QStringList{QStringLiteral("华").repeated(50) + QStringLiteral("|") + QStringLiteral("说").repeated(100)});
}

TEST_F(AccountSets, CreationWithoutSettingsFile)
{
    ASSERT_TRUE(QFile::remove(Path(QStringLiteral("log/adolinksetting.ini"))));
    EXPECT_FALSE(CreateAccountSet(QStringLiteral("site1")));
    ASSERT_EQ(Texts().size(), 2);
    EXPECT_TRUE(Texts()[0].endsWith(QStringLiteral("\\Log\\adolinksetting.ini\"文件不存在，先进行连接设置！")));
    EXPECT_TRUE(Texts()[0].startsWith(QLatin1Char('"')));
    EXPECT_EQ(Texts()[1], QStringLiteral("创建新帐套失败！"));
}

TEST_F(AccountSets, BackupChangeRestoreBringsTheDataBack)
{
    ASSERT_TRUE(MakeAccountSet(QStringLiteral("site1"))) << lastCreation.toStdString();
    ASSERT_TRUE(Login(QStringLiteral("site1"), QStringLiteral("admin"), QStringLiteral("tulip")));
    Exec(QStringLiteral("site1"), QStringLiteral("update IDlist set ID=5 where IDname='MID'"));
    {
        TfrmDBBackup f;
        f.show();
        EXPECT_EQ(f.Label2->text(), QStringLiteral("site1"));
        EXPECT_EQ(f.Label6->text(), QStringLiteral("华北建设"));
        DialogScript::ClearLog();
        f.Edit4->setText(QStringLiteral("site1 friday"));
        f.Button1->Click();
        // The message says where the file is.
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("备份成功，心里踏实了\n备份文件：")
                                       + QDir::toNativeSeparators(Path(QStringLiteral("backdata/site1 friday")))});
        EXPECT_EQ(f.ModalResult(), mrOk);
    }
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("backdata/site1 friday"))));
    Exec(QStringLiteral("site1"), QStringLiteral("update IDlist set ID=9 where IDname='MID'"));
    {
        TfrmDBRestore f;
        f.show();
        DialogScript::ClearLog();
        f.Edit4->setText(QStringLiteral("site1 friday"));
        f.Button1->Click();
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("帐套还原成功！")});
    }
    EXPECT_EQ(Rows(QStringLiteral("site1"), QStringLiteral("select ID from IDlist where IDname='MID'")), QStringList{QStringLiteral("5")});
    // The module works on in the restored set.
    EXPECT_EQ(dm->GetID(QStringLiteral("mid")), 5);
}

// A file that is no backup of an account set (here a valid database of other tables) is refused
// with the engine's reason after the dialog's text; the logged-in set stays as it was and usable.
TEST_F(AccountSets, ARefusedRestoreSaysWhyAndKeepsTheSet)
{
    ASSERT_TRUE(MakeAccountSet(QStringLiteral("site1"))) << lastCreation.toStdString();
    ASSERT_TRUE(Login(QStringLiteral("site1"), QStringLiteral("admin"), QStringLiteral("tulip")));
    Exec(QStringLiteral("site1"), QStringLiteral("update IDlist set ID=5 where IDname='MID'"));
    {
        QTemporaryDir work;
        const std::unique_ptr<DbEngine> other = OpenDbEngine(QStringLiteral("\\sqlexpress"), 5, work.path());
        DbResult r;
        other->Execute(QStringLiteral("create database notes"), r);
        other->Execute(QStringLiteral("Use notes"), r);
        other->Execute(QStringLiteral("create table notes (fid int not null, txt varchar(20) null)"), r);
        other->Execute(QStringLiteral("insert into notes (fid, txt) values (1, 'x')"), r);
        other->Execute(QStringLiteral("Use Master"), r);
        other->Execute(QStringLiteral("BACKUP DATABASE notes TO DISK ='%1' with init").arg(Path(QStringLiteral("backdata/notes"))), r);
    }
    TfrmDBRestore f;
    f.show();
    DialogScript::ClearLog();
    f.Edit4->setText(QStringLiteral("notes"));
    f.Button1->Click();
    ASSERT_EQ(Texts().size(), 1);
    EXPECT_TRUE(Texts()[0].startsWith(QStringLiteral("帐套还原失败！\n\r"))) << Texts()[0].toStdString();
    EXPECT_TRUE(Texts()[0].contains(QStringLiteral("表 notes 不在帐套中"))) << Texts()[0].toStdString();
    EXPECT_EQ(f.ModalResult(), mrNone);
    EXPECT_EQ(Rows(QStringLiteral("site1"), QStringLiteral("select ID from IDlist where IDname='MID'")), QStringList{QStringLiteral("5")});
    EXPECT_EQ(dm->GetID(QStringLiteral("mid")), 5);
}

TEST_F(AccountSets, BackupAndRestoreFileNames)
{
    ASSERT_TRUE(MakeAccountSet(QStringLiteral("site1"))) << lastCreation.toStdString();
    ASSERT_TRUE(Login(QStringLiteral("site1"), QStringLiteral("admin"), QStringLiteral("tulip")));
    const QString bare = QStringLiteral("只能输入文件名，不能带文件夹：备份文件都在 backdata 文件夹里！");
    const std::pair<QString, QString> backups[] = {
        {QString(), QStringLiteral("把备份文件名输入了再说！")},
        {QStringLiteral("../outside"), bare},
        {QStringLiteral("sub/inside"), bare},
        {QStringLiteral("..\\outside"), bare},
        {QStringLiteral(".."), bare},
    };
    for (const auto& [file, text] : backups) {
        TfrmDBBackup f;
        f.show();
        DialogScript::ClearLog();
        f.Edit4->setText(file);
        f.Button1->Click();
        EXPECT_EQ(Texts(), QStringList{text}) << file.toStdString();
        EXPECT_EQ(f.ModalResult(), mrNone);
    }
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("outside"))));
    const std::pair<QString, QString> restores[] = {
        {QStringLiteral("nosuch"), QStringLiteral("还原文件不存在！,帐套还原没法进行！")},
        {QStringLiteral("../dpxdata/materialdb"), bare},
    };
    for (const auto& [file, text] : restores) {
        TfrmDBRestore f;
        f.show();
        DialogScript::ClearLog();
        f.Edit4->setText(file);
        f.Button1->Click();
        EXPECT_EQ(Texts(), QStringList{text}) << file.toStdString();
    }
    // Browsing puts the chosen file's name without folder into the edit.
    TfrmDBBackup f;
    f.show();
    DialogScript::AnswerText(Path(QStringLiteral("backdata/monday")));
    f.BrowseClick(f.BrowseButton);
    EXPECT_EQ(f.Edit4->text(), QStringLiteral("monday"));
    EXPECT_EQ(DialogScript::Log().last().Caption, QStringLiteral("选择备份文件"));
    // A file in another folder is not taken for the file of the same name in backdata.
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("elsewhere"))));
    DialogScript::ClearLog();
    DialogScript::AnswerText(Path(QStringLiteral("elsewhere/tuesday")));
    f.BrowseClick(f.BrowseButton);
    EXPECT_EQ(f.Edit4->text(), QStringLiteral("monday"));
    EXPECT_EQ(Texts().value(Texts().size() - 1), QStringLiteral("备份文件都在 backdata 文件夹（%1）里，请选这个文件夹里的文件！")
                                                    .arg(QDir::toNativeSeparators(Path(QStringLiteral("backdata")))));
    // The restore's browsing does not list a backup still being written, or left by one that never
    // finished (the dialog's own tests show such files left out).
    TfrmDBRestore r;
    r.show();
    DialogScript::AnswerText(Path(QStringLiteral("backdata/monday")));
    r.BrowseClick(r.BrowseButton);
    EXPECT_EQ(r.Edit4->text(), QStringLiteral("monday"));
    EXPECT_EQ(DialogScript::Log().last().Hidden,
              (QStringList{QStringLiteral(".part"), QStringLiteral(".part-wal"), QStringLiteral(".part-shm"), QStringLiteral(".part-journal"),
                           QStringLiteral(".part-logid")}));
}

// What a backup left when its program was killed (the unfinished file and the files SQLite kept
// beside it) is gone when the program starts again; a backup named like it stays.
TEST_F(AccountSets, TheProgramsStartRemovesWhatAKilledBackupLeft)
{
    dm.reset();
    for (const char* name : {"monday", "monday.part", "monday.part-wal", "monday.part-shm"}) {
        QFile f(Path(QStringLiteral("backdata/")) + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    dm = std::make_unique<TrmtDM>();
    EXPECT_EQ(QDir(Path(QStringLiteral("backdata"))).entryList(QDir::Files), QStringList{QStringLiteral("monday")});
}

TEST_F(AccountSets, DeleteRefusesTheLoggedInSetAndClerksAndRemovesAnother)
{
    ASSERT_TRUE(MakeAccountSet(QStringLiteral("site1"))) << lastCreation.toStdString();
    ASSERT_TRUE(MakeAccountSet(QStringLiteral("site2"), QStringLiteral("二公司"))) << lastCreation.toStdString();
    Exec(QStringLiteral("site1"), QStringLiteral("insert into userpw (Uname,Password,isadmin,visibled) values ('clerk','1',0,1)"));
    ASSERT_TRUE(Login(QStringLiteral("site1"), QStringLiteral("clerk"), QStringLiteral("1")));
    DialogScript::ClearLog();
    deleteaccountset();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("你是帐套管理员吗?只有那位帅哥才有这个权限？")});
    ASSERT_TRUE(Login(QStringLiteral("site1"), QStringLiteral("admin"), QStringLiteral("tulip")));
    const QString question = QStringLiteral("你真的要删除帐套吗？");
    auto attempt = [&](const QString& typed) {
        DialogScript::ClearLog();
        DialogScript::Answer(mrYes);
        DialogScript::AnswerText(typed);
        deleteaccountset();
        QStringList t = Texts();
        t.removeAll(question);
        t.removeAll(QStringLiteral("输入要删除帐套数据库名："));
        return t;
    };
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("site1"), {QStringLiteral("不能删除已经登陆的帐套！")}},
        {QStringLiteral(" SITE1 "), {QStringLiteral("不能删除已经登陆的帐套！")}},
        {QStringLiteral("master"), {QStringLiteral("没有登记名为“master”的帐套数据库，请输入帐套列表里的数据库名！")}},
        {QStringLiteral("site2; drop"), {QStringLiteral("没有登记名为“site2; drop”的帐套数据库，请输入帐套列表里的数据库名！")}},
        {QString(), {}},
    };
    for (const auto& [typed, texts] : cases)
        EXPECT_EQ(attempt(typed), texts) << typed.toStdString();
    // No at the question stops.
    DialogScript::ClearLog();
    DialogScript::Answer(mrNo);
    deleteaccountset();
    EXPECT_EQ(Texts(), QStringList{question});
    EXPECT_EQ(attempt(QStringLiteral("Site2")), QStringList{QStringLiteral("数据库***site2***总算把干掉了，呵呵！")});
    EXPECT_EQ(Rows(QStringLiteral("master"), QStringLiteral("select dbname from materialdblist")), QStringList{QStringLiteral("site1")});
    EXPECT_THROW(dm->ADOCon->Execute(QStringLiteral("Use site2")), std::exception);
    // The logged-in set works on.
    EXPECT_EQ(dm->getsystemvalue(QStringLiteral("monthid")), 11);
}

TEST_F(AccountSets, DeleteReportsAFailedDrop)
{
    ASSERT_TRUE(MakeAccountSet(QStringLiteral("site1"))) << lastCreation.toStdString();
    ASSERT_TRUE(Login(QStringLiteral("site1"), QStringLiteral("admin"), QStringLiteral("tulip")));
    // Registered, but its database is gone.
    Exec(QStringLiteral("master"), QStringLiteral(" insert into Master..materialdblist(accname,dbname,remark) values('空','ghost','')"));
    DialogScript::ClearLog();
    DialogScript::Answer(mrYes);
    DialogScript::AnswerText(QStringLiteral("ghost"));
    deleteaccountset();
    EXPECT_EQ(Texts().last(), QStringLiteral("帐套数据库***ghost***没有删除成功！"));
    EXPECT_EQ(Rows(QStringLiteral("master"), QStringLiteral("select dbname from materialdblist order by fid")),
              (QStringList{QStringLiteral("site1"), QStringLiteral("ghost")}));
}

// A restore into the logged-in set replaces the books the session works on: the session reads
// the restored set's settings again, so the next stock-in bill has the restored layout and a
// number that follows the restored bills, and the set gets the print templates that fit it.
TEST_F(AccountSets, ARestoreIntoTheLoggedInSetWorksOnTheRestoredSettings)
{
    BackUpASite(QStringLiteral("site friday"));
    for (const char* name : {"材料入库单（成品型）.prt", "材料出库单（普通型）.prt"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(DPX_PROGRAM_DIR "/dpxprt/") + QString::fromUtf8(name),
                                Path(QStringLiteral("dpxprt/")) + QString::fromUtf8(name)));
    ASSERT_TRUE(MakeAccountSet(QStringLiteral("site1"))) << lastCreation.toStdString();
    ASSERT_TRUE(Login(QStringLiteral("site1"), QStringLiteral("admin"), QStringLiteral("tulip")));
    // The new set's own settings: overseas, month 11, no templates chosen.
    ASSERT_EQ(systype, TSystype::overseas);
    ASSERT_EQ(monthid, 11);
    ASSERT_EQ(imbillprintfile, QString());

    Restore(QStringLiteral("site friday"));
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("帐套还原成功！")});
    EXPECT_TRUE(loggedin);
    EXPECT_TRUE(userisadmin);
    EXPECT_EQ(dbname, QStringLiteral("site1"));
    EXPECT_EQ(systype, TSystype::local);
    EXPECT_EQ(int(imbilltype), 0);
    EXPECT_EQ(monthid, 3);
    EXPECT_EQ(curpid, 0);
    EXPECT_EQ(imbillprintfile, QStringLiteral("材料入库单（成品型）.prt"));
    EXPECT_EQ(exbillprintfile, QStringLiteral("材料出库单（普通型）.prt"));
    const TIniFile ini(Path(QStringLiteral("log/printsetting.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("site1"), QStringLiteral("imbillprint"), QString()), imbillprintfile);
    EXPECT_EQ(ini.ReadString(QStringLiteral("site1"), QStringLiteral("exbillprint"), QString()), exbillprintfile);

    // The next stock-in bill: the restored layout, its template, and the number after 主材 3-1.
    DialogScript::ClearLog();
    Tfrmbasicimbill bill;
    apptest::showActive(&bill);
    bill.newbill();
    EXPECT_EQ(Fields(bill.DBGridGx1), (QStringList{QStringLiteral("mname"), QStringLiteral("mtype"), QStringLiteral("munit"),
                                                   QStringLiteral("qty"), QStringLiteral("sprice"), QStringLiteral("dprice"),
                                                   QStringLiteral("remark")}));
    DialogScript::AnswerForm([](TForm& f) {
        auto& p = dynamic_cast<Tfrmbilltypelistbox&>(f);
        p.CDSlist.Locate(QStringLiteral("typename"), Variant(QStringLiteral("主材")), {});
        p.DBGridGx1CellClick(nullptr);
        return mrOk;
    });
    bill.SpeedButton1Click();
    EXPECT_EQ(bill.DBEdit2->text(), QStringLiteral("主材 3-2"));
    // The category picker alone was shown: no reminder to choose a print template.
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("Tfrmbilltypelistbox")});
}

// When the restored set does not know the logged-in user, the session ends and says why.
TEST_F(AccountSets, ARestoreWithoutTheLoggedInUserEndsTheSession)
{
    BackUpASite(QStringLiteral("site friday"), QStringLiteral("boss"));
    ASSERT_TRUE(MakeAccountSet(QStringLiteral("site1"))) << lastCreation.toStdString();
    ASSERT_TRUE(Login(QStringLiteral("site1"), QStringLiteral("admin"), QStringLiteral("tulip")));
    Restore(QStringLiteral("site friday"));
    EXPECT_EQ(Texts(), (QStringList{QStringLiteral("帐套还原成功！"),
                                    QStringLiteral("还原后的帐套里没有用户“admin”，请重新登录！")}));
    EXPECT_FALSE(loggedin);
    EXPECT_FALSE(userisadmin);
    // A new login into the restored set works on its settings.
    ASSERT_TRUE(Login(QStringLiteral("site1"), QStringLiteral("boss"), QStringLiteral("tulip")));
    EXPECT_EQ(monthid, 3);
    EXPECT_EQ(systype, TSystype::local);
}

// An error the engine raises while the set is deleted is told in the clerk's words after the
// dialog's own, the engine's words only in the （） meant for the administrator.
TEST_F(AccountSets, AnEnginesErrorInADeletionIsToldInTheClerksWords)
{
    ASSERT_TRUE(MakeAccountSet(QStringLiteral("site1"))) << lastCreation.toStdString();
    ASSERT_TRUE(MakeAccountSet(QStringLiteral("site2"))) << lastCreation.toStdString();
    ASSERT_TRUE(Login(QStringLiteral("site1"), QStringLiteral("admin"), QStringLiteral("tulip")));
    dm->OnSQL = [](const QString& sql) {
        if (sql.contains(QStringLiteral("drop database"))) throw EOleException(QStringLiteral("disk I/O error"));
    };
    DialogScript::ClearLog();
    DialogScript::Answer(mrYes);
    DialogScript::AnswerText(QStringLiteral("site2"));
    deleteaccountset();
    dm->OnSQL = nullptr;
    EXPECT_EQ(Texts().last(), QStringLiteral("唉，没有按你的意思做，真没办法，原因是：\n\r")
                                  + ClerkErrorText(QStringLiteral("disk I/O error")));
    EXPECT_TRUE(Texts().last().endsWith(QStringLiteral("（disk I/O error）"))) << Texts().last().toStdString();
}

// The backup and restore dialogs with file names a clerk may type that hold quotes, blanks,
// Chinese, separators, comment marks and a national-literal look: the file is written and read
// under exactly the name typed.
class AccountSetsFileNames : public AppTest {};

TEST_F(AccountSetsFileNames, RoundTripThroughTheDialogs)
{
    ASSERT_TRUE(MakeAccountSet(QStringLiteral("site1"))) << lastCreation.toStdString();
    ASSERT_TRUE(Login(QStringLiteral("site1"), QStringLiteral("admin"), QStringLiteral("tulip")));
    const QString names[] = {
        QStringLiteral("周五 it's 'x'"),
        QStringLiteral("a; drop database site1 -- y"),
        QStringLiteral("N'z"),
    };
    int mark = 30;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        Exec(QStringLiteral("site1"), QStringLiteral("update IDlist set ID=%1 where IDname='MID'").arg(++mark));
        {
            TfrmDBBackup f;
            f.show();
            DialogScript::ClearLog();
            f.Edit4->setText(name);
            f.Button1->Click();
            EXPECT_EQ(Texts(), QStringList{QStringLiteral("备份成功，心里踏实了\n备份文件：")
                                           + QDir::toNativeSeparators(Path(QStringLiteral("backdata/")) + name)});
        }
        ASSERT_TRUE(QFileInfo(Path(QStringLiteral("backdata/")) + name).isFile());
        Exec(QStringLiteral("site1"), QStringLiteral("update IDlist set ID=0 where IDname='MID'"));
        {
            TfrmDBRestore f;
            f.show();
            DialogScript::ClearLog();
            f.Edit4->setText(name);
            f.Button1->Click();
            EXPECT_EQ(Texts(), QStringList{QStringLiteral("帐套还原成功！")});
        }
        EXPECT_EQ(Rows(QStringLiteral("site1"), QStringLiteral("select ID from IDlist where IDname='MID'")),
                  QStringList{QString::number(mark)});
    }
}
