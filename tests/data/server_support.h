#pragma once
// The engine the data tests run on. By default the embedded engine in the test's temporary
// program folder; when DPX_TEST_ENGINE is "postgres", the test server at DPX_PG_ADDRESS, where
// each test keeps its databases under a name prefix of its own (so that test processes run side
// by side) and drops them at its end. The account-set template on the server is made once per
// process from the schema script and kept as an engine backup, so that every test restores it
// with the same statement as on the embedded engine. Every restore takes its schema from the
// program folder's template (a temporary program folder gets the build's: installTemplate).
#include "../platform/db/pg_support.h"
#include "data/schema/SchemaScript.h"
#include "platform/db/Engine.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Program.h"

#include <QDir>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <functional>
#include <memory>

namespace dpxtest {

inline bool onServer() { return pgtest::OnServer(); }

// The "Server Name" / Data Source that reaches the databases of prefix.
inline QString serverSource(const QString& prefix) { return pgtest::ServerAddress() + QLatin1Char('/') + prefix; }

// Runs sql on the test server's maintenance database as the server's own login (in the
// process's session there); the error text, or empty on success.
inline QString serverExec(const QString& sql)
{
    const std::lock_guard<std::recursive_mutex> hold(pgtest::MaintenanceLock());
    PGconn* c = pgtest::MaintenanceSession();
    QString error;
    if (!c) {
        PGconn* failed = PQconnectdb(pgtest::MaintenanceInfo().constData());
        error = QString::fromUtf8(PQerrorMessage(failed));
        PQfinish(failed);
    } else {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
            error = QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
    }
    return error;
}

// A test's own databases: nothing to do on the embedded engine (they live in the program
// folder), a prefix of its own on the server, its databases dropped with the object. Making a
// prefix's registry is much of a short test's cost on the server, so a prefix whose registry a
// test left as it was made goes to the next test of the process with only its registry kept;
// Fresh gives a prefix never used, whose registry the first connection makes (for the tests of
// that making).
class TestDatabases {
public:
    enum Kind { Reused, Fresh };
    explicit TestDatabases(Kind kind = Reused)
    {
        if (onServer() && problem().isEmpty()) {
            m_prefix = kind == Reused ? pgtest::TakePrefix() : pgtest::NewPrefix();
            m_reused = kind == Reused;
        }
    }
    ~TestDatabases()
    {
        if (m_prefix.isEmpty())
            return;
        if (m_reused)
            pgtest::GiveBackPrefix(m_prefix);
        else
            pgtest::DropPrefixed(m_prefix);
    }
    TestDatabases(const TestDatabases&) = delete;
    TestDatabases& operator=(const TestDatabases&) = delete;

    // The prefix of their server names (empty on the embedded engine).
    QString prefix() const { return m_prefix; }
    // The Data Source of connections to them.
    QString source() const { return m_prefix.isEmpty() ? QStringLiteral("\\sqlexpress") : serverSource(m_prefix); }
    // An empty text when the engine is usable, otherwise why not.
    static QString problem()
    {
        return onServer() ? pgtest::ServerProblem() : QString();
    }

private:
    QString m_prefix;
    bool m_reused = false;
};

// log/adolinksetting.ini of a program folder as the connection settings dialog writes it for
// Windows authentication on server.
inline void writeSettings(const QString& programdir, const QString& server, const QString& timeout = QStringLiteral("30"))
{
    TIniFile ini(programdir + QStringLiteral("/log/adolinksetting.ini"));
    ini.WriteString(QStringLiteral("Login"), QStringLiteral("Server Name"), server);
    ini.WriteString(QStringLiteral("Login"), QStringLiteral("Security Info"), QStringLiteral("False"));
    ini.WriteString(QStringLiteral("Login"), QStringLiteral("ConnectTimeOut"), timeout);
}

// A copy of the build's account-set template in programDir/dpxdata, where restores take their schema from.
inline void installTemplate(const QString& programDir)
{
    QDir(programDir).mkpath(QStringLiteral("dpxdata"));
    const QString target = programDir + QStringLiteral("/dpxdata/materialdb");
    if (!QFile::exists(target))
        QFile::copy(QStringLiteral(DPX_BIN_DIR "/dpxdata/materialdb"), target);
}

// The account-set template and the sample on the test server, as engine backups in the run's
// folder. Making them costs the server seconds of work, so the test processes of a server make
// each once: the first one restores the backup it made into a set the server keeps under a name
// no account-set list shows (one for each version of what made it), and the others back up a
// copy of that set. The tests' account sets are copies of such restored sets.
class ServerTemplates {
public:
    static ServerTemplates& instance()
    {
        static ServerTemplates t;
        return t;
    }

    // The engine backup of a new account set made from the schema script; raises when it could
    // not be made.
    QString accountSet()
    {
        return m_template.file(QStringLiteral("materialdb"), templateVersion(), [this](const QString& archive) {
            build(archive);
            return QString();
        });
    }

