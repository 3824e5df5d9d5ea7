// The embedded registry names the files of the account sets inside the program folder relative
// to it: a copy of the program folder works on its own copies, never on the original's files.
// Sets registered outside the program folder keep their absolute path, and a registry written
// with absolute paths only still opens its sets.
#include "engine_support.h"
#include "platform/db/sqlite/RegistryPaths.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

using sqlitedb::RegistryFile;
using sqlitedb::RegistryPath;

namespace {

// Copies every file under from into to, keeping the folder tree.
void copytree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        ASSERT_TRUE(QFile::copy(file, target)) << target.toStdString();
    }
}

// The registry's own text for database name, read straight from the master file.
QString storedpath(const QString& datafolder, const QString& name)
{
    sqlite3* db = nullptr;
    QString out;
    if (sqlite3_open_v2(QFile::encodeName(datafolder + QStringLiteral("/master_data.mdf")).constData(), &db,
                        SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = "select file from dpx_databases where name = '" + name.toUtf8() + "'";
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

void setstoredpath(const QString& datafolder, const QString& name, const QString& file)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(datafolder + QStringLiteral("/master_data.mdf")).constData(), &db), SQLITE_OK);
    const QByteArray sql = "update dpx_databases set file = '" + file.toUtf8() + "' where name = '" + name.toUtf8() + "'";
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

TEST(SqliteRegistryPaths, InsideTheProgramFolderRelativeElsewhereAbsolute)
{
    struct Case {
        const char* file;
        const char* stored;
    } const cases[] = {
        {"/opt/dpx/Database/acc_data.mdf", "acc_data.mdf"},
        {"/opt/dpx/Database/sub/acc_data.mdf", "sub/acc_data.mdf"},
        {"/opt/dpx/other/acc_data.mdf", "../other/acc_data.mdf"},
        {"/opt/dpx/Database/../Database/acc_data.mdf", "acc_data.mdf"},
        {"/opt/dpxcopy/acc_data.mdf", "/opt/dpxcopy/acc_data.mdf"},   // beside the folder, not in it
        {"/srv/books/acc_data.mdf", "/srv/books/acc_data.mdf"},
    };
    for (const Case& c : cases) {
        const QString stored = RegistryPath(QStringLiteral("/opt/dpx/Database"), QString::fromUtf8(c.file));
        EXPECT_EQ(stored, QString::fromUtf8(c.stored)) << c.file;
        EXPECT_EQ(RegistryFile(QStringLiteral("/opt/dpx/Database"), stored), QDir::cleanPath(QString::fromUtf8(c.file)))
            << c.file;
    }
    // A copy of the folder resolves the same text under its own data folder; an absolute text
    // (a registry of an earlier build) stays as it is.
    EXPECT_EQ(RegistryFile(QStringLiteral("/home/x/dpx2/Database"), QStringLiteral("acc_data.mdf")),
              QStringLiteral("/home/x/dpx2/Database/acc_data.mdf"));
    EXPECT_EQ(RegistryFile(QStringLiteral("/home/x/dpx2/Database"), QStringLiteral("/opt/dpx/Database/acc_data.mdf")),
              QStringLiteral("/opt/dpx/Database/acc_data.mdf"));
}

class SqliteRegistry : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        if (!m_prefix.isEmpty()) GTEST_SKIP() << "the embedded engine's registry";
        MakeTemplate();
        // One set made as the account-set dialog makes it (the template restored into the
        // program folder's Database), one by "create database".
        Run(QStringLiteral("RESTORE DATABASE acc FROM DISK ='%1/dpxdata/materialdb' with file=1,replace,"
                           "MOVE 'materialdb_data' TO '%2/acc_data.mdf',MOVE 'materialdB_Log' TO '%2/acc_log.ldf'")
                .arg(Folder(), DataFolder()));
        Run(QStringLiteral("Use acc"));
        Run(QStringLiteral("insert into msrglist (mid, qty, cost) values (1, 1, 10)"));
        CreateDatabase(QStringLiteral("made"), MiniSchema());
        Run(QStringLiteral("insert into msrglist (mid, qty, cost) values (1, 1, 10)"));
        Run(QStringLiteral("Use Master"));
    }
    // Writes qty of material 1 into set db through an engine on datafolder.
    static void Write(const QString& datafolder, const QString& db, int qty)
    {
        const std::unique_ptr<DbEngine> e = OpenDbEngine(QStringLiteral("\\sqlexpress"), 5, datafolder);
        DbResult r;
        e->Execute(QStringLiteral("Use ") + db, r);
        e->Execute(QStringLiteral("update msrglist set qty=%1 where mid=1").arg(qty), r);
    }
    static QString Qty(const QString& datafolder, const QString& db)
    {
        const std::unique_ptr<DbEngine> e = OpenDbEngine(QStringLiteral("\\sqlexpress"), 5, datafolder);
        DbResult r;
        e->Execute(QStringLiteral("Use ") + db, r);
        e->Execute(QStringLiteral("select qty from msrglist where mid=1"), r);
        return r.rows.isEmpty() ? QString() : r.rows.first().value(0).ToString();
    }
};

