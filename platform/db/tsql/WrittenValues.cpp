/*
 * Splits an INSERT or UPDATE statement into tokens held by WriteTokens, then walks them to find
 * where each value written into a column stands in the text and what literal form it has. Each
 * public function lexes sql itself and gives up with an empty or unchanged result on an Unclosed
 * token. WrittenValues first finds the targets, from insertTargets or the SET list, and pairs
 * values to them by position. WrittenMarks maps those values back onto parameter tokens, and
 * CutForIntMarks uses its bytes to truncate doubles. WithStarsListed rewrites a "*" so
 * WrittenValues can pair values, and StarSelectWritten reports a star it cannot rewrite.
 */
#include "WrittenValues.h"
#include "SqlLexer.h"
#include "Tokenizer.h"
#include <QStringList>
#include <cmath>

namespace tsql {

namespace {

// Keeps a reference to the lexer, which must outlive it, because token texts are read through
// lex.text and lex.inner.
struct WriteTokens {
    explicit WriteTokens(const SqlLexer& l) : lex(l) {}
    const SqlLexer& lex;
    std::vector<SqlToken> t;
    int size() const { return int(t.size()); }
    bool word(int i, const char* w) const
    {
        // An index outside the tokens gives false, so callers may probe i - 1 or i + 1 at either
        // end without checking.
        return i >= 0 && i < size() && t[size_t(i)].kind == SqlKind::Word && SameWord(lex.text(t[size_t(i)]), QLatin1String(w));
    }
    bool op(int i, char16_t c) const
    {
        // Only a one-character operator token matches, so "<=" never matches op(i, '<').
        return i >= 0 && i < size() && t[size_t(i)].kind == SqlKind::Op && t[size_t(i)].size() == 1 && lex.text(t[size_t(i)])[0] == QChar(c);
    }
    bool name(int i) const { return i >= 0 && i < size() && t[size_t(i)].kind == SqlKind::Word; }
    // Unlike the other helpers this has no range check; every caller tests name(i) first.
    QString lower(int i) const { return lex.text(t[size_t(i)]).toString().toLower(); }

    // The end (exclusive) of the expression beginning at i: the first "," or ")" outside
    // brackets, or at words (UPDATE): WHERE, FROM or RETURNING outside them.
    int expressionEnd(int i, bool atWords) const
    {
        // The depth counts only brackets opened after i, so a ")" at depth 0 closes the enclosing
        // row. For example, from "1" in "(1, f(2,3))" it stops at the first ",". At the end of the
        // tokens it returns size().
        int depth = 0;
        for (; i < size(); ++i) {
            if (op(i, u'(')) ++depth;
            else if (op(i, u')')) {
                if (depth == 0) return i;
                --depth;
            } else if (depth == 0 && (op(i, u',') || op(i, u';'))) {
                return i;
            } else if (depth == 0 && atWords && (word(i, "where") || word(i, "from") || word(i, "returning"))) {
                return i;
            }
        }
        return i;
    }

    // first..last are inclusive. The form stays Expression unless the value is one token, or a
    // sign followed by a number.
    WrittenValue value(int first, int last, char target) const
    {
        WrittenValue v;
        v.from = t[size_t(first)].from;
        v.to = t[size_t(last)].to;
        v.target = target;
        // a sign before a number is the number's
        const int at = last == first + 1 && (op(first, u'-') || op(first, u'+')) ? first + 1 : first;
        if (at != last) return v;
        const SqlToken& a = t[size_t(at)];
        v.numberFrom = a.from;
        if (a.kind == SqlKind::Number) v.form = !a.real ? WrittenValue::Whole : a.exponent ? WrittenValue::Exponent : WrittenValue::Decimal;
        else if (at != first) return v;
        else if (a.kind == SqlKind::String) v.form = lex.inner(a).trimmed().isEmpty() ? WrittenValue::Blank : WrittenValue::Text;
        else if (a.kind == SqlKind::Parameter) v.form = WrittenValue::Mark;
        else if (word(at, "null") || word(at, "default")) v.form = WrittenValue::Null;
        return v;
    }
    // Whether the token at i ends a SELECT's list where it stands outside brackets.
    bool endsList(int i) const
    {
        static const char* const words[] = {"from", "where", "group", "having", "order", "limit", "offset", "union", "except",
                                            "intersect", "window", "into", "for", "fetch", "returning", "on"};
        for (const char* w : words)
            if (word(i, w)) return true;
        return op(i, u';');
    }

