// Key lists as statement values.
#include "KeyLists.h"
#include "platform/db/tsql/SqlLexer.h"
#include <charconv>
#include <limits>

Variant KeyListValue(const QList<int>& keys)
{
    std::vector<Variant> items;
    items.reserve(size_t(keys.size()));
    for (const int k : keys) items.emplace_back(k);
    return Variant::Array(std::move(items));
}

bool IsKeyList(const Variant& v)
{
    // A value that is not an array is never a key list. An empty array passes, because the loop
    // never runs, so it counts as a list without keys.
    if (!v.IsArray()) return false;
    for (int i = v.ArrayLowBound(), last = v.ArrayHighBound(); i <= last; ++i)
        if (v.ArrayItem(i).Type() != VarType::Integer) return false;
    return true;
}

bool HasKeyList(const QVector<Variant>& values)
{
    for (const Variant& v : values)
        if (v.IsArray()) return true;
    return false;
}

char KeyListKind(const Variant& list)
{
    const int first = list.ArrayLowBound(), last = list.ArrayHighBound();
    // An empty array gives 'E' before any key is read. For example, {3, -1} gives 'M' at its
    // second key, and {3, 1} gives 'L'.
    if (last < first) return 'E';
    for (int i = first; i <= last; ++i)
        if (list.ArrayItem(i).AsIntRaw() < 0) return 'M';
    return 'L';
}

bool KeyListFits32(const Variant& list)
{
    // Keys are read as raw 64-bit values, so 2147483648 fails while -2147483648 passes. An empty
    // list fits.
    for (int i = list.ArrayLowBound(), last = list.ArrayHighBound(); i <= last; ++i) {
        const qint64 k = list.ArrayItem(i).AsIntRaw();
        if (k < std::numeric_limits<qint32>::min() || k > std::numeric_limits<qint32>::max()) return false;
    }
    return true;
}

QVector<Variant> WithShortKeyLists(const QVector<Variant>& values)
{
    QVector<Variant> out = values;
    for (Variant& v : out) {
        if (!v.IsArray()) continue;
        std::vector<Variant> kept;
        bool negative = false, other = false;
        for (int i = v.ArrayLowBound(), last = v.ArrayHighBound(); i <= last; ++i) {
            const Variant& k = v.ArrayItem(i);
            // Negative integers share one flag, and every other item shares the other. So {5, -2,
            // 7, -9} keeps {5, -2}, in its own order.
            bool& seen = k.Type() == VarType::Integer && k.AsIntRaw() < 0 ? negative : other;
            if (!seen) kept.push_back(k);
            seen = true;
        }
        v = Variant::Array(std::move(kept));
    }
    return out;
}

QByteArray KeyListText(const Variant& list, char open, char close, const char* none)
{
    const int first = list.ArrayLowBound(), last = list.ArrayHighBound();
    // An empty list yields none exactly as given, without open or close around it.
    if (last < first) return QByteArray(none);
    QByteArray out;
    out.reserve(2 + (last - first + 1) * 8);
    out += open;
    // Each key's digits straight into the text: no text of its own for each key.
    char digits[24];
    for (int i = first; i <= last; ++i) {
        if (i > first) out += ',';
        // A 64-bit integer with its sign takes at most 20 characters, so the 24-byte buffer always
        // holds it.
        const auto written = std::to_chars(digits, digits + sizeof digits, list.ArrayItem(i).AsIntRaw());
        out.append(digits, written.ptr - digits);
    }
    out += close;
    return out;
}

QString WithKeyListsIn(const QString& sql, const QVector<Variant>& values, const KeyListIn& in)
{
    // The last tokens before the mark: "not"? "in" "(".
    tsql::SqlLexer lex(sql);
    QString out;
    out.reserve(sql.size() + 64);
    // copied is where the next stretch of sql to be copied begins, and mark is the index in values
    // of the next mark read.
    qsizetype copied = 0, mark = 0;
    tsql::SqlToken back[3];   // the three tokens before the one read, the nearest last
    for (tsql::SqlToken t = lex.next(); t.kind != tsql::SqlKind::End; t = lex.next()) {
        // An unclosed token, such as an open quote, makes the whole result empty.
        if (t.kind == tsql::SqlKind::Unclosed) return QString();
        // Every mark takes the next value, whether or not that value is a list.
        if (t.kind == tsql::SqlKind::Parameter) {
            const qsizetype at = mark++;
            if (at < values.size() && values[at].IsArray()) {
                const tsql::SqlToken close = lex.next();
                const bool open = back[2].kind == tsql::SqlKind::Op && lex.text(back[2]) == u"(";
                const bool isIn = back[1].kind == tsql::SqlKind::Word && tsql::SameWord(lex.text(back[1]), "in");
                if (!open || !isIn || close.kind != tsql::SqlKind::Op || lex.text(close) != u")") return QString();
                const bool negated = back[0].kind == tsql::SqlKind::Word && tsql::SameWord(lex.text(back[0]), "not");
                // Replacement starts at "not" or "in". So "a not in (?)" becomes "a " followed by
                // what in returns for ("?", true).
                const qsizetype from = negated ? back[0].from : back[1].from;
                out += QStringView(sql).mid(copied, from - copied);
                out += in(lex.text(t), negated);
                copied = close.to;
                // Clearing the history stops a mark right after this ")" from reading the same "in
                // (". Otherwise from could fall before copied.
                back[0] = back[1] = back[2] = tsql::SqlToken();
                continue;
            }
        }
        back[0] = back[1];
        back[1] = back[2];
        back[2] = t;
    }
    // Fewer or more marks than values gives an empty result.
    if (mark != values.size()) return QString();
    out += QStringView(sql).mid(copied);
    return out;
}
