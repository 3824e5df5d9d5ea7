// The server's errors as the engine raises them, and a failed connection in the clerk's words.
#include "PgErrors.h"
#include "platform/db/tsql/QueryRefusals.h"
#include "platform/db/tsql/ColumnRefusals.h"
#include "PgDialect.h"
#include "PgEngine.h"
#include "PgNumberTexts.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/TextCasts.h"
#include "platform/db/tsql/UnionTypes.h"
#include "platform/db/tsql/FloatModulo.h"
#include "platform/db/tsql/SignedColumns.h"
#include "platform/db/tsql/Translator.h"
#include <QRegularExpression>
#include <libpq-fe.h>

namespace pgdb {

QString ServerErrorText(pg_conn* c, const pg_result* r)
{
    return ServerFailure(c, r).text;
}

namespace {

// The first name the server's message quotes ("column \"x\" does not exist", in any language
// the server speaks: the marks around a name differ, the name does not); empty when it quotes
// none. The last one where last.
QString quotedName(const QString& message, bool last = false)
{
    static const QRegularExpression quoted(QStringLiteral("[\"«»“”„]([^\"«»“”„]+)[\"«»“”„]"));
    QRegularExpressionMatch found;
    for (auto it = quoted.globalMatch(message); it.hasNext();) {
        found = it.next();
        if (!last) break;
    }
    return found.hasMatch() ? found.captured(1) : QString();
}

// The kind of a value of the server's type type, in the clerk's words.
QString typeKind(const QString& type)
{
    static const QRegularExpression text(QStringLiteral("^(?:citext|dpx_varchar|dpx_nvarchar|bpchar|text|character|varchar|name|unknown)"));
    static const QRegularExpression date(QStringLiteral("^(?:timestamp|date|time|interval)"));
    if (text.match(type).hasMatch()) return QStringLiteral("文字");
    if (date.match(type).hasMatch()) return QStringLiteral("日期");
    return QStringLiteral("数字");
}

// The server's refusals of what T-SQL refuses in its own words (ColumnRefusals.h): a function
// called wrongly, a subquery of several rows as a value, TOP of a negative count, a value where
// a condition is needed, a type the server does not have or of length 0.
QString listedStatementText(const ServerReport& e)
{
    const auto is = [&e](const char* s) { return e.state == s; };
    static const QRegularExpression ranking(QStringLiteral("\\b(row_number|rank|dense_rank|ntile|percent_rank|cume_dist|lag|lead)\\b"));
    if (is("42809")) {
        // COUNT() without its argument ("count(*) must be used …", which quotes none), a ranking
        // function without OVER or with arguments (by the SQL words the message keeps).
        if (e.message.contains(QLatin1String("count(*)"))) return tsql::ArgumentCountError(QStringLiteral("count"));
        const QString function = ranking.match(e.message).captured(1);
        if (!function.isEmpty() && e.message.contains(QLatin1String("WITHIN GROUP"))) return tsql::ArgumentCountError(function);
        if (!function.isEmpty() && e.message.contains(QLatin1String("OVER"))) return tsql::OverRequiredError(function);
        return QString();
    }
    if (is("21000")) return tsql::SubqueryRowsError();
    if (is("2201W")) return tsql::TopCountError(true);
    if (is("42804") && e.function == QLatin1String("coerce_to_boolean")) return tsql::ConditionError();
    if (is("42704") && e.function == QLatin1String("typenameType")) return tsql::UnknownTypeError(quotedName(e.message));
    if (is("22023") && e.function.endsWith(QLatin1String("typmodin"))) {
        static const QRegularExpression type(QStringLiteral("\\b(varchar|bpchar|char|bit|varbit)\\b"));
        const QString name = type.match(e.message).captured(1);
        return tsql::TypeLengthError(name == u"bpchar" ? QStringLiteral("char") : name);
    }
    return QString();
}

} // namespace

QString ServerStatementText(const ServerReport& e)
{
    const auto is = [&e](const char* s) { return e.state == s; };
    if (is("22012")) return tsql::ZeroDivideError();
    if (is("22003")) {
        // The server's function that overflowed tells an int's 32 bits from another type's range
        // (int4pl, int42mul, int24pl, int84, numeric_int4, pg_strtoint32 …; int48pl and int84pl
        // give a bigint).
        static const QRegularExpression int4(QStringLiteral("^(?:int4(?!8)|int24|int84$|[df]toi4$|numeric_int4|pg_strtoint32)"));
        return int4.match(e.function).hasMatch() ? tsql::IntOverflowError() : tsql::OverflowError();
    }
    if (is("22P02")) {
        // A text that is no number where one is needed: the value the message quotes, the type's
        // name (never translated) saying a number was needed.
        static const QRegularExpression number(QStringLiteral("\\b(?:integer|smallint|bigint|numeric|double precision|real|money)\\b"));
        if (number.match(e.message).hasMatch()) return tsql::ConversionError(quotedName(e.message, true));
        return QString();
    }
    if (is("22008") || is("22007")) {
        // A text that is no date where the server needs one: the message the embedded engine
        // gives. A blank text is a date to T-SQL (1900-01-01), none to the server.
        static const QRegularExpression blank(QStringLiteral("[\"«»“”„]\\s*[\"«»“”„]\\s*$"));
        if (blank.match(e.message).hasMatch()) return tsql::BlankDateRefusal();
        const QString value = quotedName(e.message, true);
        return value.isEmpty() ? QString() : tsql::DateError(value);
    }
    if (is("22001")) return tsql::LengthError(QString(), e.message);
    if (is("23514") && e.constraint.startsWith(QLatin1String(tsql::kSmallDateCheck))) return tsql::DateRangeError(true);
    if (is("23514") && e.constraint.startsWith(QLatin1String(tsql::kDateCheck))) return tsql::DateRangeError(false);
    if (is("23514") && e.constraint.startsWith(QLatin1String(tsql::kLengthCheck)))
        return tsql::LengthError(e.constraint.mid(int(qstrlen(tsql::kLengthCheck))));
    if (is("23502"))
        return tsql::NotNullError(e.table.isEmpty() ? e.column : e.table + u'.' + e.column);
    if (is("54001")) return tsql::NestingError();
    if (is("42601")) {
        // A UNION of queries of different numbers of columns is a syntax error by its code; the
        // function that found it tells it from a statement the parser could not read.
        if (e.function == QLatin1String("transformSetOperationTree")) {
            static const QRegularExpression op(QStringLiteral("\\b(UNION|INTERSECT|EXCEPT)\\b"));
            const auto m = op.match(e.message);
            return tsql::CompoundColumnsError(m.hasMatch() ? m.captured(1) : QStringLiteral("UNION"));
        }
        // An INSERT of more columns than values, or more values than columns.
        if (e.function == QLatin1String("transformInsertRow")) return tsql::InsertValuesError();
        // ... where the SELECT's columns are read one by one (PgWriteTypes.h): more of them than
        // columns written, found by comparing them with a row of as many
        if (e.function == QLatin1String("make_row_distinct_op")) return tsql::InsertValuesError();
        // A subquery of several columns where one value is needed; a column an UPDATE's SET
        // assigns twice.
        if (e.function == QLatin1String("transformSubLink")) return tsql::SubqueryColumnsError();
        if (e.function == QLatin1String("process_matched_tle")) return tsql::AssignedTwiceError(quotedName(e.message));
        // The parser's stack full: no code tells it from another syntax error, only its words
        // (the parser generator's own, which the server does not translate).
        if (e.message.contains(QLatin1String("memory exhausted"))) return tsql::NestingError();
        // Near the word the message quotes; none: at the end of the statement.
        return tsql::SyntaxError(quotedName(e.message));
    }
    // ... and fewer of them than the columns written, which name them
    if (is("42P10") && e.message.contains(QLatin1String("dpx_w"))) return tsql::InsertValuesError();
    // ORDER BY 3, GROUP BY 2 past the query's columns: the clause as the message gives it (SQL's
    // words, untranslated).
    if (is("42P10") && e.function == QLatin1String("findTargetlistEntrySQL92")) {
        static const QRegularExpression clause(QStringLiteral("\\b(ORDER BY|GROUP BY|DISTINCT ON)\\b"));
        const QString part = clause.match(e.message).captured(1);
        return tsql::ColumnPlaceError(part.isEmpty() ? QStringLiteral("ORDER BY") : part);
    }
    // An ORDER BY of a SELECT DISTINCT by what it does not list; a column an INSERT's list names
    // twice (the same state as a column a table is given twice, which is left as it is).
    if (is("42P10") && e.function == QLatin1String("transformDistinctClause")) return tsql::DistinctOrderError();
    if (is("42701") && e.function == QLatin1String("checkInsertTargets")) return tsql::AssignedTwiceError(quotedName(e.message));
    if (is("42712")) return tsql::DuplicateAliasError(quotedName(e.message));
    if (is("42703")) {
        // "column \"x\" does not exist", a qualified name unquoted ("column t.x does not exist"),
        // or "column \"x\" of relation \"t\" does not exist", whose two names each language
        // orders its own way: the column is the word the server points at in the statement,
        // the table the other name.
        const QString first = quotedName(e.message), last = quotedName(e.message, true);
        if (first != last) {
            if (e.near == first || e.near == last) return tsql::UnknownColumnError(e.near, e.near == first ? last : first);
            return tsql::UnknownColumnError(e.near.isEmpty() ? first : e.near);
        }
        QString column = first;
        if (column.isEmpty()) {
            static const QRegularExpression qualified(QStringLiteral("(\\S+\\.\\S+)"));
            column = qualified.match(e.message).captured(1);
        }
        return tsql::UnknownColumnError(column);
    }
    // A column of a compound query with a text in one query and a number in another: T-SQL
    // converts the text to the number's type, which the server does not.
    // The same of the values of a CASE or COALESCE (ISNULL too), which the message names first.
    if (is("42804") && e.function == QLatin1String("select_common_type")) {
        for (const char* word : {"CASE", "COALESCE"})
            if (e.message.startsWith(QLatin1String(word) + u' '))
                return tsql::RefusalText(QStringLiteral("%1 的值中既有文字又有数字（T-SQL 把文字转换为数字的类型）").arg(QLatin1String(word)));
        return tsql::MixedUnionColumnRefusal();
    }
    if (is("42702")) return tsql::AmbiguousColumnError(quotedName(e.message));
    if (is("42803") || is("42P20")) {
        // An aggregate or a window function where a query takes none: the function that found
        // it tells which, the message the part of the statement, by the SQL words it gives
        // untranslated ("aggregate functions are not allowed in WHERE"). A column neither
        // grouped nor aggregated is the one the message quotes.
        static const QRegularExpression clause(QStringLiteral("\\b(WHERE|GROUP BY|HAVING|JOIN|ON|FROM|VALUES|LIMIT|OFFSET|FILTER|PARTITION BY|ORDER BY)\\b"));
        const QString part = clause.match(e.message).captured(1);
        // A window's frame the parser refused (its start after its end).
        if (is("42P20") && e.function == QLatin1String("base_yyparse")) return tsql::WindowFrameError();
        if (is("42P20") || e.function == QLatin1String("check_agg_arguments_walker")) return tsql::WindowPlaceError();
        if (e.function == QLatin1String("check_agg_arguments")) return tsql::NestedAggregateError();
        if (e.function == QLatin1String("check_agglevels_and_constraints")) return tsql::AggregatePlaceError(part);
        return tsql::GroupByError(quotedName(e.message));
    }
    if (is("42883") || is("42725")) {
        // A function the server lacks: its name, with its arguments' types after it.
        static const QRegularExpression function(QStringLiteral("([A-Za-z_][A-Za-z0-9_$]*)\\(([^()]*)\\)"));
        // Two operands the server has no operator op for: "…: citext > integer".
        static const QRegularExpression op(QStringLiteral("[:：]\\s*(.+?) ([-+*/<>=!~|&^%#@]+) (\\S+)"));
        if (const auto m = op.match(e.message); m.hasMatch()) {
            const QString a = typeKind(m.captured(1)), b = typeKind(m.captured(3)), sign = m.captured(2);
            // % of a float or a real: T-SQL's refusal, as the translation gives it (tsql/FloatModulo.h)
            if (sign == u"%")
                for (const QString& type : {m.captured(1), m.captured(3)}) {
                    if (type.startsWith(QLatin1String("double"))) return tsql::FloatModuloError(QStringLiteral("float"));
                    if (type == u"real") return tsql::FloatModuloError(QStringLiteral("real"));
                }
            // + between texts and numbers, - of texts and dates: the refusals the translation gives.
            if (sign == u"-")
                return tsql::RefusalText(a == u"文字" || b == u"文字" ? QStringLiteral("文字用 - 相减") : QStringLiteral("日期与数字用 - 相减"));
            if (sign == u"+")
                return tsql::RefusalText(a == u"文字" && b == u"文字"   ? QStringLiteral("文字与文字用 + 连接")
                                         : a == u"文字" || b == u"文字" ? QStringLiteral("文字与数字用 + 相加")
                                                                    : QStringLiteral("日期与数字用 + 相加"));
            return tsql::OperandsError(a, sign, b);
        }
        if (const auto m = function.match(e.message); m.hasMatch()) {
            // One of T-SQL's functions given a number of arguments it does not take.
            const QString given = m.captured(2).trimmed();
            if (const QString refused = tsql::ArgumentCountRefusal(m.captured(1), given.isEmpty() ? 0 : int(given.count(u',')) + 1);
                !refused.isEmpty())
                return refused;
            // SUM of what no number is (a text, a date): T-SQL's refusal, as the embedded engine gives it.
            if (m.captured(1).compare(QLatin1String("sum"), Qt::CaseInsensitive) == 0) return tsql::SumOfTextError();
            // A division that reads a column (tsql/ShownTypes.h) of a type that divides no
            // number: refused as the server's own operator is.
            const QStringList args = m.captured(2).split(u',');
            if (m.captured(1).compare(QLatin1String("dpx_coldiv"), Qt::CaseInsensitive) == 0 && args.size() == 3)
                return tsql::OperandsError(typeKind(args[0].trimmed()), QStringLiteral("/"), typeKind(args[1].trimmed()));
            return tsql::RefusalText(m.captured(1).toUpper() + QStringLiteral("()"));
        }
        return QString();
    }
    // The server's collation of text columns (PgDialect) in a search it does not take: LIKE of a
    // value computed from text columns with a pattern that does not end with %, a function that
    // looks for a text in another. Its code is any feature the server lacks; the function that
    // refused tells this one.
    if (is("0A000") && (e.function.contains(QLatin1String("Match")) || e.function.contains(QLatin1String("like"))
                        || e.function.contains(QLatin1String("text_position")) || e.function.contains(QLatin1String("position"))))
        return tsql::RefusalText(QStringLiteral("对由文字列算出的文字的 LIKE 或查找"));
    if (const QString told = listedStatementText(e); !told.isEmpty()) return told;
    if (is("57014")) return tsql::CancelledError();
    if (is(kRecursionLimitState)) return tsql::RecursionLimitError(e.message.toInt());
    if (is(kSignOfValueState)) return tsql::SignOfValueError();
    if (is(kNumberTextState)) return tsql::UnknownNumberTypeRefusal();
    return QString();
}

EngineFailure ServerFailure(pg_conn* c, const pg_result* r)
{
    return ServerFailure(c, r, QString(), 0);
}

EngineFailure ServerFailure(pg_conn* c, const pg_result* r, const QString& sent, qsizetype start)
{
    const QString msg = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(c)).trimmed();
    const auto field = [r](int code) { return r ? QString::fromUtf8(PQresultErrorField(r, code)) : QString(); };
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    // Another session's lock held past the time-out (or two sessions each waiting on the other).
    // The table waited on is the one the server names, or the one its context quotes ("while
    // updating tuple (0,1) in relation \"t\"", in any language).
    if (state && (qstrcmp(state, "55P03") == 0 || qstrcmp(state, "40P01") == 0)) {
        QString table = field(PG_DIAG_TABLE_NAME);
        if (table.isEmpty()) table = quotedName(field(PG_DIAG_CONTEXT), true);
        return LockWaitFailure(table.isEmpty() ? QString() : QStringLiteral("表“%1”").arg(table), field(PG_DIAG_MESSAGE_PRIMARY));
    }
    if (PQstatus(c) == CONNECTION_BAD) return EngineFailure::Of(EngineCondition::ConnectionLost, QString(), msg);
    // States of the server's machine, and failures of a statement the server classes by its
    // state: in the clerk's words, with their class and the server's words.
    EngineFailure classed = ServerClassedFailure(state, field(PG_DIAG_MESSAGE_PRIMARY), field(PG_DIAG_TABLE_NAME),
                                                 field(PG_DIAG_MESSAGE_DETAIL));
    if (classed.condition) {
        classed.words = field(PG_DIAG_MESSAGE_PRIMARY);
        return classed;
    }
    // Any other failure of a statement: in T-SQL's words by its state, the server's message
    // giving only the names it quotes.
    if (state) {
        ServerReport report{QByteArray(state), field(PG_DIAG_MESSAGE_PRIMARY), field(PG_DIAG_SOURCE_FUNCTION),
                            field(PG_DIAG_CONSTRAINT_NAME), field(PG_DIAG_TABLE_NAME), field(PG_DIAG_COLUMN_NAME), QString()};
        // The name the server points at in the statement (its place counts characters from 1).
        if (const qsizetype at = field(PG_DIAG_STATEMENT_POSITION).toLongLong() - 1 - start; !sent.isEmpty() && at >= 0 && at < sent.size()) {
            static const QRegularExpression word(QStringLiteral("^\"([^\"]+)\"|^([\\w$]+)"),
                                                 QRegularExpression::UseUnicodePropertiesOption);
            const auto m = word.match(QStringView(sent).mid(at));
            report.near = m.captured(1) + m.captured(2);
        }
        if (const QString told = ServerStatementText(report); !told.isEmpty()) return {told, {}};
    }
    return {msg, {}};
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

// The end of the literal of blanks only ('', '  ') that begins at at in sql; 0 where none does.
static qsizetype blankLiteralEnd(const QString& sql, qsizetype at)
{
    if (at < 0 || at >= sql.size() || sql[at] != u'\'') return 0;
    qsizetype k = at + 1;
    while (k < sql.size() && sql[k] == u' ') ++k;
    if (k >= sql.size() || sql[k] != u'\'' || (k + 1 < sql.size() && sql[k + 1] == u'\'')) return 0;
    return k + 1;
}

bool EmptyDateRefused(const PGresult* r)
{
    // By the state alone: the words are the server's language's. Which text it refused, the
    // statement tells (EmptyDateAt).
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    return state && qstrcmp(state, "22007") == 0;
}

qsizetype EmptyDateAt(const PGresult* r, const QString& sql, qsizetype start)
{
    const char* pos = PQresultErrorField(r, PG_DIAG_STATEMENT_POSITION);
    if (!pos || !EmptyDateRefused(r)) return -1;
    const qsizetype at = QByteArray(pos).toInt() - 1 - start;
    return blankLiteralEnd(sql, at) > 0 ? at : -1;
}

QString WithBlankDate(const QString& sql, qsizetype at)
{
    const qsizetype end = blankLiteralEnd(sql, at);
    return end > 0 ? QString(sql).replace(at, end - at, QStringLiteral("'1900-01-01'")) : sql;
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
