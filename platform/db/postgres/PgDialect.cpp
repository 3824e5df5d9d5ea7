#include "PgDialect.h"
#include "PgNumberTexts.h"
#include "platform/db/tsql/LikeOperand.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/Tokenizer.h"
#include "platform/db/tsql/Translator.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/TextOrder.h"
#include <QRegularExpression>
#include <algorithm>

namespace pgdb {

using tsql::Token;
using tsql::TokKind;

namespace {

// The server's own collation for text columns: case-insensitive as the program's texts compare,
// and (the server's char) without trailing blanks, in the program's order (Chinese by pinyin:
// rtl/TextOrder.h). Databases of an earlier release have their columns in "dpx_nchar", which
// kept Chinese in code-point order: they take this one when opened (NcharCollationMend).
const char* const kNcharCollation = "dpx_pinyin";
// The collation of char columns: the nchar columns' own under a name of its own, so that LIKE
// can tell a char value (matched without its padding, as T-SQL's LIKE of a non-Unicode value)
// from an nchar one (the server's type of both is its char).
const char* const kCharCollation = "dpx_char";
// The type of varchar and text columns: the server's char without a length, in the program's
// collation, under a name of its own so that LIKE can tell a varchar value from an nvarchar one.
const char* const kVaryingText = "dpx_varchar";

// The collations are made only where they are missing: the server opens the locale's rules to make
// one even when it is there already (tens of milliseconds a time, which every table with an
// nchar column would pay).
QString collationText()
{
    return QStringLiteral("do $dpxcoll$ begin if to_regcollation('%1') is null then "
                          "create collation if not exists %1 (provider = icu, locale = '%2', deterministic = false); "
                          "end if; end $dpxcoll$")
        .arg(QLatin1String(kNcharCollation), QLatin1String(rtl::kTextOrderLocale));
}

QString charCollationText()
{
    return QStringLiteral("do $dpxcoll$ begin if to_regcollation('%1') is null then "
                          "create collation if not exists %1 from %2; end if; end $dpxcoll$")
        .arg(QLatin1String(kCharCollation), QLatin1String(kNcharCollation));
}

QString varyingTextType()
{
    return QStringLiteral("do $dpxtype$ begin if to_regtype('%1') is null then create domain %1 as bpchar collate %2; end if; "
                          "end $dpxtype$")
        .arg(QLatin1String(kVaryingText), QLatin1String(kNcharCollation));
}

Token word(const QString& w, bool space = true)
{
    Token t;
    t.kind = TokKind::Word;
    t.text = w;
    t.spaceBefore = space;
    return t;
}

// An operator token written right after the one before it.
Token punctuation(const QString& o)
{
    Token t;
    t.kind = TokKind::Op;
    t.text = o;
    t.spaceBefore = false;
    return t;
}

bool at(const QVector<Token>& t, int i, const char* w) { return i < t.size() && t[i].isWord(w); }

// Skips a "(n)" or "(p,s)" after a type name; returns the index after it.
int skipArgs(const QVector<Token>& t, int i)
{
    if (i < t.size() && t[i].isOp("(")) {
        while (i < t.size() && !t[i].isOp(")")) ++i;
        return i + 1;
    }
    return i;
}

// Whether sql reads or writes rows with nothing the server reads otherwise: names, numbers,
// strings and plain operators only (no quoted or bracketed names, comments, several
// statements), and none of the words below. Such a statement goes as it stands.
bool needsNothing(const QString& sql)
{
    const qsizetype n = sql.size();
    bool first = true;
    bool plus = false, text = false;   // a + and a text: a + of texts compared (comparedWithText)
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        const char16_t u = c.unicode();
        plus = plus || u == u'+';
        if (u == u'\'') {
            text = true;
            if (plus) return false;
            ++i;
            while (i < n && !(sql[i] == u'\'' && !(i + 1 < n && sql[i + 1] == u'\''))) i += sql[i] == u'\'' ? 2 : 1;
            if (i >= n || sql[i - 1] == u' ') return false;   // a text ending in blanks: see comparedText
            ++i;
            continue;
        }
        if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_') {
            qsizetype j = i + 1;
            while (j < n && ((sql[j] >= u'a' && sql[j] <= u'z') || (sql[j] >= u'A' && sql[j] <= u'Z') || sql[j] == u'_'
                             || (sql[j] >= u'0' && sql[j] <= u'9')))
                ++j;
            if (j < n && sql[j] == u'\'') return false;   // N'..', E'..'
            const QStringView w = QStringView(sql).mid(i, j - i);
            const auto is = [&w](QLatin1String word) {
                return w.size() == word.size() && w.compare(word, Qt::CaseInsensitive) == 0;
            };
            if (first) {
                bool data = false;
                for (const char* d : {"insert", "update", "delete", "select"})
                    data = data || is(QLatin1String(d));
                if (!data) return false;
                first = false;
            }
            for (const char* special : {"collate", "ifnull", "sqlite_master", "regexp", "cast", "like", "ilike", "union", "intersect", "except"})
                if (is(QLatin1String(special))) return false;
            i = j;
            continue;
        }
        if (u == u'-' && i + 1 < n && sql[i + 1] == u'-') return false;
        if (u == u'/' && i + 1 < n && sql[i + 1] == u'*') return false;
        if (!((u >= u'0' && u <= u'9') || u == u' ' || u == u',' || u == u'.' || u == u'(' || u == u')' || u == u'='
              || u == u'<' || u == u'>' || u == u'+' || u == u'-' || u == u'*' || u == u'/'))
            return false;
        ++i;
    }
    return !first && !(plus && text);
}

bool isComparison(const Token& t)
{
    return t.isOp("=") || t.isOp("<>") || t.isOp("!=") || t.isOp("<") || t.isOp(">") || t.isOp("<=") || t.isOp(">=");
}

// The length of the column reference ("c", "t.c") that ends out; 0 when out ends otherwise.
int columnBefore(const QVector<Token>& out)
{
    const int last = int(out.size()) - 1;
    const auto isColumn = [](const Token& t) {
        if (t.kind == TokKind::Quoted) return true;
        if (t.kind != TokKind::Word) return false;
        for (const char* k : {"end", "null", "select", "where", "and", "or", "not", "on", "when", "then", "else", "by", "case",
                              "distinct", "as", "like", "ilike", "escape", "having"})
            if (t.isWord(k)) return false;
        return true;
    };
    if (last < 0 || !isColumn(out[last])) return 0;
    if (last >= 2 && out[last - 1].isOp(".") && out[last - 2].isName()) return 3;
    return last >= 1 && out[last - 1].isOp(".") ? 0 : 1;
}

// The value of the column c as T-SQL's text operators read it. The server's char (nchar,
// nvarchar) and the program's varchar type over it keep the blanks a value was stored with,
// but drop them wherever the value becomes a text; + keeps them, as T-SQL's does. LIKE
// (likeValue) keeps them of a national type's value and matches a varchar's without them.
// The column's type is the server's to tell (pg_typeof), so one text serves columns of any
// type.
// v's text with its padding (the server's cast to text drops a char value's blanks); NULL stays
// NULL, where format would give ''.
QString paddedText(const QString& v)
{
    return QStringLiteral("(case when %1 is null then null else format('%s', %1) end)").arg(v);
}

QVector<Token> textValue(QVector<Token> c, bool likeValue)
{
    const bool spaced = c.isEmpty() ? true : c[0].spaceBefore;
    if (!c.isEmpty()) c[0].spaceBefore = false;
    const QString column = tsql::Render(c);
    const QString text = likeValue
        ? QStringLiteral("(case when %1 is null then null when pg_typeof(%1) = 'character'::regtype and pg_collation_for(%1) <> '%2' "
                         "then format('%s', %1) else rtrim((%1)::text) end)")
              .arg(column, QLatin1String(kCharCollation))
        : QStringLiteral("(case when %1 is null then null when pg_typeof(%1)::text in ('character', '%2') then format('%s', %1) "
                         "else (%1)::text end)")
              .arg(column, QLatin1String(kVaryingText));
    return {word(text, spaced)};
}

// A computed value v (the tokens of an operand of LIKE) as LIKE matches it: a literal, and a
// value the translation keeps whole (a national one, or one matched by a national pattern:
// format), as they stand; any other without its trailing blanks, as T-SQL matches a char or
// varchar value, but where a column it is made of is national (the server's type and collation
// tell).
// v with each column that a text function reads first (upper(c), substring(c, 1, 2)) read with
// its padding (format), as T-SQL's text functions read an nchar value; the server's would drop
// it.
QVector<Token> withPaddedArguments(QVector<Token> v)
{
    for (int k = 0; k + 3 < v.size(); ++k) {
        if (!(v[k].kind == TokKind::Word && v[k + 1].isOp("(") && v[k + 2].isName())) continue;
        bool text = false;
        for (const char* f : {"upper", "lower", "ltrim", "rtrim", "replace", "substring", "reverse"})
            text = text || v[k].isWord(f);
        const int n = k + 5 < v.size() && v[k + 3].isOp(".") && v[k + 4].isName() ? 3 : 1;
        if (!text || k + 2 + n >= v.size() || !(v[k + 2 + n].isOp(",") || v[k + 2 + n].isOp(")"))) continue;
        const QString column = tsql::Render(v, k + 2, k + 2 + n).trimmed();
        v.remove(k + 2, n);
        v.insert(k + 2, word(paddedText(column), false));
    }
    return v;
}

// The value of each CAST to a text (dpx_totext(value, ...), tsql/TextCasts.h) with the columns
// its text functions read kept padded, as T-SQL's text functions keep a char value's blanks
// (`cast(upper(c) as varchar)`).
void withPaddedCastValues(QVector<Token>& out)
{
    for (int k = 0; k + 2 < out.size(); ++k) {
        if (!(out[k].isWord("dpx_totext") && out[k + 1].isOp("("))) continue;
        int end = k + 2;
        for (int depth = 0; end < out.size() && !(depth == 0 && (out[end].isOp(",") || out[end].isOp(")"))); ++end) {
            if (out[end].isOp("(")) ++depth;
            else if (out[end].isOp(")")) --depth;
        }
        if (end >= out.size() || end - (k + 2) < 4) continue;
        const QVector<Token> value = withPaddedArguments(out.mid(k + 2, end - k - 2));
        out.remove(k + 2, end - k - 2);
        out.insert(k + 2, value.size(), Token());
        std::copy(value.begin(), value.end(), out.begin() + k + 2);
    }
}

