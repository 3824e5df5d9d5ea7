#include "BoundConditions.h"
#include "platform/rtl/TextOrder.h"

QString likestartvalue(const QString& code, bool* escaped)
{
    QString out;
    out.reserve(code.size() + 4);
    bool any = false;
    for (const QChar c : code) {
        if (c == u'%' || c == u'_' || c == u'[' || c == u'!') {
            out += u'!';
            any = true;
        }
        out += c;
    }
    if (escaped)
        *escaped = any;
    return out + u'%';
}

DbStatement likestart(const QString& column, const QString& code, bool contains)
{
    bool escaped = false;
    QString value = likestartvalue(code, &escaped);
    if (contains)
        value.prepend(u'%');
    return DbStatement(column + (escaped ? QStringLiteral(" like ? escape '!'") : QStringLiteral(" like ?")),
                       {Variant(value)});
}

DbStatement likestartranged(const QString& column, const QString& code)
{
    DbStatement out = likestart(column, code);
    // Every text that begins with the code sorts within the range, whatever its last character;
    // a code the order gives none has the LIKE alone.
    QString from, below;
    if (!rtl::PrefixRange(code, from, below))
        return out;
    out.text += QStringLiteral(" and ") + column + QStringLiteral(" >= ? and ") + column + QStringLiteral(" < ?");
    out.values << Variant(from) << Variant(below);
    return out;
}
