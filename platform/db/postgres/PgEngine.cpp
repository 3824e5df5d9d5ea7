// The server engine's sessions: the address, connecting with the session's settings, the
// registry database, the current database, and the administration of databases (make, back up,
// restore, take offline, drop). Statements: PgStatements.cpp and PgPipeline.cpp; transactions
// and the write lock: PgTransactions.cpp; results: PgResults.cpp; the server's errors: PgErrors.cpp.
#include "PgEngine.h"
#include "PgDialect.h"
#include "PgErrors.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/EngineNotice.h"
#include "platform/db/tsql/Tokenizer.h"
#include "platform/db/sqlite/BackupRows.h"
#include "platform/db/sqlite/Leftovers.h"
#include "platform/rtl/Exceptions.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>
#include <libpq-fe.h>
#include <algorithm>
#include <unistd.h>

namespace pgdb {

namespace {

const char* const kMaster = "master";

} // namespace

QString PgEngine::quoteIdent(const QString& name)
{
    QString q = name;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

bool IsPgAddress(const QString& dataSource)
{
    const QString ds = dataSource.trimmed();
    return ds.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive) ||
           ds.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive);
}

PgAddress ParseAddress(const QString& address)
{
    const QUrl url(address.trimmed());
    if (!url.isValid() || url.host().isEmpty())
        throw EOleException(QStringLiteral("数据库服务器地址“%1”无法识别，应如 postgres://主机:端口。").arg(address.trimmed()));
    PgAddress a;
    a.host = url.host();
    a.port = url.port(5432);
    a.user = url.userName();
    a.password = url.password();
    a.prefix = url.path().mid(1).toLower();
    return a;
}

PgEngine::PgEngine(const PgAddress& address, int timeoutSeconds)
    : m_addr(address), m_timeoutSeconds(timeoutSeconds > 0 ? timeoutSeconds : 15)
{
    // The registry is there, whole, once any client has made it: the engine's session opens on
    // it straight away. Where it cannot, the registry is made first (or the failure told).
    const QString master = ServerName(QLatin1String(kMaster));
    QString failure;
    QElapsedTimer waited;
    waited.start();
    m_conn = open(master, &failure);
    if (!m_conn) {
        // A server that did not answer in the connection's time is not asked again.
        if (waited.elapsed() >= qint64(std::max(connectSeconds() - 1, 1)) * 1000) throw EOleException(ConnectFailureText(m_addr, failure));
        makeRegistry(master);
        m_conn = connect(master);
    }
    keepCancel();
    m_current = QLatin1String(kMaster);
}

void PgEngine::makeRegistry(const QString& master)
{
    // The registry database is made once, by the first client that finds it missing.
    pg_conn* admin = connect(QStringLiteral("postgres"));
    try {
        // Another client may hold the registry lock while it makes a database, which takes longer
        // than a statement's usual wait on a busy server: this wait has a minute at least.
        exec(admin, QStringLiteral("set lock_timeout = %1; select pg_advisory_lock(7420117)")
                        .arg(qint64(std::max(m_timeoutSeconds, 60)) * 1000));
        DbResult r;
        runSql(admin, QStringLiteral("select 1 from pg_database where datname = '%1'").arg(master), r, 1);
        if (r.rows.isEmpty()) {
            // Made and set up under a work name and given its own when whole: a client that
            // finds the registry finds it ready. One a killed client left half made goes first.
            const QString work = m_addr.prefix + QStringLiteral("~registry~")
                                 + QString::fromLatin1(QCryptographicHash::hash(master.toUtf8(), QCryptographicHash::Md5).toHex().left(16));
            exec(admin, QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdent(work)));
            exec(admin, QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(quoteIdent(work)));
            pg_conn* c = connect(work);
            try { prepareDatabase(c); } catch (...) { PQfinish(c); throw; }
            PQfinish(c);
            exec(admin, QStringLiteral("alter database %1 rename to %2").arg(quoteIdent(work), quoteIdent(master)));
        }
        exec(admin, QStringLiteral("select pg_advisory_unlock(7420117)"));
    } catch (...) {
        PQfinish(admin);
        throw;
    }
    PQfinish(admin);
}

