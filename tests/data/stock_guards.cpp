// What a bill's save, audit, reversal and deletion refuse before they change anything: lines that
// give back on a bill that is not a return bill; the reversal or deletion of a bill whose lines a
// return gives back; a save that draws more on a price batch than is left of it.
#include "stock_fixture.h"
#include "StockSql.h"
#include "platform/db/postgres/PgEngine.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/tsql/Translator.h"

#include <QRegularExpression>
#include <sqlite3.h>

using namespace stocktest;

namespace stock_guards_test {

class StockGuards : public StockTest {
protected:
    // The rows of a bill written as the bill form's save writes them, then the save's check, in one
    // transaction; a refusal rolls it back. Whether it was saved.
    bool save(const QStringList& rows, const std::function<bool()>& check)
    {
        dm->BeginTrans();
        bool ok = true;
        for (const QString& sql : rows)
            ok = ok && dm->execsql(sql);
        ok = ok && check();
        if (ok)
            dm->CommitTrans();
        else
            dm->RollbackTrans();
        return ok;
    }

    static QString inheadrow(int fid, int breverse)
    {
        return QStringLiteral("insert into ibmaster (fid,pid,cid,billnum,bdate,cfid,supid,ckid,lister,assessor,brecorded,"
                              "breverse) values (%1,0,1,'RK%1','2024-03-05',3,2,0,'王五','',0,%2)")
            .arg(fid)
            .arg(breverse);
    }
    static QString inlinerow(int fid, int iid, int mid, double qty, int idid = 0)
    {
        return QStringLiteral("insert into ibdetail (Fid,iid,pfid,idid,mid,qty,rprice,amount,rsprice,rdprice,sprice,"
                              "dprice,remark) values (%1,%2,0,%3,%4,%5,5,%6,5,%6,5,%6,'')")
            .arg(fid)
            .arg(iid)
            .arg(idid)
            .arg(mid)
            .arg(qty)
            .arg(5 * qty);
    }
    // A stock-out head; kind "breverse" or "breb" marks the bill as that kind of return.
    static QString outheadrow(int fid, const char* kind = nullptr)
    {
        const QString k = QString::fromLatin1(kind ? kind : "");
        return QStringLiteral("insert into ebmaster (fid,pid,bdate,dptid,pjtid,billnum,rcid,lister,assessor,brecorded,"
                              "breverse,bcylm,breb) values (%1,0,'2024-03-06',2,2,'CK%1',0,'王五','',0,%2,0,%3)")
            .arg(fid)
            .arg(k == u"breverse" ? 1 : 0)
            .arg(k == u"breb" ? 1 : 0);
    }
    static QString outlinerow(int fid, int eid, int mid, double qty, int rpid = 0, int edid = 0)
    {
        return QStringLiteral("insert into ebdetail (fid,eid,rpid,edid,mid,qty,rsprice,rdprice,sprice,dprice,remark,cid,"
                              "cfid,supid) values (%1,%2,%3,%4,%5,%6,5,%7,5,%7,'',1,3,2)")
            .arg(fid)
            .arg(eid)
            .arg(rpid)
            .arg(edid)
            .arg(mid)
            .arg(qty)
            .arg(5 * qty);
    }

    bool remove(bool stockin, int id)
    {
        return dpxtest::shown(stockin ? dm->deletebill(QStringLiteral("ibmaster"), QStringLiteral("ibdetail"), QStringLiteral("iid"), id, false)
                                      : dm->deletebill(QStringLiteral("ebmaster"), QStringLiteral("ebdetail"), QStringLiteral("eid"), id, true))
            .done();
    }

    // Every table a save, posting or deletion writes.
    QStringList everything()
    {
        return state() << table("select fid,block from mrplist order by fid")
                       << table("select fid,iid,idid,qty from ibdetail order by fid")
                       << table("select fid,eid,edid,rpid,qty from ebdetail order by fid");
    }
};

} // namespace stock_guards_test
using namespace stock_guards_test;

