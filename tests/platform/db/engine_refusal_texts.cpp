// Every refusal of the engines a clerk can meet (the administration operations, a switch of
// database, a cursor whose engine closed, a restore the server stops) is one Chinese message
// that says what happened and what to do; the engine's own words stand only in （）.
#include "engine_support.h"
#include "refusal_support.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/postgres/PgErrors.h"
#include "platform/db/sqlite/FileRefusals.h"
#include "platform/db/sqlite/testfs/SystemCalls.h"
#include <QFileInfo>
#include <cerrno>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <sqlite3.h>

namespace {

// Replaces the whole file with the given bytes; Truncate keeps no tail of longer old content. The
// fatal ASSERT leaves only this helper on failure, so the calling case goes on and fails at its
// own checks. The file closes when f goes out of scope.
void PutFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// A file that cannot be opened reads as an empty array, just like an empty file. Writing that
// result back therefore leaves an empty file where none was.
QByteArray FileBytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Adds nothing to AccountSetWithBackup. The tests rely on it for the acc set holding bill “入库
// 11-1”, the backup "good", and the helpers Run, Refusal and AccState.
class EngineRefusalTexts : public AccountSetWithBackup {};

// Each path a clerk can take to a refusal of the engine, on the engine under test: one Chinese
// message with its reason, and the account set as it was.
TEST_F(EngineRefusalTexts, EachRefusalIsOneChineseMessageWithItsReason)
{
    // A non-empty prefix means the engine under test is a server. It picks which cases run and
    // which expected phrase applies.
    const bool server = !m_prefix.isEmpty();
    const QString before = AccState();
    // Every case is checked against this state afterwards, so the starting state must be the known
    // one.
    ASSERT_EQ(before, QStringLiteral("online: 1|入库 11-1"));
    enum Where { Both, EmbeddedOnly, ServerOnly };
    const struct {
        const char* name;
        Where where;
        const char* says;   // on the server, where it says otherwise: serverSays
        const char* serverSays;
        // Gives the refusal's message text. A case whose statement is not refused gives an empty
        // text, which IsOneChineseRefusal then fails.
        std::function<QString()> refusal;
    } cases[] = {
        {"a backup into a folder that does not exist", Both, "文件夹不存在", nullptr,
         [&] { return Refusal(QStringLiteral("BACKUP DATABASE acc TO DISK ='%1/nosuch/b' with init").arg(Folder())); }},
        {"a backup whose work file cannot be made", Both, "不能打开或建立", "不能写入备份文件",
         [&] {
             // A directory named like the backup's work file, b2.part, with something inside it.
             // Opening that path as a file fails, so the backup cannot make its work file.
             QDir().mkpath(Backup(QStringLiteral("b2.part/held")));
             return Refusal(QStringLiteral("BACKUP DATABASE acc TO DISK ='%1' with init").arg(Backup(QStringLiteral("b2"))));
         }},
        {"a restore to new files over a database that exists", Both, "已经存在", nullptr,
         [&] {
             // Two statements in one batch. The MOVE targets lie in the data folder while acc
             // still exists, so the restore is refused.
             return Refusal(QStringLiteral("Use Master  RESTORE DATABASE acc FROM DISK ='%1' with file=1,replace,MOVE 'materialdb_data' "
                                           "TO '%2/acc_data.mdf',MOVE 'materialdB_Log' TO '%2/acc_log.ldf'")
                                .arg(Backup(QStringLiteral("good")), DataFolder()));
         }},
        {"a new database under a name that exists", Both, "已经存在", nullptr,
         [&] { return Refusal(QStringLiteral("create database acc")); }},
        {"a restore onto a data file that is there", EmbeddedOnly, "还原不会覆盖它", nullptr,
         [&] {
             // Leaves a file of four bytes where newset's data file would go. The restore must
             // refuse rather than overwrite it, and the file is left in place.
             PutFileBytes(DataFolder() + QStringLiteral("/newset_data.mdf"), QByteArray("kept"));
             return Refusal(QStringLiteral("RESTORE DATABASE newset FROM DISK ='%1'").arg(Backup(QStringLiteral("good"))));
         }},
        {"a switch to a database that does not exist", Both, "不存在", nullptr,
         [&] { return Refusal(QStringLiteral("Use nosuch")); }},
        {"a database dropped that does not exist", Both, "不存在", nullptr,
         [&] { return Refusal(QStringLiteral("drop database nosuch")); }},
        {"a database dropped that another workstation uses", Both, "正在使用中", nullptr,
         [&] {
             // A second client that has switched to acc stays open until this lambda returns, so
             // the drop meets a database in use.
             auto other = OpenClient();
             DbResult r;
             other->Execute(QStringLiteral("Use acc"), r);
             return Refusal(QStringLiteral("drop database acc"));
         }},
        {"the current database dropped", Both, "正在使用中", nullptr,
         [&] {
             Run(QStringLiteral("Use acc"));
             const QString message = Refusal(QStringLiteral("drop database acc"));
             // Switching back keeps the loop's check that the current database is master.
             Run(QStringLiteral("Use Master"));
             return message;
         }},
        {"a switch to a database offline", Both, "已脱机", nullptr,
         [&] {
             Run(QStringLiteral("ALTER DATABASE acc set offline with rollback immediate"));
             const QString message = Refusal(QStringLiteral("Use acc"));
             // Brings acc back online so the AccState comparison after the case still holds.
             Run(QStringLiteral("alter database acc set online"));
             return message;
         }},
        {"a backup of a database offline", Both, "已脱机", nullptr,
         [&] {
             Run(QStringLiteral("ALTER DATABASE acc set offline with rollback immediate"));
             const QString message =
                 Refusal(QStringLiteral("BACKUP DATABASE acc TO DISK ='%1' with init").arg(Backup(QStringLiteral("b3"))));
             Run(QStringLiteral("alter database acc set online"));
             return message;
         }},
        {"a name that is a path", Both, "不能用作数据库名", nullptr,
         [&] { return Refusal(QStringLiteral("create database [a/b]")); }},
        {"master made an account set", Both, "系统自己的数据库", nullptr,
         [&] { return Refusal(QStringLiteral("create database master")); }},
        {"master restored", Both, "系统自己的数据库", nullptr,
         [&] { return Refusal(QStringLiteral("Use Master  RESTORE DATABASE master FROM DISK ='%1'").arg(Backup(QStringLiteral("good")))); }},
        {"a name too long for the server", ServerOnly, "太长", nullptr,
         [&] { return Refusal(QStringLiteral("create database ") + QString(70, u'a')); }},
        {"a restore with a damaged template", Both, "帐套模板", nullptr,
         [&] {
             // The account-set template that restores build on. Its bytes are kept and written
             // back after the case, so later cases see it unchanged.
             const QString tpl = Folder() + QStringLiteral("/dpxdata/materialdb");
             const QByteArray kept = FileBytesOf(tpl);
             PutFileBytes(tpl, QByteArray(8192, 'x'));
             const QString message = Refusal(RestoreBatch(Backup(QStringLiteral("good"))));
             PutFileBytes(tpl, kept);
             // The damaged file is the template, not the backup, so the message must not name it
             // as a backup file.
             EXPECT_FALSE(message.contains(QStringLiteral("备份文件 '%1'").arg(tpl))) << message.toStdString();
             return message;
         }},
        {"a data file that is gone", EmbeddedOnly, "数据文件", nullptr,
         [&] {
             CreateDatabase(QStringLiteral("acc2"), MiniSchema());
             // Leaves acc2 before removing its data file, so the next Use opens it afresh and
             // finds the file gone.
             Run(QStringLiteral("Use Master"));
             QFile::remove(DataFolder() + QStringLiteral("/acc2_data.mdf"));
             return Refusal(QStringLiteral("Use acc2"));
         }},
        {"a data folder that cannot be made", EmbeddedOnly, "不能建立数据库文件夹", nullptr,
         [&] {
             // A plain file named "plain" makes the folder plain/Database impossible to create, so
             // opening the engine there must throw.
             PutFileBytes(Folder() + QStringLiteral("/plain"), QByteArray("a file"));
             try {
                 OpenDbEngine(QStringLiteral("\\sqlexpress"), 5, Folder() + QStringLiteral("/plain/Database"));
             } catch (const EOleException& e) {
                 return e.Message();
             }
             // Opening succeeded, so there is no message; the empty text fails the check.
             return QString();
         }},
        {"a cursor whose engine closed", Both, "没有读完", nullptr,
         [&] {
             Run(QStringLiteral("Use acc"));
             // More rows than the server's cursor reads ahead, so reading on needs the engine.
             for (int from = 1; from <= 12000; from += 100) {
                 QStringList values;
                 for (int i = from; i < from + 100; ++i) values << QStringLiteral("(%1, 1, 1)").arg(i);
                 Run(QStringLiteral("insert into msrglist (mid, qty, cost) values ") + values.join(u','));
             }
             auto cursor = engine->OpenCursor(QStringLiteral("select mid from msrglist order by mid"), 20);
             DbResult page;
             cursor->Fetch(20, page);
             // Closes the engine while the cursor still has rows left to read. The fetches that
             // follow must throw rather than end quietly. If no fetch throws, the loop stops at an
             // empty page and the message stays empty.
             engine.reset();
             QString message;
             try {
                 do {
                     page = DbResult();
                     cursor->Fetch(20, page);
                 } while (page.RowCount() > 0);
             } catch (const EOleException& e) {
                 message = e.Message();
             }
             // The cursor is dropped before a new client replaces the fixture's engine. The rows
             // are then deleted and master made current, so the loop's checks see acc as before.
             cursor.reset();
             engine = OpenClient();
             Run(QStringLiteral("Use acc"));
             Run(QStringLiteral("delete msrglist"));
             Run(QStringLiteral("Use Master"));
             return message;
         }},
    };
    for (const auto& c : cases) {
        // Cases tied to the other kind of engine are skipped.
        if ((c.where == EmbeddedOnly && server) || (c.where == ServerOnly && !server)) continue;
        // serverSays replaces says only on a server and only where the case gives one.
        const QString says = QString::fromUtf8(server && c.serverSays ? c.serverSays : c.says);
        EXPECT_TRUE(IsOneChineseRefusal(c.refusal(), says)) << c.name;
        // Each case must leave master current and acc untouched, so every lambda undoes its own
        // changes.
        EXPECT_EQ(engine->CurrentDatabase(), QStringLiteral("master")) << c.name;
        EXPECT_EQ(AccState(), before) << c.name;
    }
}

// A backup into a folder whose disk is full, on the engine under test: one Chinese message that
// names that folder (not the account set's disk), no backup file left; with room again the
// backup is made.
TEST_F(EngineRefusalTexts, ABackupToAFullDiskNamesTheFolderThatIsFull)
{
    const QString folder = Folder() + QStringLiteral("/full");
    ASSERT_TRUE(QDir().mkpath(folder));
    // canonicalFilePath is empty for a missing path, hence the mkpath first. The prefix is encoded
    // as bytes because the write hook compares it with the OS-level path.
    const std::string full = QFile::encodeName(QFileInfo(folder).canonicalFilePath()).toStdString();
    // Only writes that grow a file under this folder fail with ENOSPC. Everything else returns 0
    // and goes through, so the data files of acc can still be read and written.
    sqlitedb::testfs::FailFileWrites([full](const sqlitedb::testfs::FileWrite& w) {
        return w.path.compare(0, full.size(), full) == 0 && w.Grows() ? ENOSPC : 0;
    });
    const QString sql = QStringLiteral("BACKUP DATABASE acc TO DISK ='%1/b' with init").arg(folder);
    const QString message = Refusal(sql);
    // The empty hook is restored before any check, so a failing check cannot leave later writes
    // failing.
    sqlitedb::testfs::FailFileWrites({});
    EXPECT_TRUE(IsOneChineseRefusal(message, QStringLiteral("/full”所在的磁盘已满")));
    EXPECT_FALSE(message.contains(QStringLiteral("数据库所在的磁盘"))) << message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/b")));
    // With room again, the same statement succeeds; the refused attempt left nothing behind to
    // block it.
    EXPECT_EQ(Refusal(sql), QString());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/b")));
}

// A statement's failure the engine classes by its own code, on the engine under test: a second
// row under a key or a unique index, a table the database lacks. Each is one Chinese message of
// its class, naming what the engine names, and nothing was written.
TEST_F(EngineRefusalTexts, AStatementsFailureIsToldByTheEnginesCode)
{
    Run(QStringLiteral("Use acc"));
    // Row mid 1 exists, so the first case's insert repeats its key.
    Run(QStringLiteral("insert into msrglist (mid, qty, cost) values (1, 1, 1)"));
    Run(QStringLiteral("insert into emylist (emyname) values (N'张三')"));
    const struct {
        const char* sql;
        EngineCondition condition;
        const char* names;   // what the message names
    } cases[] = {
        {"insert into msrglist (mid, qty, cost) values (1, 2, 2)", EngineCondition::UniqueViolation, "msrglist"},
        {"insert into emylist (emyname) values (N'张三')", EngineCondition::UniqueViolation, "emylist"},
        {"update emylist set emyname = N'张三' where emyname is null", EngineCondition::UniqueViolation, nullptr},
        {"select * from nosuch", EngineCondition::NoSuchTable, "nosuch"},
        {"insert into 材料表 (a) values (1)", EngineCondition::NoSuchTable, "材料表"},
    };
    // Inserted after 张三, so the update of this null row to 张三 collides on the unique index. That
    // case names no table to look for.
    Run(QStringLiteral("insert into emylist (emyname) values (null)"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        QString message;
        std::optional<EngineCondition> raised;
        try {
            Run(QString::fromUtf8(c.sql));
        } catch (const EOleException& e) {
            message = e.Message();
            raised = EngineClassOf(std::current_exception());
        }
        // The expected phrase follows from the class: a duplicate for UniqueViolation, and a
        // missing name otherwise.
        const QString says = c.condition == EngineCondition::UniqueViolation ? QStringLiteral("与已有的数据重复")
                                                                             : QStringLiteral("数据库中没有");
        EXPECT_TRUE(IsOneChineseRefusal(message, says));
        if (c.names) { EXPECT_TRUE(message.contains(QString::fromUtf8(c.names))) << message.toStdString(); }
        EXPECT_EQ(raised, c.condition);
    }
    // msrglist still holds the one row with qty 1, and emylist only 张三 and the null row. No
    // refused statement wrote anything.
    EXPECT_EQ(Rows(QStringLiteral("select mid, qty from msrglist")), QStringList{QStringLiteral("1|1")});
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from emylist")), QStringList{QStringLiteral("2")});
}

// Each engine classes its failures by its own code, whatever words its message has: a message
// worded otherwise (another language, another release) keeps its class; one of no class by its
// code is none of these. An English message that names a Chinese table is no clerk's text.
TEST(EngineFailureClasses, TheCodeGivesTheClassWhateverTheWording)
{
    const struct {
        const char* engine;
        QString told;
        EngineCondition condition;
        const char* detail;
    } cases[] = {
        {"embedded", sqlitedb::FailureText(SQLITE_CONSTRAINT_UNIQUE, QStringLiteral("UNIQUE-Einschränkung verletzt: t.a")),
         EngineCondition::UniqueViolation, "t.a"},
        {"embedded", sqlitedb::FailureText(SQLITE_CONSTRAINT_PRIMARYKEY, QStringLiteral("clé primaire en double")),
         EngineCondition::UniqueViolation, ""},
        {"embedded", sqlitedb::FailureText(SQLITE_FULL, QStringLiteral("Datenträger voll")), EngineCondition::DiskFull, ""},
        {"embedded", sqlitedb::FailureText(SQLITE_NOMEM, QString()), EngineCondition::OutOfMemory, ""},
        {"embedded", sqlitedb::FailureText(SQLITE_ERROR, QStringLiteral("no such table: 材料")), EngineCondition::NoSuchTable, "材料"},
        {"server", pgdb::ServerFailureText("23505", QStringLiteral("doppelter Schlüsselwert verletzt Unique-Constraint »t_pkey«"),
                                           QStringLiteral("t"), QStringLiteral("Schlüssel »(a, b)=(1, 2)« existiert bereits.")),
         EngineCondition::UniqueViolation, "t.a, b"},
        {"server", pgdb::ServerFailureText("42P01", QStringLiteral("Relation »材料« existiert nicht")), EngineCondition::NoSuchTable, "材料"},
        {"server", pgdb::ServerFailureText("42P01", QStringLiteral("whatever it says")), EngineCondition::NoSuchTable, ""},
        {"server", pgdb::ServerFailureText("53100", QStringLiteral("kein Platz mehr auf dem Gerät")), EngineCondition::DiskFull, ""},
        {"server", pgdb::ServerFailureText("57P01", QStringLiteral("Verbindung beendet")), EngineCondition::ConnectionLost, ""},
        {"server", pgdb::ServerFailureText("25006", QString()), EngineCondition::ReadOnly, ""},
    };
    // Every case gets a text from a class code, whatever the engine's wording. For example, the
    // 23505 case with table t and key (a, b) must give the detail "t.a, b".
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.engine) + ": " + c.told.toStdString());
        EXPECT_EQ(c.told, EngineConditionText(c.condition, QString::fromUtf8(c.detail)));
        // A text already told for a clerk passes through ClerkErrorText unchanged.
        EXPECT_EQ(ClerkErrorText(c.told), c.told);
    }
    // Codes with no class here give an empty text, so the caller keeps the engine's own message.
    // That includes a syntax error, NOT NULL, and a server failure with no code.
    EXPECT_EQ(sqlitedb::FailureText(SQLITE_ERROR, QStringLiteral("near \"x\": syntax error")), QString());
    EXPECT_EQ(sqlitedb::FailureText(SQLITE_CONSTRAINT_NOTNULL, QStringLiteral("NOT NULL constraint failed: t.a")), QString());
    EXPECT_EQ(pgdb::ServerFailureText("42601", QStringLiteral("syntax error")), QString());
    EXPECT_EQ(pgdb::ServerFailureText(nullptr, QString()), QString());
    // English messages naming a Chinese table are rewritten. The result ends with the original in
    // （） and so differs from it.
    for (const char* english : {"no such table: 材料", "UNIQUE constraint failed: 材料.名称", "relation \"材料\" does not exist"}) {
        const QString told = ClerkErrorText(QString::fromUtf8(english));
        EXPECT_NE(told, QString::fromUtf8(english));
        EXPECT_TRUE(told.endsWith(QStringLiteral("（%1）").arg(QString::fromUtf8(english)))) << told.toStdString();
    }
}