QVector<Token> likeComputedValue(QVector<Token> v)
{
    v.first().spaceBefore = false;
    if (v.size() > 2 && v[0].isOp("(") && v[1].isWord("format")) return withPaddedArguments(v);
    if (v.size() == 1 && v[0].kind == TokKind::String) return v;   // a literal as the translation gives it
    QStringList national;
    for (const QString& c : tsql::ReadLikeOperand(v, 0, int(v.size()) - 1).columns) {
        // a name, not a part the dialect wrote already ("(case when ...)")
        if (std::any_of(c.begin(), c.end(), [](QChar x) { return !x.isLetterOrNumber() && x != u'_' && x != u'.'; })) continue;
        QStringList parts = c.toLower().split(u'.');
        for (QString& p : parts) p = tsql::QuoteAlways(p);
        national << QStringLiteral("(pg_typeof(%1) = 'character'::regtype and pg_collation_for(%1) <> '%2')")
                        .arg(parts.join(u'.'), QLatin1String(kCharCollation));
    }
    // the tokens stay tokens: the joins they hold keep their padding (withPaddedJoins)
    QVector<Token> value{punctuation(QStringLiteral("rtrim(("))};
    value += v;
    value << punctuation(QStringLiteral(")::text)"));
    if (national.isEmpty()) return value;
    // NULL stays NULL (format would give '', which LIKE '%' matches)
    QVector<Token> chosen{punctuation(QStringLiteral("(case when ("))};
    chosen += v;
    chosen << punctuation(QStringLiteral(") is null then null when %1 then format('%s', ").arg(national.join(QStringLiteral(" or "))));
    chosen += withPaddedArguments(v);
    chosen << punctuation(QStringLiteral(") else"));
    value.first().spaceBefore = true;
    chosen += value;
    chosen << word(QStringLiteral("end)"));
    return chosen;
}

// Whether the text literal at i of in is compared (=, <, ... or an IN list) rather than
// assigned, joined (||) or matched (LIKE): T-SQL compares texts without their trailing blanks.
bool comparedText(const QVector<Token>& in, int i, bool inList, bool inSet)
{
    const Token* before = i > 0 ? &in[i - 1] : nullptr;
    const Token* after = i + 1 < in.size() ? &in[i + 1] : nullptr;
    if ((before && before->isOp("||")) || (after && after->isOp("||"))) return false;
    if (after && isComparison(*after)) return !(i >= 2 && in[i - 2].isOp("||"));
    if (before && isComparison(*before)) return !inSet && !(i + 2 < in.size() && in[i + 2].isOp("||"));
    return inList && before && (before->isOp("(") || before->isOp(","));
}

// A text literal of a compound SELECT's list: a varchar value, compared with the other SELECTs'
// values without its case and trailing blanks, as T-SQL compares texts (a literal of its own
// would be the server's text, compared by its characters).
Token listedText(const Token& literal)
{
    return word(QStringLiteral("cast(%1 as %2)").arg(tsql::QuoteString(literal.text), QLatin1String(kVaryingText)), literal.spaceBefore);
}

// The integer value of the expression in[from, to) (its text expr) that CAST to an integer type
// takes: a number truncated toward zero, as T-SQL's CAST does (the server's would round); a
// text only of an integer's digits ('12.5' is an error, as in T-SQL). Only a column's type is
// the server's to tell: any other expression is taken as a number.
QString castToInteger(const QVector<Token>& in, int from, int to, const QString& expr)
{
    const bool column = (to - from == 1 && in[from].isName()) || (to - from == 3 && in[from].isName() && in[from + 1].isOp(".") && in[from + 2].isName());
    if (!column) return QStringLiteral("trunc((%1)::numeric)").arg(expr);
    return QStringLiteral("case when pg_typeof(%1)::text in ('text', 'citext', 'character', 'character varying', 'dpx_varchar') "
                          "then (%1)::text::bigint::numeric else trunc((%1)::numeric) end")
        .arg(expr);
}

// Whether in[from, to), the value of a CAST to a number type, may be a datetime, whose days
// the CAST reads (dpx_num, RunTimeFunctions): any value but a literal, NULL or a mark.
bool mayBeDatetime(const QVector<Token>& in, int from, int to)
{
    const int first = to - from == 2 && in[from].isOp("-") ? from + 1 : from;
    if (to - first != 1) return true;
    const Token& v = in[first];
    return !(v.kind == TokKind::Number || v.kind == TokKind::String || v.isWord("null") || v.text == u'?');
}

// Whether t ends an operand of a comparison that stands before or after it.
bool endsOperand(const Token& t)
{
    if (t.kind == TokKind::Op) return t.isOp(",") || t.isOp(";") || isComparison(t);
    for (const char* k : {"select", "where", "and", "or", "not", "on", "when", "then", "else", "set", "having", "by", "between",
                          "in", "like", "ilike", "is", "from", "case", "end", "as", "union", "intersect", "except", "order", "group"})
        if (t.isWord(k)) return true;
    return false;
}

// The operand that ends before (step -1) or begins after (step 1) the comparison at k: the
// index of its other end, when it joins texts (||, or + where plus) outside parentheses; -1
// otherwise.
int joinedOperand(const QVector<Token>& out, int k, int step, bool plus)
{
    int depth = 0, end = -1;
    bool joins = false;
    for (int j = k + step; j >= 0 && j < out.size(); j += step) {
        const Token& x = out[j];
        if (x.isOp(step < 0 ? ")" : "(")) ++depth;
        else if (x.isOp(step < 0 ? "(" : ")") && depth-- == 0) break;
        else if (depth == 0 && endsOperand(x)) {
            if (x.isWord("case") || x.isWord("end")) return -1;
            break;
        }
        if (depth == 0 && (x.isOp("||") || (plus && x.isOp("+")))) joins = true;
        if (plus && depth == 0 && x.kind == TokKind::Number) return -1;
        end = j;
    }
    return joins ? end : -1;
}

// Whether the operand on the side step of the comparison at k is a text literal alone that is
// no number and no date: a + compared with it joins texts (the server's + of two text columns,
// TextJoinOperators), whatever its operands are.
bool comparedWithText(const QVector<Token>& out, int k, int step)
{
    const int at = k + step, after = at + step;
    if (at < 0 || at >= out.size() || out[at].kind != TokKind::String) return false;
    if (after >= 0 && after < out.size() && !(endsOperand(out[after]) || out[after].isOp(")") || out[after].isOp("("))) return false;
    return !tsql::LooksNumeric(out[at].text) && !tsql::IsDateShaped(out[at].text);
}

// A concatenation compared with a value: T-SQL compares it without its trailing blanks, which
// + keeps (withPaddedJoins, and the + of two text columns) and the server's text would compare.
void withComparedJoinsTrimmed(QVector<Token>& out)
{
    int depth = 0;
    bool assigns = false;   // in an UPDATE's SET list, whose = assign
    for (int k = 0; k < out.size(); ++k) {
        if (out[k].isOp("(")) ++depth;
        else if (out[k].isOp(")")) --depth;
        else if (depth == 0 && (out[k].isWord("set") || out[k].isWord("where") || out[k].isWord("from"))) assigns = out[k].isWord("set");
        if (!isComparison(out[k]) || (assigns && depth == 0)) continue;
        for (const int step : {1, -1}) {
            const bool text = comparedWithText(out, k, -step);
            const int other = joinedOperand(out, k, step, text);
            if (other < 0) continue;
            const int first = std::min(other, k + step), last = std::max(other, k + step);
            Token open, close;
            open.kind = close.kind = TokKind::Op;
            open.text = QStringLiteral("(");
            close.text = QStringLiteral(")");
            // + beside a text literal: dpx_jointrim(a + b, 'text'), which fails as T-SQL's
            // conversion of the text where a + b are numbers (PgNumberTexts.h)
            const Token literal = out[k - step];
            out.insert(last + 1, close);
            if (text) {
                out.insert(last + 1, literal);
                out.insert(last + 1, punctuation(QStringLiteral(",")));
            }
            out.insert(first, open);
            out.insert(first, word(QLatin1String(text ? "dpx_jointrim" : "rtrim"), out[first + 1].spaceBefore));
            out[first + 2].spaceBefore = false;
            if (step < 0) k += text ? 5 : 3;
        }
    }
}

// The type a CAST to money takes (its four decimals; moneyDivisions knows it by the name).
const char* const kMoneyType = "numeric(19,4)";

// The index of the ')' that ends the CAST to char(n) or nchar(n) that begins at k (the word
// CAST); -1 where none does.
int charCastEnd(const QVector<Token>& out, int k)
{
    if (!(k + 1 < out.size() && out[k].isWord("cast") && out[k + 1].isOp("("))) return -1;
    int as = -1, depth = 0;
    for (int j = k + 1; j < out.size(); ++j) {
        if (out[j].isOp("(")) ++depth;
        else if (out[j].isOp(")") && --depth == 0)
            return as > 0 && as + 1 < j && (out[as + 1].isWord("char") || out[as + 1].isWord("character")) ? j : -1;
        else if (depth == 1 && as < 0 && out[j].isWord("as")) as = j;
    }
    return -1;
}

// The CAST of out[from, to] as a text with its padding.
void paddedCast(QVector<Token>& out, int from, int to)
{
    QVector<Token> cast = out.mid(from, to - from + 1);
    const bool spaced = cast[0].spaceBefore;
    cast[0].spaceBefore = false;
    out.remove(from, to - from + 1);
    out.insert(from, word(paddedText(tsql::Render(cast)), spaced));
}

