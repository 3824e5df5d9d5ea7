#include "TextComparisons.h"
#include "SqliteFunctions.h"
#include "SqliteShape.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/SqlLexer.h"
#include "platform/db/tsql/Translator.h"
#include "platform/rtl/Exceptions.h"
#include <optional>
#include <sqlite3.h>

namespace sqlitedb {

namespace {

using tsql::SqlKind;
using tsql::SqlToken;

struct CmpToken {
    SqlKind kind = SqlKind::End;
    QStringView raw;    // as written
    QStringView name;   // a name without its quotes
    int param = 0;      // a "?": its number
    QString value;      // a string's value
};

struct NamedTable {
    QByteArray schema;   // empty: any of the connection's databases
    QByteArray table;
    QStringView alias;
};

bool isWordOf(const CmpToken& t, std::initializer_list<const char*> words)
{
    if (t.kind != SqlKind::Word) return false;
    for (const char* w : words)
        if (tsql::SameWord(t.raw, QLatin1String(w))) return true;
    return false;
}

bool isOpOf(const CmpToken& t, std::initializer_list<const char*> ops)
{
    if (t.kind != SqlKind::Op) return false;
    for (const char* o : ops)
        if (t.raw == QLatin1String(o)) return true;
    return false;
}

bool isName(const CmpToken& t)
{
    return t.kind == SqlKind::Word || t.kind == SqlKind::Bracketed || t.kind == SqlKind::Quoted || t.kind == SqlKind::Backquoted;
}

// Words after a table's name that are no alias of it.
bool endsTableName(const CmpToken& t)
{
    return isWordOf(t, {"where", "join", "inner", "left", "right", "full", "cross", "outer", "natural", "on", "using", "group",
                        "order", "having", "union", "except", "intersect", "limit", "set", "values", "select", "default",
                        "indexed", "not", "window", "returning"});
}

// The kind of value a column's declared type holds ("numeric(18,4)", "int", "datetime").
std::optional<bool /*date*/> typeKind(const char* declared)
{
    if (!declared) return std::nullopt;
    QByteArray b = QByteArray(declared).toLower();
    if (const int p = b.indexOf('('); p >= 0) b.truncate(p);
    b = b.trimmed();
    for (const char* n : {"int", "integer", "smallint", "tinyint", "bigint", "numeric", "decimal", "money", "smallmoney", "float",
                          "real", "double"})
        if (b == n) return false;
    for (const char* d : {"datetime", "smalldatetime", "date", "datetime2"})
        if (b == d) return true;
    return std::nullopt;
}

bool isSqlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

// Whether the text reads as a number where a number is compared with it: blanks around, a
// sign, digits with a point, an exponent ("12", " -1.5 ", ".5", "2.5e3").
bool readsAsNumber(QStringView s)
{
    while (!s.isEmpty() && isSqlSpace(s.front())) s = s.mid(1);
    while (!s.isEmpty() && isSqlSpace(s.back())) s.chop(1);
    qsizetype i = 0;
    const qsizetype n = s.size();
    const auto digits = [&] {
        const qsizetype from = i;
        while (i < n && tsql::IsDigit(s[i])) ++i;
        return i > from;
    };
    if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
    bool any = digits();
    if (i < n && s[i] == u'.') {
        ++i;
        any = digits() || any;
    }
    if (!any) return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
        if (!digits()) return false;
    }
    return i == n;
}

// Whether the text reads as a date where a datetime column is compared with it (blanks only:
// 1900-01-01, as a datetime column takes them).
bool readsAsDate(const QString& s)
{
    if (s.trimmed().isEmpty()) return true;
    const QByteArray b = s.toUtf8();
    qint64 ms = 0;
    return ParseDateTime(b.constData(), int(b.size()), ms);
}

class Reader {
public:
    Reader(sqlite3* db, const QVector<CmpToken>& t) : m_db(db), m_t(t) {}

    // The tables the statement names after FROM, JOIN, UPDATE and INTO, with their aliases.
    void readTables()
    {
        for (int i = 0; i < m_t.size(); ++i) {
            if (!isWordOf(m_t[i], {"from", "join", "update", "into"})) continue;
            const bool list = isWordOf(m_t[i], {"from"});
            int j = i + 1;
            while (readTable(j) && list && j < m_t.size() && isOpOf(m_t[j], {","})) ++j;
        }
    }

