#include "PgEngine.h"
#include "PgDialect.h"
#include "PgNullOrder.h"
#include "PgBatch.h"
#include "PgShape.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/sqlite/BackupRows.h"
#include "platform/db/tsql/RowLimit.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QUrl>
#include <libpq-fe.h>
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <utility>
#include <vector>

namespace pgdb {

namespace {

const char* const kMaster = "master";
const qint64 kWriteLock = 7420118;   // the advisory lock that writing transactions take

// Type identifiers of the server's built-in types.
enum : Oid { kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kBpchar = 1042,
             kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700 };

QString quoteIdent(const QString& name)
{
    QString q = name;
    q.replace(u'"', QLatin1String("\"\""));
    return u'"' + q + u'"';
}

} // namespace

QString ServerErrorText(pg_conn* c, const pg_result* r)
{
    QString msg = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(c)).trimmed();
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const QString truncation = tsql::TruncationMessage(msg);
    if (!truncation.isEmpty()) return truncation;
    // A text that is no date where the server needs one: the message the embedded engine gives.
    if (state && (qstrcmp(state, "22008") == 0 || qstrcmp(state, "22007") == 0)) {
        static const QRegularExpression quoted(QStringLiteral("(?:timestamp|date|range): \"([^\"]*)\""));
        const auto m = quoted.match(msg);
        if (m.hasMatch() && !m.captured(1).isEmpty()) return tsql::DateError(m.captured(1));
    }
    if (state && qstrcmp(state, "22001") == 0)
        return QStringLiteral("String or binary data would be truncated. The statement has been terminated. (%1)").arg(msg);
    if (state && (qstrcmp(state, "55P03") == 0 || qstrcmp(state, "40P01") == 0))
        msg = QStringLiteral("Lock request time out period exceeded. (%1)").arg(msg);
    const bool ended = state && (qstrncmp(state, "08", 2) == 0 || qstrncmp(state, "57P0", 4) == 0);   // connection gone, server ended it
    if (ended || PQstatus(c) == CONNECTION_BAD) return EngineConditionText(EngineCondition::ConnectionLost);
    // States of the server's machine, not of the statement: in the clerk's words.
    if (state && qstrcmp(state, "53100") == 0) return EngineConditionText(EngineCondition::DiskFull);
    if (state && qstrcmp(state, "53200") == 0) return EngineConditionText(EngineCondition::OutOfMemory);
    if (state && qstrcmp(state, "25006") == 0) return EngineConditionText(EngineCondition::ReadOnly);
    return msg;
}

namespace {

// A timestamp as the server writes it: "2024-01-31 10:00:00[.123]".
Variant parseTimestamp(const char* text)
{
    const QString s = QString::fromLatin1(text);
    const int y = s.mid(0, 4).toInt(), mo = s.mid(5, 2).toInt(), d = s.mid(8, 2).toInt();
    TDateTime date = EncodeDate(y, mo, d);
    if (s.size() >= 19) {
        const int msec = s.size() > 20 ? qRound(QStringView(s).mid(19).toDouble() * 1000) : 0;
        const double t = EncodeTime(s.mid(11, 2).toInt(), s.mid(14, 2).toInt(), s.mid(17, 2).toInt(), std::min(msec, 999)).Value;
        date.Value = date.Value >= 0 ? date.Value + t : date.Value - t;
    }
    return Variant(date);
}

DbColumnType columnType(Oid type, int mod)
{
    switch (type) {
    case kBool: return DbColumnType::Boolean;
    case kInt2: return DbColumnType::SmallInt;
    case kInt4: case kInt8: return DbColumnType::Integer;
    case kFloat4: case kFloat8: return DbColumnType::Float;
    // the server's char without a length holds varchar and nvarchar values
    case kBpchar: return mod < 0 ? DbColumnType::String : DbColumnType::FixedChar;
    case kDate: case kTimestamp: case kTimestampTz: return DbColumnType::DateTime;
    // numeric(p,4) columns are exact; a computed numeric arrives as a floating-point value
    case kNumeric: return mod >= 4 && ((mod - 4) & 0xffff) == 4 ? DbColumnType::Bcd : DbColumnType::Float;
    default: return DbColumnType::String;
    }
}

// Whether a statement of the server's text begins with INSERT, UPDATE or DELETE.
bool isWrite(const QString& sql)
{
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n && (sql[i] == u' ' || (sql[i] >= u'\t' && sql[i] <= u'\r'))) ++i;
    if (n - i < 6) return false;
    const QStringView word = QStringView(sql).sliced(i, 6);
    if (i + 6 < n) {   // the word ends there
        const char16_t c = sql[i + 6].unicode();
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_') return false;
    }
    for (const char* w : {"insert", "update", "delete"})
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A whole number as the server writes it ("-12"); false for any other text.
bool plainInteger(const char* text, qint64& value)
{
    const char* end = text + std::strlen(text);
    const auto [at, error] = std::from_chars(text, end, value);
    return error == std::errc() && at == end && at != text;
}

// A numeric value of at most 4 decimals as the server writes it ("-12.3400") in Currency's
// units; false for any other text (more decimals, an exponent, NaN, beyond 14 whole digits).
bool plainCurrency(const char* text, qint64& raw)
{
    const char* p = text;
    const bool negative = *p == '-';
    if (negative) ++p;
    qint64 v = 0;
    int whole = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++whole) v = v * 10 + (*p - '0');
    if (whole == 0 || whole > 14) return false;
    int decimals = 0;
    if (*p == '.') {
        for (++p; *p >= '0' && *p <= '9' && decimals < 4; ++p, ++decimals) v = v * 10 + (*p - '0');
        if (decimals == 0) return false;
    }
    if (*p) return false;
    for (; decimals < 4; ++decimals) v *= 10;
    raw = negative ? -v : v;
    return true;
}

Variant cellValue(DbColumnType type, const char* text)
{
    qint64 n = 0;
    switch (type) {
    case DbColumnType::Boolean: return Variant(qstrcmp(text, "f") != 0 && qstrcmp(text, "0") != 0);   // bit: a smallint
    case DbColumnType::SmallInt:
    case DbColumnType::Integer: return Variant(plainInteger(text, n) ? n : QByteArray(text).toLongLong());
    case DbColumnType::Float: return Variant(QByteArray(text).toDouble());
    case DbColumnType::Bcd:
        return Variant(plainCurrency(text, n) ? Currency::FromRaw(n) : Currency::FromString(QString::fromLatin1(text)));
    case DbColumnType::DateTime: return parseTimestamp(text);
    default: return Variant::FromUtf8(text, qsizetype(std::strlen(text)));
    }
}

