#include "WrittenValues.h"
#include "SqlLexer.h"
#include <QStringList>

namespace tsql {

namespace {

struct WriteTokens {
    explicit WriteTokens(const SqlLexer& l) : lex(l) {}
    const SqlLexer& lex;
    std::vector<SqlToken> t;
    int size() const { return int(t.size()); }
    bool word(int i, const char* w) const
    {
        return i >= 0 && i < size() && t[size_t(i)].kind == SqlKind::Word && SameWord(lex.text(t[size_t(i)]), QLatin1String(w));
    }
    bool op(int i, char16_t c) const
    {
        return i >= 0 && i < size() && t[size_t(i)].kind == SqlKind::Op && t[size_t(i)].size() == 1 && lex.text(t[size_t(i)])[0] == QChar(c);
    }
    bool name(int i) const { return i >= 0 && i < size() && t[size_t(i)].kind == SqlKind::Word; }
    QString lower(int i) const { return lex.text(t[size_t(i)]).toString().toLower(); }

    // The end (exclusive) of the expression beginning at i: the first "," or ")" outside
    // brackets, or at words (UPDATE): WHERE, FROM or RETURNING outside them.
    int expressionEnd(int i, bool atWords) const
    {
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
};

} // namespace

bool BeginsWithWrite(QStringView sql)
{
    const QStringView head = sql.trimmed().left(7);
    return head.startsWith(QLatin1String("insert"), Qt::CaseInsensitive) || head.startsWith(QLatin1String("update"), Qt::CaseInsensitive);
}

std::vector<WrittenValue> WrittenValues(QStringView sql, const WriteTarget& targetOf)
{
    std::vector<WrittenValue> out;
    if (!BeginsWithWrite(sql)) return out;
    SqlLexer lex(sql);
    WriteTokens w(lex);
    for (SqlToken t = lex.next(); t.kind != SqlKind::End; t = lex.next()) {
        if (t.kind == SqlKind::Unclosed) return out;
        w.t.push_back(t);
    }
    const int n = w.size();
    if (w.word(0, "insert") && w.word(1, "into") && w.name(2) && w.op(3, u'(')) {
        const QString table = w.lower(2);
        QVector<char> targets;
        bool any = false;
        int i = 4;
        while (w.name(i) && (w.op(i + 1, u',') || w.op(i + 1, u')'))) {
            targets << targetOf(table, w.lower(i));
            any = any || targets.back() != 0;
            i += 2;
            if (w.op(i - 1, u')')) break;
        }
        if (!any || !w.op(i - 1, u')') || !w.word(i, "values")) return out;
        ++i;
        // one row of values after another: ( v, v, ... ) [, ( ... )]
        while (w.op(i, u'(')) {
            ++i;
            for (int k = 0;; ++k) {
                const int end = w.expressionEnd(i, false);
                if (end == i || end >= n) return {};
                if (k < targets.size() && targets[k]) out.push_back(w.value(i, end - 1, targets[k]));
                i = end + 1;
                if (w.op(end, u')')) break;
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
            if (!w.name(i) || !w.op(i + 1, u'=')) return {};
            const char target = targetOf(table, w.lower(i));
            const int from = i + 2, end = w.expressionEnd(from, true);
            if (end == from) return {};
            if (target) out.push_back(w.value(from, end - 1, target));
            if (!w.op(end, u',')) break;
            i = end + 1;
        }
    }
    return out;
}

} // namespace tsql
