// A restore replaces an account set only with a whole backup and only while no other client has
// the set open: a backup cut short (a ".part" left by a backup that never finished, a file cut at
// any point, a file whose tables hold other rows than its mark of completion counts) and a
// restore over a set another program works in are refused in Chinese before anything is replaced.
#include "restore_support.h"
#include "sqlite_logcopy_support.h"
#include "platform/db/EngineBase.h"
#include "platform/db/sqlite/BackupRows.h"
#include "platform/db/sqlite/Leftovers.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <iostream>
#include <string>

class EngineRestoreWhole : public EngineBackedUp {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        QStringList bills;
        for (int i = 1; i <= 300; ++i)
            bills << QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (%1, N'入库 11-%1 的一张相当长的单据号码', '2024/1/5')").arg(i);
        BackUp(bills, {QStringLiteral("delete ibmaster where fid>1")});
    }
    // The restore over acc, or as a new account set "fresh".
    QString Restore(const QString& file, bool asNew = false) const
    {
        if (asNew)
            return QStringLiteral("Use Master  RESTORE DATABASE fresh FROM DISK ='%1' with file=1,replace,"
                                  "MOVE 'materialdb_data' TO '%2/fresh_data.mdf',MOVE 'materialdB_Log' TO '%2/fresh_log.ldf'")
                .arg(file, DataFolder());
        return QStringLiteral("use Master RESTORE DATABASE acc FROM DISK ='%1' with file=1,replace  Use acc").arg(file);
    }
    // The restore's refusal ("" when it went through).
    QString Refusal(const QString& file, bool asNew = false)
    {
        try {
            Run(Restore(file, asNew));
        } catch (const EOleException& e) {
            Run(QStringLiteral("Use Master"));
            return e.Message();
        }
        return QString();
    }
    QString Bills()
    {
        auto client = OpenClient();
        DbResult r;
        client->Execute(QStringLiteral("Use acc"), r);
        client->Execute(QStringLiteral("select count(*), max(fid) from ibmaster"), r);
        return r.rows.value(0).value(0).ToString() + u'|' + r.rows.value(0).value(1).ToString();
    }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

namespace {

// Chinese, as the clerk reads it: no English sentence outside the file's name.
bool chinese(const QString& message, const QString& file)
{
    QString words = message;
    words.remove(file);
    static const QRegularExpression sentence(QStringLiteral("[A-Za-z]{3,}[ ,.:]+[A-Za-z]+"));
    return !message.isEmpty() && !sentence.match(words).hasMatch();
}

quint32 headerField(const QByteArray& file, int at)
{
    return quint32(quint8(file[at])) << 24 | quint32(quint8(file[at + 1])) << 16 | quint32(quint8(file[at + 2])) << 8
           | quint8(file[at + 3]);
}

void setHeaderField(QByteArray& file, int at, quint32 value)
{
    for (int i = 0; i < 4; ++i) file[at + i] = char(value >> (24 - 8 * i));
}

} // namespace

