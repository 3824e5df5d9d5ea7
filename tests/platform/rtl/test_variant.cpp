// Variant and Currency: conversions, comparisons, Null against Unassigned, exact sums.
#include "Exceptions.h"
#include "Format.h"
#include "Variant.h"
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <sstream>
#include <vector>
#include "testmain/testvariant.h"

namespace {

// Runs f and reports what it threw as "ClassName: Message". It returns an empty QString when f
// returns normally, so an expected message fails to match if nothing is thrown. Exceptions of any
// other type pass through to gtest and fail the test outright.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EVariantTypeCastError& e) {
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    } catch (const Exception& e) {
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    }
    return QString();
}

// Parses the text through StrToCurr, so parse failures surface as StrToCurr's own exception.
// ErrorsTable expects that exception to be EConvertError.
Currency cur(const char* s) { return StrToCurr(QString::fromUtf8(s)); }

} // namespace

TEST(Variant, ConversionsTable)
{
    // Adds half a day to the date's day value, which gives midday. Its integer conversion is
    // therefore a .5 value, and the table expects it rounded half to even.
    const TDateTime noon = TDateTime(EncodeDate(2024, 1, 5).Value + 0.5);
    // Holds each value's expected text, double, 64-bit integer and truth. An empty Variant reads
    // as "", 0 and false; true reads as -1, both as a double and as an integer.
    struct Case { Variant v; QString text; double dbl; qint64 i64; bool b; };
    const Case cases[] = {
        {Variant(), "", 0, 0, false},
        {Variant(true), "True", -1, -1, true},
        {Variant(false), "False", 0, 0, false},
        {Variant(42), "42", 42, 42, true},
        {Variant(2.5), "2.5", 2.5, 2, true},        // integer rounding: half to even
        {Variant(3.5), "3.5", 3.5, 4, true},
        {Variant(-2.5), "-2.5", -2.5, -2, true},
        {Variant(0.1 + 0.2), "0.3", 0.1 + 0.2, 0, true},
        {Variant(Currency::FromRaw(12345)), "1.2345", 1.2345, 1, true},
        {Variant(Currency::FromRaw(25000)), "2.5", 2.5, 2, true},
        {Variant(noon), "2024-01-05 12:00:00", noon.Value, 45296, true},   // 45296.5: half to even
        {Variant(" 17 "), " 17 ", 17, 17, true},
        {Variant("1.5"), "1.5", 1.5, 2, true},
        {Variant("true"), "true", -1, -1, true},
        {Variant(u"中文"), QStringLiteral("中文"), 0, 0, false},
    };
    // SCOPED_TRACE labels every failure with the type name and the expected text, so one failing
    // row can be found among the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v.TypeName().toStdString() + " " + c.text.toStdString());
        EXPECT_EQ(c.v.ToString(), c.text);
        // The Chinese text is the only row that cannot convert to a number or a truth value. Its
        // exact messages are checked here and the row then skips the numeric checks, whose zeros
        // it carries only to fill the struct.
        if (c.v.Type() == VarType::String && c.text == QStringLiteral("中文")) {
            EXPECT_EQ(errorOf([&] { c.v.ToDouble(); }),
                      "EVariantTypeCastError: 无法把文本类型的值“中文”转换为浮点数类型");
            EXPECT_EQ(errorOf([&] { c.v.ToInt(); }),
                      "EVariantTypeCastError: 无法把文本类型的值“中文”转换为整数类型");
            EXPECT_EQ(errorOf([&] { c.v.ToBool(); }),
                      "EVariantTypeCastError: 无法把文本类型的值“中文”转换为逻辑类型");
            continue;
        }
        // Rounding follows the table: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2 (half to even). "
        // 17 " gives 17, so surrounding spaces are accepted. The text "1.5" gives 2 through the
        // same rounding.
        EXPECT_DOUBLE_EQ(c.v.ToDouble(), c.dbl);
        EXPECT_EQ(c.v.ToInt64(), c.i64);
        EXPECT_EQ(c.v.ToBool(), c.b);
    }
}

