#include "SqliteBoundValues.h"
#include "platform/db/KeyLists.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/PlainCheck.h"
#include "platform/db/tsql/SqlLexer.h"
#include "platform/rtl/Format.h"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <sqlite3.h>

namespace sqlitedb {

namespace {

using tsql::SqlKind;
using tsql::SqlToken;

// Statements that define or manage the schema.
bool isSchemaWord(QStringView w)
{
    for (const char* s : {"create", "drop", "alter", "pragma", "attach", "detach", "vacuum", "reindex", "analyze"})
        if (tsql::SameWord(w, QLatin1String(s))) return true;
    return false;
}

// Writes a text as UTF-8 into storage at used (ASCII and the other characters of the basic plane
// without the general conversion) and gives it as a view of those bytes. storage has room for
// every text of the statement (three bytes for each character, sized by the caller), so that it
// never moves.
QByteArray storeUtf8(QByteArray& storage, qsizetype& used, QStringView s)
{
    char* const begin = storage.data() + used;
    char* d = begin;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *d++ = char(u);
        } else if (u < 0x800) {
            *d++ = char(0xC0 | u >> 6);
            *d++ = char(0x80 | (u & 0x3F));
        } else if (!QChar::isSurrogate(u)) {
            *d++ = char(0xE0 | u >> 12);
            *d++ = char(0x80 | (u >> 6 & 0x3F));
            *d++ = char(0x80 | (u & 0x3F));
        } else {   // pairs and lone halves: written again by the general conversion
            const QByteArray utf8 = s.toUtf8();
            d = std::copy(utf8.cbegin(), utf8.cend(), begin);
            break;
        }
    }
    used += d - begin;
    return QByteArray::fromRawData(begin, d - begin);
}

} // namespace

bool PlainText(QStringView tsql)
{
    tsql::PlainCheck check;
    tsql::SqlLexer lex(tsql);
    for (SqlToken t = lex.next();; t = lex.next()) {
        if (!check.take(lex, t)) return false;
        if (t.kind == SqlKind::End) return check.plain();
        const QStringView raw = lex.text(t);
        switch (t.kind) {
        case SqlKind::Word:
            // @name, #name: a variable or a temporary table; x'..': a blob.
            if (raw[0] == u'@' || raw[0] == u'#' || lex.after(t) == u'\'') return false;
            break;
        case SqlKind::String:
            if (t.national) return false;
            break;
        case SqlKind::Number:
            if (lex.glued(t)) return false;   // not a plain number ("0x1f", "1a")
            break;
        case SqlKind::Op:
            if (raw == u"$" || raw == u":") return false;
            break;
        case SqlKind::Bracketed:
        case SqlKind::Quoted:
        case SqlKind::Backquoted: break;
        default: return false;   // a parameter, an unclosed string or name
        }
    }
}

QByteArray StoredText(BoundStatement& statement, qsizetype& used, QStringView text)
{
    return storeUtf8(statement.storage, used, text);
}