TEST_F(EngineRestoreWhole, ABackupNotWholeIsRefusedBeforeAnythingIsReplaced)
{
    const QByteArray good = Read(Backup(QStringLiteral("good")));
    // The backup's last write marks it whole: the mark, and the rows its tables hold.
    ASSERT_EQ(headerField(good, 68), 0x44505842u);
    const quint32 rows = headerField(good, 60);
    ASSERT_GE(rows, 300u);
    const int page = (quint8(good[16]) << 8) | quint8(good[17]);
    ASSERT_GT(good.size(), 8 * page);

    QByteArray recounted = good;
    setHeaderField(recounted, 60, rows - 1);
    QByteArray unmarked = good;   // a backup of an earlier release
    setHeaderField(unmarked, 60, 0);
    setHeaderField(unmarked, 68, 0);
    // What a backup of an earlier release killed before its first row leaves: the template's
    // pages, neither mark in its header.
    QByteArray templateOnly = Read(Folder() + QStringLiteral("/dpxdata/materialdb"));
    ASSERT_GT(templateOnly.size(), 100);
    setHeaderField(templateOnly, 60, 0);
    setHeaderField(templateOnly, 68, 0);
    const struct {
        QString name;
        QByteArray bytes;
        QString why;   // what the refusal says ("" for a backup that restores)
    } cases[] = {
        {QStringLiteral("acc.bak.part"), good, QStringLiteral("没有做完的备份")},
        {QStringLiteral("header only"), good.left(100), QStringLiteral("不完整")},
        {QStringLiteral("one page"), good.left(page), QStringLiteral("不完整")},
        {QStringLiteral("half"), good.left(good.size() / 2 / page * page), QStringLiteral("不完整")},
        {QStringLiteral("last page gone"), good.left(good.size() - page), QStringLiteral("不完整")},
        {QStringLiteral("one byte short"), good.left(good.size() - 1), QStringLiteral("不完整")},
        {QStringLiteral("a row less counted"), recounted, QStringLiteral("不完整")},
        {QStringLiteral("template rows only, unmarked"), templateOnly, QStringLiteral("只有帐套模板本身的数据")},
        {QStringLiteral("unmarked"), unmarked, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString file = Backup(c.name);
        Write(file, c.bytes);
        // As a new account set first: a refused one is not made.
        const QString asNew = Refusal(file, true);
        EXPECT_EQ(engine->DatabaseExists(QStringLiteral("fresh")), c.why.isEmpty()) << asNew.toStdString();
        if (engine->DatabaseExists(QStringLiteral("fresh"))) Run(QStringLiteral(" drop database fresh select 1"));
        const QString refusal = Refusal(file);
        if (c.why.isEmpty()) {
            EXPECT_EQ(asNew, QString());
            EXPECT_EQ(refusal, QString());
            EXPECT_EQ(Bills(), QStringLiteral("300|300"));
            continue;
        }
        for (const QString& said : {asNew, refusal}) {
            EXPECT_TRUE(said.contains(c.why)) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("还原已取消"))) << said.toStdString();
            EXPECT_TRUE(chinese(said, file)) << said.toStdString();
        }
        EXPECT_EQ(Bills(), QStringLiteral("1|1"));
    }
}

// A backup stopped at any step of its writing (as a killed program leaves it) and its unfinished
// file renamed as a backup: refused as a new set and over acc, acc as it was. Each step's file is
// the unfinished file as it is then (what the system holds of it, as after a kill).
TEST_F(EngineRestoreWhole, ABackupStoppedAtAnyStepIsRefusedUnderAnyName)
{
    QStringList left;
    sqlitedb::WatchBackupSteps([&](const QString& part) {
        const QString copy = Backup(QStringLiteral("stopped-%1.bak").arg(left.size() + 1));
        if (QFile::copy(part, copy)) left << copy;
    });
    Run(QStringLiteral("BACKUP DATABASE acc TO DISK ='%1' with init").arg(Backup(QStringLiteral("whole"))));
    sqlitedb::WatchBackupSteps({});
    ASSERT_GE(left.size(), 2);
    for (const QString& file : left) {
        SCOPED_TRACE(file.toStdString());
        const QString asNew = Refusal(file, true);
        EXPECT_FALSE(engine->DatabaseExists(QStringLiteral("fresh")));
        if (engine->DatabaseExists(QStringLiteral("fresh"))) Run(QStringLiteral(" drop database fresh select 1"));
        const QString refusal = Refusal(file);
        for (const QString& said : {asNew, refusal}) {
            EXPECT_TRUE(said.contains(QStringLiteral("还原已取消"))) << said.toStdString();
            EXPECT_TRUE(chinese(said, file)) << said.toStdString();
        }
        EXPECT_EQ(Bills(), QStringLiteral("1|1"));
    }
    // The backup that went through restores.
    EXPECT_EQ(Refusal(Backup(QStringLiteral("whole"))), QString());
    EXPECT_EQ(Bills(), QStringLiteral("1|1"));
}

