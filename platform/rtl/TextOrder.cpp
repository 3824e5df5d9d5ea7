#include "TextOrder.h"
#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <algorithm>
#include <atomic>
#include <bit>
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

// How a character takes part in the collator's contractions (and mappings after a prefix): a
// pair of neighbours of which the first leads and the second follows may weigh together, as
// other than each alone.
constexpr quint8 kLeads = 1;     // stands before the last character of one
constexpr quint8 kFollows = 2;   // stands after the first character of one

// Order::decidingWeight's answers, kUnknown until asked: a table of the program's image rather
// than of the order's object, so that the comparisons' hottest look-up needs neither the
// object's first-use check nor its address.
constinit std::atomic<quint32> g_deciding[0x10000] = {};
// The weight of a character where the one before it begins no contraction (or none is before
// it): its deciding weight, or its weight where it only ends contractions (庆 of 重庆, 阳 of
// 沈阳, 文 of 藏文); else kSlow. Set with g_deciding, kUnknown until then.
constinit std::atomic<quint32> g_following[0x10000] = {};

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
        // A character that stands alone in the collator's list of contractions weighs by its
        // neighbours; those of its strings weigh alone unless a neighbour joins them.
        USet* set = uset_openEmpty();
        status = U_ZERO_ERROR;
        ucol_getContractionsAndExpansions(m_collator, set, nullptr, true, &status);
        UChar text[64];
        for (int32_t i = 0, n = uset_getItemCount(set); U_SUCCESS(status) && i < n; ++i) {
            UChar32 from = 0, to = 0;
            const int32_t len = uset_getItem(set, i, &from, &to, text, 64, &status);
            if (len == 0)
                for (UChar32 c = from; c <= to && c < 0x10000; ++c) m_weight[c].store(kSlow, std::memory_order_relaxed);
            for (int32_t k = 0; k < len && k < 64; ++k)
                m_joins[text[k]] |= (k < len - 1 ? kLeads : 0) | (k > 0 ? kFollows : 0) | (len > 64 ? kLeads | kFollows : 0);
            status = U_ZERO_ERROR;
        }
        uset_close(set);
    }
    ~Order() = delete;   // lives as long as the process

    const UCollator* collator() const { return m_collator; }

    quint32 weight(char16_t c)
    {
        const quint32 w = m_weight[c].load(std::memory_order_relaxed);
        return Q_LIKELY(w != kUnknown) ? w : learn(c);
    }

    // kLeads and kFollows as c takes part in contractions.
    quint8 joins(char16_t c) const { return m_joins[c]; }

    // The weight of c where c decides an order by itself: it has a weight of its own and takes
    // part in no contraction; else kSlow. One look-up for what weight and joins tell together.
    quint32 decidingWeight(char16_t c)
    {
        const quint32 w = g_deciding[c].load(std::memory_order_relaxed);
        return Q_LIKELY(w != kUnknown) ? w : learnDeciding(c);
    }

    // The weight of c where c follows a character that begins no contraction: its weight where
    // it takes part in contractions only as their last character; else kSlow.
    quint32 followingWeight(char16_t c)
    {
        const quint32 w = weight(c);
        return m_joins[c] == kFollows && w > kSlow ? w : kSlow;
    }

    Q_NEVER_INLINE quint32 learnDeciding(char16_t c)
    {
        const quint32 w = weight(c);
        const quint32 d = w == kIgnorable || m_joins[c] ? kSlow : w;
        g_following[c].store(d != kSlow ? d : followingWeight(c), std::memory_order_relaxed);
        g_deciding[c].store(d, std::memory_order_relaxed);
        return d;
    }

private:

    // A character's weight at its first use, kept (the comparisons stay small without it).
    Q_NEVER_INLINE quint32 learn(char16_t c)
    {
        const quint32 w = lookUp(c);
        m_weight[c].store(w, std::memory_order_relaxed);
        return w;
    }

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
    quint8 m_joins[0x10000] = {};   // set before the first use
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

// The first-level weights of a text's characters, one after another, the ignorable ones passed
// by: kSlow where a character has no weight of its own or joins the one before it (the
// collator must compare the texts), 0 at the end.
template <class Chars>
class Weights {
public:
    Weights(Order& o, Chars chars) : m_order(o), m_chars(chars) {}

    quint32 next()
    {
        char16_t c;
        while (m_chars.next(c)) {
            const quint32 w = m_order.weight(c);
            const quint8 j = m_order.joins(c);
            if (m_leads && (j & kFollows)) return kSlow;
            // an ignorable character between two others is passed by as if it joined them
            m_leads = (j & kLeads) || (w == kIgnorable && m_leads);
            if (w != kIgnorable) return w;
        }
        return 0;
    }