// An nchar column joined to a text (||) keeps its padding, as T-SQL's + keeps it; so does a
// CAST to char(n) or nchar(n).
void withPaddedJoins(QVector<Token>& out)
{
    for (int k = 0; k < out.size(); ++k) {
        if (!out[k].isOp("||")) continue;
        int n = 0;
        if (k + 1 < out.size() && out[k + 1].isName() && !(k + 2 < out.size() && (out[k + 2].isOp("(") || out[k + 2].isOp(".")))) n = 1;
        else if (k + 3 < out.size() && out[k + 1].isName() && out[k + 2].isOp(".") && out[k + 3].isName()
                 && !(k + 4 < out.size() && out[k + 4].isOp("(")))
            n = 3;
        if (n > 0 && !(out[k + 1].kind == TokKind::Word && (out[k + 1].isWord("null") || out[k + 1].isWord("case")))) {
            const QVector<Token> value = textValue(out.mid(k + 1, n), false);
            out.remove(k + 1, n);
            out.insert(k + 1, value[0]);
        }
        if (const int end = charCastEnd(out, k + 1); end > 0) paddedCast(out, k + 1, end);
        if (k > 0 && out[k - 1].isOp(")")) {
            int open = k - 1;
            for (int depth = 0; open >= 0; --open) {
                if (out[open].isOp(")")) ++depth;
                else if (out[open].isOp("(") && --depth == 0) break;
            }
            if (open > 0 && charCastEnd(out, open - 1) == k - 1) {
                paddedCast(out, open - 1, k - 1);
                k = open;   // the || after the cast
                continue;
            }
        }
        const int m = columnBefore(out.mid(0, k));
        if (m > 0) {
            const QVector<Token> value = textValue(out.mid(k - m, m), false);
            out.remove(k - m, m);
            out.insert(k - m, value[0]);
            k -= m - 1;
        }
    }
}

// The index of the '(' of the CAST to money that ends at k; -1 where none does.
int moneyCastBefore(const QVector<Token>& out, int k)
{
    if (k < 2 || !out[k].isOp(")") || !(out[k - 1].kind == TokKind::Word && out[k - 1].text == QLatin1String(kMoneyType))) return -1;
    for (int open = k, depth = 0; open > 0; --open) {
        if (out[open].isOp(")")) ++depth;
        else if (out[open].isOp("(") && --depth == 0) return out[open - 1].isWord("cast") ? open - 1 : -1;
    }
    return -1;
}

// The index of the ')' of the CAST to money that begins at k; -1 where none does.
int moneyCastAfter(const QVector<Token>& out, int k)
{
    if (!(k + 1 < out.size() && out[k].isWord("cast") && out[k + 1].isOp("("))) return -1;
    for (int close = k + 1, depth = 0; close < out.size(); ++close) {
        if (out[close].isOp("(")) ++depth;
        else if (out[close].isOp(")") && --depth == 0) return moneyCastBefore(out, close) == k ? close : -1;
    }
    return -1;
}

// Whether out[k] is a value of one token, a number without decimals or a column, that an
// operator stands next to.
bool plainOperand(const QVector<Token>& out, int k)
{
    if (k < 0 || k >= out.size()) return false;
    const Token& t = out[k];
    if (t.kind == TokKind::Number) return !t.text.contains(u'.') && !t.text.contains(u'e', Qt::CaseInsensitive);
    return (t.kind == TokKind::Word || t.kind == TokKind::Quoted) && !(k + 1 < out.size() && (out[k + 1].isOp("(") || out[k + 1].isOp(".")))
           && !(k > 0 && out[k - 1].isOp("."));
}

// A CAST to money divided by an integer or by money, or an integer divided by it, gives money,
// four decimals, as T-SQL's money divides: its quotient cut there. Where the other operand is a column,
// its type decides (a decimal column divides as decimals).
void moneyDivisions(QVector<Token>& out)
{
    for (int k = 1; k + 1 < out.size(); ++k) {
        if (!out[k].isOp("/")) continue;
        int from = moneyCastBefore(out, k - 1), to = moneyCastAfter(out, k + 1);
        int other = -1;
        if (from >= 0 && to < 0 && plainOperand(out, k + 1)) to = other = k + 1;
        else if (to >= 0 && from < 0 && plainOperand(out, k - 1)) from = other = k - 1;
        if (from < 0 || to < 0 || (from > 0 && (out[from - 1].isOp("*") || out[from - 1].isOp("/") || out[from - 1].isOp("%"))))
            continue;
        QVector<Token> division = out.mid(from, to - from + 1);
        const bool spaced = division[0].spaceBefore;
        division[0].spaceBefore = false;
        const QString d = tsql::Render(division);
        QString money = QStringLiteral("trunc(%1, 4)").arg(d);
        if (other >= 0 && out[other].kind != TokKind::Number)
            money = QStringLiteral("(case when pg_typeof(%1) in ('integer'::regtype, 'smallint'::regtype, 'bigint'::regtype) then %2 else %3 end)")
                        .arg(tsql::Render(out, other, other + 1).trimmed(), money, d);
        out.remove(from, to - from + 1);
        out.insert(from, word(money, spaced));
        k = from;
    }
}

// The index after the pattern of a LIKE that begins at from: its values, names, calls,
// operators and parenthesised or CASE ... END parts, up to the word, comma, comparison or
// unmatched ')' after it.
int likePatternEnd(const QVector<Token>& in, int from)
{
    int depth = 0, cases = 0;
    for (int j = from; j < in.size(); ++j) {
        const Token& x = in[j];
        if (x.isOp("(")) ++depth;
        else if (x.isOp(")") && depth-- == 0) return j;
        else if (depth == 0 && x.isWord("case")) ++cases;
        else if (depth == 0 && cases > 0 && x.isWord("end")) --cases;
        else if (depth == 0 && cases == 0 && j > from
                 && (endsOperand(x) || x.isWord("escape") || x.isWord("join") || x.isWord("inner") || x.isWord("left")
                     || x.isWord("right") || x.isWord("full") || x.isWord("cross") || x.isWord("limit")))
            return j;
    }
    return int(in.size());
}

// The server plans a statement of n conditions joined by AND and OR in time that grows as n
// squared (100,000 in about a second, 1,000,000 in minutes, while a cancel waits): a statement
// of more is refused before it is sent, as the embedded engine refuses it. A text shorter than
// four characters a condition holds fewer.
void refuseTooLarge(const QString& sql)
{
    constexpr int kMaxConditions = 100000;
    if (sql.size() <= qsizetype(kMaxConditions) * 4) return;
    int conditions = 0;
    for (const Token& t : tsql::Tokenize(sql))
        if ((t.isWord("and") || t.isWord("or")) && ++conditions > kMaxConditions) throw EOleException(tsql::StatementTooLargeError());
}

} // namespace

QString DateRangeCheck(const QString& column, bool small)
{
    const QString c = tsql::QuoteAlways(column);
    return QStringLiteral(" constraint %1 check (%2 >= '%3' and %2 < '%4')")
        .arg(tsql::QuoteAlways(QLatin1String(small ? tsql::kSmallDateCheck : tsql::kDateCheck) + column), c,
             small ? QStringLiteral("1900-01-01") : QStringLiteral("1753-01-01"),
             small ? QStringLiteral("2079-06-07") : QStringLiteral("10000-01-01"));
}