// A restore on the server that stops where the server refuses to build the template's table or
// index (two names the server cuts to one) says which step stopped, that the account set is as
// it was, and the server's words in （）; the account set is as it was, online.
class EngineRefusalTextsOfServerSteps : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Stops after a fatal failure in the base setup, before deciding whether to skip.
        if (HasFatalFailure()) return;
        if (m_prefix.isEmpty()) GTEST_SKIP() << "the server's own steps";
    }
    // Builds the template from the small schema plus extra statements, and an acc with one bill.
    // It restores acc from the template file, which serves as its own backup, and expects the
    // refusal at the step named by step. The extra statements must make that step fail.
    void RefusedAt(const QStringList& extra, const QString& step)
    {
        MakeTemplate(MiniSchema() << extra);
        CreateDatabase(QStringLiteral("acc"), MiniSchema());
        Run(QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (1, N'入库 11-1', '2024/1/5')"));
        Run(QStringLiteral("Use Master"));
        // The template is a backup of itself: every table and column is the template's.
        QString message;
        try {
            // Run throws on refusal, so message stays empty if the restore succeeds, and the
            // refusal check then fails.
            Run(RestoreBatch(Folder() + QStringLiteral("/dpxdata/materialdb")));
        } catch (const EOleException& e) {
            message = e.Message();
        }
        EXPECT_TRUE(IsOneChineseRefusal(message, step));
        EXPECT_TRUE(message.contains(QStringLiteral("帐套未作改动"))) << message.toStdString();
        // the server's words, in the language it speaks
        EXPECT_TRUE(message.contains(QStringLiteral("already exists）")) || message.contains(QStringLiteral("已经存在）")))
            << message.toStdString();
        // After the refused restore, master is current and acc is still online with its one bill.
        EXPECT_EQ(engine->CurrentDatabase(), QStringLiteral("master"));
        bool online = false;
        for (const DbDatabaseInfo& d : engine->Databases())
            if (d.name == QLatin1String("acc")) online = d.online;
        EXPECT_TRUE(online);
        Run(QStringLiteral("Use acc"));
        EXPECT_EQ(Rows(QStringLiteral("select fid, billnum from ibmaster")), QStringList{QStringLiteral("1|入库 11-1")});
    }
    // 70 'x' and then the tail, so two such names differ only in their last character.
    static QString Long(const char* tail) { return QString(70, u'x') + QLatin1String(tail); }
};

