// Backups and restores whose files come as values apart from the statement's text, as the data
// module sends them: each file reaches the engine exactly as it is named, whatever characters it
// holds, and the statement does what the same statement with the files written in does.
#include "engine_support.h"
#include "testmain/awkwardfiles.h"
#include "platform/db/Statement.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/sqlite/testfs/Probes.h"
#include "platform/db/tsql/Translator.h"
#include <QDir>
#include <QFile>

namespace {

const QString kBackupText = QStringLiteral("BACKUP DATABASE acc TO DISK =? with init");
const QString kRestoreText =
    QStringLiteral("use Master ALTER DATABASE acc set offline with rollback immediate  RESTORE DATABASE acc FROM DISK =? "
                   "with file=1,replace  alter database acc set online with rollback immediate  Use acc");

} // namespace

class EngineBoundFiles : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;   // no engine to work on
        MakeTemplate();
        CreateDatabase(QStringLiteral("acc"), MiniSchema() << QStringLiteral("insert into msrglist (mid, qty, cost) values (1, 1, 0)")
                                                           << QStringLiteral("Use Master"));
        ASSERT_TRUE(QDir().mkpath(Folder() + QStringLiteral("/backdata")));
    }
    QString Backdata(const QString& name) const { return Folder() + QStringLiteral("/backdata/") + name; }
    void Bound(const DbStatement& s)
    {
        DbResult r;
        ExecuteStatement(*engine, s, r);
    }
    // The quantity of material 1 in database db: the mark each case leaves before its backup.
    QString Mark(const QString& db = QStringLiteral("acc"))
    {
        const QString was = engine->CurrentDatabase();
        Run(QStringLiteral("Use ") + db);
        const QString q = Rows(QStringLiteral("select qty from msrglist where mid=1")).join(u';');
        Run(QStringLiteral("Use ") + was);
        return q;
    }
    void SetMark(int qty)
    {
        Run(QStringLiteral("Use acc"));
        Run(QStringLiteral("update msrglist set qty=%1 where mid=1").arg(qty));
        Run(QStringLiteral("Use Master"));
    }
    // The account-set dialog's creation from backup file into database db, its files given apart.
    static DbStatement CreateFrom(const QString& db, const QString& file, const QString& folder)
    {
        return DbStatement(QStringLiteral("Use Master  RESTORE DATABASE %1 FROM DISK =? with file=1,replace,MOVE ? TO ?,MOVE ? TO ?").arg(db),
                           {Variant(file), Variant(QStringLiteral("materialdb_data")), Variant(folder + db + QStringLiteral("_data.mdf")),
                            Variant(QStringLiteral("materialdB_Log")), Variant(folder + db + QStringLiteral("_log.ldf"))});
    }
};

// Backed up and restored with the file bound, the set comes back; the same file restores with
// the statement written out too, and a backup written out restores bound.
TEST_F(EngineBoundFiles, AwkwardFileNamesRoundTrip)
{
    int mark = 10;
    for (const QString& name : dpxtest::awkwardFileNames()) {
        SCOPED_TRACE(name.toStdString());
        const QString file = Backdata(name);
        SetMark(++mark);
        Bound(DbStatement(kBackupText, {Variant(file)}));
        ASSERT_TRUE(QFileInfo(file).isFile());
        SetMark(0);
        Bound(DbStatement(kRestoreText, {Variant(file)}));
        EXPECT_EQ(engine->CurrentDatabase(), QStringLiteral("acc"));
        EXPECT_EQ(Mark(), QString::number(mark));
        Run(QStringLiteral("Use Master"));
        // The same statements with the file written in.
        SetMark(0);
        Run(DbStatement(kRestoreText, {Variant(file)}).display());
        EXPECT_EQ(Mark(), QString::number(mark));
        Run(QStringLiteral("Use Master"));
        SetMark(++mark);
        ASSERT_TRUE(QFile::remove(file));
        Run(DbStatement(kBackupText, {Variant(file)}).display());
        ASSERT_TRUE(QFileInfo(file).isFile());
        SetMark(0);
        Bound(DbStatement(kRestoreText, {Variant(file)}));
        EXPECT_EQ(Mark(), QString::number(mark));
        Run(QStringLiteral("Use Master"));
    }
    // Nothing was written under any other name.
    EXPECT_EQ(QDir(Folder() + QStringLiteral("/backdata")).entryList(QDir::Files | QDir::Hidden).size(), dpxtest::awkwardFileNames().size());
}

