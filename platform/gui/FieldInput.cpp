#include "FieldInput.h"

#include "platform/db/Field.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/Format.h"

#include <algorithm>

#include <limits>

namespace {

QString rangeText(qint64 low, qint64 high) { return QStringLiteral("%1 至 %2 的整数").arg(low).arg(high); }

// The digits before the decimal point a numeric column takes: its precision less its four
// decimals, at most the 14 of numeric(18,4) (which the program's money type holds whole); 0 for a
// field of another kind.
int integerdigits(const TField* field)
{
    const auto* bcd = dynamic_cast<const TBCDField*>(field);
    return bcd ? std::clamp(bcd->Precision() - 4, 1, 14) : 0;
}

// A number too big for a numeric column, told with the column's limit (not the range of the
// program's money type); value: the number, empty when not known.
QString pastdigitstext(const QString& value, int digits)
{
    return QStringLiteral("数值溢出：%1超出能存的范围（整数部分最多 %2 位）")
        .arg(value.isEmpty() ? QString() : value + QLatin1Char(' '))
        .arg(digits);
}

// Whether text is a number with more integer digits than a column that takes digits.
bool pastdigits(const QString& text, int digits)
{
    if (digits <= 0)
        return false;
    Currency c;
    try {
        c = StrToCurr(text.trimmed());
    } catch (const Exception&) {
        return false;   // the write tells what is wrong with it
    }
    qint64 limit = 10000;   // 10^digits in units of the fourth decimal
    for (int i = 0; i < digits; ++i)
        limit *= 10;
    return c.Raw() >= limit || c.Raw() <= -limit;
}

} // namespace

QString FieldAllowedText(const TField* field)
{
    if (!field) return QString();
    switch (field->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        if (const auto* i = dynamic_cast<const TIntegerField*>(field))
            if (i->MinValue() != 0 || i->MaxValue() != 0) return rangeText(i->MinValue(), i->MaxValue());
        if (field->DataType() == ftSmallint) return rangeText(-32768, 32767);
        if (field->DataType() == ftWord) return rangeText(0, 65535);
        return rangeText(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    case ftLargeint:
        return rangeText(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    case ftBCD:
    case ftFMTBcd:
        return QStringLiteral("整数部分最多 %1 位、最多 4 位小数的数").arg(integerdigits(field));
    case ftFloat:
    case ftCurrency:
        return QStringLiteral("数字，如 12.5 或 -3");
    case ftDate:
        return QStringLiteral("日期，如 2024-11-30");
    case ftTime:
        return QStringLiteral("时间，如 08:30:00");
    case ftDateTime:
        return QStringLiteral("日期时间，如 2024-11-30 或 2024-11-30 08:30:00");
    case ftBoolean:
        return QStringLiteral("True 或 False");
    case ftString:
    case ftWideString:
    case ftFixedChar:
    case ftFixedWideChar:
        return field->Size() > 0 ? QStringLiteral("最多 %1 个字符的文字").arg(field->Size()) : QString();
    default:
        return QString();
    }
}

QString FieldInputErrorText(const QString& name, const TField* field, const QString& text, const std::exception& e,
                            const TFieldCaption& captionOf)
{
    const auto* own = dynamic_cast<const Exception*>(&e);
    const QString reason = own ? own->Message() : QString::fromUtf8(e.what());
    // A text that is no value of the field's kind is told what the field takes. Other errors say
    // what is allowed themselves: an overflow names the range (often of a value the field's
    // handlers computed from the typed one, where the field's own range would mislead), and a
    // check of the program's says what it wants.
    const bool conversion = dynamic_cast<const EConvertError*>(&e) || dynamic_cast<const EVariantTypeCastError*>(&e);
    const QString allowed = conversion ? FieldAllowedText(field) : QString();
    QString out = QStringLiteral("“%1”不能存入“%2”").arg(text, name);
    // The field that overflowed, when it is not the one typed into.
    const auto* overflow = dynamic_cast<const EFieldOverflow*>(&e);
    // A numeric column names its own limit, not the range of the program's money type.
    const int digits = overflow ? integerdigits(overflow->Field()) : 0;
    if (overflow && overflow->Field() && overflow->Field() != field) {
        const TField* other = overflow->Field();
        QString computed = captionOf ? captionOf(other) : QString();
        if (computed.isEmpty()) computed = other->DisplayName();
        out += QStringLiteral("：由它算出的“%1”").arg(computed);
        if (digits > 0)
            out += pastdigitstext(QString(), digits);
        else if (!reason.isEmpty())
            out += reason;
    } else if (digits > 0) {
        out += QStringLiteral("：") + pastdigitstext(text.trimmed(), digits);
    } else if (!reason.isEmpty()) {
        out += QStringLiteral("：") + reason;
    }
    if (!allowed.isEmpty()) out += QStringLiteral("。允许的值：") + allowed;
    return out;
}

void WriteTypedText(TField* field, const QString& name, const QString& text, const std::function<void()>& write,
                    const TFieldCaption& captionOf)
{
    const Variant before = field ? field->Value() : Variant();
    try {
        // A number the program's money type holds but the column does not is refused as it is typed.
        if (const int digits = integerdigits(field); pastdigits(text, digits))
            throw EFieldOverflow(pastdigitstext(text.trimmed(), digits), field);
        write();
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        const QString message = FieldInputErrorText(name, field, text, e, captionOf);
        // The value before, written again, also runs the change handlers again, which puts back
        // what they had computed from it. A field that refuses even that keeps what it has.
        if (field) {
            try {
                field->SetValue(before);
            } catch (...) {
            }
        }
        throw EFieldInputError(message);
    }
}