    // The last token of the value of the SELECT item first..last: before its alias, if it has one
    // ("v as a", "v a", "v [a]").
    int beforeAlias(int first, int last) const
    {
        // "v as a": the value ends two tokens before the alias.
        if (last - first >= 2 && word(last - 1, "as")) return last - 2;
        // A single token, or a last token that is not a name, cannot be an alias.
        if (last == first || !t[size_t(last)].isName()) return last;
        for (const char* w : {"end", "null", "true", "false", "unknown"})
            if (word(last, w)) return last;
        // A name after an operator other than ")" is an operand, as in "a + b". A name after a
        // word or ")" is an alias, as in "price p" or "f(x) y".
        const bool afterOp = t[size_t(last - 1)].kind == SqlKind::Op && !op(last - 1, u')');
        return afterOp || word(last - 1, "collate") || word(last - 1, "is") || word(last - 1, "not") ? last : last - 1;
    }

    // The targets of the columns an INSERT INTO t writes, from its list of columns (listed) or
    // the table's columns in their order; the index after them, -1 where none has a target or
    // the list is not one of plain names.
    int insertTargets(const WriteTarget& targetOf, const TableColumns& columnsOf, QVector<char>& targets, bool& listed) const
    {
        const QString table = lower(2);
        bool any = false;
        int i = 3;
        // "insert into t (select ...)" is a bracketed SELECT, not a column list.
        listed = op(3, u'(') && !word(4, "select");
        if (listed) {
            ++i;
            while (name(i) && (op(i + 1, u',') || op(i + 1, u')'))) {
                targets << targetOf(table, lower(i));
                any = any || targets.back() != 0;
                i += 2;
                // After the ")" entry, i points past it, at VALUES or SELECT.
                if (op(i - 1, u')')) break;
            }
            // An entry that is not a plain name ends the loop without reaching ")", so the
            // statement is not read.
            if (!op(i - 1, u')')) return -1;
        } else if (columnsOf) {
            for (const QString& column : columnsOf(table)) {
                targets << targetOf(table, column);
                any = any || targets.back() != 0;
            }
        }
        // i stays 3 without a list. No target anywhere, or no list and no columnsOf, gives -1, so
        // callers write nothing.
        return any ? i : -1;
    }

    // Whether the SELECTs from i on hold a "*" or "t.*" in a list at their own depth.
    bool listsStar(int i) const
    {
        // Stars inside brackets, such as count(*) or a subquery's list, are skipped by depth.
        for (int depth = 0; i < size(); ++i) {
            if (op(i, u'(')) ++depth;
            else if (op(i, u')')) --depth;
            else if (depth == 0 && op(i, u'*') && (op(i + 1, u',') || word(i + 1, "from") || i + 1 == size())
                     && (word(i - 1, "select") || word(i - 1, "distinct") || word(i - 1, "all") || op(i - 1, u',') || op(i - 1, u'.')))
                return true;
        }
        return false;
    }

