// The period close and the postings of other clients on the database server, each client its own
// process: a close started while a posting is under way waits for it, and a posting started
// while the close is under way waits for the close (and then finds its bill in a closed period).
// The clients stop at chosen statements until the test lets them go on; what waits for what is
// read from the server's lock table, without any timing.
#include "stock_fixture.h"
#include "platform/db/postgres/PgEngine.h"

#include <QThread>

using namespace stocktest;

namespace {

const char* const kClientVariable = "DPX_CLOSE_CLIENT";

// A client process of the test below, talking in lines: "ready" once logged in, then on "go"
// its work; at the statement it stops at it says where it stands and waits for a line before it
// goes on; at the end "outcome=...".
class Client {
public:
    Client(const QString& spec)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kClientVariable), spec);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=CloseClient.Work")});
    }
    ~Client()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(60000);
        }
    }

    // Waits until the client has said line; false when it ended first.
    bool said(const char* line)
    {
        const QString wanted = QString::fromLatin1(line) + u'\n';
        while (!m_output.contains(wanted)) {
            if (m_process.state() == QProcess::NotRunning && m_process.bytesAvailable() == 0)
                return false;
            if (!m_process.waitForReadyRead(120000) && m_process.state() == QProcess::NotRunning)
                return false;
            m_output += QString::fromUtf8(m_process.readAll());
        }
        return true;
    }
    bool hasSaid(const char* line)
    {
        m_output += QString::fromUtf8(m_process.readAll());
        return m_output.contains(QString::fromLatin1(line) + u'\n');
    }
    void tell(const char* line)
    {
        m_process.write(QByteArray(line) + '\n');
        m_process.waitForBytesWritten(60000);
    }
    // What it printed after "outcome=", once it has ended.
    QString outcome()
    {
        EXPECT_TRUE(m_process.waitForFinished(300000));
        m_output += QString::fromUtf8(m_process.readAll());
        EXPECT_EQ(m_process.exitCode(), 0) << m_output.toStdString();
        const int at = m_output.indexOf(QStringLiteral("outcome="));
        return at >= 0 ? m_output.mid(at + 8).section(u'\n', 0, 0) : m_output;
    }

private:
    QProcess m_process;
    QString m_output;
};

TDateTime day(const char* iso)
{
    return TDateTime(double(QDate(1899, 12, 30).daysTo(QDate::fromString(QString::fromLatin1(iso), Qt::ISODate))));
}

// Stops the client at the first statement that contains what: says where, waits for a line.
void stopat(TrmtDM& m, const QString& what, const char* where)
{
    m.OnSQL = [what, where, stopped = false](const QString& sql) mutable {
        if (stopped || !sql.contains(what))
            return;
        stopped = true;
        std::printf("%s\n", where);
        std::fflush(stdout);
        char line[8];
        if (!std::fgets(line, sizeof line, stdin))
            std::exit(1);
    };
}

class CloseWaits : public StockTest {
protected:
    // Whether a client waits for the account set's write lock in mode (ShareLock for a posting,
    // ExclusiveLock for the close).
    bool waitsforthelock(const char* mode)
    {
        DbResult r;
        dynamic_cast<pgdb::PgEngine&>(dm->ADOCon->Engine())
            .ExecuteNative(QStringLiteral("select count(*) from pg_locks l join pg_database d on d.oid = l.database "
                                          "where d.datname = current_database() and l.locktype = 'advisory' "
                                          "and l.objsubid = 1 and not l.granted and l.mode = '%1'")
                               .arg(QLatin1String(mode)),
                           r);
        return r.rows.value(0).value(0).ToInt() > 0;
    }
    // Waits until a client waits for the lock in mode; false if none comes to it. The bound only
    // keeps a broken run from hanging.
    bool untilwaiting(const char* mode)
    {
        for (int i = 0; i < 60000; ++i) {
            if (waitsforthelock(mode))
                return true;
            QThread::msleep(2);
        }
        return false;
    }
};

} // namespace

// One client's process: "post" audits the stock-in bill named, stopping once it holds its locks;
// "close" closes the period, stopping once it has taken the new period's id.
TEST(CloseClient, Work)
{
    runclient(kClientVariable, [](TrmtDM& m, const QStringList& spec, QStringList& told) {
        if (spec.value(1) == u"close") {
            stopat(m, QStringLiteral("insert into periodlist"), "closing");
            return m.billbalance(day("2024-03-01"), day("2024-03-31"), day("2024-04-01")) ? QStringLiteral("closed")
                                                                                             : told.join(u'|');
        }
        if (spec.value(2) == u"stop")
            stopat(m, QStringLiteral("IDname='pid'"), "posting");
        return audit(m, PostIn, spec.value(1).toInt()) ? QStringLiteral("posted") : told.join(u'|');
    });
}

TEST_F(CloseWaits, TheCloseWaitsForPostingsAndTheyForIt)
{
    if (!dpxtest::onServer())
        GTEST_SKIP() << "the embedded engine runs one writing transaction at a time";
    inhead(1);
    inline_(11, 1, Rebar, 10, 5);
    inhead(2);
    inline_(21, 2, Cement, 4, 12);
    const QString dir = programDir();
    Client first(dir + QStringLiteral(";1;stop")), closer(dir + QStringLiteral(";close")), second(dir + QStringLiteral(";2"));
    ASSERT_TRUE(first.said("ready"));
    ASSERT_TRUE(closer.said("ready"));
    ASSERT_TRUE(second.said("ready"));

    // The first posting holds its locks; the close waits for it.
    first.tell("go");
    ASSERT_TRUE(first.said("posting"));
    closer.tell("go");
    ASSERT_TRUE(untilwaiting("ExclusiveLock"));
    EXPECT_FALSE(closer.hasSaid("closing"));
    // The posting ends; the close goes on and stops inside its transaction.
    first.tell("on");
    EXPECT_EQ(first.outcome(), QStringLiteral("posted"));
    ASSERT_TRUE(closer.said("closing"));

    // A posting started now waits for the close ...
    second.tell("go");
    ASSERT_TRUE(untilwaiting("ShareLock"));
    closer.tell("on");
    EXPECT_EQ(closer.outcome(), QStringLiteral("closed"));
    // ... and then finds its bill in the period the close ended.
    EXPECT_EQ(second.outcome(), QStringLiteral("不允许审核非本期的票据！！！"));

    // The close took in the first posting and nothing of the second.
    EXPECT_EQ(table("select pid,mid,qty,cost from premsrglist order by mid"), QStringLiteral("0|1|10|50"));
    EXPECT_EQ(table("select fid,brecorded from ibmaster order by fid"), QStringLiteral("1|1\n2|0"));
    EXPECT_EQ(table("select id from IDlist where IDname='pid'"), QStringLiteral("1"));
}