// 12 t of rebar received (bill 1); 5 t of it issued (bill 3) and 3 t of that returned by the
// unit (return bill 4); 2 t returned to the supplier (return bill 2). A bill whose lines a
// return gives back is neither reversed while the return is posted nor deleted while a return
// names it, posted or not, and the books stay as they are; reversed and deleted in order, the
// return first, everything goes.
TEST_F(StockGuards, ReturnsKeepTheirOriginals)
{
    inhead(1);
    inline_(11, 1, Rebar, 12, 5);
    ASSERT_TRUE(apply(PostIn, 1));
    const int batch = table("select fid from mrplist where iid=11").toInt();
    inhead(2);
    inline_(21, 2, Rebar, -2, 5, 11);
    outhead(3);
    outline(31, 3, Rebar, 5, 5, batch);
    outhead(4);
    outline(41, 4, Rebar, -3, 5, batch);
    exec("update ebdetail set edid=31 where fid=41");
    ASSERT_TRUE(apply(PostOut, 3));

    const QString reverseout = QStringLiteral("本单的材料已由票据“CK004”退回：请先反记帐票据“CK004”，本单不能反记帐！");
    const QString reversein = QStringLiteral("本单的材料已由票据“RK002”退回：请先反记帐票据“RK002”，本单不能反记帐！");
    const QString deleteout = QStringLiteral("本单的材料已由票据“CK004”退回：请先从票据“CK004”中删去退回本单的材料行，本单不能删除！");
    const QString deletein = QStringLiteral("本单的材料已由票据“RK002”退回：请先从票据“RK002”中删去退回本单的材料行，本单不能删除！");
    const QString deleteposted =
        QStringLiteral("本单的材料已由票据“CK004”退回：请先反记帐票据“CK004”并从中删去退回本单的材料行，本单不能删除！");
    enum Do { Post, Reverse, Delete, Sql };
    const struct Step {
        const char* what;
        Do op;
        bool stockin;
        int bill;
        QString message;   // empty: done
        const char* rebar = nullptr;   // the stock and the batch afterwards
        const char* sql = nullptr;
    } steps[] = {
        {"the unit's return is posted", Post, false, 4, {}, "10|10"},
        {"the issue is not reversed under it", Reverse, false, 3, reverseout, "10|10"},
        {"the supplier's return is posted", Post, true, 2, {}, "8|8"},
        {"the receipt is not reversed under it", Reverse, true, 1, reversein, "8|8"},
        {"the unit's return is reversed", Reverse, false, 4, {}, "5|5"},
        {"then the issue is", Reverse, false, 3, {}, "10|10"},
        {"but not deleted while the return names it", Delete, false, 3, deleteout, "10|10"},
        {"a return left posted by an older version", Sql, false, 0, {}, nullptr,
         "update ebmaster set brecorded=1 where fid=4"},
        {"is named to be reversed first", Delete, false, 3, deleteposted, "10|10"},
        {"the return is taken back", Sql, false, 0, {}, nullptr, "update ebmaster set brecorded=0 where fid=4"},
        {"the supplier's return is reversed", Reverse, true, 2, {}, "12|12"},
        {"then the receipt is", Reverse, true, 1, {}, "0|0"},
        {"but not deleted while the return names it", Delete, true, 1, deletein, "0|0"},
        {"the unit's return goes", Delete, false, 4, {}, "0|0"},
        {"then the issue", Delete, false, 3, {}, "0|0"},
        {"the supplier's return goes", Delete, true, 2, {}, "0|0"},
        {"then the receipt", Delete, true, 1, {}, "0|0"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.op == Sql) {
            exec(s.sql);
            continue;
        }
        const QStringList before = everything();
        messages.clear();
        bool ok = false;
        switch (s.op) {
        case Post: ok = apply(s.stockin ? PostIn : PostOut, s.bill); break;
        case Reverse: ok = apply(s.stockin ? ReverseIn : ReverseOut, s.bill); break;
        default: ok = remove(s.stockin, s.bill); break;
        }
        EXPECT_EQ(ok, s.message.isEmpty());
        EXPECT_EQ(messages, s.message.isEmpty() ? QStringList() : QStringList{s.message});
        EXPECT_FALSE(dm->IntransAction());
        if (!ok) {
            EXPECT_EQ(everything(), before);
        }
        // No batch holds more than it received.
        EXPECT_EQ(table(QStringLiteral("select s.qty,b.qty from msrglist s,mrplist b where s.mid=1 and b.fid=%1").arg(batch)),
                  QString::fromLatin1(s.rebar));
    }
    EXPECT_EQ(table("select count(*) from ibdetail"), QStringLiteral("0"));
    EXPECT_EQ(table("select count(*) from ebdetail"), QStringLiteral("0"));
}

