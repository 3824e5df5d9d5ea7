#include "PgBatch.h"
#include "platform/db/tsql/SqlLexer.h"
#include <QHash>
#include <QSet>
#include <algorithm>
#include <charconv>

namespace pgdb {

namespace {

constexpr unsigned kInt4 = 23, kInt8 = 20, kNumeric = 1700;
constexpr unsigned kInt4Array = 1007, kInt8Array = 1016, kNumericArray = 1231, kTextArray = 1009;
// The most rows of one multi-row insert; a group of more goes as several, the largest first,
// each a power of two so that a session prepares few of them.
constexpr int kMostRows = 64;
constexpr int kMostParameters = 65535;

struct Tok {
    enum Kind { Word, Param, Punct, Other } kind;
    QString text;   // a word in lower case; a parameter's number
    qsizetype at;   // where it begins in the shape's text
};

// The number of a parameter "$n"; 0 for any other token.
int parameterNumber(QStringView p)
{
    if (p.size() < 2 || p[0] != u'$') return 0;
    int number = 0;
    for (const QChar c : p.sliced(1)) {
        if (!tsql::IsDigit(c)) return 0;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

// The tokens of a shape's text; false when it holds what the forms below never do (comments,
// quoted names, parameters other than $n).
bool tokens(const QString& s, std::vector<Tok>& out)
{
    tsql::SqlLexer lex(s);
    for (tsql::SqlToken t = lex.next(); t.kind != tsql::SqlKind::End; t = lex.next()) {
        if (t.gap & tsql::GapComment) return false;
        const QStringView raw = lex.text(t);
        switch (t.kind) {
        case tsql::SqlKind::Word:
            out.push_back({Tok::Word, raw.toString().toLower(), t.from});
            break;
        case tsql::SqlKind::Parameter:
            if (parameterNumber(raw) == 0) return false;
            out.push_back({Tok::Param, raw.sliced(1).toString(), t.from});
            break;
        case tsql::SqlKind::String:   // a literal kept in the text
        case tsql::SqlKind::Number:
            out.push_back({Tok::Other, QString(), t.from});
            break;
        case tsql::SqlKind::Op:
            if (raw.size() == 1 && QStringView(u"(),=;.").contains(raw[0]))
                out.push_back({Tok::Punct, raw.toString(), t.from});
            else
                out.push_back({Tok::Other, raw.toString(), t.from});
            break;
        default:   // quoted names, an unclosed string
            return false;
        }
    }
    return true;
}

bool isWord(const std::vector<Tok>& t, size_t i, const char* w)
{
    return i < t.size() && t[i].kind == Tok::Word && t[i].text == QLatin1String(w);
}
bool isPunct(const std::vector<Tok>& t, size_t i, char p)
{
    return i < t.size() && t[i].kind == Tok::Punct && t[i].text == QLatin1Char(p);
}
bool isName(const std::vector<Tok>& t, size_t i) { return i < t.size() && t[i].kind == Tok::Word; }

// What a held write is, as far as grouping needs to know.
struct Form {
    enum Kind { None, Insert, Update, Delete } kind = None;
    QString table;                 // the one table it writes and reads (lower case)
    bool batchable = false;
    qsizetype row = -1;            // Insert: where the row of values begins in the text
    QStringList set, where;        // Update: the columns assigned and compared, in order
    QVector<int> setParam, whereParam;   // ... with their parameter's index
    QStringList setType;           // Update: the types of the columns given a text, in order
    QStringList whereType;         // ... and of the key columns compared with a text
};

// "name = $n" pairs separated by sep, from i; false unless every piece is one.
bool pairs(const std::vector<Tok>& t, size_t& i, const char* sep, QStringList& names, QVector<int>& params)
{
    for (;;) {
        if (!isName(t, i) || !isPunct(t, i + 1, '=') || i + 2 >= t.size() || t[i + 2].kind != Tok::Param) return false;
        names << t[i].text;
        params << t[i + 2].text.toInt() - 1;
        i += 3;
        if (!(sep[0] == ',' ? isPunct(t, i, ',') : isWord(t, i, sep))) return true;
        ++i;
    }
}

Form formOf(const PgBoundStatement& shape, const ColumnType& typeOf)
{
    Form f;
    std::vector<Tok> t;
    if (shape.text.isEmpty() || !tokens(shape.text, t)) return f;
    if (std::any_of(t.begin(), t.end(), [](const Tok& k) { return k.kind == Tok::Word && k.text == QLatin1String("select"); }))
        return f;
    if (std::any_of(t.begin(), t.end(), [](const Tok& k) { return k.kind == Tok::Punct && (k.text == u";" || k.text == u"."); }))
        return f;
    for (const Tok& k : t)
        if (k.kind == Tok::Param && (k.text.toInt() < 1 || k.text.toInt() > shape.values.size())) return f;
    size_t i = 0;
    if (isWord(t, 0, "insert") && isWord(t, 1, "into") && isName(t, 2) && isPunct(t, 3, '(')) {
        // insert into t (a, b, ...) values ( ... ) and nothing after the row
        i = 4;
        while (isName(t, i) && (isPunct(t, i + 1, ',') || isPunct(t, i + 1, ')'))) {
            i += 2;
            if (isPunct(t, i - 1, ')')) break;
        }
        if (!isPunct(t, i - 1, ')') || !isWord(t, i, "values") || !isPunct(t, i + 1, '(')) return f;
        int depth = 0;
        size_t end = i + 1;
        for (; end < t.size(); ++end) {
            if (isPunct(t, end, '(')) ++depth;
            if (isPunct(t, end, ')') && --depth == 0) break;
        }
        if (end + 1 != t.size()) return f;
        f.kind = Form::Insert;
        f.table = t[2].text;
        f.row = t[i + 1].at;
        f.batchable = true;
        return f;
    }
    if (isWord(t, 0, "update") && isName(t, 1) && isWord(t, 2, "set")) {
        // update t set a = $1, b = $2 where k = $3 and l = $4
        i = 3;
        if (!pairs(t, i, ",", f.set, f.setParam) || !isWord(t, i, "where")) return f;
        ++i;
        if (!pairs(t, i, "and", f.where, f.whereParam) || i != t.size()) return f;
        f.kind = Form::Update;
        f.table = t[1].text;
        f.batchable = std::none_of(f.set.begin(), f.set.end(), [&](const QString& c) { return f.where.contains(c); })
                   && QSet<QString>(f.set.begin(), f.set.end()).size() == f.set.size()
                   && f.setParam.size() + f.whereParam.size() == shape.values.size();
        // A text value takes the type of its column, as it would in the write itself.
        for (qsizetype c = 0; c < f.set.size() && f.batchable; ++c) {
            if (shape.types[f.setParam[c]] != 0) continue;
            f.setType << typeOf(f.table, f.set[c]);
            f.batchable = !f.setType.back().isEmpty();
        }
        // The keys are whole numbers: of an integer type, or a text compared with an integer
        // column (which reads it as a number).
        for (qsizetype c = 0; c < f.where.size() && f.batchable; ++c) {
            const unsigned type = shape.types[f.whereParam[c]];
            if (type == kInt4 || type == kInt8) continue;
            f.whereType << (type == 0 ? typeOf(f.table, f.where[c]) : QString());
            static const QStringList integers{QStringLiteral("integer"), QStringLiteral("bigint"), QStringLiteral("smallint")};
            f.batchable = integers.contains(f.whereType.back());
        }
        return f;
    }
    if (isWord(t, 0, "delete") && isWord(t, 1, "from") && isName(t, 2) && isWord(t, 3, "where")) {
        i = 4;
        if (!pairs(t, i, "and", f.where, f.whereParam) || i != t.size()) return f;
        f.kind = Form::Delete;
        f.table = t[2].text;
        f.batchable = f.where.size() == 1 && shape.values.size() == 1 && (shape.types[0] == kInt4 || shape.types[0] == kInt8);
        return f;
    }
    return f;
}

bool isNumber(unsigned type) { return type == kInt4 || type == kInt8 || type == kNumeric; }

// The type parameter p has in every member, or for numbers of several types the widest: numeric
// for a value assigned (the column converts it as it would the literal), int8 for a key.
unsigned commonType(const std::vector<PgBoundStatement>& shapes, const QVector<int>& members, int p, bool key)
{
    const unsigned first = shapes[size_t(members[0])].types[p];
    for (const int m : members)
        if (shapes[size_t(m)].types[p] != first) return key ? kInt8 : kNumeric;
    return first;
}

unsigned arrayOf(unsigned type)
{
    return type == kInt4 ? kInt4Array : type == kInt8 ? kInt8Array : type == kNumeric ? kNumericArray : kTextArray;
}

// The values of parameter p of the members as one array literal: numbers as they are, texts
// quoted.
QByteArray arrayValue(const std::vector<PgBoundStatement>& shapes, const QVector<int>& members, int p, bool text)
{
    QByteArray a = "{";
    for (qsizetype m = 0; m < members.size(); ++m) {
        if (m > 0) a += ',';
        const QByteArray& v = shapes[size_t(members[m])].values[p];
        if (!text) {
            a += v;
            continue;
        }
        a += '"';
        for (const char c : v) {
            if (c == '"' || c == '\\') a += '\\';
            a += c;
        }
        a += '"';
    }
    return a + '}';
}

// Appends the row of an insert to out with its parameters moved on by offset.
void appendShiftedRow(QString& out, QStringView row, int offset)
{
    qsizetype copied = 0;   // row before this is in out
    tsql::SqlLexer lex(row);
    for (tsql::SqlToken t = lex.next(); t.kind != tsql::SqlKind::End; t = lex.next()) {
        const int number = t.kind == tsql::SqlKind::Parameter ? parameterNumber(lex.text(t)) : 0;
        if (number == 0) continue;   // literals kept in the text are copied as they are
        out += row.mid(copied, t.from + 1 - copied);
        char digits[16];
        out += QLatin1String(digits, std::to_chars(digits, digits + sizeof digits, number + offset).ptr - digits);
        copied = t.to;
    }
    out += row.mid(copied);
}

struct Group {
    size_t out;          // its first place in the output
    QString key;         // the shape and its types
    Form form;
    QVector<int> members;
    QHash<QString, qsizetype> keys;   // an update's rows, by the values it compares: the member writing it
};

QString shapeKey(const PgBoundStatement& s)
{
    QString key(s.text.size() + 1 + s.types.size(), Qt::Uninitialized);
    QChar* to = std::copy(s.text.cbegin(), s.text.cend(), key.data());
    *to++ = QChar(0);
    for (const unsigned type : s.types) *to++ = isNumber(type) ? QLatin1Char('n') : QLatin1Char('t');
    return key;
}

// An update's row by the keys it compares, each as its number; empty when a key given as a text
// is not a plain whole number.
QString rowKey(const PgBoundStatement& s, const Form& f)
{
    QString k;
    for (int p : f.whereParam) {
        bool ok = false;
        const qlonglong v = s.values[p].toLongLong(&ok);
        if (!ok) return QString();
        k += QString::number(v) + u',';
    }
    return k;
}

} // namespace

std::vector<PgBatchWrite> BatchWrites(const QStringList& writes, const std::vector<PgBoundStatement>& given,
                                      const ColumnType& typeOf)
{
    std::vector<PgBoundStatement> shapes;
    shapes.reserve(size_t(writes.size()));
    std::vector<Group> groups;            // in order of their first member
    QHash<QString, size_t> open;          // shape -> its open group
    QHash<QString, Form> forms;           // shape with its values' types -> what it is
    QHash<QString, QList<QString>> onTable;   // table -> the shapes of its open groups
    const auto closeAll = [&] {
        open.clear();
        onTable.clear();
    };
    std::vector<PgBatchWrite> out;
    for (qsizetype w = 0; w < writes.size(); ++w) {
        // A bound write is its shape; another one goes alone, as its text.
        const bool bound = size_t(w) < given.size() && !given[size_t(w)].text.isEmpty();
        shapes.push_back(bound ? given[size_t(w)] : PgBoundStatement());
        const PgBoundStatement& s = shapes.back();
        // One flush holds many writes of one shape: each shape is looked at once.
        const QString exact = PreparedKey(s);
        auto known = forms.constFind(exact);
        if (known == forms.constEnd()) known = forms.insert(exact, formOf(s, typeOf));
        const Form& f = *known;
        // A NULL has no place in the arrays and rows of a group: the write goes alone.
        if (f.kind == Form::None || !s.nulls.isEmpty()) {
            closeAll();
            out.push_back({s, writes[w], {int(w)}});
            continue;
        }
        const QString row = f.kind == Form::Update && f.batchable ? rowKey(s, f) : QString();
        const bool batchable = f.batchable && (f.kind != Form::Update || !row.isEmpty());
        const QString key = batchable ? shapeKey(s) : QString();
        auto it = batchable ? open.constFind(key) : open.constEnd();
        if (it != open.constEnd()) {
            Group& g = groups[*it];
            const auto same = row.isEmpty() ? g.keys.constEnd() : g.keys.constFind(row);
            if (same == g.keys.constEnd()) {
                if (!row.isEmpty()) g.keys.insert(row, g.members.size());
                g.members << int(w);
                continue;
            }
            // The same row again: this write gives each column the earlier one gave a value of
            // its own (values only, no column read), and no write of the table came between, so
            // the earlier one's effect is gone once this one runs: this one goes in its place.
            // A posting updates one stock row line after line; the server keeps every version
            // of a row until the transaction ends, so a row written k times costs k versions.
            g.members[*same] = int(w);
            if (g.members.size() == 1) out[g.out] = {s, writes[w], {int(w)}};
            continue;
        }
        // Writes of the table so far go before this one.
        for (const QString& k : onTable.take(f.table)) open.remove(k);
        out.push_back({s, writes[w], {int(w)}});
        if (!batchable) continue;
        groups.push_back({out.size() - 1, key, f, {int(w)}, {}});
        if (!row.isEmpty()) groups.back().keys.insert(row, 0);
        open.insert(key, groups.size() - 1);
        onTable[f.table] << key;
    }
    // The groups of several writes become their statements, in place of their first write.
    std::vector<std::vector<PgBatchWrite>> replaced(out.size());
    for (const Group& g : groups) {
        if (g.members.size() < 2) continue;
        const PgBoundStatement& first = shapes[size_t(g.members[0])];
        const int k = int(first.values.size());
        std::vector<PgBatchWrite>& into = replaced[g.out];
        if (g.form.kind == Form::Insert) {
            const QString head = first.text.left(g.form.row);
            const QString row = first.text.mid(g.form.row);
            int most = kMostRows;
            while (most > 1 && most * k > kMostParameters) most /= 2;
            for (qsizetype at = 0; at < g.members.size();) {
                int rows = most;
                while (rows > g.members.size() - at) rows /= 2;
                if (rows == 1) {
                    const int m = g.members[at];
                    into.push_back({shapes[size_t(m)], writes[m], {m}});
                    ++at;
                    continue;
                }
                PgBatchWrite b;
                b.shape.text.reserve(head.size() + rows * (row.size() + 8 * k));
                b.shape.text = head;
                b.shape.values.reserve(rows * k);
                for (int r = 0; r < rows; ++r) {
                    const int m = g.members[at + r];
                    if (r > 0) b.shape.text += u',';
                    appendShiftedRow(b.shape.text, row, r * k);
                    b.shape.values += shapes[size_t(m)].values;
                    b.members << m;
                }
                // Each row's values converted to their columns as in its own write; a number of
                // another type than the rest of its column goes as numeric, which converts alike.
                QVector<unsigned> types;
                for (int p = 0; p < k; ++p) types << commonType(shapes, b.members, p, false);
                for (int r = 0; r < rows; ++r) b.shape.types += types;
                into.push_back(std::move(b));
                at += rows;
            }
            continue;
        }
        PgBatchWrite b;
        b.members = g.members;
        b.shape.types.resize(k);
        b.shape.values.resize(k);
        for (int p = 0; p < k; ++p) {
            const unsigned type = commonType(shapes, g.members, p, g.form.whereParam.contains(p));
            b.shape.types[p] = arrayOf(type);
            b.shape.values[p] = arrayValue(shapes, g.members, p, type == 0);
        }
        if (g.form.kind == Form::Delete) {
            b.shape.text = QStringLiteral("delete from %1 where %2 = any($1)").arg(g.form.table, g.form.where[0]);
        } else {
            // The values of each row as the columns of a row of unnest: dpx_pN is parameter N's.
            // Each column given the unnest row's value, cast to the column's type where it came
            // quoted: to the type without its length or precision (typeOf), so that the column
            // itself takes the value as it takes the literal, refusing a text too long for it
            // where a cast to the column's own type would cut it.
            const auto assigned = [&](const QStringList& names, const QVector<int>& param, const QStringList& types) {
                QStringList out;
                for (qsizetype c = 0, typed = 0; c < names.size(); ++c) {
                    const QString value = QStringLiteral("dpx_v.dpx_p") + QString::number(param[c] + 1);
                    out << names[c] + u'='
                               + (first.types[param[c]] == 0 ? QStringLiteral("cast(%1 as %2)").arg(value, types[typed++])
                                                             : value);
                }
                return out;
            };
            const QStringList set = assigned(g.form.set, g.form.setParam, g.form.setType);
            const QStringList where = assigned(g.form.where, g.form.whereParam, g.form.whereType);
            QStringList params, columns;
            for (int p = 1; p <= k; ++p) {
                params << u'$' + QString::number(p);
                columns << QStringLiteral("dpx_p") + QString::number(p);
            }
            // A write alone is refused when a value does not fit its column whether or not it
            // matches a row; in the group a value meets its column only in a row it matches.
            // So the group counts the writes (by their place, dpx_n) that matched a row, and
            // fails when one matched none (1 / 0): the writes then go again one by one.
            b.shape.text = QStringLiteral("with dpx_u as (update %1 set %2 from unnest(%3) with ordinality as dpx_v(%4,dpx_n) "
                                          "where %5 returning dpx_v.dpx_n) "
                                          "select 1 / (count(distinct dpx_n) / cardinality($1)) from dpx_u")
                               .arg(g.form.table, set.join(u','), params.join(u','), columns.join(u','),
                                    where.join(QStringLiteral(" and ")));
        }
        into.push_back(std::move(b));
    }
    std::vector<PgBatchWrite> result;
    result.reserve(out.size());
    for (size_t i = 0; i < out.size(); ++i) {
        if (replaced[i].empty()) result.push_back(std::move(out[i]));
        else for (PgBatchWrite& b : replaced[i]) result.push_back(std::move(b));
    }
    return result;
}

} // namespace pgdb
