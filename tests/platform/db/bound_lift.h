#pragma once
// A statement of text with its literal values taken out: each string, number and NULL that
// stands as a value becomes a "?" and its value, so that the statement and its display text
// (the values written in again) can be run side by side.
#include "platform/db/Statement.h"
#include "platform/db/tsql/SqlLexer.h"

namespace boundtest {

inline DbStatement LiftValues(const QString& sql)
{
    using tsql::SqlKind;
    DbStatement out;
    tsql::SqlLexer lex(sql);
    qsizetype copied = 0;
    QStringView prev;   // the token before, as written
    bool inType = false;   // between the parentheses of a type's length or precision
    for (tsql::SqlToken t = lex.next(); t.kind != SqlKind::End && t.kind != SqlKind::Unclosed; t = lex.next()) {
        const QStringView raw = lex.text(t);
        Variant value;
        bool lifts = false;
        // A length or precision of a type, a TOP's count, "IS NULL" are no values.
        if (raw == u"(" && (tsql::SameWord(prev, "numeric") || tsql::SameWord(prev, "decimal")
                            || tsql::SameWord(prev, "varchar") || tsql::SameWord(prev, "nvarchar")
                            || tsql::SameWord(prev, "char") || tsql::SameWord(prev, "nchar")))
            inType = true;
        if (raw == u")") inType = false;
        const bool typeArgument = inType;
        if (t.kind == SqlKind::String) {
            value = Variant(tsql::StringValue(lex, t));
            lifts = true;
        } else if (t.kind == SqlKind::Number && !lex.glued(t) && !typeArgument && !tsql::SameWord(prev, "top")) {
            bool ok = false;
            if (!t.real) {
                const qint64 i = raw.toLongLong(&ok);
                if (ok) value = Variant(i);
            } else {
                const double d = raw.toDouble(&ok);
                if (ok) value = Variant(d);
            }
            lifts = ok;
        } else if (t.kind == SqlKind::Word && tsql::SameWord(raw, "null") && !tsql::SameWord(prev, "is")
                   && !tsql::SameWord(prev, "not")) {
            value = Variant::Null();
            lifts = true;
        }
        prev = raw;
        if (!lifts) continue;
        out.text += QStringView(sql).mid(copied, t.from - copied);
        out.text += u'?';
        copied = t.to;
        out.values << value;
    }
    out.text += QStringView(sql).mid(copied);
    return out;
}

} // namespace boundtest