TEST(Variant, NullRaisesAndUnassignedIsEmpty)
{
    // Null refuses every typed conversion, ToString included. VarToStr, however, maps both Null
    // and Unassigned to an empty QString, and VarToStrDef substitutes its default for Null.
    const Variant null = Variant::Null();
    EXPECT_EQ(errorOf([&] { null.ToDouble(); }),
              "EVariantTypeCastError: 无法把空值类型的值转换为浮点数类型");
    EXPECT_EQ(errorOf([&] { null.ToString(); }),
              "EVariantTypeCastError: 无法把空值类型的值转换为文本类型");
    EXPECT_EQ(errorOf([&] { null.ToInt(); }),
              "EVariantTypeCastError: 无法把空值类型的值转换为整数类型");
    EXPECT_EQ(errorOf([&] { null.ToDateTime(); }),
              "EVariantTypeCastError: 无法把空值类型的值转换为日期类型");
    EXPECT_EQ(VarToStr(null), QString());
    EXPECT_EQ(VarToStr(Variant()), QString());
    EXPECT_TRUE(VarIsNull(null) && !VarIsEmpty(null));
    EXPECT_TRUE(VarIsEmpty(Variant()) && !VarIsNull(Variant()));
    EXPECT_EQ(VarToStrDef(null, "x").ToString(), QStringLiteral("x"));
    // Unassigned converts to a Currency equal to the default-constructed one, which
    // ExactArithmeticTable uses as zero.
    EXPECT_EQ(Variant().ToCurrency(), Currency());
}

