#include "TextSums.h"
#include "SqliteFunctions.h"
#include "platform/db/tsql/StatementTables.h"
#include <QRegularExpression>

namespace sqlitedb {

namespace {

bool isDate(const QString& base) { return base == u"datetime" || base == u"smalldatetime" || base == u"date"; }

// The type of the value of the tokens [a, b) where it is a text or a date as T-SQL types it
// (lower case, without its length); empty for any other. Read: a column, GETDATE and DATEADD, + or -
// of them (a date where either operand is one, a text where both are texts), a CAST to a date
// type, in brackets.
QString summedType(sqlite3* db, const tsql::StatementTables& st, int a, int b, int depth = 0)
{
    const auto& t = st.tokens();
    while (b - a >= 2 && t[a].isOp("(") && tsql::matchParen(t, a) == b - 1) ++a, --b;
    if (a >= b || depth > 64) return QString();
    int end = 0;
    QVector<const tsql::NamedTable*> tables;
    if (st.columnStartingAt(a, end, tables)) {
        if (end != b - 1) return QString();
        for (const tsql::NamedTable* nt : tables) {
            QByteArray type;
            if (!ColumnDeclaredType(db, nt->schema, nt->table, t[end].name.toString(), type)) continue;
            const QString base = QString::fromUtf8(type).section(u'(', 0, 0).trimmed().toLower();
            if (base.endsWith(QLatin1String("char")) || base == u"text" || base == u"ntext" || isDate(base)) return base;
            break;
        }
        return QString();
    }
    if ((t[a].isWord("getdate") || t[a].isWord("dateadd")) && b - a >= 3 && t[a + 1].isOp("(") && tsql::matchParen(t, a + 1) == b - 1)
        return QStringLiteral("datetime");
    const bool add = t[a].isWord("dpx_add"), sub = t[a].isWord("dpx_sub"), cast = t[a].isWord("dpx_cast");
    if (!(add || sub || cast) || b - a < 4 || !t[a + 1].isOp("(") || tsql::matchParen(t, a + 1) != b - 1) return QString();
    // its two arguments
    int comma = -1;
    for (int j = a + 2; j < b - 1 && comma < 0; ++j) {
        if (t[j].isOp("(")) j = tsql::matchParen(t, j);
        else if (t[j].isOp(",")) comma = j;
    }
    if (comma < 0) return QString();
    if (cast) {
        const tsql::StatementToken& to = t[comma + 1];   // 'type'
        const QString type = to.kind == tsql::SqlKind::String ? to.raw.mid(1).toString().section(u'(', 0, 0).section(u'\'', 0, 0).trimmed().toLower() : QString();
        return isDate(type) ? QStringLiteral("datetime") : QString();
    }
    const QString left = summedType(db, st, a + 2, comma, depth + 1), right = summedType(db, st, comma + 1, b - 1, depth + 1);
    if (isDate(left) || isDate(right)) return QStringLiteral("datetime");
    return add && !left.isEmpty() && !right.isEmpty() ? left : QString();
}

} // namespace

QString SummedTextColumn(sqlite3* db, const QString& sql)
{
    static const QRegularExpression sums(QStringLiteral("\\bsum\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    if (!sums.match(sql).hasMatch()) return QString();
    const tsql::StatementTables st(sql);
    if (!st.ok()) return QString();
    const auto& t = st.tokens();
    for (int i = 0; i + 3 < t.size(); ++i) {
        if (!t[i].isWord("sum") || !t[i + 1].isOp("(")) continue;
        const int close = tsql::matchParen(t, i + 1);
        if (close >= t.size()) break;
        if (const QString type = summedType(db, st, i + 2, close); !type.isEmpty()) return type;
    }
    return QString();
}

} // namespace sqlitedb