    // The engine backup of the sample account set, made on the server by the build's own tool
    // from the template above; raises when it could not be made.
    QString sample()
    {
        const QString tpl = accountSet();
        return m_sample.file(QStringLiteral("materialdbsample"), sampleVersion(), [this, tpl](const QString& archive) {
            QProcess tool;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
            tool.setProcessEnvironment(env);
            tool.setProcessChannelMode(QProcess::MergedChannels);
            tool.start(QStringLiteral(DPX_MKSAMPLE), {tpl, archive, m_databases.source()});
            const bool finished = tool.waitForFinished(300000);
            const QString out = QString::fromLocal8Bit(tool.readAll());
            if (finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
                return QString();
            return out.isEmpty() ? tool.errorString() : out;
        });
    }

    // Makes database name of prefix a copy of an account set restored from backup, by default
    // the template (the same as a restore of that backup there, at a fraction of its cost);
    // the error text, or empty on success. Backups other than the template and the sample are
    // restored once a process, into a prefix of its own.
    QString copyAccountSet(const QString& prefix, const QString& name, const QString& backup = QString())
    {
        QString source;
        try {
            const QString file = backup.isEmpty() ? accountSet() : backup;
            if (file == m_template.archive())
                source = m_template.kept();
            else if (file == m_sample.archive())
                source = m_sample.kept();
            else
                source = restored(file);
        } catch (const std::exception& e) {
            return QStringLiteral("the account set to copy could not be restored: ") + QString::fromUtf8(e.what());
        }
        // Nothing is connected to the restored set once its engine is gone. The server copies
        // the set's files as they are (file_copy): its default copies them page by page through
        // its log, which costs the server about twice the work for the same database.
        return serverExec(QStringLiteral("create database \"%1\" template \"%2\" strategy file_copy").arg(prefix + name, source));
    }

private:
    ServerTemplates() = default;

    // A backup the test processes of the server share, by the set the server keeps of it.
    class Shared {
    public:
        Shared(const char* what, const TestDatabases& databases) : m_what(QString::fromLatin1(what)), m_databases(databases) {}

        // The backup in the run's folder (its file name given), from the set the server keeps
        // (the backup made with make first where it is not there yet); raises when it could not
        // be made. make writes the backup into the file it is given and answers why it could
        // not, or an empty text.
        QString file(const QString& name, const QString& version, const std::function<QString(const QString&)>& make)
        {
            if (m_archive.isEmpty() && m_error.isEmpty()) {
                const std::lock_guard<std::recursive_mutex> hold(pgtest::MaintenanceLock());
                PGconn* c = pgtest::MaintenanceSession();
                if (!c) {
                    m_error = QStringLiteral("the test server does not answer");
                } else {
                    // Test processes that start together make it once: the others wait for the first.
                    PQclear(PQexec(c, "select pg_advisory_lock(7420119)"));
                    try {
                        m_error = share(c, name, QStringLiteral("dpxtest~%1~%2").arg(name, version), make);
                    } catch (const std::exception& e) {
                        m_error = QString::fromUtf8(e.what());
                    }
                    PQclear(PQexec(c, "select pg_advisory_unlock(7420119)"));
                }
            }
            if (!m_error.isEmpty())
                throw Exception(QStringLiteral("the %1 on the server could not be made: ").arg(m_what) + m_error);
            return m_archive;
        }
        QString archive() const { return m_archive; }
        QString kept() const { return m_kept; }

    private:
        QString share(PGconn* c, const QString& name, const QString& kept, const std::function<QString(const QString&)>& make)
        {
            if (!m_dir.isValid())
                return QStringLiteral("no temporary folder");
            const QString archive = m_dir.filePath(name);
            const QString work = m_databases.prefix() + QStringLiteral("keep_") + name;
            PGresult* r = PQexec(c, QStringLiteral("select 1 from pg_database where datname = '%1'").arg(kept).toUtf8().constData());
            const bool there = PQntuples(r) == 1;
            PQclear(r);
            if (there) {
                const QString error = serverExec(QStringLiteral("create database \"%1\" template \"%2\" strategy file_copy").arg(work, kept));
                if (!error.isEmpty())
                    return error;
                // the backup, in the portable format, takes the template's tables
                installTemplate(ProgramDir());
                const std::unique_ptr<DbEngine> engine = OpenDbEngine(m_databases.source(), 30);
                DbResult done;
                engine->Execute(QStringLiteral("BACKUP DATABASE keep_") + name + QStringLiteral(" TO DISK ='") + archive + QStringLiteral("' with init"), done);
            } else {
                const QString error = make(archive);
                if (!error.isEmpty())
                    return error;
                {
                    const std::unique_ptr<DbEngine> engine = OpenDbEngine(m_databases.source(), 30);
                    DbResult done;
                    engine->Execute(QStringLiteral("RESTORE DATABASE keep_") + name + QStringLiteral(" FROM DISK ='") + archive + QStringLiteral("' with file=1,replace"), done);
                }
                // Kept once the restore's sessions have left it (the server ends them a moment
                // after the client does).
                PQclear(PQexec(c, QStringLiteral("select pg_terminate_backend(pid, 10000) from pg_stat_activity where datname = '%1'")
                                      .arg(work).toUtf8().constData()));
                const QString renamed = serverExec(QStringLiteral("alter database \"%1\" rename to \"%2\"").arg(work, kept));
                if (!renamed.isEmpty())
                    return renamed;
            }
            m_archive = archive;
            m_kept = kept;
            return QString();
        }

        QString m_what;
        // where the set is restored and backed up
        const TestDatabases& m_databases;
        // Kept as long as the run: in the run's temporary folder, not in the test's of first use.
        QTemporaryDir m_dir{qEnvironmentVariable("DPX_TEST_RUN_TMP", QDir::tempPath()) + QStringLiteral("/templates-XXXXXX")};
        QString m_archive;
        QString m_kept;
        QString m_error;
    };

    // The backup of a set made from the schema script, in archive; raises when it could not be made.
    void build(const QString& archive)
    {
        const std::unique_ptr<DbEngine> engine = OpenDbEngine(m_databases.source(), 30);
        DbResult r;
        engine->Execute(QStringLiteral("CREATE DATABASE materialdb"), r);
        engine->UseDatabase(QStringLiteral("materialdb"));
        dpxschema::runScript(*engine, dpxschema::readScript(QStringLiteral(DPX_SCHEMA_DIR "/materialdb.sql")));
        engine->UseDatabase(QStringLiteral("master"));
        // the backup, in the portable format, takes the template's tables
        installTemplate(ProgramDir());
        engine->Execute(QStringLiteral("BACKUP DATABASE materialdb TO DISK ='") + archive + QStringLiteral("' with init"), r);
    }

    // The name of a set restored once a process from backup file; raises when it could not be.
    QString restored(const QString& file)
    {
        std::unique_ptr<Restored>& r = m_restored[file];
        if (!r) {
            r = std::make_unique<Restored>();
            try {
                const std::unique_ptr<DbEngine> engine = OpenDbEngine(r->databases.source(), 30);
                DbResult done;
                engine->Execute(QStringLiteral("RESTORE DATABASE acct FROM DISK ='") + file + QStringLiteral("' with file=1,replace"), done);
                r->name = r->databases.prefix() + QStringLiteral("acct");
            } catch (const std::exception& e) {
                r->error = QString::fromUtf8(e.what());
            }
        }
        if (!r->error.isEmpty())
            throw Exception(r->error);
        return r->name;
    }

    // What the template made from the schema script depends on: the script and the server
    // engine's database setup.
    static QString templateVersion()
    {
        QCryptographicHash hash(QCryptographicHash::Md5);
        QFile script(QStringLiteral(DPX_SCHEMA_DIR "/materialdb.sql"));
        if (script.open(QIODevice::ReadOnly))
            hash.addData(script.readAll());
        hash.addData(pgdb::DatabaseSetup().join(u'\n').toUtf8());
        return QString::fromLatin1(hash.result().toHex().left(16));
    }
    // ... and the sample besides on the tool that makes it.
    static QString sampleVersion()
    {
        QCryptographicHash hash(QCryptographicHash::Md5);
        const QFileInfo tool(QStringLiteral(DPX_MKSAMPLE));
        hash.addData(templateVersion().toUtf8());
        hash.addData(QString::number(tool.size()).toUtf8());
        hash.addData(tool.lastModified().toString(Qt::ISODateWithMs).toUtf8());
        return QString::fromLatin1(hash.result().toHex().left(16));
    }

    // Kept as long as the process, so never given to another test.
    TestDatabases m_databases{TestDatabases::Fresh};
    Shared m_template{"account-set template", m_databases};
    Shared m_sample{"sample account set", m_databases};
    // Another backup restored once, the source of the copies of it.
    struct Restored {
        TestDatabases databases{TestDatabases::Fresh};
        QString name;
        QString error;
    };
    std::map<QString, std::unique_ptr<Restored>> m_restored;
};

// The account-set template: the build's, or the one made on the test server.
inline QString templateFile()
{
    return onServer() ? ServerTemplates::instance().accountSet() : QStringLiteral(DPX_BIN_DIR "/dpxdata/materialdb");
}

// The sample account set: the build's, or the one made on the test server.
inline QString sampleFile()
{
    return onServer() ? ServerTemplates::instance().sample() : QStringLiteral(DPX_BIN_DIR "/backdata/materialdbsample");
}

} // namespace dpxtest