TEST(Variant, EqualityTable)
{
    struct Case { Variant a, b; bool equal; };
    // Null equals only Null. Unassigned equals 0 and "" but not "a". Numeric text equals a number
    // by value, so "17.0" equals 17. Text against text is case-sensitive. A Currency's raw value
    // carries four decimals, so raw 1000 equals 0.1.
    const Case cases[] = {
        {Variant::Null(), Variant::Null(), true},
        {Variant(), Variant(), true},
        {Variant::Null(), Variant(), false},
        {Variant::Null(), Variant(0), false},
        {Variant::Null(), Variant(""), false},
        {Variant(), Variant(0), true},
        {Variant(), Variant(""), true},
        {Variant(), Variant("a"), false},
        {Variant(1), Variant(1.0), true},
        {Variant(1), Variant(Currency::FromInt(1)), true},
        {Variant(0.1), Variant(Currency::FromRaw(1000)), true},
        {Variant(17), Variant("17"), true},
        {Variant(17), Variant("17.0"), true},
        {Variant(17), Variant("x17"), false},
        {Variant("abc"), Variant("ABC"), false},
        {Variant("abc"), Variant("abc"), true},
        {Variant(true), Variant(-1), true},
        {Variant(true), Variant("True"), true},
        {Variant(EncodeDate(2024, 1, 5)), Variant("2024-01-05"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.a.TypeName() + " vs " + c.b.TypeName()).toStdString());
        // Checks both orders, so every row also asserts that == is symmetric.
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(Variant, CompareOrdersNullsFirstThenValues)
{
    struct Case { Variant a, b; int sign; bool ci; };
    // Unassigned sorts before Null, and Null before any value, even -1e300. Raw currency 1
    // (0.0001) sorts above 0.0. With ci set, "abc" sorts below "ABD"; without it, above.
    const Case cases[] = {
        {Variant(), Variant::Null(), -1, false},
        {Variant::Null(), Variant(-1e300), -1, false},
        {Variant(), Variant(""), -1, false},
        {Variant(2), Variant(10), -1, false},
        {Variant("2"), Variant(10), -1, false},      // numeric text against a number: by value
        {Variant("2"), Variant("10"), 1, false},     // text against text: by text
        {Variant(Currency::FromRaw(1)), Variant(0.0), 1, false},
        {Variant(EncodeDate(2024, 1, 5)), Variant(EncodeDate(2023, 12, 31)), 1, false},
        {Variant("abc"), Variant("ABD"), 1, false},
        {Variant("abc"), Variant("ABD"), -1, true},
        {Variant("abc"), Variant("ABC"), 0, true},
        {Variant(false), Variant(true), -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.a.TypeName() + " vs " + c.b.TypeName()).toStdString());
        // Compare must return exactly -1, 0 or 1, not merely a value of the right sign. Swapping
        // the arguments must negate the result.
        EXPECT_EQ(Variant::Compare(c.a, c.b, c.ci), c.sign);
        EXPECT_EQ(Variant::Compare(c.b, c.a, c.ci), -c.sign);
    }
}

TEST(Currency, ExactArithmeticTable)
{
    // Three times 0.1 is exactly 0.3; a stock back to zero is exactly zero.
    Currency sum;
    // FromDouble(0.1) becomes raw 1000, so three additions give raw 3000 exactly, where summing
    // the doubles would give 0.30000000000000004.
    for (int i = 0; i < 3; ++i)
        sum += Currency::FromDouble(0.1);
    EXPECT_EQ(sum, cur("0.3"));
    EXPECT_EQ(sum.Raw(), 3000);
    EXPECT_EQ(cur("0.3") - Currency::FromDouble(0.1) - cur("0.2"), Currency());

    struct Case { Currency got; const char* want; };
    // Every result rounds to four decimals: 1.23456 gives 1.2346 and -1.23454 gives -1.2345.
    // 0.0001 × 0.5 = 0.00005 ties and goes to the even neighbour, 0. 10/3 gives 3.3333 and -2/3
    // gives -0.6667. ToString drops trailing zeros ("12", "2.25"). Parsing trims spaces, rounds
    // extra digits and accepts an exponent ("1E2" gives 100).
    const Case cases[] = {
        {Currency::FromDouble(1.23456), "1.2346"},
        {Currency::FromDouble(-1.23454), "-1.2345"},
        {Currency::FromDouble(12345.67891), "12345.6789"},
        {Currency::FromDouble(-0.5), "-0.5"},
        {cur("1.5") * cur("1.5"), "2.25"},
        {cur("0.0001") * cur("0.5"), "0"},             // 0.00005: tie to even
        {cur("10") / cur("3"), "3.3333"},
        {cur("-2") / cur("3"), "-0.6667"},
        {cur("12"), "12"},
        {cur(" -1.0001 "), "-1.0001"},
        {cur("1.23456"), "1.2346"},
        {cur("1E2"), "100"},
        {Currency::FromInt(-7), "-7"},
        {-cur("0.5"), "-0.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got.ToString(), QString::fromUtf8(c.want));
}

TEST(Currency, ErrorsTable)
{
    EXPECT_EQ(errorOf([] { cur("1,5"); }), "EConvertError: “1,5”不是有效的数值，应为数字，如 12.5 或 -3");
    // Dividing by a zero Currency raises EZeroDivide, and the message names both operands.
    EXPECT_EQ(errorOf([] { cur("1") / Currency(); }), "EZeroDivide: 除数为零：1 不能除以 0");
    // The permitted range is the 64-bit raw range divided by 10000. 1e300 raises EOverflow instead
    // of saturating.
    EXPECT_EQ(errorOf([] { Currency::FromDouble(1e300); }), "EOverflow: 数值溢出：1E300 超出允许的范围 -922337203685477.5808 至 922337203685477.5807");
    // Raw INT64_MAX plus raw 1 raises EOverflow instead of wrapping. The message reports the true
    // sum, one unit beyond the upper bound.
    EXPECT_EQ(errorOf([] { Currency::FromRaw(INT64_MAX) + Currency::FromRaw(1); }), "EOverflow: 数值溢出：922337203685477.5808 超出允许的范围 -922337203685477.5808 至 922337203685477.5807");
    EXPECT_EQ(errorOf([] { Variant("abc").ToCurrency(); }),
              "EVariantTypeCastError: 无法把文本类型的值“abc”转换为定点数类型");
}

TEST(Variant, ArraysAreValues)
{
    // VarArrayOf numbers its items from 0, so three items give bounds 0 to 2.
    Variant a = VarArrayOf({1, "x", Variant::Null()});
    EXPECT_TRUE(VarIsArray(a));
    EXPECT_EQ(VarArrayLowBound(a), 0);
    EXPECT_EQ(VarArrayHighBound(a), 2);
    // Arrays behave as values: after b changes, a still holds "x". Equality compares item by item
    // and is restored once the item is set back.
    Variant b = a;
    b.SetArrayItem(1, "y");                       // the copy changes alone
    EXPECT_EQ(a.ArrayItem(1), Variant("x"));
    EXPECT_EQ(b.ArrayItem(1), Variant("y"));
    EXPECT_FALSE(a == b);
    b.SetArrayItem(1, "x");
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == Variant(1));
    // VarArrayRedim takes the new high bound, so 3 gives four items. The added item starts
    // Unassigned.
    VarArrayRedim(b, 3);
    EXPECT_EQ(b.ArrayCount(), 4);
    EXPECT_TRUE(b.ArrayItem(3).IsUnassigned());
    // a and b agree on their first three items, and the shorter array sorts first.
    EXPECT_EQ(Variant::Compare(a, b), -1);        // shorter with equal start sorts first
    // VarArrayCreate(1, 2) takes low and high bounds. Index 0 lies outside them and throws
    // EVariantError, as do bound queries on a non-array.
    Variant c = VarArrayCreate(1, 2);
    EXPECT_EQ(c.ArrayLowBound(), 1);
    EXPECT_THROW(c.ArrayItem(0), EVariantError);
    EXPECT_THROW(Variant(1).ArrayHighBound(), EVariantError);
    EXPECT_EQ(errorOf([&] { a.ToDouble(); }),
              "EVariantTypeCastError: 无法把数组类型的值转换为浮点数类型");
}

TEST(Variant, ConstructsFromEveryIntegerKind)
{
    const std::size_t size = 3;
    const qsizetype count = 4;
    const short small = -5;
    // Each integer type must construct without ambiguity. size_t is stored as Integer, while float
    // widens to Double.
    EXPECT_EQ(Variant(size).Type(), VarType::Integer);
    EXPECT_EQ(Variant(count).ToInt(), 4);
    EXPECT_EQ(Variant(small).ToInt(), -5);
    EXPECT_EQ(Variant(2.5f).Type(), VarType::Double);
}

TEST(Variant, TextsFromUtf8ReadAsTheGeneralDecoderReadsThem)
{
    // Texts of every length around the short form's limit, in one-, two- and three-byte
    // characters; then bytes the short form leaves to the general decoder.
    std::vector<std::pair<QByteArray, bool>> cases;   // UTF-8, whether kept in the value itself
    // For one-, two- and three-byte characters, it builds texts from 1 to ShortChars+3 characters
    // long. The short form is expected exactly up to ShortChars characters whatever the byte
    // width, so the limit counts characters, not bytes.
    for (const char* unit : {"a", "\xC3\xA9", "\xE6\x96\x99"}) {   // a, é, 料
        QByteArray text;
        for (int n = 1; n <= Variant::ShortChars + 3; ++n) {
            text += unit;
            cases.push_back({text, n <= Variant::ShortChars});
        }
    }
    // Bytes outside the BMP, invalid sequences, overlong forms, surrogates, truncated input, byte
    // order marks and U+FFFF all fall back to the general form. An embedded NUL and U+FFFD itself
    // stay short.
    const std::pair<QByteArray, bool> odd[] = {
        {QByteArray("\xE6\x9D\x90\xE6\x96\x99" "12345"), true},   // 材料12345
        {QByteArray("a\0b", 3), true},                            // a NUL inside
        {QByteArray("\xF0\x9F\x98\x80"), false},                  // beyond the BMP: two units
        {QByteArray("ab\xFF"), false},                            // not UTF-8
        {QByteArray("\xC0\xAF"), false},                          // overlong
        {QByteArray("\xE0\x80\xAF"), false},                      // overlong
        {QByteArray("\xED\xA0\x80"), false},                      // a surrogate
        {QByteArray("\xE6\x96"), false},                          // cut short
        {QByteArray("\xE6" "ab"), false},                         // a lead without its bytes
        {QByteArray("\x80" "a"), false},                          // a stray continuation
        {QByteArray("\xEF\xBB\xBF" "a"), false},                  // a byte order mark
        {QByteArray("a\xEF\xBB\xBF"), false},
        {QByteArray("\xEF\xBF\xBF"), false},                      // U+FFFF
        {QByteArray("\xEF\xBF\xBD"), true},                       // U+FFFD itself
    };
    cases.insert(cases.end(), std::begin(odd), std::end(odd));
    // Empty input is not kept short. Neither are 40 ASCII characters, which puts ShortChars below
    // 40.
    cases.push_back({QByteArray(), false});
    cases.push_back({QByteArray(40, 'x'), false});
    for (const auto& [utf8, isShort] : cases) {
        SCOPED_TRACE(utf8.toHex().toStdString());
        // QString::fromUtf8 is the reference decoder, so the replacement characters produced for
        // bad bytes must match it exactly.
        const QString expected = QString::fromUtf8(utf8);
        const Variant v = Variant::FromUtf8(utf8.constData(), utf8.size());
        EXPECT_EQ(v.Type(), VarType::String);
        EXPECT_EQ(dpxtest::IsShortText(v), isShort);
        EXPECT_EQ(v.AsStringRaw(), expected);
        EXPECT_EQ(v.AsStringView(), QStringView(expected));
        EXPECT_EQ(v.ToString(), expected);
        EXPECT_EQ(v.TypeName(), QStringLiteral("String"));
        // Against the same text held as a QString: equal, and equal in order.
        EXPECT_TRUE(v == Variant(expected));
        EXPECT_EQ(Variant::Compare(v, Variant(expected)), 0);
        // Copied, moved and assigned, it stays the same text in the same form.
        Variant copy(v);
        Variant moved(std::move(copy));
        // Starts as an Integer, so the assignment below replaces a value of another type with the
        // text.
        Variant assigned = Variant(17);
        assigned = moved;
        for (const Variant* w : {&moved, &assigned}) {
            EXPECT_EQ(w->AsStringRaw(), expected);
            EXPECT_EQ(dpxtest::IsShortText(*w), isShort);
        }
        // Overwriting assigned with Null must leave moved holding its text and keeping its form.
        assigned = Variant::Null();
        EXPECT_TRUE(assigned.IsNull());
        EXPECT_EQ(moved.AsStringRaw(), expected);
    }
}

TEST(Variant, ShortTextsCompareAndConvertAsTexts)
{
    // Builds a Variant directly from a C string's UTF-8 bytes; the ASSERT below confirms "abc"
    // takes the short form.
    const auto t = [](const char* s) { return Variant::FromUtf8(s, qsizetype(std::strlen(s))); };
    ASSERT_TRUE(dpxtest::IsShortText(t("abc")));
    EXPECT_TRUE(t("abc") == Variant("abc"));
    EXPECT_FALSE(t("abc") == t("ABC"));
    EXPECT_EQ(Variant::Compare(t("abc"), t("ABD")), 1);
    EXPECT_EQ(Variant::Compare(t("abc"), Variant("ABD"), true), -1);
    // Compared with a 16-character text that begins with "abc", the short "abc" sorts first: equal
    // start, shorter text.
    EXPECT_EQ(Variant::Compare(t("abc"), Variant(QString::fromUtf8("abcdefghijklmnop"))), -1);
    EXPECT_EQ(Variant::Compare(t("2"), Variant(10)), -1);   // numeric text against a number
    EXPECT_TRUE(t("17") == Variant(17));
    EXPECT_FALSE(Variant() == t("x"));
    EXPECT_EQ(t("12.5").ToDouble(), 12.5);
    EXPECT_EQ(t("-42").ToInt64(), -42);
    EXPECT_EQ(t("1.25").ToCurrency(), Currency::FromRaw(12500));
    EXPECT_TRUE(t("True").ToBool());
    // Only the first 21 characters are compared, which is exactly the class name
    // EVariantTypeCastError, so the message wording is not pinned here.
    EXPECT_EQ(errorOf([&] { t("x1").ToInt(); }).left(21), QStringLiteral("EVariantTypeCastError"));
    std::ostringstream os;
    // PrintTo is the gtest printer; it writes the type name followed by the quoted text.
    PrintTo(t("abc"), &os);
    EXPECT_EQ(os.str(), "String 'abc'");
}
