// The data module's writes take their values apart from their text: a text with quotes or blanks
// around it, Chinese text, a date with its time, the largest key and numbers at the edge of the
// stock columns reach the table exactly as the literal of the value would have put them there,
// inside a transaction (where the embedded engine binds them) and outside one alike. A write
// that is a unit of work of its own (the period's start) is its own transaction either way.
#include "DM.h"
#include "dm_inside.h"
#include "stock_fixture.h"

#include <functional>

using namespace stocktest;

namespace {

class BoundValues : public StockTest {};

TEST_F(BoundValues, ReachTheTableExactly)
{
    const TDateTime morning(EncodeDate(2024, 3, 5).Value + EncodeTime(8, 30, 0, 0).Value);
    const TDateTime evening(EncodeDate(2023, 12, 31).Value + EncodeTime(23, 59, 59, 0).Value);
    inhead(21);
    inhead(22);
    struct Case {
        const char* what;
        std::function<bool(TrmtDM&, int way)> write;   // way 0 outside a transaction, 1 inside
        bool ownunit;                                  // the write is a unit of its own either way
        const char* read;                              // %1: what the way wrote
        const char* rows[2];                           // the rows each way leaves
    };
    const Case cases[] = {
        {"a material: texts trimmed, quotes kept, the largest key",
         [](TrmtDM& m, int way) {
             return m.addnewmtrlist(2147483647 - way, 2, QStringLiteral(" O'Brien ''钢' "), QStringLiteral("钢筋 Φ12"),
                                    QStringLiteral("\t50'x"), QStringLiteral("吨"), QStringLiteral("  "));
         },
         false,
         "select fid,bid,code,mname,mtype,munit,remark from mtrlist where fid=%1",
         {"2147483647|2|O'Brien ''钢'|钢筋 Φ12|50'x|吨|", "2147483646|2|O'Brien ''钢'|钢筋 Φ12|50'x|吨|"}},
        {"a stock row: the largest exact figure and the smallest step",
         [](TrmtDM& m, int way) { return m.addnewstorage(Rebar + way, 12345678901.2345, -0.0001); },
         false,
         "select mid,qty,cost from msrglist where mid=%1", {"1|12345678901.2345|-0.0001", "2|12345678901.2345|-0.0001"}},
        {"a turnover unit row: a sum of tenths",
         [](TrmtDM& m, int way) { return m.addnewcycledptlist(2 + way, Formwork, 0.1 + 0.2, -98765432109.8765); },
         false,
         "select dptid,mid,qty,cost from cyldptlist where dptid=%1", {"2|4|0.3|-98765432109.8765", "3|4|0.3|-98765432109.8765"}},
        {"a planned price",
         [](TrmtDM& m, int way) { return m.addnewplanprice(Timber + way, 1.0 / 3); },
         false,
         "select mid,pprice from mpplist where mid=%1", {"3|0.3333", "4|0.3333"}},
        {"an assessor with a quote",
         [](TrmtDM& m, int way) {
             return dpxtest::DMInside(m).setbillaudited(QStringLiteral("ibmaster"), 21 + way, true, QStringLiteral(" 张'三 "));
         },
         false,
         "select fid,brecorded,assessor from ibmaster where fid=%1", {"21|1|张'三", "22|1|张'三"}},
        {"the open period's start with its time",
         [&](TrmtDM& m, int way) { return m.setsysemcrtdate(way == 0 ? morning : evening); },
         true,
         "select periodid,crtdate from currentpid where %1=%1", {"0|2024-03-05 08:30:00", "0|2023-12-31 23:59:59"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int way = 0; way < 2; ++way) {
            messages.clear();
            const bool done = way == 0 || c.ownunit ? c.write(*dm, way) : dm->rununit([&] { return c.write(*dm, way); }).done();
            EXPECT_TRUE(done) << way << " " << messages.join(u'\n').toStdString();
            const QString key = QString::fromUtf8(QByteArray(c.rows[way]).split('|').first());
            EXPECT_EQ(table(QString::fromUtf8(c.read).arg(key)), QString::fromUtf8(c.rows[way])) << way;
        }
    }
}

} // namespace

namespace {

// Reads name their rows by values apart from their text: a name with a quote, Chinese text and
// the largest key find the rows that hold them exactly, and only those.
TEST_F(BoundValues, FindTheRowsThatHoldThem)
{
    exec("insert into systemset (name,ivalue) values ('O''Brien 参数',7)");
    exec("insert into systemset (name,ivalue) values ('O''Brien',8)");
    exec("insert into IDlist (IDname,ID) values ('编号''甲',41)");
    EXPECT_EQ(dm->getsystemvalue(QStringLiteral("O'Brien 参数")), 7);
    EXPECT_EQ(dm->getsystemvalue(QStringLiteral("O'Brien")), 8);
    EXPECT_EQ(dm->getsystemvalue(QStringLiteral("O'Brien'")), 0);
    EXPECT_EQ(dm->GetID(QStringLiteral(" 编号'甲 ")), 41);
    EXPECT_EQ(dm->GetnewID(QStringLiteral("编号'甲")), 42);
    EXPECT_EQ(table("select ID from IDlist where IDname='编号''甲'"), QStringLiteral("42"));
    EXPECT_TRUE(dm->setsystemid(QStringLiteral("O'Brien"), 9));
    EXPECT_EQ(table("select name,ivalue from systemset where name like 'O%' order by fid"),
              QStringLiteral("O'Brien 参数|7\nO'Brien|9"));
    ASSERT_TRUE(dm->addnewmtrlist(2147483647, 2, QStringLiteral("000002"), QStringLiteral("钢'材"), QString(), QString(), QString()));
    EXPECT_EQ(dm->getpricemodal(2147483647), 0);
    EXPECT_EQ(dm->getbreedtype(2147483647), 0);
    EXPECT_EQ(dm->getpricemodal(Cement), 1);
    // A bill number with a quote is another bill's number only when it is the same text (the
    // heads written with the quote doubled, as the fixture writes the number into its text).
    inhead(31, 0, QStringLiteral("入''001"));
    inhead(32, 0, QStringLiteral("入''0011"));
    EXPECT_TRUE(dpxtest::inside(*dm).billnumfree(QStringLiteral("ibmaster"), 31));
    inhead(33, 0, QStringLiteral("入''001"));
    messages.clear();
    EXPECT_FALSE(dpxtest::inside(*dm).billnumfree(QStringLiteral("ibmaster"), 31));
    EXPECT_TRUE(messages.value(0).contains(QStringLiteral("票据编号“入'001”已经被另一张入库单使用"))) << messages.join(u'\n').toStdString();
}

} // namespace
