/*
 * Builds the parameterised statement for each row of a dataset's change log and checks the row's
 * values against the table's column definitions. rowStatement must see rows in delta order. An
 * unmodified row only stores its key in m_rememberedKey, and the modified row after it binds that
 * key as the last value of its UPDATE. INSERT and UPDATE take only fields that are columns and
 * whose values are not Null. Unfit reads the same row data, measures it against the definitions
 * given to SetColumns, and returns the message for the first column that fails.
 */
#include "DeltaSql.h"
#include "ColumnCaptions.h"
#include "DataProcess.h"
#include "platform/db/Field.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"

#include <cmath>

namespace {

// The integer digits of a numeric column: numeric(18,4) unless its definition says otherwise.
int integerdigits(const TFieldDef& column)
{
    // With a precision of 18, or none declared (0), this gives 14 integer digits; a precision of
    // 10 gives 6.
    return (column.Precision() > 0 ? column.Precision() : 18) - 4;
}

// Only these fixed- and variable-length text types have their length checked; memo types are not
// measured.
bool textcolumn(TFieldType type)
{
    return type == ftString || type == ftWideString || type == ftFixedChar || type == ftFixedWideChar;
}

// Whether a number is past the range of a numeric column with that many integer digits.
bool pastrange(const Variant& v, int digits)
{
    // limit becomes 10^digits by repeated multiplication, for example 1e14 for 14 digits, which a
    // double holds exactly.
    double limit = 1;
    for (int i = 0; i < digits; ++i)
        limit *= 10;
    if (v.Type() == VarType::Currency)
        return std::abs(double(v.AsCurrencyRaw().Raw() / Currency::Scale)) >= limit;
    return std::abs(v.ToDouble()) >= limit;
}

// The value a "?" takes for v: the one whose literal is vartosqlvalue(v) (a number and a date as
// quoted texts, a text without its blanks at either end).
Variant literalvalue(const Variant& v)
{
    // Each case gives the value whose quoted literal vartosqlvalue would write: a date as its
    // default date-time text, numbers as their untrimmed text, strings and other values trimmed.
    switch (v.Type()) {
    case VarType::Null:
    case VarType::Boolean: return v;
    case VarType::Date: return Variant(DateTimeToStr(v.AsDateRaw()));
    case VarType::String: return Variant(trimtext(v.AsStringRaw()));
    case VarType::Integer:
    case VarType::Double:
    case VarType::Currency: return Variant(v.ToString());
    default: return Variant(trimtext(VarToStr(v)));
    }
}

// The value a "?" takes for a row's key as the modified row's statement names it: a whole number
// as it is, anything else as its text.
Variant keyvalue(const Variant& v)
{
    // Used only for the remembered key, so an integer key binds as a number and any other key
    // binds as its text.
    return v.Type() == VarType::Integer ? v : Variant(VarToStr(v));
}

} // namespace

TDeltaSqlBuilder::TDeltaSqlBuilder(const QString& table, const QString& keyField, TDeltaStyle style)
    : m_table(table), m_key(keyField), m_style(style)
{
}

