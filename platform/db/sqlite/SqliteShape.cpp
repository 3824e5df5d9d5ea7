#include "SqliteShape.h"
#include "platform/db/tsql/LiteralPlaces.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/Translator.h"
#include "platform/rtl/Format.h"
#include <QHash>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>
#include <sqlite3.h>

namespace sqlitedb {

namespace {

using tsql::IsDigit;
using tsql::SqlKind;
using tsql::SqlToken;
using Prev = tsql::LiteralPlaces::Prev;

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
            if (!IsDigit(c) || ++count > 15) {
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
bool isSchemaWord(QStringView w)
{
    for (const char* s : {"create", "drop", "alter", "pragma", "attach", "detach", "vacuum", "reindex", "analyze"})
        if (tsql::SameWord(w, QLatin1String(s))) return true;
    return false;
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

} // namespace

namespace {

// The shape of sql; with plain, also whether sql is a T-SQL statement the translation leaves
// as it stands (tsql::PlainCheck). A scan that finds the text not plain stops there (its shape
// is empty). places: where literals are lifted (and which texts stay). uses, when given, gets
// what became of each string and number token, in order.
StatementShape scan(const QString& sql, bool* plain, tsql::LiteralPlaces& places, QVector<LiteralUse>* uses = nullptr)
{
    if (plain) *plain = false;
    StatementShape whole{sql, {}, {}};
    StatementShape out;
    const QStringView text(sql);
    const qsizetype n = text.size();
    qsizetype copied = 0;       // text before this is in out.text
    qsizetype stored = 0;       // the bytes of out.storage the values' texts take
    QChar* dst = nullptr;       // where out.text goes on
    bool first = true;
    tsql::PlainCheck check;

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

    tsql::SqlLexer lex(text);
    for (SqlToken t = lex.next();; t = lex.next()) {
        if (plain && !check.take(lex, t)) return {};
        if (t.kind == SqlKind::End) break;
        const QStringView raw = lex.text(t);
        switch (t.kind) {
        case SqlKind::Word:
        case SqlKind::Bracketed:
        case SqlKind::Quoted:
        case SqlKind::Backquoted:
            // A statement of the schema; @name, #name: parameters already; x'..': a blob literal.
            if (t.kind == SqlKind::Word
                && ((first && isSchemaWord(raw)) || raw[0] == u'@' || raw[0] == u'#' || lex.after(t) == u'\''))
                return whole;
            places.word(raw);
            break;
        case SqlKind::String: {
            if (t.national) return whole;
            const bool lifts = places.lifts(raw);
            if (lifts) {
                ShapeValue v;
                v.kind = ShapeValue::Text;
                const QStringView inner = lex.inner(t);
                // Every text of the statement in one piece: at most three bytes for each of
                // its characters.
                if (out.storage.isEmpty()) out.storage.resize(3 * n);
                v.text = t.doubled ? storeUtf8(out.storage, stored, inner.toString().replace(QLatin1String("''"), QLatin1String("'")))
                                   : storeUtf8(out.storage, stored, inner);
                lift(t.from, t.to, std::move(v));
            }
            if (uses) uses->push_back(LiteralUse{t.from, t.to, lifts ? LiteralUse::Lifted : LiteralUse::Kept, t.from});
            places.literal(raw, lifts);
            break;
        }
        case SqlKind::Number: {
            if (lex.glued(t)) return whole;   // not a plain number ("0x1f", "1a")
            // A unary minus directly before the number belongs to the lifted value.
            const bool negated = places.liftsNegated(raw, copied);
            const bool lifts = negated || places.lifts(raw);
            bool lifted = false;
            if (lifts) {
                ShapeValue v;
                bool ok = true;
                if (t.real) {
                    v.kind = ShapeValue::Real;
                    v.d = toDouble(raw, ok);
                    if (negated) v.d = -v.d;
                } else {
                    v.kind = ShapeValue::Integer;
                    v.i = toInteger(raw, ok);   // too large for 64 bits: kept in the text
                    if (negated) v.i = -v.i;
                }
                if (ok) {
                    lift(negated ? places.minusAt() : t.from, t.to, std::move(v));
                    lifted = true;
                }
            }
            if (uses)
                uses->push_back(LiteralUse{t.from, t.to, !lifted ? LiteralUse::Kept : negated ? LiteralUse::LiftedNegated : LiteralUse::Lifted,
                                           negated && lifted ? places.minusAt() : t.from});
            places.literal(raw, lifted);
            break;
        }
        case SqlKind::Op:
            if (raw == u"$" || raw == u":") return whole;   // parameters already
            places.op(raw, tsql::LiteralPlaces::KindOf(raw), t.from);
            break;
        default:   // parameters already, an unclosed string or name
            return whole;
        }
        first = false;
    }
    if (plain) *plain = check.plain();
    if (out.values.isEmpty()) return whole;
    std::copy(text.data() + copied, text.data() + n, dst);
    dst += n - copied;
    out.text.truncate(dst - out.text.constData());
    out.storage.truncate(stored);
    return out;
}

// ShapeOfPlain, with what became of each literal; stable tells whether the result depends on
// the literals' kinds only (no literal stands in a clause matched by its text).
StatementShape tracedShape(const QString& sql, bool& plain, QVector<LiteralUse>& uses, bool& stable)
{
    tsql::LiteralPlaces places(true);
    StatementShape out = scan(sql, &plain, places, &uses);
    stable = places.matched().isEmpty();
    if (!places.matchedAgain()) return out;
    tsql::LiteralPlaces again(true, places.matched());
    return scan(sql, &plain, again);
}

StatementShape shapeOf(const QString& sql, bool* plain)
{
    tsql::LiteralPlaces places(true);
    StatementShape out = scan(sql, plain, places);
    if (!places.matchedAgain()) return out;
    tsql::LiteralPlaces again(true, places.matched());
    return scan(sql, plain, again);
}

} // namespace

StatementShape ShapeOf(const QString& sql)
{
    return shapeOf(sql, nullptr);
}

namespace {

using Slot = SkeletonLiteral;
using Slots = QVarLengthArray<Slot, 64>;

// The kinds of literals in a skeleton: characters no statement the skeleton stands for holds
// outside its strings (control characters other than blanks end the skeleton).
constexpr char16_t kIntegerMark = 0x01, kRealMark = 0x02, kStringMark = 0x10;

bool asciiWordChar(char16_t u)
{
    return unsigned(u | 0x20) - u'a' < 26u || unsigned(u) - u'0' < 10u || u == u'_';
}

// The characters the skeleton keeps as they are with no look around them: printable ASCII and
// blanks, but for quotes, digits and the characters skeleton looks at.
struct KeptAsIs {
    bool is[128] = {};
    constexpr KeptAsIs()
    {
        for (int c = 0x20; c < 0x7f; ++c) is[c] = true;
        for (int c = u'\t'; c <= u'\r'; ++c) is[c] = true;
        for (int c = u'0'; c <= u'9'; ++c) is[c] = false;
        for (const char16_t c : u"'\"[`?$:@#.-/") is[c] = false;
    }
};
constexpr KeptAsIs kKeptAsIs;

// The skeleton of sql into key and its literals into literals; false when the text holds what the
// skeleton does not stand for, where the lexer's tokens could depend on more than it keeps: a
// character outside ASCII or a control character outside a string, a comment, a quoted name, a
// parameter, an @ or # name, a string glued to a word (N'..', x'..'), a number with an exponent,
// glued to a word or too long for its value to come out whole, a NUL in a string.
bool skeleton(QStringView s, QString& key, Slots& literals)
{
    const qsizetype n = s.size();
    const char16_t* p = reinterpret_cast<const char16_t*>(s.data());
    key.resize(n);
    char16_t* k = reinterpret_cast<char16_t*>(key.data());
    qsizetype i = 0;
    while (i < n) {
        // A run of characters kept as they are: found first, then copied in one piece.
        qsizetype run = i;
        while (run < n && p[run] < 128 && kKeptAsIs.is[p[run]]) ++run;
        if (run != i) {
            k = std::copy(p + i, p + run, k);
            i = run;
            if (i == n) break;
        }
        const char16_t u = p[i];
        if (u == u'\'') {
            if (i > 0 && asciiWordChar(p[i - 1])) return false;
            qsizetype j = i + 1;
            bool doubled = false, bracket = false;
            for (;;) {
                for (; j < n && p[j] != u'\''; ++j) {
                    if (p[j] == 0) return false;
                    bracket |= p[j] == u'[';
                }
                if (j >= n) return false;
                if (j + 1 < n && p[j + 1] == u'\'') {
                    doubled = true;
                    j += 2;
                    continue;
                }
                break;
            }
            const QStringView inner(p + i + 1, j - i - 1);
            // What the plain check reads of a string (a date and a number begin with a digit, a
            // sign, a point or a blank: any other first character tells at once).
            char16_t mark = kStringMark;
            const char16_t lead = inner.isEmpty() ? 0 : inner.front().unicode();
            const bool digitFirst = unsigned(lead) - u'0' < 10u;
            if (digitFirst && tsql::IsDateShaped(inner)) mark |= 1;
            if (!digitFirst && (lead == 0 || (lead < 0x80 && lead > u' ' && lead != u'.' && lead != u'+' && lead != u'-')))
                mark |= 2;
            else if (!ReadsAsNumber(inner))
                mark |= 2;
            if (j > i + 1 && p[j - 1] == u'%') mark |= 4;
            if (bracket) mark |= 8;
            // A blank text is a date to T-SQL (compared with a column the translation reads it):
            // a mark of its own, that of a date-shaped text with a bracket, which none is.
            if (inner.trimmed().isEmpty()) mark = kStringMark | 8 | 1;
            *k++ = mark;
            literals.push_back(Slot{i, j + 1, true, doubled, false});
            i = j + 1;
            continue;
        }
        if (unsigned(u) - u'0' < 10u) {
            if (i > 0 && asciiWordChar(p[i - 1])) {   // a digit of a word
                *k++ = u;
                ++i;
                continue;
            }
            qsizetype j = i;
            while (j < n && unsigned(p[j]) - u'0' < 10u) ++j;
            bool real = false;
            // a number of more whole digits than a double keeps is not plain (the translation
            // keeps it exact), whatever a shorter number of the same skeleton was
            if (j - i > tsql::kDoubleWholeDigits) return false;
            if (j < n && p[j] == u'.') {
                real = true;
                ++j;
                while (j < n && unsigned(p[j]) - u'0' < 10u) ++j;
            }
            if (j < n && (asciiWordChar(p[j]) || p[j] == u'.' || p[j] == u'$' || p[j] == u'#' || p[j] == u'@' || p[j] >= 0x80))
                return false;
            if (j - i > (real ? 30 : 18)) return false;
            *k++ = real ? kRealMark : kIntegerMark;
            literals.push_back(Slot{i, j, false, false, real});
            i = j;
            continue;
        }
        if (u >= 0x80 || (u < 0x20 && unsigned(u) - u'\t' >= 5u)) return false;
        switch (u) {
        case u'"': case u'[': case u'`': case u'?': case u'$': case u':': case u'@': case u'#': return false;
        case u'.':
            if (i + 1 < n && unsigned(p[i + 1]) - u'0' < 10u) return false;
            break;
        case u'-':
            if (i + 1 < n && p[i + 1] == u'-') return false;
            break;
        case u'/':
            if (i + 1 < n && p[i + 1] == u'*') return false;
            break;
        default: break;
        }
        *k++ = u;
        ++i;
    }
    key.truncate(k - reinterpret_cast<const char16_t*>(key.constData()));
    return true;
}

// What the scan found for one skeleton.
struct Remembered {
    bool plain = false;
    enum { Lifted, Whole, Empty } result = Whole;
    QVector<LiteralUse::Action> actions;   // one for each literal
    QVector<qsizetype> minus;              // for each literal, how far before it its lifted text begins
    QString text;   // the shape's text where every literal is lifted (the skeleton's text then tells it)
    std::shared_ptr<SkeletonStatement> statement;   // with text: the caller's prepared statement of it
};

constexpr qsizetype kRememberedSkeletons = 512;

Remembered remember(const QString& sql, const StatementShape& shape, bool plain, const QVector<LiteralUse>& uses,
                    const Slots& literals, bool& usable)
{
    Remembered r;
    r.plain = plain;
    r.result = shape.values.isEmpty() ? (shape.text.isEmpty() && !sql.isEmpty() ? Remembered::Empty : Remembered::Whole)
                                      : Remembered::Lifted;
    // The lexer's literals must be the skeleton's, one for one (the first ones, when the scan
    // stopped early with nothing lifted).
    usable = uses.size() == literals.size() || (r.result != Remembered::Lifted && uses.size() < literals.size());
    for (qsizetype i = 0; usable && i < uses.size(); ++i)
        usable = uses[i].from == literals[i].from && uses[i].to == literals[i].to;
    if (!usable || r.result != Remembered::Lifted) return r;
    r.actions.reserve(uses.size());
    r.minus.reserve(uses.size());
    for (const LiteralUse& u : uses) {
        r.actions.push_back(u.action);
        r.minus.push_back(u.from - u.liftFrom);
    }
    return r;
}

// The bytes of texts a recalled shape keeps room for between statements, at most.
constexpr qsizetype kRecalledRoom = qsizetype(1) << 20;

// The shape of sql as r remembers it for sql's skeleton, written into out: its arrays keep their
// room from one statement to the next (values and texts of a shape out had before are let go).
void recall(const QString& sql, const Remembered& r, const Slots& literals, StatementShape& out)
{
    out.values.clear();
    if (r.result != Remembered::Lifted) {
        out.text = r.result == Remembered::Whole ? sql : QString();
        return;
    }
    const QStringView text(sql);
    const qsizetype n = text.size();
    // The text of a skeleton whose literals are all lifted is the one remembered: the rest of
    // the statement is the skeleton's own.
    const bool known = !r.text.isNull();
    if (known) out.text = r.text;
    else out.text.resize(n);
    QChar* dst = known ? nullptr : out.text.data();
    out.values.reserve(literals.size());
    // Room for the texts before any value refers to it, so that it does not move under them.
    bool room = false;
    qsizetype copied = 0, stored = 0;
    for (qsizetype i = 0; i < literals.size(); ++i) {
        const LiteralUse::Action a = r.actions[i];
        if (a == LiteralUse::Kept) continue;
        const Slot& sl = literals[i];
        if (!known) {
            const qsizetype from = sl.from - r.minus[i];
            dst = std::copy(text.data() + copied, text.data() + from, dst);
            *dst++ = u'?';
            copied = sl.to;
        }
        ShapeValue& v = out.values.emplace_back();
        const QStringView raw(text.data() + sl.from, sl.to - sl.from);
        if (sl.string) {
            v.kind = ShapeValue::Text;
            if (!room) {
                // Three bytes a character; a large statement's room is not kept for the small ones.
                const qsizetype need = 3 * n;
                if (out.storage.size() < need || out.storage.size() > std::max(need, kRecalledRoom))
                    out.storage = QByteArray(need, Qt::Uninitialized);
                else
                    out.storage.detach();
                room = true;
            }
            const QStringView inner(raw.data() + 1, raw.size() - 2);
            v.text = sl.doubled ? storeUtf8(out.storage, stored, inner.toString().replace(QLatin1String("''"), QLatin1String("'")))
                                : storeUtf8(out.storage, stored, inner);
        } else {
            bool ok = true;
            if (sl.real) {
                v.kind = ShapeValue::Real;
                v.d = toDouble(raw, ok);
                if (a == LiteralUse::LiftedNegated) v.d = -v.d;
            } else {
                v.kind = ShapeValue::Integer;
                v.i = toInteger(raw, ok);
                if (a == LiteralUse::LiftedNegated) v.i = -v.i;
            }
        }
    }
    if (!known) {
        dst = std::copy(text.data() + copied, text.data() + n, dst);
        out.text.truncate(dst - out.text.constData());
    }
}

StatementShape recall(const QString& sql, const Remembered& r, const Slots& literals)
{
    StatementShape out;
    recall(sql, r, literals, out);
    return out;
}

} // namespace

namespace {

// Set when the thread's memo is gone: a statement run while the thread's objects are destroyed
// (a static object's destructor at the program's exit) takes the full scan.
thread_local bool t_memoGone = false;

struct Memo {
    QHash<QString, Remembered> shapes;
    QString key;   // the skeleton of the statement at hand, its room kept from one to the next
    ~Memo() { t_memoGone = true; }
};

} // namespace

StatementShape ShapeOfPlainRemembered(const QString& tsql, bool& plain)
{
    SkeletonSeen seen;
    StatementShape shape;
    ShapeOfPlainRemembered(tsql, plain, seen, shape);
    return shape;
}

void ShapeOfPlainRemembered(const QString& tsql, bool& plain, SkeletonSeen& seen, StatementShape& out)
{
    seen.literals.clear();
    seen.statement.reset();
    if (t_memoGone) {
        out = ShapeOfPlain(tsql, plain);
        return;
    }
    thread_local Memo remembered;
    QHash<QString, Remembered>& memo = remembered.shapes;
    QString& key = remembered.key;
    Slots& literals = seen.literals;
    if (!skeleton(tsql, key, literals)) {
        literals.clear();
        out = ShapeOfPlain(tsql, plain);
        return;
    }
    if (const auto it = memo.constFind(key); it != memo.cend()) {
        plain = it->plain;
        seen.statement = it->statement;
        recall(tsql, *it, literals, out);
        return;
    }
    QVector<LiteralUse> uses;
    bool stable = false;
    StatementShape shape = tracedShape(tsql, plain, uses, stable);
    bool usable = false;
    Remembered r = remember(tsql, shape, plain, uses, literals, usable);
    if (stable && usable) {
        // Where every literal is lifted, the text is the skeleton's: kept once it is seen to
        // come out as the scan's.
        if (r.result == Remembered::Lifted && !r.actions.contains(LiteralUse::Kept)
            && recall(tsql, r, literals).text == shape.text) {
            r.text = shape.text;
            r.statement = std::make_shared<SkeletonStatement>();
            seen.statement = r.statement;
        }
        if (memo.size() >= kRememberedSkeletons) memo.clear();
        memo.insert(key, r);
    }
    out = std::move(shape);
}

QByteArray ShapeText(StatementShape& shape, qsizetype& used, QStringView text)
{
    return storeUtf8(shape.storage, used, text);
}

bool ShapeNumber(QStringView text, ShapeValue& value)
{
    const bool negative = text.startsWith(u'-');
    const QStringView digits = text.mid(negative ? 1 : 0);
    qsizetype i = 0;
    while (i < digits.size() && IsDigit(digits[i])) ++i;
    if (i == 0) return false;
    const bool real = i < digits.size() && digits[i] == u'.';
    if (real)
        for (++i; i < digits.size() && IsDigit(digits[i]);) ++i;
    if (i != digits.size() || digits.size() > (real ? 30 : 18)) return false;
    bool ok = true;
    if (real) {
        value.kind = ShapeValue::Real;
        value.d = toDouble(digits, ok);
        if (negative) value.d = -value.d;
    } else {
        value.kind = ShapeValue::Integer;
        value.i = toInteger(digits, ok);
        if (negative) value.i = -value.i;
    }
    return ok;
}

bool ShapeDouble(double v, ShapeValue& value)
{
    // Whole numbers below 10^15 are written as their digits: an integer of that value; zero of
    // either sign is written "0".
    const double a = std::fabs(v);
    if (a < 1e15 && v == std::trunc(v)) {
        value.kind = ShapeValue::Integer;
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
            value.kind = ShapeValue::Real;
            value.d = v;
            return true;
        }
    }
    char16_t digits[kFloatChars];
    const int n = FloatToChars(v, digits);
    return ShapeNumber(QStringView(digits, n), value);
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

StatementShape ShapeOfPlain(const QString& tsql, bool& plain)
{
    return shapeOf(tsql, &plain);
}

bool ShapeBinds(sqlite3* db, sqlite3_stmt* stmt, const StatementShape& shape)
{
    if (sqlite3_bind_parameter_count(stmt) != shape.values.size()) return false;
    const int longest = sqlite3_limit(db, SQLITE_LIMIT_LENGTH, -1);
    for (const ShapeValue& v : shape.values)
        if (v.kind == ShapeValue::Text && v.text.size() > longest) return false;
    return true;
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
