#pragma once
// The engine the shared engine tests run on: the embedded engine on a data folder, or, when
// DPX_TEST_ENGINE is "postgres", the test server at DPX_PG_ADDRESS under a database prefix of
// the test's own (scripts/test.sh starts the server; CTest runs the shared tests both ways).
#include "platform/db/Engine.h"
#include "platform/db/postgres/PgDialect.h"
#include "platform/db/postgres/PgEngine.h"
#include "platform/rtl/Exceptions.h"
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHash>
#include <atomic>
#include <mutex>
#include <libpq-fe.h>

namespace pgtest {

// The test server's address; where DPX_TEST_SERVER_MESSAGES is "chinese", the test server that
// speaks Chinese (DPX_PG_ADDRESS_CHINESE, tests/pgserver.sh start FOLDER chinese).
inline QString ServerAddress()
{
    return qEnvironmentVariable(qEnvironmentVariable("DPX_TEST_SERVER_MESSAGES") == QLatin1String("chinese") ? "DPX_PG_ADDRESS_CHINESE"
                                                                                                        : "DPX_PG_ADDRESS");
}
inline bool OnServer() { return qEnvironmentVariable("DPX_TEST_ENGINE") == QLatin1String("postgres"); }

// The libpq connection info of a database of the test server (by default its maintenance
// database), as the server's own login.
inline QByteArray MaintenanceInfo(const QString& database = QStringLiteral("postgres"))
{
    const pgdb::PgAddress a = pgdb::ParseAddress(ServerAddress());
    return QStringLiteral("host=%1 port=%2 dbname='%3' connect_timeout=30%4")
        .arg(a.host).arg(a.port).arg(database)
        .arg(a.user.isEmpty() ? QString() : QStringLiteral(" user=") + a.user).toUtf8();
}

// Why the test server cannot be used, or an empty text: the address is not set, or the server
// there does not answer (asked once per process, waiting at most half a minute for a busy server).
inline QString ServerProblem()
{
    if (ServerAddress().isEmpty())
        return qEnvironmentVariable("DPX_TEST_SERVER_MESSAGES") == QLatin1String("chinese")
                   ? QStringLiteral("DPX_PG_ADDRESS_CHINESE is not set: the test server that speaks Chinese did not start")
                   : QStringLiteral("DPX_PG_ADDRESS is not set: the test server did not start");
    static const QString answer = [] {
        PGconn* c = PQconnectdb(MaintenanceInfo().constData());
        const QString problem = PQstatus(c) == CONNECTION_OK
                                    ? QString()
                                    : QStringLiteral("the test server at %1 does not answer: %2")
                                          .arg(ServerAddress(), QString::fromUtf8(PQerrorMessage(c)).trimmed());
        PQfinish(c);
        return problem;
    }();
    return answer;
}

// The test process's own session on the server's maintenance database, opened on first use and
// kept for the process (a new session costs the server a process of its own, much of a short
// test's cost there); opened again when the server has closed it. Null when the server does not
// answer. Its holder locks it while using it.
inline std::recursive_mutex& MaintenanceLock()
{
    static std::recursive_mutex lock;
    return lock;
}
inline PGconn* MaintenanceSession()
{
    // never closed: the server ends the session when the process ends
    static PGconn* session = nullptr;
    if (session && PQstatus(session) != CONNECTION_OK)
        PQreset(session);
    if (!session)
        session = PQconnectdb(MaintenanceInfo().constData());
    return PQstatus(session) == CONNECTION_OK ? session : nullptr;
}

// A database prefix no other test (or test process) uses.
inline QString NewPrefix()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("t%1_%2_").arg(QCoreApplication::applicationPid()).arg(++counter);
}

// The process's sessions on the registries of the prefixes its tests hand on to each other, by
// registry: the check that a test left its registry as made runs there, and a session of its
// own for every test would cost the server more than the rest of a short test's cleanup. Kept
// while the registry is (an idle session there stands in the way of nothing the tests do to a
// registry, which the engine never drops, renames or copies); never closed at the process's end.
inline QHash<QString, PGconn*>& RegistrySessions()
{
    static auto* sessions = new QHash<QString, PGconn*>;
    return *sessions;
}
inline void CloseRegistrySession(const QString& registry)
{
    if (PGconn* c = RegistrySessions().take(registry)) PQfinish(c);
}

// Drops every database whose name starts with prefix but kept (none when empty); whether kept
// was among them.
inline bool DropPrefixed(const QString& prefix, const QString& kept = QString())
{
    bool found = false;
    const std::lock_guard<std::recursive_mutex> hold(MaintenanceLock());
    for (const QString& registry : RegistrySessions().keys())
        if (registry.startsWith(prefix) && registry != kept) CloseRegistrySession(registry);
    if (PGconn* c = MaintenanceSession()) {
        PGresult* r = PQexec(c, QStringLiteral("select datname from pg_database where left(datname, %1) = '%2'")
                                    .arg(prefix.size()).arg(prefix).toUtf8().constData());
        QStringList names;
        for (int i = 0; i < PQntuples(r); ++i) names << QString::fromUtf8(PQgetvalue(r, i, 0));
        PQclear(r);
        for (const QString& n : names) {
            if (!kept.isEmpty() && n == kept)
                found = true;
            else
                PQclear(PQexec(c, QStringLiteral("drop database if exists \"%1\" with (force)").arg(n).toUtf8().constData()));
        }
    }
    return found;
}