    // Whether the character read last may join the next one (ignorable ones passed by).
    bool joinsNext() const
    {
        if (!m_leads) return false;
        Chars rest = m_chars;
        char16_t c;
        while (rest.next(c)) {
            if (m_order.joins(c) & kFollows) return true;
            if (m_order.weight(c) != kIgnorable) return false;
        }
        return false;
    }

private:
    Order& m_order;
    Chars m_chars;
    bool m_leads = false;
};

// The first-level weights of a and b compared, character after character; false when a
// character of either has no weight of its own (the collator must compare them).
template <class A, class B>
bool compareWeights(Weights<A> a, Weights<B> b, int& result)
{
    for (;;) {
        const quint32 wa = a.next(), wb = b.next();
        if (wa == kSlow || wb == kSlow) return false;
        if (wa != wb) {
            if (a.joinsNext() || b.joinsNext()) return false;
            result = wa < wb ? -1 : 1;
            return true;
        }
        if (wa == 0) {
            result = 0;
            return true;
        }
    }
}

unsigned char foldedByte(char ch)
{
    const auto x = static_cast<unsigned char>(ch);
    return x >= 'A' && x <= 'Z' ? x + 32 : x;
}

bool continuationByte(char ch) { return (static_cast<unsigned char>(ch) & 0xC0) == 0x80; }

// How many bytes a and b, of n or more bytes each, begin with alike: eight at a time, four,
// then one at a time.
Q_ALWAYS_INLINE qsizetype samePrefix(const char* a, const char* b, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8)
        if (const quint64 x = qFromLittleEndian<quint64>(a + i) ^ qFromLittleEndian<quint64>(b + i))
            return i + std::countr_zero(x) / 8;
    if (i + 4 <= n) {
        if (const quint32 x = qFromLittleEndian<quint32>(a + i) ^ qFromLittleEndian<quint32>(b + i))
            return i + std::countr_zero(x) / 8;
        i += 4;
    }
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// How many bytes a and b begin with alike, ASCII letters without case.
qsizetype foldedPrefix(const char* a, qsizetype na, const char* b, qsizetype nb)
{
    const qsizetype n = std::min(na, nb);
    for (qsizetype i = 0;; ++i) {
        i += samePrefix(a + i, b + i, n - i);
        if (i == n || foldedByte(a[i]) != foldedByte(b[i])) return i;
    }
}

// Texts compared by their characters, ASCII letters without case (UTF-8 bytes compare as the
// characters' code points), where no collator could be had; alike is their foldedPrefix.
int compareFolded(const char* a, qsizetype na, const char* b, qsizetype nb, qsizetype alike)
{
    if (alike < std::min(na, nb)) return foldedByte(a[alike]) < foldedByte(b[alike]) ? -1 : 1;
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

// The character of three bytes (a Chinese one) that begins at byte `at` of a UTF-8 text of n
// bytes; false where none does.
Q_ALWAYS_INLINE bool chineseAt(const char* text, qsizetype n, qsizetype at, char16_t& c)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text) + at;
    if (n - at < 3 || (p[0] & 0xF0) != 0xE0 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return false;
    c = char16_t(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    return true;
}

// The weight of the character of a UTF-8 text of n bytes that begins at its byte `at`, where
// that character decides an order by itself (it has a weight of its own and takes part in no
// contraction); 0 at the text's end; else kSlow. Only ASCII and three-byte characters (the
// Chinese ones) are read here: the others compare by compareUtf8ByWeights.
Q_ALWAYS_INLINE quint32 decidingWeight(Order& o, const char* text, qsizetype n, qsizetype at)
{
    if (at == n) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text) + at;
    char16_t c;
    if (p[0] < 0x80)
        c = p[0];
    else if (!chineseAt(text, n, at, c))
        return kSlow;
    return o.decidingWeight(c);
}

// Whether the character of a UTF-8 text that ends before its byte `at` begins no contraction
// with the one at `at`: there is none (at 0), or it is one of ASCII or of three bytes with a
// weight of its own that leads none. False where that is not told so simply (an ignorable
// character passes the one before it on).
bool beginsNone(Order& o, const char* text, qsizetype at)
{
    if (at == 0) return true;
    char16_t c;
    if (static_cast<unsigned char>(text[at - 1]) < 0x80)
        c = char16_t(text[at - 1]);
    else if (at < 3 || !chineseAt(text, at, at - 3, c))
        return false;
    return !(o.joins(c) & kLeads) && o.weight(c) > kSlow;
}