// Whether the server refused an empty text as a date: '' written into a datetime column, which
// the program's server reads as 1900-01-01.
bool emptyDate(const PGresult* r)
{
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    return state && qstrcmp(state, "22007") == 0
        && QString::fromUtf8(PQresultErrorMessage(r)).contains(QLatin1String("type timestamp: \"\""));
}

// Where in sql, which begins at start in the text the server read, stands the empty text the
// server refused as a date; -1 when the server names no such place.
qsizetype emptyDateAt(const PGresult* r, const QString& sql, qsizetype start)
{
    const char* pos = PQresultErrorField(r, PG_DIAG_STATEMENT_POSITION);
    if (!pos || !emptyDate(r)) return -1;
    const qsizetype at = QByteArray(pos).toInt() - 1 - start;
    const bool empty = at >= 0 && sql.mid(at, 2) == QLatin1String("''") && (at + 2 >= sql.size() || sql[at + 2] != u'\'');
    return empty ? at : -1;
}

} // namespace

namespace {

QString ConnectFailureText(const PgAddress& address, const QString& reason)
{
    // The client library's reason, told in the clerk's words where it is one of the usual ones.
    const QString server = QStringLiteral("%1:%2").arg(address.host).arg(address.port);
    const struct {
        const char* said;
        const char* told;
    } known[] = {
        {"could not translate host name", "找不到数据库服务器 %1：主机名无法识别。"},
        {"Name or service not known", "找不到数据库服务器 %1：主机名无法识别。"},
        {"Connection refused", "数据库服务器 %1 拒绝连接：服务器没有运行，或端口不对。"},
        {"timeout expired", "连接数据库服务器 %1 超时：服务器没有回应。"},
        {"password authentication failed", "数据库服务器 %1 拒绝登录：用户名或密码不对。"},
        {"no password supplied", "数据库服务器 %1 要求密码：请填用户名和密码。"},
        {"does not exist", "数据库服务器 %1 拒绝登录：没有这个用户或数据库。"},
    };
    for (const auto& k : known)
        if (reason.contains(QLatin1String(k.said), Qt::CaseInsensitive))
            return QString::fromUtf8(k.told).arg(server);
    return QStringLiteral("无法连接数据库服务器 %1（服务器不存在、没有运行或拒绝访问）：%2").arg(server, reason);
}

} // namespace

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
    // The registry database is made once, by the first client that finds it missing.
    pg_conn* admin = connect(QStringLiteral("postgres"));
    const QString master = ServerName(QLatin1String(kMaster));
    try {
        // Another client may hold the registry lock while it makes a database, which takes longer
        // than a statement's usual wait on a busy server: this wait has a minute at least.
        exec(admin, QStringLiteral("set lock_timeout = %1; select pg_advisory_lock(7420117)")
                        .arg(qint64(std::max(m_timeoutSeconds, 60)) * 1000));
        DbResult r;
        runSql(admin, QStringLiteral("select 1 from pg_database where datname = '%1'").arg(master), r, 1);
        if (r.rows.isEmpty()) {
            exec(admin, QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(quoteIdent(master)));
            pg_conn* c = connect(master);
            try { prepareDatabase(c); } catch (...) { PQfinish(c); throw; }
            PQfinish(c);
        }
        exec(admin, QStringLiteral("select pg_advisory_unlock(7420117)"));
    } catch (...) {
        PQfinish(admin);
        throw;
    }
    PQfinish(admin);
    m_conn = connect(master);
    m_current = QLatin1String(kMaster);
}

PgEngine::~PgEngine()
{
    abandonCursor();
    if (m_conn) PQfinish(m_conn);
    if (m_master) PQfinish(m_master);
    if (m_watch) PQfinish(m_watch);
}

QString PgEngine::ServerName(const QString& name) const
{
    return m_addr.prefix + name.toLower();
}

pg_conn* PgEngine::connect(const QString& serverDb) const
{
    const QByteArray host = m_addr.host.toUtf8(), port = QByteArray::number(m_addr.port), db = serverDb.toUtf8(),
                     user = m_addr.user.toUtf8(), pw = m_addr.password.toUtf8(),
                     timeout = QByteArray::number(m_timeoutSeconds),
                     options = "-c DateStyle=ISO,YMD -c lock_timeout=" + QByteArray::number(m_timeoutSeconds * 1000) +
                               " -c client_min_messages=warning -c standard_conforming_strings=on";
    QVector<const char*> keys{"host", "port", "dbname", "connect_timeout", "client_encoding", "options", "application_name"};
    QVector<const char*> vals{host.constData(), port.constData(), db.constData(), timeout.constData(), "UTF8",
                              options.constData(), "depotrix"};
    if (!user.isEmpty()) { keys << "user"; vals << user.constData(); }
    if (!pw.isEmpty()) { keys << "password"; vals << pw.constData(); }
    keys << nullptr;
    vals << nullptr;
    pg_conn* c = PQconnectdbParams(keys.constData(), vals.constData(), 0);
    if (PQstatus(c) != CONNECTION_OK) {
        const QString msg = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        PQfinish(c);
        throw EOleException(ConnectFailureText(m_addr, msg));
    }
    return c;
}

