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

// Equal exactly when equal but for ASCII case and blanks at the end.
TEST(TextOrder, EqualOnlyButForCaseAndTrailingBlanks)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"a01", "A01  ", true}, {"张三", "张三 ", true}, {"", "   ", true}, {"ab", " ab", false},
        {"a", "á", false},      {"A", "Ａ", false},       {"章", "张", false}, {"a\u200bb", "ab", false},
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

} // namespace