// UTF-8 texts compared by their characters' weights, or by the collator where those do not tell.
Q_NEVER_INLINE int compareUtf8ByWeights(const char* a, qsizetype na, const char* b, qsizetype nb)
{
    const qsizetype alike = foldedPrefix(a, na, b, nb);
    if (alike == na && alike == nb) return 0;   // equal but for case
    Order& o = order();
    int c = 0;
    if (!o.collator()) return compareFolded(a, na, b, nb, alike);
    if (!compareWeights(Weights(o, Utf8Chars(a, na)), Weights(o, Utf8Chars(b, nb)), c) || c == 0)
        c = collateUtf8(o.collator(), a, na, b, nb);
    return c;
}

int compareUtf16(QStringView a, QStringView b, bool shortcut)
{
    a = trimmed(a);
    b = trimmed(b);
    Order& o = order();
    if (!o.collator()) {
        const QByteArray x = a.toUtf8(), y = b.toUtf8();
        return compareFolded(x.constData(), x.size(), y.constData(), y.size(), foldedPrefix(x.constData(), x.size(), y.constData(), y.size()));
    }
    int c = 0;
    if (!shortcut || !compareWeights(Weights(o, Utf16Chars(a)), Weights(o, Utf16Chars(b)), c) || c == 0) c = collate(o.collator(), a, b);
    return c;
}

} // namespace

int CompareTexts(QStringView a, QStringView b) { return compareUtf16(a, b, true); }

int CompareTextsSlowly(QStringView a, QStringView b) { return compareUtf16(a, b, false); }

bool PrefixRange(QStringView prefix, QString& from, QString& below)
{
    // The order gives U+FFFF a first-level weight above every other character's: after a
    // stem's characters it outweighs whatever else may follow them, and the stem alone sorts
    // first. That holds while the stem's weights stay the first ones of every text that begins
    // with it: its last character may join none that follows (沈 before 阳, ü before a tone
    // mark), and is neither ignorable nor a combining mark that one after it may be put before.
    // The prefix is that stem, or is cut back to one.
    Order& o = order();
    if (!o.collator()) return false;
    qsizetype at = prefix.size();
    for (; at > 0; --at) {
        const char16_t c = prefix[at - 1].unicode();
        if (!(o.joins(c) & kLeads) && u_getCombiningClass(c) == 0 && !QChar::isHighSurrogate(c) && o.weight(c) != kIgnorable) break;
    }
    if (at == 0) return false;
    from = prefix.left(at).toString();
    below = from + QChar(0xFFFF);
    return true;
}

char32_t WidthFolded(char32_t c)
{
    if (c < 0x3000) return c;
    if (c == 0x3000) return u' ';
    if (c == 0xFF01 || c == 0xFF05 || c == 0xFF3C || c == 0xFF3F) return c;
    if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFEE0;
    const QChar::Decomposition tag = QChar::decompositionTag(c);
    if (tag == QChar::Wide || tag == QChar::Narrow) {
        const QString d = QChar::decomposition(c);
        if (d.size() == 1) return d[0].unicode();
    }
    return c;
}

char32_t LikeFolded(char32_t c)
{
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return QChar::toCaseFolded(WidthFolded(c));
}

