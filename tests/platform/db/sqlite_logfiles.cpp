// The embedded engine's log files: the frames a commit gathers are in the file when the commit
// returns, and what is not committed never shows.
#include "platform/db/sqlite/SqliteEngine.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <utility>

namespace sqlite_logfiles_test {

struct Db {
    sqlite3* db = nullptr;
    Db() = default;
    Db(Db&& o) noexcept : db(std::exchange(o.db, nullptr)) {}
    Db& operator=(Db&&) = delete;
    ~Db() { sqlite3_close(db); }
    void exec(const char* sql) const { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db); }
    long long value(const char* sql) const
    {
        sqlite3_stmt* st = nullptr;
        long long v = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            v = sqlite3_column_int64(st, 0);
        } else {
            ADD_FAILURE() << sqlite3_errmsg(db);
        }
        sqlite3_finalize(st);
        return v;
    }
};

// A connection through SQLite's own file layer, which reads the log from the file.
Db plain(const QString& file)
{
    Db d;
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &d.db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    return d;
}

class SqliteLogFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        writer.db = sqlitedb::SqliteEngine::OpenFile(file(), 5000, true);
        writer.exec("create table t (id integer primary key, pad text)");
    }
    QString file() const { return m_dir.path() + QStringLiteral("/a.db"); }
    // The database as its files hold it now, as another process would find it after this one
    // ended without closing anything: the rows of the copy.
    long long rowsOfCopy(const char* name)
    {
        const QString copy = m_dir.path() + u'/' + QLatin1String(name) + QStringLiteral(".db");
        for (const char* suffix : {"", "-wal"})
            if (QFile::exists(file() + QLatin1String(suffix))) {
                EXPECT_TRUE(QFile::copy(file() + QLatin1String(suffix), copy + QLatin1String(suffix)));
            }
        const Db d = plain(copy);
        EXPECT_EQ(d.value("select count(*) from pragma_integrity_check where integrity_check <> 'ok'"), 0);
        return d.value("select count(*) from t");
    }
    // Rows of about a kilobyte each, so that a few pages hold them.
    void insert(int rows) const
    {
        const QByteArray sql = "insert into t (pad) select printf('%.1000d', x) from (with recursive c(x) as "
                               "(select 1 union all select x + 1 from c where x < " + QByteArray::number(rows) + ") select x from c)";
        writer.exec(sql.constData());
    }

    QTemporaryDir m_dir;
    Db writer;
};

} // namespace sqlite_logfiles_test
using namespace sqlite_logfiles_test;

TEST_F(SqliteLogFiles, ACommitIsInTheFileWhenItReturns)
{
    const Db reader = plain(file());
    // A row, a commit of several MiB (written in pieces), and a transaction larger than the
    // page cache, whose pages go to the log before its commit; then the log starts again from
    // its beginning after a checkpoint, and once more.
    struct Step { int rows; bool spill; bool restart; };
    const Step steps[] = {{1, false, false}, {5000, false, false}, {800, true, false}, {3, false, true}, {700, true, true}};
    long long total = 0;
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(n);
        if (s.restart) writer.exec("PRAGMA wal_checkpoint(RESTART)");
        writer.exec(s.spill ? "PRAGMA cache_size=10" : "PRAGMA cache_size=-2000");
        writer.exec("begin");
        insert(s.rows);
        writer.exec("commit");
        total += s.rows;
        EXPECT_EQ(reader.value("select count(*) from t"), total);
        EXPECT_EQ(rowsOfCopy(QByteArray("copy" + QByteArray::number(n++)).constData()), total);
    }
}

TEST_F(SqliteLogFiles, WhatIsNotCommittedNeverShows)
{
    insert(10);
    const Db reader = plain(file());
    writer.exec("PRAGMA cache_size=10");
    // Larger than the cache: its pages reach the log before the transaction ends.
    writer.exec("begin");
    insert(600);
    EXPECT_EQ(reader.value("select count(*) from t"), 10);
    EXPECT_EQ(rowsOfCopy("during"), 10);
    writer.exec("rollback");
    EXPECT_EQ(reader.value("select count(*) from t"), 10);
    // The next transaction writes over the frames of the one rolled back.
    writer.exec("begin");
    insert(5);
    writer.exec("commit");
    EXPECT_EQ(reader.value("select count(*) from t"), 15);
    EXPECT_EQ(rowsOfCopy("after"), 15);
    EXPECT_EQ(writer.value("select count(*) from pragma_integrity_check where integrity_check <> 'ok'"), 0);
}
