// The text a statement with its values apart stands for.
#include "EngineBound.h"
#include "BoundMarks.h"
#include "Statement.h"
#include "platform/db/tsql/SqlLexer.h"
#include "platform/rtl/Format.h"

namespace {

void appendValue(QString& out, const Variant& v)
{
    switch (v.Type()) {
    case VarType::Unassigned:
    case VarType::Null: out += QLatin1String("NULL"); return;
    case VarType::Boolean: out += v.AsBoolRaw() ? u'1' : u'0'; return;
    case VarType::Integer: out += QString::number(v.AsIntRaw()); return;
    case VarType::Array: {
        // A key list (KeyLists.h): its items, comma separated; none as NULL.
        const int first = v.ArrayLowBound(), last = v.ArrayHighBound();
        if (last < first) out += QLatin1String("NULL");
        for (int i = first; i <= last; ++i) {
            if (i > first) out += u',';
            appendValue(out, v.ArrayItem(i));
        }
        return;
    }
    case VarType::Double: {
        char16_t text[kFloatChars];
        out.append(reinterpret_cast<const QChar*>(text), FloatToChars(v.AsDoubleRaw(), text));
        return;
    }
    default: break;
    }
    const QString text = v.Type() == VarType::String ? v.AsStringRaw() : v.ToString();
    out += u'\'';
    for (const QChar c : text) {
        out += c;
        if (c == u'\'') out += c;
    }
    out += u'\'';
}

} // namespace

namespace {

// Calls each(at) for the "?" of every mark of tsql, in order: a "?" the scanner reads as a
// parameter, never one in a string, a quoted name or a comment ("?word", a mark glued to a word,
// counts by its "?"). Stops at an unclosed string or name.
template <class F>
void eachMark(const QString& tsql, F&& each)
{
    // Most texts have no comment and no quoted name: only their strings hide a "?", and one pass
    // over the characters finds the marks.
    if (!tsql.contains(u'"') && !tsql.contains(u'[') && !tsql.contains(u'`') && !tsql.contains(QLatin1String("--"))
        && !tsql.contains(QLatin1String("/*"))) {
        bool quoted = false;
        for (qsizetype i = 0; i < tsql.size(); ++i) {
            const QChar c = tsql[i];
            if (c == u'\'') quoted = !quoted;
            else if (c == u'?' && !quoted) each(i);
        }
        return;
    }
    tsql::SqlLexer lex(tsql);
    for (tsql::SqlToken t = lex.next(); t.kind != tsql::SqlKind::End && t.kind != tsql::SqlKind::Unclosed; t = lex.next())
        if (t.kind == tsql::SqlKind::Parameter && tsql[t.from] == u'?') each(t.from);
}

} // namespace

QString BoundStatementText(const QString& tsql, const QVector<Variant>& values)
{
    QString out;
    out.reserve(tsql.size() + values.size() * 12);
    qsizetype next = 0, copied = 0;
    eachMark(tsql, [&](qsizetype at) {
        if (next >= values.size()) return;
        out += QStringView(tsql).mid(copied, at - copied);
        appendValue(out, values[next++]);
        copied = at + 1;
    });
    out += QStringView(tsql).mid(copied);
    return out;
}

QString UngluedMarks(const QString& tsql)
{
    QString out;
    qsizetype copied = 0;
    eachMark(tsql, [&](qsizetype at) {
        if (at + 1 >= tsql.size() || !tsql::IsWordChar(tsql[at + 1])) return;
        out += QStringView(tsql).mid(copied, at + 1 - copied);
        out += u' ';
        copied = at + 1;
    });
    if (copied == 0) return tsql;
    out += QStringView(tsql).mid(copied);
    return out;
}

qsizetype StatementMarks(const QString& sql, const std::function<void(qsizetype from, qsizetype to)>& each)
{
    tsql::SqlLexer lex(sql);
    qsizetype marks = 0;
    for (tsql::SqlToken t = lex.next(); t.kind != tsql::SqlKind::End; t = lex.next()) {
        if (t.kind == tsql::SqlKind::Unclosed) return -1;
        if (t.kind != tsql::SqlKind::Parameter) continue;
        if (lex.text(t) != u"?") return -1;
        ++marks;
        if (each) each(t.from, t.to);
    }
    return marks;
}

void ExecuteStatement(DbEngine& engine, const DbStatement& s, DbResult& result, int maxRows)
{
    DbBoundStatements* const bound = s.values.isEmpty() ? nullptr : engine.BoundStatements();
    if (bound)
        bound->ExecuteBound(s.text, s.values, result, maxRows);
    else
        engine.Execute(s.display(), result, maxRows);
}

std::unique_ptr<DbCursor> OpenStatementCursor(DbEngine& engine, const DbStatement& s, int firstRows)
{
    DbBoundStatements* const bound = s.values.isEmpty() ? nullptr : engine.BoundStatements();
    return bound ? bound->OpenBoundCursor(s.text, s.values, firstRows) : engine.OpenCursor(s.display(), firstRows);
}