    // The want of the column that ends at token e (c, t.c, s.t.c) with its first token at
    // start; nothing when no column of a number or datetime type ends there.
    std::optional<bool> columnEndingAt(int e, int& start) const
    {
        if (e < 0 || !isName(m_t[e])) return std::nullopt;
        start = e;
        while (start >= 2 && start > e - 4 && isOpOf(m_t[start - 1], {"."}) && isName(m_t[start - 2])) start -= 2;
        return columnKind(start, e);
    }

    // The same for the column that begins at token s (not a function's name); end: its last token.
    std::optional<bool> columnStartingAt(int s, int& end) const
    {
        if (s >= m_t.size() || !isName(m_t[s])) return std::nullopt;
        end = s;
        while (end + 2 < m_t.size() && end < s + 4 && isOpOf(m_t[end + 1], {"."}) && isName(m_t[end + 2])) end += 2;
        if (end + 1 < m_t.size() && isOpOf(m_t[end + 1], {"(", "."})) return std::nullopt;
        return columnKind(s, end);
    }

private:
    bool readTable(int& j)
    {
        if (j >= m_t.size() || !isName(m_t[j]) || (m_t[j].kind == SqlKind::Word && endsTableName(m_t[j]))) return false;
        NamedTable nt;
        if (j + 2 < m_t.size() && isOpOf(m_t[j + 1], {"."}) && isName(m_t[j + 2])) {
            nt.schema = m_t[j].name.toUtf8();
            j += 2;
        }
        nt.table = m_t[j].name.toUtf8();
        ++j;
        if (j + 1 < m_t.size() && isWordOf(m_t[j], {"as"}) && isName(m_t[j + 1])) {
            nt.alias = m_t[j + 1].name;
            j += 2;
        } else if (j < m_t.size() && isName(m_t[j]) && !(m_t[j].kind == SqlKind::Word && endsTableName(m_t[j]))) {
            nt.alias = m_t[j].name;
            ++j;
        }
        m_tables.push_back(nt);
        return true;
    }

    // The kind of the column of tokens from..to: of its table when qualified, else of every
    // table of the statement that has it, when they all agree.
    std::optional<bool> columnKind(int from, int to) const
    {
        const QStringView qualifier = to > from ? m_t[to - 2].name : QStringView();
        const QByteArray column = m_t[to].name.toUtf8();
        std::optional<bool> kind;
        bool seen = false;
        for (const NamedTable& nt : m_tables) {
            if (!qualifier.isEmpty() && qualifier.compare(nt.alias, Qt::CaseInsensitive) != 0
                && qualifier.compare(QString::fromUtf8(nt.table), Qt::CaseInsensitive) != 0)
                continue;
            const char* declared = nullptr;
            if (sqlite3_table_column_metadata(m_db, nt.schema.isEmpty() ? nullptr : nt.schema.constData(), nt.table.constData(),
                                              column.constData(), &declared, nullptr, nullptr, nullptr, nullptr) != SQLITE_OK)
                continue;
            const std::optional<bool> k = typeKind(declared);
            if (seen && k != kind) return std::nullopt;   // columns of one name and different types
            kind = k;
            seen = true;
        }
        return kind;
    }

    sqlite3* m_db;
    const QVector<CmpToken>& m_t;
    QVector<NamedTable> m_tables;
};

} // namespace

