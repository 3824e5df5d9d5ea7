/*
 * Replaces each "(select dpx_divscale('hint','typing'))" or "(select dpx_typedwhole(...))" in the
 * server's text with a number worked out from the columns' declared types. HintColumnType picks a
 * column's type among the hint's tables. WithTypedDivisions finds each subquery and passes the
 * typing to the tsql functions. PgEngine::declaredType reads the declared types and, for a plain
 * "numeric" view column, the type the view's definition computes. PgEngine::withTypedDivisions
 * keeps each statement's result in a cache.
 */
#include "PgTypedDivisions.h"
#include "PgEngine.h"
#include "platform/db/tsql/Arithmetic.h"
#include "platform/db/tsql/ShownTypes.h"
#include <QRegularExpression>
#include <libpq-fe.h>

namespace pgdb {

QString HintColumnType(const QString& hint, const QString& ref, const DeclaredColumnType& declared)
{
    // The part before the last dot: "q.c" gives "q", "s.q.c" also "q"; an unqualified ref leaves
    // it empty, so every table of the hint is asked.
    const QString qualifier = ref.contains(u'.') ? ref.section(u'.', -2, -2).toLower() : QString();
    const QString column = ref.section(u'.', -1).toLower();
    QString found;
    // Only the hint's table list before '|' is read: "dbo.t1 a,t2|..." gives the entries "dbo.t1
    // a" and "t2", and the schema is dropped from each table name.
    for (const QString& entry : hint.section(u'|', 0, 0).split(u',', Qt::SkipEmptyParts)) {
        const QString table = entry.section(u' ', 0, 0).section(u'.', -1).toLower();
        const QString alias = entry.section(u' ', 1, 1).toLower();
        // A qualifier names an entry by its alias, or by its table name where it has no alias.
        if (!qualifier.isEmpty() && qualifier != (alias.isEmpty() ? table : alias)) continue;
        const QString type = declared(table, column);
        if (type.isEmpty()) continue;
        // Two tables that both have the column agree only on the same type; a second, different
        // type gives empty.
        if (!found.isEmpty() && found != type) return QString();
        found = type;
    }
    return found;
}

QString WithTypedDivisions(const QString& pg, const DeclaredColumnType& declared)
{
    if (!pg.contains(QLatin1String("dpx_divscale"), Qt::CaseInsensitive) && !pg.contains(QLatin1String("dpx_typedwhole"), Qt::CaseInsensitive))
        return pg;
    // Capture 1 is the function's name, 2 the hint and 3 the typing; each quoted text may hold
    // doubled quotes, which are undone below.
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
        // -2 is left where no number follows: an unknown type, or ROUND of an integer value. -1 is
        // the scale of a division of integers.
        int number = -2;
        if (m.captured(1).compare(QLatin1String("divscale"), Qt::CaseInsensitive) == 0) {
            number = tsql::ColumnDivisionScale(typing, type);
        } else {
            int precision = 0, scale = 0;
            bool integer = false;
            // The whole digits: numeric(18,4) gives 14.
            if (tsql::TypingType(typing, type, precision, scale, integer) && !integer) number = precision - scale;
        }
        out += QStringView(pg).mid(done, m.capturedStart() - done);
        // Any value below -1 is written as a NULL integer.
        out += number >= -1 ? QString::number(number) : QStringLiteral("null::integer");
        done = m.capturedEnd();
    }
    // The text after the last match; with no match this copies all of pg.
    out += QStringView(pg).mid(done);
    return out;
}

QString PgEngine::declaredType(const QString& table, const QString& column, int depth)
{
    const QString type = m_declaredTypes.value(table).value(column);
    // Only a bare "numeric" is looked into further; the depth limit ends a chain of views that
    // read one another.
    if (type != u"numeric" || depth > 8) return type;
    // A view's column that computes a number has no precision on the server: T-SQL's type of
    // what it computes, where the view's definition shows it
    if (!m_viewTexts) {
        // The view texts are read once per engine; a failed query leaves m_viewTexts unset, so a
        // later call asks again.
        PGresult* r = ask(m_conn, "select c.relname, pg_get_viewdef(c.oid) from pg_catalog.pg_class c "
                                  "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                                  "where n.nspname = 'public' and c.relkind = 'v'");
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            PQclear(r);
            return type;
        }
        m_viewTexts.emplace();
        for (int i = 0; i < PQntuples(r); ++i)
            m_viewTexts->insert(QString::fromUtf8(PQgetvalue(r, i, 0)), QString::fromUtf8(PQgetvalue(r, i, 1)));
        PQclear(r);
    }
    // the server writes a number literal beside a decimal as (2)::numeric: the literal's own type
    static const QRegularExpression literalCast(QStringLiteral("\\)::numeric\\b(?!\\s*\\()"));
    // ")::numeric" followed by "(" is kept, so "::numeric(10,2)" stays; "(2)::numeric" becomes
    // "(2)".
    const QString text = QString(m_viewTexts->value(table)).replace(literalCast, QStringLiteral(")"));
    // The table is no view, or its text is empty: the declared type stands.
    if (text.isEmpty()) return type;
    const QString tables = tsql::ShownColumnHint(text, column).section(u'|', 0, 0);
    const QString shown = tsql::ShownColumnType(text, column, [&](const QString& ref) {
        return HintColumnType(tables, ref, [&](const QString& t, const QString& c) { return declaredType(t, c, depth + 1); });
    });
    return shown.isEmpty() ? type : shown;
}

QString PgEngine::withTypedDivisions(const QString& pg)
{
    if (!pg.contains(QLatin1String("dpx_divscale"), Qt::CaseInsensitive) && !pg.contains(QLatin1String("dpx_typedwhole"), Qt::CaseInsensitive))
        return pg;
    if (const auto known = m_typedDivisions.constFind(pg); known != m_typedDivisions.constEnd()) return *known;
    // Where the server does not answer (a transaction that failed) the statement goes as it is,
    // and fails as the transaction does.
    if (!readColumns()) return pg;
    const QString typed = WithTypedDivisions(pg, [this](const QString& table, const QString& column) { return declaredType(table, column, 0); });
    // The cache is emptied whole at 512 statements, which bounds its size.
    if (m_typedDivisions.size() >= 512) m_typedDivisions.clear();
    m_typedDivisions.insert(pg, typed);
    return typed;
}

} // namespace pgdb