PgEngine::~PgEngine()
{
    abandonCursor();
    {
        const std::lock_guard<std::mutex> hold(m_cancelLock);
        if (m_cancel) PQfreeCancel(m_cancel);
        m_cancel = nullptr;
    }
    if (m_conn) PQfinish(m_conn);
    if (m_master) PQfinish(m_master);
    if (m_watch) PQfinish(m_watch);
}

const QByteArray& PgEngine::SessionName()
{
    // The process and a random number: a process of the same number on another machine, or a
    // later one on this machine, is another program.
    static const QByteArray name = "depotrix " + QByteArray::number(qint64(::getpid())) + ' '
                                   + QByteArray::number(QRandomGenerator::system()->generate64(), 16);
    return name;
}

QString PgEngine::ServerName(const QString& name) const
{
    return m_addr.prefix + name.toLower();
}

pg_conn* PgEngine::connect(const QString& serverDb) const
{
    QString failure;
    pg_conn* c = open(serverDb, &failure);
    if (!c) throw EOleException(ConnectFailureText(m_addr, failure));
    return c;
}

int PgEngine::connectSeconds() const
{
    // The wait for a lock may be short, as a clerk's work wants it; the start of a session is the
    // server's own work, which a busy server takes seconds over: it gets the usual wait at least.
    return std::max(m_timeoutSeconds, 15);
}

pg_conn* PgEngine::open(const QString& serverDb, QString* failure) const
{
    const QByteArray host = m_addr.host.toUtf8(), port = QByteArray::number(m_addr.port), db = serverDb.toUtf8(),
                     user = m_addr.user.toUtf8(), pw = m_addr.password.toUtf8(),
                     timeout = QByteArray::number(connectSeconds()),
                     options = "-c DateStyle=ISO,YMD -c lock_timeout=" + QByteArray::number(m_timeoutSeconds * 1000) +
                               " -c client_min_messages=warning -c standard_conforming_strings=on"
                               // The program's operators before the server's own: a datetime less a
                               // datetime is T-SQL's (RunTimeFunctions); its objects are made in public.
                               " -c search_path=public,pg_catalog"
                               // A clerk's statements are short: compiling one costs more than it saves.
                               " -c jit=off";
    QVector<const char*> keys{"host", "port", "dbname", "connect_timeout", "client_encoding", "options", "application_name"};
    QVector<const char*> vals{host.constData(), port.constData(), db.constData(), timeout.constData(), "UTF8",
                              options.constData(), SessionName().constData()};
    if (!user.isEmpty()) { keys << "user"; vals << user.constData(); }
    if (!pw.isEmpty()) { keys << "password"; vals << pw.constData(); }
    keys << nullptr;
    vals << nullptr;
    pg_conn* c = PQconnectdbParams(keys.constData(), vals.constData(), 0);
    if (PQstatus(c) != CONNECTION_OK) {
        if (failure) *failure = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        PQfinish(c);
        return nullptr;
    }
    return c;
}

void PgEngine::exec(pg_conn* c, const QString& sql) const
{
    PGresult* r = ask(c, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const EngineFailure msg = ServerFailure(c, r);
        PQclear(r);
        msg.Raise();
    }
    PQclear(r);
}

void PgEngine::prepareDatabase(pg_conn* c) const
{
    for (const QString& s : DatabaseSetup()) exec(c, s);
}

PGresult* PgEngine::ask(pg_conn* c, const char* sql) const
{
    ++m_exchanges;
    return PQexec(c, sql);
}

pg_conn* PgEngine::masterConn()
{
    if (m_master && PQstatus(m_master) != CONNECTION_OK) {
        forgetDecls(m_master);
        PQfinish(m_master);
        m_master = nullptr;
    }
    if (!m_master) m_master = connect(ServerName(QLatin1String(kMaster)));
    return m_master;
}