TextComparisons::TextComparisons(sqlite3* db, QStringView sql)
{
    tsql::SqlLexer lex(sql);
    QVector<CmpToken> t;
    int params = 0;
    bool texts = false;
    for (SqlToken k = lex.next(); k.kind != SqlKind::End; k = lex.next()) {
        if (k.kind == SqlKind::Unclosed) return;
        CmpToken c;
        c.kind = k.kind;
        c.raw = lex.text(k);
        if (k.kind == SqlKind::Parameter) {
            if (c.raw != u"?") return;   // parameters of another kind than a shape's
            c.param = ++params;
            texts = true;
        } else if (k.kind == SqlKind::String) {
            c.value = tsql::StringValue(lex, k);
            texts = true;
        } else if (k.kind == SqlKind::Word) {
            c.name = c.raw;
        } else if (k.isName()) {
            c.name = lex.inner(k);
        }
        t.push_back(std::move(c));
    }
    if (!texts) return;
    Reader r(db, t);
    r.readTables();
    const int n = int(t.size());
    const auto isText = [&](int i) { return i >= 0 && i < n && (t[i].kind == SqlKind::String || t[i].kind == SqlKind::Parameter); };
    // An operand ends before i / begins after i: nothing of an expression goes on there.
    const auto endsBefore = [&](int i) {
        return i >= n || isOpOf(t[i], {")", ",", ";"})
               || (t[i].kind == SqlKind::Word
                   && !isWordOf(t[i], {"collate", "is", "between", "like", "glob", "regexp", "match", "in", "escape", "isnull", "notnull"}));
    };
    int depth = 0, setDepth = -1;
    const auto beginsAfter = [&](int i) {
        if (i < 0) return true;
        if (isWordOf(t[i], {"set"}) || (isOpOf(t[i], {","}) && setDepth == depth)) return false;   // an assignment
        return isOpOf(t[i], {"(", ","}) || (t[i].kind == SqlKind::Word && !isWordOf(t[i], {"collate", "escape"}));
    };
    const auto add = [&](std::optional<bool> date, int i) {
        if (date) m_texts.push_back({*date ? Want::Date : Want::Number, t[i].param, t[i].value});
    };
    for (int i = 0; i < n; ++i) {
        const CmpToken& k = t[i];
        if (isOpOf(k, {"("})) ++depth;
        else if (isOpOf(k, {")"})) {
            if (setDepth == depth) setDepth = -1;
            --depth;
        } else if (isWordOf(k, {"set"})) setDepth = depth;
        else if (setDepth == depth && isWordOf(k, {"where", "from"})) setDepth = -1;
        int start = 0, end = 0;
        if (isOpOf(k, {"=", "==", "<>", "!=", "<", ">", "<=", ">="})) {
            // column op text, text op column
            if (isText(i + 1) && endsBefore(i + 2)) {
                const std::optional<bool> want = r.columnEndingAt(i - 1, start);
                if (want && beginsAfter(start - 1)) add(want, i + 1);
            } else if (isText(i - 1) && beginsAfter(i - 2)) {
                const std::optional<bool> want = r.columnStartingAt(i + 1, end);
                if (want && endsBefore(end + 1)) add(want, i - 1);
            }
        } else if (isWordOf(k, {"between"})) {
            // column [not] between text and text
            const int e = i >= 1 && isWordOf(t[i - 1], {"not"}) ? i - 2 : i - 1;
            const std::optional<bool> want = r.columnEndingAt(e, start);
            if (want && beginsAfter(start - 1) && i + 3 < n && isWordOf(t[i + 2], {"and"})) {
                if (isText(i + 1)) add(want, i + 1);
                if (isText(i + 3) && endsBefore(i + 4)) add(want, i + 3);
            }
        } else if (isWordOf(k, {"in"}) && i + 1 < n && isOpOf(t[i + 1], {"("})) {
            // column [not] in (text, ...)
            const int e = i >= 1 && isWordOf(t[i - 1], {"not"}) ? i - 2 : i - 1;
            const std::optional<bool> want = r.columnEndingAt(e, start);
            if (!want || !beginsAfter(start - 1)) continue;
            for (int j = i + 2; j + 1 < n && isOpOf(t[j + 1], {",", ")"}); j += 2) {   // up to an item that is an expression
                if (isText(j)) add(want, j);
                if (isOpOf(t[j + 1], {")"})) break;
            }
        }
    }
}

void TextComparisons::Check(const StatementShape& shape) const
{
    for (const Text& x : m_texts) {
        QString value;
        if (x.param == 0) {
            value = x.literal;
        } else {
            if (x.param > shape.values.size() || shape.values[x.param - 1].kind != ShapeValue::Text) continue;
            value = QString::fromUtf8(shape.values[x.param - 1].text);
        }
        if (x.want == Want::Number && !readsAsNumber(value)) throw EOleException(tsql::ConversionError(value));
        if (x.want == Want::Date && !readsAsDate(value)) throw EOleException(tsql::DateError(value));
    }
}

} // namespace sqlitedb
