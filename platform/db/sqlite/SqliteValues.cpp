#include "SqliteValues.h"
#include "SqliteFunctions.h"
#include "platform/db/tsql/ShownScales.h"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <sqlite3.h>

namespace sqlitedb {

namespace {

bool isPlainName(const char* s)
{
    if (!s || !*s) return false;
    const unsigned char c0 = static_cast<unsigned char>(*s);
    if (!(std::isalpha(c0) || c0 == '_' || c0 >= 0x80)) return false;
    for (const char* p = s; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!(std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80)) return false;
    }
    return true;
}

// x rounded half away from zero, as llround rounds, without the library call for the values a
// money column holds (whole part and fraction are exact below 2^53).
qint64 roundedHalfAway(double x)
{
    if (!(std::fabs(x) < 9007199254740992.0))
        return std::llround(x);
    const qint64 whole = qint64(x);
    const double fraction = x - double(whole);
    return fraction >= 0.5 ? whole + 1 : fraction <= -0.5 ? whole - 1 : whole;
}

// Below this a money column's value times Currency::Scale is below 2^53, where doubles are whole
// numbers exactly.
constexpr double kExactProduct = 9007199254740992.0 / double(Currency::Scale);

// d in units of 10^-4 as its shortest text reads; false where that is past 64 bits.
bool shortestAtScale4(double d, qint64& raw)
{
    char text[40];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, d, std::chars_format::fixed);
    return r.ec == std::errc() && DecimalTextToScaled(text, int(r.ptr - text), 4, raw);
}

Variant textOf(sqlite3_value* v)
{
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return Variant::FromUtf8(text, sqlite3_value_bytes(v));
}

// A value's text: decoded where the Variant made of it goes (the reader's put calls it), or
// kept as its UTF-8 bytes.
struct TextOf {
    sqlite3_value* v;
    Variant operator()() const { return textOf(v); }
};

} // namespace

bool DeclaredType(const QString& declText, DbColumnType& type, int& size)
{
    const QString decl = declText.trimmed().toLower();
    const int p = decl.indexOf(u'(');
    const QString base = (p < 0 ? decl : decl.left(p)).trimmed();
    size = 0;
    if (p >= 0) size = decl.mid(p + 1).section(u',', 0, 0).remove(u')').trimmed().toInt();
    if (base == u"varchar" || base == u"nvarchar" || base == u"text" || base == u"ntext") type = DbColumnType::String;
    else if (base == u"char" || base == u"nchar") type = DbColumnType::FixedChar;
    else if (base == u"int" || base == u"integer") type = DbColumnType::Integer;
    else if (base == u"bigint") type = DbColumnType::LargeInt;
    else if (base == u"smallint" || base == u"tinyint") type = DbColumnType::SmallInt;
    else if (base == u"bit") type = DbColumnType::Boolean;
    else if (base == u"numeric" || base == u"decimal" || base == u"money" || base == u"smallmoney") type = DbColumnType::Bcd;
    else if (base == u"datetime" || base == u"smalldatetime" || base == u"date") type = DbColumnType::DateTime;
    else if (base == u"float" || base == u"real" || base == u"double") type = DbColumnType::Float;
    else return false;
    if (type != DbColumnType::String && type != DbColumnType::FixedChar) size = 0;
    return true;
}

int DeclaredScale(QStringView decl)
{
    const QString d = decl.trimmed().toString().toLower();
    if (d == u"money" || d == u"smallmoney") return 4;
    const qsizetype open = d.indexOf(u'(');
    const QStringView base = QStringView(d).left(open < 0 ? d.size() : open).trimmed();
    if (base != u"numeric" && base != u"decimal") return -1;
    if (open < 0) return 0;
    const qsizetype comma = d.indexOf(u',', open);
    if (comma < 0) return 0;
    bool ok = false;
    const int scale = QStringView(d).mid(comma + 1).trimmed().chopped(1).trimmed().toInt(&ok);
    return ok && scale >= 0 && scale <= 38 ? scale : -1;
}