// Two returns give back the same receipt line: a reversal names the first of the posted ones by
// number, a deletion the first of all.
TEST_F(StockGuards, TheFirstReturnIsNamed)
{
    inhead(1);
    inline_(11, 1, Rebar, 12, 5);
    ASSERT_TRUE(apply(PostIn, 1));
    inhead(2);
    inline_(21, 2, Rebar, -2, 5, 11);
    inhead(5);
    inline_(51, 5, Rebar, -1, 5, 11);
    ASSERT_TRUE(apply(PostIn, 5));
    const auto refused = [&](bool reverse, const char* message) {
        messages.clear();
        EXPECT_FALSE(reverse ? apply(ReverseIn, 1) : remove(true, 1));
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(message)});
    };
    refused(true, "本单的材料已由票据“RK005”退回：请先反记帐票据“RK005”，本单不能反记帐！");
    ASSERT_TRUE(apply(PostIn, 2));
    refused(true, "本单的材料已由票据“RK002”退回：请先反记帐票据“RK002”，本单不能反记帐！");
    for (int bill : {2, 5, 1})
        ASSERT_TRUE(apply(ReverseIn, bill)) << bill;
    refused(false, "本单的材料已由票据“RK002”退回：请先从票据“RK002”中删去退回本单的材料行，本单不能删除！");
}

// The guard of a reversal or deletion looks up the return lines that name each line of the bill
// by their index, whatever the books hold and however the server's statistics sampled them: in
// books of 20,000 past lines of each kind of which a handful give back, where a planner that
// estimates the return lines from a sample would rather walk every line in the order of the
// bills. On the server the guard's estimated cost stays that of a few lookups on every sample, and
// it never waits for the server's compiler of plans (JIT): the session's own thresholds of JIT
// are set to 0 here, which would compile every statement but for the session's jit=off.
TEST_F(StockGuards, TheReturnGuardLooksUpReturnLinesWithoutJit)
{
    inhead(1);
    inline_(11, 1, Rebar, 12, 5);
    ASSERT_TRUE(apply(PostIn, 1));
    inhead(2);
    inline_(21, 2, Rebar, -2, 5, 11);
    ASSERT_TRUE(apply(PostIn, 2));
    outhead(1);
    outline(11, 1, Rebar, 5, 5);
    // The past lines, ten to a bill, every 5,000th a return of the line ten before it.
    const QString past = QStringLiteral(
        "insert into %1 (fid,%2,%3,mid,qty) select 1000 + x, 1000 + x / 10, "
        "case when x % 5000 = 0 then 990 + x else 0 end, %4, 1 from c");
    const auto fill = [&](const QString& lines) {
        if (dpxtest::onServer()) {
            DbResult r;
            dynamic_cast<pgdb::PgEngine&>(dm->ADOCon->Engine())
                .ExecuteNative(QStringLiteral("with c(x) as (select generate_series(1, 20000)) ") + lines, r);
            return;
        }
        sqlite3* db = dynamic_cast<sqlitedb::SqliteEngine&>(dm->ADOCon->Engine()).Handle();
        ASSERT_EQ(sqlite3_exec(db, ("with recursive c(x) as (select 1 union all select x+1 from c where x<20000) " + lines)
                                       .toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    };
    fill(past.arg(QStringLiteral("ibdetail"), QStringLiteral("iid"), QStringLiteral("idid")).arg(Rebar));
    fill(past.arg(QStringLiteral("ebdetail"), QStringLiteral("eid"), QStringLiteral("edid")).arg(Rebar));
    const auto each = [](const std::function<void(bool, bool, const QString&)>& check) {
        for (const bool stockin : {true, false})
            for (const bool deleting : {false, true}) {
                SCOPED_TRACE(std::string(stockin ? "stock-in" : "stock-out") + (deleting ? ", deletion" : ", reversal"));
                check(stockin, deleting, stockin ? QStringLiteral("idid") : QStringLiteral("edid"));
            }
    };
    if (!dpxtest::onServer()) {
        // The embedded engine keeps no statistics: its plan is the same on any books.
        sqlite3* db = dynamic_cast<sqlitedb::SqliteEngine&>(dm->ADOCon->Engine()).Handle();
        each([&](bool stockin, bool deleting, const QString& returned) {
            const QString sql = tsql::TranslateBatch(stocksql::originalsquery(stockin, 1, deleting).display(), false).first().sql.join(u';');
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, ("explain query plan " + sql).toUtf8().constData(), -1, &st, nullptr), SQLITE_OK)
                << sqlite3_errmsg(db);
            QString plan;
            while (sqlite3_step(st) == SQLITE_ROW)
                plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + u'\n';
            sqlite3_finalize(st);
            EXPECT_TRUE(plan.contains(QStringLiteral("SEARCH c USING INDEX"))
                        && plan.contains(QStringLiteral("(%1=?)").arg(returned))) << plan.toStdString();
            EXPECT_FALSE(plan.contains(QLatin1String("SCAN c")) || plan.contains(QLatin1String("SCAN d"))) << plan.toStdString();
        });
        return;
    }
    auto& server = dynamic_cast<pgdb::PgEngine&>(dm->ADOCon->Engine());
    const auto native = [&](const QString& sql) {
        DbResult r;
        server.ExecuteNative(sql, r);
        QStringList lines;
        for (const DbRow& row : r.rows)
            lines << VarToStr(row[0]);
        return lines.join(u'\n');
    };
    EXPECT_EQ(native(QStringLiteral("show jit")), QStringLiteral("off"));
    const char* const thresholds[] = {"jit_above_cost", "jit_inline_above_cost", "jit_optimize_above_cost"};
    for (const char* s : thresholds)
        native(QStringLiteral("set %1=0").arg(QLatin1String(s)));
    const QRegularExpression cost(QStringLiteral("^[^\\n]*\\(cost=[0-9.]+\\.\\.([0-9.]+) "));
    for (int sample = 0; sample < 3; ++sample) {
        SCOPED_TRACE("statistics sample " + std::to_string(sample));
        native(QStringLiteral("analyze ibdetail; analyze ebdetail"));
        each([&](bool stockin, bool deleting, const QString& returned) {
            const QString plan = native(QStringLiteral("explain (analyze) ") + stocksql::originalsquery(stockin, 1, deleting).display());
            EXPECT_FALSE(plan.contains(QLatin1String("JIT"))) << plan.toStdString();
            // The return lines of each line found by the index, not filtered out of other lines.
            EXPECT_TRUE(plan.contains(QStringLiteral("Index Cond: (%1 = d.fid)").arg(returned))) << plan.toStdString();
            // No line read but by an index (the few heads may be read whole), and no join.
            EXPECT_FALSE(plan.contains(QLatin1String("Seq Scan on ibdetail")) || plan.contains(QLatin1String("Seq Scan on ebdetail"))
                         || plan.contains(QLatin1String("Join")) || plan.contains(QLatin1String("Nested Loop")))
                << plan.toStdString();
            // What the planner expects it to cost: a few lookups for the one line, far below
            // anything that grows with the past lines.
            const QRegularExpressionMatch m = cost.match(plan);
            ASSERT_TRUE(m.hasMatch()) << plan.toStdString();
            EXPECT_LT(m.captured(1).toDouble(), 1000) << plan.toStdString();
        });
    }
    for (const char* s : thresholds)
        native(QStringLiteral("reset %1").arg(QLatin1String(s)));
}