void PgEngine::UseDatabase(const QString& name)
{
    settleCursor();
    if (name.compare(m_current, Qt::CaseInsensitive) == 0) return;
    if (m_physical)
        throw EOleException(QStringLiteral("Cannot switch to database '%1' inside a transaction.").arg(name));
    DbDatabaseInfo info;
    if (!isMaster(name)) {
        if (!lookup(name, info)) refuseNoSuchDatabase(name);
        if (!info.online) refuseOffline(info.name);
    }
    // The registry's sessions change places: the current one, leaving the registry, becomes the
    // second one that master..t from an account set goes through, and that one the current one
    // when the registry is used again, unless the server has ended it meanwhile (as it tells an
    // empty statement), when the registry gets a new one.
    pg_conn* c = nullptr;
    if (isMaster(name) && m_master) {
        std::swap(c, m_master);
        PGresult* r = PQexec(c, "");
        const bool alive = PQresultStatus(r) == PGRES_EMPTY_QUERY;
        PQclear(r);
        if (!alive) {
            forgetDecls(c);
            PQfinish(c);
            c = nullptr;
        }
    }
    if (!c) c = connect(ServerName(name));
    if (isMaster(m_current) && !m_master) {
        m_master = m_conn;
    } else {
        forgetDecls(m_conn);
        PQfinish(m_conn);
    }
    m_conn = c;
    keepCancel();
    forgetPrepared();
    m_refused.clear();   // another database: its tables may take the shapes refused here
    m_bound.clear();     // ... and translate the bound statements for its own tables
    m_columnTypes.clear();
    m_notNull.reset();
    m_selectShapes.clear();   // their scales follow the columns' types
    m_groupings.clear();
    if (m_watch) PQfinish(m_watch);
    m_watch = nullptr;
    m_current = isMaster(name) ? QString::fromLatin1(kMaster) : info.name;
    addLengthChecks();
}

void PgEngine::addLengthChecks()
{
    const QString db = ServerName(m_current);
    if (m_lengthsChecked.contains(db)) return;
    m_lengthsChecked.insert(db);
    // What the database lacks, read from its catalogue; each block runs where it has work (all
    // of them when the catalogue cannot be read).
    bool work[6] = {true, true, true, true, true, true};
    {
        DbResult r;
        try {
            runSql(m_conn, OpeningWork(), r, 1);
            if (r.rows.size() == 1 && r.rows[0].size() == 6)
                for (int i = 0; i < 6; ++i) work[i] = r.rows[0][i].AsBoolRaw();
        } catch (const EOleException&) {
        }
    }
    // nchar columns of a database made before they had the program's collation; one that other
    // clients keep busy is looked at again by the next client that opens it
    if (work[0]) try { exec(m_conn, NcharCollationMend()); } catch (const EOleException&) {}
    if (work[1]) try { exec(m_conn, VaryingTextMend()); } catch (const EOleException&) { tellUnmendedClashes(); }
    if (work[2]) try { exec(m_conn, TsqlTypes()); } catch (const EOleException&) {}
    if (work[3]) try { exec(m_conn, LikeFoldFunction()); } catch (const EOleException&) {}
    if (work[4]) try { exec(m_conn, TextJoinOperators()); } catch (const EOleException&) {}
    if (work[5]) try { exec(m_conn, RunTimeFunctions()); } catch (const EOleException&) {}
    DbResult r;
    try {
        runSql(m_conn, QStringLiteral(
            "select c.relname, a.attname, col_description(c.oid, a.attnum) from pg_class c "
            "join pg_namespace n on n.oid = c.relnamespace join pg_attribute a on a.attrelid = c.oid "
            "where n.nspname = 'public' and c.relkind = 'r' and a.attnum > 0 and not a.attisdropped "
            "and format_type(a.atttypid, a.atttypmod) in ('citext', 'dpx_varchar', 'bpchar') "
            "and col_description(c.oid, a.attnum) is not null "
            "and not exists (select 1 from pg_constraint k where k.conrelid = c.oid and k.conname = '%1' || a.attname)")
                           .arg(QLatin1String(tsql::kLengthCheck)), r, 0);
    } catch (const EOleException&) {
        return;
    }
    // datetime columns of a database made before they kept to the type's range: datetime's (a
    // smalldatetime's narrower range was not told apart then)
    DbResult dates;
    try {
        runSql(m_conn, QStringLiteral(
            "select c.relname, a.attname from pg_class c "
            "join pg_namespace n on n.oid = c.relnamespace join pg_attribute a on a.attrelid = c.oid "
            "where n.nspname = 'public' and c.relkind = 'r' and a.attnum > 0 and not a.attisdropped "
            "and format_type(a.atttypid, a.atttypmod) = 'timestamp(3) without time zone' "
            "and not exists (select 1 from pg_constraint k where k.conrelid = c.oid "
            "and k.conname in ('%1' || a.attname, '%2' || a.attname))")
                           .arg(QLatin1String(tsql::kDateCheck), QLatin1String(tsql::kSmallDateCheck)), dates, 0);
    } catch (const EOleException&) {
    }
    QStringList checks;
    for (const DbRow& row : dates.rows)
        checks << QStringLiteral("alter table %1 add%2 not valid").arg(quoteIdent(row[0].AsStringRaw()),
                                                                      DateRangeCheck(row[1].AsStringRaw(), false));
    for (const DbRow& row : r.rows) {
        const ColumnDecl decl = ParseColumnComment(row[2].AsStringRaw());
        if (decl.size <= 0) continue;
        const QString column = row[1].AsStringRaw();
        checks << QStringLiteral("alter table %1 add constraint %2 check (length(format('%s', %3)) <= %4) not valid")
                      .arg(quoteIdent(row[0].AsStringRaw()), quoteIdent(QLatin1String(tsql::kLengthCheck) + column),
                           quoteIdent(column))
                      .arg(decl.size);
    }
    if (checks.isEmpty()) return;
    // All or none, without waiting long for the tables; a database other clients keep busy is
    // looked at again by the next client that opens it.
    try {
        exec(m_conn, QStringLiteral("begin; set local lock_timeout = '2s'; ") + checks.join(QStringLiteral("; "))
                         + QStringLiteral("; commit"));
    } catch (const EOleException&) {
        PGresult* rb = ask(m_conn, "rollback");
        PQclear(rb);
    }
}