void PgEngine::exec(pg_conn* c, const QString& sql) const
{
    PGresult* r = ask(c, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const QString msg = ServerErrorText(c, r);
        PQclear(r);
        throw EOleException(msg);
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

void PgEngine::readResult(pg_conn* c, PGresult* r, const QString& sql, DbResult& result, int maxRows)
{
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        result.hasResultSet = true;
        result.columns.clear();
        result.rows.clear();
        const int nf = PQnfields(r);
        for (int f = 0; f < nf; ++f) {
            DbColumn col;
            col.name = QString::fromUtf8(PQfname(r, f));
            if (col.name == QLatin1String("?column?")) col.name.clear();
            col.type = columnType(PQftype(r, f), PQfmod(r, f));
            const int mod = PQfmod(r, f);
            if ((col.type == DbColumnType::String || col.type == DbColumnType::FixedChar) && mod > 4) col.size = mod - 4;
            nameColumn(c, r, f, sql, col);
            result.columns << col;
        }
        const int sent = PQntuples(r);
        const int n = maxRows > 0 ? std::min(sent, maxRows) : sent;
        if (result.intoStore) {
            result.values = TRowStore(nf);
            readRows(r, result.columns, n, result.values);
        } else {
            for (int i = 0; i < sent; ++i)
                for (int f = 0; f < nf; ++f) m_bytesReceived += PQgetlength(r, i, f);
            const auto value = [&](int i, int f) {
                return PQgetisnull(r, i, f) ? Variant::Null() : cellValue(result.columns[f].type, PQgetvalue(r, i, f));
            };
            result.rows.reserve(n);
            for (int i = 0; i < n; ++i) {
                DbRow row(nf);
                for (int f = 0; f < nf; ++f) row[f] = value(i, f);
                result.rows << row;
            }
        }
    } else if (PQresultStatus(r) == PGRES_COMMAND_OK) {
        const char* n = PQcmdTuples(r);
        if (n && *n) result.rowsAffected = QByteArray(n).toLongLong();
    }
}

void PgEngine::readRows(PGresult* r, const QList<DbColumn>& columns, int n, TRowStore& store)
{
    const int nf = int(columns.size());
    const int sent = PQntuples(r);
    for (int i = 0; i < sent; ++i)
        for (int f = 0; f < nf; ++f) m_bytesReceived += PQgetlength(r, i, f);
    for (int i = 0; i < n; ++i) {
        TRowStore::NewRow row(store);
        for (int f = 0; f < nf; ++f)
            row.Put(PQgetisnull(r, i, f) ? Variant::Null() : cellValue(columns[f].type, PQgetvalue(r, i, f)));
        row.Done();
    }
}

void PgEngine::runSql(pg_conn* c, const QString& sql, DbResult& result, int maxRows, const QStringList& before)
{
    QList<DbResult> results(1);
    results[0].intoStore = result.intoStore;
    runSqls(c, {sql}, results, maxRows, before);
    result = std::move(results[0]);
}

void PgEngine::runSqls(pg_conn* c, const QStringList& sqls, QList<DbResult>& results, int maxRows,
                       const QStringList& before, int heldFrom, int heldCount)
{
    const qsizetype ahead = before.size();
    const QStringList all = before + sqls;
    // One result a statement; each keeps whether its rows go into a store.
    results.resize(sqls.size());
    for (DbResult& r : results) r.Clear();
    // Every answer is taken before any is read: reading one may ask the server about its
    // columns on the same session. answers[k]: statement k's (before, then sqls); failedAt:
    // the statement that failed, after which none ran.
    std::vector<PGresult*> answers;
    PGresult* failed = nullptr;
    qsizetype failedAt = -1;
    QList<qsizetype> starts;   // where each statement begins in the text the server reports on
    int failedHeld = -1;       // the held statement that failed
    bool refused = false;      // the server refused to prepare the shape of what failed
    if (c == m_conn && (heldCount > 0 || m_shapeReads) && pipelines(before, sqls)) {
        // The held writes go as their shapes, prepared once per session; those of one shape
        // in groups. One by one (runHeld), each goes as its text, as it would alone.
        std::vector<PgBatchWrite> batches;
        if (heldCount > 0 && !m_oneByOne)
            batches = BatchWrites(before.mid(heldFrom, heldCount),
                                  [this](const QString& table, const QString& column) { return serverColumnType(table, column); });
        pipeOpen(c, all.size());
        for (qsizetype k = 0; k < all.size(); ++k) {
            const bool held = k >= heldFrom && k < heldFrom + heldCount;
            if (held && !m_oneByOne) {
                // The held writes in groups of one shape, each group one statement.
                for (const PgBatchWrite& b : batches)
                    pipeSendShape(c, b.shape, b.text, -1, b.members.size() == 1 ? b.members[0] : -2);
                k = heldFrom + heldCount - 1;
                continue;
            }
            pipeSend(c, all[k], !held && m_shapeReads && k >= ahead, k, held ? int(k - heldFrom) : -1);
        }
        ++m_exchanges;
        PipeEnd end;
        pipeClose(c, answers, end);
        failed = end.failed;
        failedAt = end.failedAt;
        failedHeld = end.failedHeld;
        refused = end.refused;
        for (qsizetype i = 0; i < all.size(); ++i) starts << 0;
    } else {
        // One text; the server answers each statement in turn and stops at the first that
        // fails. Every piece of before and of sqls is one statement.
        QString text;
        for (const QString& q : all) {
            if (!text.isEmpty()) text += QLatin1String("; ");
            starts << text.size();
            text += q;
        }
        ++m_exchanges;
        if (!PQsendQuery(c, text.toUtf8().constData())) throw EOleException(ServerErrorText(c, nullptr));
        while (PGresult* r = PQgetResult(c)) {
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_EMPTY_QUERY || failed) {
                PQclear(r);
            } else if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
                failed = r;
                failedAt = qsizetype(answers.size());
            } else {
                answers.push_back(r);
            }
        }
    }
    for (qsizetype k = 0; k < qsizetype(answers.size()); ++k) {
        if (!answers[size_t(k)]) continue;
        if (!failed && k >= ahead && k - ahead < sqls.size())
            readResult(c, answers[size_t(k)], sqls[k - ahead], results[k - ahead], maxRows);
        PQclear(answers[size_t(k)]);
    }
    if (!failed) return;
    if (failedHeld < 0 && heldFrom >= 0 && failedAt >= heldFrom && failedAt < heldFrom + heldCount)
        failedHeld = int(failedAt - heldFrom);
    // The place of an empty text the server refused as a date, when it names one in a statement
    // sent as its text.
    const qsizetype dateAt = failedAt >= 0 && failedAt < all.size() ? emptyDateAt(failed, all[failedAt], starts[failedAt]) : -1;
    if (failedHeld >= 0 || failedHeld == -2) {
        HeldError e{failedHeld, ServerErrorText(c, failed), failedHeld == -2, emptyDate(failed), failedHeld >= 0 ? dateAt : -1,
                    refused};
        PQclear(failed);
        throw e;
    }
    // The server refused the shape of one of sqls: nothing of them ran (the pipeline stopped
    // there, the caller's statements undone to their savepoint), and they go again, the refused
    // shape as its statement is written.
    const bool fromStatementSavepoint = !before.isEmpty() && before.last() == QLatin1String("savepoint dpx_stmt");
    if (refused && failedAt >= ahead && (before.isEmpty() || fromStatementSavepoint)) {
        PQclear(failed);
        runSqls(c, sqls, results, maxRows,
                before.isEmpty() ? QStringList() : QStringList{QStringLiteral("rollback to savepoint dpx_stmt")});
        return;
    }
    // An empty text written into a datetime column is 1900-01-01, as the program's server
    // reads it; the server names the literal's place, and the statement runs again.
    if (sqls.size() == 1 && failedAt == ahead && dateAt >= 0) {
        PQclear(failed);
        QString again = sqls[0];
        again.replace(dateAt, 2, QStringLiteral("'1900-01-01'"));
        // Inside a transaction the failure is undone to the statement's savepoint first.
        runSqls(c, {again}, results, maxRows,
                before.isEmpty() ? QStringList() : QStringList{QStringLiteral("rollback to savepoint dpx_stmt")});
        return;
    }
    const QString msg = ServerErrorText(c, failed);
    PQclear(failed);
    throw EOleException(msg);
}

