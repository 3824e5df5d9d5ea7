#include "SqliteShape.h"
#include "platform/db/tsql/Translator.h"
#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <sqlite3.h>

namespace sqlitedb {

namespace {

bool isWordStart(QChar c)
{
    const char16_t u = c.unicode();
    return unsigned(u | 0x20) - u'a' < 26u || u == u'_' || u >= 0x80;
}
// QChar::isSpace, without its table for ASCII.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x80 ? u == u' ' || unsigned(u) - u'\t' < 5u : c.isSpace();
}
bool isWordChar(QChar c) { return isWordStart(c) || (c >= u'0' && c <= u'9') || c == u'$'; }
// isWordChar of the ASCII characters.
constexpr auto kWordChar = [] {
    std::array<bool, 128> t{};
    for (int c = 0; c < 128; ++c)
        t[size_t(c)] = unsigned(c | 0x20) - 'a' < 26u || c == '_' || (c >= '0' && c <= '9') || c == '$';
    return t;
}();
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A number's digits ("12.5", ".5", "1e-3") as a double; ok false when out of range.
double toDouble(QStringView digits, bool& ok)
{
    // Up to 15 digits with at most 22 after the point: the integer of the digits and the power
    // of ten are exact doubles, and their quotient is the correctly rounded value, as from_chars
    // gives it.
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                         1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    {
        qint64 m = 0;
        int count = 0, after = -1;
        bool simple = true;
        for (const QChar c : digits) {
            if (c == u'.' && after < 0) {
                after = 0;
                continue;
            }
            if (!isDigit(c) || ++count > 15) {
                simple = false;
                break;
            }
            m = m * 10 + (c.unicode() - u'0');
            if (after >= 0) ++after;
        }
        if (simple && count > 0 && after <= 22) {
            ok = true;
            return after > 0 ? double(m) / kPowers[after] : double(m);
        }
    }
    char buf[64];
    const qsizetype n = digits.size();
    if (n >= qsizetype(sizeof buf)) return digits.toDouble(&ok);
    for (qsizetype k = 0; k < n; ++k) buf[k] = char(digits[k].unicode());
    double d = 0;
    const auto r = std::from_chars(buf, buf + n, d);
    ok = r.ec == std::errc() && r.ptr == buf + n;
    return d;
}

// Statements that define or manage the schema keep their literals.
bool isWord(QStringView w, std::string_view lower);

bool isSchemaWord(QStringView w)
{
    static constexpr std::string_view kWords[] = {"create", "drop", "alter", "pragma", "attach", "detach", "vacuum", "reindex", "analyze"};
    for (const std::string_view s : kWords)
        if (isWord(w, s)) return true;
    return false;
}

// Whether w is the lower-case ASCII word lower in any case.
bool isWord(QStringView w, std::string_view lower)
{
    if (w.size() != qsizetype(lower.size())) return false;
    for (size_t k = 0; k < lower.size(); ++k) {
        const char16_t u = w[qsizetype(k)].unicode();
        if ((u >= u'A' && u <= u'Z' ? u | 0x20 : u) != char16_t(lower[k])) return false;
    }
    return true;
}

// Writes a literal's text as UTF-8 into storage at used (ASCII and the other characters of the
// basic plane without the general conversion) and gives it as a view of those bytes. storage has
// room for every text of the statement (three bytes for each character, sized by the caller), so
// that it never moves.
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

// A number's digits (no sign, no point) as an integer; ok false when out of range.
qint64 toInteger(QStringView digits, bool& ok)
{
    if (digits.size() > 18) return digits.toLongLong(&ok);   // may not fit: the general conversion
    qint64 v = 0;
    for (const QChar c : digits) v = v * 10 + (c.unicode() - u'0');
    ok = true;
    return v;
}

// What came before a token, as far as lifting needs to know.
enum class Prev { None, Values, Word, Comparison, Arithmetic, Open, Comma, Minus, Value, Other };

} // namespace

