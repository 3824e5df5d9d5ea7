// The server engine's restore keeps another workstation's restore of the same account set off
// with a lock on the registry: held all through the restore (on the engine's own session when
// that is on the registry, else on a session of the restore's own) and given back when the
// restore ends, whether it went through or was refused.
#include "pg_engine_test.h"
#include "platform/db/EngineBase.h"
#include "platform/db/postgres/PgEngine.h"
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <libpq-fe.h>

class PgRestoreLock : public PgEngineTest {
protected:
    // The server processes of the sessions that hold a restore's lock on this test's registry.
    QStringList Holders() const
    {
        const std::lock_guard<std::recursive_mutex> hold(pgtest::MaintenanceLock());
        PGconn* c = pgtest::MaintenanceSession();
        if (!c) return {QStringLiteral("no maintenance session")};
        PGresult* r = PQexec(c, QStringLiteral("select pid from pg_locks where locktype = 'advisory' and classid = %1 and granted "
                                               "and database = (select oid from pg_database where datname = '%2master') order by pid")
                                    .arg(0x44505852)
                                    .arg(m_prefix)
                                    .toUtf8()
                                    .constData());
        QStringList out;
        for (int i = 0; i < PQntuples(r); ++i) out << QString::fromLatin1(PQgetvalue(r, i, 0));
        PQclear(r);
        return out;
    }
    // The server process of the engine's current session.
    QString EngineSession()
    {
        DbResult r;
        dynamic_cast<pgdb::PgEngine&>(*engine).ExecuteNative(QStringLiteral("select pg_backend_pid()"), r);
        return r.rows.value(0).value(0).ToString();
    }
};

TEST_F(PgRestoreLock, HeldThroughTheRestoreAndGivenBackAtItsEnd)
{
    CreateAccountSet(QStringLiteral("acc"));
    Run(QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (1, N'入库 11-1', '2024/1/5')"));
    QTemporaryDir dir;
    const QString bak = dir.path() + QStringLiteral("/acc.bak");
    Run(QStringLiteral("Use Master BACKUP DATABASE acc TO DISK = '%1' WITH INIT").arg(bak));
    struct Case {
        const char* name;
        const char* from;          // the database the restore is run from
        bool refused;              // the restore refused once the backup is read
        bool onEnginesSession;     // the lock taken on the engine's own session
    };
    const Case cases[] = {
        {"from the registry", "Master", false, true},
        {"from the registry, refused", "Master", true, true},
        {"from inside the account set", "acc", false, false},
        {"from inside the account set, refused", "acc", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run(QStringLiteral("Use %1").arg(QLatin1String(c.from)));
        Run(QStringLiteral("Use acc update ibmaster set billnum = 'x'"));
        Run(QStringLiteral("Use %1").arg(QLatin1String(c.from)));
        const QString session = EngineSession();
        QStringList during;
        DbEngineBase::BetweenRestoreLooks = [&](const QString&) {
            during = Holders();
            if (c.refused) throw EOleException(QStringLiteral("还原中止"));
        };
        const QString refusal = Refusal(QStringLiteral("RESTORE DATABASE acc FROM DISK = '%1' WITH REPLACE").arg(bak));
        DbEngineBase::BetweenRestoreLooks = nullptr;
        EXPECT_EQ(refusal.isEmpty(), !c.refused) << refusal.toStdString();
        ASSERT_EQ(during.size(), 1);
        EXPECT_EQ(during[0] == session, c.onEnginesSession) << session.toStdString();
        // Given back on the engine's session before the restore returns; a session of the
        // restore's own gives it back as the server ends that session, a moment later.
        if (!c.onEnginesSession) {
            QElapsedTimer waited;
            waited.start();
            while (!Holders().isEmpty() && waited.elapsed() < 30000) QThread::msleep(10);
        }
        EXPECT_EQ(Holders(), QStringList());
        // Another workstation's restore of the set may start now.
        const std::lock_guard<std::recursive_mutex> hold(pgtest::MaintenanceLock());
        PGconn* other = PQconnectdb(pgtest::MaintenanceInfo(m_prefix + QStringLiteral("master")).constData());
        PGresult* taken = PQexec(other, pgdb::PgEngine::RestoreLockSql(m_prefix + QStringLiteral("acc")).toUtf8().constData());
        EXPECT_EQ(QByteArray(PQgetvalue(taken, 0, 0)), QByteArray("t")) << PQerrorMessage(other);
        PQclear(taken);
        PQfinish(other);
        Run(QStringLiteral("Use acc"));
        EXPECT_EQ(Rows(QStringLiteral("select billnum from ibmaster")),
                  QStringList{c.refused ? QStringLiteral("x") : QStringLiteral("入库 11-1")});
    }
}
