// The server's errors as the engine raises them, and a failed connection in the clerk's words.
#include "PgErrors.h"
#include "PgEngine.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/tsql/Translator.h"
#include <QRegularExpression>
#include <libpq-fe.h>

namespace pgdb {

QString ServerErrorText(pg_conn* c, const pg_result* r)
{
    return ServerFailure(c, r).text;
}

EngineFailure ServerFailure(pg_conn* c, const pg_result* r)
{
    QString msg = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(c)).trimmed();
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const QString truncation = tsql::TruncationMessage(msg);
    if (!truncation.isEmpty()) return {truncation, {}};
    // A text that is no date where the server needs one: the message the embedded engine gives.
    if (state && (qstrcmp(state, "22008") == 0 || qstrcmp(state, "22007") == 0)) {
        static const QRegularExpression quoted(QStringLiteral("(?:timestamp|date|range): \"([^\"]*)\""));
        const auto m = quoted.match(msg);
        if (m.hasMatch() && !m.captured(1).isEmpty()) return {tsql::DateError(m.captured(1)), {}};
    }
    if (state && qstrcmp(state, "22001") == 0)
        return {QStringLiteral("String or binary data would be truncated. The statement has been terminated. (%1)").arg(msg), {}};
    if (state && (qstrcmp(state, "55P03") == 0 || qstrcmp(state, "40P01") == 0))
        msg = QStringLiteral("Lock request time out period exceeded. (%1)").arg(msg);
    if (PQstatus(c) == CONNECTION_BAD) return EngineFailure::Of(EngineCondition::ConnectionLost);
    // States of the server's machine, and failures of a statement the server classes by its
    // state: in the clerk's words.
    const auto field = [r](int code) { return r ? QString::fromUtf8(PQresultErrorField(r, code)) : QString(); };
    EngineFailure classed = ServerClassedFailure(state, field(PG_DIAG_MESSAGE_PRIMARY), field(PG_DIAG_TABLE_NAME),
                                                 field(PG_DIAG_MESSAGE_DETAIL));
    return classed.condition ? classed : EngineFailure{msg, {}};
}

QString ServerFailureText(const char* state, const QString& message, const QString& table, const QString& keyDetail)
{
    return ServerClassedFailure(state, message, table, keyDetail).text;
}

EngineFailure ServerClassedFailure(const char* state, const QString& message, const QString& table, const QString& keyDetail)
{
    if (!state) return {};
    const auto is = [state](const char* s) { return qstrcmp(state, s) == 0; };
    // connection gone, the server ended it
    if (qstrncmp(state, "08", 2) == 0 || qstrncmp(state, "57P0", 4) == 0)
        return EngineFailure::Of(EngineCondition::ConnectionLost);
    if (is("53100")) return EngineFailure::Of(EngineCondition::DiskFull);
    if (is("53200")) return EngineFailure::Of(EngineCondition::OutOfMemory);
    if (is("25006")) return EngineFailure::Of(EngineCondition::ReadOnly);
    if (is("23505")) {
        // The columns the detail names ("Key (a, b)=(1, 2) already exists."), after the table.
        static const QRegularExpression key(QStringLiteral("^[^(]*\\(([^)]*)\\)="));
        const auto m = key.match(keyDetail);
        QString what = table;
        if (m.hasMatch() && !table.isEmpty()) what += u'.' + m.captured(1);
        return EngineFailure::Of(EngineCondition::UniqueViolation, what);
    }
    if (is("42P01")) {
        // The name the message quotes ("relation \"t\" does not exist").
        static const QRegularExpression quoted(QStringLiteral("[\"«»“”]([^\"«»“”]+)[\"«»“”]"));
        const auto m = quoted.match(message);
        return EngineFailure::Of(EngineCondition::NoSuchTable, m.hasMatch() ? m.captured(1) : QString());
    }
    return {};
}

bool EmptyDateRefused(const PGresult* r)
{
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    return state && qstrcmp(state, "22007") == 0
        && QString::fromUtf8(PQresultErrorMessage(r)).contains(QLatin1String("type timestamp: \"\""));
}

qsizetype EmptyDateAt(const PGresult* r, const QString& sql, qsizetype start)
{
    const char* pos = PQresultErrorField(r, PG_DIAG_STATEMENT_POSITION);
    if (!pos || !EmptyDateRefused(r)) return -1;
    const qsizetype at = QByteArray(pos).toInt() - 1 - start;
    const bool empty = at >= 0 && sql.mid(at, 2) == QLatin1String("''") && (at + 2 >= sql.size() || sql[at + 2] != u'\'');
    return empty ? at : -1;
}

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

} // namespace pgdb