// A new database restored from a template whose files, and the files it moves to, are bound:
// the folders may hold the same characters.
TEST_F(EngineBoundFiles, ACreationsFilesAreBound)
{
    const QString folder = Folder() + QStringLiteral("/程序 it's; -- N'x/");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("dpxdata")));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("Database")));
    SetMark(77);
    const QString file = folder + QStringLiteral("dpxdata/materialdb");
    Bound(DbStatement(kBackupText, {Variant(file)}));
    // Backslashes, as the program composes the paths, are read as folder separators.
    Bound(CreateFrom(QStringLiteral("made"), QDir::toNativeSeparators(file).replace(u'/', u'\\'), folder + QStringLiteral("Database\\")));
    EXPECT_EQ(Mark(QStringLiteral("made")), QStringLiteral("77"));
    if (m_prefix.isEmpty()) {   // the embedded engine's file; a server keeps its own files
        EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Database/made_data.mdf")));
    }
}

// The same batch with its files bound and with them written in is the same statement to the
// translation: the same kinds, names, files and options.
TEST_F(EngineBoundFiles, TheTranslationTakesAMarkWhereItTakesAFile)
{
    const QString file = QStringLiteral("C:\\prog\\backdata\\it's -- 帐套; N'x");
    const QVector<DbStatement> cases = {
        DbStatement(kBackupText, {Variant(file)}),
        DbStatement(kRestoreText, {Variant(file)}),
        CreateFrom(QStringLiteral("acct"), file, QStringLiteral("/opt/prog\\Database\\")),
        DbStatement(QStringLiteral("RESTORE DATABASE acc FROM DISK = ? WITH REPLACE, MOVE 'materialdb_data' TO ?"),
                    {Variant(file), Variant(file + QStringLiteral(".mdf"))}),
    };
    for (const DbStatement& s : cases) {
        SCOPED_TRACE(s.display().toStdString());
        QStringList texts;
        for (const Variant& v : s.values) texts << v.AsStringRaw();
        const tsql::Batch bound = tsql::TranslateBatch(s.text, texts, true, tsql::Target::Embedded);
        const tsql::Batch written = tsql::TranslateBatch(s.display(), true, tsql::Target::Embedded);
        ASSERT_EQ(bound.size(), written.size());
        int marks = 0;
        for (qsizetype i = 0; i < bound.size(); ++i) {
            EXPECT_EQ(int(bound[i].kind), int(written[i].kind)) << i;
            EXPECT_EQ(bound[i].name, written[i].name) << i;
            EXPECT_EQ(bound[i].path, written[i].path) << i;
            EXPECT_EQ(bound[i].dataFile, written[i].dataFile) << i;
            EXPECT_EQ(bound[i].replace, written[i].replace) << i;
            EXPECT_EQ(written[i].marks, 0) << i;
            marks += bound[i].marks;
        }
        EXPECT_EQ(marks, s.values.size());
    }
    // A mark where the statement takes a name is no file: the name stays as it is written.
    const tsql::Batch named = tsql::TranslateBatch(QStringLiteral("BACKUP DATABASE ? TO DISK =? with init"),
                                                   {QStringLiteral("acc"), file}, true, tsql::Target::Embedded);
    ASSERT_EQ(named.size(), 1);
    EXPECT_EQ(named[0].marks, 1);
    EXPECT_EQ(named[0].path, tsql::LocalPath(file));
}

