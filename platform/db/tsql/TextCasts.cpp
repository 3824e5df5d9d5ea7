#include "TextCasts.h"
#include "Arithmetic.h"
#include "Meanings.h"
#include "TranslationParts.h"
#include <QRegularExpression>

namespace tsql {

bool IsTextCastType(const QString& type)
{
    static const QRegularExpression re(QStringLiteral("^n?(?:var)?char(?:\\(\\d+\\))?$"));
    return re.match(type).hasMatch();
}

QString LiteralType(const QString& literal)
{
    if (literal.contains(u'e', Qt::CaseInsensitive)) return QStringLiteral("float");
    const int point = literal.indexOf(u'.');
    QString digits = point < 0 ? literal : literal.left(point) + literal.mid(point + 1);
    const int scale = point < 0 ? 0 : int(literal.size()) - point - 1;
    while (digits.size() > 1 && digits.startsWith(u'0') && digits.size() > scale) digits.remove(0, 1);
    if (point < 0) {
        bool ok = false;
        const qint64 n = literal.toLongLong(&ok);
        if (ok && n <= 2147483647LL) return QStringLiteral("int");
    }
    return QStringLiteral("decimal(%1,%2)").arg(std::max<qsizetype>(digits.size(), scale)).arg(scale);
}

QString UnknownNumberTypeRefusal()
{
    return RefusalText(QStringLiteral("把类型不明的值 CAST 成文字（T-SQL 按值的类型写出它：数字的小数位数、日期的写法；这条语句只写明了"
                                      "数字、列、CAST 和 COUNT、MAX、MIN、SUM、GETDATE、DATEADD 的类型）"));
}

namespace {

// The AS of the CAST whose '(' is at open and whose ')' at close; -1 where none.
int textCastAs(const QVector<Token>& t, int open, int close)
{
    for (int depth = 0, k = open + 1; k < close; ++k) {
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")")) --depth;
        else if (depth == 0 && t[k].isWord("as")) return k;
    }
    return -1;
}

// The source type of a number type named by a CAST ("decimal(10,2)"); empty for any other.
QString textCastSource(const QString& type)
{
    const QString base = type.section(u'(', 0, 0).trimmed();
    if (base == u"int" || base == u"integer" || base == u"smallint" || base == u"tinyint") return QStringLiteral("int");
    if (base == u"bigint" || base == u"float" || base == u"money") return base;
    if (base == u"real") return QStringLiteral("float");
    if (base == u"smallmoney") return QStringLiteral("money");
    if (base == u"datetime" || base == u"smalldatetime") return QStringLiteral("datetime");
    if (base == u"numeric" || base == u"decimal") {
        static const QRegularExpression args(QStringLiteral("\\((\\d+)(?:,(\\d+))?\\)"));
        const QRegularExpressionMatch m = args.match(type);
        return QStringLiteral("decimal(%1,%2)")
            .arg(m.hasMatch() ? m.captured(1) : QStringLiteral("18"), m.hasCaptured(2) ? m.captured(2) : QStringLiteral("0"));
    }
    return QString();
}

bool textCastName(const QVector<Token>& t, int from, int to)
{
    if (to - from == 1) return t[from].isName();
    return to - from == 3 && t[from].isName() && t[from + 1].isOp(".") && t[from + 2].isName();
}

// The arguments of a call whose '(' is at open and ')' at close: each one's [from, to).
QVector<std::pair<int, int>> argumentSpans(const QVector<Token>& t, int open, int close)
{
    QVector<std::pair<int, int>> spans;
    for (int k = open + 1, start = open + 1, depth = 0; k <= close; ++k) {
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")") && k < close) --depth;
        else if (k == close || (depth == 0 && t[k].isOp(","))) {
            if (k > start) spans.append({start, k});
            start = k + 1;
        }
    }
    return spans;
}

QString CastSourceTypeOf(const QVector<Token>& t, int from, int to);

// The source of ISNULL's first value as its CAST to a text reads it: a datetime by its parts, or
// the one column whose declared type the hint names; empty for any other.
QString datetimeOrColumn(const QVector<Token>& t, int from, int to)
{
    if (textCastName(t, from, to) && !t[from].isWord("null")) return QStringLiteral("column");
    const QString source = CastSourceTypeOf(t, from, to);
    return source == u"datetime" ? source : QString();
}

QString CastSourceTypeOf(const QVector<Token>& t, int from, int to) { return CastSourceType(t, from, to); }