// Lines with a quantity of 0 or less belong on return bills only: on any other bill the save
// refuses them, and so does the audit of a bill written straight into the tables, naming the
// line, with nothing written. Stock-in and stock-out return bills, and stock-out bills for a
// temporary return, save and post them.
TEST_F(StockGuards, QuantitiesOfZeroOrLessOnlyOnReturnBills)
{
    inhead(1);
    inline_(11, 1, Rebar, 10, 5);
    ASSERT_TRUE(apply(PostIn, 1));
    const int batch = table("select fid from mrplist where iid=11").toInt();
    const auto refusal = [](int line, const char* qty, const char* kind, const char* what) {
        return QStringLiteral("第%1行材料“螺纹钢”的数量(%2)不大于0：只有标明“%3”的票据才能有这样的行，票据不能%4！")
            .arg(line)
            .arg(QString::fromLatin1(qty), QString::fromUtf8(kind), QString::fromUtf8(what));
    };
    const struct Case {
        const char* what;
        bool stockin;
        int bill;
        QStringList rows;
        int line = 0;   // the refused line, 0 when the bill goes through
        const char* qty = "";
    } cases[] = {
        {"a receipt of minus 5", true, 2, {inheadrow(2, 0), inlinerow(21, 2, Cement, 3), inlinerow(22, 2, Rebar, -5)}, 2, "-5"},
        {"a receipt of 0", true, 3, {inheadrow(3, 0), inlinerow(31, 3, Rebar, 0)}, 1, "0"},
        {"a return to the supplier", true, 4, {inheadrow(4, 1), inlinerow(41, 4, Rebar, -5, 11)}},
        {"an issue of minus 5", false, 5, {outheadrow(5), outlinerow(51, 5, Rebar, -5)}, 1, "-5"},
        {"an issue of 0 from the batch", false, 6, {outheadrow(6), outlinerow(61, 6, Rebar, 0, batch)}, 1, "0"},
        {"a return from the unit", false, 7, {outheadrow(7, "breverse"), outlinerow(71, 7, Rebar, -2, batch)}},
        {"a temporary return", false, 8, {outheadrow(8, "breb"), outlinerow(81, 8, Rebar, -1)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* kind = c.stockin ? "冲帐或退货" : "退库或冲帐";
        // The save.
        QStringList before = everything();
        messages.clear();
        const bool saved = save(c.rows, [&] { return dpxtest::inside(*dm).quantitiessigned(c.stockin, c.bill); });
        EXPECT_EQ(saved, c.line == 0);
        if (c.line != 0) {
            EXPECT_EQ(messages, QStringList{refusal(c.line, c.qty, kind, "保存")});
            EXPECT_EQ(everything(), before);
            // The same bill as an older version saved it, straight into the tables.
            for (const QString& sql : c.rows)
                exec(sql);
        } else {
            EXPECT_EQ(messages, QStringList());
        }
        // The audit.
        before = everything();
        messages.clear();
        const bool posted = apply(c.stockin ? PostIn : PostOut, c.bill);
        EXPECT_EQ(posted, c.line == 0) << messages.join(u'\n').toStdString();
        if (c.line != 0) {
            EXPECT_EQ(messages, QStringList{refusal(c.line, c.qty, kind, "记帐")});
            EXPECT_EQ(everything(), before);
        }
    }
    // Received 10, 5 back to the supplier, 2 back from the unit, 1 back for a transfer.
    EXPECT_EQ(table("select qty from msrglist where mid=1"), QStringLiteral("8"));
    EXPECT_EQ(table("select count(*) from mrplist where qty<0"), QStringLiteral("0"));
}

// The batch check of a stock-out bill's save: each batch the bill holds must have what the
// bill's issue lines draw on it. What other bills drew is in the batch already; a return line of
// the bill makes no room for its issue lines.
TEST_F(StockGuards, ASaveDrawsNoMoreOfABatchThanIsLeft)
{
    inhead(900);
    inline_(9001, 900, Rebar, 10, 5);
    inline_(9002, 900, Rebar, 4, 5);
    ASSERT_TRUE(apply(PostIn, 900));
    const int a = table("select fid from mrplist where iid=9001").toInt();
    const int b = table("select fid from mrplist where iid=9002").toInt();
    // A posted issue of 6 from the first batch: 4 left in each.
    outhead(1);
    outline(11, 1, Rebar, 6, 5, a);
    ASSERT_TRUE(apply(PostOut, 1));
    const auto shortof = [](const char* asked) {
        return QStringLiteral("材料“螺纹钢”价格批次“RK900”尚余的数量(4)不足本单出库量(%1)，票据不能保存！")
            .arg(QString::fromLatin1(asked));
    };
    const struct Case {
        const char* what;
        QStringList rows;
        QList<int> drawn;
        const char* asked = nullptr;   // refused: what the message says the bill asks
    } cases[] = {
        {"what is left is drawn whole", {outheadrow(2), outlinerow(21, 2, Rebar, 4, a)}, {a}},
        {"a little more is not", {outheadrow(2), outlinerow(21, 2, Rebar, 4.5, a)}, {a}, "4.5"},
        {"two lines on one batch count together",
         {outheadrow(2), outlinerow(21, 2, Rebar, 2, a), outlinerow(22, 2, Rebar, 3, a)}, {a, a}, "5"},
        {"each batch answers for its own lines",
         {outheadrow(2), outlinerow(21, 2, Rebar, 4, a), outlinerow(22, 2, Rebar, 4, b)}, {a, b}},
        {"a return line makes no room",
         {outheadrow(2, "breverse"), outlinerow(21, 2, Rebar, 5, a), outlinerow(22, 2, Rebar, -2, a)}, {a}, "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList before = everything();
        messages.clear();
        const bool saved = save(c.rows, [&] { return dpxtest::inside(*dm).holdbatches(2, c.drawn, {}); });
        EXPECT_EQ(saved, c.asked == nullptr);
        EXPECT_EQ(messages, c.asked ? QStringList{shortof(c.asked)} : QStringList());
        if (!saved) {
            EXPECT_EQ(everything(), before);
            continue;
        }
        // The next case starts from the same books.
        ASSERT_TRUE(remove(false, 2));
        EXPECT_EQ(everything(), before);
    }
}
