// Each failing situation a clerk can meet is told with its own reason, Chinese throughout: what
// happened (what waited on what, which name is too long, which file is damaged, who else is
// restoring), the engine's own words only in （） for the administrator; and the class of the
// failure goes with it to whoever catches it. On the embedded engine and on both servers (the
// one that speaks English and the one that speaks Chinese).
#include "engine_support.h"
#include "refusal_support.h"
#include "platform/db/EngineExchanges.h"
#include "platform/db/postgres/PgEngine.h"
#include "platform/db/sqlite/testfs/SystemCalls.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <functional>
#include <libpq-fe.h>

namespace {

// What a refused statement raised: its message and the class it carries.
struct Raised {
    QString message;
    std::optional<EngineCondition> condition;
};

Raised RaisedBy(const std::function<void()>& run)
{
    try {
        run();
    } catch (const EOleException& e) {
        return {e.Message(), EngineClassOf(std::current_exception())};
    }
    return {};
}

} // namespace

class EngineRefusalTextsOfReasons : public AccountSetWithBackup {
protected:
    bool Server() const { return !m_prefix.isEmpty(); }
    // What a write of bill 1 by a client that waits one second raises while another client's
    // open transaction has changed that bill; inTransaction: the write in a transaction of its
    // own (else alone).
    Raised WaitedOn(bool inTransaction)
    {
        auto holder = OpenClient();
        DbResult r;
        holder->Execute(QStringLiteral("Use acc"), r);
        holder->BeginTransaction();
        holder->Execute(QStringLiteral("update ibmaster set billnum = billnum where fid = 1"), r);
        auto waiter = OpenClient(1);
        waiter->Execute(QStringLiteral("Use acc"), r);
        const Raised raised = RaisedBy([&] {
            DbResult w;
            if (inTransaction) waiter->BeginTransaction();
            waiter->Execute(QStringLiteral("update ibmaster set billnum = N'改过' where fid = 1"), w);
            if (inTransaction) waiter->CommitTransaction();
        });
        if (waiter->InTransaction()) waiter->RollbackTransaction();
        holder->RollbackTransaction();
        return raised;
    }
};

// The table of failing situations: each one message that says its own reason, Chinese throughout
// (letters only in names and in the engine's words in （）), with its class where it has one, and
// the account set as it was.
TEST_F(EngineRefusalTextsOfReasons, EachSituationIsToldWithItsOwnReasonInChinese)
{
    const QString before = AccState();
    ASSERT_EQ(before, QStringLiteral("online: 1|入库 11-1"));
    enum Where { Both, ServerOnly };
    const struct {
        const char* name;
        Where where;
        const char* says;
        std::optional<EngineCondition> condition;
        std::function<Raised()> refusal;
    } cases[] = {
        {"a backup whose name is too long for the folder", Both, "太长", std::nullopt,
         [&] {
             return RaisedBy([&] {
                 Run(QStringLiteral("BACKUP DATABASE acc TO DISK ='%1' with init").arg(Backup(QString(250, u'b'))));
             });
         }},
        {"a write of a transaction while another workstation holds the account set's write lock", Both,
         "另一工作站正在写入这个帐套，等候超时", EngineCondition::LockTimedOut,
         [&] { return WaitedOn(true); }},
        {"a write of a row another workstation is changing", Both, "等候超时", EngineCondition::LockTimedOut,
         [&] { return WaitedOn(false); }},
        {"a backup damaged by a power cut", Both, "已损坏", std::nullopt,
         [&] {
             // A page in the midst of the file written over half-way, as a cut write leaves it.
             QFile f(Backup(QStringLiteral("good")));
             EXPECT_TRUE(f.open(QIODevice::ReadOnly));
             QByteArray bytes = f.readAll();
             f.close();
             const qsizetype pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
             EXPECT_GE(bytes.size(), pageSize * 3);
             for (qsizetype at = pageSize; at < pageSize + pageSize / 2; ++at) bytes[at] = char(0x5a);
             QFile d(Backup(QStringLiteral("cut")));
             EXPECT_TRUE(d.open(QIODevice::WriteOnly | QIODevice::Truncate));
             d.write(bytes);
             d.close();
             return RaisedBy([&] { Run(RestoreBatch(Backup(QStringLiteral("cut")))); });
         }},
        {"a restore of a set another workstation is restoring", ServerOnly, "另一工作站正在还原帐套“acc”", std::nullopt,
         [&] {
             PGconn* other = PQconnectdb(pgtest::MaintenanceInfo(m_prefix + QStringLiteral("master")).constData());
             PGresult* held = PQexec(other, pgdb::PgEngine::RestoreLockSql(m_prefix + QStringLiteral("acc")).toUtf8().constData());
             EXPECT_EQ(QByteArray(PQgetvalue(held, 0, 0)), QByteArray("t")) << PQerrorMessage(other);
             PQclear(held);
             const Raised raised = RaisedBy([&] { Run(RestoreBatch(Backup(QStringLiteral("good")))); });
             PQfinish(other);
             // Once the other restore ended, this one goes.
             EXPECT_EQ(Refusal(RestoreBatch(Backup(QStringLiteral("good")))), QString());
             Run(QStringLiteral("Use Master"));
             return raised;
         }},
    };
    for (const auto& c : cases) {
        if (c.where == ServerOnly && !Server()) continue;
        SCOPED_TRACE(c.name);
        const Raised raised = c.refusal();
        EXPECT_TRUE(IsOneChineseRefusal(raised.message, QString::fromUtf8(c.says)));
        EXPECT_TRUE(IsChineseThroughout(raised.message));
        if (c.condition) { EXPECT_EQ(raised.condition, c.condition); }
        Run(QStringLiteral("alter database acc set online"));
        Run(QStringLiteral("Use Master"));
        EXPECT_EQ(AccState(), before);
    }
    // The wait for the account set's write lock is the engines' own (no words of theirs in it).
    EXPECT_EQ(WaitedOn(true).message, EngineConditionText(EngineCondition::LockTimedOut));
}