TEST_F(SqliteRegistry, ACopiedProgramFolderOpensItsOwnCopies)
{
    EXPECT_EQ(storedpath(DataFolder(), QStringLiteral("acc")), QStringLiteral("acc_data.mdf"));
    EXPECT_EQ(storedpath(DataFolder(), QStringLiteral("made")), QStringLiteral("made_data.mdf"));
    engine.reset();
    QTemporaryDir copy;
    ASSERT_TRUE(copy.isValid());
    copytree(Folder(), copy.path());
    const QString copydata = copy.path() + QStringLiteral("/Database");
    for (const char* db : {"acc", "made"}) {
        const QString name = QString::fromLatin1(db);
        Write(copydata, name, 7);
        EXPECT_EQ(Qty(copydata, name), QStringLiteral("7")) << db;
        EXPECT_EQ(Qty(DataFolder(), name), QStringLiteral("1")) << db;   // the original's books are untouched
    }
    // Dropping a set in the copy removes the copy's files only.
    {
        const std::unique_ptr<DbEngine> e = OpenDbEngine(QStringLiteral("\\sqlexpress"), 5, copydata);
        DbResult r;
        e->Execute(QStringLiteral("drop database made"), r);
    }
    EXPECT_FALSE(QFile::exists(copydata + QStringLiteral("/made_data.mdf")));
    EXPECT_TRUE(QFile::exists(DataFolder() + QStringLiteral("/made_data.mdf")));
    EXPECT_EQ(Qty(DataFolder(), QStringLiteral("made")), QStringLiteral("1"));
}

// A registry written with absolute paths only (an earlier build) opens its sets; the paths inside
// the program folder become relative when an engine opens it.
TEST_F(SqliteRegistry, ARegistryWithAbsolutePathsStillOpens)
{
    engine.reset();
    // As an earlier build wrote it.
    setstoredpath(DataFolder(), QStringLiteral("acc"), DataFolder() + QStringLiteral("/acc_data.mdf"));
    Write(DataFolder(), QStringLiteral("acc"), 5);
    EXPECT_EQ(Qty(DataFolder(), QStringLiteral("acc")), QStringLiteral("5"));
    // Opened by this build, the registry names the file relative to the folder from then on.
    EXPECT_EQ(storedpath(DataFolder(), QStringLiteral("acc")), QStringLiteral("acc_data.mdf"));
    // A restore over it keeps working on the same file.
    {
        const std::unique_ptr<DbEngine> e = OpenDbEngine(QStringLiteral("\\sqlexpress"), 5, DataFolder());
        DbResult r;
        e->Execute(QStringLiteral("BACKUP DATABASE acc TO DISK ='%1/acc.bak' with init").arg(Folder()), r);
        e->Execute(QStringLiteral("Use acc"), r);
        e->Execute(QStringLiteral("update msrglist set qty=9 where mid=1"), r);
        e->Execute(QStringLiteral("Use Master"), r);
        e->Execute(QStringLiteral("RESTORE DATABASE acc FROM DISK ='%1/acc.bak' with file=1,replace").arg(Folder()), r);
    }
    EXPECT_EQ(Qty(DataFolder(), QStringLiteral("acc")), QStringLiteral("5"));
}

TEST_F(SqliteRegistry, ASetOutsideTheProgramFolderKeepsItsAbsolutePath)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    Run(QStringLiteral("RESTORE DATABASE far FROM DISK ='%1/dpxdata/materialdb' with file=1,replace,"
                       "MOVE 'materialdb_data' TO '%2/far_data.mdf',MOVE 'materialdB_Log' TO '%2/far_log.ldf'")
            .arg(Folder(), elsewhere.path()));
    Run(QStringLiteral("Use far"));
    Run(QStringLiteral("insert into msrglist (mid, qty, cost) values (1, 1, 10)"));
    Run(QStringLiteral("Use Master"));
    EXPECT_EQ(storedpath(DataFolder(), QStringLiteral("far")), elsewhere.path() + QStringLiteral("/far_data.mdf"));
    engine.reset();
    Write(DataFolder(), QStringLiteral("far"), 3);
    EXPECT_EQ(Qty(DataFolder(), QStringLiteral("far")), QStringLiteral("3"));
}