DbStatement TDeltaSqlBuilder::rowStatement(TUpdateStatus status, const QStringList& names, const QList<bool>& isColumn,
                                           const QList<Variant>& values)
{
    // The style changes only the blanks in the statement text, never its parameters.
    const bool single = m_style == TDeltaStyle::SingleTable;
    // Finds a field by case-insensitive name and takes the first match; an absent field yields
    // Null.
    auto valueOf = [&](const QString& field) -> Variant {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(field, Qt::CaseInsensitive) == 0)
                return values[i];
        return Variant::Null();
    };
    DbStatement out;
    switch (status) {
    case usUnmodified:
        // Stored for the modified row that follows; without such a row the value stays until the
        // next unmodified row replaces it.
        m_rememberedKey = keyvalue(valueOf(m_key));
        return out;
    case usModified: {
        QStringList set;
        for (int i = 0; i < names.size(); ++i)
            if (isColumn[i] && !values[i].IsNull()) {
                set << trimtext(names[i]) + QStringLiteral(" = ?");
                out.values << literalvalue(values[i]);
            }
        // With nothing to set, the empty statement tells the caller there is nothing to run for
        // this row.
        if (set.isEmpty())
            return DbStatement();
        // The key goes last to match the single "?" in the where clause at the end of the text.
        out.values << m_rememberedKey;
        out.text = (single ? QStringLiteral(" update ") : QStringLiteral("update ")) + m_table + QStringLiteral(" set ")
                 + set.join(QLatin1Char(',')) + QStringLiteral(" where ") + m_key
                 + (single ? QStringLiteral(" = ?") : QStringLiteral("=?"));
        return out;
    }
    case usInserted: {
        QStringList cols, vals;
        for (int i = 0; i < names.size(); ++i)
            if (isColumn[i] && !values[i].IsNull()) {
                cols << trimtext(names[i]);
                vals << QStringLiteral("?");
                out.values << literalvalue(values[i]);
            }
        if (cols.isEmpty())
            return DbStatement();
        out.text = (single ? QStringLiteral(" Insert into ") : QStringLiteral("Insert into ")) + m_table + QLatin1Char('(')
                 + cols.join(QLatin1Char(',')) + QStringLiteral(") values(") + vals.join(QLatin1Char(',')) + QLatin1Char(')');   // sql-values: marks
        return out;
    }
    case usDeleted:
        // The deleted row's own key is bound through literalvalue, so an integer key binds as its
        // text here.
        out.text = QStringLiteral("Delete ") + m_table + QStringLiteral(" where ") + m_key + QStringLiteral("=?");
        out.values << literalvalue(valueOf(m_key));
        return out;
    }
    // Reached only for a status outside the four handled above, which gives an empty statement.
    return out;
}

QString TDeltaSqlBuilder::Unfit(TUpdateStatus status, const QStringList& names, const QList<bool>& isColumn,
                                const QList<Variant>& values) const
{
    // Only inserted and modified rows write values, so every other status passes.
    if (status != usInserted && status != usModified)
        return QString();
    const QString table = tablecaption(m_table);
    // When the table has no caption, the message names the column alone.
    const QString of = table.isEmpty() ? QString() : table + QStringLiteral("的");
    for (int i = 0; i < names.size(); ++i) {
        if (!isColumn[i] || values[i].IsNull())
            continue;
        // A field missing from m_columns is not checked; with no columns set, every row passes.
        const TFieldDef* column = m_columns.Find(names[i].trimmed());
        if (!column)
            continue;
        const QString name = of + QStringLiteral("“") + columncaption(m_table, names[i]) + QStringLiteral("”");
        const Variant& v = values[i];
        // Only a string value is measured, and only against a text column with a positive size,
        // counting characters the way the column does.
        if (textcolumn(column->DataType()) && column->Size() > 0 && v.Type() == VarType::String) {
            const qsizetype length = TStringField::TextLength(v.AsStringView());
            if (length > column->Size())
                return QStringLiteral("%1最多能存 %2 个字符，这里有 %3 个（将截断字符串或二进制数据），本次没有保存！"
                                      "请删减到 %2 个字符以内再保存。")
                    .arg(name).arg(column->Size()).arg(length);
        }
        // For example, 100000000000000 (1e14) in a numeric(18,4) column is past range, and the
        // message reports 14 integer digits.
        if ((column->DataType() == ftBCD || column->DataType() == ftFMTBcd) && v.IsNumeric()
            && pastrange(v, integerdigits(*column)))
            return QStringLiteral("%1(%2)超出了它能存的范围：整数部分最多 %3 位，本次没有保存！请改正后再保存。")
                .arg(name, VarToStr(v))
                .arg(integerdigits(*column));
    }
    return QString();
}
