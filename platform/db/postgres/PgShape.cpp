#include "PgShape.h"
#include <algorithm>
#include <charconv>
#include <limits>

namespace pgdb {

namespace {

// Type identifiers of the server's built-in types a literal can have.
constexpr unsigned kInt4 = 23, kInt8 = 20, kNumeric = 1700, kInt4Array = 1007, kInt8Array = 1016;

bool isWordStart(QChar c) { return c.isLetter() || c == u'_' || c.unicode() >= 0x80; }
bool isWordChar(QChar c) { return isWordStart(c) || (c >= u'0' && c <= u'9') || c == u'$'; }
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The statements whose literals are lifted: those that read or write rows.
bool isDataWord(QStringView w)
{
    for (const char* s : {"insert", "update", "delete", "select"})
        if (w.compare(QLatin1String(s), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// What came before a token, as far as lifting needs to know.
enum class Prev { None, Values, Word, Comparison, Open, Comma, Minus, Value, Other };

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

// Whether the word is w (an ASCII word in lower case), in any case.
bool isWord(QStringView word, QLatin1String w)
{
    return word.size() == w.size() && word.compare(w, Qt::CaseInsensitive) == 0;
}

} // namespace

PgShape ShapeOf(const QString& sql)
{
    PgShape out;
    const QStringView text(sql);
    const qsizetype n = text.size();
    qsizetype copied = 0;       // text before this is in out.text
    Prev prev = Prev::None, prev2 = Prev::None;
    qsizetype minusAt = -1;     // where a unary minus before a number begins in the input
    int depth = 0, valuesDepth = -1;
    bool first = true;
    const auto whole = [] { return PgShape(); };

    auto push = [&](Prev p) {
        prev2 = prev;
        prev = p;
    };
    // A literal is lifted after a comparison or an assignment, and as an item of a VALUES list,
    auto liftsAfter = [&](Prev p) {
        return p == Prev::Comparison || (depth == valuesDepth && (p == Prev::Open || p == Prev::Comma));
    };
    // ... when it stands alone there: the next token ends the value (a comma, a closing
    // parenthesis, a word such as AND or WHERE, the end); an operator or a cast would make it
    // part of an expression whose type the literal decides.
    auto endsValue = [&](qsizetype j) {
        while (j < n && text[j].isSpace()) ++j;
        if (j >= n) return true;
        const QChar c = text[j];
        if (c == u'-' && j + 1 < n && text[j + 1] == u'-') return true;   // a comment
        return c == u',' || c == u')' || isWordStart(c);
    };
    bool afterNot = false;      // the last word was NOT
    // The end (after its ")") of a list "(1, -2, 3)" of whole numbers that begins after from,
    // or -1.
    auto inList = [&](qsizetype from) -> qsizetype {
        qsizetype k = from;
        while (k < n && text[k].isSpace()) ++k;
        if (k >= n || text[k] != u'(') return -1;
        ++k;
        for (;;) {
            while (k < n && text[k].isSpace()) ++k;
            if (k < n && text[k] == u'-') ++k;
            const qsizetype digits = k;
            while (k < n && isDigit(text[k])) ++k;
            if (k == digits || k - digits > 18) return -1;
            while (k < n && text[k].isSpace()) ++k;
            if (k < n && text[k] == u',') {
                ++k;
                continue;
            }
            if (k < n && text[k] == u')') return k + 1;
            return -1;
        }
    };
    // Replaces the input from..to by a parameter.
    auto begin = [&] {
        if (!out.text.isEmpty()) return;
        out.text.reserve(n + 16);
        out.values.reserve(16);
        out.types.reserve(16);
    };
    auto lift = [&](qsizetype from, qsizetype to, QByteArray&& value, unsigned type) {
        begin();
        out.text += text.mid(copied, from - copied);
        appendParameter(out.text, out.values.size() + 1);
        copied = to;
        out.values.push_back(std::move(value));
        out.types.push_back(type);
    };

    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {   // comment to the end of the line
            const qsizetype e = text.indexOf(u'\n', i);
            i = e < 0 ? n : e;
            continue;
        }
        if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const qsizetype e = text.indexOf(QLatin1String("*/"), i + 2);
            if (e < 0) return whole();
            i = e + 2;
            continue;
        }
        if (first && !isWordStart(c)) return whole();
        if (c == u'\'') {   // standard strings: a quote inside is doubled, a backslash is itself
            qsizetype j = i + 1;
            bool doubled = false, closed = false;
            while (j < n) {
                if (text[j] == u'\'') {
                    if (j + 1 < n && text[j + 1] == u'\'') {
                        doubled = true;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                ++j;
            }
            if (!closed) return whole();
            if (liftsAfter(prev) && endsValue(j)) {
                const QStringView inner = text.mid(i + 1, j - i - 2);
                QByteArray v = doubled ? inner.toString().replace(QLatin1String("''"), QLatin1String("'")).toUtf8() : inner.toUtf8();
                if (v.contains('\0')) return whole();
                lift(i, j, std::move(v), 0);
            }
            push(Prev::Value);
            i = j;
            continue;
        }
        if (c == u'"') {   // a quoted name
            qsizetype j = i + 1;
            for (;;) {
                if (j >= n) return whole();
                if (text[j] == u'"') {
                    if (j + 1 < n && text[j + 1] == u'"') {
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
            continue;
        }
        if (isDigit(c) || (c == u'.' && i + 1 < n && isDigit(text[i + 1]))) {
            qsizetype j = i;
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
                    real = true;
                    j = k;
                    while (j < n && isDigit(text[j])) ++j;
                }
            }
            if (j < n && (isWordChar(text[j]) || text[j] == u'.')) return whole();   // not a plain number
            // A unary minus directly before the number belongs to the lifted value.
            const bool negated = prev == Prev::Minus && minusAt >= copied && liftsAfter(prev2);
            if ((negated || liftsAfter(prev)) && endsValue(j)) {
                QByteArray value(j - i + (negated ? 1 : 0), Qt::Uninitialized);
                char* to = value.data();
                if (negated) *to++ = '-';
                for (qsizetype k = i; k < j; ++k) *to++ = char(text[k].unicode());   // digits, a point, an exponent
                const unsigned type = numberType(value, real);
                lift(negated ? minusAt : i, j, std::move(value), type);
            }
            push(Prev::Value);
            minusAt = -1;
            i = j;
            continue;
        }
        if (isWordStart(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(text[j])) ++j;
            if (j < n && (text[j] == u'\'' || text[j] == u'&')) return whole();   // E'..', B'..', U&'..'
            const QStringView word = text.mid(i, j - i);
            if (first && !isDataWord(word)) return whole();
            first = false;
            // "column in (1, 2, ...)" of whole numbers: "column = any($n)" with the numbers as one
            // array, so that one statement serves lists of any length.
            if (prev == Prev::Word && !afterNot && prev2 != Prev::Comparison && prev2 != Prev::Minus
                && isWord(word, QLatin1String("in"))) {
                const qsizetype end = inList(j);
                if (end > 0) {
                    QByteArray array = "{";
                    bool wide = false;
                    for (qsizetype k = j; k < end; ++k) {
                        const QChar d = text[k];
                        if (d == u',') array += ',';
                        else if (isDigit(d) || d == u'-') array += char(d.unicode());
                    }
                    array += '}';
                    for (qsizetype from = 1; from < array.size();) {
                        qsizetype to = array.indexOf(',', from);
                        if (to < 0) to = array.size() - 1;
                        wide = wide || numberType(QByteArrayView(array).sliced(from, to - from), false) != kInt4;
                        from = to + 1;
                    }
                    begin();
                    out.text += text.mid(copied, i - copied);
                    out.text += QLatin1String("= any(");
                    appendParameter(out.text, out.values.size() + 1);
                    out.text += u')';
                    copied = end;
                    out.values.push_back(std::move(array));
                    out.types.push_back(wide ? kInt8Array : kInt4Array);
                    push(Prev::Value);
                    afterNot = false;
                    i = end;
                    continue;
                }
            }
            afterNot = isWord(word, QLatin1String("not"));
            push(isWord(word, QLatin1String("values")) ? Prev::Values : Prev::Word);
            i = j;
            continue;
        }
        // Parameters, dollar quotes, several statements: kept whole.
        if (c == u'$' || c == u'?' || c == u';' || c == u'\\') return whole();
        // Operators and punctuation.
        qsizetype len = 1;
        Prev kind = Prev::Other;
        const QChar d = i + 1 < n ? text[i + 1] : QChar();
        switch (c.unicode()) {
        case u'=':
            kind = d == u'>' ? Prev::Other : Prev::Comparison;   // => names a function's argument
            if (d == u'>') len = 2;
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
        case u':':
            if (d != u':') return whole();   // a named parameter
            len = 2;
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
        case u'-':
            kind = Prev::Minus;
            break;
        default:
            break;
        }
        // Operators of several characters ("<=>", "!~~", "->>") are other operators whole.
        if (kind == Prev::Comparison || kind == Prev::Other || kind == Prev::Minus) {
            const QString ops = QStringLiteral("+-*/<>=~!@#%^&|`?");
            if (i + len < n && ops.contains(text[i + len]) && !(text[i + len] == u'-' && kind == Prev::Comparison)) {
                while (i + len < n && ops.contains(text[i + len])) ++len;
                kind = Prev::Other;
            }
        }
        minusAt = kind == Prev::Minus ? i : -1;
        push(kind);
        i += len;
    }
    if (out.values.isEmpty()) return whole();
    out.text += text.mid(copied);
    return out;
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