TEST_F(EngineRefusalTextsOfServerSteps, ATableTheServerCannotBuild)
{
    // The first long table is built and the second is refused, so the step named is the building
    // of the second.
    RefusedAt({QStringLiteral("create table %1 (fid int null)").arg(Long("1")), QStringLiteral("create table %1 (fid int null)").arg(Long("2"))},
              QStringLiteral("建立表 %1 没有完成").arg(Long("2")));
}

TEST_F(EngineRefusalTextsOfServerSteps, AnIndexTheServerCannotBuild)
{
    // Both indexes are on table ix and differ only in the last character of their names. The step
    // named is the building of ix's indexes.
    RefusedAt({QStringLiteral("create table ix (a int null, b int null)"), QStringLiteral("create index %1 on ix (a)").arg(Long("1")),
               QStringLiteral("create index %1 on ix (b)").arg(Long("2"))},
              QStringLiteral("建立表 ix 的索引"));
}

// A restore on the server by a login that is not the server's superuser prints nothing: the
// statistics it gathers are of the account set's own tables, not of the server's catalogues,
// which that login may not count.
TEST_F(EngineRefusalTextsOfServerSteps, ARestoreByAnOrdinaryLoginPrintsNothing)
{
    MakeTemplate(MiniSchema());
    const QString role = m_prefix + QStringLiteral("clerk");
    PGconn* admin = PQconnectdb(pgtest::MaintenanceInfo().constData());
    ASSERT_EQ(PQstatus(admin), CONNECTION_OK);
    const auto run = [&](const QString& sql) {
        PGresult* r = PQexec(admin, sql.toUtf8().constData());
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << sql.toStdString() << ": " << PQresultErrorMessage(r);
        PQclear(r);
    };
    // A login role with createdb, but not superuser, owns the restore.
    run(QStringLiteral("create role \"%1\" login createdb password 'clerk'").arg(role));
    const pgdb::PgAddress a = pgdb::ParseAddress(pgtest::ServerAddress());
    QDir().mkpath(Folder() + QStringLiteral("/log"));
    {
        QFile ini(Folder() + QStringLiteral("/log/adolinksetting.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Points the settings file in the log folder at the server as the new role. The program
        // run next connects from that file.
        ini.write(QStringLiteral("[Login]\nServer Name=postgres://%1:clerk@%2:%3/%4\n").arg(role, a.host).arg(a.port).arg(m_prefix).toUtf8());
    }
    QString out, err;
    // Runs the restore as a separate program with the folder as its argument, collecting its
    // output and error text.
    const int code = RunDpxsql({Folder()},
                               QStringLiteral("Use Master RESTORE DATABASE bysclerk FROM DISK = '%1' with file=1,replace\n")
                                   .arg(Folder() + QStringLiteral("/dpxdata/materialdb")),
                               out, err);
    EXPECT_EQ(code, 0) << err.toStdString();
    // Nothing printed to the error stream: the restore as this login ended without complaint.
    EXPECT_EQ(err, QString());
    // The fixture's client is closed first, so it holds no connection while the prefixed databases
    // are dropped. The role is dropped only after its databases are gone, since the server refuses
    // to drop a role that still owns a database.
    engine.reset();
    pgtest::DropPrefixed(m_prefix);
    run(QStringLiteral("drop role \"%1\"").arg(role));
    PQfinish(admin);
    // Reopens the fixture's engine for the teardown that follows.
    engine = OpenClient();
}