QString PgEngine::serverColumnType(const QString& table, const QString& column)
{
    auto it = m_columnTypes.find(table);
    if (it == m_columnTypes.end()) {
        QHash<QString, QString> types;
        QString name = tsql::QuoteAlways(table);
        name.replace(u'\'', QLatin1String("''"));
        PGresult* r = ask(m_conn, QStringLiteral("select a.attname, format_type(a.atttypid, -1) from pg_catalog.pg_attribute a "
                                                 "where a.attrelid = to_regclass('%1') and a.attnum > 0 and not a.attisdropped")
                                      .arg(name).toUtf8().constData());
        if (PQresultStatus(r) == PGRES_TUPLES_OK)
            for (int i = 0; i < PQntuples(r); ++i)
                types.insert(QString::fromUtf8(PQgetvalue(r, i, 0)), QString::fromUtf8(PQgetvalue(r, i, 1)));
        PQclear(r);
        it = m_columnTypes.insert(table, types);
    }
    return it->value(column);
}

bool PgEngine::pipelines(const QStringList& before, const QStringList& sqls)
{
    // A piece of several statements (a table and its column comments) goes as text.
    const auto single = [](const QStringList& l) {
        return std::none_of(l.begin(), l.end(), [](const QString& s) { return s.contains(u';'); });
    };
    return single(before) && single(sqls);
}

// The server's pipeline on m_conn: statements go out one after the other, each on its own, and
// end with one sync (one round trip). A held write goes as its shape (PgShape): the shape is
// parsed and planned once per session, each write binds its values.
// The connection is non-blocking while the pipeline is open: every so many bytes the statements
// queued are handed over as the connection takes them, and the answers that have come meanwhile
// are taken. The server stops reading statements while it cannot write its answers; a client
// that sent everything before it read anything would wait for the server to read while the
// server waits for it to read, however long the pipeline.
void PgEngine::pipeOpen(pg_conn* c, qsizetype statements)
{
    if (m_piping) return;
    if (!PQenterPipelineMode(c)) throw EOleException(ServerErrorText(c, nullptr));
    if (PQsetnonblocking(c, 1) != 0) {
        const QString msg = ServerErrorText(c, nullptr);
        PQexitPipelineMode(c);
        throw EOleException(msg);
    }
    m_piping = true;
    m_sent.clear();
    m_taken = 0;
    m_headAnswered = false;
    m_answers.assign(size_t(statements), nullptr);
    m_pipeEnd = PipeEnd();
    m_queued = 0;
    // Shapes are kept up to a bound; past it, the session's prepared statements are dropped and
    // kept anew.
    if (m_prepared.size() > kMaxPrepared) {
        m_prepared.clear();
        pipeSend(c, QStringLiteral("deallocate all"), false, -1, -1);
    }
}

void PgEngine::pipeSend(pg_conn* c, const QString& sql, bool shaped, qsizetype statement, int held)
{
    pipeSendShape(c, shaped ? ShapeOf(sql) : PgShape(), sql, statement, held);
}