// The source of the value a subquery t[select, to) selects: that of its one column's expression
// (a column, MAX of one, a CASE of them ...; the hint names the columns its select list reads);
// empty where it selects more than one or joins another query's rows by UNION, EXCEPT or
// INTERSECT.
QString subquerySource(const QVector<Token>& t, int select, int to)
{
    int a = select + 1;
    if (a < to && (t[a].isWord("distinct") || t[a].isWord("all"))) ++a;
    if (a + 1 < to && t[a].isWord("top")) a = t[a + 1].isOp("(") ? translation::matchParen(t, a + 1, to - 1) + 1 : a + 2;
    int b = a;
    for (int depth = 0; b < to; ++b) {
        if (t[b].isOp("(")) ++depth;
        else if (t[b].isOp(")")) --depth;
        else if (depth == 0 && (t[b].isOp(",") || translation::oneOf(t[b], {"union", "except", "intersect", "into"}))) return QString();
        else if (depth == 0 && translation::oneOf(t[b], {"from", "where", "group", "having", "order"})) break;
    }
    for (int k = b; k < to; ++k) {
        if (t[k].isOp("(")) k = translation::matchParen(t, k, to - 1);
        else if (translation::oneOf(t[k], {"union", "except", "intersect"})) return QString();
    }
    // its column's name: "x as name", "x name"
    if (b - a >= 3 && t[b - 2].isWord("as") && t[b - 1].isName()) b -= 2;
    else if (b - a >= 2 && t[b - 1].isName() && (t[b - 2].isOp(")") || t[b - 2].isName()) && !t[b - 1].isWord("end")) --b;
    return a < b ? CastSourceType(t, a, b) : QString();
}

} // namespace

QString CastSourceType(const QVector<Token>& t, int from, int to)
{
    if (from >= to) return QString();
    // a parenthesised value
    while (to - from >= 2 && t[from].isOp("(") && t[to - 1].isOp(")")) {
        int depth = 0, k = from;
        for (; k < to; ++k) {
            if (t[k].isOp("(")) ++depth;
            else if (t[k].isOp(")") && --depth == 0) break;
        }
        if (k != to - 1) break;
        ++from;
        --to;
    }
    const int sign = t[from].isOp("-") || t[from].isOp("+") ? 1 : 0;
    if (to - from == 1 + sign && t[from + sign].kind == TokKind::Number) return LiteralType(t[from + sign].text);
    // a literal the embedded engine keeps exact: dpx_dec('digits')
    if (to - from == 4 && t[from].isWord("dpx_dec") && t[from + 2].kind == TokKind::String)
        return LiteralType(QString(t[from + 2].text).remove(u'-'));
    if (textCastName(t, from, to) && !t[from].isWord("null")) return QStringLiteral("column");
    if (to - from >= 3 && t[from].kind == TokKind::Word && t[from + 1].isOp("(") && t[to - 1].isOp(")")) {
        int depth = 0, k = from + 1;
        for (; k < to; ++k) {
            if (t[k].isOp("(")) ++depth;
            else if (t[k].isOp(")") && --depth == 0) break;
        }
        if (k == to - 1) {
            if (t[from].isWord("count")) return QStringLiteral("int");
            if (t[from].isWord("getdate") || t[from].isWord("dateadd")) return QStringLiteral("datetime");
            const bool isNull = t[from].isWord("isnull") || t[from].isWord("dpx_isnull") || t[from].isWord("ifnull");
            if (isNull || t[from].isWord("coalesce")) {
                // ISNULL has its first value's type; COALESCE a datetime where any value is one
                // (no type T-SQL ranks above it is written so)
                const QVector<std::pair<int, int>> values = argumentSpans(t, from + 1, to - 1);
                // (of NULL itself, the value after it)
                const int first = values.size() > 1 && values[0].second - values[0].first == 1 && t[values[0].first].isWord("null") ? 1 : 0;
                if (isNull) return values.isEmpty() ? QString() : datetimeOrColumn(t, values[first].first, values[first].second);
                for (const auto& [a, b] : values)
                    if (CastSourceType(t, a, b) == u"datetime") return QStringLiteral("datetime");
                return QString();
            }
            if (t[from].isWord("dpx_sumint")) {   // the server's SUM of ints (IntSums.h): its own argument's
                int end = from + 2;
                for (int depth = 0; end < to - 1 && !(depth == 0 && t[end].isOp(",")); ++end) {
                    if (t[end].isOp("(")) ++depth;
                    else if (t[end].isOp(")")) --depth;
                }
                return CastSourceType(t, from + 2, end);
            }
            if ((t[from].isWord("max") || t[from].isWord("min") || t[from].isWord("sum")) && textCastName(t, from + 2, to - 1))
                return QStringLiteral("column");
            if (t[from].isWord("dpx_cast") && to - from >= 6 && t[to - 2].kind == TokKind::String && t[to - 3].isOp(","))
                return textCastSource(t[to - 2].text.trimmed().toLower());   // dpx_cast(x, ['hint', 'source',] 'type')
            if (t[from].isWord("cast")) {
                const int as = textCastAs(t, from + 1, to - 1);
                if (as < 0) return QString();
                QString type;
                for (int k = as + 1; k < to - 1; ++k) type += t[k].text;
                return textCastSource(type.toLower());
            }
        }
    }
    // a subquery: the type of the one value it selects
    if (t[from].isWord("select")) return subquerySource(t, from, to);
    // a CASE with a datetime among its values is a datetime; one with a column among them may be
    // one (the column's type says: "datetime?")
    if (t[from].isWord("case") && t[to - 1].isWord("end")) {
        bool columns = false;
        for (int k = from + 1, depth = 0, value = -1; k < to; ++k) {
            if (t[k].isOp("(") || t[k].isWord("case")) ++depth;
            else if ((t[k].isOp(")") || t[k].isWord("end")) && depth > 0) --depth;
            else if (depth == 0 && (t[k].isWord("then") || t[k].isWord("else"))) value = k + 1;
            else if (depth == 0 && value > 0 && (t[k].isWord("when") || t[k].isWord("else") || t[k].isWord("end"))) value = -1;
            if (value > 0 && depth == 0 && k + 1 < to && (t[k + 1].isWord("when") || t[k + 1].isWord("else") || t[k + 1].isWord("end"))) {
                const QString source = CastSourceType(t, value, k + 1);
                if (source == u"datetime") return source;
                columns = columns || source == u"column" || source == kMaybeDatetime;
            }
        }
        return columns ? QString(kMaybeDatetime) : QString();
    }
    // columns and integer literals joined by + - * / %: an int where the columns are
    for (int k = from; k < to; ++k) {
        const Token& x = t[k];
        if (x.kind == TokKind::Number) {
            if (LiteralType(x.text) != u"int") return QString();
        } else if (x.kind == TokKind::Op) {
            if (!(x.isOp("+") || x.isOp("-") || x.isOp("*") || x.isOp("/") || x.isOp("%") || x.isOp("(") || x.isOp(")")
                  || x.isOp(".")))
                return QString();
        } else if (k + 1 < to && t[k + 1].isOp("(")) {
            // MIN, MAX and ABS of ints, and COUNT, are ints
            if (!(x.isWord("min") || x.isWord("max") || x.isWord("abs") || x.isWord("count"))) return QString();
        } else if (!x.isName()) {
            return QString();
        } else {
            for (const char* w : {"null", "case", "when", "then", "else", "end", "select", "from", "where", "and", "or", "not",
                                  "is", "in", "like", "between", "exists", "over", "collate"})
                if (x.isWord(w)) return QString();
        }
    }
    return QStringLiteral("int?");
}

