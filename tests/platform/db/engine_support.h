#pragma once
// A temporary data folder with the embedded engine open on it, and small helpers to run
// statements and read results.
#include "bound_lift.h"
#include "platform/db/Engine.h"
#include "pg_support.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Program.h"
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline QStringList MiniSchema();

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (pgtest::OnServer()) {
            const QString problem = pgtest::ServerProblem();
            ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
            m_prefix = pgtest::TakePrefix();
        }
        engine = OpenClient();
    }
    void TearDown() override
    {
        engine.reset();
        if (!m_prefix.isEmpty()) pgtest::GiveBackPrefix(m_prefix);
        if (m_templateMade) SetProgramDir(QString());
    }
    // The account-set template that restores take their schema from: a database of the embedded
    // engine made by ddl, backed up to dpxdata/materialdb of the test's folder, which becomes the
    // program folder.
    void MakeTemplate(const QStringList& ddl = MiniSchema())
    {
        const std::unique_ptr<DbEngine> maker = OpenDbEngine(QStringLiteral("\\sqlexpress"), 5, Folder() + QStringLiteral("/template"));
        DbResult r;
        maker->Execute(QStringLiteral("create database materialdb"), r);
        maker->Execute(QStringLiteral("Use materialdb"), r);
        for (const QString& s : ddl) maker->Execute(s, r);
        maker->Execute(QStringLiteral("Use Master"), r);
        QDir().mkpath(Folder() + QStringLiteral("/dpxdata"));
        maker->Execute(QStringLiteral("BACKUP DATABASE materialdb TO DISK ='%1/dpxdata/materialdb' with init").arg(Folder()), r);
        SetProgramDir(Folder());
        m_templateMade = true;
    }
    // Another client of the same server (or data folder).
    std::unique_ptr<DbEngine> OpenClient(int timeoutSeconds = 5) const
    {
        return OpenDbEngine(ClientSource(), timeoutSeconds, m_prefix.isEmpty() ? DataFolder() : QString());
    }
    QString ClientSource() const
    {
        return m_prefix.isEmpty() ? QStringLiteral("\\sqlexpress") : pgtest::ServerAddress() + u'/' + m_prefix;
    }
    QString Folder() const { return m_dir.path(); }
    QString DataFolder() const { return m_dir.path() + QStringLiteral("/Database"); }

    DbResult Run(const QString& sql, int maxRows = 0)
    {
        DbResult r;
        engine->Execute(sql, r, maxRows);
        return r;
    }
    // First column of the first row.
    Variant Scalar(const QString& sql)
    {
        const DbResult r = Run(sql);
        EXPECT_TRUE(r.hasResultSet) << sql.toStdString();
        if (r.rows.isEmpty()) return Variant();
        return r.rows.first().value(0);
    }
    // Every row of a query (at most maxRows when > 0) as text, columns joined with '|'.
    QStringList Rows(const QString& sql, int maxRows = 0)
    {
        QStringList out;
        for (const DbRow& row : Run(sql, maxRows).rows) {
            QStringList cells;
            for (const Variant& v : row) cells << (v.IsNull() ? QStringLiteral("NULL") : v.ToString());
            out << cells.join(u'|');
        }
        return out;
    }
    // The message sql is refused with; empty when it runs.
    QString Refusal(const QString& sql)
    {
        try {
            Run(sql);
        } catch (const EOleException& e) {
            return e.Message();
        }
        return QString();
    }
    // The rows of sql joined by ";" (a row's columns by "|"), or "!" and the message it raised.
    QString Outcome(const QString& sql)
    {
        try {
            return Rows(sql).join(u';');
        } catch (const EOleException& e) {
            return u'!' + e.Message();
        }
    }
    // A statement and what Outcome gives for it.
    struct OutcomeCase {
        QString sql;
        QString want;   // rows as Outcome writes them, or "!" and the message
    };
    void ExpectAll(const QVector<OutcomeCase>& cases)
    {
        for (const OutcomeCase& c : cases) {
            SCOPED_TRACE(c.sql.left(120).toStdString());
            EXPECT_EQ(Outcome(c.sql).toStdString(), c.want.toStdString());
            ExpectBoundAsWritten(c.sql);
        }
    }
    // Outcome of statement s run with its values apart (ExecuteStatement).
    QString BoundOutcome(const DbStatement& s)
    {
        try {
            DbResult r;
            ExecuteStatement(*engine, s, r);
            QStringList out;
            for (const DbRow& row : r.rows) {
                QStringList cells;
                for (const Variant& v : row) cells << (v.IsNull() ? QStringLiteral("NULL") : v.ToString());
                out << cells.join(u'|');
            }
            return out.join(u';');
        } catch (const EOleException& e) {
            return u'!' + e.Message();
        }
    }
    // A query that reads only, its values taken out of its text (boundtest::LiftValues): run with
    // them bound it answers as its display text does, rows or refusal.
    void ExpectBoundAsWritten(const QString& sql)
    {
        const QString head = sql.trimmed().left(6);
        if (head.compare(QLatin1String("select"), Qt::CaseInsensitive) != 0 || sql.contains(QLatin1String(" into "), Qt::CaseInsensitive))
            return;
        const DbStatement s = boundtest::LiftValues(sql);
        if (s.values.isEmpty()) return;
        SCOPED_TRACE(("bound: " + s.text).left(160).toStdString());
        EXPECT_EQ(BoundOutcome(s).toStdString(), Outcome(s.display()).toStdString());
    }
    // Runs the tool dpxsql with args and input on standard input; its exit code, and what it
    // wrote to standard output and standard error.
    static int RunDpxsql(const QStringList& args, const QString& input, QString& out, QString& err)
    {
        QProcess p;
        p.start(QStringLiteral(DPX_BIN_DIR "/dpxsql"), args);
        p.write(input.toUtf8());
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(300000));
        out = QString::fromUtf8(p.readAllStandardOutput());
        err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
    // The restore dialog's batch over acc: taken offline, restored from file, online again.
    static QString RestoreBatch(const QString& file)
    {
        return QStringLiteral("use Master ALTER DATABASE acc set offline with rollback immediate  RESTORE DATABASE acc FROM DISK ='%1' "
                              "with file=1,replace  alter database acc set online with rollback immediate  Use acc")
            .arg(QDir::toNativeSeparators(file));
    }
    // Creates database name with the given statements run in it, and leaves it current. On the
    // test server the database is a copy of one the engine made (pgtest::PreparedDatabase):
    // the tests that make databases through the engine do so themselves.
    void CreateDatabase(const QString& name, const QStringList& ddl)
    {
        if (m_prefix.isEmpty()) {
            Run(QStringLiteral("create database ") + name);
        } else {
            const QString problem = pgtest::CopyPreparedDatabase(m_prefix + name.toLower());
            ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        }
        Run(QStringLiteral("Use ") + name);
        for (const QString& s : ddl) Run(s);
    }

    std::unique_ptr<DbEngine> engine;
    QString m_prefix;   // the test's databases on the server