void PgEngine::pipeSendShape(pg_conn* c, const PgShape& shape, const QString& sql, qsizetype statement, int held)
{
    // After a failure the server skips everything up to the sync: nothing more need go.
    if (m_pipeEnd.failed) return;
    // A shape is kept by its text and the types of its values: one text with values of other
    // types (1 and 1.5) is another statement for the server.
    const QString key = shape.text.isEmpty() ? QString() : ShapeKey(shape);
    bool ok;
    qint64 bytes = 0;
    // A shape the server refused goes as the statement it came from.
    if (shape.text.isEmpty() || (!sql.isEmpty() && m_refused.contains(key))) {
        const QByteArray text = sql.toUtf8();
        bytes = text.size();
        ok = PQsendQueryParams(c, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    } else {
        auto it = m_prepared.constFind(key);
        ok = true;
        if (it == m_prepared.constEnd()) {
            const QByteArray name = "dpx_s" + QByteArray::number(++m_preparedCount);
            it = m_prepared.insert(key, name);
            m_preparing.insert(key);
            const QByteArray text = shape.text.toUtf8();
            bytes += text.size();
            ok = PQsendPrepare(c, name.constData(), text.constData(), int(shape.types.size()),
                               reinterpret_cast<const Oid*>(shape.types.constData()));
            m_sent.push_back({statement, held, key, QString()});
        }
        if (ok) {
            std::vector<const char*> values;
            values.reserve(size_t(shape.values.size()));
            for (const QByteArray& v : shape.values) {
                values.push_back(v.constData());
                bytes += v.size();
            }
            ok = PQsendQueryPrepared(c, it->constData(), int(values.size()), values.data(), nullptr, nullptr, 0);
        }
    }
    if (!ok) {
        const QString msg = ServerErrorText(c, nullptr);
        pipeAbandon(c);
        throw EOleException(msg);
    }
    m_sent.push_back({statement, held, QString(), key});
    m_queued += bytes + 32;   // with the protocol's messages around it
    if (m_queued >= kPumpBytes) pipePump(c);
}

bool PgEngine::pipePump(pg_conn* c)
{
    m_queued = 0;
    for (;;) {
        const int left = PQflush(c);
        // A session that is gone shows in the answers: each statement not answered fails.
        if (left < 0 || !PQconsumeInput(c)) return false;
        pipeTake(c, false);
        if (left == 0) return true;
        pollfd p{PQsocket(c), POLLIN | POLLOUT, 0};
        while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
    }
}

void PgEngine::pipeTake(pg_conn* c, bool wait)
{
    while (m_taken < m_sent.size() && (wait || !PQisBusy(c))) pipeAnswer(c, PQgetResult(c));
}

void PgEngine::pipeAnswer(pg_conn* c, PGresult* r)
{
    const Sent& s = m_sent[m_taken];
    PipeEnd& end = m_pipeEnd;
    if (m_headAnswered) {   // after a statement's answer: anything more, then the null that ends it
        if (r) {
            PQclear(r);
        } else {
            m_headAnswered = false;
            ++m_taken;
        }
        return;
    }
    if (!r) {   // the session is gone
        if (!end.failed) {
            end.failed = PQmakeEmptyPGresult(c, PGRES_FATAL_ERROR);
            end.failedAt = s.statement;
            end.failedHeld = s.held;
        }
        if (!s.prepared.isEmpty()) m_prepared.remove(s.prepared);
        ++m_taken;
        return;
    }
    m_headAnswered = true;
    const ExecStatusType st = PQresultStatus(r);
    const bool answered = st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK || st == PGRES_EMPTY_QUERY;
    // A shape that failed is prepared anew next time (the table may have changed since); one
    // the server refused to prepare goes as written from now on.
    if (!answered && !s.prepared.isEmpty()) m_prepared.remove(s.prepared);
    if (!answered && st != PGRES_PIPELINE_ABORTED && !s.prepared.isEmpty() && !end.failed) {
        if (m_refused.size() >= kMaxRefused) m_refused.clear();
        m_refused.insert(s.prepared);
        end.refused = true;
    }
    if (!answered && st != PGRES_PIPELINE_ABORTED && !s.shape.isEmpty()) m_prepared.remove(s.shape);
    if (!answered && st != PGRES_PIPELINE_ABORTED && !end.failed) {
        end.failed = r;
        end.failedAt = s.statement;
        end.failedHeld = s.held;
    } else if (answered && s.prepared.isEmpty() && s.statement >= 0 && s.statement < qsizetype(m_answers.size())
               && st != PGRES_EMPTY_QUERY) {
        m_answers[size_t(s.statement)] = r;
    } else {
        PQclear(r);
    }
}

void PgEngine::pipeClose(pg_conn* c, std::vector<PGresult*>& answers, PipeEnd& end)
{
    if (!PQpipelineSync(c)) {
        const QString msg = ServerErrorText(c, nullptr);
        pipeAbandon(c);
        throw EOleException(msg);
    }
    // Everything handed over, the rest of the answers is waited for.
    if (pipePump(c)) PQsetnonblocking(c, 0);
    pipeTake(c, true);
    answers = std::exchange(m_answers, {});
    end = std::exchange(m_pipeEnd, {});
    m_sent.clear();
    m_taken = 0;
    pipeLeave(c, 0);
}

void PgEngine::pipeLeave(pg_conn* c, qsizetype unread)
{
    PQsetnonblocking(c, 0);
    // The pipeline ends at its sync; each statement's answers before it end with a null.
    for (qsizetype nulls = 0; PQstatus(c) == CONNECTION_OK && nulls <= unread + 1;) {
        PGresult* r = PQgetResult(c);
        if (!r) {
            ++nulls;
            continue;
        }
        const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
        PQclear(r);
        if (sync) break;
    }
    if (!PQexitPipelineMode(c) && PQstatus(c) == CONNECTION_OK) {
        while (PGresult* r = PQgetResult(c)) PQclear(r);
        PQexitPipelineMode(c);
    }
    m_piping = false;
    m_preparing.clear();
    if (PQstatus(c) != CONNECTION_OK) m_prepared.clear();
}

void PgEngine::pipeAbandon(pg_conn* c)
{
    // What was sent is not known to have arrived whole: its shapes are prepared again.
    for (const QString& shape : std::as_const(m_preparing)) m_prepared.remove(shape);
    const qsizetype unread = qsizetype(m_sent.size() - m_taken);
    m_sent.clear();
    m_taken = 0;
    m_headAnswered = false;
    for (PGresult* r : std::exchange(m_answers, {})) PQclear(r);
    PQclear(std::exchange(m_pipeEnd, {}).failed);
    PQpipelineSync(c);
    pipePump(c);
    pipeLeave(c, unread);
}

// Inside the caller's transaction every statement runs under its own savepoint, so that a
// failing statement fails alone and the transaction goes on.
void PgEngine::runSqlInTrans(const QString& sql, DbResult& result, int maxRows)
{
    QList<DbResult> results(1);
    results[0].intoStore = result.intoStore;
    runSqlsInTrans({sql}, results, maxRows);
    result = std::move(results[0]);
}

void PgEngine::runSqlsInTrans(const QStringList& sqls, QList<DbResult>& results, int maxRows)
{
    // A session lost outside a transaction is opened again; inside one, every statement fails
    // until the caller ends the transaction (the server has rolled it back).
    if (!m_inTrans && PQstatus(m_conn) == CONNECTION_BAD) {
        PQreset(m_conn);
        m_prepared.clear();
        if (PQstatus(m_conn) != CONNECTION_OK) throw EOleException(ServerErrorText(m_conn, nullptr));
    }
    if (!m_inTrans) {
        runSqls(m_conn, sqls, results, maxRows);
        return;
    }
    beginPhysical();
    // What waits to be sent goes out with the statements, in the same round trip: the previous
    // statement's savepoint released, the held statements under a savepoint of their own, and
    // the new statement's savepoint; one exchange with the server per statement.
    QStringList before = std::exchange(m_ahead, {});
    if (m_stmtSavepoint) before << QStringLiteral("release savepoint dpx_stmt");
    int heldFrom = -1;
    const QStringList heldSource = std::exchange(m_heldSource, {});
    const QStringList held = std::exchange(m_held, {});
    if (!held.isEmpty()) {
        before << QStringLiteral("savepoint dpx_held");
        heldFrom = int(before.size());
        before << held << QStringLiteral("release savepoint dpx_held");
    }
    before << QStringLiteral("savepoint dpx_stmt");
    m_stmtSavepoint = true;
    try {
        runHeld(sqls, results, maxRows, before, heldFrom, int(held.size()));
    } catch (const HeldError& e) {
        // Nothing after the failing statement ran: the held ones are undone together.
        PQclear(ask(m_conn, "rollback to savepoint dpx_held; release savepoint dpx_held"));
        m_stmtSavepoint = false;
        m_heldFailure = heldSource.value(e.index);
        throw EOleException(e.message);
    } catch (...) {
        PQclear(ask(m_conn, "rollback to savepoint dpx_stmt"));
        throw;
    }
}

void PgEngine::runHeld(const QStringList& sqls, QList<DbResult>& results, int maxRows, QStringList before, int heldFrom,
                       int heldCount)
{
    struct Reset { bool& b; ~Reset() { b = false; } } reset{m_oneByOne};
    for (;;) {
        try {
            runSqls(m_conn, sqls, results, maxRows, before, heldFrom, heldCount);
            return;
        } catch (const HeldError& e) {
            // Nothing after the failing statement ran: from the savepoint on, all goes again.
            if (m_oneByOne ? e.dateAt < 0 : !e.grouped && !e.emptyDate && !e.refused) throw;
            PQclear(ask(m_conn, "rollback to savepoint dpx_held"));
            before = before.mid(heldFrom);
            heldFrom = 0;
            if (m_oneByOne) before[e.index].replace(e.dateAt, 2, QStringLiteral("'1900-01-01'"));
            m_oneByOne = true;
        }
    }
}

void PgEngine::beginPhysical()
{
    if (m_physical) return;
    // The transaction takes the database's write lock first (an advisory lock is held per
    // database), as the embedded engine's BEGIN IMMEDIATE does: a read-modify-write such as
    // reserving the lowest free bill-number slot must not read what another client's open
    // transaction is about to change.
    m_physical = true;
    m_stmtSavepoint = false;
    takeWriteLock();
}

void PgEngine::BeginTransaction()
{
    const bool keyed = std::exchange(m_keyNext, false);   // for this transaction only, begun or not
    DbEngineBase::BeginTransaction();
    m_heldFailure.clear();
    m_keyed = keyed;
}

void PgEngine::ExecuteHeld(const QString& text)
{
    settleCursor();
    if (!m_inTrans) {
        DbResult r;
        Execute(text, r);
        return;
    }
    // Only plain writes of the current database are held; anything else runs now, after them.
    const auto batch = m_cache.Get(text, isMaster(m_current));
    QStringList writes;
    for (const tsql::Statement& s : *batch) {
        const bool plain = s.kind == tsql::StmtKind::Sql && !s.mentionsMaster;
        for (const QString& q : plain ? s.sql : QStringList()) {
            QString pg = PgDialect(q);
            if (!pg.isEmpty() && !isWrite(pg)) {
                writes.clear();
                break;
            }
            withClientClock(pg);
            if (!pg.isEmpty()) writes << pg;
        }
        if (!plain || writes.isEmpty()) {
            SendHeld();
            DbResult r;
            Execute(text, r);
            return;
        }
    }
    beginPhysical();
    for (const QString& w : std::as_const(writes)) {
        m_held << w;
        m_heldSource << text;
    }
}

void PgEngine::SendHeld()
{
    settleCursor();
    if (m_held.isEmpty() || !m_inTrans) return;
    QList<DbResult> results;
    runSqlsInTrans({}, results, 0);
}

void PgEngine::ExecuteEach(const QStringList& texts, QList<DbResult>& results)
{
    settleCursor();
    // Plain statements of the current database go in one exchange; anything else one by one.
    QStringList sqls;
    for (const QString& text : texts) {
        const auto batch = m_cache.Get(text, isMaster(m_current));
        if (batch->size() != 1 || batch->first().kind != tsql::StmtKind::Sql || batch->first().mentionsMaster
            || batch->first().sql.size() != 1) {
            results.clear();
            for (const QString& t : texts) {
                results.push_back(DbResult());
                Execute(t, results.back());
            }
            return;
        }
        QString pg = withNullOrder(PgDialect(batch->first().sql.first()));
        if (WantsRowLock(text) && pg.startsWith(QLatin1String("select"), Qt::CaseInsensitive)) pg += QStringLiteral(" for update");
        withClientClock(pg);
        sqls << pg;
    }
    // The reads a posting gathers differ by their keys only: each goes as its shape, prepared
    // once per session.
    m_shapeReads = true;
    struct Reset { bool& b; ~Reset() { b = false; } } reset{m_shapeReads};
    runSqlsInTrans(sqls, results, 0);
}

// A writing transaction takes the database's write lock first, as the embedded engine's BEGIN
// IMMEDIATE does: exclusively, so that a read-modify-write such as reserving the lowest free
// bill-number slot does not read what another client's open transaction is about to change; or,
// for a keyed transaction, in shared mode and then its first key (see DbKeyLocks).
void PgEngine::takeWriteLock()
{
    // The transaction, the unbounded wait and the lock in one round trip; the usual time-out
    // of a lock goes out with the next statement.
    QString text = QStringLiteral("begin; set local lock_timeout = 0; select %1(%2)")
                       .arg(m_keyed ? QLatin1String("pg_advisory_xact_lock_shared") : QLatin1String("pg_advisory_xact_lock"))
                       .arg(kWriteLock);
    if (m_keyed) text += QStringLiteral("; ") + keyLockSql({m_firstKey});
    waitForLocks(text, QStringLiteral("the transactions of other clients ahead of this one did not move on"));
    m_ahead << QStringLiteral("set local lock_timeout = %1").arg(qint64(m_timeoutSeconds) * 1000);
}

// The server grants a lock to its waiters in the order they came. The wait ends with a time-out
// only when the transactions holding the awaited lock have not changed for the whole time-out,
// so that it is bounded by the work ahead of it.
void PgEngine::waitForLocks(const QString& text, const QString& why)
{
    ++m_exchanges;
    if (!PQsendQuery(m_conn, text.toUtf8().constData())) throw EOleException(ServerErrorText(m_conn, nullptr));
    // The holders of the advisory lock this session waits for (none while it waits for nothing).
    const QString holderSql = QStringLiteral("select string_agg(distinct h.virtualtransaction, ',' order by h.virtualtransaction) "
                                             "from pg_locks w join pg_locks h on h.locktype = w.locktype and h.database = w.database "
                                             "and h.classid = w.classid and h.objid = w.objid and h.objsubid = w.objsubid "
                                             "and h.granted where w.pid = %1 and not w.granted and w.locktype = 'advisory'")
                                  .arg(PQbackendPID(m_conn));
    auto holder = [&]() -> QString {
        // Asked on this database through a session of its own: the waiting one is busy. A
        // session that cannot be had sees no holder, so the wait is the plain time-out.
        if (!m_watch) {
            try {
                m_watch = connect(QString::fromUtf8(PQdb(m_conn)));
            } catch (const EOleException&) {
                return QString();
            }
        }
        PGresult* r = ask(m_watch, holderSql.toUtf8().constData());
        const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
        const QString h = ok && PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        if (!ok) {   // opened again next time
            PQfinish(m_watch);
            m_watch = nullptr;
        }
        return h;
    };
    QElapsedTimer quiet;
    quiet.start();
    QElapsedTimer sinceLook;
    sinceLook.start();
    QString last;
    bool cancelled = false;
    // The answer wakes the wait; the holders are looked at every 100 ms of it.
    while (PQconsumeInput(m_conn) && PQisBusy(m_conn)) {
        pollfd fd{PQsocket(m_conn), POLLIN, 0};
        ::poll(&fd, 1, int(std::clamp<qint64>(100 - sinceLook.elapsed(), 1, 100)));
        if (sinceLook.elapsed() < 100 || cancelled) continue;
        sinceLook.restart();
        const QString now = holder();
        if (now != last) {
            last = now;
            quiet.restart();
        } else if (quiet.elapsed() >= qint64(m_timeoutSeconds) * 1000) {
            PGcancel* cancel = PQgetCancel(m_conn);
            char err[256];
            if (cancel) PQcancel(cancel, err, sizeof err);
            PQfreeCancel(cancel);
            cancelled = true;
        }
    }
    QString error;
    while (PGresult* r = PQgetResult(m_conn)) {
        const ExecStatusType st = PQresultStatus(r);
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK && error.isEmpty())
            error = cancelled ? QStringLiteral("Lock request time out period exceeded. (%1)").arg(why) : ServerErrorText(m_conn, r);
        PQclear(r);
    }
    if (!error.isEmpty()) throw EOleException(error);
}

