#include "platform/rtl/TextOrder.h"
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

int utf8(const QString& a, const QString& b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return rtl::CompareTextsUtf8(x.constData(), x.size(), y.constData(), y.size());
}

// Each list is in the order's sequence: every text before every later one, on both forms.
TEST(TextOrder, ListsComeInPinyinOrder)
{
    const QList<QStringList> lists = {
        {QStringLiteral("安全网"), QStringLiteral("钢筋"), QStringLiteral("砂"), QStringLiteral("水泥"), QStringLiteral("张"),
         QStringLiteral("中砂")},
        {QStringLiteral("-"), QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("abc"), QStringLiteral("ABD"),
         QStringLiteral("B"), QStringLiteral("z"), QStringLiteral("啊")},
        {QStringLiteral("A01"), QStringLiteral("a011"), QStringLiteral("A02")},
        {QStringLiteral("螺纹钢"), QStringLiteral("螺纹钢 Φ12"), QStringLiteral("螺纹钢Φ14")},
        // 重 read with 庆 as chong, alone as zhong (after 中); 沈 with 阳 before 沈 alone
        {QStringLiteral("重庆"), QStringLiteral("沈阳"), QStringLiteral("沈"), QStringLiteral("中国"), QStringLiteral("重")},
    };
    for (const QStringList& l : lists)
        for (int i = 0; i < l.size(); ++i)
            for (int j = 0; j < l.size(); ++j) {
                const int want = i < j ? -1 : i > j ? 1 : 0;
                EXPECT_EQ(rtl::CompareTexts(l[i], l[j]), want) << l[i].toStdString() << " / " << l[j].toStdString();
                EXPECT_EQ(utf8(l[i], l[j]), want) << l[i].toStdString() << " / " << l[j].toStdString();
            }
}