void ColumnReader::Init(sqlite3_stmt* st)
{
    const int n = sqlite3_column_count(st);
    m_cols.clear();
    m_kinds.assign(size_t(n), Undeclared);
    for (int i = 0; i < n; ++i) {
        DbColumn c;
        const char* name = sqlite3_column_name(st, i);
        // An expression without a name of its own has no column name.
        if (sqlite3_column_origin_name(st, i) || isPlainName(name)) c.name = QString::fromUtf8(name);
        if (const char* decl = sqlite3_column_decltype(st, i)) {
            const QString declText = QString::fromUtf8(decl);
            if (DeclaredType(declText, c.type, c.size)) {
                if (c.type == DbColumnType::Bcd) {
                    c.declaredScale = DeclaredScale(declText);
                    // more decimals than the exact field's four: read as the number it is and
                    // shown at its scale, as the server's such column is
                    if (c.declaredScale > 4) {
                        c.type = DbColumnType::Float;
                        c.scale = c.declaredScale;
                    }
                }
                m_kinds[size_t(i)] = quint8(c.type);
            }
        }
        m_cols.push_back(c);
    }
    // the decimals T-SQL shows of a computed decimal, for the fields that show it
    const char* sql = sqlite3_sql(st);
    if (!sql) return;
    // The engine declares a column of a UNION (EXCEPT, INTERSECT) by its first list's: an int
    // there beside a decimal in another list is T-SQL's decimal (select n ... union all select
    // 1.5), and decimal columns together the type of highest precedence among them, shown at its
    // scale (a numeric(18,4) beside a numeric(5,2): -12.1250). A word that only looks so costs a
    // reading of the select list once per statement.
    const auto retyped = [](quint8 k) {
        return k == quint8(DbColumnType::Integer) || k == quint8(DbColumnType::SmallInt) || k == quint8(DbColumnType::LargeInt)
               || k == quint8(DbColumnType::Bcd);
    };
    const bool compound = std::any_of(m_kinds.begin(), m_kinds.end(), retyped)
        && (strcasestr(sql, "union") || strcasestr(sql, "except") || strcasestr(sql, "intersect"));
    if (!compound && std::find(m_kinds.begin(), m_kinds.end(), Undeclared) == m_kinds.end()) return;
    const QVector<tsql::ShownScale> scales = tsql::ShownScales(QString::fromUtf8(sql));
    for (int i = 0; i < std::min(n, int(scales.size())); ++i) {
        const tsql::ShownScale& s = scales[i];
        const bool undeclared = m_kinds[size_t(i)] == Undeclared;
        if (!undeclared && !(compound && retyped(m_kinds[size_t(i)]))) continue;
        const int scale = s.scale == -2 ? TypedScale(sqlite3_db_handle(st), s.hint, s.typing) : s.scale;
        if (undeclared) {
            m_cols[i].scale = scale;
        } else if (scale >= 0) {
            m_kinds[size_t(i)] = Undeclared;
            m_cols[i].type = DbColumn().type;
            m_cols[i].scale = scale;
            m_cols[i].declaredScale = -1;
        }
    }
}