// Drops every database of prefix but its registry ("master"), and tells whether the registry is
// left as its engine made it: there, and holding nothing of a test (no table, view or sequence
// but the engine's own view).
inline bool DropPrefixedButRegistry(const QString& prefix)
{
    const QString registry = prefix + QStringLiteral("master");
    const std::lock_guard<std::recursive_mutex> hold(MaintenanceLock());
    if (!DropPrefixed(prefix, registry)) {
        CloseRegistrySession(registry);
        return false;
    }
    static const char* const count = "select count(*) from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                                     "where n.nspname not in ('pg_catalog', 'information_schema', 'pg_toast') "
                                     "and c.relname <> 'dpx_objects'";
    PGconn*& c = RegistrySessions()[registry];
    if (!c) c = PQconnectdb(MaintenanceInfo(registry).constData());
    PGresult* r = PQexec(c, count);
    if (PQresultStatus(r) != PGRES_TUPLES_OK && PQstatus(c) != CONNECTION_OK) {
        // the server ended the kept session meanwhile: asked once more in a new one
        PQclear(r);
        PQreset(c);
        r = PQexec(c, count);
    }
    const bool asMade = PQresultStatus(r) == PGRES_TUPLES_OK && QByteArray(PQgetvalue(r, 0, 0)) == "0";
    PQclear(r);
    if (!asMade) CloseRegistrySession(registry);
    return asMade;
}

// Prefixes holding nothing but a registry as its engine made it; dropped when the process ends.
struct SparePrefixes : QStringList {
    ~SparePrefixes()
    {
        for (const QString& prefix : *this)
            DropPrefixed(prefix);
    }
};
inline QStringList& Spares()
{
    MaintenanceLock();   // made first, so that it outlives the list
    static SparePrefixes prefixes;
    return prefixes;
}

// A prefix for a test's databases: one a test of the process left with only its registry, as
// made (so that the test's first connection need not make it again), or else a new one. The
// test gives it back with GiveBackPrefix.
inline QString TakePrefix()
{
    QStringList& spares = Spares();
    return spares.isEmpty() ? NewPrefix() : spares.takeLast();
}

// Drops the databases of a test's prefix; the prefix goes to the next test when its registry
// is left as it was made.
inline void GiveBackPrefix(const QString& prefix)
{
    if (DropPrefixedButRegistry(prefix))
        Spares().append(prefix);
    else
        DropPrefixed(prefix);
}

// An empty account set as the server engine makes one ("create database"), made once on the test
// server for each version of the engine's database setup and kept there under a name no
// account-set list shows; an empty text when the server does not answer. The tests that need
// an empty account set but do not test its making copy it (CopyPreparedDatabase): a copy costs
// the server far less than making one, which sets the database up in a session of its own.
inline QString PreparedDatabase()
{
    static QString made;
    const std::lock_guard<std::recursive_mutex> hold(MaintenanceLock());
    if (!made.isEmpty()) return made;
    PGconn* c = MaintenanceSession();
    if (!c) return QString();
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(pgdb::DatabaseSetup().join(u'\n').toUtf8(), QCryptographicHash::Md5).toHex().left(16));
    const QString name = QStringLiteral("dpxtest~made~") + hash;
    const QString maker = QStringLiteral("dpxtest_") + hash + u'_';
    // Test processes that start together make it once: the others wait for the first.
    PQclear(PQexec(c, "select pg_advisory_lock(7420118)"));
    try {
        PGresult* r = PQexec(c, QStringLiteral("select 1 from pg_database where datname = '%1'").arg(name).toUtf8().constData());
        const bool there = PQntuples(r) == 1;
        PQclear(r);
        if (!there) {
            DropPrefixed(maker);
            {
                const std::unique_ptr<DbEngine> engine = OpenDbEngine(ServerAddress() + u'/' + maker, 5);
                DbResult done;
                engine->Execute(QStringLiteral("create database made"), done);
            }
            // Renamed once its maker's sessions have left it (the server ends them a moment
            // after the client does).
            PQclear(PQexec(c, QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = '%1made'")
                                  .arg(maker).toUtf8().constData()));
            PGresult* renamed = PQexec(c, QStringLiteral("alter database \"%1made\" rename to \"%2\"").arg(maker, name).toUtf8().constData());
            const bool ok = PQresultStatus(renamed) == PGRES_COMMAND_OK;
            const QString why = QString::fromUtf8(PQerrorMessage(c));
            PQclear(renamed);
            DropPrefixed(maker);
            if (!ok) throw EOleException(QStringLiteral("the prepared account set was not made: ") + why);
        }
    } catch (...) {
        PQclear(PQexec(c, "select pg_advisory_unlock(7420118)"));
        throw;
    }
    PQclear(PQexec(c, "select pg_advisory_unlock(7420118)"));
    made = name;
    return made;
}

// Makes the database serverDb of the test server a copy of PreparedDatabase(); why it could not,
// or an empty text.
inline QString CopyPreparedDatabase(const QString& serverDb)
{
    const std::lock_guard<std::recursive_mutex> hold(MaintenanceLock());
    const QString prepared = PreparedDatabase();
    PGconn* c = MaintenanceSession();
    if (prepared.isEmpty() || !c) return QStringLiteral("the test server does not answer");
    // Copied page by page through the server's log (its default): a copy of the files as they
    // are (file_copy) makes the server write out everything the tests changed meanwhile first,
    // which after the engine tests' larger writes costs more than it saves.
    PGresult* r = PQexec(c, QStringLiteral("create database \"%1\" template \"%2\"").arg(serverDb, prepared).toUtf8().constData());
    const QString why = PQresultStatus(r) == PGRES_COMMAND_OK ? QString() : QString::fromUtf8(PQerrorMessage(c));
    PQclear(r);
    return why;
}

} // namespace pgtest
