#include "KeptTextLiterals.h"
#include "SqliteFunctions.h"
#include "platform/db/tsql/StatementTables.h"
#include <sqlite3.h>

namespace sqlitedb {

namespace {

// Whether a declared type is one of the text types ("varchar(20)", "nchar (6)", "text").
bool textType(QByteArray declared)
{
    declared = declared.toLower();
    if (const int p = declared.indexOf('('); p >= 0) declared.truncate(p);
    declared = declared.trimmed();
    for (const char* t : {"char", "varchar", "nchar", "nvarchar", "text", "ntext"})
        if (declared == t) return true;
    return false;
}

// Whether the column of that name is a text column in every one of tables that has it, and in
// one at least.
bool textColumn(sqlite3* db, const QVector<const tsql::NamedTable*>& tables, QStringView name)
{
    bool seen = false;
    for (const tsql::NamedTable* nt : tables) {
        QByteArray type;
        if (!ColumnDeclaredType(db, nt->schema, nt->table, name.toString(), type)) continue;   // not of this table
        if (!textType(type)) return false;
        seen = true;
    }
    return seen;
}

} // namespace

QString KeepTextLiterals(sqlite3* db, const QString& sql, bool* changed)
{
    if (changed) *changed = false;
    if (!sql.contains(QLatin1String("dpx_date"), Qt::CaseInsensitive)) return sql;
    const tsql::StatementTables st(sql);
    if (!st.ok()) return sql;
    const QVector<tsql::StatementToken>& t = st.tokens();
    const int n = int(t.size());
    QVector<const tsql::NamedTable*> tables;
    QString out;
    qsizetype copied = 0;
    for (int i = 0; i + 1 < n; ++i) {
        if (!t[i].isWord("dpx_date") || !t[i + 1].isOp("(")) continue;
        int end = 0;
        if (!st.columnStartingAt(i + 2, end, tables) || end + 3 >= n || !t[end + 1].isOp(",") || !t[end + 3].isOp(")"))
            continue;
        const tsql::StatementToken& literal = t[end + 2];
        if ((literal.kind != tsql::SqlKind::String && literal.kind != tsql::SqlKind::Parameter) || !textColumn(db, tables, t[end].name))
            continue;
        out += QStringView(sql).mid(copied, t[i].token.from - copied);
        out += QStringView(sql).mid(literal.token.from, literal.token.size());
        copied = t[end + 3].token.to;
        i = end + 3;
    }
    if (copied == 0) return sql;
    out += QStringView(sql).mid(copied);
    if (changed) *changed = true;
    return out;
}

} // namespace sqlitedb