namespace {

// CompareTextsUtf8 where its shortcut below does not decide.
Q_NEVER_INLINE int compareUtf8(const char* a, qsizetype na, const char* b, qsizetype nb)
{
    // Texts that first differ inside a Chinese character of each (three bytes), the commonest
    // case of a sort of names: those two characters decide where they decide by themselves.
    // Neither is a blank, so the blanks at the texts' ends take no part.
    {
        const qsizetype n = std::min(na, nb);
        qsizetype at = samePrefix(a, b, n);
        if (at < n) {
            while (at > 0 && continuationByte(a[at])) --at;
            char16_t ca, cb;
            if (chineseAt(a, na, at, ca) && chineseAt(b, nb, at, cb)) {
                Order& o = order();
                quint32 wa = o.decidingWeight(ca), wb = o.decidingWeight(cb);
                // A character that only ends contractions (阳 of 沈阳, 庆 of 重庆) weighs alone
                // after one that begins none.
                if ((wa == kSlow || wb == kSlow) && beginsNone(o, a, at)) {
                    if (wa == kSlow) wa = o.followingWeight(ca);
                    if (wb == kSlow) wb = o.followingWeight(cb);
                }
                if (wa != kSlow && wb != kSlow && wa != wb) return wa < wb ? -1 : 1;
            }
        }
    }
    na = trimmedLength(a, na);
    nb = trimmedLength(b, nb);
    const qsizetype n = std::min(na, nb);
    qsizetype apart = samePrefix(a, b, n);
    if (apart == na && apart == nb) return 0;   // the equal texts a search compares
    // Most comparisons are decided by the characters that hold the first different byte, not
    // one of case: those before them are the same in both texts and weigh the same.
    if (apart == n || foldedByte(a[apart]) != foldedByte(b[apart])) {
        const char* s = apart < na ? a : b;
        while (apart > 0 && continuationByte(s[apart])) --apart;
        Order& o = order();
        const quint32 wa = decidingWeight(o, a, na, apart), wb = decidingWeight(o, b, nb, apart);
        if (wa != kSlow && wb != kSlow && wa != wb) return wa < wb ? -1 : 1;
    }
    return compareUtf8ByWeights(a, na, b, nb);
}


// The character of three bytes (a Chinese one) that begins at p, of three bytes or more: its
// code in c; false where none begins there. The three bytes checked at once.
Q_ALWAYS_INLINE bool threeByteChar(const unsigned char* p, char16_t& c)
{
    const quint32 w = quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16;
    if ((w & 0xC0C0F0u) != 0x8080E0u) return false;
    c = char16_t(((w & 0x0Fu) << 12) | ((w >> 2) & 0xFC0u) | ((w >> 16) & 0x3Fu));
    return true;
}

// Whether the character of a UTF-8 text that ends before its byte `at` decides by itself (so
// begins no contraction with the one at `at`), or there is none; false where that is not told
// from the tables alone.
Q_ALWAYS_INLINE bool decidesBefore(const char* text, qsizetype at)
{
    if (at == 0) return true;
    const auto* p = reinterpret_cast<const unsigned char*>(text) + at;
    char16_t c = p[-1];
    if (c >= 0x80 && (at < 3 || !threeByteChar(p - 3, c))) return false;
    return g_deciding[c].load(std::memory_order_relaxed) > kSlow;
}

// The order of characters ca and cb that follow the same `at` bytes of a, where the one before
// them decides by itself (or there is none), by their following weights; 0 where that does not
// tell. Apart from the shortcut below, whose registers it would take.
Q_NEVER_INLINE int followingOrder(const char* a, qsizetype at, char16_t ca, char16_t cb)
{
    const quint32 wa = g_following[ca].load(std::memory_order_relaxed);
    const quint32 wb = g_following[cb].load(std::memory_order_relaxed);
    return wa != wb && std::min(wa, wb) > kSlow && decidesBefore(a, at) ? (wa < wb ? -1 : 1) : 0;
}

// Whether character c, which follows the first `at` bytes of text, weighs alone there.
Q_NEVER_INLINE bool followsAlone(const char* text, qsizetype at, char16_t c)
{
    return g_following[c].load(std::memory_order_relaxed) > kSlow && decidesBefore(text, at);
}

} // namespace

int CompareTextsUtf8(const char* a, qsizetype na, const char* b, qsizetype nb)
{
    // A sort of names compares most often texts that first differ inside a Chinese character of
    // each, where those two characters' weights decide, as compareUtf8 finds too; next most
    // often the same name twice, or a name and a longer one that begins with it. Here only what
    // those take: no branch on how far back the character begins, its bytes checked at once,
    // the weights read straight from their table; anything else (a weight not looked up yet
    // among it) goes the whole way.
    const qsizetype n = std::min(na, nb);
    qsizetype at = samePrefix(a, b, n);
    if (at < n) {
        at -= qsizetype(at > 0 && continuationByte(a[at]));
        at -= qsizetype(at > 0 && continuationByte(a[at]));
        char16_t ca, cb;
        if (na - at >= 3 && nb - at >= 3 && threeByteChar(reinterpret_cast<const unsigned char*>(a) + at, ca)
            && threeByteChar(reinterpret_cast<const unsigned char*>(b) + at, cb)) {
            const quint32 wa = g_deciding[ca].load(std::memory_order_relaxed);
            const quint32 wb = g_deciding[cb].load(std::memory_order_relaxed);
            if (wa != wb && std::min(wa, wb) > kSlow) return wa < wb ? -1 : 1;
            // A character that only ends contractions (庆 of 重庆) weighs alone after one that
            // decides by itself.
            if (std::min(wa, wb) <= kSlow)
                if (const int c = followingOrder(a, at, ca, cb)) return c;
        }
    } else if (na == nb) {
        return 0;   // the same bytes
    } else {
        // One text begins with the whole other: where the longer one goes on with a Chinese
        // character that decides by itself, the shorter comes first (with or without blanks at
        // its end: the longer has that character's weight beyond all of the shorter's).
        const char* longer = na > nb ? a : b;
        char16_t c;
        if (std::max(na, nb) - n >= 3 && threeByteChar(reinterpret_cast<const unsigned char*>(longer) + n, c)
            && (g_deciding[c].load(std::memory_order_relaxed) > kSlow || followsAlone(longer, n, c)))
            return na < nb ? -1 : 1;
    }
    return compareUtf8(a, na, b, nb);
}

} // namespace rtl