QString PgDialect(const QString& sql)
{
    refuseTooLarge(sql);
    if (needsNothing(sql)) return sql;
    const QVector<Token> in = tsql::Tokenize(sql);
    if (in.isEmpty()) return QString();
    if (at(in, 0, "create") && at(in, 1, "trigger")) return QString();
    const bool createTable = at(in, 0, "create") && at(in, 1, "table");
    QVector<Token> out;
    out.reserve(in.size() + 2);
    int depth = 0;
    int catalogueDepth = -1;   // depth of the derived table that reads the object catalogue
    // CREATE TABLE: the table, and each column's declared spelling and text size, kept as
    // column comments (see ColumnComment) because the server folds names to lower case and
    // its case-insensitive text type has no length.
    QString table;
    QStringList comments;
    bool columnStart = false;
    bool ncharColumns = false;
    bool varyingColumns = false;
    int listDepth = -1;   // in the list of values of "c in (...)" at this depth
    int setDepth = -1;    // in the SET list of an UPDATE at this depth
    bool patternCollation = false;   // the next token, a LIKE's pattern, takes the default collation
    bool foldPattern = false;        // the next token, a LIKE's pattern, is matched by dpx_fold
    // A compound SELECT makes its rows distinct by their values: a text of a select list there is
    // a varchar value (listedText).
    const bool compound = std::any_of(in.begin(), in.end(), [](const Token& k) {
        return k.isWord("union") || k.isWord("intersect") || k.isWord("except");
    });
    int patternEnd = -1;             // where the pattern that dpx_fold( was written before ends
    QVector<int> selectLists;   // the depths of the select lists read
    for (int i = 0; i < in.size(); ++i) {
        Token t = in[i];
        if (patternEnd >= 0 && i >= patternEnd) {
            out << punctuation(QStringLiteral(")"));
            patternEnd = -1;
        }
        // A pattern that is not one literal (a column, a value joined to one, a subquery's):
        // matched in its narrow form without case as a literal one is, whatever it holds.
        if (foldPattern && !(t.kind == TokKind::String && likePatternEnd(in, i) == i + 1)) {
            out << word(QStringLiteral("dpx_fold"), t.spaceBefore) << punctuation(QStringLiteral("("));
            t.spaceBefore = false;
            foldPattern = false;
            patternEnd = likePatternEnd(in, i);
        }
        if (compound) {
            if (t.isWord("select")) selectLists << depth;
            else if (!selectLists.isEmpty() && selectLists.last() >= depth
                     && (t.kind == TokKind::Word && (t.isWord("from") || t.isWord("where") || t.isWord("union") || t.isWord("intersect")
                                                     || t.isWord("except") || t.isWord("order") || t.isWord("group"))))
                selectLists.removeLast();
            while (!selectLists.isEmpty() && selectLists.last() > depth) selectLists.removeLast();
            if (t.kind == TokKind::String && !selectLists.isEmpty() && selectLists.last() == depth && i > 0
                && (in[i - 1].isWord("select") || in[i - 1].isWord("distinct") || in[i - 1].isWord("all") || in[i - 1].isOp(","))) {
                out.push_back(listedText(t));
                continue;
            }
        }
        if (!createTable) {
            if (t.isWord("set")) setDepth = depth;
            else if (setDepth == depth && (t.isWord("where") || t.isWord("from"))) setDepth = -1;
            if (t.isWord("in") && i + 2 < in.size() && in[i + 1].isOp("(") && !in[i + 2].isWord("select")) listDepth = depth + 1;
            else if (t.isOp(")") && depth == listDepth) listDepth = -1;
            // A text compared: T-SQL compares it without its trailing blanks.
            if (t.kind == TokKind::String && t.text.endsWith(u' ')
                && comparedText(in, i, depth == listDepth, setDepth == depth))
                while (t.text.endsWith(u' ')) t.text.chop(1);
            // LIKE (and its character classes, REGEXP) matches a column's value as T-SQL does:
            // a varchar's without its trailing blanks, an nchar's with its padding, ignoring
            // case (the nchar collation is not one the server's LIKE takes).
            if (t.isWord("like") || t.isWord("ilike") || t.isWord("regexp")) {
                QVector<Token> negation;
                if (!out.isEmpty() && out.last().isWord("not")) negation << out.takeLast();
                const int start = tsql::OperandStart(out, int(out.size()) - 1);
                if (const int n = columnBefore(out); n > 0 && (start < 0 || start == out.size() - n)) {
                    const QVector<Token> column = out.mid(out.size() - n);
                    out.resize(out.size() - n);
                    // LIKE matches by the column's collation: the value and a literal pattern
                    // in their narrow forms without case (dpx_fold).
                    const bool fold = !t.isWord("regexp");
                    QVector<Token> value = textValue(column, true);
                    if (fold) {
                        value.first().spaceBefore = false;
                        out << word(QStringLiteral("dpx_fold"), column.first().spaceBefore) << punctuation(QStringLiteral("("));
                    }
                    out += value;
                    if (fold) out << punctuation(QStringLiteral(")"));
                    out << word(QStringLiteral("collate \"default\""));
                    if (!t.isWord("regexp")) t.text = QStringLiteral("ilike");
                    foldPattern = fold;
                } else if (start >= 0) {
                    // A computed value: matched by the collation as a column's is, in its
                    // narrow form without case (dpx_fold), without its trailing blanks but
                    // where it is national (likeComputedValue).
                    QVector<Token> value = out.mid(start);
                    out.resize(start);
                    const bool fold = !t.isWord("regexp");
                    QVector<Token> matched = likeComputedValue(value);
                    matched.first().spaceBefore = !fold && value.first().spaceBefore;
                    if (fold) out << word(QStringLiteral("dpx_fold"), value.first().spaceBefore) << punctuation(QStringLiteral("("));
                    out += matched;
                    if (fold) out << punctuation(QStringLiteral(")"));
                    out << word(QStringLiteral("collate \"default\""));
                    if (fold) t.text = QStringLiteral("ilike");
                    foldPattern = fold;
                } else if (!t.isWord("regexp") && i + 1 < in.size() && in[i + 1].kind == TokKind::String && in[i + 1].text.endsWith(u'%')) {
                    // Where the value's end is not found and the pattern ends with %, its
                    // trailing blanks do not count, and the pattern's collation is the one LIKE
                    // takes. Otherwise the server refuses the columns' collation.
                    t.text = QStringLiteral("ilike");
                    patternCollation = true;
                }
                out += negation;
            }
        }
        if (createTable) {
            if (depth == 0 && i >= 2 && t.isName()) table = t.text.toLower();
            if (columnStart && (t.kind == TokKind::Quoted || t.kind == TokKind::Bracketed)) {
                ColumnDecl decl;
                decl.spelling = t.text;
                if (i + 3 < in.size() && in[i + 2].isOp("(") && in[i + 3].kind == TokKind::Number &&
                    (in[i + 1].isWord("varchar") || in[i + 1].isWord("nvarchar") || in[i + 1].isWord("char") ||
                     in[i + 1].isWord("nchar")))
                    decl.size = in[i + 3].text.toInt();
                decl.bit = at(in, i + 1, "bit");
                for (const char* kept : {"tinyint", "money", "smallmoney"})
                    if (at(in, i + 1, kept)) decl.type = QLatin1String(kept);
                const QString comment = ColumnComment(decl);
                if (!comment.isEmpty())
                    comments << QStringLiteral("comment on column %1.%2 is %3")
                                    .arg(tsql::QuoteAlways(table), tsql::QuoteAlways(t.text.toLower()), tsql::QuoteString(comment));
            }
            columnStart = (t.isOp("(") && depth == 0) || (t.isOp(",") && depth == 1);
        }
        // The embedded engine's check of a number column's range: the server's types keep it.
        if (createTable && t.isWord("constraint") && i + 3 < in.size()
            && in[i + 1].text.startsWith(QLatin1String(tsql::kRangeCheck)) && in[i + 2].isWord("check") && in[i + 3].isOp("(")) {
            int close = i + 3;
            for (int d = 0; close < in.size(); ++close) {
                if (in[close].isOp("(")) ++d;
                else if (in[close].isOp(")") && --d == 0) break;
            }
            i = close;
            continue;
        }
        // The length a text column's check counts: the value's, blanks and all, as the
        // embedded engine counts it (the server's char would count it without them).
        if (createTable && t.isWord("length") && i >= 3 && in[i - 1].isOp("(") && in[i - 2].isWord("check")
            && in[i - 3].text.startsWith(QLatin1String(tsql::kLengthCheck)) && i + 3 < in.size() && in[i + 1].isOp("(")
            && in[i + 2].isName() && in[i + 3].isOp(")")) {
            out.push_back(word(QStringLiteral("length(format('%s', %1))").arg(tsql::QuoteAlways(in[i + 2].text.toLower())), false));
            i += 3;
            continue;
        }
        if (t.isOp("(")) ++depth;
        if (t.isOp(")")) {
            out.push_back(t);
            // The server wants a name for every derived table: sysobjects gets its own.
            if (depth == catalogueDepth) {
                catalogueDepth = -1;
                const bool named = i + 1 < in.size() && in[i + 1].isName() &&
                                   !(in[i + 1].kind == TokKind::Word &&
                                     (in[i + 1].isWord("where") || in[i + 1].isWord("order") || in[i + 1].isWord("group") ||
                                      in[i + 1].isWord("inner") || in[i + 1].isWord("left") || in[i + 1].isWord("right") ||
                                      in[i + 1].isWord("join") || in[i + 1].isWord("union") || in[i + 1].isWord("on") ||
                                      in[i + 1].isWord("cross") || in[i + 1].isWord("full") || in[i + 1].isWord("limit")));
                if (!named) out.push_back(word(QStringLiteral("as sysobjects")));
            }
            --depth;
            continue;
        }
        if (t.kind == TokKind::Quoted || t.kind == TokKind::Bracketed) {
            t.kind = TokKind::Quoted;
            t.text = t.text.toLower();
            out.push_back(t);
            continue;
        }
        if (t.kind != TokKind::Word) {
            if (t.kind == TokKind::String && foldPattern) {
                out << word(QStringLiteral("dpx_fold"), t.spaceBefore) << punctuation(QStringLiteral("("));
                t.spaceBefore = false;
                out.push_back(t);
                out << punctuation(QStringLiteral(")"));
            } else {
                out.push_back(t);
            }
            if (t.kind == TokKind::String && patternCollation) out << word(QStringLiteral("collate \"default\""));
            patternCollation = false;
            foldPattern = false;
            continue;
        }
        // dpxci, dpxdate: the types answer; the server's own default collation stays. A text
        // literal marked dpxliteral (two literals compared) is a varchar value, compared by the
        // text columns' collation.
        if (t.isWord("collate") && i + 1 < in.size() && !(in[i + 1].kind == TokKind::Quoted && in[i + 1].text == u"default")) {
            if (in[i + 1].isWord("dpxliteral") && !out.isEmpty() && out.last().kind == TokKind::String) out.last() = listedText(out.last());
            ++i;
            continue;
        }
        if (t.isWord("ifnull")) { t.text = QStringLiteral("coalesce"); out.push_back(t); continue; }
        // LIKE's character classes arrive as REGEXP: the server's ~*, which ignores case as well.
        if (t.isWord("regexp")) {
            const bool negated = !out.isEmpty() && out.last().isWord("not");
            if (negated) out.removeLast();
            Token o;
            o.kind = TokKind::Op;
            o.text = negated ? QStringLiteral("!~*") : QStringLiteral("~*");
            o.spaceBefore = true;
            out.push_back(o);
            continue;
        }
        // CAST of a number to an integer truncates toward zero, as T-SQL's does; the server's
        // would round. A text is read as the server reads it: only an integer's digits ('12.5'
        // is an error, as in T-SQL).
        if (t.isWord("cast") && i + 2 < in.size() && in[i + 1].isOp("(") && !(in[i + 2].kind == TokKind::String && at(in, i + 3, "as"))) {
            int close = i + 1, as = -1;
            for (int d = 0; close < in.size(); ++close) {
                if (in[close].isOp("(")) ++d;
                else if (in[close].isOp(")") && --d == 0) break;
                else if (d == 1 && in[close].isWord("as")) as = close;
            }
            if (as > 0 && as + 1 < close && close < in.size()
                && (at(in, as + 1, "int") || at(in, as + 1, "integer") || at(in, as + 1, "smallint") || at(in, as + 1, "bigint")
                    || at(in, as + 1, "tinyint"))) {
                QString expr = PgDialect(QStringLiteral("select ") + tsql::Render(in, i + 2, as)).mid(7);
                if (mayBeDatetime(in, i + 2, as)) expr = QStringLiteral("dpx_num(%1, 0)").arg(expr);
                const QString type = at(in, as + 1, "tinyint") ? QStringLiteral("smallint") : in[as + 1].text;
                out.push_back(word(QStringLiteral("cast(%1 as %2)").arg(castToInteger(in, i + 2, as, expr), type), t.spaceBefore));
                i = close;
                continue;
            }
            // A datetime cast to another number type: its days (dpx_num).
            if (as > 0 && as + 1 < close && close < in.size() && mayBeDatetime(in, i + 2, as)
                && (at(in, as + 1, "float") || at(in, as + 1, "real") || at(in, as + 1, "decimal") || at(in, as + 1, "numeric")
                    || at(in, as + 1, "money") || at(in, as + 1, "smallmoney"))) {
                const QString expr = PgDialect(QStringLiteral("select ") + tsql::Render(in, i + 2, as)).mid(7);
                out << t << punctuation(QStringLiteral("(")) << word(QStringLiteral("dpx_num(%1)").arg(expr), false);
                ++depth;
                i = as - 1;
                continue;
            }
            // A text column cast to a text type keeps its trailing blanks, as T-SQL's CAST
            // keeps them (the server's char would drop them).
            const int n = as - (i + 2);
            if (as > 0 && as + 1 < close && close < in.size() && (n == 1 || n == 3) && in[i + 2].isName()
                && (n == 1 || (in[i + 3].isOp(".") && in[i + 4].isName()))
                && (at(in, as + 1, "varchar") || at(in, as + 1, "nvarchar") || at(in, as + 1, "text") || at(in, as + 1, "ntext"))) {
                QVector<Token> column = in.mid(i + 2, n);
                for (Token& c : column)
                    if (c.kind == TokKind::Quoted || c.kind == TokKind::Bracketed) {
                        c.kind = TokKind::Quoted;
                        c.text = c.text.toLower();
                    }
                const QString value = textValue(column, false)[0].text;
                const QString type = at(in, as + 1, "nvarchar") ? QStringLiteral("varchar") : at(in, as + 1, "ntext") ? QStringLiteral("text")
                                                                                          : in[as + 1].text;
                out.push_back(word(QStringLiteral("cast(%1 as %2%3)").arg(value, type, tsql::Render(in, as + 2, close)), t.spaceBefore));
                i = close;
                continue;
            }
        }
        // The T-SQL type a CAST names, as the server names it.
        if (!createTable && !out.isEmpty() && out.last().isWord("as")) {
            const char* type = t.isWord("datetime") || t.isWord("smalldatetime") ? "timestamp(3)"
                               : t.isWord("money") || t.isWord("smallmoney")     ? kMoneyType
                               : t.isWord("tinyint")                             ? "smallint"
                               : t.isWord("nvarchar")                            ? "varchar"
                               : t.isWord("nchar")                               ? "char"
                                                                                 : nullptr;
            if (type) {
                out.push_back(word(QLatin1String(type), t.spaceBefore));
                continue;
            }
        }
        if (t.isWord("sqlite_master")) {
            t.text = QStringLiteral("dpx_objects");
            out.push_back(t);
            catalogueDepth = depth;
            continue;
        }
        if (createTable) {
            if (t.isWord("integer") && at(in, i + 1, "primary") && at(in, i + 2, "key") && at(in, i + 3, "autoincrement")) {
                out.push_back(word(QStringLiteral("serial primary key"), t.spaceBefore));
                i += 3;
                continue;
            }
            // Column types: only words (column names arrive quoted).
            QString type;
            int next = i + 1;
            if (t.isWord("varchar") || t.isWord("text")) {
                // Trailing blanks ignored wherever values compare, group or index, as T-SQL's
                // varchar; the value as stored, blanks and all, when read.
                // The collation named: a database of an earlier release has the type in another.
                type = QLatin1String(kVaryingText) + QStringLiteral(" collate ") + QLatin1String(kNcharCollation);
                next = skipArgs(in, i + 1);
                ncharColumns = varyingColumns = true;
            } else if (t.isWord("nvarchar") || t.isWord("ntext")) {
                type = QStringLiteral("bpchar collate ") + QLatin1String(kNcharCollation);
                next = skipArgs(in, i + 1);
                ncharColumns = true;
            } else if (t.isWord("nchar") || t.isWord("char")) {
                // Case-insensitive as every text of the program (kNcharCollation, kCharCollation).
                next = skipArgs(in, i + 1);
                type = QStringLiteral("char") + tsql::Render(in, i + 1, next) + QStringLiteral(" collate ")
                       + QLatin1String(t.isWord("char") ? kCharCollation : kNcharCollation);
                ncharColumns = true;
            } else if (t.isWord("datetime") || t.isWord("smalldatetime")) {
                // The server's timestamp holds years T-SQL's types do not: the column keeps to
                // its type's range (TruncationMessage names the refusal).
                const bool small = t.isWord("smalldatetime");
                type = QStringLiteral("timestamp(3)");
                if (i > 0 && (in[i - 1].kind == TokKind::Quoted || in[i - 1].kind == TokKind::Bracketed))
                    type += DateRangeCheck(in[i - 1].text.toLower(), small);
            } else if (t.isWord("bit")) {
                type = QStringLiteral("smallint");
            } else if (t.isWord("tinyint")) {
                type = QStringLiteral("smallint");
            } else if (t.isWord("money") || t.isWord("smallmoney")) {
                type = QStringLiteral("numeric(18,4)");
            } else if (t.isWord("float")) {
                type = QStringLiteral("double precision");
                next = skipArgs(in, i + 1);
            } else if (t.isWord("image")) {
                type = QStringLiteral("bytea");
            }
            if (!type.isEmpty()) {
                out.push_back(word(type, t.spaceBefore));
                i = next - 1;
                continue;
            }
        }
        out.push_back(t);
    }
    if (patternEnd >= 0) out << punctuation(QStringLiteral(")"));
    if (!createTable) {
        withPaddedCastValues(out);
        withPaddedJoins(out);
        withComparedJoinsTrimmed(out);
        moneyDivisions(out);
    }
    QString text = tsql::Render(out);
    for (const QString& c : comments) text += QStringLiteral("; ") + c;
    // a database made before the collation and the type were: they are made with the first
    // table that needs them
    if (varyingColumns) text = varyingTextType() + QStringLiteral("; ") + text;
    if (ncharColumns) text = collationText() + QStringLiteral("; ") + charCollationText() + QStringLiteral("; ") + text;
    return text;
}