QVector<Token> WithServerTextCasts(const QVector<Token>& t)
{
    const auto has = [&](int from, int to) {
        for (int k = from; k < to; ++k)
            if (t[k].isWord("cast")) return true;
        return false;
    };
    if (!has(0, int(t.size()))) return t;
    QVector<Token> out;
    out.reserve(t.size() + 16);
    for (int i = 0; i < t.size(); ++i) {
        const int close = t[i].isWord("cast") && i + 1 < t.size() && t[i + 1].isOp("(") ? translation::matchParen(t, i + 1, -1) : -1;
        const int as = close > 0 ? textCastAs(t, i + 1, close) : -1;
        QString type;
        for (int k = as + 1; as > 0 && k < close; ++k) type += t[k].text;
        type = type.toLower();
        const bool literal = as == i + 3 && (t[i + 2].kind == TokKind::String || t[i + 2].isWord("null") || t[i + 2].text == u'?');
        if (as < 0 || literal || !IsTextCastType(type)) {
            out << t[i];
            continue;
        }
        // the value, its own CASTs written so too
        QVector<Token> value = WithServerTextCasts(t.mid(i + 2, as - i - 2));
        const QString source = CastSourceType(t, i + 2, as);
        const bool national = type.startsWith(u'n');
        const QString length = type.contains(u'(') ? type.section(u'(', 1) : QStringLiteral("30)");
        const QString serverType = (type.contains(QLatin1String("var")) ? QStringLiteral("varchar(") : QStringLiteral("char(")) + length;
        const auto op = [](const char* o) { return MakeToken(TokKind::Op, QLatin1String(o), false); };
        const auto word = [](const char* w, bool space = false) { return MakeToken(TokKind::Word, QLatin1String(w), space); };
        out << MakeToken(TokKind::Word, t[i].text, t[i].spaceBefore) << op("(") << word("dpx_totext") << op("(") << value << op(",")
            << op("(") << word("select") << word("dpx_textsource", true) << op("(") << OperandHint(t, i + 2, as) << op(",")
            << MakeToken(TokKind::String, source, true) << op(")") << op(")") << op(",")
            << MakeToken(TokKind::String, (national ? QStringLiteral("n") : QString()) + serverType, true) << op(")") << word("as", true)
            << MakeToken(TokKind::Word, serverType, true) << op(")");
        i = close;
    }
    return out;
}

} // namespace tsql
