#include "TextOrder.h"
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <atomic>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uloc.h>
#include <unicode/uchar.h>
#include <unicode/uset.h>

namespace rtl {

const char* const kTextOrderLocale = "zh-u-kr-latn-hani-ks-level2";

namespace {

// The weight of a character at the order's first level (its letter, without case or accent),
// or what keeps it from having one. Weights compare as the order compares the characters.
constexpr quint32 kUnknown = 0;     // not looked up yet
constexpr quint32 kIgnorable = 1;   // no weight: the first level passes it by
constexpr quint32 kSlow = 2;        // several weights, or one that depends on its neighbours

// The collator and the first-level weight of every character of the Basic Multilingual Plane,
// looked up at its first use. Comparing two texts by these weights, character after
// character, gives the collator's answer wherever their letters differ, at a fraction of its
// cost; the collator compares the rest.
class Order {
public:
    Order()
    {
        UErrorCode status = U_ZERO_ERROR;
        char id[ULOC_FULLNAME_CAPACITY] = {};
        uloc_forLanguageTag(kTextOrderLocale, id, sizeof id, nullptr, &status);
        if (U_SUCCESS(status)) m_collator = ucol_open(id, &status);
        if (U_FAILURE(status) && m_collator) {
            ucol_close(m_collator);
            m_collator = nullptr;
        }
        if (!m_collator) return;
        // The characters that begin or take part in a contraction weigh by their neighbours.
        USet* set = uset_openEmpty();
        status = U_ZERO_ERROR;
        ucol_getContractionsAndExpansions(m_collator, set, nullptr, true, &status);
        UChar text[64];
        for (int32_t i = 0, n = uset_getItemCount(set); U_SUCCESS(status) && i < n; ++i) {
            UChar32 from = 0, to = 0;
            const int32_t len = uset_getItem(set, i, &from, &to, text, 64, &status);
            if (len == 0)
                for (UChar32 c = from; c <= to && c < 0x10000; ++c) m_weight[c].store(kSlow, std::memory_order_relaxed);
            for (int32_t k = 0; k < len && k < 64; ++k) m_weight[text[k]].store(kSlow, std::memory_order_relaxed);
            status = U_ZERO_ERROR;
        }
        uset_close(set);
    }
    ~Order() = delete;   // lives as long as the process

    const UCollator* collator() const { return m_collator; }

    quint32 weight(char16_t c)
    {
        quint32 w = m_weight[c].load(std::memory_order_relaxed);
        if (w == kUnknown) {
            w = lookUp(c);
            m_weight[c].store(w, std::memory_order_relaxed);
        }
        return w;
    }

private:
    quint32 lookUp(char16_t c) const
    {
        if (!m_collator || (c >= 0xD800 && c <= 0xDFFF) || u_getCombiningClass(c) != 0) return kSlow;
        const UChar s[1] = {c};
        UErrorCode status = U_ZERO_ERROR;
        UCollationElements* e = ucol_openElements(m_collator, s, 1, &status);
        if (U_FAILURE(status)) return kSlow;
        // The elements come in halves of 32 bits: the first carries the weight's upper 16 bits,
        // a continuation (marked 0xC0 in its low byte) the lower 16.
        int weights = 0;
        quint32 p = 0;
        bool lastHasWeight = false;
        for (int32_t ce; (ce = ucol_next(e, &status)) != UCOL_NULLORDER && U_SUCCESS(status);) {
            const quint32 u = quint32(ce);
            if ((u & 0xC0) == 0xC0) {
                if (lastHasWeight) p |= u >> 16;
                continue;
            }
            lastHasWeight = (u >> 16) != 0;
            if (lastHasWeight) {
                ++weights;
                p = u & 0xFFFF0000u;
            }
        }
        ucol_closeElements(e);
        if (U_FAILURE(status) || weights > 1) return kSlow;
        if (weights == 0) return kIgnorable;
        // The elements give the weight before the scripts are put in the order's sequence
        // (Latin before Chinese); the sort key's first byte is the weight's first byte after it.
        uint8_t key[64];
        if (ucol_getSortKey(m_collator, s, 1, key, sizeof key) < 1 || key[0] < 3) return kSlow;
        return (quint32(key[0]) << 24) | (p & 0x00FFFFFFu);
    }