namespace {

// One server-side block that, where the columns that unmended (a query of tab and col) lists
// are left, takes the views down, runs alter for each column (a format of tab and col) and puts
// the views up again, all or nothing; where none is left it only looks.
QString columnMend(const QString& unmended, const QString& alter)
{
    return QStringLiteral(
        "do $mend$ declare c record; v record; names text[] := '{}'; defs text[] := '{}'; "
        "begin "
        "if not exists (%1) then return; end if; "
        "perform set_config('lock_timeout', '2s', true); "
        "%2; %5; %3; "
        // a view that shows such a column keeps the server from changing it: down, then up again
        "for v in select t.relname::text as name, pg_get_viewdef(t.oid) as def from pg_class t "
        "join pg_namespace n on n.oid = t.relnamespace "
        "where n.nspname = 'public' and t.relkind = 'v' and t.relname <> 'dpx_objects' order by t.oid loop "
        "names := names || v.name; defs := defs || rtrim(v.def, E'; \n'); end loop; "
        "for i in reverse coalesce(array_length(names, 1), 0) .. 1 loop "
        "execute format('drop view if exists %I cascade', names[i]); end loop; "
        "for c in %1 loop %4; end loop; "
        "for i in 1 .. coalesce(array_length(names, 1), 0) loop "
        "execute format('create view %I as %s', names[i], defs[i]); end loop; "
        "end $mend$")
        .arg(unmended, collationText(), varyingTextType(), alter, charCollationText());
}

// The columns of the database's tables whose type is which ("a.atttypid = ...").
QString columnsWhere(const QString& which)
{
    return QStringLiteral(
               "select t.relname::text as tab, a.attname::text as col, format_type(a.atttypid, a.atttypmod) as ty "
               "from pg_attribute a join pg_class t on t.oid = a.attrelid join pg_namespace n on n.oid = t.relnamespace "
               "where n.nspname = 'public' and t.relkind = 'r' and a.attnum > 0 and not a.attisdropped and ")
        + which;
}

// The char and varchar columns of the database's tables without the collation (a condition on
// the attribute a). The types are looked up once a statement (a subquery), not once a column.
QString ncharUnmendedColumn()
{
    return QStringLiteral("a.atttypid in ('bpchar'::regtype, (select coalesce(to_regtype('%3'), 'bpchar'::regtype))) "
                          "and a.attcollation not in (select oid from pg_collation where collname in ('%1', '%2'))")
        .arg(QLatin1String(kNcharCollation), QLatin1String(kCharCollation), QLatin1String(kVaryingText));
}
QString ncharUnmended() { return columnsWhere(ncharUnmendedColumn()); }

// The case-insensitive text columns of the database's tables: the type varchar and nvarchar
// columns had before.
QString varyingUnmendedColumn() { return QStringLiteral("a.atttypid = (select to_regtype('citext'))"); }
QString varyingUnmended() { return columnsWhere(varyingUnmendedColumn()); }

} // namespace

QString NcharCollationMend()
{
    return columnMend(ncharUnmended(), QStringLiteral("execute format('alter table %I alter column %I type %s collate %1', c.tab, c.col, c.ty)")
                                           .arg(QLatin1String(kNcharCollation)));
}

QString VaryingTextMend()
{
    // Their length check counted the value's blanks; the new one (added when the database is
    // opened, as for any text column without one) counts them too.
    return columnMend(varyingUnmended(), QStringLiteral("execute format('alter table %I drop constraint if exists %I', c.tab, '%1' || c.col); "
                                               "execute format('alter table %I alter column %I type %2 collate %3 using %I::text', c.tab, c.col, c.col)")
                                    .arg(QLatin1String(tsql::kLengthCheck), QLatin1String(kVaryingText), QLatin1String(kNcharCollation)));
}

QString ColumnComment(const ColumnDecl& decl)
{
    if (decl.size <= 0 && !decl.bit && decl.type.isEmpty() && decl.spelling == decl.spelling.toLower()) return QString();
    QString text = decl.spelling;
    if (decl.size > 0) text += u' ' + QString::number(decl.size);
    if (decl.bit) text += QStringLiteral(" bit");
    if (!decl.type.isEmpty()) text += u' ' + decl.type;
    return text;
}

