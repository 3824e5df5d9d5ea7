/*
 * Implements the field objects a data set exposes: each TField reads and writes its value through
 * its data set, which holds the row values. The typed subclasses coerce an incoming value in
 * ConvertValue before SetValue hands it to SetFieldValueFrom. Reading goes through Value, which
 * folds unassigned into Null, and the As* getters map Null to each type's zero. Text and
 * DisplayText prefer an OnGetText handler, then the type's ValueText. TFields keeps the data set's
 * ordered list of field pointers, which SetIndex reorders in place.
 */
#include "Field.h"
#include "DataSet.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/db/tsql/PlainCheck.h"
#include <algorithm>
#include <charconv>
#include <cmath>

// ---------------------------------------------------------------- TField

TField::TField(TFieldType type) : m_dataType(type) {}

TField::~TField() = default;

int TField::Index() const
{
    // Gives -1 when the field belongs to no data set or is missing from its list.
    return m_dataSet ? m_dataSet->Fields().IndexOf(this) : -1;
}

void TField::SetIndex(int value)
{
    if (!m_dataSet)
        return;
    auto& list = m_dataSet->Fields().m_list;
    const int from = Index();
    // The target is clamped into the list, so asking for 99 in a list of five fields moves the
    // field to index 4.
    const int to = std::clamp(value, 0, int(list.size()) - 1);
    if (from < 0 || from == to)
        return;
    // The target index counts positions after the removal: moving from 1 to 3 in [a,b,c,d,e] gives
    // [a,c,d,b,e].
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, this);
    // Controls bound to an open data set are told the columns changed; a closed one has nothing to
    // redraw.
    if (m_dataSet->Active())
        m_dataSet->DataEvent(deLayoutChange);
}

void TField::SetVisible(bool v)
{
    if (m_visible == v)
        return;
    m_visible = v;
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->DataEvent(deLayoutChange);
}

int TField::DisplayWidth() const
{
    // A negative width means none was set, so one is taken from the type: a text field's size in
    // characters (20 when it has none), otherwise a fixed width per type.
    if (m_displayWidth >= 0)
        return m_displayWidth;
    switch (m_dataType) {
    case ftString: case ftWideString: case ftFixedChar: case ftFixedWideChar:
        return m_size > 0 ? m_size : 20;
    case ftSmallint: case ftWord: return 6;
    case ftInteger: case ftAutoInc: return 11;
    case ftLargeint: return 15;
    case ftBoolean: return 5;
    case ftDate: case ftTime: return 10;
    case ftDateTime: return 18;
    case ftBCD: case ftFMTBcd: return 20;
    default: return 10;
    }
}

void TField::SetDisplayWidth(int v)
{
    if (m_displayWidth == v)
        return;
    m_displayWidth = v;
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->DataEvent(deLayoutChange);
}

void TField::SetAlignment(TAlignment v)
{
    if (m_alignment == v)
        return;
    m_alignment = v;
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->DataEvent(deLayoutChange);
}

bool TField::CanModify() const
{
    if (m_readOnly || !m_dataSet)
        return false;
    // A lookup field counts as writable only when it has key fields, because SetValue writes
    // through them; other kinds than these three are never writable.
    bool kindOk = m_fieldKind == fkData || m_fieldKind == fkInternalCalc
        || (m_fieldKind == fkLookup && !KeyFields.isEmpty());
    return kindOk && m_dataSet->CanModify();
}

Variant TField::Value() const
{
    // A field with no data set reads as Null, and an unassigned value is folded into Null so
    // callers see only one kind of empty.
    if (!m_dataSet)
        return Variant::Null();
    Variant v = m_dataSet->GetFieldValue(this);
    if (v.IsUnassigned())
        return Variant::Null();
    return v;
}