// ----- declared names and sizes -----

ColumnDecl PgEngine::declOf(pg_conn* c, unsigned table, int column)
{
    QHash<unsigned, QVector<ColumnDecl>>& tables = m_decls[c];
    auto it = tables.find(table);
    if (it == tables.end()) {
        QVector<ColumnDecl> cols;
        PGresult* r = ask(c, QStringLiteral("select attnum, col_description(attrelid, attnum) from pg_catalog.pg_attribute "
                                               "where attrelid = %1 and attnum > 0").arg(table).toUtf8().constData());
        if (PQresultStatus(r) == PGRES_TUPLES_OK) {
            for (int i = 0; i < PQntuples(r); ++i) {
                const int n = QByteArray(PQgetvalue(r, i, 0)).toInt();
                if (n > cols.size()) cols.resize(n);
                if (!PQgetisnull(r, i, 1)) cols[n - 1] = ParseColumnComment(QString::fromUtf8(PQgetvalue(r, i, 1)));
            }
        }
        PQclear(r);
        it = tables.insert(table, cols);
    }
    return column > 0 && column <= it->size() ? it->at(column - 1) : ColumnDecl();
}

namespace {

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'#' || c == u'@' || c == u'$'; }

// The first spelling of name as a whole word in sql, ignoring case; name itself when absent.
QString spellingIn(const QString& sql, const QString& name)
{
    for (int at = sql.indexOf(name, 0, Qt::CaseInsensitive); at >= 0; at = sql.indexOf(name, at + 1, Qt::CaseInsensitive)) {
        const int end = at + name.size();
        if ((at == 0 || !isNameChar(sql[at - 1])) && (end >= sql.size() || !isNameChar(sql[end])))
            return sql.mid(at, name.size());
    }
    return name;
}

} // namespace