void PgEngine::tellUnmendedClashes()
{
    // The unique indexes of plain columns with a column of the earlier release's type; for each,
    // its columns, their values grouped as the present comparison groups them, each value shown
    // “so”, and the rows whose key has no NULL (which no other row's clashes with).
    DbResult indexes;
    try {
        runSql(m_conn, QStringLiteral(
            "select t.relname::text, c.relname::text, string_agg(a.attname::text, ',' order by k.n), "
            "string_agg(case when a.atttypid = to_regtype('citext') then format('(%I::text)::dpx_varchar collate dpx_pinyin', a.attname) "
            "else format('%I', a.attname) end, ', ' order by k.n), "
            "string_agg(format('''“'' || %I || ''”''', a.attname), ' || ''/'' || ' order by k.n), "
            "string_agg(format('%I is not null', a.attname), ' and ' order by k.n) "
            "from pg_index i join pg_class c on c.oid = i.indexrelid join pg_class t on t.oid = i.indrelid "
            "join pg_namespace s on s.oid = t.relnamespace "
            "cross join lateral unnest(i.indkey::int2[]) with ordinality k(att, n) "
            "left join pg_attribute a on a.attrelid = t.oid and a.attnum = k.att "
            "where s.nspname = 'public' and i.indisunique and i.indexprs is null "
            "group by t.relname, c.relname having count(a.attname) = count(*) and bool_or(a.atttypid = to_regtype('citext')) "
            "order by 1, 2"), indexes, 0);
    } catch (const EOleException&) {
        return;
    }
    QStringList found;
    for (const DbRow& index : indexes.rows) {
        const QString table = index[0].AsStringRaw(), name = index[1].AsStringRaw();
        DbResult groups;
        try {
            runSql(m_conn, QStringLiteral("select string_agg(%1, '与' order by ctid) from %2 where %3 group by %4 having count(*) > 1 order by 1")
                               .arg(index[4].AsStringRaw(), quoteIdent(table), index[5].AsStringRaw(), index[3].AsStringRaw()),
                   groups, 0);
        } catch (const EOleException&) {
            continue;
        }
        QStringList values;
        for (const DbRow& g : groups.rows) values << g[0].AsStringRaw();
        if (values.isEmpty()) continue;
        // The index by the name it was made with (the dialect's name puts the table before it).
        const QString made = name.startsWith(table + u'$', Qt::CaseInsensitive) ? name.mid(table.size() + 1) : name;
        found << UniqueTextClashLine(table, made, index[2].AsStringRaw().split(u','), values);
    }
    if (found.isEmpty()) return;
    const QString text =
        QStringLiteral("帐套“%1”的文字列还按早先版本的方式比较（末尾的空格算数，全角半角算作不同），没能改成现在的比较方式"
                       "（不分大小写和全角半角，不计末尾的空格），因为按现在的方式，下面这些原来算作不同的值会算作相同：\n%2\n"
                       "这些行都已保留，没有丢失任何数据，帐套照常可用，只是按这些文字查找和比较时仍按原来的方式。"
                       "请到相应的资料中把其中一个改成别的值；改好后再打开帐套时，文字列就会改成现在的比较方式。")
            .arg(m_current, found.join(u'\n'));
    // Once a database: the text told is kept as the database's comment, and told again only
    // when the clashes are others.
    const QString mark = QStringLiteral("dpx: ") + text;
    DbResult told;
    try {
        runSql(m_conn, QStringLiteral("select shobj_description(oid, 'pg_database') from pg_database where datname = current_database()"),
               told, 1);
    } catch (const EOleException&) {
    }
    if (!told.rows.isEmpty() && !told.rows[0][0].IsNull() && told.rows[0][0].AsStringRaw() == mark) return;
    WriteProgramLog(text);
    TellOnce(ServerName(m_current) + u' ' + text, text);
    try {
        exec(m_conn, QStringLiteral("do $dpxtold$ begin execute format('comment on database %I is %L', current_database(), %1); end $dpxtold$")
                         .arg(tsql::QuoteString(mark)));
    } catch (const EOleException&) {
        // not the database's owner: told again by the next client that opens it
    }
}

