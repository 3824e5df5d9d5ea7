// A program saves rows into an account set and is killed: its log is left beside the set's file,
// holding the rows. Opened again as it was, the set gives back every row the program was told
// saved. With a copy of another set put under the set's name meanwhile (written over the file,
// or renamed onto it), the log is not read into the copy: the set opens with the copy's rows
// alone, whole and not taken for damaged; the log is set aside under a name of its own, the clerk
// is told where, and the set's old file with that log gives the rows back. While a live program
// still holds the log, the copy is not opened at all. A log of an earlier release, without the
// record of its file, is read as before.
#include "platform/db/sqlite/LogOwner.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MessageSink.h"
#include "child_program.h"
#include "set_files_support.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using sqlitedb::SqliteEngine;

namespace foreignlog {

// The program that saves rows into table u of account set acct, in a process of its own (the
// second program of the moved-file tests): answers "save <from> <count>" with "@saved" (or
// "@refused" and the message).
std::unique_ptr<QProcess> SavingProgram(const QString& folder)
{
    return childprogram::Start(QStringLiteral("MovedFileSecondProgram.Run"), "DPX_MOVED_FILE_PROGRAM", folder);
}

int CountOf(SqliteEngine& e, const char* table)
{
    DbResult r;
    e.Execute(QStringLiteral("select count(*) from %1").arg(QLatin1String(table)), r);
    return r.rows.value(0).value(0).ToString().toInt();
}

// Writes the bytes of from over the file at to, in place (as a copy onto an existing file does),
// or puts a copy of from under the name to by renaming it there.
bool PutCopy(const QString& from, const QString& to, bool inPlace)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = in.readAll();
    const QString target = inPlace ? to : to + QStringLiteral(".copying");
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()) return false;
    out.close();
    return inPlace || std::rename(QFile::encodeName(target).constData(), QFile::encodeName(to).constData()) == 0;
}

QStringList SetAside(const QString& file)
{
    const QFileInfo info(file);
    QStringList out;
    for (const QString& name :
         info.dir().entryList({info.fileName() + QStringLiteral("-wal") + sqlitedb::ForeignLogMark() + u'*'}, QDir::Files))
        out << info.dir().filePath(name);
    return out;
}

} // namespace foreignlog

