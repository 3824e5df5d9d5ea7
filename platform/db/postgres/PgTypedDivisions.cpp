#include "PgTypedDivisions.h"
#include "platform/db/tsql/ShownTypes.h"
#include <QRegularExpression>

namespace pgdb {

QString HintColumnType(const QString& hint, const QString& ref, const DeclaredColumnType& declared)
{
    const QString qualifier = ref.contains(u'.') ? ref.section(u'.', -2, -2).toLower() : QString();
    const QString column = ref.section(u'.', -1).toLower();
    for (const QString& entry : hint.section(u'|', 0, 0).split(u',', Qt::SkipEmptyParts)) {
        const QString table = entry.section(u' ', 0, 0).section(u'.', -1).toLower();
        const QString alias = entry.section(u' ', 1, 1).toLower();
        if (!qualifier.isEmpty() && qualifier != (alias.isEmpty() ? table : alias)) continue;
        const QString type = declared(table, column);
        if (!type.isEmpty()) return type;
    }
    return QString();
}

QString WithTypedDivisions(const QString& pg, const DeclaredColumnType& declared)
{
    if (!pg.contains(QLatin1String("dpx_divscale"), Qt::CaseInsensitive) && !pg.contains(QLatin1String("dpx_typedwhole"), Qt::CaseInsensitive))
        return pg;
    static const QRegularExpression re(QStringLiteral("\\(\\s*select\\s+dpx_(divscale|typedwhole)\\s*\\(\\s*'((?:[^']|'')*)'\\s*,\\s*"
                                                      "'((?:[^']|'')*)'\\s*\\)\\s*\\)"),
                                       QRegularExpression::CaseInsensitiveOption);
    QString out;
    qsizetype done = 0;
    for (auto it = re.globalMatch(pg); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString hint = m.captured(2).replace(QLatin1String("''"), QLatin1String("'"));
        const QString typing = m.captured(3).replace(QLatin1String("''"), QLatin1String("'"));
        const auto type = [&](const QString& ref) { return HintColumnType(hint, ref, declared); };
        int number = -1;
        if (m.captured(1).compare(QLatin1String("divscale"), Qt::CaseInsensitive) == 0) {
            number = tsql::ColumnDivisionScale(typing, type);
        } else {
            int precision = 0, scale = 0;
            bool integer = false;
            if (tsql::TypingType(typing, type, precision, scale, integer) && !integer) number = precision - scale;
        }
        out += QStringView(pg).mid(done, m.capturedStart() - done);
        out += number >= 0 ? QString::number(number) : QStringLiteral("null::integer");
        done = m.capturedEnd();
    }
    out += QStringView(pg).mid(done);
    return out;
}

} // namespace pgdb