// What a killed backup left in the backup folder goes at the next backup; what a backup still
// being written holds stays, and a second backup into its file is refused.
TEST_F(EngineRestoreWhole, TheNextBackupRemovesWhatAKilledOneLeft)
{
    for (const char* name : {"monday.part", "monday.part-wal", "monday.part-shm", "monday.part-journal", "sunday.part-wal"})
        Write(Backup(QLatin1String(name)), QByteArray("x"));
    const sqlitedb::WriterHold writing(Backup(QStringLiteral("tuesday.part")), sqlitedb::UnfinishedBackupSuffix());
    ASSERT_FALSE(writing.Busy());
    Run(QStringLiteral("BACKUP DATABASE acc TO DISK ='%1' with init").arg(Backup(QStringLiteral("friday"))));
    QStringList left = QDir(Backup(QString())).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{"friday", "good", "tuesday.part"}));
    QString refusal;
    try {
        Run(QStringLiteral("BACKUP DATABASE acc TO DISK ='%1' with init").arg(Backup(QStringLiteral("tuesday"))));
    } catch (const EOleException& e) {
        refusal = e.Message();
    }
    EXPECT_TRUE(refusal.contains(QStringLiteral("另一个工作站正在备份"))) << refusal.toStdString();
    EXPECT_TRUE(chinese(refusal, Backup(QStringLiteral("tuesday")))) << refusal.toStdString();
    EXPECT_FALSE(QFile::exists(Backup(QStringLiteral("tuesday"))));
}

// A backup is never written under a name the program gives its own unfinished files, which it
// removes once their writer has stopped; and a file the clerk put under such a name (a whole
// backup) stays when the leftovers go, only what a stopped writer left does.
TEST_F(EngineRestoreWhole, ABackupNamedLikeTheProgramsUnfinishedFilesIsRefusedAndTheClerksFileStays)
{
    for (const char* name : {"月末.part", "x.bak.part", "x.part-wal", "y.PART-shm", "z.restore", "z.restore-journal", "w.part-logid",
                             "acc.db-wal", "备份-WAL", "x-shm", "x.bak-journal", "x-logid"}) {
        SCOPED_TRACE(name);
        const QString file = Backup(QString::fromUtf8(name));
        QString refusal;
        try {
            Run(QStringLiteral("BACKUP DATABASE acc TO DISK ='%1' with init").arg(file));
        } catch (const EOleException& e) {
            refusal = e.Message();
        }
        EXPECT_TRUE(refusal.contains(QStringLiteral("备份文件名"))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("请换一个备份文件名"))) << refusal.toStdString();
        EXPECT_TRUE(chinese(refusal, QDir::toNativeSeparators(file))) << refusal.toStdString();
        EXPECT_FALSE(QFile::exists(file));
    }
    const QByteArray good = Read(Backup(QStringLiteral("good")));
    QByteArray stopped = good;   // as a writer stopped before its last write leaves it
    setHeaderField(stopped, 68, 0x44505855);
    for (const char* name : {"月末.part", "x.bak.part", "x.part-wal"}) Write(Backup(QString::fromUtf8(name)), good);
    Write(Backup(QStringLiteral("stopped.part")), stopped);
    Write(Backup(QStringLiteral("stopped.part-wal")), QByteArray("x"));
    Run(QStringLiteral("BACKUP DATABASE acc TO DISK ='%1' with init").arg(Backup(QStringLiteral("friday"))));
    sqlitedb::RemoveLeftovers(Backup(QString()), sqlitedb::UnfinishedBackupSuffix());   // as at the next start
    const QStringList left = QDir(Backup(QString())).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{"friday", "good", "x.bak.part", "x.part-wal", QStringLiteral("月末.part")}));
    EXPECT_EQ(Read(Backup(QStringLiteral("月末.part"))), good);
}

namespace {

// The data source of the other program (another workstation) in account set acc: this test
// program started once more (logcopy::Program), as EngineRestoreWholeProgram.Run, in the data
// folder it is given (none on the server).
constexpr const char* kOtherSource = "DPX_RESTORE_OTHER_SOURCE";

// Starts the other program on the data source and folder.
std::unique_ptr<logcopy::Program> OtherProgram(const QString& source, const QString& dataFolder)
{
    qputenv(kOtherSource, source.toUtf8());
    auto p = std::make_unique<logcopy::Program>(dataFolder, QString(), "EngineRestoreWholeProgram.Run");
    qunsetenv(kOtherSource);
    return p;
}

} // namespace

