// The server's results read into the engine's: column types and values, and the names and sizes
// the program declared for the columns of its tables and views.
#include "PgEngine.h"
#include "PgTypedDivisions.h"
#include "platform/db/tsql/ShownScales.h"
#include "platform/db/tsql/ShownTypes.h"
#include "platform/db/tsql/Tokenizer.h"
#include "platform/db/tsql/Translator.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include <libpq-fe.h>
#include <algorithm>
#include <charconv>
#include <cstring>

namespace pgdb {

namespace {

// Type identifiers of the server's built-in types.
enum : Oid { kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kFloat4 = 700, kFloat8 = 701, kBpchar = 1042,
             kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700 };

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

// A computed numeric as T-SQL's exact decimal shows it where a double would lose its whole
// digits (10^15 or more): a whole number that 64 bits hold as such, any other as its text; with
// allDigits (a statement of a literal of more digits than a double keeps), also where a double
// would lose any of its digits.
bool pastDouble(const char* text, Variant& value, bool allDigits)
{
    const char* p = text + (*text == '-');
    while (*p == '0') ++p;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p && *p != '.') return false;
    if (p - digits <= tsql::kDoubleWholeDigits && !(allDigits && tsql::PastDoubleDigits(QLatin1StringView(text)))) return false;
    qint64 n = 0;
    value = !*p && plainInteger(text, n) ? Variant(n) : Variant(QString::fromLatin1(text));
    return true;
}

Variant cellValue(DbColumnType type, const char* text, bool allDigits = false)
{
    qint64 n = 0;
    Variant exact;
    switch (type) {
    case DbColumnType::Boolean: return Variant(qstrcmp(text, "f") != 0 && qstrcmp(text, "0") != 0);   // bit: a smallint
    case DbColumnType::SmallInt:
    case DbColumnType::LargeInt:
    case DbColumnType::Integer: return Variant(plainInteger(text, n) ? n : QByteArray(text).toLongLong());
    case DbColumnType::Float: return pastDouble(text, exact, allDigits) ? exact : Variant(QByteArray(text).toDouble());
    case DbColumnType::Bcd:
        return Variant(plainCurrency(text, n) ? Currency::FromRaw(n) : Currency::FromString(QString::fromLatin1(text)));
    case DbColumnType::DateTime: return parseTimestamp(text);
    default: return Variant::FromUtf8(text, qsizetype(std::strlen(text)));
    }
}

} // namespace

