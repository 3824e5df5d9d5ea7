/*
 * Holds the rules of a date/time editor that turn its text into values and back. UpdateMask
 * derives from Kind (or a custom EditFormat) the mask positions, the edit mask, the display format
 * and the step line, and every other method reads these. When Masked() is true, text is split into
 * elements by MaskPos and merged into an existing value by BuildDateTimeValue; otherwise the
 * platform's string conversions are used. The parsing methods differ in strictness: TypedValue
 * gives Null on bad text, ParseText throws, and Validate and PostValue always return the merged
 * value.
 */
#include "DBCtrlsGxDateTimeRules.h"
#include "DateTime.h"
#include "Exceptions.h"

using namespace DBCtrlsGx;

namespace {

// Unmasked texts: the platform's conversion; an empty text is Null.
Variant ConvertText(const QString& text)
{
    // Text of only whitespace is Null.
    if (text.trimmed().isEmpty())
        return Variant::Null();
    return Variant(StrToDateTime(text));
}

} // namespace

void TDateTimeEditRulesGx::UpdateMask()
{
    QString format = EditFormat;
    // The fixed kinds overwrite EditFormat from the current defaults; only the custom kind keeps
    // it.
    switch (Kind) {
    case dtkDateGx: format = DefaultDateEditFormat(FourDigitYear); break;
    case dtkTimeGx: format = DefaultTimeEditFormat(); break;
    case dtkDateTimeGx: format = DefaultDateEditFormat(FourDigitYear) + u' ' + DefaultTimeEditFormat(); break;
    case dtkCustomGx: break;
    }
    // The results are built in locals and assigned only after the parse succeeded; an empty format
    // clears mask, display format and step line.
    TDateTimeElementsMaskPosGx maskPos;
    QString mask;
    if (!format.isEmpty())
        ParseDateTimeEditFormat(format, maskPos, mask);   // raises before anything changes
    EditFormat = format;
    MaskPos = maskPos;
    EditMask = mask;
    DisplayFormat = format.isEmpty() ? QString() : EditFormatToDisplayFormat(format);
    StepLine = format.isEmpty() ? QString() : EditFormatToStepLine(format);
}

void TDateTimeEditRulesGx::SetEditFormat(const QString& Value)
{
    // The work is done on a copy, so a format that fails to parse leaves these rules unchanged.
    TDateTimeEditRulesGx next = *this;
    next.Kind = dtkCustomGx;
    next.EditFormat = Value;
    next.UpdateMask();
    *this = next;
}

bool TDateTimeEditRulesGx::UpdateFourDigitYear(const QString& ShortDateFormat)
{
    // Four digits whenever "YYY" appears in any case: "dd.mm.yyyy" gives true, "dd.mm.yy" false;
    // the return tells whether the mask was rebuilt.
    const bool four = ShortDateFormat.toUpper().contains(QLatin1String("YYY"));
    if (four == FourDigitYear)
        return false;
    FourDigitYear = four;
    UpdateMask();
    return true;
}

QString TDateTimeEditRulesGx::TextOf(const Variant& Value) const
{
    if (Value.IsEmptyOrNull())
        return QString();
    const TDateTime dt = Value.ToDateTime();
    return Masked() ? FormatDateTime(DisplayFormat, dt) : DateTimeToStr(dt);
}

Variant TDateTimeEditRulesGx::TypedValue(const QString& Text, const Variant& Current) const
{
    if (!Masked()) {
        TDateTime dt;
        // Unmasked text that does not convert gives Null instead of throwing.
        return TryStrToDateTime(Text, dt) ? Variant(dt) : Variant::Null();
    }
    TDateTimeElementsGx e;
    ParseDateTimeElements(Text, MaskPos, e);
    Variant v = Current;
    // The typed elements are merged into Current, so parts the mask lacks come from the current
    // value.
    if (!BuildDateTimeValue(e, MaskPos, v, false))
        return Variant::Null();
    return v;
}

Variant TDateTimeEditRulesGx::ParseText(const QString& Text, const Variant& Current) const
{
    if (!Masked())
        return ConvertText(Text);
    TDateTimeElementsGx e;
    ParseDateTimeElements(Text, MaskPos, e);
    Variant v = Current;
    if (!BuildDateTimeValue(e, MaskPos, v, false))
        throw EConvertError(QStringLiteral("“%1”不是有效的日期时间").arg(Text));
    return v;
}

Variant TDateTimeEditRulesGx::Validate(const QString& Text, const Variant& Current) const
{
    if (!Masked())
        return TypedValue(Text, Current);
    TDateTimeElementsGx e;
    ParseDateTimeElements(Text, MaskPos, e);
    Variant v = Current;
    // The result of the build is ignored: whatever it made of the value is returned.
    BuildDateTimeValue(e, MaskPos, v, true);
    return v;
}

Variant TDateTimeEditRulesGx::PostValue(const Variant& Value, const QString& Text, const Variant& FieldValue) const
{
    // Unmasked, the text is parsed again and Value is not used.
    if (!Masked())
        return ConvertText(Text);
    if (Value.IsEmptyOrNull())
        return Variant::Null();
    // The value's elements are merged into the field's value, not into Value itself.
    Variant v = FieldValue;
    BuildDateTimeValue(DateTimeToElements(Value), MaskPos, v, true);
    return v;
}

Variant TDateTimeEditRulesGx::CalendarValue(TDateTime CalendarDate, const Variant& Current) const
{
    // The picked day replaces the date part and ReplaceDatePart combines it with the current value
    // before both go through the mask.
    TDateTime picked = DateOf(CalendarDate);
    if (!Current.IsEmptyOrNull())
        ReplaceDatePart(picked, Current.ToDateTime());
    Variant v = Current;
    BuildDateTimeValue(DateTimeToElements(Variant(picked)), MaskPos, v, true);
    return v;
}

bool TDateTimeEditRulesGx::Step(const QString& Text, int Caret, bool Increase, QString& NewText, int& SelStart,
                                int& SelLength) const
{
    // The caret is 0-based and StepDateTimeElement's position 1-based: caret 3 is passed as 4, and
    // a returned 4 with length 2 selects from 3 for 2 characters.
    int pos = Caret + 1;
    int len = 0;
    if (!StepDateTimeElement(Text, StepLine, Increase, NewText, len, pos))
        return false;
    SelStart = pos - 1;
    SelLength = len;
    return true;
}

bool TDateTimeEditRulesGx::MRUItemMatches(const QString& Text, const QString& Item)
{
    QString t = Text;
    // Trailing spaces and date separators are dropped before the prefix test: with '/' as
    // separator, "01/" becomes "01" and matches an item starting "01", ignoring case.
    while (!t.isEmpty() && (t.back() == u' ' || t.back() == FormatSettings::DateSeparator))
        t.chop(1);
    return Item.startsWith(t, Qt::CaseInsensitive);
}
