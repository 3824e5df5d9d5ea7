// What opening a server database puts right, decided from the database's catalogue: each of
// the functions and operators every database of the program has is made again where it is
// missing, and an nchar column of an earlier release takes the program's collation, whichever
// of them is missing alone. The registry a client was killed while making is made again.
#include "pg_engine_test.h"
#include "platform/db/postgres/PgDialect.h"
#include <QCryptographicHash>
#include <QThread>
#include <libpq-fe.h>

namespace {

// The first value sql gives on database db of the test server, or the server's error.
QString OnDatabase(const QString& db, const char* sql)
{
    PGconn* c = PQconnectdb(pgtest::MaintenanceInfo(db).constData());
    QString out;
    if (PQstatus(c) != CONNECTION_OK) {
        out = QStringLiteral("no session: ") + QString::fromUtf8(PQerrorMessage(c));
    } else {
        PGresult* r = PQexec(c, sql);
        if (PQresultStatus(r) == PGRES_TUPLES_OK)
            out = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        else if (PQresultStatus(r) != PGRES_COMMAND_OK)
            out = QStringLiteral("error: ") + QString::fromUtf8(PQresultErrorMessage(r));
        PQclear(r);
    }
    PQfinish(c);
    return out;
}

struct MissingCase {
    const char* what;
    const char* taken;      // run on the account set before it is opened again
    const char* there;      // 't' once the opening has put it back
    const char* statement;  // a statement of the program that needs it, and its answer
    const char* answer;
};

} // namespace

class PgOpening : public PgEngineTest {};

TEST_F(PgOpening, WhatADatabaseLacksIsPutBackWhenItIsOpened)
{
    const MissingCase cases[] = {
        {"LIKE's folding", "drop function dpx_fold(text) cascade",
         "select to_regprocedure('dpx_fold(text)') is not null",
         "select count(*) from ebmaster where dptcode like 'ＡＢ%'", "1"},
        {"ISNULL of a column", "drop function dpx_isnull(anyelement, text, text, integer)",
         "select to_regprocedure('dpx_isnull(anyelement,text,text,integer)') is not null",
         "select isnull(billnum, 'none') from ibmaster where fid = 1", "none"},
        {"the type of a SUM", "drop function dpx_sumint(bigint)",
         "select to_regprocedure('dpx_sumint(bigint)') is not null",
         "select sum(fid) from ibmaster", "3"},
        {"+ of two texts", "drop function dpx_join(bpchar, bpchar) cascade",
         "select to_regoperator('+(bpchar,bpchar)') is not null",
         "select billnum + billnum from ibmaster where fid = 2", "xx"},
        {"a datetime less a datetime", "drop operator public.-(timestamp, timestamp)",
         "select to_regoperator('public.-(timestamp,timestamp)') is not null",
         "select cast(cast('2024-01-03 12:00' as datetime) - cast('2024-01-01' as datetime) as float) "
         "+ datediff(hour, cast('2024-01-01' as datetime), cast('2024-01-02' as datetime))", "26.5"},
        {"an nchar column's collation", "alter table ebmaster alter column dptcode type char(50) collate \"default\"",
         "select k.collname = 'dpx_pinyin' from pg_attribute a join pg_collation k on k.oid = a.attcollation "
         "where a.attrelid = 'ebmaster'::regclass and a.attname = 'dptcode'",
         "select count(*) from ebmaster where dptcode = 'AB'", "1"},
    };
    CreateAccountSet(QStringLiteral("acc"));
    Run(QStringLiteral("insert into ebmaster (fid, dptcode) values (1, 'ab')"));
    Run(QStringLiteral("insert into ibmaster (fid, billnum) values (1, null)"));
    Run(QStringLiteral("insert into ibmaster (fid, billnum) values (2, 'x')"));
    const QString db = m_prefix + QStringLiteral("acc");
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.what);
        engine.reset();
        ASSERT_EQ(OnDatabase(db, c.taken), QString());
        ASSERT_EQ(OnDatabase(db, c.there), QStringLiteral("f"));
        engine = Open();
        Run(QStringLiteral("Use acc"));
        EXPECT_EQ(OnDatabase(db, c.there), QStringLiteral("t"));
        EXPECT_EQ(Scalar(QString::fromUtf8(c.statement)).ToString(), QString::fromUtf8(c.answer));
    }
    // Nothing is left for the next opening to do.
    EXPECT_EQ(OnDatabase(db, ("select concat_ws(',', n, v, i, f, j, r) from (" + pgdb::OpeningWork().toUtf8() + ") w(n, v, i, f, j, r)").constData()),
              QStringLiteral("f,f,f,f,f,f"));
}

