#pragma once
// The values of the stock engine's statements, and the ledger's counterpart text.
#include "DM.h"
#include "DataProcess.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Variant.h"
#include <QString>
#include <algorithm>
#include <charconv>

namespace stocksql {

// rows in the order of their key in column at (rows of one key as they came): the order a read
// by other keys would have the engine sort its rows into.
void inorder(QList<DbRow>& rows, qsizetype at);

// A number's text in a buffer of its own (no string made for it): integers in decimal,
// floating-point values in the general form with up to 15 significant digits. A number the
// statements bind as a text value holds this text.
struct NumberText {
    char16_t text[kFloatChars];
    int size = 0;
    operator QString() const { return QString(reinterpret_cast<const QChar*>(text), size); }
};

inline NumberText numbertext(int v)
{
    NumberText t;
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    for (const char* p = digits; p < end; ++p)
        t.text[t.size++] = char16_t(*p);
    return t;
}
inline NumberText numbertext(double v)
{
    NumberText t;
    t.size = FloatToChars(v, t.text);
    return t;
}

// The values of the stock engine's statements (TrmtDM::execbound): value, a number as such;
// quotedvalue, a value as a text (a number as its numbertext, a text trimmed, a date as
// DateTimeToStr writes it), where the statement compares or stores the value as a text would be.
inline Variant value(int v) { return Variant(v); }
inline Variant value(double v) { return Variant(v); }
// A number's text as a value; a short one is kept in the value itself, without a string.
inline Variant textvalue(const NumberText& t)
{
    char ascii[sizeof t.text / sizeof t.text[0]];
    for (int i = 0; i < t.size; ++i) {
        if (t.text[i] >= 0x80)
            return Variant(QString(t));
        ascii[i] = char(t.text[i]);
    }
    return Variant::FromUtf8(ascii, t.size);
}
inline Variant quotedvalue(int v) { return textvalue(numbertext(v)); }
inline Variant quotedvalue(double v) { return textvalue(numbertext(v)); }
// A text that needs no trimming is the caller's string, shared.
inline Variant quotedvalue(const QString& v)
{
    const QStringView text = trimmedtext(v);
    return text.size() == v.size() ? Variant(v) : Variant(text.toString());
}
inline Variant quotedvalue(TDateTime d) { return Variant(DateTimeToStr(d)); }

// Bytes a text takes in a varchar column of the Chinese collation: one per ASCII character,
// two per other character.
inline int varcharbytes(const QString& text)
{
    int n = 0;
    for (QChar c : text)
        n += c.unicode() < 0x80 ? 1 : 2;
    return n;
}

// The longest start of text that fits into the given number of varchar bytes.
inline QString fitvarchar(const QString& text, int bytes)
{
    int n = 0;
    qsizetype i = 0;
    for (; i < text.size(); ++i) {
        const int w = text[i].unicode() < 0x80 ? 1 : 2;
        if (n + w > bytes)
            break;
        n += w;
    }
    // Never split a surrogate pair.
    if (i > 0 && i < text.size() && text[i - 1].isHighSurrogate())
        --i;
    return text.left(i);
}

// Width of the ledger's counterpart column (imexsrglist.dptprj, varchar(50)).
constexpr int counterpartbytes = 50;

// "first→second" fitted to the counterpart column: when both names do not fit, each keeps
// at least half of the room (the shorter one whole), so both stay recognisable.
inline QString counterpart(const QString& first, const QString& second)
{
    const QString arrow = QStringLiteral("→");
    const int room = counterpartbytes - varcharbytes(arrow);
    const int a = varcharbytes(first), b = varcharbytes(second);
    if (a + b <= room)
        return first + arrow + second;
    int forfirst = room / 2;
    if (b < room - forfirst)
        forfirst = room - b;
    const QString f = fitvarchar(first, forfirst);
    return f + arrow + fitvarchar(second, room - varcharbytes(f));
}

// The remaining quantity and amounts of the price batch whose keyfield (fid, iid or eid) is
// key, in one read; a missing batch reads as zeros. found tells whether there is one.
struct Batch {
    double qty, dprice, rdprice;
};

inline Batch readbatch(TrmtDM& dm, const QString& keyfield, int key, bool* found = nullptr)
{
    const TrmtDM::TableValues v = dm.gettablevalues(QStringLiteral("mrplist"), {keyfield}, {key},
                                                {QStringLiteral("qty"), QStringLiteral("dprice"), QStringLiteral("rdprice")},
                                                found);
    return {v[0], v[1], v[2]};
}

// The query behind TrmtDM::originalskept: the number and posted mark of the first bill whose
// return lines give back a line of the given bill, no row when there is none.
DbStatement originalsquery(bool stockin, int billid, bool deleting);

} // namespace stocksql