// ----- administration -----

void PgEngine::createDatabase(const QString& name)
{
    const QString serverDb = newServerName(name);
    exec(m_conn, QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(quoteIdent(serverDb)));
    pg_conn* c = connect(serverDb);
    try {
        prepareDatabase(c);
    } catch (...) {
        PQfinish(c);
        throw;
    }
    PQfinish(c);
}

bool PgEngine::lookup(const QString& name, DbDatabaseInfo& info)
{
    DbResult r;
    runSql(m_conn, QStringLiteral("select datname, datallowconn from pg_database where datname = '%1'")
                       .arg(ServerName(name).replace(u'\'', QLatin1String("''"))), r, 1);
    if (r.rows.isEmpty()) return false;
    info.name = r.rows[0][0].AsStringRaw().mid(m_addr.prefix.size());
    info.file = r.rows[0][0].AsStringRaw();
    info.online = r.rows[0][1].AsBoolRaw();
    return true;
}

QList<DbDatabaseInfo> PgEngine::Databases()
{
    settleCursor();
    QList<DbDatabaseInfo> out;
    out.push_back({QLatin1String(kMaster), ServerName(QLatin1String(kMaster)), true});
    DbResult r;
    QString p = m_addr.prefix;
    p.replace(u'\'', QLatin1String("''"));
    runSql(m_conn, QStringLiteral("select datname, datallowconn from pg_database where not datistemplate and "
                                  "left(datname, %1) = '%2' and datname <> '%2master' and strpos(datname, '~') = 0 order by datname")
                       .arg(m_addr.prefix.size()).arg(p), r, 0);
    for (const DbRow& row : r.rows) {
        const QString server = row[0].AsStringRaw();
        if (m_addr.prefix.isEmpty() && (server == u"postgres")) continue;
        out.push_back({server.mid(m_addr.prefix.size()), server, row[1].AsBoolRaw()});
    }
    return out;
}

