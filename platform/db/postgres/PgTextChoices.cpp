#include "PgTypedDivisions.h"
#include "PgEngine.h"
#include "platform/db/tsql/TextBesideNumbers.h"

namespace pgdb {

namespace {

// A text column's value x as T-SQL converts it to the kind's type: a blank text is 0 to the
// integer types and float, no number to a decimal (the cast's error names the text).
QString converted(QStringView x, char kind)
{
    const QString text = QStringLiteral("cast(%1 as text)").arg(x);
    if (kind == tsql::TextOperand::Decimal) return QStringLiteral("cast(%1 as numeric)").arg(text);
    const char* type = kind == tsql::TextOperand::Int ? "integer" : kind == tsql::TextOperand::Bigint ? "bigint" : "double precision";
    // (written with "::": the dialect reads a CAST of a value to an integer type as T-SQL's CAST
    // of a number, which truncates)
    return QStringLiteral("(case when btrim(%1) = '' then '0' else %1 end)::%2").arg(text, QLatin1String(type));
}

} // namespace

bool MayChooseAmongTexts(const QString& sql)
{
    return sql.contains(QLatin1String("case"), Qt::CaseInsensitive) || sql.contains(QLatin1String("coalesce"), Qt::CaseInsensitive);
}

QString WithTextChoices(const QString& pg, const DeclaredColumnType& declared)
{
    if (!MayChooseAmongTexts(pg)) return pg;
    const tsql::StatementTables st(pg);
    if (!st.ok()) return pg;
    const QMap<int, tsql::TextOperand> columns = tsql::TextOperands(st, [&](const tsql::NamedTable& nt, const QString& column) {
        return declared(nt.table.toLower(), column.toLower());
    }, {}, true);
    if (columns.isEmpty()) return pg;
    const QVector<tsql::StatementToken>& t = st.tokens();
    QString out;
    qsizetype copied = 0;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        const qsizetype from = t[it.key()].token.from, to = t[it->to].token.to;
        out += QStringView(pg).mid(copied, from - copied);
        out += converted(QStringView(pg).mid(from, to - from), it->kind);
        copied = to;
    }
    out += QStringView(pg).mid(copied);
    return out;
}

QString PgEngine::withTextChoices(const QString& sql)
{
    if (!MayChooseAmongTexts(sql)) return sql;
    if (const auto known = m_textChoices.constFind(sql); known != m_textChoices.constEnd()) return *known;
    // Where the server does not answer (a transaction that failed) the statement goes as it is.
    if (!readColumns()) return sql;
    const QString typed = WithTextChoices(sql, [this](const QString& table, const QString& column) { return declaredType(table, column, 0); });
    if (m_textChoices.size() >= 512) m_textChoices.clear();
    m_textChoices.insert(sql, typed);
    return typed;
}

} // namespace pgdb