// A client killed while it made the registry leaves the database it made it in under a work
// name; the next client makes the registry anew and leaves no work database behind.
TEST_F(PgOpening, ARegistryLeftHalfMadeIsMadeAgain)
{
    const QString prefix = pgtest::NewPrefix();
    const QString work = prefix + QStringLiteral("~registry~")
                         + QString::fromLatin1(QCryptographicHash::hash((prefix + QStringLiteral("master")).toUtf8(),
                                                                        QCryptographicHash::Md5).toHex().left(16));
    ASSERT_EQ(OnDatabase(QStringLiteral("postgres"),
                         QStringLiteral("create database \"%1\" template template0").arg(work).toUtf8().constData()),
              QString());
    {
        const std::unique_ptr<DbEngine> client = OpenDbEngine(pgtest::ServerAddress() + u'/' + prefix, 5);
        DbResult r;
        client->Execute(QStringLiteral("create database acc"), r);
        QStringList names;
        for (const DbDatabaseInfo& d : client->Databases()) names << d.name;
        EXPECT_EQ(names.join(u','), QStringLiteral("master,acc"));
    }
    EXPECT_EQ(OnDatabase(QStringLiteral("postgres"),
                         QStringLiteral("select string_agg(substr(datname, %1), ',' order by datname) from pg_database "
                                        "where left(datname, %1 - 1) = '%2'").arg(prefix.size() + 1).arg(prefix).toUtf8().constData()),
              QStringLiteral("acc,master"));
    // the registry is whole: its functions are there
    EXPECT_EQ(OnDatabase(prefix + QStringLiteral("master"), "select to_regprocedure('dateadd(text,integer,timestamp)') is not null"),
              QStringLiteral("t"));
    pgtest::DropPrefixed(prefix);
}

// The registry's session is kept while the client works in an account set and is the one it
// comes back to: the registry keeps its session's state, and the server one session the less to
// start. One the server ended meanwhile is replaced, without an error.
TEST_F(PgOpening, TheRegistrysSessionIsKeptWhileTheClientWorksInASet)
{
    CreateAccountSet(QStringLiteral("acc"));
    Run(QStringLiteral("Use master"));
    const QString first = Scalar(QStringLiteral("select pg_backend_pid()")).ToString();
    Run(QStringLiteral("Use acc"));
    EXPECT_NE(Scalar(QStringLiteral("select pg_backend_pid()")).ToString(), first);
    Run(QStringLiteral("Use master"));
    EXPECT_EQ(Scalar(QStringLiteral("select pg_backend_pid()")).ToString(), first);

    Run(QStringLiteral("Use acc"));
    const QByteArray ended = QStringLiteral("select pg_terminate_backend(%1)").arg(first).toUtf8();
    ASSERT_EQ(OnDatabase(QStringLiteral("postgres"), ended.constData()), QStringLiteral("t"));
    const QByteArray gone = QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(first).toUtf8();
    for (int i = 0; i < 600 && OnDatabase(QStringLiteral("postgres"), gone.constData()) != QStringLiteral("0"); ++i)
        QThread::msleep(50);
    Run(QStringLiteral("Use master"));
    const QString again = Scalar(QStringLiteral("select pg_backend_pid()")).ToString();
    EXPECT_FALSE(again.isEmpty());
    EXPECT_NE(again, first);
}