// Statements that name a disk in a text or a name, their values all texts, back nothing up: each
// answers with its values bound as its text with them written in does, rows and refusal, and
// leaves the same rows, the first time and again with other texts.
TEST_F(EngineBoundFiles, AStatementThatNamesADiskIsNoBackup)
{
    Run(QStringLiteral("Use acc"));
    Run(QStringLiteral("CREATE TABLE [dbo].[disks] ([disk] [varchar] (40) NULL, [label] [varchar] (40) NULL, [d] [datetime] NULL)"));
    Run(QStringLiteral("insert into disks (disk, label) values ('to disk', 'a')"));
    const auto text = [](const char* s) { return Variant(QString::fromUtf8(s)); };
    const QVector<DbStatement> cases = {
        DbStatement(QStringLiteral("insert into disks (disk, label) values (?, ?)"), {text("TO DISK ="), text("backup database acc to disk = 'x'")}),
        DbStatement(QStringLiteral("insert into disks (disk, label) values ('to disk', ?)"), {text("it's")}),
        DbStatement(QStringLiteral("update disks set label = ? where disk = 'to disk' and label <> 'disk?'"), {text("DISK?")}),
        DbStatement(QStringLiteral("select label from disks where disk = ? or label = 'disk?' order by label"), {text("TO DISK =")}),
        DbStatement(QStringLiteral("select count(*) from disks where disk like ? and [disk] <> ?"), {text("%disk%"), text("x")}),
        DbStatement(QStringLiteral("select label from disks where d = ? and disk = ?"), {text("2024-02-30"), text("to disk")}),
        DbStatement(QStringLiteral("update disks set d = ? where disk = ?"), {text("1 disk"), text("to disk")}),
        DbStatement(QStringLiteral("delete from disks where label = ? or disk = 'RESTORE DATABASE acc FROM DISK = ?'"), {text("it's")}),
    };
    const auto table = [this] { return Rows(QStringLiteral("select disk, label, d from disks order by disk, label")).join(u'\n'); };
    for (int round = 0; round < 2; ++round)
        for (const DbStatement& s : cases) {
            SCOPED_TRACE(s.display().toStdString());
            engine->BeginTransaction();
            const QString bound = BoundOutcome(s), boundRows = table();
            engine->RollbackTransaction();
            engine->BeginTransaction();
            const QString written = Outcome(s.display()), writtenRows = table();
            engine->RollbackTransaction();
            EXPECT_EQ(bound.toStdString(), written.toStdString());
            EXPECT_EQ(boundRows.toStdString(), writtenRows.toStdString());
            EXPECT_EQ(engine->CurrentDatabase(), QStringLiteral("acc"));
            Outcome(s.display());
        }
}

