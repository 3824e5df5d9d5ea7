/*
 * Implements Variant's conversions, comparisons and arrays. Each To... method switches on Type()
 * and does one of three things: reads the raw alternative, converts it, or throws
 * EVariantTypeCastError through castError with a Chinese message naming both types and the value.
 * Text is parsed by the platform's TryStrTo... helpers in a fixed order for each target, and a
 * Boolean True stands for -1 in every numeric conversion. operator== and Compare share
 * compareTextWith and compareValues, so a text that meets a date, Boolean or number is first read
 * as that type. Arrays sit behind a shared_ptr to ArrayData; SetArrayItem copies a shared block
 * before writing and ArrayRedim always copies, so each Variant keeps its own elements.
 */
#include "Variant.h"
#include "Exceptions.h"
#include "Format.h"
#include "StrUtils.h"
#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>
#include <limits>

// The elements of an array value and the index of its first one. ArrayHighBound is low +
// items.size() - 1, so low 1 with three items spans 1..3, and an empty array gives low - 1.
struct Variant::ArrayData {
    int low = 0;
    std::vector<Variant> items;
};

namespace {

// UTF-8 of at most Variant::ShortChars characters of the Basic Multilingual Plane, decoded into
// out; false for anything else (longer text, four-byte sequences, malformed bytes, byte order
// marks and the noncharacters U+FFFE/U+FFFF), which the general decoder then reads.
bool decodeShort(const unsigned char* p, qsizetype bytes, char16_t* out, int& size)
{
    const unsigned char* const end = p + bytes;
    int n = 0;
    // n counts the UTF-16 units written. The check at the top of each pass fails as soon as a
    // character past the ShortChars-th would start, so out is never written beyond its ShortChars
    // slots.
    for (; p < end; ++n) {
        if (n == Variant::ShortChars)
            return false;
        const unsigned c = *p;
        if (c < 0x80) {
            out[n] = char16_t(c);
            p += 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (end - p < 2 || (p[1] & 0xC0) != 0x80)
                return false;
            out[n] = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (end - p < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80)
                return false;
            const unsigned u = ((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            // Values below 0x800 are overlong and 0xD800..0xDFFF are surrogates. Refusing U+FEFF
            // as well leaves every byte order mark to the general decoder. Example: E4 B8 AD gives
            // 0x4000 | 0xE00 | 0x2D = 0x4E2D.
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF) || u == 0xFEFF || u >= 0xFFFE)
                return false;
            out[n] = char16_t(u);
            p += 3;
        } else {
            return false;
        }
    }
    // size is written only on success, so a failed call leaves the caller's count as it was.
    size = n;
    return true;
}

// A type as the error texts name it.
QString typeText(const QString& name)
{
    // Maps the English names that TypeName gives, plus "Integer" (the target name ToInt passes),
    // to Chinese words for the messages. Int64 and Integer share one word. A name missing from the
    // table comes back unchanged.
    static const std::pair<const char*, const char16_t*> names[] = {
        {"Empty", u"未赋值"}, {"Null", u"空值"},      {"Boolean", u"逻辑"}, {"Int64", u"整数"},
        {"Integer", u"整数"}, {"Double", u"浮点数"},  {"Currency", u"定点数"}, {"Date", u"日期"},
        {"String", u"文本"},  {"Array Variant", u"数组"}};
    for (const auto& [from, to] : names)
        if (name == QLatin1String(from))
            return QString::fromUtf16(to);
    return name;
}

// The value itself where it has one to show: “abc”, 12.
QString valueText(const Variant& v)
{
    // Unassigned, Null and Array give no value text, so the message names only their type. This
    // also keeps ToString, which throws on Null and Array, from being called here.
    switch (v.Type()) {
    case VarType::Unassigned:
    case VarType::Null:
    case VarType::Array:
        return QString();
    case VarType::String:
        return QStringLiteral("“%1”").arg(v.AsStringRaw());
    default:
        return QStringLiteral(" %1 ").arg(v.ToString());
    }
}

// Being [[noreturn]] lets the To... switches end a case with castError and no return or break,
// without falling into the next case.
[[noreturn]] void castError(const Variant& v, const char* target)
{
    throw EVariantTypeCastError(QStringLiteral("无法把%1类型的值%2转换为%3类型")
                                    .arg(typeText(v.TypeName()), valueText(v), typeText(QLatin1String(target))));
}

bool boolText(const QString& s, bool& out) { return TryBoolNameToBool(s, out); }

// Text read as a number: a float text, else a Boolean text (True = -1).
bool numberText(const QString& s, double& out)
{
    if (TryStrToFloat(s, out))
        return true;
    bool b = false;
    if (boolText(s, b)) {
        out = b ? -1.0 : 0.0;
        return true;
    }
    return false;
}

// Rounds half to even, as the class library's Round does.
qint64 roundToInt64(double d)
{
    // The test is written negated so that a NaN, which fails every comparison, is also rejected.
    // 2^63 itself is excluded because it does not fit in qint64. With the default rounding mode,
    // 2.5 becomes 2 and 3.5 becomes 4.
    double r = std::nearbyint(d);
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        throw EVariantOverflowError(QStringLiteral("数值溢出：%1 超出整数允许的范围 -9223372036854775808 至 9223372036854775807")
                                        .arg(FloatToStr(d)));
    return qint64(r);
}

// A NaN on either side compares as equal to anything.
int cmp3(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

bool isExact(VarType t) { return t == VarType::Integer || t == VarType::Currency; }

// An Integer is scaled into Currency's raw units, so the two exact types compare without going
// through double. The 128-bit product cannot overflow even for the largest Int64.
__int128 scaled(const Variant& v)
{
    return v.Type() == VarType::Integer ? __int128(v.AsIntRaw()) * Currency::Scale : __int128(v.AsCurrencyRaw().Raw());
}

// Two non-text, non-null values compared by value.
int compareValues(const Variant& a, const Variant& b)
{
    // The subtraction applies only when both values are Boolean: False (0) sorts before True (1).
    // A Boolean against a number falls through to the double comparison, where True is -1 and so
    // sorts below 0.
    if (a.Type() == VarType::Boolean && b.Type() == VarType::Boolean)
        return int(a.AsBoolRaw()) - int(b.AsBoolRaw());
    if (isExact(a.Type()) && isExact(b.Type())) {
        __int128 x = scaled(a), y = scaled(b);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Every remaining pair (Double, or Date against anything) is compared as doubles; a Date
    // contributes its day number Value.
    return cmp3(a.ToDouble(), b.ToDouble());
}

// Text against a non-text value: as date or number when the text reads as one, else as text.
int compareTextWith(const QString& text, const Variant& other, bool caseInsensitive)
{
    // Each typed reading is tried only against a value of that type: date text against a Date,
    // Boolean text against a Boolean, currency text against a Currency. After that, any float text
    // is compared as a number. Example: "10" against Integer 9 gives 10 > 9, so 1.
    if (other.Type() == VarType::Date) {
        TDateTime d;
        if (TryStrToDateTime(text, d))
            return cmp3(d.Value, other.AsDateRaw().Value);
    }
    if (other.Type() == VarType::Boolean) {
        bool b = false;
        if (boolText(text, b))
            return int(b) - int(other.AsBoolRaw());
    }
    if (other.Type() == VarType::Currency) {
        Currency c;
        if (TryStrToCurr(text, c))
            return c < other.AsCurrencyRaw() ? -1 : (c > other.AsCurrencyRaw() ? 1 : 0);
    }
    double d = 0;
    if (TryStrToFloat(text, d))
        return cmp3(d, other.ToDouble());
    // Text that reads as nothing is compared as text with the other value's ToString. "abc"
    // against 9 compares "abc" with "9". The raw result's magnitude is passed on, and callers
    // reduce it to its sign.
    return text.compare(other.ToString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

} // namespace

bool Variant::IsNumeric() const
{
    VarType t = Type();
    return t == VarType::Integer || t == VarType::Double || t == VarType::Currency;
}

QString Variant::TypeName() const
{
    switch (Type()) {
    case VarType::Unassigned: return QStringLiteral("Empty");
    case VarType::Null: return QStringLiteral("Null");
    case VarType::Boolean: return QStringLiteral("Boolean");
    case VarType::Integer: return QStringLiteral("Int64");
    case VarType::Double: return QStringLiteral("Double");
    case VarType::Currency: return QStringLiteral("Currency");
    case VarType::Date: return QStringLiteral("Date");
    case VarType::String: return QStringLiteral("String");
    case VarType::Array: return QStringLiteral("Array Variant");
    }
    return QString();
}

// Unassigned is false; Null and Array throw. Text is tried as a Boolean name first, then as a
// number: "0" gives false and "2.5" gives true.
bool Variant::ToBool() const
{
    switch (Type()) {
    case VarType::Array: castError(*this, "Boolean");
    case VarType::Unassigned: return false;
    case VarType::Null: castError(*this, "Boolean");
    case VarType::Boolean: return AsBoolRaw();
    case VarType::Integer: return AsIntRaw() != 0;
    case VarType::Double: return AsDoubleRaw() != 0;
    case VarType::Currency: return AsCurrencyRaw().Raw() != 0;
    case VarType::Date: return AsDateRaw().Value != 0;
    case VarType::String: {
        bool b = false;
        if (boolText(AsStringRaw(), b))
            return b;
        double d = 0;
        if (TryStrToFloat(AsStringRaw(), d))
            return d != 0;
        castError(*this, "Boolean");
    }
    }
    return false;
}

// Unassigned gives 0, and Boolean True gives -1.
qint64 Variant::ToInt64() const
{
    switch (Type()) {
    case VarType::Array: castError(*this, "Int64");
    case VarType::Unassigned: return 0;
    case VarType::Null: castError(*this, "Int64");
    case VarType::Boolean: return AsBoolRaw() ? -1 : 0;
    case VarType::Integer: return AsIntRaw();
    case VarType::Double: return roundToInt64(AsDoubleRaw());
    case VarType::Currency: {
        // Currency to integer rounds half to even, as its FPU store does.
        qint64 raw = AsCurrencyRaw().Raw();
        // The quotient truncates toward zero; the remainder decides the rounding. For a raw value
        // of 2.5 * Scale: q = 2 and twice = Scale, and q is even, so the result stays 2. For 3.5,
        // q = 3 is odd, so 4. For -3.5, q = -3 and r < 0, so the result moves away from zero to
        // -4.
        qint64 q = raw / Currency::Scale, r = raw % Currency::Scale;
        qint64 twice = 2 * (r < 0 ? -r : r);
        if (twice > Currency::Scale || (twice == Currency::Scale && (q & 1)))
            q += raw < 0 ? -1 : 1;
        return q;
    }
    case VarType::Date: return roundToInt64(AsDateRaw().Value);
    case VarType::String: {
        qint64 i = 0;
        // The exact integer reading comes first, so long integer text keeps digits that a double
        // would lose. Other numeric or Boolean text is rounded through roundToInt64.
        if (TryStrToInt64(AsStringRaw(), i))
            return i;
        double d = 0;
        if (numberText(AsStringRaw(), d))
            return roundToInt64(d);
        castError(*this, "Int64");
    }
    }
    return 0;
}

int Variant::ToInt() const
{
    // Null, Array and bad text are rejected here with "Integer" as the target. Leaving them to
    // ToInt64 would throw a message naming Int64.
    if (IsNull() || IsArray())
        castError(*this, "Integer");
    if (Type() == VarType::String) {
        double d = 0;
        qint64 i = 0;
        if (!TryStrToInt64(AsStringRaw(), i) && !numberText(AsStringRaw(), d))
            castError(*this, "Integer");
    }
    qint64 v = ToInt64();
    // Any Int64 result outside int's range throws, e.g. 3000000000 from Integer, Double or text.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EVariantOverflowError(QStringLiteral("数值溢出：%1 超出整数允许的范围 -2147483648 至 2147483647").arg(v));
    return int(v);
}

double Variant::ToDouble() const
{
    switch (Type()) {
    case VarType::Array: castError(*this, "Double");
    case VarType::Unassigned: return 0;
    case VarType::Null: castError(*this, "Double");
    case VarType::Boolean: return AsBoolRaw() ? -1.0 : 0.0;
    case VarType::Integer: return double(AsIntRaw());
    case VarType::Double: return AsDoubleRaw();
    case VarType::Currency: return AsCurrencyRaw().ToDouble();
    case VarType::Date: return AsDateRaw().Value;
    case VarType::String: {
        double d = 0;
        // numberText also accepts Boolean names, so "False" gives 0.0.
        if (numberText(AsStringRaw(), d))
            return d;
        castError(*this, "Double");
    }
    }
    return 0;
}

Currency Variant::ToCurrency() const
{
    switch (Type()) {
    case VarType::Array: castError(*this, "Currency");
    case VarType::Unassigned: return Currency();
    case VarType::Null: castError(*this, "Currency");
    case VarType::Boolean: return Currency::FromInt(AsBoolRaw() ? -1 : 0);
    case VarType::Integer: return Currency::FromInt(AsIntRaw());
    case VarType::Double: return Currency::FromDouble(AsDoubleRaw());
    case VarType::Currency: return AsCurrencyRaw();
    case VarType::Date: return Currency::FromDouble(AsDateRaw().Value);
    case VarType::String: {
        Currency c;
        // Currency text is tried before a Boolean name; text that is only a float and not currency
        // text ends in castError.
        if (TryStrToCurr(AsStringRaw(), c))
            return c;
        bool b = false;
        if (boolText(AsStringRaw(), b))
            return Currency::FromInt(b ? -1 : 0);
        castError(*this, "Currency");
    }
    }
    return Currency();
}

TDateTime Variant::ToDateTime() const
{
    switch (Type()) {
    case VarType::Unassigned: return TDateTime();
    case VarType::Null:
    case VarType::Array: castError(*this, "Date");
    case VarType::Date: return AsDateRaw();
    // Text is read as a date first, then as a plain number taken as a day count.
    case VarType::String: {
        TDateTime d;
        if (TryStrToDateTime(AsStringRaw(), d))
            return d;
        double v = 0;
        if (TryStrToFloat(AsStringRaw(), v))
            return TDateTime(v);
        castError(*this, "Date");
    }
    default:
        return TDateTime(ToDouble());
    }
}

QString Variant::ToString() const
{
    // Unassigned gives an empty text, while Null and Array throw; VarToStr and VarToStrDef check
    // for Null and Unassigned first.
    switch (Type()) {
    case VarType::Array: castError(*this, "String");
    case VarType::Unassigned: return QString();
    case VarType::Null: castError(*this, "String");
    case VarType::Boolean: return AsBoolRaw() ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::Integer: return QString::number(AsIntRaw());
    case VarType::Double: return FloatToStr(AsDoubleRaw());
    case VarType::Currency: return CurrToStr(AsCurrencyRaw());
    case VarType::Date: return DateTimeToStr(AsDateRaw());
    case VarType::String: return AsStringRaw();
    }
    return QString();
}

bool Variant::operator==(const Variant& o) const
{
    const VarType a = Type(), b = o.Type();
    // The order of the tests matters. An array equals only another array with the same low bound
    // and count whose items are equal one by one (the vector == uses this operator for each item).
    // Null equals only Null.
    if (a == VarType::Array || b == VarType::Array) {
        if (a != b || ArrayLowBound() != o.ArrayLowBound() || ArrayCount() != o.ArrayCount())
            return false;
        return arrayData().items == o.arrayData().items;
    }
    if (a == VarType::Null || b == VarType::Null)
        return a == b;
    // Unassigned equals itself, empty text, False, and any number or date whose double value is 0.
    if (a == VarType::Unassigned || b == VarType::Unassigned) {
        const Variant& other = a == VarType::Unassigned ? o : *this;
        switch (other.Type()) {
        case VarType::Unassigned: return true;
        case VarType::String: return other.AsStringView().isEmpty();
        case VarType::Boolean: return !other.AsBoolRaw();
        default: return other.ToDouble() == 0;
        }
    }
    // Both texts are compared as views, so the same text is equal whether it is stored inline or
    // in a QString, and case counts.
    if (a == VarType::String && b == VarType::String)
        return AsStringView() == o.AsStringView();
    // Mixed text and non-text goes through compareTextWith case-sensitively, with the text always
    // passed first.
    if (a == VarType::String)
        return compareTextWith(AsStringRaw(), o, false) == 0;
    if (b == VarType::String)
        return compareTextWith(o.AsStringRaw(), *this, false) == 0;
    return compareValues(*this, o) == 0;
}

int Variant::Compare(const Variant& a, const Variant& b, bool caseInsensitive)
{
    // Rank orders Unassigned (0), Null (1), every scalar value (2) and arrays (3). Two Unassigned
    // or two Null values compare equal.
    auto rank = [](VarType t) {
        return t == VarType::Unassigned ? 0 : (t == VarType::Null ? 1 : (t == VarType::Array ? 3 : 2));
    };
    const VarType ta = a.Type(), tb = b.Type();
    if (rank(ta) != 2 || rank(tb) != 2) {
        if (rank(ta) != rank(tb))
            return rank(ta) < rank(tb) ? -1 : 1;
        if (ta != VarType::Array)
            return 0;
        // Arrays compare item by item, then by length, so [1,2] < [1,2,0] < [1,3]. Low bounds are
        // not compared.
        const auto& x = a.arrayData().items;
        const auto& y = b.arrayData().items;
        for (size_t i = 0; i < x.size() && i < y.size(); ++i)
            if (int c = Compare(x[i], y[i], caseInsensitive))
                return c;
        return x.size() < y.size() ? -1 : (x.size() > y.size() ? 1 : 0);
    }
    if (ta == VarType::String && tb == VarType::String) {
        // This is QStringView's own comparison (Qt's case folding when caseInsensitive), not the
        // TextOrder collation.
        int c = a.AsStringView().compare(b.AsStringView(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    int c = 0;
    if (ta == VarType::String)
        c = compareTextWith(a.AsStringRaw(), b, caseInsensitive);
    else if (tb == VarType::String)
        c = -compareTextWith(b.AsStringRaw(), a, caseInsensitive);
    else
        c = compareValues(a, b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Variant Variant::FromUtf8(const char* text, qsizetype bytes)
{
    Variant v;
    // A BMP character takes at most 3 UTF-8 bytes, so input longer than 3 * ShortChars bytes
    // cannot fit and goes straight to QString. Example: 12 ASCII bytes fail on the twelfth
    // character. A failed decode is overwritten by the QString assignment below, and empty input
    // also takes that path.
    if (bytes > 0 && bytes <= 3 * ShortChars) {
        ShortText& t = v.m_v.emplace<ShortText>();
        int size = 0;
        if (decodeShort(reinterpret_cast<const unsigned char*>(text), bytes, t.chars, size)) {
            t.size = quint8(size);
            return v;
        }
    }
    v.m_v = QString::fromUtf8(text, bytes);
    return v;
}

Variant Variant::Array(std::vector<Variant> items, int lowBound)
{
    auto data = std::make_shared<ArrayData>();
    data->low = lowBound;
    data->items = std::move(items);
    Variant v;
    v.m_v = std::move(data);
    return v;
}

const Variant::ArrayData& Variant::arrayData() const
{
    // Every Array* accessor goes through this, so calling one on a non-array throws instead of
    // failing in std::get.
    if (!IsArray())
        throw EVariantError(QStringLiteral("该值不是数组"));
    return *std::get<std::shared_ptr<ArrayData>>(m_v);
}

int Variant::ArrayLowBound() const { return arrayData().low; }
int Variant::ArrayHighBound() const { return arrayData().low + int(arrayData().items.size()) - 1; }

const Variant& Variant::ArrayItem(int index) const
{
    const ArrayData& d = arrayData();
    // index < low is tested first, so index - low is never negative when it is compared with the
    // size.
    if (index < d.low || index - d.low >= int(d.items.size()))
        throw EVariantError(QStringLiteral("数组下标越界"));
    return d.items[size_t(index - d.low)];
}

void Variant::SetArrayItem(int index, const Variant& value)
{
    // The bounds check comes before the shared block is touched, so a bad index throws without
    // copying anything.
    ArrayItem(index);   // bounds check
    auto& ptr = std::get<std::shared_ptr<ArrayData>>(m_v);
    // Another Variant still shares the block, so this one gets a private copy before the write and
    // the other copies keep their old element.
    if (ptr.use_count() > 1)
        ptr = std::make_shared<ArrayData>(*ptr);
    ptr->items[size_t(index - ptr->low)] = value;
}

void Variant::ArrayRedim(int highBound)
{
    // The block is always copied, even when unshared. A shorter array drops its tail; a longer one
    // gets Unassigned items. Example: low 0, highBound 4 gives 5 items; highBound below low - 1
    // gives an empty array.
    const ArrayData& d = arrayData();
    auto copy = std::make_shared<ArrayData>(d);
    copy->items.resize(size_t(std::max(0, highBound - d.low + 1)));
    m_v = std::move(copy);
}

Variant VarArrayCreate(int lowBound, int highBound)
{
    // highBound < lowBound gives an empty array that keeps lowBound; each item is Unassigned.
    return Variant::Array(std::vector<Variant>(size_t(std::max(0, highBound - lowBound + 1))), lowBound);
}

QString VarToStr(const Variant& v)
{
    return v.IsEmptyOrNull() ? QString() : v.ToString();
}

// Empty and Null print only their type name. Arrays print recursively, e.g. "Array Variant [Int64
// 1, String 'a']".
void PrintTo(const Variant& v, std::ostream* os)
{
    *os << v.TypeName().toStdString();
    if (v.IsEmptyOrNull())
        return;
    *os << ' ';
    if (v.IsArray()) {
        *os << '[';
        for (int i = v.ArrayLowBound(); i <= v.ArrayHighBound(); ++i) {
            *os << (i > v.ArrayLowBound() ? ", " : "");
            PrintTo(v.ArrayItem(i), os);
        }
        *os << ']';
    } else if (v.Type() == VarType::String)
        *os << '\'' << v.AsStringRaw().toStdString() << '\'';
    else
        *os << v.ToString().toStdString();
}

void PrintTo(const Currency& c, std::ostream* os) { *os << c.ToString().toStdString(); }

void PrintTo(const TDateTime& d, std::ostream* os)
{
    *os << FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), d).toStdString() << " (" << d.Value << ')';
}