bool WrittenDouble(double v, BoundValue& value, bool* exponent)
{
    if (exponent) *exponent = false;
    // Whole numbers below 10^15 are written as their digits: an integer of that value; zero of
    // either sign is written "0".
    const double a = std::fabs(v);
    if (a < 1e15 && v == std::trunc(v)) {
        value.kind = BoundValue::Integer;
        value.i = qint64(v);
        return true;
    }
    // A value that is the double nearest to m / 10^k, m of at most 15 digits, is written as that
    // decimal: its shortest text has those digits (no other decimal of 15 digits or fewer lies as
    // near), in fixed notation from 10^-3 on. Read again, the text gives the same double.
    static constexpr double kPowers[] = {1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    if (a >= 1e-3 && a < 1e15) {
        for (const double p : kPowers) {
            const double scaled = a * p;
            if (scaled >= 1e15) break;
            if (scaled != std::trunc(scaled)) continue;
            if (scaled / p != a) break;
            value.kind = BoundValue::Real;
            value.d = v;
            return true;
        }
    }
    // Any other: its text, read again (a real, as a point or an exponent makes it).
    char16_t digits[kFloatChars];
    const int n = FloatToChars(v, digits);
    char buf[kFloatChars];
    bool point = false, e = false;
    for (int k = 0; k < n; ++k) {
        const char16_t c = digits[k];
        if (c >= 0x80) return false;
        buf[k] = char(c);
        point = point || c == u'.';
        e = e || c == u'E' || c == u'e';
    }
    double d = 0;
    const auto r = std::from_chars(buf, buf + n, d);
    if (r.ec != std::errc() || r.ptr != buf + n || !std::isfinite(d)) return false;
    if (!point && !e) {
        // Digits alone, past what the fast way takes: an integer where 64 bits hold it.
        qint64 i = 0;
        const auto ri = std::from_chars(buf, buf + n, i);
        if (ri.ec != std::errc() || ri.ptr != buf + n) return false;
        value.kind = BoundValue::Integer;
        value.i = i;
        return true;
    }
    if (exponent) *exponent = e;
    value.kind = BoundValue::Real;
    value.d = d;
    return true;
}

bool BoundValueOf(const Variant& v, BoundValue& out)
{
    switch (v.Type()) {
    case VarType::Unassigned:
    case VarType::Null: out.kind = BoundValue::Null; return true;
    case VarType::Boolean:
        out.kind = BoundValue::Integer;
        out.i = v.AsBoolRaw() ? 1 : 0;
        return true;
    case VarType::Integer:
        out.kind = BoundValue::Integer;
        out.i = v.AsIntRaw();
        return true;
    case VarType::Double: return WrittenDouble(v.AsDoubleRaw(), out);
    case VarType::String:
        out.kind = BoundValue::Text;
        out.text = v.AsStringRaw().toUtf8();
        return true;
    default:
        out.kind = BoundValue::Text;
        out.text = IsKeyList(v) ? KeyListText(v, '[', ']', "[null]") : v.ToString().toUtf8();
        return true;
    }
}

bool BoundStatementOf(const QString& text, const QVector<Variant>& values, BoundStatement& statement)
{
    statement.text = text;
    statement.values.resize(values.size());
    for (qsizetype k = 0; k < values.size(); ++k)
        if (!BoundValueOf(values[k], statement.values[k])) return false;
    return true;
}

bool ReadsAsNumber(QStringView text)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype n = text.size();
    if (n == 0) return false;
    // A first character that is neither a blank nor part of a number: none.
    if (p[0] >= 0x80 && !QChar::isSpace(p[0])) return false;
    const auto blank = [](char16_t c) { return c >= 0x80 || c == u' ' || unsigned(c) - u'\t' < 5u; };
    if (blank(p[0]) || blank(p[n - 1])) return tsql::LooksNumeric(text);
    qsizetype k = p[0] == u'-' || p[0] == u'+' ? 1 : 0;
    bool digits = false, point = false;
    for (; k < n; ++k) {
        const char16_t c = p[k];
        if (unsigned(c) - u'0' < 10u) digits = true;
        else if (c == u'.' && !point) point = true;
        else return false;
    }
    return digits;
}

bool ChangesSchema(const QString& sql)
{
    tsql::SqlLexer lex(sql);
    const SqlToken t = lex.next();
    return t.kind == SqlKind::Word && isSchemaWord(lex.text(t));
}

bool StatementBinds(sqlite3* db, sqlite3_stmt* stmt, const BoundStatement& statement)
{
    if (sqlite3_bind_parameter_count(stmt) != statement.values.size()) return false;
    const int longest = sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1);
    for (const BoundValue& v : statement.values)
        if (v.kind == BoundValue::Text && v.text.size() > longest) return false;
    return true;
}

bool BindStatement(sqlite3_stmt* stmt, const BoundStatement& statement, TextBinding binding)
{
    const sqlite3_destructor_type keep = binding == TextBinding::Copied ? SQLITE_TRANSIENT : SQLITE_STATIC;
    if (sqlite3_bind_parameter_count(stmt) != statement.values.size()) return false;
    int k = 1;
    for (const BoundValue& v : statement.values) {
        int rc = SQLITE_OK;
        switch (v.kind) {
        case BoundValue::Integer: rc = sqlite3_bind_int64(stmt, k, v.i); break;
        case BoundValue::Real: rc = sqlite3_bind_double(stmt, k, v.d); break;
        case BoundValue::Text: rc = sqlite3_bind_text(stmt, k, v.text.constData(), int(v.text.size()), keep); break;
        case BoundValue::Null: rc = sqlite3_bind_null(stmt, k); break;
        }
        if (rc != SQLITE_OK) return false;
        ++k;
    }
    return true;
}

} // namespace sqlitedb
