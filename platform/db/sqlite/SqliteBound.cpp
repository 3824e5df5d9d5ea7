// Statements with their values apart (DbBoundStatements::ExecuteBound) on the embedded engine. The text
// with the values written in would be lifted into this text and these values again (its shape),
// so the values go to the prepared statement of the text as they are; whether the written text
// runs as it stands (no translation) depends on the text and on what the plain check reads of
// each value, which is found once for every kind of values and remembered. A statement whose
// written text the translation would read runs as that text.
#include "SqliteEngine.h"
#include "SqliteShape.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/SqlLexer.h"
#include "platform/rtl/Format.h"
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace sqlitedb {

namespace {

// The statement texts remembered at most, and the kinds of values remembered for each.
constexpr qsizetype kBoundTexts = 256;
constexpr qsizetype kFormsPerText = 32;

// tsql with a blank after each "?" outside its strings that a word follows at once ("cost=?where").
// The value written there ends before the word all the same (a number or a string glued to a
// word ends before it, SqlLexer), so the statement is the same; written without the blank it is
// no plain statement and would take the translation every time.
QString unglued(const QString& tsql)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < tsql.size(); ++i) {
        const QChar c = tsql[i];
        if (c == u'\'') quoted = !quoted;
        if (c == u'?' && !quoted && i + 1 < tsql.size() && tsql::IsWordChar(tsql[i + 1])) {
            if (out.isEmpty()) out = tsql.left(i);
            out += c;
            out += u' ';
            continue;
        }
        if (!out.isEmpty()) out += c;
    }
    return out.isEmpty() ? tsql : out;
}

// Whether a and b are the same tokens, whatever stands between them.
bool sameTokens(const QString& a, const QString& b)
{
    tsql::SqlLexer x(a), y(b);
    for (;;) {
        const tsql::SqlToken s = x.next(), t = y.next();
        if (s.kind != t.kind || x.text(s) != y.text(t)) return false;
        if (s.kind == tsql::SqlKind::End || s.kind == tsql::SqlKind::Unclosed) return true;
    }
}

// A number's kind for the plain check: its sign (a minus the shape lifts with the number).
char numberKind(const ShapeValue& v)
{
    return (v.kind == ShapeValue::Integer ? v.i < 0 : std::signbit(v.d)) ? '-' : '+';
}

bool sameValue(const ShapeValue& a, const ShapeValue& b)
{
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case ShapeValue::Integer: return a.i == b.i;
    case ShapeValue::Real: return a.d == b.d || (a.d != a.d && b.d != b.d);
    case ShapeValue::Text: return a.text == b.text;
    }
    return false;
}

} // namespace

bool SqliteEngine::boundShape(const QString& tsql, const QVector<Variant>& values, StatementShape& shape)
{
    auto it = m_boundForms.find(tsql);
    if (it == m_boundForms.end()) {
        if (m_boundForms.size() >= kBoundTexts) m_boundForms.clear();
        it = m_boundForms.insert(tsql, BoundText{unglued(tsql), {}});
    }
    const QString text = it->text;
    QVarLengthArray<char, 32> kinds(values.size());
    qsizetype chars = 0;
    for (const Variant& v : values)
        if (v.Type() == VarType::String) chars += v.AsStringView().size();
    shape.text = text;
    shape.values.resize(values.size());
    shape.storage.resize(3 * chars);
    qsizetype stored = 0;
    for (qsizetype k = 0; k < values.size(); ++k) {
        const Variant& v = values[k];
        ShapeValue& s = shape.values[k];
        switch (v.Type()) {
        case VarType::Integer:
            s.kind = ShapeValue::Integer;
            s.i = v.AsIntRaw();
            kinds[k] = numberKind(s);
            break;
        case VarType::Double: {
            // The number the text would give: the value as written, read again.
            char16_t digits[kFloatChars];
            const int n = FloatToChars(v.AsDoubleRaw(), digits);
            if (!ShapeNumber(QStringView(digits, n), s)) return false;
            kinds[k] = numberKind(s);
            break;
        }
        case VarType::String: {
            const QStringView value = v.AsStringView();
            // A class of LIKE or a NUL: the translation reads the text, or the shape keeps it.
            if (std::any_of(value.begin(), value.end(), [](QChar c) { return c == u'[' || c.unicode() == 0; })) return false;
            s.kind = ShapeValue::Text;
            s.text = ShapeText(shape, stored, value);
            kinds[k] = char('a' | (tsql::IsDateShaped(value) ? 1 : 0) | (tsql::LooksNumeric(value) ? 0 : 2)
                            | (value.endsWith(u'%') ? 4 : 0));
            break;
        }
        default: return false;
        }
    }
    const QByteArrayView kind(kinds.constData(), kinds.size());
    for (const BoundForm& f : std::as_const(it->forms))
        if (QByteArrayView(f.kinds) == kind) return f.plain;
    // First met with values of these kinds: the written text must run as it stands and lift
    // exactly these values back into this text; where a blank was put after a value, the
    // statement as the caller wrote it must be the same tokens.
    bool plain = false;
    const QString writtenText = BoundStatementText(text, values);
    const StatementShape written = ShapeOfPlain(writtenText, plain);
    plain = plain && written.text == text && written.values.size() == shape.values.size();
    for (qsizetype k = 0; plain && k < shape.values.size(); ++k)
        plain = sameValue(written.values[k], shape.values[k]);
    if (plain && text != tsql) plain = sameTokens(BoundStatementText(tsql, values), writtenText);
    if (it->forms.size() >= kFormsPerText) it->forms.clear();
    it->forms.push_back(BoundForm{kind.toByteArray(), plain});
    return plain;
}

void SqliteEngine::ExecuteBound(const QString& tsql, const QVector<Variant>& values, DbResult& result)
{
    StatementShape shape;
    if (!boundShape(tsql, values, shape)) {
        Execute(BoundStatementText(tsql, values), result);
        return;
    }
    settleCursor();
    result.Clear();
    // The text the values go into (runShaped writes them into it when SQLite does not take the shape).
    const QString text = shape.text;
    runShaped(text, std::move(shape), result, 0, false, &values);
}

} // namespace sqlitedb
