#include "TextSums.h"
#include "SqliteFunctions.h"
#include "platform/db/tsql/StatementTables.h"
#include <QRegularExpression>

namespace sqlitedb {

QString SummedTextColumn(sqlite3* db, const QString& sql)
{
    static const QRegularExpression sums(QStringLiteral("\\bsum\\s*\\("), QRegularExpression::CaseInsensitiveOption);
    if (!sums.match(sql).hasMatch()) return QString();
    const tsql::StatementTables st(sql);
    if (!st.ok()) return QString();
    const auto& t = st.tokens();
    for (int i = 0; i + 3 < t.size(); ++i) {
        if (!t[i].isWord("sum") || !t[i + 1].isOp("(")) continue;
        int end = 0;
        QVector<const tsql::NamedTable*> tables;
        if (!st.columnStartingAt(i + 2, end, tables) || end + 1 >= t.size() || !t[end + 1].isOp(")")) continue;
        for (const tsql::NamedTable* nt : tables) {
            QByteArray type;
            if (!ColumnDeclaredType(db, nt->schema, nt->table, t[end].name.toString(), type)) continue;
            const QString base = QString::fromUtf8(type).section(u'(', 0, 0).trimmed().toLower();
            if (base.endsWith(QLatin1String("char")) || base == u"text" || base == u"ntext") return base;
            break;
        }
    }
    return QString();
}

} // namespace sqlitedb