void TField::SetValue(const Variant& v)
{
    // Without a data set there is nowhere to store the value, so the field-not-found error is
    // raised with this field's name.
    if (!m_dataSet)
        DatabaseErrorFmt(DBText::FieldNotFound, m_fieldName);
    if (m_fieldKind == fkLookup) {
        // A lookup field is written through its key fields.
        std::vector<TField*> keys = m_dataSet->GetFieldList(KeyFields);
        // An empty or Null value clears every key field instead of looking anything up.
        if (v.IsEmptyOrNull()) {
            for (TField* k : keys)
                k->Clear();
            return;
        }
        // The values LookupValues gives for v are copied into the key fields in order; key fields
        // past the end of that list, or all of them when there is no lookup data set, are set to
        // Null.
        std::vector<Variant> kv = LookupDataSet
            ? LookupDataSet->LookupValues(LookupResultField, {v}, LookupKeyFields)
            : std::vector<Variant>{};
        for (size_t i = 0; i < keys.size(); ++i)
            keys[i]->SetValue(i < kv.size() ? kv[i] : Variant::Null());
        return;
    }
    Variant value = Variant::Null();
    // Empty and Null skip conversion and are stored as Null.
    if (!v.IsEmptyOrNull()) {
        try {
            value = ConvertValue(v);
        } catch (const EFieldOverflow&) {
            throw;
        } catch (const EOverflow& e) {
            throw EFieldOverflow(e.Message(), this);
        }
    }
    m_dataSet->SetFieldValueFrom(this, value);
}

bool TField::IsNull() const
{
    return Value().IsNull();
}

QString TField::AsString() const
{
    Variant v = Value();
    return v.IsNull() ? QString() : v.ToString();
}

void TField::SetAsString(const QString& v) { SetValue(Variant(v)); }

// Each typed getter maps Null to that type's zero (0, 0.0, false, empty text, a default Currency
// or TDateTime), so a Null field and a zero one read alike; IsNull tells them apart.
int TField::AsInteger() const
{
    Variant v = Value();
    return v.IsNull() ? 0 : v.ToInt();
}

void TField::SetAsInteger(int v) { SetValue(Variant(v)); }

qint64 TField::AsLargeInt() const
{
    Variant v = Value();
    return v.IsNull() ? 0 : v.ToInt64();
}

void TField::SetAsLargeInt(qint64 v) { SetValue(Variant(v)); }

double TField::AsFloat() const
{
    Variant v = Value();
    return v.IsNull() ? 0.0 : v.ToDouble();
}

void TField::SetAsFloat(double v) { SetValue(Variant(v)); }

Currency TField::AsCurrency() const
{
    Variant v = Value();
    return v.IsNull() ? Currency() : v.ToCurrency();
}

void TField::SetAsCurrency(Currency v) { SetValue(Variant(v)); }

bool TField::AsBoolean() const
{
    Variant v = Value();
    return v.IsNull() ? false : v.ToBool();
}

void TField::SetAsBoolean(bool v) { SetValue(Variant(v)); }

TDateTime TField::AsDateTime() const
{
    Variant v = Value();
    return v.IsNull() ? TDateTime() : v.ToDateTime();
}

void TField::SetAsDateTime(TDateTime v) { SetValue(Variant(v)); }

QString TField::Text() const
{
    QString s;
    // An OnGetText handler replaces all formatting and is called with display false for edit text;
    // a blob never shows its contents, only (memo) when Null and (MEMO) otherwise.
    if (OnGetText) {
        OnGetText(const_cast<TField*>(this), s, false);
        return s;
    }
    Variant v = Value();
    if (IsBlob())
        return v.IsNull() ? QStringLiteral("(memo)") : QStringLiteral("(MEMO)");
    return v.IsNull() ? QString() : ValueText(v, false);
}

void TField::SetText(const QString& v)
{
    if (OnSetText)
        OnSetText(this, v);
    else
        SetAsString(v);
}