ColumnDecl ParseColumnComment(const QString& comment)
{
    const QStringList parts = comment.split(u' ', Qt::SkipEmptyParts);
    ColumnDecl decl;
    decl.spelling = parts.value(0);
    for (int i = 1; i < parts.size(); ++i) {
        if (parts[i] == QLatin1String("bit")) decl.bit = true;
        else if (parts[i] == QLatin1String("tinyint") || parts[i] == QLatin1String("money") || parts[i] == QLatin1String("smallmoney"))
            decl.type = parts[i];
        else decl.size = parts[i].toInt();
    }
    return decl;
}

bool WantsRowLock(const QString& tsqlText)
{
    static const QRegularExpression re(QStringLiteral("\\bwith\\s*\\(\\s*(xlock|updlock|tablockx)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(tsqlText).hasMatch();
}

QString TsqlTypes()
{
    return QStringLiteral(
               "do $dpxtypes$ begin "
               "if to_regprocedure('dpx_isnull(anyelement,text,text,integer)') is not null then return; end if; "
               // ISNULL(column, b): the column's type named by the hint's tables (each "name
               // [alias]") and column ("[qualifier.]column"); a text column's size from its comment.
               // The texts read in collation "C", whatever the column's (its collation would be
               // the function's). b is the text of a number literal where number is 1: into an
               // integer type it is cut toward zero; a text is converted as T-SQL converts a text
               // there, a blank one 0, one of a number with decimals T-SQL's conversion error.
               "create function dpx_isnull(a anyelement, b text, hint text, number integer) returns anyelement language plpgsql stable as $i$ "
               "declare r alias for $0; h text collate \"C\" := hint; ref text collate \"C\" := split_part(h, '|', 2); "
               "q text collate \"C\" := ''; col text collate \"C\"; t text collate \"C\"; rel text collate \"C\"; "
               "ty text collate \"C\"; size text collate \"C\"; "
               "begin "
               "if a is not null or b is null then return a; end if; "
               "col := lower(regexp_replace(ref, '^.*[.]', '')); "
               "if position('.' in ref) > 0 then q := lower(split_part(ref, '.', 1)); end if; "
               "foreach t in array string_to_array(split_part(h, '|', 1), ',') loop "
               "rel := lower(regexp_replace(split_part(t, ' ', 1), '^.*[.]', '')); "
               "continue when q <> '' and q <> lower(coalesce(nullif(split_part(t, ' ', 2), ''), rel)); "
               "select format_type(x.atttypid, x.atttypmod), substring(col_description(x.attrelid, x.attnum) from ' ([0-9]+)') "
               "into ty, size from pg_attribute x "
               "where x.attrelid = to_regclass(quote_ident(rel)) and x.attname = col and x.attnum > 0 and not x.attisdropped; "
               "exit when ty is not null; "
               "end loop; "
               "if ty ~ '^(integer|smallint|bigint)' and number = 0 and b ~ '^\\s*$' then r := 0; "
               "elsif ty ~ '^(integer|smallint|bigint)' and number = 0 then execute format('select cast(%L as %s)', b, ty) into r; "
               "elsif ty ~ '^(integer|smallint|bigint)' then execute format('select trunc(%L::numeric)', b) into r; "
               "elsif ty ~ '^(numeric|character[(])' then execute format('select cast(%L as %s)', b, ty) into r; "
               "elsif size is not null then r := left(b, size::int); "
               "else r := b; "
               "end if; "
               "return r; "
               "end $i$; "
               "end $dpxtypes$");
}

QString LikeFoldFunction()
{
    // dpx_fold(t): t as LIKE matches it by the text columns' collation (rtl::LikeFolded): the
    // narrow forms of full-width characters, then without case as the collator's locale has it.
    QString from, to;
    for (char32_t c = 0x3000; c <= 0xFFEE; c = c == 0x3000 ? 0xFF01 : c + 1) {
        const char32_t narrow = rtl::WidthFolded(c);
        if (narrow == c) continue;
        from += QString::fromUcs4(&c, 1);
        to += QString::fromUcs4(&narrow, 1);
    }
    return QStringLiteral("do $dpxfold$ begin if to_regprocedure('dpx_fold(text)') is null then "
                          "create function dpx_fold(text) returns text language sql immutable parallel safe as "
                          "$f$ select lower(translate($1, %1, %2) collate \"und-x-icu\") $f$; end if; end $dpxfold$")
        .arg(tsql::QuoteString(from), tsql::QuoteString(to));
}

QString TextJoinOperators()
{
    // T-SQL's + of two texts: the server has none for its text types (the char of nchar and
    // nvarchar columns, and the varchar type over it; text, of what a function gives; citext
    // of an earlier release's columns reads as text). One for each pair of char and text, so
    // that every mix finds exactly one; a literal with a column takes the column's. The values
    // are read as T-SQL's + reads them, a char's padding and a varchar's stored blanks kept
    // (concat reads them by their output, not by the cast to text that drops them); NULL where
    // either is. The result is text, in the collation of its operands, as || gives it.
    return QStringLiteral(
        "do $dpxjoin$ declare a text; b text; conv text; i integer; "
        "ops text[] := array['+', '-', '*', '/', '%', '=', '<>', '<', '>', '<=', '>=']; "
        "names text[] := array['add', 'sub', 'mul', 'div', 'mod', 'eq', 'ne', 'lt', 'gt', 'le', 'ge']; begin "
        "foreach a in array array['bpchar', 'text'] loop foreach b in array array['bpchar', 'text'] loop "
        "continue when to_regoperator(format('+(%s,%s)', a, b)) is not null; "
        "execute format('create or replace function dpx_join(%s, %s) returns text language sql stable parallel safe as "
        "$j$ select case when $1 is null or $2 is null then null else concat($1, $2) end $j$', a, b); "
        "execute format('create operator + (leftarg = %s, rightarg = %s, function = dpx_join)', a, b); "
        "end loop; end loop; "
        // A text beside a number in + - * / % or a comparison: converted to the number's type,
        // as T-SQL converts it, for the rows where it is read (to an integer type a blank text is
        // 0, one with decimals the conversion's error; to a float a blank text 0). % of a float
        // is T-SQL's error, which the server has no operator for either.
        "foreach a in array array['bpchar', 'text'] loop "
        "foreach b in array array['smallint', 'integer', 'bigint', 'numeric', 'double precision'] loop "
        "conv := case when b = 'numeric' then 'cast(cast(%s as text) as numeric)' "
        "else format('cast(case when btrim(cast(%%1$s as text)) = '''' then ''0'' else cast(%%1$s as text) end as %s)', b) end; "
        "for i in 1..11 loop "
        "continue when to_regoperator(format('%s(%s,%s)', ops[i], a, b)) is not null or (i = 5 and b = 'double precision'); "
        "execute format('create or replace function dpx_mixed%s(%s, %s) returns %s language sql immutable parallel safe as "
        "$m$ select %s %s $2 $m$', names[i], a, b, case when i <= 5 then b else 'boolean' end, format(conv, '$1'), ops[i]); "
        "execute format('create operator %s (leftarg = %s, rightarg = %s, function = dpx_mixed%s)', ops[i], a, b, names[i]); "
        "execute format('create or replace function dpx_mixed%s(%s, %s) returns %s language sql immutable parallel safe as "
        "$m$ select $1 %s %s $m$', names[i], b, a, case when i <= 5 then b else 'boolean' end, ops[i], format(conv, '$2')); "
        "execute format('create operator %s (leftarg = %s, rightarg = %s, function = dpx_mixed%s)', ops[i], b, a, names[i]); "
        "end loop; "
        // ... and in a division that reads a column (dpx_coldiv, RunTimeFunctions)
        "continue when b = 'smallint' or to_regprocedure('dpx_coldiv(integer,integer,integer)') is null "
        "or to_regprocedure(format('dpx_coldiv(%s,%s,integer)', a, b)) is not null; "
        "execute format('create function dpx_coldiv(%s, %s, integer) returns %s language sql immutable parallel safe as "
        "$m$ select dpx_coldiv(%s, $2, $3) $m$', a, b, b, format(conv, '$1')); "
        "execute format('create function dpx_coldiv(%s, %s, integer) returns %s language sql immutable parallel safe as "
        "$m$ select dpx_coldiv($1, %s, $3) $m$', b, a, b, format(conv, '$2')); "
        "end loop; end loop; "
        "end $dpxjoin$");
}

namespace {

// datediff counts the boundaries of the unit crossed between the two instants, weeks beginning on
// Sunday, as T-SQL counts them; it reads the unit by its full name (the translation names it
// so). Its instants' differences are the server's intervals, whatever a session's - of two
// timestamps gives (the program's: a timestamp, RunTimeFunctions).
QString dateDiffFunction()
{
    return QStringLiteral("create or replace function datediff(text, timestamp, timestamp) returns integer language sql immutable as $$ "
                          "select case lower($1) "
                          "when 'day' then ($3::date - $2::date) "
                          "when 'week' then (date_trunc('week', $3 + interval '1 day')::date - date_trunc('week', $2 + interval '1 day')::date) / 7 "
                          "when 'month' then ((extract(year from $3) - extract(year from $2)) * 12 + extract(month from $3) - extract(month from $2))::integer "
                          "when 'quarter' then ((extract(year from $3) - extract(year from $2)) * 4 + extract(quarter from $3) - extract(quarter from $2))::integer "
                          "when 'year' then (extract(year from $3) - extract(year from $2))::integer "
                          "when 'hour' then (extract(epoch from date_trunc('hour', $3) operator(pg_catalog.-) date_trunc('hour', $2)) / 3600)::integer "
                          "when 'minute' then (extract(epoch from date_trunc('minute', $3) operator(pg_catalog.-) date_trunc('minute', $2)) / 60)::integer "
                          "when 'second' then (extract(epoch from date_trunc('second', $3) operator(pg_catalog.-) date_trunc('second', $2)))::integer "
                          "when 'millisecond' then round(extract(epoch from date_trunc('milliseconds', $3) operator(pg_catalog.-) date_trunc('milliseconds', $2)) * 1000)::integer "
                          "end $$");
}

} // namespace

QString RunTimeFunctions()
{
    // dpx_tonumber(v, type): the text v as a number of the T-SQL type, read while the statement
    // runs (a CASE value converted only where it is taken; a CAST of the literal would be read
    // while the statement is planned). A text that is no number fails as the CAST fails.
    // dpx_sumint(sum): T-SQL's type of a SUM (tsql/IntSums.h): the server's SUM of int and
    // smallint values is a bigint, T-SQL's an int, past whose range it fails as T-SQL's does
    // (the cast's int84); any other sum as it is.
    // dpx_columntype(hint): the declared type of the one column a hint names (tables "name
    // [alias]", "|", "[qualifier.]column"), as dpx_isnull finds it; dpx_keeptype(v, hint): ROUND
    // of a column keeps the column's type (tsql/ShownTypes.h): v, or T-SQL's overflow where the
    // type cannot hold it (an int or smallint column's ROUND is an int).
    // dpx_astype(columns, text, hint): a text among columns in a CASE or COALESCE, converted to
    // the type the server gives the columns (of the first argument, never read) as T-SQL converts
    // it: a blank text 0 or 1900-01-01, a decimal to the scale of the hint's decimal column.
    // dpx_isnull(a, b, hint): ISNULL(column, value) of any value b, converted to the column's
    // type as dpx_isnull(a, text, hint, number) converts a literal (a number into an integer
    // column cut toward zero).
    // A minus sign before a text or a timestamp (-v of a varchar column): T-SQL's refusal, by its
    // own state (kSignOfValueState), where the server has no such operator (the sign of a text
    // of no type of its own is refused before the statement goes).
    // dpx_recursion(level, limit): the level after level of a recursive common table expression,
    // or its end at T-SQL's limit of levels (0: none), by its own state (the engine's message).
    // dpx_keepwhole(v, whole): ROUND of a value of columns keeps its type (WithRoundTypes): v, or
    // T-SQL's overflow where it has more whole digits than the type holds. dpx_coldiv(a, b,
    // scale): T-SQL's quotient of a division whose operand reads a column (WithDecimalDivisions),
    // cut at the scale (the dividend given a decimal more first); integers and floats divide as
    // they are, and so do decimals where the scale is null; scale -1: a division of integers
    // (the server's FLOOR, CEILING, ROUND or SIGN of one is a float or a decimal), cut toward zero. The engine writes whole and scale in
    // the statement, found from the columns' declared types (PgTypedDivisions.h); a set made by
    // an earlier release keeps the functions that found them on the server, which its views may
    // still call.
    // dpx_cut(v): a computed value written into an integer column as T-SQL converts it there
    // (PgWriteTypes.h): a number cut toward zero (the server's conversion rounds it), a text
    // that is a whole number that number, a blank text 0, any other text the conversion error.
    // round(v, places) of a float: T-SQL's rounded float (the server rounds only a numeric
    // that way); of an integer type the server's numeric as before, which an overload for the
    // float would otherwise take.
    // A datetime plus or less a number: as many days later or earlier (a fraction of a day as
    // time), as T-SQL adds them; the server's timestamp adds only an interval.
    // A datetime less a datetime: T-SQL's datetime as far from 1900-01-01 (the server's is an
    // interval). The operator is public's, which the program's sessions look in before the
    // server's own (PgEngine); datediff, which counts by the server's intervals, is made again
    // in a set that had it before. dpx_num(v): the value a CAST to a number type reads, a
    // datetime as its days since 1900-01-01 with the time as their fraction (with 0 after it,
    // for an integer type, rounded to whole days as T-SQL's CAST rounds a datetime), a date
    // T-SQL's conversion error of its text (a date is no number to its CAST); any other value as
    // it is.
    return QStringLiteral("do $dpxrun$ begin ") + NumberTextFunctions() + QStringLiteral(
        "if to_regoperator('public.-(timestamp,timestamp)') is null then "
        "create or replace function public.dpx_dtless(timestamp, timestamp) returns timestamp language sql immutable parallel safe "
        "as $d$ select timestamp '1900-01-01' + ($1 operator(pg_catalog.-) $2) $d$; "
        "create operator public.- (leftarg = timestamp, rightarg = timestamp, function = public.dpx_dtless); "
        "create or replace function public.dpx_num(anyelement) returns anyelement language sql immutable parallel safe as 'select $1'; "
        "create or replace function public.dpx_num(timestamp) returns double precision language sql immutable parallel safe "
        "as $d$ select extract(epoch from $1 operator(pg_catalog.-) timestamp '1900-01-01')::double precision / 86400 $d$; "
        "create or replace function public.dpx_num(anyelement, integer) returns anyelement language sql immutable parallel safe as 'select $1'; "
        "create or replace function public.dpx_num(timestamp, integer) returns numeric language sql immutable parallel safe "
        "as $d$ select round(extract(epoch from $1 operator(pg_catalog.-) timestamp '1900-01-01') / 86400) $d$; "
        "create or replace function public.dpx_num(date) returns numeric language sql immutable parallel safe as 'select $1::text::numeric'; "
        "create or replace function public.dpx_num(date, integer) returns numeric language sql immutable parallel safe as 'select $1::text::numeric'; "
        "execute ") + tsql::QuoteString(dateDiffFunction()) + QStringLiteral("; "
        "end if; "
        "if to_regoperator('+(timestamp,numeric)') is null then "
        "create function dpx_days(timestamp, numeric) returns timestamp language sql immutable parallel safe "
        "as $d$ select $1 + $2 * interval '1 day' $d$; "
        "create function dpx_days(timestamp, double precision) returns timestamp language sql immutable parallel safe "
        "as $d$ select $1 + $2 * interval '1 day' $d$; "
        "create function dpx_days(numeric, timestamp) returns timestamp language sql immutable parallel safe "
        "as $d$ select $2 + $1 * interval '1 day' $d$; "
        "create function dpx_days(double precision, timestamp) returns timestamp language sql immutable parallel safe "
        "as $d$ select $2 + $1 * interval '1 day' $d$; "
        "create function dpx_daysless(timestamp, numeric) returns timestamp language sql immutable parallel safe "
        "as $d$ select $1 - $2 * interval '1 day' $d$; "
        "create function dpx_daysless(timestamp, double precision) returns timestamp language sql immutable parallel safe "
        "as $d$ select $1 - $2 * interval '1 day' $d$; "
        "create operator + (leftarg = timestamp, rightarg = numeric, function = dpx_days); "
        "create operator + (leftarg = timestamp, rightarg = double precision, function = dpx_days); "
        "create operator + (leftarg = numeric, rightarg = timestamp, function = dpx_days); "
        "create operator + (leftarg = double precision, rightarg = timestamp, function = dpx_days); "
        "create operator - (leftarg = timestamp, rightarg = numeric, function = dpx_daysless); "
        "create operator - (leftarg = timestamp, rightarg = double precision, function = dpx_daysless); "
        "end if; "
        "if to_regprocedure('round(double precision,integer)') is null then "
        "create function public.round(double precision, integer) returns double precision language sql immutable parallel safe "
        "as 'select pg_catalog.round($1::numeric, $2)::double precision'; "
        "create function public.round(integer, integer) returns numeric language sql immutable parallel safe "
        "as 'select pg_catalog.round($1::numeric, $2)'; "
        "create function public.round(bigint, integer) returns numeric language sql immutable parallel safe "
        "as 'select pg_catalog.round($1::numeric, $2)'; "
        "create function public.round(smallint, integer) returns numeric language sql immutable parallel safe "
        "as 'select pg_catalog.round($1::numeric, $2)'; "
        "end if; "
        "if to_regprocedure('dpx_cut(text)') is null then "
        "create function dpx_cut(smallint) returns smallint language sql immutable parallel safe as 'select $1'; "
        "create function dpx_cut(integer) returns integer language sql immutable parallel safe as 'select $1'; "
        "create function dpx_cut(bigint) returns bigint language sql immutable parallel safe as 'select $1'; "
        "create function dpx_cut(numeric) returns numeric language sql immutable parallel safe as 'select trunc($1)'; "
        "create function dpx_cut(double precision) returns double precision language sql immutable parallel safe "
        "as 'select trunc($1)'; "
        "create function dpx_cut(text) returns bigint language sql immutable parallel safe "
        "as $c$ select case when btrim($1) = '' then 0::bigint else $1::bigint end $c$; "
        "end if; "
        "if to_regprocedure('dpx_tonumber(text,text)') is null then "
        "create function dpx_tonumber(v text, ty text) returns numeric language plpgsql stable as $n$ "
        "declare r numeric; begin execute format('select cast(cast(%L as %s) as numeric)', v, ty) into r; return r; end $n$; "
        "end if; "
        "if to_regprocedure('dpx_sumint(bigint)') is null then "
        "create function dpx_sumint(bigint) returns integer language sql immutable parallel safe as 'select $1::integer'; "
        "end if; "
        "if to_regprocedure('dpx_sumint(anyelement)') is null then "
        "create function dpx_sumint(anyelement) returns anyelement language sql immutable parallel safe as 'select $1'; "
        "end if; "
        "if to_regprocedure('dpx_columntype(text)') is null then "
        "create function dpx_columntype(hint text) returns text language plpgsql stable as $c$ "
        "declare h text collate \"C\" := hint; ref text collate \"C\" := split_part(h, '|', 2); "
        "q text collate \"C\" := ''; col text collate \"C\"; t text collate \"C\"; rel text collate \"C\"; ty text; "
        "begin "
        "col := lower(regexp_replace(ref, '^.*[.]', '')); "
        "if position('.' in ref) > 0 then q := lower(split_part(ref, '.', 1)); end if; "
        "foreach t in array string_to_array(split_part(h, '|', 1), ',') loop "
        "rel := lower(regexp_replace(split_part(t, ' ', 1), '^.*[.]', '')); "
        "continue when q <> '' and q <> lower(coalesce(nullif(split_part(t, ' ', 2), ''), rel)); "
        "select format_type(x.atttypid, x.atttypmod) into ty from pg_attribute x "
        "where x.attrelid = to_regclass(quote_ident(rel)) and x.attname = col and x.attnum > 0 and not x.attisdropped; "
        "exit when ty is not null; "
        "end loop; "
        "return ty; "
        "end $c$; "
        "end if; "
        "if to_regprocedure('dpx_keeptype(anyelement,text)') is null then "
        "create function dpx_keeptype(v anyelement, hint text) returns anyelement language plpgsql stable as $k$ "
        "declare ty text; "
        "begin "
        "if v is null then return v; end if; "
        "ty := dpx_columntype(hint); "
        "if ty ~ '^(integer|smallint)' then perform v::numeric::integer; "
        "elsif ty ~ '^numeric[(]' then execute format('select cast($1 as %s)', ty) using v; "
        "end if; "
        "return v; "
        "end $k$; "
        "end if; "
        "if to_regprocedure('dpx_astype(anyelement,text,text)') is null then "
        "create function dpx_astype(a anyelement, b text, hint text) returns anyelement language plpgsql stable as $a$ "
        "declare r alias for $0; ty text collate \"C\" := pg_typeof(a)::text; ref text collate \"C\"; nt text collate \"C\"; "
        "begin "
        "if b is null then return null; end if; "
        "if btrim(b) = '' and ty in ('integer', 'smallint', 'bigint', 'double precision', 'real') then r := 0; return r; end if; "
        "if btrim(b) = '' and ty like 'timestamp%' then r := '1900-01-01'; return r; end if; "
        "if ty = 'numeric' then "
        "foreach ref in array string_to_array(split_part(hint, '|', 2), ',') loop "
        "nt := dpx_columntype(split_part(hint, '|', 1) || '|' || ref); "
        "exit when nt like 'numeric(%'; "
        "nt := null; "
        "end loop; "
        "ty := coalesce(nt, ty); "
        "elsif ty not in ('integer', 'smallint', 'bigint', 'double precision', 'real') and ty not like 'timestamp%' then "
        "r := b; return r; "
        "end if; "
        "execute format('select cast(%L as %s)', b, ty) into r; "
        "return r; "
        "end $a$; "
        "end if; "
        "if to_regprocedure('dpx_isnull(anyelement,anycompatible,text)') is null then "
        "create function dpx_isnull(a anyelement, b anycompatible, hint text) returns anyelement language plpgsql stable as $v$ "
        "declare r alias for $0; "
        "number boolean := pg_typeof(b) in ('smallint'::regtype, 'integer'::regtype, 'bigint'::regtype, 'numeric'::regtype, "
        "'real'::regtype, 'double precision'::regtype); "
        "begin "
        "if a is not null or b is null then return a; end if; "
        "if number and pg_typeof(a) in ('smallint'::regtype, 'integer'::regtype, 'bigint'::regtype) then "
        "r := trunc(b::numeric); return r; end if; "
        "return dpx_isnull(a, b::text collate \"C\", hint, number::integer); "
        "end $v$; "
        "end if; "
        "if to_regprocedure('dpx_keepwhole(numeric,integer)') is null then "
        "create or replace function dpx_keepwhole(v numeric, whole integer) returns numeric language plpgsql immutable as $k$ "
        "begin "
        "if v is not null and whole > 0 and abs(trunc(v)) >= 10::numeric ^ whole then "
        "raise exception using errcode = '22003', message = 'numeric field overflow'; "
        "end if; "
        "return v; "
        "end $k$; "
        "end if; "
        "if not exists (select 1 from pg_proc where proname = 'dpx_coldiv' and prosrc like '%= -1%') then "
        "create or replace function dpx_coldiv(integer, integer, integer) returns integer language sql immutable parallel safe "
        "as 'select $1 / $2'; "
        "create or replace function dpx_coldiv(bigint, bigint, integer) returns bigint language sql immutable parallel safe "
        "as 'select $1 / $2'; "
        "create or replace function dpx_coldiv(double precision, double precision, integer) returns double precision "
        "language sql immutable parallel safe as 'select case when $3 = -1 then trunc($1 / $2) else $1 / $2 end'; "
        "create or replace function dpx_coldiv(numeric, numeric, integer) returns numeric language sql immutable parallel safe "
        "as 'select case when $3 is null then $1 / $2 when $3 = -1 then trunc($1 / $2) "
        "else trunc(round($1, greatest($3 + 1, scale($1))) / $2, $3) end'; "
        "end if; "
        "if to_regoperator('-(none,text)') is null then "
        "declare ty text; begin "
        "foreach ty in array array['text', 'bpchar', 'timestamp', 'citext'] loop "
        "continue when to_regtype(ty) is null; "
        "execute format('create function dpx_negative(%s) returns %s language plpgsql stable strict as "
        "$s$ begin raise exception using errcode = ''%2'', message = ''-''; end $s$', ty, ty); "
        "execute format('create operator - (rightarg = %s, function = dpx_negative)', ty); "
        "end loop; "
        "end; "
        "end if; "
        "if to_regprocedure('dpx_recursion(integer,integer)') is null then "
        "create function dpx_recursion(level integer, lim integer) returns integer language plpgsql stable as $r$ "
        "begin if lim > 0 and level >= lim then "
        "raise exception using errcode = '%1', message = lim::text; end if; "
        "return level + 1; end $r$; "
        "end if; "
        "end $dpxrun$")
        .arg(QLatin1String(kRecursionLimitState), QLatin1String(kSignOfValueState));
}

QString OpeningWork()
{
    // One row, one column a piece of work; each true where the database needs it. The operators
    // are those TextJoinOperators makes.
    QStringList joins;
    for (const char* a : {"bpchar", "text"})
        for (const char* b : {"bpchar", "text"})
            joins << QStringLiteral("to_regoperator('+(%1,%2)') is null").arg(QLatin1String(a), QLatin1String(b));
    // ... and those of a text beside a number (the last it makes)
    joins << QStringLiteral("to_regoperator('>=(double precision,text)') is null")
          << QStringLiteral("to_regprocedure('dpx_coldiv(double precision,text,integer)') is null");
    // RunTimeFunctions: where any of its functions is missing.
    QStringList runTime;
    for (const char* f : {"dpx_tonumber(text,text)", "dpx_sumint(bigint)", "dpx_sumint(anyelement)", "dpx_columntype(text)",
                          "dpx_keeptype(anyelement,text)", "dpx_recursion(integer,integer)", "dpx_astype(anyelement,text,text)",
                          "dpx_cut(text)", "dpx_isnull(anyelement,anycompatible,text)", "dpx_keepwhole(numeric,integer)",
                          "dpx_textsource(text,text)", "round(double precision,integer)"})
        runTime << QStringLiteral("to_regprocedure('%1') is null").arg(QLatin1String(f));
    // The columns are looked at in one pass over the tables' columns: at the start of every
    // session this is most of what the session's server process does first.
    // dpx_coldiv of an earlier release divides integers given as floats or decimals as they are
    runTime << QStringLiteral("not exists (select 1 from pg_proc where proname = 'dpx_coldiv' and prosrc like '%= -1%')");
    runTime << QStringLiteral("to_regoperator('+(timestamp,numeric)') is null");
    runTime << QStringLiteral("to_regoperator('public.-(timestamp,timestamp)') is null");
    runTime << QStringLiteral("to_regoperator('-(none,text)') is null");
    return QStringLiteral("select coalesce(bool_or(%1), false), coalesce(bool_or(%2), false), "
                          "to_regprocedure('dpx_isnull(anyelement,text,text,integer)') is null, "
                          "to_regprocedure('dpx_fold(text)') is null, %3, %4 "
                          "from pg_class t join pg_attribute a on a.attrelid = t.oid and a.attnum > 0 and not a.attisdropped "
                          "where t.relnamespace = 'public'::regnamespace and t.relkind = 'r'")
        .arg(ncharUnmendedColumn(), varyingUnmendedColumn(), joins.join(QStringLiteral(" or ")), runTime.join(QStringLiteral(" or ")));
}

QStringList DatabaseSetup()
{
    return {
        TsqlTypes(),
        RunTimeFunctions(),
        LikeFoldFunction(),
        TextJoinOperators(),
        QStringLiteral("create extension if not exists citext"),
        collationText(),
        charCollationText(),
        varyingTextType(),
        // the object catalogue behind sysobjects, with each object's definition
        QStringLiteral("create or replace view dpx_objects as select "
                       "case c.relkind when 'v' then 'view' when 'i' then 'index' else 'table' end::text as type, "
                       "c.relname::text as name, "
                       "case c.relkind when 'v' then pg_get_viewdef(c.oid) when 'i' then pg_get_indexdef(c.oid) else "
                       "(select string_agg(coalesce(nullif(split_part(col_description(a.attrelid, a.attnum), ' ', 1), ''), a.attname::text) "
                       "|| ' ' || format_type(a.atttypid, a.atttypmod) || "
                       "case when a.attnotnull then ' not null' else '' end, ', ' order by a.attnum) "
                       "from pg_catalog.pg_attribute a where a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped) "
                       "end::text as sql "
                       "from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                       "where n.nspname = 'public' and c.relkind in ('r', 'v', 'p', 'i') and c.relname <> 'dpx_objects'"),
        QStringLiteral("create or replace function object_id(text) returns text language sql immutable "
                       "as $$ select lower(regexp_replace(replace(replace($1, '[', ''), ']', ''), '^.*\\.', '')) $$"),
        QStringLiteral("create or replace function getdate() returns timestamp language sql stable "
                       "as 'select localtimestamp(3)'"),
        // dateadd reads the unit by its full name (the translation names it so)
        dateDiffFunction(),
        QStringLiteral("create or replace function dateadd(text, integer, timestamp) returns timestamp language sql immutable as $$ "
                       "select case lower($1) "
                       "when 'day' then $3 + $2 * interval '1 day' "
                       "when 'week' then $3 + $2 * interval '7 days' "
                       "when 'month' then $3 + $2 * interval '1 month' "
                       "when 'quarter' then $3 + $2 * interval '3 months' "
                       "when 'year' then $3 + $2 * interval '1 year' "
                       "when 'hour' then $3 + $2 * interval '1 hour' "
                       "when 'minute' then $3 + $2 * interval '1 minute' "
                       "when 'second' then $3 + $2 * interval '1 second' "
                       "when 'millisecond' then $3 + $2 * interval '1 millisecond' "
                       "end $$"),
    };
}

} // namespace pgdb