// Equal exactly when the text columns' collation calls them equal: case (of any script), width
// and trailing blanks do not count, accents do.
TEST(TextOrder, EqualButForCaseWidthAndTrailingBlanks)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"a01", "A01  ", true},  {"张三", "张三 ", true}, {"", "   ", true},         {"ab", " ab", false},
        {"a", "á", false},       {"A", "Ａ", true},       {"章", "张", false},        {"钢管（Φ25）", "钢管(Φ25)", true},
        {"ＰＶＣ管", "PVC管", true}, {"Ä", "ä", true},     {"Σ", "σ", true},          {"ａ", "Ａ", true},
        {"é", "e", false},       {"É", "é", true},       {"é", "ｅ", false},        {"１２", "12", true},
    };
    for (const Case& c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        EXPECT_EQ(rtl::CompareTexts(a, b) == 0, c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(utf8(a, b) == 0, c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(rtl::CompareTexts(a, b), -rtl::CompareTexts(b, a)) << c.a << " / " << c.b;
    }
}

// The shortcut that compares character by character answers as the collator does, also where
// the texts begin alike (the UTF-8 form decides most by the first characters apart) and where
// characters read together weigh as other than each alone (重庆, 沈阳, 藏文).
TEST(TextOrder, ShortcutAnswersAsTheCollator)
{
    const QString alphabet = QStringLiteral("aAbBzZ019 -_.,!áàÀÉéü中张章砂水泥钢筋安啊阿αβЖæßﬁ½㈠가각\u0301\u200b　Ａ１重庆沈阳藏文");
    QRandomGenerator rng(80);
    const auto text = [&] {
        QString s;
        for (int n = int(rng.bounded(5)); n > 0; --n) s += alphabet[int(rng.bounded(alphabet.size()))];
        return s;
    };
    for (int i = 0; i < 40000; ++i) {
        const QString a = text();
        const QString b = i % 2 ? a.left(int(rng.bounded(a.size() + 1))) + text() : text();
        const int want = rtl::CompareTextsSlowly(a, b);
        ASSERT_EQ(rtl::CompareTexts(a, b), want) << a.toStdString() << " / " << b.toStdString();
        ASSERT_EQ(utf8(a, b), want) << a.toStdString() << " / " << b.toStdString();
    }
}

// Texts that first differ inside a Chinese character, after a beginning alike to the byte or
// alike but for case, with blanks at their ends, characters that weigh with their neighbours
// (沈阳, 重庆) and bytes that are no UTF-8: the UTF-8 form answers as the collator does.
TEST(TextOrder, TextsApartInAChineseCharacter)
{
    const QStringList heads = {QString(), QStringLiteral("ab"), QStringLiteral("AB"), QStringLiteral("钢"),
                               QStringLiteral("沈"), QStringLiteral("重"), QStringLiteral("Ａ")};
    const QStringList apart = {QStringLiteral("张"), QStringLiteral("章"), QStringLiteral("阳"), QStringLiteral("庆"),
                               QStringLiteral("筋"), QStringLiteral("管"), QStringLiteral("啊"), QStringLiteral("　"),
                               QStringLiteral("ａ")};
    const QStringList tails = {QString(), QStringLiteral(" "), QStringLiteral("  "), QStringLiteral("材"),
                               QStringLiteral("a ")};
    QStringList texts;
    for (const QString& h : heads)
        for (const QString& c : apart)
            for (const QString& t : tails) texts << h + c + t;
    for (const QString& a : texts)
        for (const QString& b : texts) {
            const int want = rtl::CompareTextsSlowly(a, b);
            ASSERT_EQ(utf8(a, b), want) << a.toStdString() << " / " << b.toStdString();
        }
    // A lead byte of a three-byte character without the bytes that should follow it orders the
    // same way from either side.
    const QByteArray broken[] = {QByteArray("\xe5\xbc"), QByteArray("\xe5\xbc\x41"), QByteArray("\xe5"),
                                 QStringLiteral("张").toUtf8()};
    for (const QByteArray& x : broken)
        for (const QByteArray& y : broken)
            EXPECT_EQ(rtl::CompareTextsUtf8(x.constData(), x.size(), y.constData(), y.size()),
                      -rtl::CompareTextsUtf8(y.constData(), y.size(), x.constData(), x.size()))
                << x.toHex().constData() << " / " << y.toHex().constData();
}

// A name against itself and against longer names that begin with it, the way a sort of names
// meets them most: the UTF-8 form answers as the collator does, also where the shorter one ends
// in blanks, the longer goes on with blanks, a character that weighs with the one before it
// (重庆, 沈阳) or one of no Chinese.
TEST(TextOrder, NamesAgainstLongerNamesBeginningWithThem)
{
    const QStringList names = {QStringLiteral("张"), QStringLiteral("张 "), QStringLiteral("重"), QStringLiteral("沈"),
                               QStringLiteral("钢筋"), QString()};
    const QStringList more = {QString(), QStringLiteral("三"), QStringLiteral("庆"), QStringLiteral("阳"), QStringLiteral(" "),
                              QStringLiteral(" 三"), QStringLiteral("a"), QStringLiteral("​"), QStringLiteral("́"),
                              QStringLiteral("　")};
    for (const QString& a : names)
        for (const QString& m : more) {
            const QString b = a + m;
            for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}})
                EXPECT_EQ(utf8(x, y), rtl::CompareTextsSlowly(x, y)) << x.toStdString() << " / " << y.toStdString();
        }
}