QString TField::DisplayText() const
{
    QString s;
    if (OnGetText) {
        // The same route as Text but with display true, so number and date fields use their
        // display format.
        OnGetText(const_cast<TField*>(this), s, true);
        return s;
    }
    Variant v = Value();
    if (IsBlob())
        return v.IsNull() ? QStringLiteral("(memo)") : QStringLiteral("(MEMO)");
    return v.IsNull() ? QString() : ValueText(v, true);
}

Variant TField::OldValue() const
{
    return m_dataSet ? m_dataSet->GetOldFieldValue(this) : Variant::Null();
}

Variant TField::NewValue() const
{
    // Unlike OldValue, which gives Null without a data set, this gives a default-constructed
    // Variant.
    return m_dataSet ? m_dataSet->GetNewFieldValue(this) : Variant();
}

void TField::FocusControl()
{
    if (!m_dataSet || !m_dataSet->Active())
        return;
    TField* f = this;
    // The event carries the address of a local pointer to this field, which is only valid for the
    // duration of the DataEvent call.
    m_dataSet->DataEvent(deFocusControl, reinterpret_cast<qintptr>(&f));
}

Variant TField::ConvertValue(const Variant& v) const
{
    // The base conversion leaves the value as it is; typed subclasses override it to coerce and
    // range-check.
    return v;
}

QString TField::ValueText(const Variant& v, bool /*display*/) const
{
    return v.ToString();
}

QString TField::TypeName() const
{
    return QStringLiteral("Variant");
}

void TField::RaiseTypeMismatch(const QString& expected, const Variant& actual) const
{
    DatabaseError(QString::fromUtf8(DBText::FieldTypeMismatch).arg(m_fieldName, expected, actual.TypeName()));
}

void TField::RaiseConvert(const QString& typeName) const
{
    DatabaseError(QStringLiteral("字段“%1”不能按 %2 类型读写").arg(m_fieldName, typeName));
}

std::unique_ptr<TField> TField::Create(TFieldType type)
{
    // String and wide-string classes receive the type so fixed-width variants keep their own
    // DataType.
    switch (type) {
    case ftString: case ftFixedChar: return std::make_unique<TStringField>(type);
    case ftWideString: case ftFixedWideChar: return std::make_unique<TWideStringField>(type);
    case ftSmallint: return std::make_unique<TSmallintField>();
    case ftInteger: return std::make_unique<TIntegerField>();
    case ftWord: return std::make_unique<TWordField>();
    case ftAutoInc: return std::make_unique<TAutoIncField>();
    case ftLargeint: return std::make_unique<TLargeintField>();
    case ftBoolean: return std::make_unique<TBooleanField>();
    case ftFloat: return std::make_unique<TFloatField>();
    case ftCurrency: return std::make_unique<TCurrencyField>();
    case ftBCD: return std::make_unique<TBCDField>();
    case ftFMTBcd: return std::make_unique<TFMTBCDField>();
    case ftDate: return std::make_unique<TDateField>();
    case ftTime: return std::make_unique<TTimeField>();
    case ftDateTime: return std::make_unique<TDateTimeField>();
    case ftMemo: return std::make_unique<TMemoField>();
    case ftWideMemo: return std::make_unique<TWideMemoField>();
    case ftVariant: return std::make_unique<TVariantField>();
    case ftUnknown: break;
    }
    // ftUnknown and any type the switch does not list fall back to a variant field, so a field is
    // always returned.
    return std::make_unique<TVariantField>();
}

// ---------------------------------------------------------------- text fields

TStringField::TStringField(TFieldType type) : TField(type) {}

Variant TStringField::ConvertValue(const Variant& v) const
{
    if (v.IsEmptyOrNull() || v.Type() == VarType::String)
        return v;   // a text stays as it is, whatever its length
    // Any other value is stored as its string form.
    return Variant(v.ToString());
}

qsizetype TStringField::TextLength(QStringView text)
{
    // Counts code points: a high surrogate followed by a low one is one character, so a letter
    // plus one emoji (three UTF-16 units) has length 2, while an unpaired surrogate counts as one.
    qsizetype pairs = 0;
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            ++pairs;
            ++i;
        }
    return text.size() - pairs;
}