void PgEngine::readResult(pg_conn* c, PGresult* r, const QString& sql, DbResult& result, int maxRows)
{
    if (PQresultStatus(r) == PGRES_TUPLES_OK) {
        result.hasResultSet = true;
        result.columns.clear();
        result.rows.clear();
        const int nf = PQnfields(r);
        // Only a column that is no table's own can be an expression without a name.
        QVector<bool> unnamed;
        for (int f = 0; f < nf; ++f)
            if (PQftable(r, f) == InvalidOid) {
                unnamed = tsql::UnnamedColumns(selectShape(sql).kinds, nf);
                break;
            }
        for (int f = 0; f < nf; ++f) {
            DbColumn col;
            col.name = QString::fromUtf8(PQfname(r, f));
            if (col.name == QLatin1String("?column?") || (!unnamed.isEmpty() && unnamed[f])) col.name.clear();
            col.type = columnType(PQftype(r, f), PQfmod(r, f));
            if (col.type == DbColumnType::Bcd && PQftable(r, f) == InvalidOid) {
                // a value of literals and CASTs alone (a CAST to money, to numeric(18,4)) shows
                // its type's decimals, as the embedded engine shows it; a table's column, and a
                // value of columns, as the column is shown
                const QVector<tsql::ShownScale>& scales = selectShape(sql).scales;
                if (f < scales.size() && scales[f].scale >= 0 && scales[f].typing.isEmpty()) col.type = DbColumnType::Float;
            }
            const int mod = PQfmod(r, f);
            // a numeric of a declared type (a table's column, through a view, a derived table or
            // a UNION of such columns alike): its scale
            if (PQftype(r, f) == kNumeric && mod >= 4) col.declaredScale = (mod - 4) & 0xffff;
            if ((col.type == DbColumnType::String || col.type == DbColumnType::FixedChar) && mod > 4) col.size = mod - 4;
            nameColumn(c, r, f, sql, col);
            result.columns << col;
        }
        const int sent = PQntuples(r);
        const int n = maxRows > 0 ? std::min(sent, maxRows) : sent;
        // a computed number of a statement with a literal of more digits than a double keeps
        // keeps all its digits, as T-SQL's decimal does
        const bool allDigits = std::any_of(result.columns.begin(), result.columns.end(), [](const DbColumn& c) { return c.type == DbColumnType::Float; })
                               && selectShape(sql).longNumbers;
        if (result.intoStore) {
            result.values = TRowStore(nf);
            readRows(r, result.columns, n, result.values, allDigits);
        } else {
            for (int i = 0; i < sent; ++i)
                for (int f = 0; f < nf; ++f) m_bytesReceived += PQgetlength(r, i, f);
            const auto value = [&](int i, int f) {
                return PQgetisnull(r, i, f) ? Variant::Null() : cellValue(result.columns[f].type, PQgetvalue(r, i, f), allDigits);
            };
            result.rows.reserve(n);
            for (int i = 0; i < n; ++i) {
                DbRow row(nf);
                for (int f = 0; f < nf; ++f) row[f] = value(i, f);
                result.rows << row;
            }
        }
        // A computed decimal the select list shows: the decimals T-SQL's type has (selectShape:
        // of columns, by their declared types), or, where the columns' types do not give it,
        // those of its value's text; a CASE or COALESCE of such values, whose values keep their
        // own, the most decimals among them.
        if (std::any_of(result.columns.begin(), result.columns.end(), [](const DbColumn& c) { return c.type == DbColumnType::Float; })) {
            const QVector<tsql::ShownScale>& scales = selectShape(sql).scales;
            for (int f = 0; f < std::min(nf, int(scales.size())); ++f) {
                if (scales[f].scale == -1 || PQftype(r, f) != kNumeric) continue;
                result.columns[f].scale = scales[f].scale;
                if (scales[f].scale != -2) continue;
                const bool values = scales[f].typing.contains(QLatin1String(" C"));
                for (int i = 0; i < sent; ++i) {
                    if (PQgetisnull(r, i, f)) continue;
                    const char* point = std::strchr(PQgetvalue(r, i, f), '.');
                    result.columns[f].scale = std::max(result.columns[f].scale, point ? int(std::strlen(point + 1)) : 0);
                    if (!values) break;
                }
            }
        }
        // a column of such digits is their text, as the embedded engine's exact decimal is
        for (int f = 0; allDigits && f < nf; ++f) {
            if (result.columns[f].type != DbColumnType::Float) continue;
            bool text = false;
            result.ForColumn(f, 0, [&text](const Variant& v) { text = text || v.Type() == VarType::String; });
            if (!text) continue;
            result.columns[f].type = DbColumnType::String;
            result.ForColumn(f, 0, [](Variant& v) {
                if (v.Type() == VarType::Double) v = Variant(QString::number(v.AsDoubleRaw(), 'g', 15));
                else if (v.Type() == VarType::Integer) v = Variant(QString::number(v.AsIntRaw()));
            });
        }
        // A computed bigint (the server's COUNT is one, T-SQL's an int)
        for (int f = 0; f < nf; ++f)
            if (PQftype(r, f) == kInt8 && result.columns[f].type == DbColumnType::Integer) result.TypeComputedInteger(f, 0);
    } else if (PQresultStatus(r) == PGRES_COMMAND_OK) {
        const char* n = PQcmdTuples(r);
        if (n && *n) result.rowsAffected = QByteArray(n).toLongLong();
    }
}

const tsql::SelectShape& PgEngine::selectShape(const QString& sql)
{
    auto known = m_selectShapes.constFind(sql);
    if (known == m_selectShapes.constEnd()) {
        if (m_selectShapes.size() >= 512) m_selectShapes.clear();
        tsql::SelectShape shape = tsql::ReadSelectShape(sql);
        // A decimal of columns has the scale T-SQL's type of it gives, where the columns' declared
        // types give one (the server's arithmetic may keep more decimals: a product past 38
        // digits, a CASE of values of different scales); else the scale of its values' texts.
        for (tsql::ShownScale& s : shape.scales) {
            if (s.scale != -2 || !readColumns()) continue;
            int precision = 0, scale = 0;
            bool integer = false;
            const auto declared = [&](const QString& ref) {
                return HintColumnType(s.hint, ref, [&](const QString& t, const QString& c) { return declaredType(t, c, 0); });
            };
            if (tsql::TypingType(s.typing, declared, precision, scale, integer) && !integer) s.scale = scale;
        }
        known = m_selectShapes.insert(sql, shape);
    }
    return *known;
}

void PgEngine::readRows(PGresult* r, const QList<DbColumn>& columns, int n, TRowStore& store, bool allDigits)
{
    const int nf = int(columns.size());
    const int sent = PQntuples(r);
    for (int i = 0; i < sent; ++i)
        for (int f = 0; f < nf; ++f) m_bytesReceived += PQgetlength(r, i, f);
    for (int i = 0; i < n; ++i) {
        TRowStore::NewRow row(store);
        for (int f = 0; f < nf; ++f) {
            const DbColumnType type = columns[f].type;
            if (PQgetisnull(r, i, f)) {
                row.PutNull();
            } else if (type == DbColumnType::String || type == DbColumnType::FixedChar) {
                // a text's bytes as they came, decoded as cellValue decodes them when read
                const char* text = PQgetvalue(r, i, f);
                row.PutUtf8(text, qsizetype(std::strlen(text)));
            } else {
                row.Put(cellValue(type, PQgetvalue(r, i, f), allDigits));
            }
        }
        row.Done();
    }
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
        if (PQftype(r, f) == kInt8) col.type = DbColumnType::LargeInt;   // a bigint column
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
                const QString comment = ColumnComment({spelling, d.size, d.bit, d.type});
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

} // namespace pgdb