namespace {

// The shape of sql; with plain, also whether sql is a T-SQL statement the translation leaves
// as it stands (one SELECT, INSERT or UPDATE of ASCII words none of which is rewritten, with
// plain numbers, strings and operators, no quoted names, comments or separators). The check is
// stricter than the translation's own: what it refuses goes through the translation, which
// finds the same shape. A scan that finds the text not plain stops there (its shape is empty).
StatementShape shapeOf(const QString& sql, bool* plain)
{
    if (plain) *plain = false;
    StatementShape whole{sql, {}, {}};
    StatementShape out;
    const QStringView text(sql);
    const qsizetype n = text.size();
    qsizetype copied = 0;       // text before this is in out.text
    qsizetype stored = 0;       // the bytes of out.storage the values' texts take
    QChar* dst = nullptr;       // where out.text goes on
    Prev prev = Prev::None, prev2 = Prev::None;
    qsizetype minusAt = -1;     // where a unary minus before a number begins in the input
    int depth = 0, valuesDepth = -1;
    bool first = true;

    auto push = [&](Prev p) {
        prev2 = prev;
        prev = p;
    };
    // A literal is lifted after a comparison or an assignment, as the right operand of an
    // arithmetic operator ("qty=qty+2.5"), and as an item of a VALUES list.
    auto liftsAfter = [&](Prev p) {
        return p == Prev::Comparison || p == Prev::Arithmetic || p == Prev::Minus
               || (depth == valuesDepth && (p == Prev::Open || p == Prev::Comma));
    };
    // Replaces the input from..to by a parameter.
    auto lift = [&](qsizetype from, qsizetype to, ShapeValue&& v) {
        if (!dst) {
            // The shape is never longer than the statement: each value gives way to one "?".
            out.text.resize(n);
            dst = out.text.data();
            out.values.reserve(16);
        }
        std::copy(text.data() + copied, text.data() + from, dst);
        dst += from - copied;
        *dst++ = u'?';
        copied = to;
        out.values.push_back(std::move(v));
    };

    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (isBlank(c)) {
            if (plain && c.unicode() >= 0x80) return {};
            ++i;
            continue;
        }
        // A plain statement begins with its first word.
        if (plain && first && !isWordStart(c)) return {};
        // Words first: they are most of a statement's tokens (no other token begins like one).
        if (isWordStart(c)) {
            qsizetype j = i + 1;
            char16_t bits = c.unicode();   // of all its characters: 0x80 or more when one is not ASCII
            for (; j < n; ++j) {
                const char16_t u = text[j].unicode();
                if (u < 0x80 && !kWordChar[u]) break;
                bits |= u;
            }
            if (j < n && text[j] == u'\'') return whole;   // a blob literal x'..'
            const QStringView word = text.mid(i, j - i);
            if (first && isSchemaWord(word)) return whole;
            if (plain && (bits >= 0x80 || (first ? !tsql::IsPlainFirstWord(word) : tsql::RewritesWord(word)))) return {};
            first = false;
            push(word.size() == 6 && isWord(word, "values") ? Prev::Values : Prev::Word);
            i = j;
            continue;
        }
        if (c == u'\'') {
            qsizetype j = i + 1;
            bool doubled = false, closed = false;
            while (j < n) {
                while (j < n && text[j] != u'\'') ++j;   // strings are short: no call for the search
                if (j >= n) break;
                if (j + 1 < n && text[j + 1] == u'\'') {
                    doubled = true;
                    j += 2;
                    continue;
                }
                closed = true;
                ++j;
                break;
            }
            if (!closed) return whole;
            if (liftsAfter(prev)) {
                ShapeValue v;
                v.kind = ShapeValue::Text;
                const QStringView inner = text.mid(i + 1, j - i - 2);
                // Every text of the statement in one piece: at most three bytes for each of
                // its characters.
                if (out.storage.isEmpty()) out.storage.resize(3 * n);
                v.text = doubled ? storeUtf8(out.storage, stored, inner.toString().replace(QLatin1String("''"), QLatin1String("'")))
                                 : storeUtf8(out.storage, stored, inner);
                lift(i, j, std::move(v));
            }
            push(Prev::Value);
            i = j;
            first = false;
            continue;
        }
        if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {   // comment to the end of the line
            if (plain) return {};
            const qsizetype e = text.indexOf(u'\n', i);
            i = e < 0 ? n : e;
            continue;
        }
        if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            if (plain) return {};
            const qsizetype e = text.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
            continue;
        }
        if (c == u'"' || c == u'`' || c == u'[') {   // a quoted name
            if (plain) return {};
            const QChar close = c == u'[' ? QChar(u']') : c;
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n) return whole;
                if (text[j] == close) {
                    if (close != u']' && j + 1 < n && text[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            push(Prev::Word);
            i = j;
            first = false;
            continue;
        }
        if (isDigit(c) || (c == u'.' && i + 1 < n && isDigit(text[i + 1]))) {
            qsizetype j = i;
            if (c == u'0' && i + 1 < n && (text[i + 1] == u'x' || text[i + 1] == u'X')) {   // hexadecimal: kept
                if (plain) return {};
                j = i + 2;
                while (j < n && isWordChar(text[j])) ++j;
                push(Prev::Value);
                minusAt = -1;
                i = j;
                continue;
            }
            bool real = false;
            while (j < n && isDigit(text[j])) ++j;
            if (j < n && text[j] == u'.') {
                real = true;
                ++j;
                while (j < n && isDigit(text[j])) ++j;
            }
            if (j < n && (text[j] == u'e' || text[j] == u'E')) {
                qsizetype k = j + 1;
                if (k < n && (text[k] == u'+' || text[k] == u'-')) ++k;
                if (k < n && isDigit(text[k])) {
                    if (plain) return {};
                    real = true;
                    j = k;
                    while (j < n && isDigit(text[j])) ++j;
                }
            }
            if (j < n && isWordChar(text[j])) return whole;   // not a plain number
            const QStringView digits = text.mid(i, j - i);
            // A unary minus directly before the number belongs to the lifted value.
            const bool negated = prev == Prev::Minus && minusAt >= copied && liftsAfter(prev2);
            if (negated || liftsAfter(prev)) {
                ShapeValue v;
                bool ok = true;
                if (real) {
                    v.kind = ShapeValue::Real;
                    v.d = toDouble(digits, ok);
                    if (negated) v.d = -v.d;
                } else {
                    v.kind = ShapeValue::Integer;
                    v.i = toInteger(digits, ok);   // too large for 64 bits: kept in the text
                    if (negated) v.i = -v.i;
                }
                if (ok) lift(negated ? minusAt : i, j, std::move(v));
            }
            push(Prev::Value);
            minusAt = -1;
            i = j;
            continue;
        }
        if (c == u'?' || c == u':' || c == u'@' || c == u'$' || c == u'#') return whole;   // parameters already
        // Operators and punctuation.
        qsizetype len = 1;
        Prev kind = Prev::Other;
        const QChar d = i + 1 < n ? text[i + 1] : QChar();
        switch (c.unicode()) {
        case u'=':
            kind = Prev::Comparison;
            if (d == u'=') len = 2;
            break;
        case u'<':
            if (d == u'>' || d == u'=') { len = 2; kind = Prev::Comparison; }
            else if (d == u'<') len = 2;
            else kind = Prev::Comparison;
            break;
        case u'>':
            if (d == u'=') { len = 2; kind = Prev::Comparison; }
            else if (d == u'>') len = 2;
            else kind = Prev::Comparison;
            break;
        case u'!':
            if (d == u'=') { len = 2; kind = Prev::Comparison; }
            break;
        case u'|':
            if (d == u'|') len = 2;
            break;
        case u'(':
            ++depth;
            if (prev == Prev::Values) valuesDepth = depth;
            kind = Prev::Open;
            break;
        case u')':
            if (depth == valuesDepth) valuesDepth = -1;
            --depth;
            break;
        case u',':
            kind = Prev::Comma;
            break;
        case u';':
            if (plain) return {};
            break;
        case u'-':
            kind = Prev::Minus;
            break;
        case u'+':
        case u'*':
        case u'/':
            kind = Prev::Arithmetic;
            break;
        default:
            break;
        }
        minusAt = kind == Prev::Minus ? i : -1;
        push(kind);
        i += len;
        first = false;
    }
    if (plain) *plain = !first;
    if (out.values.isEmpty()) return whole;
    std::copy(text.data() + copied, text.data() + n, dst);
    dst += n - copied;
    out.text.truncate(dst - out.text.constData());
    out.storage.truncate(stored);
    return out;
}

} // namespace

StatementShape ShapeOf(const QString& sql)
{
    return shapeOf(sql, nullptr);
}

StatementShape ShapeOfPlain(const QString& tsql, bool& plain)
{
    return shapeOf(tsql, &plain);
}

bool BindShape(sqlite3_stmt* stmt, const StatementShape& shape, ShapeBinding binding)
{
    const sqlite3_destructor_type keep = binding == ShapeBinding::Copied ? SQLITE_TRANSIENT : SQLITE_STATIC;
    if (sqlite3_bind_parameter_count(stmt) != shape.values.size()) return false;
    int k = 1;
    for (const ShapeValue& v : shape.values) {
        int rc = SQLITE_OK;
        switch (v.kind) {
        case ShapeValue::Integer: rc = sqlite3_bind_int64(stmt, k, v.i); break;
        case ShapeValue::Real: rc = sqlite3_bind_double(stmt, k, v.d); break;
        case ShapeValue::Text: rc = sqlite3_bind_text(stmt, k, v.text.constData(), int(v.text.size()), keep); break;
        }
        if (rc != SQLITE_OK) return false;
        ++k;
    }
    return true;
}

} // namespace sqlitedb
