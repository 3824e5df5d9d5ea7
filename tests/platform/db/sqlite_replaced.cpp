// An account set's file removed, or another file renamed over it (as a person restoring a copy by
// hand does), while the program has it open: the program still has the old file open, and what
// it wrote there nobody would read again. The next write is refused with the reason in Chinese
// and the program asks to be started again; a commit made while the file was replaced is not
// reported saved. Started again, the program writes the file now under the name.
#include "platform/db/sqlite/NameWatch.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/rtl/Exceptions.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

using sqlitedb::SqliteEngine;

namespace {

QString Write(SqliteEngine& e, const QString& sql)
{
    try {
        DbResult r;
        e.Execute(sql, r);
        return QStringLiteral("saved");
    } catch (const ENotDurable& x) {
        return x.Message();
    } catch (const EOleException& x) {
        return QStringLiteral("not the refusal: ") + x.Message();
    }
}

int Rows(SqliteEngine& e)
{
    DbResult r;
    e.Execute(QStringLiteral("select count(*) from t"), r);
    return r.rows.value(0).value(0).ToInt();
}

// The program learns of a change to the names from the system, and looks at the file itself
// where the system cannot tell (watched false).
void TheNextWriteIsRefused(bool watched)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString top = dir.path() + QStringLiteral("/top");
    const QString above = dir.path() + QStringLiteral("/moved");
    const QString folder = top + QStringLiteral("/Database");
    const struct {
        const char* what;
        bool renamedOver;      // else removed
        bool inTransaction;    // the file replaced between a transaction's write and its commit
        bool folderAbove;      // the folder above the account set's folder renamed (put back after)
    } cases[] = {
        {"a copy renamed over it", true, false, false},
        {"a copy renamed over it during a transaction", true, true, false},
        {"removed", false, false, false},
        {"the folder above renamed", false, false, true},
    };
    sqlitedb::NameWatch::Available(watched);
    const std::shared_ptr<void> restore(nullptr, [](void*) { sqlitedb::NameWatch::Available(true); });
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("acct%1").arg(++n);
        const QString file = folder + u'/' + name + QStringLiteral("_data.mdf");
        auto engine = std::make_unique<SqliteEngine>(folder, 1);
        DbResult r;
        engine->Execute(QStringLiteral("create database %1").arg(name), r);
        engine->UseDatabase(name);
        ASSERT_EQ(Write(*engine, QStringLiteral("create table t (k int)")), QStringLiteral("saved"));
        ASSERT_EQ(Write(*engine, QStringLiteral("insert into t (k) values (1)")), QStringLiteral("saved"));
        // The copy a person restores: the file as it is on disk now, with everything the log held.
        sqlite3* other = SqliteEngine::OpenFile(file, 1000, false);
        ASSERT_EQ(sqlite3_wal_checkpoint_v2(other, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
        const QString copy = file + QStringLiteral(".copy");
        ASSERT_TRUE(QFile::copy(file, copy));
        const std::function<void()> replace = [&] {
            if (c.folderAbove) ASSERT_TRUE(QDir().rename(top, above));
            else if (c.renamedOver) ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(file).constData()), 0);
            else ASSERT_TRUE(QFile::remove(file));
        };
        QString outcome;
        if (c.inTransaction) {
            engine->BeginTransaction();
            ASSERT_EQ(Write(*engine, QStringLiteral("insert into t (k) values (2)")), QStringLiteral("saved"));
            replace();
            try {
                engine->CommitTransaction();
                outcome = QStringLiteral("saved");
            } catch (const ENotDurable& x) {
                outcome = x.Message();
            }
            EXPECT_TRUE(outcome.contains(QStringLiteral("在这次保存期间被移走或被另一个文件替换"))) << outcome.toStdString();
        } else {
            replace();
        }
        outcome = Write(*engine, QStringLiteral("insert into t (k) values (3)"));
        EXPECT_TRUE(outcome.contains(QStringLiteral("已被移走或被另一个文件替换"))) << outcome.toStdString();
        EXPECT_TRUE(outcome.contains(QStringLiteral("重新启动"))) << outcome.toStdString();
        EXPECT_FALSE(engine->InTransaction());
        if (c.folderAbove) { ASSERT_TRUE(QDir().rename(above, top)); }
        if (!c.renamedOver) continue;
        // Started again: the file under the name, as it was copied (without what the program
        // wrote into the file it had open), takes writes.
        engine.reset();
        engine = std::make_unique<SqliteEngine>(folder, 1);
        engine->UseDatabase(name);
        EXPECT_EQ(Rows(*engine), 1);
        EXPECT_EQ(Write(*engine, QStringLiteral("insert into t (k) values (4)")), QStringLiteral("saved"));
        EXPECT_EQ(Rows(*engine), 2);
    }
}

} // namespace

TEST(SqliteReplacedFile, TheNextWriteToAnAccountSetWhoseFileWasReplacedIsRefused) { TheNextWriteIsRefused(true); }

TEST(SqliteReplacedFile, RefusedTooWhereTheSystemDoesNotTellOfChangesToNames) { TheNextWriteIsRefused(false); }
