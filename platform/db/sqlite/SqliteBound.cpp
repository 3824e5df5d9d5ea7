// Statements with their values apart (DbBoundStatements::ExecuteBound) on the embedded engine. The text
// with the values written in would be lifted into this text and these values again (its shape),
// so the values go to the prepared statement of the text as they are; whether the written text
// runs as it stands (no translation) depends on the text and on what the plain check reads of
// each value, which is found once for every kind of values and remembered. A statement whose
// written text the translation would read runs as that text.
#include "SqliteEngine.h"
#include "SqliteShape.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/rtl/Format.h"
#include <QVarLengthArray>
#include <cmath>

namespace sqlitedb {

namespace {

// The statement texts remembered at most, and the kinds of values remembered for each.
constexpr qsizetype kBoundTexts = 256;
constexpr qsizetype kFormsPerText = 32;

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
    QVarLengthArray<char, 32> kinds(values.size());
    qsizetype chars = 0;
    for (const Variant& v : values)
        if (v.Type() == VarType::String) chars += v.AsStringView().size();
    shape.text = tsql;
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
            char16_t text[kFloatChars];
            const int n = FloatToChars(v.AsDoubleRaw(), text);
            if (!ShapeNumber(QStringView(text, n), s)) return false;
            kinds[k] = numberKind(s);
            break;
        }
        case VarType::String: {
            const QStringView text = v.AsStringView();
            // A class of LIKE or a NUL: the translation reads the text, or the shape keeps it.
            if (text.contains(u'[') || text.contains(QChar(0))) return false;
            s.kind = ShapeValue::Text;
            s.text = ShapeText(shape, stored, text);
            kinds[k] = char('a' | (tsql::IsDateShaped(text) ? 1 : 0) | (tsql::LooksNumeric(text) ? 0 : 2)
                            | (text.endsWith(u'%') ? 4 : 0));
            break;
        }
        default: return false;
        }
    }
    const QByteArrayView kind(kinds.constData(), kinds.size());
    auto it = m_boundForms.find(tsql);
    if (it != m_boundForms.end())
        for (const BoundForm& f : std::as_const(*it))
            if (QByteArrayView(f.kinds) == kind) return f.plain;
    // First met with values of these kinds: the written text must run as it stands and lift
    // exactly these values back into this text.
    bool plain = false;
    const StatementShape written = ShapeOfPlain(BoundStatementText(tsql, values), plain);
    plain = plain && written.text == tsql && written.values.size() == shape.values.size();
    for (qsizetype k = 0; plain && k < shape.values.size(); ++k)
        plain = sameValue(written.values[k], shape.values[k]);
    if (m_boundForms.size() >= kBoundTexts) {
        m_boundForms.clear();
        it = m_boundForms.end();
    }
    if (it == m_boundForms.end()) it = m_boundForms.insert(tsql, {});
    if (it->size() >= kFormsPerText) it->clear();
    it->push_back(BoundForm{kind.toByteArray(), plain});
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
    runShaped(tsql, std::move(shape), result, 0, false, &values);
}

} // namespace sqlitedb
