// How postings hold the account set's write lock on the database server: shared, with their
// bill and materials locked by key, or whole for a bill with more materials than a posting locks
// by key. And the period close and the postings of other clients, each client its own process: a
// close started while a posting is under way waits for it, and a posting started while the close
// is under way waits for the close (and then finds its bill in a closed period). The clients stop
// at chosen statements until the test lets them go on; what waits for what is read from the
// server's lock table, without any timing.
#include "stock_fixture.h"
#include "platform/db/postgres/PgEngine.h"

#include <QThread>

using namespace stocktest;

namespace stock_server_locks_test {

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

class ServerLocks : public StockTest {
protected:
    // The rows of a query of the server's own, run as it stands in account set acct on a session of
    // the test's own ("|" between values, "\n" between rows).
    QString native(const QString& sql)
    {
        if (!m_native) {
            m_native = OpenDbEngine(serverName(), 30);
            m_native->UseDatabase(QStringLiteral("acct"));
        }
        DbResult r;
        dynamic_cast<pgdb::PgEngine&>(*m_native).ExecuteNative(sql, r);
        QStringList rows;
        for (const DbRow& row : r.rows) {
            QStringList cells;
            for (const Variant& v : row)
                cells << v.ToString();
            rows << cells.join(u'|');
        }
        return rows.join(u'\n');
    }
    void TearDown() override
    {
        m_native.reset();
        StockTest::TearDown();
    }
    // Whether a client waits for the account set's write lock in mode (ShareLock for a posting,
    // ExclusiveLock for the close).
    bool waitsforthelock(const char* mode)
    {
        return native(QStringLiteral("select count(*) from pg_locks l join pg_database d on d.oid = l.database "
                                     "where d.datname = current_database() and l.locktype = 'advisory' "
                                     "and l.objsubid = 1 and not l.granted and l.mode = '%1'")
                          .arg(QLatin1String(mode)))
                   .toInt()
               > 0;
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

private:
    std::unique_ptr<DbEngine> m_native;
};

} // namespace stock_server_locks_test
using namespace stock_server_locks_test;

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

TEST_F(ServerLocks, TheServerLocksForPostingsAndTheyForIt)
{
    if (!dpxtest::onServer())
        GTEST_SKIP() << "the embedded engine runs one writing transaction at a time";
    inhead(1);
    inline_(11, 1, Rebar, 10, 5);
    // Bill 2 is of the next period and dated in it: an unposted bill of the period being closed would stop
    // the close.
    inhead(2, 1);
    exec("update ibmaster set bdate='2024-04-05' where fid=2");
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
    // ... and then finds its bill in the period the close opened.
    EXPECT_EQ(second.outcome(), QStringLiteral("posted"));

    // The close took in the first posting and nothing of the second.
    EXPECT_EQ(table("select pid,mid,qty,cost from premsrglist order by mid"), QStringLiteral("0|1|10|50"));
    EXPECT_EQ(table("select fid,brecorded from ibmaster order by fid"), QStringLiteral("1|1\n2|1"));
    EXPECT_EQ(table("select id from IDlist where IDname='pid'"), QStringLiteral("1"));
}

// A posting holds the write lock shared, its bill and its materials by key; a bill with more
// materials than a posting locks by key is posted under the whole lock, with the same result.
TEST_F(ServerLocks, APostingHoldsTheLockSharedOrForManyMaterialsWhole)
{
    if (!dpxtest::onServer())
        GTEST_SKIP() << "the embedded engine runs one writing transaction at a time";
    constexpr int kMany = 201;
    for (int m = 100; m < 100 + kMany; ++m)
        exec(QStringLiteral("insert into mtrlist (fid, bid,code, mname, mtype, munit,remark) values ('%1','2','000002',"
                            "'盘圆%1','Φ8','吨','')")
                 .arg(m));
    inhead(1);
    inline_(11, 1, Rebar, 10, 5);
    inline_(12, 1, Cement, 2, 12);
    inhead(2);
    for (int m = 0; m < kMany; ++m)
        inline_(2000 + m, 2, 100 + m, 1, 2);
    // What the posting holds once it has come to its checks, as the server's lock table shows it.
    const auto held = [this](int bill) {
        QString locks;
        dm->OnSQL = [this, &locks](const QString& sql) {
            if (locks.isEmpty() && sql.contains(QLatin1String("IDname='pid'")))
                locks = native(QStringLiteral("select objsubid, mode, count(*) from pg_locks where locktype = 'advisory' "
                                              "and granted and database = (select oid from pg_database where "
                                              "datname = current_database()) group by objsubid, mode "
                                              "order by objsubid, mode"));
        };
        EXPECT_TRUE(apply(PostIn, bill)) << bill;
        dm->OnSQL = nullptr;
        return locks;
    };
    // the write lock shared; the bill and its two materials by key
    EXPECT_EQ(held(1), QStringLiteral("1|ShareLock|1\n2|ExclusiveLock|3"));
    EXPECT_EQ(held(2), QStringLiteral("1|ExclusiveLock|1"));
    EXPECT_EQ(table("select count(*), sum(qty) from msrglist where mid>=100"), QStringLiteral("201|201"));
    EXPECT_EQ(table(kLedgerChain), QString());
}