// What the written-in statement is refused with, the bound one is refused with, and neither
// changes anything: values that are no text, a mark for a name, a value short, a missing file,
// a missing folder, a file that is no backup.
TEST_F(EngineBoundFiles, RefusalsAreTheWrittenStatements)
{
    SetMark(5);
    QFile notes(Backdata(QStringLiteral("notes; it's")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("no backup at all");
    notes.close();
    const QVector<DbStatement> cases = {
        DbStatement(kBackupText, {Variant(42)}),
        DbStatement(kBackupText, {Variant::Null()}),
        DbStatement(kBackupText, {Variant(1.5)}),
        DbStatement(QStringLiteral("BACKUP DATABASE ? TO DISK =? with init"), {Variant(QStringLiteral("acc")), Variant(Backdata(QStringLiteral("x")))}),
        DbStatement(QStringLiteral("Use ? BACKUP DATABASE acc TO DISK =? with init"), {Variant(QStringLiteral("acc")), Variant(Backdata(QStringLiteral("x")))}),
        DbStatement(QStringLiteral("Use Master  RESTORE DATABASE nb FROM DISK =? with file=1,replace,MOVE ? TO ?"),
                    {Variant(Backdata(QStringLiteral("nosuch 'one'"))), Variant(QStringLiteral("materialdb_data"))}),
        DbStatement(kBackupText, {Variant(Folder() + QStringLiteral("/no such folder/it's"))}),
        DbStatement(kRestoreText, {Variant(Backdata(QStringLiteral("nosuch 'one'")))}),
        DbStatement(kRestoreText, {Variant(Backdata(QStringLiteral("notes; it's")))}),
        DbStatement(kRestoreText, {Variant(Folder() + QStringLiteral("/backdata"))}),
        DbStatement(QStringLiteral("BACKUP DATABASE nosuch TO DISK =? with init"), {Variant(Backdata(QStringLiteral("y")))}),
    };
    for (const DbStatement& s : cases) {
        SCOPED_TRACE(s.display().toStdString());
        Run(QStringLiteral("Use Master"));
        const QString bound = BoundOutcome(s);
        EXPECT_TRUE(bound.startsWith(u'!')) << bound.toStdString();
        Run(QStringLiteral("Use Master"));
        EXPECT_EQ(bound.toStdString(), Outcome(s.display()).toStdString());
        EXPECT_EQ(Mark(), QStringLiteral("5"));
        EXPECT_FALSE(engine->DatabaseExists(QStringLiteral("nb")));
    }
    EXPECT_FALSE(QFile::exists(Backdata(QStringLiteral("x"))));
    EXPECT_FALSE(QFile::exists(Backdata(QStringLiteral("y"))));
}

// A bound backup reaches the embedded engine with its file apart: backups to ever new files add
// no statement text of their own to be translated, as the texts with the files written in would.
TEST_F(EngineBoundFiles, TheEmbeddedEngineTranslatesNoTextPerFile)
{
    if (!m_prefix.isEmpty()) GTEST_SKIP() << "the embedded engine's translations";
    auto& embedded = static_cast<sqlitedb::SqliteEngine&>(*engine);
    using sqlitedb::testfs::EngineProbe;
    Bound(DbStatement(kBackupText, {Variant(Backdata(QStringLiteral("first")))}));
    const quint64 before = EngineProbe::Translations(embedded);
    for (int i = 0; i < 5; ++i) Bound(DbStatement(kBackupText, {Variant(Backdata(QStringLiteral("次 %1 '").arg(i)))}));
    EXPECT_EQ(EngineProbe::Translations(embedded), before);
    Run(DbStatement(kBackupText, {Variant(Backdata(QStringLiteral("written")))}).display());
    EXPECT_EQ(EngineProbe::Translations(embedded), before + 1);
    EXPECT_TRUE(QFile::exists(Backdata(QStringLiteral("次 4 '"))));
}

// A long path, deep in folders named in Chinese, round-trips bound; one longer than the engine's
// file layer opens is refused as too long, bound and written in alike, and the set stays.
TEST_F(EngineBoundFiles, AVeryLongPath)
{
    const QString level = QStringLiteral("很长的文件夹名称 it's; -- N'") + QString(40, u'x');
    const QString name = QStringLiteral("/帐套备份 '一月'");
    QString folder = Folder() + QStringLiteral("/backdata");
    while (QFile::encodeName(folder + u'/' + level + name).size() < 470) folder += u'/' + level;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + name;
    SetMark(61);
    Bound(DbStatement(kBackupText, {Variant(file)}));
    SetMark(0);
    Bound(DbStatement(kRestoreText, {Variant(file)}));
    EXPECT_EQ(Mark(), QStringLiteral("61"));
    Run(QStringLiteral("Use Master"));
    const QString deeper = folder + u'/' + level + u'/' + level;
    ASSERT_TRUE(QDir().mkpath(deeper));
    ASSERT_TRUE(QFile::copy(file, deeper + name));
    for (const DbStatement& tooLong : {DbStatement(kBackupText, {Variant(deeper + QStringLiteral("/帐套备份"))}),
                                       DbStatement(kRestoreText, {Variant(deeper + name)})}) {
        SCOPED_TRACE(tooLong.text.toStdString());
        SetMark(62);
        const QString bound = BoundOutcome(tooLong);
        EXPECT_TRUE(bound.contains(QStringLiteral("的路径太长"))) << bound.toStdString();
        Run(QStringLiteral("Use Master"));
        EXPECT_EQ(bound.toStdString(), Outcome(tooLong.display()).toStdString());
        EXPECT_EQ(Mark(), QStringLiteral("62"));
    }
    EXPECT_FALSE(QFile::exists(deeper + QStringLiteral("/帐套备份")));
}