// Hands put the value of column i of the statement's current row, as what a Variant is made of,
// so that the value is made once where it goes.
template <class Put>
void ColumnReader::read(sqlite3_stmt* st, int i, Put&& put) const
{
    // The column's value is taken once and read from there: its type and its value without
    // going back to the statement for each.
    sqlite3_value* const v = sqlite3_column_value(st, i);
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_NULL) return put(Variant::Null());
    const quint8 kind = m_kinds[size_t(i)];
    if (kind == Undeclared) {
        if (t == SQLITE_INTEGER) return put(qint64(sqlite3_value_int64(v)));
        if (t == SQLITE_FLOAT) return put(sqlite3_value_double(v));
        return put(TextOf{v});
    }
    switch (DbColumnType(kind)) {
    case DbColumnType::String:
    case DbColumnType::FixedChar:
        return put(TextOf{v});
    case DbColumnType::Integer:
    case DbColumnType::LargeInt:
    case DbColumnType::SmallInt:
        return put(qint64(sqlite3_value_int64(v)));
    case DbColumnType::Boolean:
        return put(sqlite3_value_int64(v) != 0);
    case DbColumnType::Float:
        return put(sqlite3_value_double(v));
    case DbColumnType::Bcd: {
        qint64 raw = 0;
        if (t == SQLITE_INTEGER) {
            // A whole number beyond what four decimals keep in 64 bits: the number itself, exact.
            if (__builtin_mul_overflow(qint64(sqlite3_value_int64(v)), Currency::Scale, &raw))
                return put(qint64(sqlite3_value_int64(v)));
        } else if (t == SQLITE_FLOAT) {
            const double d = sqlite3_value_double(v);
            // the product is exact while it stays below 2^53; a larger value is the decimal its
            // shortest text reads as (12345678901234.5, not the product's ...4.4992)
            if (!(std::fabs(d) >= kExactProduct && shortestAtScale4(d, raw))) raw = roundedHalfAway(d * Currency::Scale);
        } else {
            const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
            if (!DecimalTextToScaled(s, sqlite3_value_bytes(v), 4, raw)) return put(TextOf{v});
        }
        return put(Currency::FromRaw(raw));
    }
    case DbColumnType::DateTime: {
        if (t != SQLITE_TEXT) return put(TDateTime(sqlite3_value_double(v) + 2.0));   // days from 1900-01-01
        qint64 ms;
        const char* s = reinterpret_cast<const char*>(sqlite3_value_text(v));
        if (ParseDateTime(s, sqlite3_value_bytes(v), ms)) return put(TDateTime(MsecsToDays(ms)));
        return put(TextOf{v});
    }
    }
    put(TextOf{v});
}

void ColumnReader::Read(sqlite3_stmt* st, DbResult& into) const
{
    const int n = int(m_cols.size());
    if (into.intoStore) {
        TRowStore::NewRow row(into.values);
        for (int i = 0; i < n; ++i)
            read(st, i, [&row](auto&& v) {
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, TextOf>) {
                    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(v.v));   // before its length
                    row.PutUtf8(text, sqlite3_value_bytes(v.v));
                } else
                    row.Put(std::forward<decltype(v)>(v));
            });
        row.Done();
        return;
    }
    // The row's values are made in their places in its one block, as NewRow makes them: no
    // check of the list's room and owner for each.
    QArrayDataPointer<Variant> values(QTypedArrayData<Variant>::allocate(n));
    for (int i = 0; i < n; ++i)
        read(st, i, [&values](auto&& v) {
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, TextOf>)
                new (values.data() + values.size) Variant(v());
            else
                new (values.data() + values.size) Variant(std::forward<decltype(v)>(v));
            ++values.size;
        });
    into.rows.push_back(DbRow(std::move(values)));
}

void ColumnReader::Finish(DbResult& r, qsizetype from) const
{
    for (int i = 0; i < r.columns.size(); ++i) {
        if (m_kinds[size_t(i)] != Undeclared) continue;
        bool anyInt = false, anyReal = false, anyText = false;
        r.ForColumn(i, from, [&](const Variant& v) {
            switch (v.Type()) {
            case VarType::Integer: anyInt = true; break;
            case VarType::Double: anyReal = true; break;
            case VarType::String: anyText = true; break;
            default: break;
            }
        });
        if (anyText || (!anyInt && !anyReal)) {
            r.columns[i].type = DbColumnType::String;
            if (anyInt || anyReal)
                r.ForColumn(i, from, [](Variant& v) {
                    if (v.Type() == VarType::Integer) v = Variant(QString::number(v.AsIntRaw()));
                    else if (v.Type() == VarType::Double) v = Variant(QString::number(v.AsDoubleRaw(), 'g', 15));
                });
        } else if (anyReal || r.columns[i].scale >= 0) {
            // a decimal T-SQL computes is a float field, shown at its scale
            r.columns[i].type = DbColumnType::Float;
            // (a whole number past a double's exact range stays exact, as the server's does)
            r.ForColumn(i, from, [](Variant& v) {
                constexpr qint64 exact = qint64(1) << 53;
                if (v.Type() == VarType::Integer && v.AsIntRaw() > -exact && v.AsIntRaw() < exact) v = Variant(double(v.AsIntRaw()));
            });
        } else {
            r.TypeComputedInteger(i, from);
        }
    }
}

} // namespace sqlitedb
