// A restore onto the server streams: a backup of 2,000,000 ledger rows restores with the rows
// sent in chunks of at most a megabyte, and the client's memory grows by far less than the rows
// would take whole; backed up on the server again, they go into a file of the largest pages,
// whole or refused. Runs on the test server only (CTest: test_db_restore_postgres).
#include "engine_support.h"
#include "platform/db/sqlite/BackupRows.h"
#include "platform/db/sqlite/SqliteFunctions.h"
#include <QFile>
#include <QtEndian>
#include <sqlite3.h>

namespace {

constexpr int kLedgerRows = 2000000;
// The rows go in chunks of about a megabyte: a chunk ends with the row that reaches it.
constexpr qint64 kChunkBound = (1 << 20) + 4096;
// What the client may grow by during the restore. The rows held whole would take gigabytes; the
// bound leaves room for SQLite's caches and for AddressSanitizer's quarantine of freed memory,
// which CTest limits to 32 MB for this test (by default the quarantine alone may fill the bound).
constexpr qint64 kGrowthBound = 256ll << 20;

// The ledger table of the account set.
const char* const kLedger =
    "CREATE TABLE [dbo].[imexsrglist] ([fid] [int] IDENTITY (1, 1) NOT NULL CONSTRAINT [PK_imexsrglist] PRIMARY KEY CLUSTERED ,"
    "[pid] [int] NOT NULL ,[Mid] [int] NOT NULL ,[iid] [int] NULL ,[eid] [int] NULL ,[bdate] [datetime] NULL ,"
    "[comment] [varchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,[dptprj] [varchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,"
    "[bnum] [varchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,[iqty] [numeric] (18, 4) NULL ,[isprice] [numeric] (18, 4) NULL ,"
    "[idprice] [numeric] (18, 4) NULL ,[eqty] [numeric] (18, 4) NULL ,[esprice] [numeric] (18, 4) NULL ,"
    "[edprice] [numeric] (18, 4) NULL ,[srgqty] [numeric] (18, 4) NULL ,[srgcost] [numeric] (18, 4) NULL ,"
    "[remark] [varchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,[printed] [bit] NULL DEFAULT (0)) ON [PRIMARY]";

// The process's resident memory now and its peak since the last reset, in bytes (Linux).
qint64 StatusBytes(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

} // namespace

class RestoreStream : public EngineTest {};

TEST_F(RestoreStream, TwoMillionLedgerRowsGoToTheServerInBoundedChunks)
{
    if (!pgtest::OnServer()) GTEST_SKIP() << "the server restore; DPX_TEST_ENGINE=postgres";
    MakeTemplate(MiniSchema() << QString::fromLatin1(kLedger));
    // The backup: the template with the ledger rows written by SQLite itself, a few of them with
    // the characters COPY escapes, marked whole as a backup is.
    const QString backup = Folder() + QStringLiteral("/ledger");
    ASSERT_TRUE(QFile::copy(Folder() + QStringLiteral("/dpxdata/materialdb"), backup));
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(backup).constData(), &db), SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        const QByteArray fill = QStringLiteral(
            "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN; "
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
            "INSERT INTO imexsrglist (fid, pid, Mid, iid, eid, bdate, comment, dptprj, bnum, iqty, isprice, idprice, eqty, esprice, "
            "edprice, srgqty, srgcost, remark, printed) "
            "SELECT x, 1 + x % 12, 1 + x % 5000, x, 0, printf('2024-%02d-05', 1 + x % 12), '入库', '甲供→供应厂商', 'RK' || x, "
            "x % 100 * 0.25, 3.5, x % 100 * 0.875, 0, 0, 0, x % 100 * 0.25, x % 100 * 0.875, '', 0 FROM c; "
            "UPDATE imexsrglist SET remark = CASE fid WHEN 1 THEN 'a\tb' WHEN 2 THEN 'c\\d' WHEN 3 THEN 'e' || char(10) || 'f' "
            "ELSE '\\N' END WHERE fid <= 4; "
            "UPDATE sqlite_sequence SET seq = %1 WHERE name = 'imexsrglist'; COMMIT;").arg(kLedgerRows).toUtf8();
        char* err = nullptr;
        const int rc = sqlite3_exec(db, fill.constData(), nullptr, nullptr, &err);
        const std::string msg = err ? err : "";
        sqlite3_free(err);
        // A backup's writer marks it whole with the rows it holds, last (the template's own mark
        // counts the template's rows).
        if (rc == SQLITE_OK) {
            sqlitedb::RegisterFunctions(db);
            EXPECT_NO_THROW(sqlitedb::MarkBackupWhole(db));
        }
        sqlite3_close(db);
        ASSERT_EQ(rc, SQLITE_OK) << msg;
    }

    // The peak of the resident memory starts again from what is resident now.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(refs.open(QIODevice::WriteOnly));
    refs.write("5");
    refs.close();
    const qint64 resident = StatusBytes("VmRSS:");
    ASSERT_GT(resident, 0);
    Run(QStringLiteral("Use Master  RESTORE DATABASE ledger FROM DISK ='%1' with file=1,replace,MOVE 'materialdb_data' TO "
                       "'%2/ledger_data.mdf',MOVE 'materialdB_Log' TO '%2/ledger_log.ldf'").arg(backup, DataFolder()));
    const qint64 growth = StatusBytes("VmHWM:") - resident;
    EXPECT_GT(pgdb::LargestRestoreChunk(), 0);
    EXPECT_LE(pgdb::LargestRestoreChunk(), kChunkBound);
    EXPECT_LT(growth, kGrowthBound) << "the client grew by " << growth / (1 << 20) << " MB";

    // Every row arrived, with its values.
    Run(QStringLiteral("Use ledger"));
    EXPECT_EQ(Rows(QStringLiteral("select count(*), sum(iqty), sum(srgcost), min(bdate), max(bnum) from imexsrglist")),
              QStringList{QStringLiteral("%1|24750000|86625000|2024-01-05|RK999999").arg(kLedgerRows)});
    EXPECT_EQ(Rows(QStringLiteral("select remark from imexsrglist where fid <= 4 order by fid")),
              (QStringList{QStringLiteral("a\tb"), QStringLiteral("c\\d"), QStringLiteral("e\nf"), QStringLiteral("\\N")}));
    // the key counter goes on after the last key
    Run(QStringLiteral("insert into imexsrglist (pid, Mid) values (1, 1)"));
    EXPECT_EQ(Scalar(QStringLiteral("select max(fid) from imexsrglist")).ToString(), QString::number(kLedgerRows + 1));

    // Backed up on the server, so large a set's file takes the largest pages and is marked whole
    // with the rows it holds; cut short by its last page, it is refused before anything is made.
    Run(QStringLiteral("Use Master"));
    const QString again = Folder() + QStringLiteral("/ledger.bak");
    Run(QStringLiteral("BACKUP DATABASE ledger TO DISK ='%1' with init").arg(again));
    QFile whole(again);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray header = whole.read(100);
    ASSERT_EQ(header.size(), 100);
    const auto field = [&](int at) { return qFromBigEndian<quint32>(header.constData() + at); };
    EXPECT_EQ(qFromBigEndian<quint16>(header.constData() + 16), 1) << "a page of 65536 bytes";
    EXPECT_EQ(field(68), 0x44505842u);
    EXPECT_GT(field(60), quint32(kLedgerRows));
    const QString cut = Folder() + QStringLiteral("/ledger-cut.bak");
    ASSERT_TRUE(QFile::copy(again, cut));
    ASSERT_TRUE(QFile::resize(cut, whole.size() - 65536));
    QString refusal;
    try {
        Run(QStringLiteral("RESTORE DATABASE ledgercut FROM DISK ='%1' with file=1,replace,MOVE 'materialdb_data' TO "
                           "'%2/ledgercut_data.mdf',MOVE 'materialdB_Log' TO '%2/ledgercut_log.ldf'").arg(cut, DataFolder()));
    } catch (const EOleException& e) {
        refusal = e.Message();
    }
    EXPECT_TRUE(refusal.contains(QStringLiteral("不完整"))) << refusal.toStdString();
    EXPECT_FALSE(engine->DatabaseExists(QStringLiteral("ledgercut")));
}
