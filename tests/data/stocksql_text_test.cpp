// The values the posting's statements bind for numbers written as texts hold the texts the
// general conversions give.
#include "DataProcess.h"
#include "StockSql.h"
#include "testmain/qstringprint.h"
#include <gtest/gtest.h>
#include <limits>
#include <vector>

TEST(StockSqlText, NumbersReadAsTheirGeneralTexts)
{
    for (const int v : {0, 7, -7, 120, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
        EXPECT_EQ(QString(stocksql::numbertext(v)), QString::number(v));
    for (const double v : {0.0, -0.0, 12.5, -2450.75, 0.1 + 0.2, 1e-7, 123456789012345678.0, 5e-324, 1.0 / 3})
        EXPECT_EQ(QString(stocksql::numbertext(v)), FloatToStr(v)) << v;
}

TEST(StockSqlText, BoundValuesHoldTheTextsOfTheirLiterals)
{
    // A number's value holds its general text, however it is held.
    for (const int v : {0, 7, -7, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()}) {
        const Variant bound = stocksql::quotedvalue(v);
        EXPECT_EQ(bound.Type(), VarType::String) << v;
        EXPECT_EQ(bound.AsStringView(), QString::number(v)) << v;
    }
    for (const double v : {0.0, -2450.75, 0.1 + 0.2, 1e-7, 123456789012345678.0, 12345678.1234, 1.0 / 3}) {
        const Variant bound = stocksql::quotedvalue(v);
        EXPECT_EQ(bound.Type(), VarType::String) << v;
        EXPECT_EQ(bound.AsStringView(), FloatToStr(v)) << v;
    }
    // A text's value is the text trimmed, its quotes as they are.
    for (const char* v : {"", "  ", "钢筋 Φ12", " O'Brien \t", "RK001", "\n x \r"}) {
        const QString text = QString::fromUtf8(v);
        const Variant bound = stocksql::quotedvalue(text);
        EXPECT_EQ(bound.Type(), VarType::String) << v;
        EXPECT_EQ(bound.AsStringView(), trimtext(text)) << v;
    }
}

TEST(StockSqlText, RowsArePutInTheOrderOfTheirKey)
{
    // Rows of (text, key): the engine's order, then the order of the key, rows of one key as
    // they came.
    const struct {
        std::vector<std::pair<const char*, int>> rows;
        const char* order;
    } cases[] = {
        {{}, ""},
        {{{"a", 1}, {"b", 2}, {"c", 3}}, "abc"},
        {{{"a", 9}, {"b", 2}, {"c", 5}}, "bca"},
        {{{"a", 5}, {"b", 2}, {"c", 5}, {"d", 2}}, "bdac"},
        {{{"a", -1}, {"b", std::numeric_limits<int>::min()}, {"c", 0}}, "bac"},
    };
    for (const auto& c : cases) {
        QList<DbRow> rows;
        for (const auto& [text, key] : c.rows)
            rows.append(DbRow{Variant(QString::fromUtf8(text)), Variant(key)});
        stocksql::inorder(rows, 1);
        QString order;
        for (const DbRow& row : rows)
            order += row[0].AsStringView();
        EXPECT_EQ(order, QString::fromUtf8(c.order)) << c.order;
    }
}
