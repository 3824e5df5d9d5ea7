// The posting's writes whose values go to the engine apart from their text (execbound): inside a
// transaction they write what execsql of the text with the values written in writes, and a
// failing one answers as that text does: False, the same message naming the statement, the same
// Chinese reason (a text too long for its column names the column).
#include "DM.h"
#include "Executesql.h"
#include "platform/db/EngineBound.h"
#include "server_support.h"
#include "stock_fixture.h"

using namespace stocktest;

namespace {

class BoundWrites : public StockTest {};

TEST_F(BoundWrites, AnswerAsTheirTextsDo)
{
    const QString toolong(51, u'长');
    const struct {
        const char* sql;   // %1: the batch key, one row for each way
        QVector<Variant> values;
        bool done;
    } cases[] = {
        {"insert into mrplist (pid,mid,bdate,bnum,iid,eid,qty,dprice,remark) values (?,?,?,?,%1,0,?,?,?)",
         {Variant(QStringLiteral("1")), Variant(1), Variant(QStringLiteral("2024-03-05")), Variant(QStringLiteral("RK'1")),
          Variant(2.5), Variant(0.1 + 0.2), Variant(QStringLiteral("甲"))},
         true},
        {"update mrplist set qty=?,dprice=?,remark=? where iid=%1", {Variant(-1e-20), Variant(12.345678), Variant(QStringLiteral("a[1]"))}, true},
        // too long for the column: refused in Chinese, naming it
        {"update mrplist set remark=? where iid=%1", {Variant(toolong)}, false},
        {"insert into mrplist (pid,mid,iid,eid,remark) values (1,1,%1,0,?)", {Variant(toolong)}, false},
        // too large for numeric(18,4)
        {"update mrplist set qty=? where iid=%1", {Variant(1e15)}, false},
    };
    // both engines bind the values
    ASSERT_NE(dynamic_cast<DbBoundStatements*>(&dm->ADOCon->Engine()), nullptr);
    for (const auto& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        SCOPED_TRACE(sql.toStdString());
        struct Outcome {
            bool done;
            QStringList told;
            QString reason;
        } outcome[2];
        for (int way = 0; way < 2; ++way) {
            messages.clear();
            const QString keyed = sql.arg(way == 0 ? 900 : 901);
            const UnitOutcome unit = dm->rununit([&] {
                return way == 0 ? dm->execbound(keyed, c.values) : dm->execsql(BoundStatementText(keyed, c.values));
            });
            outcome[way].done = unit.done();
            outcome[way].reason = lastexecsqlerror();
            dpxtest::shown(unit);
            outcome[way].told = messages;
            // the statement named as the clerk's message names it, with the values written in
            if (!outcome[way].done) {
                EXPECT_EQ(messages.value(0), QStringLiteral("数据数据出错：") + BoundStatementText(keyed, c.values));
            }
        }
        EXPECT_EQ(outcome[0].done, c.done);
        EXPECT_EQ(outcome[0].done, outcome[1].done);
        EXPECT_EQ(outcome[0].told.size(), outcome[1].told.size());
        EXPECT_EQ(outcome[0].reason, outcome[1].reason);
        if (QString::fromUtf8(c.sql).contains(QLatin1String("remark=?")) && !c.done) {
            EXPECT_TRUE(outcome[0].reason.contains(QStringLiteral("“remark”一栏"))) << outcome[0].reason.toStdString();
        }
        EXPECT_EQ(table("select pid,mid,bdate,bnum,qty,dprice,remark from mrplist where iid=900"),
                  table("select pid,mid,bdate,bnum,qty,dprice,remark from mrplist where iid=901"));
    }
    EXPECT_NE(table("select qty from mrplist where iid=900"), QString());
}

} // namespace