// A result column gets the name as the program declared or wrote it: a table or view column
// its declared spelling, an alias or expression the spelling in the statement; a text column
// its declared size; a bit column (a smallint on the server) the Boolean type.
void PgEngine::nameColumn(pg_conn* c, const pg_result* r, int f, const QString& sql, DbColumn& col)
{
    const Oid table = PQftable(r, f);
    const int column = PQftablecol(r, f);
    if (table >= 16384 && column > 0) {   // the program's own tables and views, not the catalogue
        const ColumnDecl d = declOf(c, table, column);
        if (col.type == DbColumnType::String && col.size == 0) col.size = d.size;
        if (col.type == DbColumnType::SmallInt && d.bit) col.type = DbColumnType::Boolean;
        if (!d.spelling.isEmpty() && d.spelling.compare(col.name, Qt::CaseInsensitive) == 0) {
            col.name = d.spelling;
            return;
        }
    }
    if (!col.name.isEmpty()) col.name = spellingIn(sql, col.name);
}

// CREATE VIEW: each column of the new view keeps the spelling the statement gives it and the
// declared size and bit of the column it shows, as the tables' columns do.
void PgEngine::declareView(pg_conn* c, const QString& tsqlText, const QString& pgText)
{
    const QVector<tsql::Token> t = tsql::Tokenize(pgText);
    QString view;
    for (int i = 2; i < t.size() && !t[i].isWord("as") && !t[i].isOp("("); ++i)
        if (t[i].isName()) view = t[i].text.toLower();
    if (view.isEmpty()) return;
    const bool inTrans = c == m_conn && m_physical;
    try {
        if (inTrans) exec(c, QStringLiteral("savepoint dpx_view"));
        DbResult def;
        runSql(c, QStringLiteral("select pg_get_viewdef(%1::regclass)").arg(tsql::QuoteString(quoteIdent(view))), def, 1);
        QString body = def.rows.value(0).value(0).ToString().trimmed();
        if (body.endsWith(u';')) body.chop(1);
        // The view's own query as a derived table: the server names each column's origin.
        PGresult* r = ask(c, (QStringLiteral("select * from (") + body + QStringLiteral(") as dpx_view limit 0")).toUtf8().constData());
        QStringList comments;
        if (PQresultStatus(r) == PGRES_TUPLES_OK) {
            for (int f = 0; f < PQnfields(r); ++f) {
                const QString name = QString::fromUtf8(PQfname(r, f));
                const Oid table = PQftable(r, f);
                const ColumnDecl d = table >= 16384 ? declOf(c, table, PQftablecol(r, f)) : ColumnDecl();
                const QString spelling = d.spelling.compare(name, Qt::CaseInsensitive) == 0 ? d.spelling : spellingIn(tsqlText, name);
                const QString comment = ColumnComment({spelling, d.size, d.bit});
                if (!comment.isEmpty())
                    comments << QStringLiteral("comment on column %1.%2 is %3")
                                    .arg(quoteIdent(view), quoteIdent(name), tsql::QuoteString(comment));
            }
        }
        PQclear(r);
        if (!comments.isEmpty()) exec(c, comments.join(QStringLiteral("; ")));
        if (inTrans) exec(c, QStringLiteral("release savepoint dpx_view"));
    } catch (const Exception&) {
        // The names stay as the server folds them; the view itself stands.
        if (inTrans) PQclear(ask(c, "rollback to savepoint dpx_view; release savepoint dpx_view"));
    }
    forgetDecls(c);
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

// getdate() in a statement reads the platform clock, as on the embedded engine (tests fix it);
// a column default keeps the server's function.
void PgEngine::withClientClock(QString& sql)
{
    static const QRegularExpression re(QStringLiteral("\\bgetdate\\s*\\(\\s*\\)"), QRegularExpression::CaseInsensitiveOption);
    // The function's name in any case, looked for by its letters: most statements do not have it.
    const auto named = [](QStringView s) {
        const char16_t* p = s.utf16();
        for (qsizetype i = 0, n = s.size() - 6; i < n; ++i) {
            if ((p[i] | 0x20) != u'g') continue;
            qsizetype k = 1;
            while (k < 7 && (p[i + k] | 0x20) == u"getdate"[k]) ++k;
            if (k == 7) return true;
        }
        return false;
    };
    if (sql.startsWith(QLatin1String("create"), Qt::CaseInsensitive) || !named(sql) || !sql.contains(re)) return;
    sql.replace(re, QStringLiteral("'%1'::timestamp").arg(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), Now())));
}

void PgEngine::Execute(const QString& text, DbResult& result, int maxRows)
{
    settleCursor();
    result.Clear();
    m_lockRows = WantsRowLock(text);
    auto batch = m_cache.Get(text, isMaster(m_current));
    const BatchScope scope(*this, *batch);
    const bool translatedForMaster = isMaster(m_current);
    for (const tsql::Statement& s : *batch) {
        if (s.kind == tsql::StmtKind::Sql && s.mentionsMaster && !isMaster(m_current)) {
            // master..t from an account set: the registry lives in its own database.
            const tsql::Batch again = tsql::TranslateBatch(s.source, true, tsql::Target::Server);
            for (const tsql::Statement& a : again)
                for (const QString& q : a.sql) {
                    // The registry's columns are not looked up: every ORDER BY item places its NULLs.
                    const QString pg = TsqlNullOrder(PgDialect(q), [](const tsql::NamedTable&, QStringView) { return -1; });
                    if (!pg.isEmpty()) runSql(masterConn(), pg, result, maxRows);
                }
            continue;
        }
        if (s.kind == tsql::StmtKind::Sql && s.mentionsMaster && translatedForMaster != isMaster(m_current)) {
            const tsql::Batch again = tsql::TranslateBatch(s.source, isMaster(m_current), tsql::Target::Server);
            for (const tsql::Statement& a : again) runStatement(a, result, maxRows);
            continue;
        }
        runStatement(s, result, maxRows);
    }
}