    // The values of the SELECT lists from i on (one SELECT after another), into out by targets;
    // false where a list is not one value a target (or holds a "*").
    bool selectValues(int i, const QVector<char>& targets, std::vector<WrittenValue>& out) const
    {
        while (word(i, "select")) {
            ++i;
            if (word(i, "distinct") || word(i, "all")) ++i;
            for (int k = 0;; ++k) {
                int end = i, depth = 0;
                for (; end < size(); ++end) {
                    if (op(end, u'(')) ++depth;
                    else if (op(end, u')') && depth-- == 0) break;
                    else if (depth == 0 && (op(end, u',') || endsList(end))) break;
                }
                // An empty item, or more items than targets, rejects the whole statement.
                if (end == i || k >= targets.size()) return false;
                const int last = beforeAlias(i, end - 1);
                if (op(last, u'*')) return false;
                // An item whose target is 0 gives no value but still takes its place in k.
                if (targets[k]) {
                    WrittenValue v = value(i, last, targets[k]);
                    v.selected = true;
                    out.push_back(v);
                }
                i = end + 1;
                if (op(end, u',')) continue;
                // Fewer items than targets rejects too.
                if (k + 1 != targets.size()) return false;
                // Goes back to the token that ended the list, so the search for UNION starts
                // there.
                i = end;
                break;
            }
            // on to the next SELECT of a UNION, EXCEPT or INTERSECT
            for (int depth = 0; i < size(); ++i) {
                if (op(i, u'(')) ++depth;
                else if (op(i, u')')) --depth;
                else if (depth == 0 && (word(i, "union") || word(i, "except") || word(i, "intersect"))) break;
            }
            if (i >= size()) return true;
            ++i;
            if (word(i, "all") || word(i, "distinct")) ++i;
        }
        // Reached when a compound word is not followed by SELECT, as in "union (select ...)".
        return false;
    }
};

} // namespace

bool BeginsWithWrite(QStringView sql)
{
    // This is only a prefix test, so "inserted" passes too. Callers check word(0, ...) on the
    // tokens afterwards.
    const QStringView head = sql.trimmed().left(7);
    return head.startsWith(QLatin1String("insert"), Qt::CaseInsensitive) || head.startsWith(QLatin1String("update"), Qt::CaseInsensitive);
}

std::vector<WrittenValue> WrittenValues(QStringView sql, const WriteTarget& targetOf, const TableColumns& columnsOf)
{
    std::vector<WrittenValue> out;
    if (!BeginsWithWrite(sql)) return out;
    SqlLexer lex(sql);
    WriteTokens w(lex);
    for (SqlToken t = lex.next(); t.kind != SqlKind::End; t = lex.next()) {
        // An unterminated token means nothing is read; out is still empty here.
        if (t.kind == SqlKind::Unclosed) return out;
        w.t.push_back(t);
    }
    const int n = w.size();
    if (w.word(0, "insert") && w.word(1, "into") && w.name(2)) {
        QVector<char> targets;
        bool listed = false;
        int i = w.insertTargets(targetOf, columnsOf, targets, listed);
        if (i < 0) return out;
        if (w.word(i, "select")) {
            // A list that fails clears every value, including those from earlier SELECTs.
            if (!w.selectValues(i, targets, out)) out.clear();
            return out;
        }
        if (!w.word(i, "values")) return out;
        ++i;
        // one row of values after another: ( v, v, ... ) [, ( ... )]
        while (w.op(i, u'(')) {
            ++i;
            for (int k = 0;; ++k) {
                const int end = w.expressionEnd(i, false);
                // end >= n means the row never closed.
                if (end == i || end >= n) return {};
                // With a column list, values beyond the targets are ignored.
                if (k < targets.size() && targets[k]) out.push_back(w.value(i, end - 1, targets[k]));
                i = end + 1;
                if (w.op(end, u')')) {
                    // without its column list: a value a column of the table, or not read
                    if (!listed && k + 1 != targets.size()) return {};
                    break;
                }
                // A ";" inside an open row rejects the statement.
                if (!w.op(end, u',')) return {};
            }
            if (!w.op(i, u',')) break;
            ++i;
        }
        return out;
    }
    if (w.word(0, "update") && w.name(1)) {
        const QString table = w.lower(1);
        int i = 2;
        while (i < n && !w.word(i, "set") && w.name(i)) ++i;   // an alias
        if (!w.word(i, "set")) return out;
        ++i;
        for (;;) {
            // Each assignment must be a plain name and "=". A qualified "t.c =" rejects the whole
            // UPDATE.
            if (!w.name(i) || !w.op(i + 1, u'=')) return {};
            const char target = targetOf(table, w.lower(i));
            // Reading stops at WHERE, FROM or RETURNING, so the last value does not take the
            // clause after it.
            const int from = i + 2, end = w.expressionEnd(from, true);
            if (end == from) return {};
            if (target) out.push_back(w.value(from, end - 1, target));
            if (!w.op(end, u',')) break;
            i = end + 1;
        }
    }
    return out;
}

bool InsertValueCountDiffers(QStringView sql, const TableColumns& columnsOf)
{
    if (!columnsOf || !BeginsWithWrite(sql)) return false;
    SqlLexer lex(sql);
    WriteTokens w(lex);
    for (SqlToken t = lex.next(); t.kind != SqlKind::End; t = lex.next()) {
        if (t.kind == SqlKind::Unclosed) return false;
        w.t.push_back(t);
    }
    // INTO is optional here, unlike in WrittenValues.
    int i = w.word(1, "into") ? 2 : 1;
    // A schema-qualified table, such as "s.t", is not counted.
    if (!w.word(0, "insert") || !w.name(i) || w.op(i + 1, u'.')) return false;
    const int columns = int(columnsOf(w.lower(i)).size());
    ++i;
    // A column list after the table puts "(" here, not VALUES or SELECT, so the result is false.
    if (columns == 0 || !(w.word(i, "values") || w.word(i, "select"))) return false;
    // the values of each row, or the items of each SELECT's list (a UNION's too)
    const bool values = w.word(i, "values");
    int count = 0;
    bool listing = false;
    for (int depth = 0; i < w.size(); ++i) {
        if (w.op(i, u'(')) {
            // Each top-level "(" starts a row with one value; commas at depth 1 add to the count.
            // For 3 columns, "values (1, 2)" ends its row with a count of 2, which gives true.
            if (depth++ == 0 && values) {
                listing = true;
                count = 1;
            }
        } else if (w.op(i, u')')) {
            if (--depth == 0 && values && count != columns) return true;
        } else if (values ? depth == 1 && w.op(i, u',') : depth == 0 && listing && w.op(i, u',')) {
            ++count;
        } else if (!values && depth == 0 && w.word(i, "select")) {
            listing = true;
            count = 1;
            if (w.word(i + 1, "distinct") || w.word(i + 1, "all")) ++i;
            // TOP puts its count before the list, so it cannot be counted this way.
            if (w.word(i + 1, "top")) return false;
        } else if (!values && depth == 0 && listing && w.endsList(i)) {
            listing = false;
            if (count != columns) return true;
        } else if (!values && listing && w.op(i, u'*') && (w.word(i - 1, "select") || w.op(i - 1, u',') || w.op(i - 1, u'.'))) {
            return false;
        }
    }
    // Covers a list still open at the end, as in "select 1, 2" with no FROM.
    return listing && !values && count != columns;
}

StarSelect StarSelectWritten(QStringView sql, const WriteTarget& targetOf, const TableColumns& columnsOf)
{
    StarSelect star;
    // The "*" test is a quick exit before lexing.
    if (!sql.contains(u'*') || !BeginsWithWrite(sql)) return star;
    SqlLexer lex(sql);
    WriteTokens w(lex);
    for (SqlToken t = lex.next(); t.kind != SqlKind::End; t = lex.next()) {
        if (t.kind == SqlKind::Unclosed) return star;
        w.t.push_back(t);
    }
    if (!(w.word(0, "insert") && w.word(1, "into") && w.name(2))) return star;
    QVector<char> targets;
    bool listed = false;
    const int i = w.insertTargets(targetOf, columnsOf, targets, listed);
    if (i < 0 || !w.word(i, "select") || !w.listsStar(i)) return star;
    int last = w.size() - 1;
    while (last > i && w.op(last, u';')) --last;
    star.from = w.t[size_t(i)].from;
    star.to = w.t[size_t(last)].to;
    star.targets = targets;
    return star;
}

QString WithStarsListed(const QString& sql, const TableColumns& columnsOf)
{
    if (!columnsOf || !sql.contains(u'*') || !BeginsWithWrite(sql)) return sql;
    SqlLexer lex(sql);
    WriteTokens w(lex);
    for (SqlToken t = lex.next(); t.kind != SqlKind::End; t = lex.next()) {
        if (t.kind == SqlKind::Unclosed) return sql;
        w.t.push_back(t);
    }
    if (!(w.word(0, "insert") && w.word(1, "into"))) return sql;
    QString out = sql;
    // last first, so that the places before each hold
    for (int i = w.size() - 1; i > 2; --i) {
        if (!w.op(i, u'*') || !w.word(i + 1, "from")) continue;
        const bool qualified = w.op(i - 1, u'.') && w.name(i - 2);
        const int before = qualified ? i - 3 : i - 1;
        // The star must be the whole list, right after SELECT or SELECT DISTINCT/ALL.
        if (!(w.word(before, "select") || ((w.word(before, "distinct") || w.word(before, "all")) && w.word(before - 1, "select"))))
            continue;
        // FROM one table [alias], then the end of the SELECT
        int k = i + 2;
        if (!w.name(k)) continue;
        // For "s.t", the table name is the token after the dot.
        const int table = w.op(k + 1, u'.') && w.name(k + 2) ? k + 2 : k;
        k = table + 1;
        if (w.word(k, "as")) ++k;
        static const char* const ends[] = {"where", "group", "having", "order", "union", "except", "intersect", "option"};
        // A name that is not a clause word is the table's alias.
        bool aliased = w.name(k);
        for (const char* e : ends) aliased = aliased && !w.word(k, e);
        if (aliased) ++k;
        // A JOIN, a comma or any other token after the table leaves it unended, so the star stays.
        bool ended = k >= w.size() || w.op(k, u';') || w.op(k, u')');
        for (const char* e : ends) ended = ended || w.word(k, e);
        if (!ended) continue;
        const SqlToken& named = w.t[size_t(table)];
        // A bracketed or quoted name is looked up by its inner text.
        const QStringList columns = columnsOf((named.kind == SqlKind::Word ? w.lex.text(named) : w.lex.inner(named)).toString().toLower());
        if (columns.isEmpty()) continue;
        // "select u.* from t u" becomes "u." before each quoted column.
        const QString prefix = qualified ? w.lex.text(w.t[size_t(i - 2)]).toString() + u'.' : QString();
        QStringList listed;
        for (const QString& c : columns) listed << prefix + QuoteAlways(c);
        // The replacement starts at the qualifier when there is one, so "u.*" is replaced as a
        // whole.
        const qsizetype from = w.t[size_t(qualified ? i - 2 : i)].from;
        out.replace(from, w.t[size_t(i)].to - from, listed.join(QStringLiteral(", ")));
    }
    return out;
}

QByteArray WrittenMarks(QStringView sql, const std::vector<WrittenValue>& values, char target)
{
    QByteArray marks;
    bool any = false;
    size_t next = 0;
    SqlLexer lex(sql);
    // An unterminated token ends the scan; the bytes gathered so far stand.
    for (SqlToken t = lex.next(); t.kind != SqlKind::End && t.kind != SqlKind::Unclosed; t = lex.next()) {
        if (t.kind != SqlKind::Parameter) continue;
        while (next < values.size() && values[next].to <= t.from) ++next;
        // Only a value that is exactly the mark counts, so "? + 1" is an Expression and gives 0.
        const bool whole = next < values.size() && values[next].from == t.from && values[next].form == WrittenValue::Mark
                        && (target == '\0' ? values[next].target != '\0' : values[next].target == target);
        // One byte is written for every parameter token, so byte n belongs to the n-th mark.
        marks += whole ? values[next].target : '\0';
        any = any || whole;
    }
    return any ? marks : QByteArray();
}

QVector<Variant> CutForIntMarks(const QByteArray& marks, const QVector<Variant>& values)
{
    QVector<Variant> cut;
    // Stops at the shorter of marks and values.
    for (qsizetype i = 0; i < marks.size() && i < values.size(); ++i) {
        if (marks[i] != 'i') continue;
        if (values[i].Type() != VarType::Double) continue;
        const double d = values[i].AsDoubleRaw();
        // past 64 bits the column's range speaks for it
        if (!std::isfinite(d) || d == std::trunc(d) || std::fabs(d) >= 9.2e18) continue;
        // The values are copied only on the first change, so an empty result means none changed.
        if (cut.isEmpty()) cut = values;
        cut[i] = Variant(qint64(std::trunc(d)));
    }
    return cut;
}

} // namespace tsql