private:
    bool m_templateMade = false;
    QTemporaryDir m_dir;
};

// A few tables in the shapes of the account-set schema.
inline QStringList MiniSchema()
{
    return {
        QStringLiteral("CREATE TABLE [dbo].[IDlist] ([fid] [int] IDENTITY (1, 1) NOT NULL ,[IDname] [varchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,"
                       "[ID] [int] NULL ) ON [PRIMARY]"),
        QStringLiteral("CREATE TABLE [dbo].[msrglist] ([mid] [int] NOT NULL ,[qty] [numeric](18, 4) NULL ,[cost] [numeric](18, 4) NULL ,"
                       "CONSTRAINT [PK_msrglist] PRIMARY KEY  CLUSTERED ([mid])  ON [PRIMARY] ) ON [PRIMARY]"),
        QStringLiteral("CREATE TABLE [dbo].[ibmaster] ([fid] [int] NOT NULL ,[pid] [int] NULL ,[billnum] [varchar] (30) COLLATE Chinese_PRC_CI_AS NULL ,"
                       "[bdate] [datetime] NULL ,[brecorded] [bit] NULL ,[breverse] [bit] NULL default 0,"
                       "CONSTRAINT [PK_imbillmaster] PRIMARY KEY CLUSTERED ([fid]) ON [PRIMARY]) ON [PRIMARY]"),
        QStringLiteral("CREATE  INDEX [IX_ibmaster] ON [dbo].[ibmaster]([pid]) ON [PRIMARY]"),
        QStringLiteral("CREATE TABLE [dbo].[ebmaster] ([fid] [int] NOT NULL PRIMARY KEY, [dptcode] [nchar] (50) COLLATE Chinese_PRC_CI_AS NULL, "
                       "[smallv] [smallint] NULL)"),
        QStringLiteral("CREATE TABLE [dbo].[emylist] ([fid] [int] IDENTITY (1, 1) NOT NULL ,[emyname] [varchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,"
                       "[visibled] [bit] NOT NULL default 1, CONSTRAINT [PK_emylist] PRIMARY KEY CLUSTERED ([fid]) ON [PRIMARY]) ON [PRIMARY]"),
        QStringLiteral("CREATE UNIQUE INDEX [IX_emyname] ON [dbo].[emylist]([emyname]) ON [PRIMARY]"),
        QStringLiteral("insert into IDlist (IDname, ID) values ('PID', 0)"),
        QStringLiteral("insert into IDlist (IDname, ID) values ('IID', 0)"),
    };
}
