#include "PgWriteTypes.h"
#include "PgEngine.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/WrittenValues.h"
#include "platform/rtl/Exceptions.h"
#include <QRegularExpression>

namespace pgdb {

namespace {

tsql::WriteTarget serverTargets(const ColumnType& typeOf)
{
    return [&typeOf](const QString& table, const QString& column) {
        const QString type = typeOf(table, column);
        if (type == u"integer" || type == u"smallint" || type == u"bigint") return 'i';
        if (type.startsWith(u"timestamp")) return 'd';
        if (type == u"bit") return 'b';
        return '\0';
    };
}

// An INSERT ... SELECT of a "*" whose columns only the running statement knows (a join's, a
// subquery's): its SELECT read as a derived table whose columns, named in their order, are
// converted one by one as the values a list names (12.7 into an int column is 12). The row of
// them compared with a row of as many NULLs keeps the server's refusal of a SELECT of another
// number of columns than are written; the condition itself is always true.
QString withStarConverted(const QString& sql, const tsql::WriteTarget& targetOf, const tsql::TableColumns& columnsOf)
{
    const tsql::StarSelect star = tsql::StarSelectWritten(sql, targetOf, columnsOf);
    if (star.targets.isEmpty()) return sql;
    QStringList names, values, nulls;
    for (qsizetype k = 0; k < star.targets.size(); ++k) {
        const QString c = QStringLiteral("dpx_w.dpx_c%1").arg(k + 1);
        names << c.mid(6);
        nulls << QStringLiteral("null");
        switch (star.targets[k]) {
        case 'i': values << QStringLiteral("dpx_cut(%1)").arg(c); break;
        case 'd': values << QStringLiteral("cast(%1 as timestamp)").arg(c); break;
        case 'b': values << QStringLiteral("sign(abs(%1))").arg(c); break;
        default: values << c; break;
        }
    }
    return sql.left(star.from) + QStringLiteral("select ") + values.join(QStringLiteral(", ")) + QStringLiteral(" from (")
           + sql.mid(star.from, star.to - star.from) + QStringLiteral(") as dpx_w(") + names.join(QStringLiteral(", "))
           + QStringLiteral(") where row(dpx_w.*) is distinct from row(") + nulls.join(QStringLiteral(", "))
           + QStringLiteral(") or true") + sql.mid(star.to);
}

} // namespace

QString TsqlWriteTypes(const QString& pg, const ColumnType& typeOf, const tsql::TableColumns& columnsOf)
{
    QString out = tsql::WithStarsListed(pg, columnsOf);
    const std::vector<tsql::WrittenValue> values = tsql::WrittenValues(out, serverTargets(typeOf), columnsOf);
    if (values.empty()) {
        const QString converted = withStarConverted(out, serverTargets(typeOf), columnsOf);
        return converted.size() == out.size() ? pg : converted;
    }
    // last first, so that the places before each hold
    for (auto it = values.crbegin(); it != values.crend(); ++it) {
        const tsql::WrittenValue& v = *it;
        using F = tsql::WrittenValue;
        if (v.form == F::Blank) {
            out.replace(v.from, v.to - v.from, v.target == 'd' ? QStringLiteral("'1900-01-01'") : QStringLiteral("0"));
        } else if (v.target == 'b') {
            // a bit: 1 for any number but 0, as T-SQL stores it; a text converted to a number first
            if (v.form == F::Whole || v.form == F::Decimal || v.form == F::Exponent) {
                const bool zero = QStringView(out).sliced(v.numberFrom, v.to - v.numberFrom).toDouble() == 0;
                out.replace(v.from, v.to - v.from, zero ? QStringLiteral("0") : QStringLiteral("1"));
            } else if (v.form != F::Null && v.form != F::Mark) {
                out.insert(v.to, QLatin1String("))"));
                out.insert(v.from, QLatin1String("sign(abs("));
            }
        } else if (v.target == 'd' && v.selected && (v.form == F::Text || v.form == F::Expression)) {
            // a SELECT's value read as a date, as T-SQL converts it into the column (the texts of
            // a UNION are texts to the server, which has no conversion of them in a write); a
            // blank text literal there is 1900-01-01
            static const QRegularExpression blankText(QStringLiteral("^cast\\('\\s*' as dpx_varchar\\)$"), QRegularExpression::CaseInsensitiveOption);
            if (blankText.match(QStringView(out).sliced(v.from, v.to - v.from)).hasMatch()) {
                out.replace(v.from, v.to - v.from, QStringLiteral("'1900-01-01'"));
            } else {
                out.insert(v.to, QLatin1String(" as timestamp)"));
                out.insert(v.from, QLatin1String("cast("));
            }
        } else if (v.target != 'i' || v.form == F::Whole || v.form == F::Null || v.form == F::Mark || (v.form == F::Text && !v.selected)) {
            // a text the server converts as T-SQL does, or refuses as T-SQL does; a bound value
            // is converted before it is bound
        } else if (v.form == F::Decimal) {
            // its whole digits: 12.7 is 12, .5 is 0
            const qsizetype point = QStringView(out).sliced(v.numberFrom, v.to - v.numberFrom).indexOf(u'.');
            out.replace(v.numberFrom, v.to - v.numberFrom, point <= 0 ? QStringLiteral("0") : out.mid(v.numberFrom, point));
        } else {
            out.insert(v.to, u')');
            out.insert(v.from, QLatin1String("dpx_cut("));
        }
    }
    return out;
}

QByteArray BoundWriteTargets(const QString& pg, const ColumnType& typeOf, const tsql::TableColumns& columnsOf)
{
    const QString listed = tsql::WithStarsListed(pg, columnsOf);
    return tsql::WrittenMarks(listed, tsql::WrittenValues(listed, serverTargets(typeOf), columnsOf), '\0');
}

QString PgEngine::withWriteTypes(const QString& pg)
{
    // Most statements are reads: only a text beginning with INSERT or UPDATE is looked into.
    if (!tsql::BeginsWithWrite(pg)) return pg;
    const tsql::TableColumns columnsOf = [this](const QString& table) { return readColumns() ? m_tableColumns.value(table) : QStringList(); };
    // the server would give the columns left their defaults
    if (tsql::InsertValueCountDiffers(pg, columnsOf)) throw EOleException(tsql::InsertValuesError());
    return TsqlWriteTypes(pg, [this](const QString& table, const QString& column) { return writtenType(table, column); }, columnsOf);
}

QByteArray PgEngine::boundWriteMarks(const QString& pg)
{
    const tsql::TableColumns columnsOf = [this](const QString& table) { return readColumns() ? m_tableColumns.value(table) : QStringList(); };
    if (tsql::InsertValueCountDiffers(pg, columnsOf)) throw EOleException(tsql::InsertValuesError());
    return BoundWriteTargets(pg, [this](const QString& table, const QString& column) { return writtenType(table, column); }, columnsOf);
}

QVector<Variant> PgEngine::writtenIntValues(const QString& tsql, const QVector<Variant>& values)
{
    const QVector<Variant> cut = boundWriteValues(boundText(tsql).writeMarks, values);
    return cut.isEmpty() ? values : cut;
}

QVector<Variant> PgEngine::boundWriteValues(const QByteArray& targets, const QVector<Variant>& values)
{
    QVector<Variant> blanks;
    for (qsizetype i = 0; i < targets.size() && i < values.size(); ++i) {
        const Variant& v = values[i];
        // A blank text is 0 to an integer or bit column, 1900-01-01 to a datetime column; a
        // number other than 0 is 1 to a bit column.
        if (targets[i] != 0 && v.Type() == VarType::String && v.AsStringView().trimmed().isEmpty()) {
            if (blanks.isEmpty()) blanks = values;
            blanks[i] = targets[i] == 'd' ? Variant(QStringLiteral("1900-01-01")) : Variant(qint64(0));
        } else if (targets[i] == 'b' && (v.Type() == VarType::Double || v.Type() == VarType::Currency || v.Type() == VarType::Integer)) {
            if (blanks.isEmpty()) blanks = values;
            const bool zero = v.Type() == VarType::Double     ? v.AsDoubleRaw() == 0
                              : v.Type() == VarType::Currency ? v.AsCurrencyRaw().Raw() == 0
                                                              : v.AsIntRaw() == 0;
            static const Variant kFalse(qint64(0)), kTrue(qint64(1));
            blanks[i] = zero ? kFalse : kTrue;
        }
    }
    // and a double with decimals is cut toward zero in an integer column
    QVector<Variant> cut = tsql::CutForIntMarks(targets, blanks.isEmpty() ? values : blanks);
    return cut.isEmpty() ? blanks : cut;
}

} // namespace pgdb