TEST(EngineRestoreWholeProgram, Run)
{
    const QString source = qEnvironmentVariable(kOtherSource);
    if (source.isEmpty()) GTEST_SKIP() << "runs as the other program of EngineRestoreWhole";
    const std::unique_ptr<DbEngine> engine = OpenDbEngine(source, 5, qEnvironmentVariable(logcopy::kFolderEnv));
    engine->UseDatabase(QStringLiteral("acc"));
    std::cout << "> open" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        QString answer = QStringLiteral("done");
        try {
            DbResult r;
            engine->Execute(QString::fromStdString(line), r);
        } catch (const EOleException& e) {
            answer = e.Message().simplified();
        }
        std::cout << "> " << answer.toStdString() << std::endl;
    }
}

// Another program in the set holds the restore off, and works on in the set as it was; this
// program's own connections, in the set or not, do not.
TEST_F(EngineRestoreWhole, ARestoreWaitsUntilNoOtherProgramHasTheSetOpen)
{
    const QString file = Backup(QStringLiteral("good"));
    auto own = OpenClient();   // this program's second connection, in the set
    DbResult r;
    own->Execute(QStringLiteral("Use acc"), r);
    {
        const auto other = OtherProgram(ClientSource(), m_prefix.isEmpty() ? DataFolder() : QString());
        ASSERT_TRUE(other->Opened());
        const QString refusal = Refusal(file);
        EXPECT_TRUE(refusal.contains(QStringLiteral("因为数据库正在使用，所以无法获得对帐套数据库“acc”的独占访问权"))) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(QStringLiteral("另有 1 个程序"))) << refusal.toStdString();
        EXPECT_TRUE(chinese(refusal, file)) << refusal.toStdString();
        // The other program works on in the set as it was.
        EXPECT_EQ(other->Ask(QByteArrayLiteral("insert into ibmaster (fid, billnum, bdate) values (2, N'入库 11-2', '2024/1/5')")),
                  QStringLiteral("done"));
        EXPECT_EQ(Bills(), QStringLiteral("2|2"));
    }
    // Alone, even from inside the set: this program's own use of it is no other's.
    Run(QStringLiteral("Use acc"));
    Run(QStringLiteral("RESTORE DATABASE acc FROM DISK ='%1' with file=1,replace").arg(file));
    EXPECT_EQ(Bills(), QStringLiteral("300|300"));
}

// The restore looks for other programs twice: before it starts, and once the backup is read,
// just before it replaces the set. A program that opens the set in between (here: exactly
// there) holds the restore off; the set stays as it was and the program works on in it.
TEST_F(EngineRestoreWhole, AProgramThatOpensTheSetWhileTheBackupIsReadHoldsTheRestoreOff)
{
    const QString file = Backup(QStringLiteral("good"));
    std::unique_ptr<logcopy::Program> other;
    QStringList between;
    DbEngineBase::BetweenRestoreLooks = [&](const QString& name) {
        between << name;
        other = OtherProgram(ClientSource(), m_prefix.isEmpty() ? DataFolder() : QString());
    };
    const QString refusal = Refusal(file);
    DbEngineBase::BetweenRestoreLooks = nullptr;
    ASSERT_EQ(between, QStringList{QStringLiteral("acc")});
    ASSERT_TRUE(other && other->Opened());
    EXPECT_TRUE(refusal.contains(QStringLiteral("因为数据库正在使用，所以无法获得对帐套数据库“acc”的独占访问权"))) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QStringLiteral("另有 1 个程序"))) << refusal.toStdString();
    // The set is the one the other program opened: its next bill is kept.
    EXPECT_EQ(Bills().toStdString(), "1|1");
    EXPECT_EQ(other->Ask(QByteArrayLiteral("insert into ibmaster (fid, billnum, bdate) values (2, N'入库 11-2', '2024/1/5')"))
                  .toStdString(),
              "done");
    EXPECT_EQ(Bills().toStdString(), "2|2");
    other.reset();
    // Alone again, the restore goes through.
    EXPECT_EQ(Refusal(file).toStdString(), "");
    EXPECT_EQ(Bills().toStdString(), "300|300");
}