// A name just within the folder's limit is backed up (and restored from): only a name too long
// is refused.
TEST_F(EngineRefusalTextsOfReasons, ABackupNameWithinTheLimitIsTaken)
{
    const QString name = Backup(QString(242, u'b'));
    EXPECT_EQ(Refusal(QStringLiteral("BACKUP DATABASE acc TO DISK ='%1' with init").arg(name)), QString());
    EXPECT_TRUE(QFileInfo::exists(name));
    EXPECT_EQ(Refusal(RestoreBatch(name)), QString());
    Run(QStringLiteral("Use Master"));
    EXPECT_EQ(AccState(), QStringLiteral("online: 1|入库 11-1"));
    // The refusal names the limit the folder takes, in bytes.
    const QString refused = Refusal(QStringLiteral("BACKUP DATABASE acc TO DISK ='%1' with init").arg(Backup(QString(243, u'b'))));
    EXPECT_TRUE(refused.contains(QStringLiteral("最多 242 个字节"))) << refused.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Backup(QString(243, u'b'))));
}

// An empty text written into a datetime column is 1900-01-01 on every engine, whatever language
// its server speaks: alone, inside a transaction (where a server holds the write back), in an
// insert and in an update.
TEST_F(EngineRefusalTextsOfReasons, AnEmptyDateIsTheFirstDayOf1900OnEveryEngine)
{
    Run(QStringLiteral("Use acc"));
    Run(QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (2, N'二', '1900-01-01')"));
    Run(QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (3, N'三', '')"));
    engine->BeginTransaction();
    DbExchanges* const held = dynamic_cast<DbExchanges*>(engine.get());
    for (const QString& sql : {QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (4, N'四', '')"),
                               QStringLiteral("update ibmaster set bdate = '' where fid = 1")}) {
        if (held)
            held->ExecuteHeld(sql);
        else
            Run(sql);
    }
    engine->CommitTransaction();
    const QStringList rows = Rows(QStringLiteral("select fid, bdate from ibmaster order by fid"));
    ASSERT_EQ(rows.size(), 4) << rows.join(u';').toStdString();
    const QString first = rows[1].section(u'|', 1);
    for (const QString& row : rows) EXPECT_EQ(row.section(u'|', 1), first) << row.toStdString();
    // Another text that is no date is refused, in Chinese.
    const QString refused = Refusal(QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (5, N'五', 'abc')"));
    EXPECT_TRUE(IsOneChineseRefusal(refused, QStringLiteral("abc")));
}

// A restore that stops for a full disk says so and carries the class of the failure to whoever
// catches it (as a lost server or memory short would be), not a text to be read back.
TEST_F(EngineRefusalTextsOfReasons, ARestoreStoppedByAFullDiskCarriesItsClass)
{
    if (Server()) GTEST_SKIP() << "the server's disk is not the test's to fill";
    const std::string folder = QFile::encodeName(QFileInfo(DataFolder()).canonicalFilePath()).toStdString();
    sqlitedb::testfs::FailFileWrites([folder](const sqlitedb::testfs::FileWrite& w) {
        return w.path.compare(0, folder.size(), folder) == 0 && w.Grows() ? ENOSPC : 0;
    });
    const Raised raised = RaisedBy([&] { Run(QStringLiteral("RESTORE DATABASE newset FROM DISK ='%1'").arg(Backup(QStringLiteral("good")))); });
    sqlitedb::testfs::FailFileWrites({});
    EXPECT_TRUE(IsOneChineseRefusal(raised.message, QStringLiteral("磁盘已满")));
    EXPECT_TRUE(IsChineseThroughout(raised.message));
    EXPECT_EQ(raised.condition, EngineCondition::DiskFull) << raised.message.toStdString();
    EXPECT_FALSE(engine->DatabaseExists(QStringLiteral("newset")));
}
