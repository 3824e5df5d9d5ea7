// What the system tells of a file's name: quiet while nothing happened to the file's name or the
// folders on its path, and never quiet where it cannot tell.
#include "platform/db/sqlite/NameWatch.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using sqlitedb::NameWatch;

namespace {

std::string Path(const QString& p) { return QFile::encodeName(p).toStdString(); }

void Touch(const QString& p, int bytes = 8)
{
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
}

// A watch found quiet: seen after a look.
void Settle(NameWatch& w)
{
    w.Quiet();
    w.Seen(w.Mark());
    ASSERT_TRUE(w.Quiet());
}

} // namespace

TEST(NameWatch, TellsOfWhatChangesWhatTheNameNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/a");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/f");
    const struct {
        const char* what;
        bool self;
        bool quiet;
        std::function<void()> change;
    } cases[] = {
        {"another file renamed over it", false, false, [&] {
             Touch(file + QStringLiteral(".new"));
             ASSERT_EQ(std::rename(Path(file + QStringLiteral(".new")).c_str(), Path(file).c_str()), 0);
         }},
        {"removed", false, false, [&] { ASSERT_TRUE(QFile::remove(file)); }},
        {"its folder renamed", false, false, [&] { ASSERT_TRUE(QDir().rename(folder, folder + QStringLiteral("x"))); }},
        {"the folder above renamed", false, false,
         [&] { ASSERT_TRUE(QDir().rename(dir.path(), dir.path() + QStringLiteral("x"))); }},
        {"cut short, watched itself", true, false, [&] { ASSERT_EQ(::truncate(Path(file).c_str(), 1), 0); }},
        {"cut short, its name watched alone", false, true, [&] { ASSERT_EQ(::truncate(Path(file).c_str(), 1), 0); }},
        {"another file made and removed in its folder", true, true, [&] {
             Touch(file + QStringLiteral("-wal"));
             ASSERT_TRUE(QFile::remove(file + QStringLiteral("-wal")));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Touch(file);
        NameWatch w;
        EXPECT_FALSE(w.Quiet());   // nothing seen yet
        w.Watch(Path(file), c.self);
        ASSERT_TRUE(w.Watched());
        EXPECT_FALSE(w.Quiet());
        Settle(w);
        c.change();
        EXPECT_EQ(w.Quiet(), c.quiet);
        // Put back as it was.
        QDir().rename(dir.path() + QStringLiteral("x"), dir.path());
        QDir().rename(folder + QStringLiteral("x"), folder);
    }
}

TEST(NameWatch, NeverQuietWhereTheSystemCannotTell)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + QStringLiteral("/f");
    Touch(file);
    ASSERT_TRUE(QFile::link(dir.path(), dir.path() + QStringLiteral("/link")));
    for (const QString& unwatched : {QStringLiteral("f"), dir.path() + QStringLiteral("/link/f"), dir.path() + QStringLiteral("/./f")}) {
        NameWatch w;
        w.Watch(Path(unwatched));
        EXPECT_FALSE(w.Watched()) << unwatched.toStdString();
        w.Seen(w.Mark());
        EXPECT_FALSE(w.Quiet());
    }
    // Watches turned off: those made before are never quiet, and no new one is made.
    NameWatch w;
    w.Watch(Path(file));
    Settle(w);
    NameWatch::Available(false);
    const std::shared_ptr<void> restore(nullptr, [](void*) { NameWatch::Available(true); });
    EXPECT_FALSE(w.Quiet());
    NameWatch late;
    late.Watch(Path(file));
    EXPECT_FALSE(late.Watched());
}

// A file watched in a folder of its own, found quiet.
struct WatchedFile : ::testing::Test {
    QTemporaryDir dir;
    QString file = dir.path() + QStringLiteral("/f");
    NameWatch w;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Touch(file);
        w.Watch(Path(file));
        Settle(w);
    }
};

TEST_F(WatchedFile, OneReadForTheLooksOfAGlanceAndAnotherAfterAnew)
{
    const NameWatch::Glance glance;
    EXPECT_TRUE(w.Quiet());
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(w.Quiet());   // the read of this glance was made before
    NameWatch::Anew();
    EXPECT_FALSE(w.Quiet());
}

TEST_F(WatchedFile, AForkedChildLeavesTheParentsEventsToIt)
{
    const std::string path = Path(file);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child removes the file and asks: it cannot tell, and takes nothing from the parent.
        const bool removed = ::unlink(path.c_str()) == 0;
        ::_exit(removed && !w.Quiet() ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(w.Quiet());
}
