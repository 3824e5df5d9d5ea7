#include "TextComparisons.h"
#include "SqliteFunctions.h"
#include "SqliteBoundValues.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/StatementTables.h"
#include "platform/db/tsql/Translator.h"
#include "platform/rtl/Exceptions.h"
#include <algorithm>
#include <optional>
#include <sqlite3.h>

namespace sqlitedb {

namespace {

using tsql::SqlKind;

using tsql::StatementToken;

bool isWordOf(const StatementToken& t, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (t.isWord(w)) return true;
    return false;
}

bool isOpOf(const StatementToken& t, std::initializer_list<const char*> ops)
{
    for (const char* o : ops)
        if (t.isOp(o)) return true;
    return false;
}

// The kind of value a column's declared type holds ("numeric(18,4)", "int", "datetime"): true
// for a date, false for a number, nothing for any other.
std::optional<bool> typeKind(const char* declared)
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

// The kind of the column of that name in the tables it may be of, when they all agree.
std::optional<bool> columnKind(sqlite3* db, const QVector<const tsql::NamedTable*>& tables, QStringView name)
{
    std::optional<bool> kind;
    bool seen = false;
    for (const tsql::NamedTable* nt : tables) {
        QByteArray type;   // a view's column: the declared type of the column it shows
        if (!ColumnDeclaredType(db, nt->schema, nt->table, name.toString(), type)) continue;
        const std::optional<bool> k = typeKind(type.isEmpty() ? nullptr : type.constData());
        if (seen && k != kind) return std::nullopt;   // columns of one name and different types
        kind = k;
        seen = true;
    }
    return kind;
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

// Whether an ASCII value reads as what is wanted, read from its bytes; false for any other
// value (the caller reads it as a text, and says why it does not read).
bool asciiReads(const QByteArray& utf8, TextComparisons::Want want)
{
    const qsizetype n = utf8.size();
    const char* const b = utf8.constData();
    if (n > 64) return false;
    char16_t wide[64];
    bool blank = true;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(b[i]);
        if (c >= 0x80) return false;
        wide[i] = c;
        blank = blank && (c == ' ' || (c >= 0x09 && c <= 0x0d));
    }
    if (want == TextComparisons::Want::Number) return readsAsNumber(QStringView(wide, n));
    qint64 ms = 0;
    return blank || ParseDateTime(b, int(n), ms);
}

} // namespace

TextComparisons::TextComparisons(sqlite3* db, QStringView sql)
{
    const tsql::StatementTables st(sql);
    const QVector<StatementToken>& t = st.tokens();
    const int n = int(t.size());
    const auto isText = [&](int i) {
        return i >= 0 && i < n && (t[i].kind == SqlKind::String || t[i].kind == SqlKind::Parameter);
    };
    if (!st.ok() || std::none_of(t.begin(), t.end(), [](const StatementToken& k) {
            return k.kind == SqlKind::String || k.kind == SqlKind::Parameter;
        }))
        return;
    // An operand ends before i / begins after i: nothing of an expression goes on there.
    const auto endsBefore = [&](int i) {
        return i >= n || isOpOf(t[i], {")", ",", ";"})
               || (t[i].kind == SqlKind::Word
                   && !isWordOf(t[i], {"collate", "is", "between", "like", "glob", "regexp", "match", "in", "escape", "isnull", "notnull"}));
    };
    int depth = 0, setDepth = -1;
    const auto beginsAfter = [&](int i) {
        if (i < 0) return true;
        if (t[i].isWord("set") || (t[i].isOp(",") && setDepth == depth)) return false;   // an assignment
        return isOpOf(t[i], {"(", ","}) || (t[i].kind == SqlKind::Word && !isWordOf(t[i], {"collate", "escape"}));
    };
    const tsql::SqlLexer lex(sql);
    const auto add = [&](std::optional<bool> date, int i) {
        if (date)
            m_texts.push_back({*date ? Want::Date : Want::Number, t[i].param,
                               t[i].kind == SqlKind::String ? tsql::StringValue(lex, t[i].token) : QString()});
    };
    QVector<const tsql::NamedTable*> tables;
    // The kind of the column that ends at e / begins at s, and its other end.
    const auto endingAt = [&](int e, int& start) {
        return st.columnEndingAt(e, start, tables) && beginsAfter(start - 1) ? columnKind(db, tables, t[e].name) : std::nullopt;
    };
    const auto startingAt = [&](int s, int& end) {
        return st.columnStartingAt(s, end, tables) && endsBefore(end + 1) ? columnKind(db, tables, t[end].name) : std::nullopt;
    };
    for (int i = 0; i < n; ++i) {
        const StatementToken& k = t[i];
        if (k.isOp("(")) ++depth;
        else if (k.isOp(")")) {
            if (setDepth == depth) setDepth = -1;
            --depth;
        } else if (k.isWord("set")) setDepth = depth;
        else if (setDepth == depth && isWordOf(k, {"where", "from"})) setDepth = -1;
        int start = 0, end = 0;
        if (k.isWord("dpx_date") && i + 1 < n && t[i + 1].isOp("(")) {
            // dpx_date(column, text): the translation's date literal against a column
            if (st.columnStartingAt(i + 2, end, tables) && end + 3 < n && t[end + 1].isOp(",") && isText(end + 2)
                && t[end + 3].isOp(")"))
                add(columnKind(db, tables, t[end].name), end + 2);
        } else if (isOpOf(k, {"=", "==", "<>", "!=", "<", ">", "<=", ">="})) {
            // column op text, text op column
            if (isText(i + 1) && endsBefore(i + 2)) add(endingAt(i - 1, start), i + 1);
            else if (isText(i - 1) && beginsAfter(i - 2)) add(startingAt(i + 1, end), i - 1);
        } else if (k.isWord("between") && i + 3 < n && t[i + 2].isWord("and")) {
            // column [not] between text and text
            const std::optional<bool> want = endingAt(i >= 1 && t[i - 1].isWord("not") ? i - 2 : i - 1, start);
            if (isText(i + 1)) add(want, i + 1);
            if (isText(i + 3) && endsBefore(i + 4)) add(want, i + 3);
        } else if (k.isWord("in") && i + 1 < n && t[i + 1].isOp("(")) {
            // column [not] in (text, ...), up to an item that is an expression
            const std::optional<bool> want = endingAt(i >= 1 && t[i - 1].isWord("not") ? i - 2 : i - 1, start);
            for (int j = i + 2; want && j + 1 < n && isOpOf(t[j + 1], {",", ")"}); j += 2) {
                if (isText(j)) add(want, j);
                if (t[j + 1].isOp(")")) break;
            }
        }
    }
}

void TextComparisons::Check(const BoundStatement& shape) const
{
    for (const Text& x : m_texts) {
        QString value;
        if (x.param == 0) {
            value = x.literal;
        } else {
            if (x.param > shape.values.size() || shape.values[x.param - 1].kind != BoundValue::Text) continue;
            const QByteArray& utf8 = shape.values[x.param - 1].text;
            if (asciiReads(utf8, x.want)) continue;
            value = QString::fromUtf8(utf8);
        }
        if (x.want == Want::Number && !readsAsNumber(value)) throw EOleException(tsql::ConversionError(value));
        if (x.want == Want::Date && !readsAsDate(value)) throw EOleException(tsql::DateError(value));
    }
}

} // namespace sqlitedb