bool TStringField::AsBoolean() const
{
    QString s = AsString().trimmed();
    if (s.isEmpty())
        return false;
    // Only the first non-blank character decides: "Yes", "true" and "1x" read true, "No" and "0"
    // false; empty text is false and anything else raises NotBoolean.
    QChar c = s.at(0).toUpper();
    if (c == u'T' || c == u'Y' || c == u'1')
        return true;
    if (c == u'F' || c == u'N' || c == u'0')
        return false;
    DatabaseError(QString::fromUtf8(DBText::NotBoolean).arg(s, FieldName()));
}

void TStringField::SetAsString(const QString& v)
{
    SetValue(Variant(v));
}

// ---------------------------------------------------------------- numbers

TNumericField::TNumericField(TFieldType type) : TField(type)
{
    SetAlignment(taRightJustify);
}

void TNumericField::SetAsString(const QString& v)
{
    // Blank text clears the field, and the spaces around a value are trimmed before conversion, so
    // " 12 " is converted from "12".
    if (v.trimmed().isEmpty())
        Clear();
    else
        SetValue(Variant(v.trimmed()));
}

QString TNumericField::ValueText(const Variant& v, bool display) const
{
    // Edit text uses EditFormat and falls back to DisplayFormat when that is empty; with neither,
    // the variant's plain text is shown.
    const QString& fmt = (display || m_editFormat.isEmpty()) ? m_displayFormat : m_editFormat;
    if (fmt.isEmpty())
        return v.ToString();
    return FormatFloat(fmt, v.ToDouble());
}

TIntegerField::TIntegerField(TFieldType type) : TNumericField(type) {}

Variant TIntegerField::ConvertValue(const Variant& v) const
{
    if (v.IsEmptyOrNull())
        return v;
    // Texts are parsed with StrToInt64 and other values converted; the range is the type's own
    // unless m_min or m_max is non-zero, and then both bounds come from them, so setting only
    // m_max to 100 gives 0..100.
    qint64 n = v.Type() == VarType::String ? StrToInt64(v.AsStringRaw()) : v.ToInt64();
    qint64 lo = TypeMin(), hi = TypeMax();
    if (m_min != 0 || m_max != 0) {
        lo = m_min;
        hi = m_max;
    }
    // A value outside the bounds raises FieldRange naming the value, the field and both bounds.
    if (n < lo || n > hi)
        DatabaseError(QString::fromUtf8(DBText::FieldRange)
                          .arg(IntToStr(n), FieldName(), IntToStr(lo), IntToStr(hi)));
    return Variant(n);
}

Variant TLargeintField::ConvertValue(const Variant& v) const
{
    if (v.IsEmptyOrNull())
        return v;
    // Large integers are parsed or converted without a range check of their own.
    return Variant(v.Type() == VarType::String ? StrToInt64(v.AsStringRaw()) : v.ToInt64());
}

Variant TFloatField::ConvertValue(const Variant& v) const
{
    if (v.IsEmptyOrNull())
        return v;
    // Texts go through StrToFloat, every other value through its double.
    return Variant(v.Type() == VarType::String ? StrToFloat(v.AsStringRaw()) : v.ToDouble());
}

