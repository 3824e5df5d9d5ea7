#include "PgShape.h"
#include "platform/db/tsql/LiteralPlaces.h"
#include <algorithm>
#include <charconv>
#include <limits>

namespace pgdb {

namespace {

// Type identifiers of the server's built-in types a literal can have.
constexpr unsigned kInt4 = 23, kInt8 = 20, kNumeric = 1700;

using tsql::IsDigit;
using tsql::SqlKind;
using tsql::SqlToken;
using Prev = tsql::LiteralPlaces::Prev;

// The statements whose literals are lifted: those that read or write rows.
bool isDataWord(QStringView w)
{
    for (const char* s : {"insert", "update", "delete", "select"})
        if (tsql::SameWord(w, QLatin1String(s))) return true;
    return false;
}

// The server's type of a number literal with the given text (sign included): a whole number
// is an integer of 32 bits or, past those, of 64 bits; anything else is numeric.
unsigned numberType(QByteArrayView digits, bool real)
{
    if (real) return kNumeric;
    qlonglong v = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (error != std::errc() || end != digits.data() + digits.size()) return kNumeric;
    if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()) return kInt4;
    return kInt8;
}

// Appends "$number" to text.
void appendParameter(QString& text, qsizetype number)
{
    char digits[24] = {'$'};
    const char* end = std::to_chars(digits + 1, digits + sizeof digits, number).ptr;
    text += QLatin1String(digits, end - digits);
}

// Whether a literal that ends at `at` stands alone: the next token ends the value (a comma, a
// closing parenthesis, a word such as AND or WHERE, the end); an operator or a cast would make
// it part of an expression whose type the literal decides.
bool endsValue(QStringView text, qsizetype at)
{
    tsql::SqlLexer lex(text);
    lex.seek(at);
    const SqlToken t = lex.next();
    return t.kind == SqlKind::End || t.kind == SqlKind::Word || (t.kind == SqlKind::Op && (lex.text(t) == u"," || lex.text(t) == u")"));
}

} // namespace

namespace {

PgShape scan(const QString& sql, tsql::LiteralPlaces& places)
{
    PgShape out;
    const QStringView text(sql);
    const qsizetype n = text.size();
    qsizetype copied = 0;       // text before this is in out.text
    bool first = true;
    const auto whole = [] { return PgShape(); };

    auto begin = [&] {
        if (!out.text.isEmpty()) return;
        out.text.reserve(n + 16);
        out.values.reserve(16);
        out.types.reserve(16);
    };
    // Replaces the input from..to by a parameter.
    auto lift = [&](qsizetype from, qsizetype to, QByteArray&& value, unsigned type) {
        begin();
        out.text += text.mid(copied, from - copied);
        appendParameter(out.text, out.values.size() + 1);
        copied = to;
        out.values.push_back(std::move(value));
        out.types.push_back(type);
    };

    tsql::SqlLexer lex(text);
    for (SqlToken t = lex.next(); t.kind != SqlKind::End; t = lex.next()) {
        const QStringView raw = lex.text(t);
        if (first && (t.kind != SqlKind::Word || !isDataWord(raw))) return whole();
        first = false;
        switch (t.kind) {
        case SqlKind::String: {   // standard strings: a quote inside is doubled, a backslash is itself
            if (t.national) return whole();
            const bool lifts = places.lifts(raw) && endsValue(text, t.to);
            if (lifts) {
                const QStringView inner = lex.inner(t);
                QByteArray v = t.doubled ? inner.toString().replace(QLatin1String("''"), QLatin1String("'")).toUtf8() : inner.toUtf8();
                if (v.contains('\0')) return whole();
                lift(t.from, t.to, std::move(v), 0);
            }
            places.literal(raw, lifts);
            break;
        }
        case SqlKind::Bracketed:
        case SqlKind::Quoted:
        case SqlKind::Backquoted:
            places.word(raw);
            break;
        case SqlKind::Number: {
            if (lex.glued(t) || lex.after(t) == u'.') return whole();   // not a plain number
            // A unary minus directly before the number belongs to the lifted value.
            const bool negated = places.liftsNegated(raw, copied);
            const bool lifts = (negated || places.lifts(raw)) && endsValue(text, t.to);
            if (lifts) {
                QByteArray value(raw.size() + (negated ? 1 : 0), Qt::Uninitialized);
                char* to = value.data();
                if (negated) *to++ = '-';
                for (const QChar c : raw) *to++ = char(c.unicode());   // digits, a point, an exponent
                const unsigned type = numberType(value, t.real);
                lift(negated ? places.minusAt() : t.from, t.to, std::move(value), type);
            }
            places.literal(raw, lifts);
            break;
        }
        case SqlKind::Word: {
            const QChar after = lex.after(t);
            if (after == u'\'' || after == u'&') return whole();   // E'..', B'..', U&'..'
            places.word(raw);
            break;
        }
        case SqlKind::Op: {
            // Dollar quotes, named parameters, several statements, escapes: kept whole.
            const QChar c = raw[0];
            if (c == u'$' || c == u';' || c == u'\\' || raw == u":") return whole();
            Prev kind = tsql::LiteralPlaces::KindOf(raw);
            qsizetype len = raw.size();
            // Operators of several characters ("<=>", "!~~", "->>") are other operators whole.
            if (kind == Prev::Comparison || kind == Prev::Other || kind == Prev::Minus) {
                const QString ops = QStringLiteral("+-*/<>=~!@#%^&|`?");
                const qsizetype i = t.from;
                if (i + len < n && ops.contains(text[i + len]) && !(text[i + len] == u'-' && kind == Prev::Comparison)) {
                    while (i + len < n && ops.contains(text[i + len])) ++len;
                    kind = Prev::Other;
                    lex.seek(i + len);
                }
            }
            places.op(raw, kind, t.from);
            break;
        }
        default:   // parameters already, an unclosed string, name or comment
            return whole();
        }
    }
    if (out.values.isEmpty()) return whole();
    out.text += text.mid(copied);
    return out;
}

} // namespace

PgShape ShapeOf(const QString& sql)
{
    tsql::LiteralPlaces places(false);
    PgShape out = scan(sql, places);
    if (!places.matchedAgain()) return out;
    tsql::LiteralPlaces again(false, places.matched());
    return scan(sql, again);
}

QString ShapeKey(const PgShape& shape)
{
    QString key(shape.text.size() + 1 + 2 * shape.types.size(), Qt::Uninitialized);
    QChar* to = key.data();
    to = std::copy(shape.text.cbegin(), shape.text.cend(), to);
    *to++ = QChar(0);
    for (const unsigned type : shape.types) {   // two characters that no other type gives
        *to++ = QChar(char16_t(type & 0xffff));
        *to++ = QChar(char16_t(type >> 16));
    }
    return key;
}

} // namespace pgdb