DbDatabaseInfo PgEngine::masterInfo() const
{
    return {QLatin1String(kMaster), ServerName(QLatin1String(kMaster)), true};
}

void PgEngine::endOtherSessions(const QString& serverDb)
{
    DbResult r;
    runSql(m_conn, QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where datname = '%1' "
                                  "and pid <> pg_backend_pid()").arg(QString(serverDb).replace(u'\'', QLatin1String("''"))), r, 0);
}

void PgEngine::backup(const DbDatabaseInfo& info, const QString& backupFile)
{
    const QString tmp = backupFile + sqlitedb::UnfinishedBackupSuffix();
    const sqlitedb::WriterHold hold(tmp, sqlitedb::UnfinishedBackupSuffix());
    if (hold.Busy()) refuseBackupInProgress(backupFile);
    try {
        exportEmbedded(info, tmp);
    } catch (...) {
        QFile::remove(tmp);
        throw;
    }
    placeBackupFile(tmp, backupFile);   // WITH INIT: the file holds this backup only
}

QString PgEngine::newServerName(const QString& name) const
{
    checkDatabaseName(name);
    const QString server = ServerName(name);
    // The server cuts longer names, which would make two account sets one.
    if (server.toUtf8().size() > 63)
        throw EOleException(QStringLiteral("数据库名“%1”太长：数据库服务器上的数据库名最多 %2 个字节（一个汉字占 3 个字节），"
                                           "这项操作没有完成，数据未作改动。请换一个短一些的数据库名再试。")
                                .arg(name).arg(63 - m_addr.prefix.toUtf8().size()));
    return server;
}

namespace {

// What to try after a restore the server stopped.
QString restoreAdvice()
{
    return QStringLiteral("请确认数据库服务器在运行、它的磁盘有足够的空间，然后再还原一次；仍不成功时，请把括号中的原文告诉系统管理员。");
}

// Rethrows the exception being handled; an engine's error as the refusal of a restore that
// stopped at step.
[[noreturn]] void rethrowStopped(const QString& step)
{
    try {
        throw;
    } catch (const EOleException&) {
        RaiseRestoreStopped(step, EngineFailure::From(std::current_exception()), restoreAdvice());
    }
}

} // namespace

QString PgEngine::RestoreLockSql(const QString& serverDb)
{
    // Two keys: the restores' own class ("DPXR"), then the database's name, hashed.
    const QByteArray hash = QCryptographicHash::hash(serverDb.toUtf8(), QCryptographicHash::Md5);
    const qint32 key = qint32((quint32(quint8(hash[0])) << 24) | (quint32(quint8(hash[1])) << 16)
                              | (quint32(quint8(hash[2])) << 8) | quint32(quint8(hash[3])));
    return QStringLiteral("select pg_try_advisory_lock(%1, %2)").arg(0x44505852).arg(key);
}

void PgEngine::restoreStep(pg_conn* c, const QString& sql, const QString& step) const
{
    try {
        exec(c, sql);
    } catch (const EOleException&) {
        rethrowStopped(step);
    }
}