QString TFloatField::ValueText(const Variant& v, bool display) const
{
    const bool formatted = !DisplayFormat().isEmpty() && (display || EditFormat().isEmpty());
    // Only an unformatted double with a positive Size, read as the number of decimals, takes the
    // fixed-scale path below; a format, an edit format or a non-double value uses the numeric
    // text.
    if (Size() <= 0 || formatted || !EditFormat().isEmpty() || v.Type() != VarType::Double) return TNumericField::ValueText(v, display);
    // The digits at that scale are the value's where the double is finer than its last decimal
    // (the quotient cut there reads back as itself); a coarser one stands for the decimal of its
    // shortest text where that has no more digits than a double keeps (1.5 of a decimal(38,19) is
    // 1.5000000000000000000); any other value shows the digits it holds.
    const double d = v.AsDoubleRaw() == 0 ? 0.0 : v.AsDoubleRaw(), scale = std::min(Size(), 38);
    if (!std::isfinite(d)) return TNumericField::ValueText(v, display);
    // When the gap to the next double is at most 10^-scale, the double resolves that decimal and
    // is printed rounded to scale places: 2.5 at scale 2 gives 2.50.
    if (std::nextafter(std::fabs(d), INFINITY) - std::fabs(d) <= std::pow(10.0, -scale)) return QString::number(d, 'f', int(scale));
    char buf[400];
    // Otherwise to_chars gives the shortest fixed text that reads back as d; a failed conversion
    // yields an empty text, which falls back to the numeric text.
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    const QLatin1StringView text(buf, r.ec == std::errc() ? r.ptr - buf : 0);
    if (text.isEmpty() || tsql::PastDoubleDigits(text)) return TNumericField::ValueText(v, display);
    const qsizetype point = text.indexOf(u'.');
    const int decimals = point < 0 ? 0 : int(text.size() - point - 1);
    // A shortest text with at least scale decimals is rounded to scale; a shorter one is padded
    // with zeros, gaining a point when it is whole, so a text 3 at scale 4 becomes 3.0000.
    if (decimals >= scale) return QString::number(d, 'f', int(scale));
    return text + (point < 0 ? QStringLiteral(".") : QString()) + QString(int(scale) - decimals, u'0');
}

TBCDField::TBCDField(TFieldType type) : TNumericField(type)
{
    // A BCD field starts with a size of 4.
    SetSize(4);
}

Variant TBCDField::ConvertValue(const Variant& v) const
{
    if (v.IsEmptyOrNull())
        return v;
    // Currency passes unchanged, integers convert exactly, texts are parsed by StrToCurr, and
    // everything else goes through a double and Currency::FromDouble.
    switch (v.Type()) {
    case VarType::Currency: return v;
    case VarType::Integer: return Variant(Currency::FromInt(v.AsIntRaw()));
    case VarType::String: return Variant(StrToCurr(v.AsStringRaw()));
    default: return Variant(Currency::FromDouble(v.ToDouble()));
    }
}

QString TBCDField::ValueText(const Variant& v, bool display) const
{
    const QString& fmt = (display || EditFormat().isEmpty()) ? DisplayFormat() : EditFormat();
    Currency c = v.ToCurrency();
    // Without a format the currency's own text is used.
    return fmt.isEmpty() ? CurrToStr(c) : FormatCurr(fmt, c);
}

// ---------------------------------------------------------------- Boolean

TBooleanField::TBooleanField() : TField(ftBoolean) {}

Variant TBooleanField::ConvertValue(const Variant& v) const
{
    if (v.IsEmptyOrNull())
        return v;
    // Non-text values convert directly; a text is trimmed and matched case-insensitively against
    // the two halves of m_displayValues, so "Ja;Nein" takes "ja" as true, before True/False and
    // 1/0 are tried.
    if (v.Type() != VarType::String)
        return Variant(v.ToBool());
    QString s = v.AsStringRaw().trimmed();
    QStringList parts = m_displayValues.split(u';');
    // The pair is used only when m_displayValues splits into exactly two parts, and an empty half
    // never matches.
    if (parts.size() == 2) {
        if (!parts[0].isEmpty() && s.compare(parts[0], Qt::CaseInsensitive) == 0)
            return Variant(true);
        if (!parts[1].isEmpty() && s.compare(parts[1], Qt::CaseInsensitive) == 0)
            return Variant(false);
    }
    if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1"))
        return Variant(true);
    if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || s == QLatin1String("0"))
        return Variant(false);
    // Text matching neither the display pair nor True/False/1/0 raises NotBoolean.
    DatabaseError(QString::fromUtf8(DBText::NotBoolean).arg(s, FieldName()));
}

