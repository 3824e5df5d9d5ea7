// Every error the run-time layer raises where a clerk's input or a computed value goes wrong
// (overflow, conversion, division by zero, invalid dates) reaches the error display: its text is
// Chinese, names the value and says what is allowed.
#include "DateTime.h"
#include "Exceptions.h"
#include "Format.h"
#include "StrUtils.h"
#include "Variant.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>

TEST(ErrorTexts, EveryErrorOfTheRunTimeLayerSpeaksChinese)
{
    // raise triggers the error, cls names its expected class and text is the exact expected
    // message.
    struct Case {
        std::function<void()> raise;
        const char* cls;
        const char* text;
    };
    // The fixed-point limits are the 64-bit integer range divided by 10000, so INT64_MIN minus 1
    // is reported as -922337203685478.5808. 999999999999 times 4100 is 4099999999995900, too large
    // whether it comes from a double or a product. Int conversion rejects 3000000000 as above
    // 2147483647, and 1e20 is printed as 1E20.
    const Case cases[] = {
        // Overflow of the fixed-point type, from typed text, a double, a sum and a product.
        {[] { StrToCurr(QStringLiteral("99999999999999999999")); }, "EOverflow",
         "数值溢出：99999999999999999999 超出允许的范围 -922337203685477.5808 至 922337203685477.5807"},
        {[] { Currency::FromDouble(999999999999.0 * 4100); }, "EOverflow",
         "数值溢出：4099999999995900 超出允许的范围 -922337203685477.5808 至 922337203685477.5807"},
        {[] { Currency::FromRaw(INT64_MIN) - Currency::FromInt(1); }, "EOverflow",
         "数值溢出：-922337203685478.5808 超出允许的范围 -922337203685477.5808 至 922337203685477.5807"},
        {[] { Currency::FromInt(999999999999) * Currency::FromInt(4100); }, "EOverflow",
         "数值溢出：4099999999995900 超出允许的范围 -922337203685477.5808 至 922337203685477.5807"},
        {[] { Currency::FromDouble(std::nan("")); }, "EInvalidOp", "无效的浮点运算：结果不是一个数"},
        // Division by zero.
        {[] { Currency::FromInt(7) / Currency(); }, "EZeroDivide", "除数为零：7 不能除以 0"},
        // Conversions of text.
        {[] { StrToFloat(QStringLiteral("12,5")); }, "EConvertError", "“12,5”不是有效的数值，应为数字，如 12.5 或 -3"},
        {[] { StrToCurr(QStringLiteral("4100元")); }, "EConvertError", "“4100元”不是有效的数值，应为数字，如 12.5 或 -3"},
        {[] { StrToInt(QStringLiteral("1.5")); }, "EConvertError", "“1.5”不是有效的整数，应为不带小数的数字，如 12 或 -3"},
        {[] { StrToBool(QStringLiteral("是")); }, "EConvertError", "“是”不是有效的逻辑值，应为 True 或 False"},
        {[] { Variant(QStringLiteral("abc")).ToDouble(); }, "EVariantTypeCastError", "无法把文本类型的值“abc”转换为浮点数类型"},
        {[] { Variant::Null().ToInt(); }, "EVariantTypeCastError", "无法把空值类型的值转换为整数类型"},
        {[] { Variant(qint64(3000000000)).ToInt(); }, "EVariantOverflowError",
         "数值溢出：3000000000 超出整数允许的范围 -2147483648 至 2147483647"},
        {[] { Variant(1e20).ToInt64(); }, "EVariantOverflowError",
         "数值溢出：1E20 超出整数允许的范围 -9223372036854775808 至 9223372036854775807"},
        {[] { Variant(1).ArrayHighBound(); }, "EVariantError", "该值不是数组"},
        {[] { VarArrayCreate(1, 2).ArrayItem(3); }, "EVariantError", "数组下标越界"},
        // Invalid dates and times.
        {[] { EncodeDate(2024, 2, 30); }, "EConvertError",
         "无效的日期：2024年2月30日，年应为 1 至 9999，月应为 1 至 12，日不超过该月的天数"},
        {[] { EncodeTime(24, 0, 0, 0); }, "EConvertError",
         "无效的时间：24时0分0秒0毫秒，时应为 0 至 23，分和秒应为 0 至 59，毫秒应为 0 至 999"},
        {[] { IncMonth(EncodeDate(9999, 12, 1), 1); }, "EConvertError",
         "无效的日期：10000年1月1日，年应为 1 至 9999，月应为 1 至 12，日不超过该月的天数"},
        {[] { StrToDate(QStringLiteral("2024-13-01")); }, "EConvertError",
         "“2024-13-01”不是有效的日期，应为 年-月-日，如 2024-11-30"},
        {[] { StrToTime(QStringLiteral("25:00")); }, "EConvertError", "“25:00”不是有效的时间，应为 时:分:秒，如 08:30:00"},
        {[] { StrToDateTime(QStringLiteral("2024-11-31 8:00")); }, "EConvertError",
         "“2024-11-31 8:00”不是有效的日期时间，应为 年-月-日 时:分:秒，如 2024-11-30 08:30:00"},
    };
    // Each case runs inside try, and reaching ADD_FAILURE means nothing was raised.
    for (const Case& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const Exception& e) {
            // The handler catches the common base class, which accepts every derived one, so
            // ClassName is compared to check the concrete class.
            EXPECT_EQ(e.ClassName(), QString::fromLatin1(c.cls)) << c.text;
            // Messages must match exactly, punctuation included.
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.text));
        }
    }
}