TEST(ForeignLog, ALogIsReadOnlyIntoTheFileItWasWrittenFor)
{
    enum class Then { ReopenedAsItWas, CopyWrittenOver, CopyRenamedOnto, RecordOfEarlierRelease, CopyWhileTheProgramLives };
    const struct {
        const char* what;
        Then then;
    } cases[] = {
        {"the same set opened again after the kill", Then::ReopenedAsItWas},
        {"another set's file copied over the set's file", Then::CopyWrittenOver},
        {"a copy of another set's file renamed onto the set's name", Then::CopyRenamedOnto},
        {"a log left by an earlier release, without the record of its file", Then::RecordOfEarlierRelease},
        {"another set's file copied over while the program still runs", Then::CopyWhileTheProgramLives},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = dir.path() + QStringLiteral("/Database");
        const QString file = folder + QStringLiteral("/acct_data.mdf");
        const QString otherFile = folder + QStringLiteral("/other_data.mdf");
        DbResult r;
        {
            // Two sets of one shape: acct with 10 rows in u, other with 7 rows in t and none in u.
            SqliteEngine e(folder, 5);
            for (const char* set : {"acct", "other"}) {
                e.Execute(QStringLiteral("create database %1").arg(QLatin1String(set)), r);
                e.UseDatabase(QLatin1String(set));
                e.Execute(QStringLiteral("create table t (k int primary key, pad varchar(250))"), r);
                e.Execute(QStringLiteral("create table u (k int primary key, pad varchar(250))"), r);
            }
            setfiles::Insert(e, 1, 7);
            e.UseDatabase(QStringLiteral("acct"));
            setfiles::Insert(e, 1, 10, "u");
        }
        // The program saves 100 rows, acknowledged, and is killed with them in its log.
        auto p = foreignlog::SavingProgram(folder);
        for (int i = 0; i < 5; ++i) ASSERT_EQ(childprogram::Ask(*p, QStringLiteral("save %1 20").arg(1001 + 20 * i).toUtf8().constData()), QByteArray("saved"));
        const int saved = 110;
        ASSERT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 32);
        const bool lives = c.then == Then::CopyWhileTheProgramLives;
        if (!lives) {
            p->kill();
            ASSERT_TRUE(p->waitForFinished(120000));
        }
        // The set's file as the program left it, for the rows' way back.
        const QString asLeft = dir.path() + QStringLiteral("/asleft_data.mdf");
        ASSERT_TRUE(QFile::copy(file, asLeft));
        const bool copied = c.then == Then::CopyWrittenOver || c.then == Then::CopyRenamedOnto || lives;
        if (copied) { ASSERT_TRUE(foreignlog::PutCopy(otherFile, file, c.then != Then::CopyRenamedOnto)); }
        if (c.then == Then::RecordOfEarlierRelease) QFile::remove(file + sqlitedb::LogRecordSuffix());

        // What the clerk is told of this set (notices of earlier work delivered first).
        QCoreApplication::processEvents();
        QStringList told;
        MessageSink::Set([&told, &folder](MsgKind, const QString& text, const QString&) {
            if (text.contains(QDir::toNativeSeparators(folder))) told << text;
            return true;
        });
        const std::shared_ptr<void> sink(nullptr, [](void*) { MessageSink::Set({}); });
        QString refused;
        int rows = -1, second = -1;
        try {
            SqliteEngine e(folder, 5);
            e.UseDatabase(QStringLiteral("acct"));
            rows = foreignlog::CountOf(e, "u");
            second = foreignlog::CountOf(e, "t");
        } catch (const EOleException& x) {
            refused = x.Message();
        }
        QCoreApplication::processEvents();

        if (lives) {
            // The log is the live program's: nothing is opened, nothing set aside.
            EXPECT_TRUE(refused.contains(QStringLiteral("还有程序在使用"))) << refused.toStdString();
            EXPECT_TRUE(foreignlog::SetAside(file).isEmpty());
            EXPECT_GT(QFileInfo(file + QStringLiteral("-wal")).size(), 32);
            p->kill();
            ASSERT_TRUE(p->waitForFinished(120000));
            continue;
        }
        EXPECT_TRUE(refused.isEmpty()) << refused.toStdString();
        if (!copied) {
            EXPECT_EQ(rows, saved);
            EXPECT_EQ(second, 0);
            EXPECT_TRUE(foreignlog::SetAside(file).isEmpty());
            EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
            EXPECT_EQ(setfiles::StateOf(file).check, QStringLiteral("ok"));
            continue;
        }
        // The copy as it was put there: none of the program's rows, whole.
        EXPECT_EQ(rows, 0);
        EXPECT_EQ(second, 7);
        EXPECT_EQ(setfiles::StateOf(file).check, QStringLiteral("ok"));
        const QStringList aside = foreignlog::SetAside(file);
        EXPECT_EQ(aside.size(), 1);
        EXPECT_EQ(told.size(), 1);
        if (aside.size() != 1 || told.size() != 1) continue;
        EXPECT_TRUE(told.first().contains(QDir::toNativeSeparators(aside.first()))) << told.first().toStdString();
        EXPECT_TRUE(told.first().contains(QStringLiteral("没有并入"))) << told.first().toStdString();
        EXPECT_FALSE(told.first().contains(QStringLiteral("损坏"))) << told.first().toStdString();
        // The set's old file with the log set aside: every row the program was told saved.
        ASSERT_TRUE(QFile::copy(aside.first(), asLeft + QStringLiteral("-wal")));
        const setfiles::FileState back = setfiles::StateOf(asLeft);
        EXPECT_EQ(back.check, QStringLiteral("ok"));
        EXPECT_EQ(back.second, saved);
        EXPECT_EQ(back.rows, 0);
    }
}