    UCollator* m_collator = nullptr;
    std::atomic<quint32> m_weight[0x10000] = {};
};

Order& order()
{
    static Order* const o = new Order;
    return *o;
}

bool isBlank(char16_t c) { return c == u' '; }

QStringView trimmed(QStringView s)
{
    while (!s.isEmpty() && isBlank(s.back().unicode())) s.chop(1);
    return s;
}

qsizetype trimmedLength(const char* s, qsizetype n)
{
    while (n > 0 && s[n - 1] == ' ') --n;
    return n;
}

// The characters of a text, one after another (UTF-16 or UTF-8); 0 at the end, 0xD800 for one
// outside the Basic Multilingual Plane or a byte that begins none.
class Utf16Chars {
public:
    explicit Utf16Chars(QStringView s) : m_p(s.utf16()), m_end(s.utf16() + s.size()) {}
    bool next(char16_t& c)
    {
        if (m_p == m_end) return false;
        c = *m_p++;
        return true;
    }

private:
    const char16_t* m_p;
    const char16_t* m_end;
};

class Utf8Chars {
public:
    Utf8Chars(const char* s, qsizetype n) : m_p(reinterpret_cast<const unsigned char*>(s)), m_end(m_p + n) {}
    bool next(char16_t& c)
    {
        if (m_p == m_end) return false;
        const unsigned char b = *m_p++;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0 && m_p < m_end && (m_p[0] & 0xC0) == 0x80) {
            c = char16_t(((b & 0x1F) << 6) | (m_p[0] & 0x3F));
            m_p += 1;
        } else if ((b & 0xF0) == 0xE0 && m_end - m_p >= 2 && (m_p[0] & 0xC0) == 0x80 && (m_p[1] & 0xC0) == 0x80) {
            c = char16_t(((b & 0x0F) << 12) | ((m_p[0] & 0x3F) << 6) | (m_p[1] & 0x3F));
            m_p += 2;
        } else {
            c = 0xD800;
        }
        return true;
    }

private:
    const unsigned char* m_p;
    const unsigned char* m_end;
};

// The first-level weights of a and b compared, character after character; false when a
// character of either has no weight of its own (the collator must compare them).
template <class A, class B>
bool compareWeights(Order& o, A a, B b, int& result)
{
    for (;;) {
        quint32 wa = kIgnorable, wb = kIgnorable;
        char16_t c;
        while (wa == kIgnorable) wa = a.next(c) ? o.weight(c) : 0;
        while (wb == kIgnorable) wb = b.next(c) ? o.weight(c) : 0;
        if (wa == kSlow || wb == kSlow) return false;
        if (wa != wb) {
            result = wa < wb ? -1 : 1;
            return true;
        }
        if (wa == 0) {
            result = 0;
            return true;
        }
    }
}

// Texts the order takes as equal: by their characters, ASCII letters without case (UTF-8
// bytes compare as the characters' code points).
int compareFolded(const char* a, qsizetype na, const char* b, qsizetype nb)
{
    const qsizetype n = std::min(na, nb);
    for (qsizetype i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return x < y ? -1 : 1;
    }
    return na < nb ? -1 : na > nb ? 1 : 0;
}

int sign(int c) { return c < 0 ? -1 : c > 0 ? 1 : 0; }

int collate(const UCollator* collator, QStringView a, QStringView b)
{
    if (!collator) return 0;
    return sign(ucol_strcoll(collator, reinterpret_cast<const UChar*>(a.utf16()), int32_t(a.size()),
                             reinterpret_cast<const UChar*>(b.utf16()), int32_t(b.size())));
}

int collateUtf8(const UCollator* collator, const char* a, qsizetype na, const char* b, qsizetype nb)
{
    if (!collator) return 0;
    UErrorCode status = U_ZERO_ERROR;
    const int c = ucol_strcollUTF8(collator, a, int32_t(na), b, int32_t(nb), &status);
    return U_SUCCESS(status) ? sign(c) : 0;
}

int compareUtf16(QStringView a, QStringView b, bool shortcut)
{
    a = trimmed(a);
    b = trimmed(b);
    Order& o = order();
    int c = 0;
    if (!shortcut || !compareWeights(o, Utf16Chars(a), Utf16Chars(b), c) || c == 0) c = collate(o.collator(), a, b);
    if (c != 0) return c;
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return compareFolded(x.constData(), x.size(), y.constData(), y.size());
}

} // namespace

int CompareTexts(QStringView a, QStringView b) { return compareUtf16(a, b, true); }

int CompareTextsSlowly(QStringView a, QStringView b) { return compareUtf16(a, b, false); }

int CompareTextsUtf8(const char* a, qsizetype na, const char* b, qsizetype nb)
{
    na = trimmedLength(a, na);
    nb = trimmedLength(b, nb);
    if (compareFolded(a, na, b, nb) == 0) return 0;   // the equal texts a search compares
    Order& o = order();
    int c = 0;
    if (!compareWeights(o, Utf8Chars(a, na), Utf8Chars(b, nb), c) || c == 0) c = collateUtf8(o.collator(), a, na, b, nb);
    return c != 0 ? c : compareFolded(a, na, b, nb);
}

} // namespace rtl