QString TBooleanField::ValueText(const Variant& v, bool /*display*/) const
{
    bool b = v.ToBool();
    QStringList parts = m_displayValues.split(u';');
    // The display values count only with exactly two parts, so "Yes;No;Maybe" falls back to True
    // and False.
    if (!m_displayValues.isEmpty() && parts.size() == 2)
        return b ? parts[0] : parts[1];
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

void TBooleanField::SetAsString(const QString& v)
{
    // Blank text clears the field rather than failing the Boolean parse.
    if (v.trimmed().isEmpty())
        Clear();
    else
        SetValue(Variant(v));
}

// ---------------------------------------------------------------- dates

TDateTimeField::TDateTimeField(TFieldType type) : TField(type) {}

Variant TDateTimeField::ConvertValue(const Variant& v) const
{
    if (v.IsEmptyOrNull())
        return v;
    TDateTime d;
    // Dates pass through, texts are parsed as a time for an ftTime field and as a date-time
    // otherwise, and any other value becomes a TDateTime from its double.
    switch (v.Type()) {
    case VarType::Date: d = v.AsDateRaw(); break;
    case VarType::String:
        d = DataType() == ftTime ? StrToTime(v.AsStringRaw()) : StrToDateTime(v.AsStringRaw());
        break;
    default: d = TDateTime(v.ToDouble()); break;
    }
    return Variant(d);
}

QString TDateTimeField::ValueText(const Variant& v, bool display) const
{
    TDateTime d = v.ToDateTime();
    // DisplayFormat applies only to display text; edit text always uses the default date, time or
    // date-time text for the field's type.
    if (display && !m_displayFormat.isEmpty())
        return FormatDateTime(m_displayFormat, d);
    switch (DataType()) {
    case ftDate: return DateToStr(d);
    case ftTime: return TimeToStr(d);
    default: return DateTimeToStr(d);
    }
}

void TDateTimeField::SetAsString(const QString& v)
{
    // Blank text clears the field rather than failing the date parse.
    if (v.trimmed().isEmpty())
        Clear();
    else
        SetValue(Variant(v));
}

// ---------------------------------------------------------------- memo

Variant TMemoField::ConvertValue(const Variant& v) const
{
    if (v.IsEmptyOrNull())
        return v;
    return Variant(v.ToString());
}

QString TMemoField::ValueText(const Variant& v, bool /*display*/) const
{
    return v.ToString();
}

// ---------------------------------------------------------------- TFields

TField* TFields::Fields(int i) const
{
    // An index outside 0..Count()-1 raises FieldIndexOutOfRange instead of reading past the list.
    if (i < 0 || i >= Count())
        DatabaseError(QString::fromUtf8(DBText::FieldIndexOutOfRange));
    return m_list[i];
}

TField* TFields::FindField(const QString& name) const
{
    // Names match case-insensitively and the first match wins, so of two fields with the same name
    // only the earlier is found by name.
    for (TField* f : m_list)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f;
    return nullptr;
}

TField* TFields::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f)
        DatabaseErrorFmt(DBText::FieldNotFound, name);
    return f;
}

TField* TFields::FieldByNumber(int fieldNo) const
{
    // Unlike FieldByName, this returns null when no field has the number.
    for (TField* f : m_list)
        if (f->FieldNo() == fieldNo)
            return f;
    return nullptr;
}

int TFields::IndexOf(const TField* f) const
{
    auto it = std::find(m_list.begin(), m_list.end(), f);
    return it == m_list.end() ? -1 : int(it - m_list.begin());
}

void TFields::Add(TField* f)
{
    // Duplicates are not checked; Remove drops only the first occurrence and ignores a field that
    // is not in the list.
    m_list.push_back(f);
}

void TFields::Remove(TField* f)
{
    auto it = std::find(m_list.begin(), m_list.end(), f);
    if (it != m_list.end())
        m_list.erase(it);
}