void PgEngine::RestoreDatabase(const QString& name, const QString& backupFile, const QString& dataFile, bool replace)
{
    settleCursor();
    Q_UNUSED(replace);
    requireNoWork("RESTORE DATABASE");
    if (isMaster(name)) refuseMaster();
    const QString target = newServerName(name);
    if (!QFileInfo(backupFile).isFile())
        throw EOleException(sqlitedb::NoBackupFileText(QDir::toNativeSeparators(backupFile)));
    if (const QString longer = sqlitedb::LongBackupPathText(backupFile, false); !longer.isEmpty()) throw EOleException(longer);
    if (!IsEmbeddedBackup(backupFile)) {
        // The server's own dump format carries statements that its restore tool runs; it is not
        // read. Backups are written in the portable format, which holds rows only.
        QFile f(backupFile);
        if (f.open(QIODevice::ReadOnly) && f.read(5) == QByteArray("PGDMP"))
            throw EOleException(QStringLiteral("备份文件 '%1' 是数据库服务器自己的转储文件，其中可能带有语句，本程序不读它；"
                                               "请用本程序重新备份帐套（备份文件只存数据行），还原已取消。").arg(backupFile));
        throw EOleException(sqlitedb::NotABackupText(backupFile));
    }
    DbDatabaseInfo info;
    const bool exists = lookup(name, info);
    // Restoring to new files (MOVE) makes a new database; it never overwrites an existing one.
    if (exists && !dataFile.isEmpty()) refuseExisting(info.name);
    if (exists) refuseRestoreInUse(info);
    const QString server = exists ? info.file : target;
    // The backup goes into a database of its own; the existing one is replaced only once that
    // is complete. A work database left behind by a
    // killed restore is dropped the next time.
    const QString work = m_addr.prefix + QStringLiteral("~restore~")
                         + QString::fromLatin1(QCryptographicHash::hash(server.toUtf8(), QCryptographicHash::Md5).toHex().left(16));
    const QString making = QStringLiteral("在服务器上建立临时数据库");
    // Another workstation's restore of the same database would share the work database: the
    // second is refused before it touches anything. The lock is a session's on the registry:
    // the engine's own session when it is there (it stays there all through the restore: the
    // restored database is never the registry) and given back when the restore ends; else a
    // session of the restore's own, whose end ends the lock.
    struct Guard {
        pg_conn* c = nullptr;
        bool own = true;
        QByteArray release;   // for the engine's session, once the lock is taken
        ~Guard()
        {
            if (own)
                PQfinish(c);
            else if (!release.isEmpty())
                PQclear(PQexec(c, release.constData()));
        }
    } guard;
    if (isMaster(m_current)) {
        guard.c = m_conn;
        guard.own = false;
    } else {
        try {
            guard.c = connect(ServerName(QLatin1String(kMaster)));
        } catch (const EOleException&) {
            rethrowStopped(making);
        }
    }
    const QString lockSql = RestoreLockSql(server);
    PGresult* taken = ask(guard.c, lockSql.toUtf8().constData());
    const bool ok = PQresultStatus(taken) == PGRES_TUPLES_OK;
    const bool mine = ok && PQntuples(taken) == 1 && PQgetvalue(taken, 0, 0)[0] == 't';
    const EngineFailure why = ok ? EngineFailure() : ServerFailure(guard.c, taken);
    PQclear(taken);
    if (mine) guard.release = QString(lockSql).replace(QLatin1String("pg_try_advisory_lock"), QLatin1String("pg_advisory_unlock")).toUtf8();
    if (!ok) RaiseRestoreStopped(making, why, restoreAdvice());
    if (!mine)
        throw EOleException(QStringLiteral("另一工作站正在还原帐套“%1”，这次还原没有开始，帐套未作改动。"
                                           "请等那边的还原完成，再看是否还要还原。").arg(name));
    restoreStep(m_conn, QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdent(work)), making);
    restoreStep(m_conn, QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(quoteIdent(work)), making);
    auto dropWork = [&] {
        PGresult* r = ask(m_conn, QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdent(work)).toUtf8().constData());
        PQclear(r);
    };
    try {
        pg_conn* c = nullptr;
        try {
            c = connect(work);
        } catch (const EOleException&) {
            rethrowStopped(making);
        }
        try {
            for (const QString& s : DatabaseSetup()) restoreStep(c, s, making);
            importEmbedded(c, backupFile);
            // The planner's statistics of the rows just copied in: the first statements after the
            // restore find their indexes as they will once the server's own background work has
            // counted the rows. Only the account set's own tables: the server's catalogues are
            // not this user's to count (each would be a warning).
            restoreStep(c, QStringLiteral("do $$ declare t text; begin for t in select format('%I', tablename) from pg_tables "
                                          "where schemaname = 'public' loop execute 'analyze ' || t; end loop; end $$"),
                        QStringLiteral("统计还原的行"));
        } catch (...) {
            forgetDecls(c);
            PQfinish(c);
            throw;
        }
        forgetDecls(c);
        PQfinish(c);
    } catch (...) {
        dropWork();
        throw;
    }
    if (exists) {
        try {
            if (BetweenRestoreLooks) BetweenRestoreLooks(info.name);
            refuseRestoreInUse(info);   // nobody came in while the rows were copied
        } catch (...) {
            dropWork();
            throw;
        }
    }
    const bool intoCurrent = exists && info.name.compare(m_current, Qt::CaseInsensitive) == 0;
    if (intoCurrent) UseDatabase(QLatin1String(kMaster));
    const QString swapping = QStringLiteral("把还原的数据换进帐套");
    if (exists) {
        // The swap: the old database leaves under a work name, the restored one takes its name.
        const QString old = work + QStringLiteral("~old");
        try {
            exec(m_conn, QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdent(old)));
            endOtherSessions(server);
            exec(m_conn, QStringLiteral("alter database %1 rename to %2").arg(quoteIdent(server), quoteIdent(old)));
        } catch (...) {
            dropWork();
            if (intoCurrent) UseDatabase(info.name);
            rethrowStopped(swapping);
        }
        try {
            exec(m_conn, QStringLiteral("alter database %1 rename to %2").arg(quoteIdent(work), quoteIdent(server)));
        } catch (...) {
            PGresult* r = ask(m_conn, QStringLiteral("alter database %1 rename to %2").arg(quoteIdent(old), quoteIdent(server))
                                             .toUtf8().constData());
            const bool back = PQresultStatus(r) == PGRES_COMMAND_OK;
            PQclear(r);
            dropWork();
            if (!back) {   // the account set's data is kept under the work name: told, so it can be named back
                try {
                    throw;
                } catch (const EOleException& e) {
                    throw EOleException(QStringLiteral("还原帐套时%1没有完成，还原已取消。帐套“%2”原有的数据还在，但在数据库服务器上"
                                                       "暂时名为“%3”，现在不能使用：请系统管理员在服务器上把数据库“%3”改名为“%4”，"
                                                       "或者再还原一次。（%5）")
                                            .arg(swapping, info.name, old, server, e.Message()));
                }
            }
            if (intoCurrent) UseDatabase(info.name);
            rethrowStopped(swapping);
        }
        PGresult* r = ask(m_conn, QStringLiteral("drop database if exists %1 with (force)").arg(quoteIdent(old)).toUtf8().constData());
        PQclear(r);
    } else {
        try {
            exec(m_conn, QStringLiteral("alter database %1 rename to %2").arg(quoteIdent(work), quoteIdent(server)));
        } catch (...) {
            dropWork();
            rethrowStopped(swapping);
        }
    }
    m_lengthsChecked.remove(server);   // the backup may come from an older build
    if (intoCurrent) UseDatabase(info.name);
}

void PgEngine::disconnectOthers(const DbDatabaseInfo& info)
{
    endOtherSessions(info.file);
}

void PgEngine::setOnline(const DbDatabaseInfo& info, bool online)
{
    exec(m_conn, QStringLiteral("alter database %1 with allow_connections %2").arg(quoteIdent(info.file), online ? "true" : "false"));
    // Offline: the other clients' sessions end; their next statement reports the lost connection.
    if (!online) endOtherSessions(info.file);
}

void PgEngine::drop(const DbDatabaseInfo& info)
{
    PGresult* r = ask(m_conn, QStringLiteral("drop database %1").arg(quoteIdent(info.file)).toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    const EngineFailure msg = ServerFailure(m_conn, r);
    const bool inUse = state && qstrcmp(state, "55006") == 0;
    PQclear(r);
    if (inUse) refuseInUse(info.name);
    if (!ok) msg.Raise();
}

std::unique_ptr<DbEngine> OpenPgEngine(const QString& address, int timeoutSeconds, const QString& user, const QString& password)
{
    PgAddress a = ParseAddress(address);
    if (!user.isEmpty()) {
        a.user = user;
        a.password = password;
    }
    return std::make_unique<PgEngine>(a, timeoutSeconds);
}

} // namespace pgdb