void PgEngine::ExecuteNative(const QString& sql, DbResult& result, int maxRows)
{
    settleCursor();
    result.Clear();
    schemaMayChange();
    runSqlInTrans(sql, result, maxRows);
}

void PgEngine::schemaMayChange()
{
    // What was learnt of the tables goes: the column types, and the shapes the server refused
    // (a table made or changed now may take them).
    m_columnTypes.clear();
    m_refused.clear();
    m_notNull.reset();
}

void PgEngine::runSqlStatement(const tsql::Statement& s, DbResult& result, int maxRows)
{
    for (const QString& q : s.sql) {
        QString pg = withNullOrder(PgDialect(q));
        if (pg.isEmpty()) continue;
        // A query for a few rows (a page) asks the server for those only: without the limit the
        // server would produce and send every row, the client keeping the first few.
        pg = tsql::WithRowLimit(pg, maxRows);
        if (m_lockRows && pg.startsWith(QLatin1String("select"), Qt::CaseInsensitive)) pg += QStringLiteral(" for update");
        withClientClock(pg);
        if (!pg.startsWith(QLatin1String("select"), Qt::CaseInsensitive) && !pg.startsWith(QLatin1String("insert"), Qt::CaseInsensitive)
            && !pg.startsWith(QLatin1String("update"), Qt::CaseInsensitive) && !pg.startsWith(QLatin1String("delete"), Qt::CaseInsensitive))
            schemaMayChange();
        runSqlInTrans(pg, result, maxRows);
        if (pg.startsWith(QLatin1String("create view"), Qt::CaseInsensitive)) declareView(m_conn, q, pg);
    }
}

bool PgEngine::queryExists(const QString& condition)
{
    DbResult r;
    runSqlInTrans(QStringLiteral("select exists (") + PgDialect(condition) + u')', r, 1);
    return !r.rows.isEmpty() && r.rows.first().value(0).AsBoolRaw();
}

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

// ----- transactions and the current database -----

void PgEngine::CommitTransaction()
{
    settleCursor();
    if (!m_inTrans) throw EOleException(QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."));
    const bool physical = m_physical;
    m_inTrans = m_physical = false;
    m_ahead.clear();
    const QStringList held = std::exchange(m_held, {});
    const QStringList heldSource = std::exchange(m_heldSource, {});
    if (physical) {
        // The held statements go out with the commit, under a savepoint: when a group of them
        // fails they go again one by one, so that the failing one is named (runHeld).
        try {
            QList<DbResult> results;
            const QStringList under = held.isEmpty() ? held
                                                     : QStringList{QStringLiteral("savepoint dpx_held")} + held
                                                           + QStringList{QStringLiteral("release savepoint dpx_held")};
            runHeld({QStringLiteral("commit")}, results, 0, under, 1, int(held.size()));
        } catch (const HeldError& e) {
            PQclear(ask(m_conn, "rollback"));
            m_heldFailure = heldSource.value(e.index);
            throw EOleException(e.message);
        } catch (...) {
            PQclear(ask(m_conn, "rollback"));
            throw;
        }
    }
}

void PgEngine::RollbackTransaction()
{
    settleCursor();
    if (!m_inTrans) throw EOleException(QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."));
    const bool physical = m_physical;
    m_inTrans = m_physical = false;
    m_ahead.clear();
    m_held.clear();
    m_heldSource.clear();
    if (physical) PQclear(ask(m_conn, "rollback"));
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
    pg_conn* c = connect(ServerName(name));
    forgetDecls(m_conn);
    PQfinish(m_conn);
    m_conn = c;
    m_prepared.clear();
    m_refused.clear();   // another database: its tables may take the shapes refused here
    m_columnTypes.clear();
    m_notNull.reset();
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
    // nchar columns of a database made before they had the program's collation; one that other
    // clients keep busy is looked at again by the next client that opens it
    try { exec(m_conn, NcharCollationMend()); } catch (const EOleException&) {}
    try { exec(m_conn, VaryingTextMend()); } catch (const EOleException&) {}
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
    QStringList checks;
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

// ----- administration -----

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
    const QString tmp = backupFile + QStringLiteral(".part");
    QFile::remove(tmp);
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
    } catch (const EOleException& e) {
        throw EOleException(RestoreStoppedText(step, e.Message(), restoreAdvice()));
    }
}

} // namespace

void PgEngine::restoreStep(pg_conn* c, const QString& sql, const QString& step) const
{
    try {
        exec(c, sql);
    } catch (const EOleException& e) {
        throw EOleException(RestoreStoppedText(step, e.Message(), restoreAdvice()));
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
    if (!IsEmbeddedBackup(backupFile)) {
        // The server's own dump format carries statements that its restore tool runs; it is not
        // read. Backups are written in the portable format, which holds rows only.
        QFile f(backupFile);
        if (f.open(QIODevice::ReadOnly) && f.read(5) == QByteArray("PGDMP"))
            throw EOleException(QStringLiteral("备份文件 '%1' 是数据库服务器自己的转储文件，其中可能带有语句，本程序不读它；"
                                               "请用本程序重新备份账套（备份文件只存数据行），还原已取消。").arg(backupFile));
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
        } catch (const EOleException& e) {
            throw EOleException(RestoreStoppedText(making, e.Message(), restoreAdvice()));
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
            refuseRestoreInUse(info);   // nobody came in while the rows were copied
        } catch (...) {
            dropWork();
            throw;
        }
    }
    const bool intoCurrent = exists && info.name.compare(m_current, Qt::CaseInsensitive) == 0;
    if (intoCurrent) UseDatabase(QLatin1String(kMaster));
    const QString swapping = QStringLiteral("把还原的数据换进账套");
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
                    throw EOleException(QStringLiteral("还原账套时%1没有完成，还原已取消。账套“%2”原有的数据还在，但在数据库服务器上"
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
    const QString msg = ServerErrorText(m_conn, r);
    const bool inUse = state && qstrcmp(state, "55006") == 0;
    PQclear(r);
    if (inUse) refuseInUse(info.name);
    if (!ok) throw EOleException(msg);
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
