#include "PgWriteTypes.h"
#include "PgEngine.h"
#include "platform/db/tsql/SqlLexer.h"
#include "platform/db/tsql/WrittenValues.h"
#include <cmath>

namespace pgdb {

namespace {

tsql::WriteTarget serverTargets(const ColumnType& typeOf)
{
    return [&typeOf](const QString& table, const QString& column) {
        const QString type = typeOf(table, column);
        if (type == u"integer" || type == u"smallint" || type == u"bigint") return 'i';
        if (type.startsWith(u"timestamp")) return 'd';
        return '\0';
    };
}

} // namespace

QString TsqlWriteTypes(const QString& pg, const ColumnType& typeOf)
{
    const std::vector<tsql::WrittenValue> values = tsql::WrittenValues(pg, serverTargets(typeOf));
    if (values.empty()) return pg;
    QString out = pg;
    // last first, so that the places before each hold
    for (auto it = values.crbegin(); it != values.crend(); ++it) {
        const tsql::WrittenValue& v = *it;
        using F = tsql::WrittenValue;
        if (v.form == F::Blank) {
            out.replace(v.from, v.to - v.from, v.target == 'i' ? QStringLiteral("0") : QStringLiteral("'1900-01-01'"));
        } else if (v.target != 'i' || v.form == F::Whole || v.form == F::Null || v.form == F::Mark || v.form == F::Text) {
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

QByteArray BoundWriteTargets(const QString& pg, const ColumnType& typeOf)
{
    const std::vector<tsql::WrittenValue> values = tsql::WrittenValues(pg, serverTargets(typeOf));
    QByteArray targets;
    bool any = false;
    size_t next = 0;
    tsql::SqlLexer lex(pg);
    for (tsql::SqlToken t = lex.next(); t.kind != tsql::SqlKind::End && t.kind != tsql::SqlKind::Unclosed; t = lex.next()) {
        if (t.kind != tsql::SqlKind::Parameter) continue;
        while (next < values.size() && values[next].to <= t.from) ++next;
        const bool whole = next < values.size() && values[next].from == t.from && values[next].form == tsql::WrittenValue::Mark;
        const char target = whole ? values[next].target : '\0';
        targets += target;
        any = any || target != '\0';
    }
    return any ? targets : QByteArray();
}

QString PgEngine::withWriteTypes(const QString& pg)
{
    // Most statements are reads: only a text beginning with INSERT or UPDATE is looked into.
    if (!tsql::BeginsWithWrite(pg)) return pg;
    return TsqlWriteTypes(pg, [this](const QString& table, const QString& column) { return writtenType(table, column); });
}

QVector<Variant> PgEngine::boundWriteValues(const QByteArray& targets, const QVector<Variant>& values)
{
    QVector<Variant> cut;
    const auto replace = [&](qsizetype i, Variant v) {
        if (cut.isEmpty()) cut = values;
        cut[i] = std::move(v);
    };
    for (qsizetype i = 0; i < targets.size() && i < values.size(); ++i) {
        const Variant& v = values[i];
        // A blank text is 0 to an integer column, 1900-01-01 to a datetime column.
        if (targets[i] != 0 && v.Type() == VarType::String && v.AsStringView().trimmed().isEmpty()) {
            replace(i, targets[i] == 'i' ? Variant(qint64(0)) : Variant(QStringLiteral("1900-01-01")));
            continue;
        }
        if (targets[i] != 'i' || v.Type() != VarType::Double) continue;
        const double d = v.AsDoubleRaw();
        // past 64 bits the column's range speaks for it
        if (!std::isfinite(d) || d == std::trunc(d) || std::fabs(d) >= 9.2e18) continue;
        replace(i, Variant(qint64(std::trunc(d))));
    }
    return cut;
}

} // namespace pgdb