// Characters that weigh alone only after a character that begins no contraction (阳 after 沈,
// 庆 after 重, 文 after 藏 weigh together with it), beside Latin letters, blanks, case, one
// character of two readings (长, 重) and characters of one reading (阳, 杨, 羊): the UTF-8 form
// answers as the collator does, from either side.
TEST(TextOrder, CharactersThatEndContractionsAfterOthers)
{
    const char* const pairs[][2] = {
        {"阳", "张"},         {"庆", "阳"},         {"文", "安"},           {"张阳", "张庆"},     {"张阳", "张三"},
        {"沈阳", "沈庆"},     {"沈阳", "沈安"},     {"重庆", "重阳"},       {"重庆", "重安"},     {"藏文", "藏阳"},
        {"a阳", "a庆"},       {"A阳", "a庆"},       {"a 阳", "a 庆"},       {"阳 ", "阳"},        {"阳a", "庆A"},
        {"张", "张阳"},       {"张 ", "张阳"},      {"沈", "沈阳"},         {"重", "重庆"},       {"藏", "藏文"},
        {"a", "a阳"},         {"钢管阳", "钢管"},   {"长阳", "长庆"},       {"长江", "长沙"},     {"长文", "张文"},
        {"阳", "杨"},         {"羊", "阳"},         {"杨庆", "阳庆"},       {"\u200b阳", "\u200b庆"}, {"Ａ阳", "a庆"},
        {"1阳", "1庆 "},      {"阳阳", "阳庆"},     {"庆庆", "庆阳 "},      {"沈阳阳", "沈阳庆"}, {"重庆文", "重庆阳"},
    };
    for (const auto& [x, y] : pairs) {
        const QString a = QString::fromUtf8(x), b = QString::fromUtf8(y);
        for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, a}}) {
            const int want = rtl::CompareTextsSlowly(p, q);
            EXPECT_EQ(utf8(p, q), want) << p.toStdString() << " / " << q.toStdString();
            EXPECT_EQ(rtl::CompareTexts(p, q), want) << p.toStdString() << " / " << q.toStdString();
        }
    }
}

// Every text that begins with a prefix sorts within the prefix's range, on both forms; codes of
// digits, letters, '-', '_' and Chinese have the range from the code itself, one that ends in a
// character that may join the next (沈 before 阳, ü before a tone mark) from the code cut back.
TEST(TextOrder, PrefixRangeHoldsEveryTextBeginningWithThePrefix)
{
    QString from, below;
    for (const char* code : {"000009", "00000z", "00000Z", "0-", "0_", "0中", "分类9", "Ｚ"}) {
        ASSERT_TRUE(rtl::PrefixRange(QString::fromUtf8(code), from, below)) << code;
        EXPECT_EQ(from, QString::fromUtf8(code));
        EXPECT_EQ(below, QString::fromUtf8(code) + QChar(0xFFFF));
    }
    for (const char* code : {"", "沈", "重", "\u0301"})
        EXPECT_FALSE(rtl::PrefixRange(QString::fromUtf8(code), from, below)) << code;
    for (const auto& [code, stem] : {std::pair{"00沈", "00"}, {"0ü", "0"}, {"1a\u0301", "1"}}) {
        ASSERT_TRUE(rtl::PrefixRange(QString::fromUtf8(code), from, below)) << code;
        EXPECT_EQ(from, QString::fromUtf8(stem));
    }
    const QString alphabet = QStringLiteral("aAbBzZ0189 -_.:,!~áÀÉü中张砂钢啊阿沈阳重庆αЖß½가\u0301\u200b　Ａ１ｚ\uFFFD\U00020000\U0010FFFD");
    QRandomGenerator rng(95);
    const auto text = [&](int most) {
        QString s;
        for (int n = int(rng.bounded(most + 1)); n > 0; --n) {
            const int at = int(rng.bounded(alphabet.size()));
            s += alphabet[at];
            if (alphabet[at].isHighSurrogate()) s += alphabet[at + 1];
            else if (alphabet[at].isLowSurrogate()) s.chop(1);
        }
        return s;
    };
    int bounded = 0;
    for (int i = 0; i < 20000; ++i) {
        const QString prefix = text(4);
        if (!rtl::PrefixRange(prefix, from, below)) continue;
        ++bounded;
        const QString t = prefix + text(3);
        ASSERT_GE(rtl::CompareTexts(t, from), 0) << t.toStdString() << " / " << from.toStdString();
        ASSERT_GE(utf8(t, from), 0) << t.toStdString() << " / " << from.toStdString();
        ASSERT_LT(rtl::CompareTexts(t, below), 0) << t.toStdString() << " / " << below.toStdString();
        ASSERT_LT(utf8(t, below), 0) << t.toStdString() << " / " << below.toStdString();
        ASSERT_EQ(rtl::CompareTextsSlowly(t, below), -1) << t.toStdString();
    }
    EXPECT_GT(bounded, 15000);
}

} // namespace
