// What a price batch holds follows from the bills that made and drew it:
// - the save of batches (the batch picker's list) refuses a change of a batch's quantity, prices,
//   amounts, material or making bill, a new batch that holds anything and the deletion of a batch
//   that still holds something, with how to correct the stock, and keeps nothing of the save; a
//   batch's other fields are saved;
// - a stock-out line that would leave its batch a quantity but no money (settlement or purchase
//   currency), or take the last of its quantity and leave money, is refused at the bill's save and
//   at its audit, naming the line and the batch and what would be left; amounts are compared as
//   the batch keeps them, with four decimals;
// - on a single-currency set a stock-out line's purchase-currency figures are its settlement ones,
//   and the batch keeps its two amounts alike.
#include "stock_fixture.h"

using namespace stocktest;

namespace stock_batch_figures_test {

const char* const kBatchRows = "select fid,mid,iid,bnum,orgqty,qty,sprice,dprice,rsprice,rdprice,remark,supid "
                               "from mrplist order by fid";

class BatchFigures : public StockTest {
protected:
    // A receipt of 10 t at 5 posted (batch RK900: 50, in either currency), a
    // batch that no bill made (S1: 3 t, 15) and one that holds nothing (E1).
    void SetUp() override
    {
        StockTest::SetUp();
        if (HasFatalFailure())
            return;
        inhead(900);
        inline_(9001, 900, Rebar, 10, 5);
        ASSERT_TRUE(apply(PostIn, 900));
        received = table("select fid from mrplist where iid=9001").toInt();
        ASSERT_GT(received, 0);
        exec("insert into mrplist (fid,mid,bnum,qty,sprice,dprice,rsprice,rdprice,block) values (201,1,'S1',3,5,15,0,0,0)");
        exec("insert into mrplist (fid,mid,bnum,qty,sprice,dprice,rsprice,rdprice,block) values (202,1,'E1',0,0,0,0,0,0)");
    }

    // The batch list of the given batches with the changes made to it, saved as the picker saves
    // it; whether it was saved.
    bool savebatches(TrmtDM& m, const QString& keys, const std::function<void(TClientDataSet&)>& change)
    {
        TrmtDM* const logged = rmtDM;
        rmtDM = &m;
        messages.clear();
        TClientDataSet rows;
        rows.SetData(m.gettabledata(QStringLiteral("mrplist"), QStringLiteral("fid"), QStringLiteral("fid in (") + keys + u')', 20));
        change(rows);
        const bool saved = dpxtest::shown(m.applymasterdelta(rows.Delta(), QStringLiteral("mrplist"), QStringLiteral("fid"))).done();
        rmtDM = logged;
        return saved;
    }
    bool savebatches(const QString& keys, const std::function<void(TClientDataSet&)>& change)
    {
        return savebatches(*dm, keys, change);
    }
    // Sets fields of the current row of a list.
    static void set(TClientDataSet& rows, std::initializer_list<std::pair<const char*, Variant>> values)
    {
        rows.Edit();
        for (const auto& [field, value] : values)
            rows.FieldByName(QString::fromLatin1(field))->SetValue(value);
        rows.Post();
    }

    int received = 0;
};

const QString kCorrect = QStringLiteral("请通过入库单或退库单调整库存！");

QString changed(const char* what)
{
    return QStringLiteral("材料“螺纹钢”价格批次“RK900”的") + QString::fromUtf8(what)
           + QStringLiteral("由生成和领用它的票据决定，不能在这里修改：") + kCorrect;
}

} // namespace stock_batch_figures_test
using namespace stock_batch_figures_test;

TEST_F(BatchFigures, ABatchsQuantityPricesAndAmountsAreNotChangedButItsOtherFieldsAre)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, Variant>> values;
        bool overseas = false;
        const char* refused = nullptr;   // the figures named; saved when null
    };
    const Case cases[] = {
        {"the quantity doubled", {{"qty", Variant(20.0)}}, false, "数量"},
        {"the quantity cut", {{"qty", Variant(1.0)}}, false, "数量"},
        {"the price", {{"sprice", Variant(4.0)}}, false, "单价"},
        {"the amount", {{"dprice", Variant(60.0)}}, false, "金额"},
        {"quantity and amount together", {{"qty", Variant(12.0)}, {"dprice", Variant(60.0)}}, false, "数量、金额"},
        {"the purchase-currency price", {{"rsprice", Variant(11.0)}}, false, "采购单价"},
        {"the purchase-currency amount", {{"rdprice", Variant(90.0)}}, false, "采购金额"},
        {"the overseas settlement price", {{"sprice", Variant(4.0)}}, true, "结算单价"},
        {"the overseas settlement amount", {{"dprice", Variant(40.0)}}, true, "结算金额"},
        {"what the batch received", {{"orgqty", Variant(12.0)}}, false, "入库数量"},
        {"the material", {{"mid", Variant(int(Cement))}}, false, "材料"},
        {"the receipt line that made it", {{"iid", Variant(0)}}, false, "来源入库单"},
        {"the remark", {{"remark", Variant(QStringLiteral("东区料场"))}}},
        {"the number and the supplier", {{"bnum", Variant(QStringLiteral("RK900-1"))}, {"supid", Variant(1)}}},
        {"a quantity typed as it is stored", {{"qty", Variant(10.0)}, {"remark", Variant(QStringLiteral("复核"))}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        systype = c.overseas ? TSystype::overseas : TSystype::local;
        const QStringList before = state();
        const bool saved = savebatches(QString::number(received), [&](TClientDataSet& rows) {
            rows.Edit();
            for (const auto& [field, value] : c.values)
                rows.FieldByName(QString::fromLatin1(field))->SetValue(value);
            rows.Post();
        });
        EXPECT_EQ(saved, c.refused == nullptr);
        EXPECT_EQ(messages, c.refused ? QStringList{changed(c.refused)} : QStringList());
        if (c.refused) {
            EXPECT_EQ(state(), before);
        }
    }
    systype = TSystype::local;
    // What was saved is the fields that do not follow from bills; the figures are the receipt's.
    EXPECT_EQ(table(QStringLiteral("select bnum,qty,dprice,rdprice,remark,supid from mrplist where fid=%1").arg(received)),
              QStringLiteral("RK900-1|10|50|50|复核|1"));
}

TEST_F(BatchFigures, ABatchWrittenAgainTakesWhatItsBillSaysOfIt)
{
    // Each step un-audits the receipt, changes what it names, and audits it again: after either
    // posting the batch holds the bill's number, date, supplier and line remark.
    struct Step {
        const char* what;
        std::function<void()> change;   // run while the receipt is un-audited
        const char* batch;              // bnum|bdate|remark|supid|cfid|sprice|qty after the audit
    };
    const QString row = QStringLiteral("select bnum,bdate,remark,supid,cfid,sprice,qty from mrplist where fid=%1").arg(received);
    const Step steps[] = {
        {"nothing changed", [] {}, "RK900|2024-03-05|行9001|2|3|5|10"},
        {"the batch's number and remark edited in the batch list",
         [&] {
             ASSERT_TRUE(savebatches(QString::number(received), [](TClientDataSet& rows) {
                 set(rows, {{"bnum", Variant(QStringLiteral("RK900-1"))}, {"remark", Variant(QStringLiteral("东区料场"))}});
             }));
         },
         "RK900|2024-03-05|行9001|2|3|5|10"},
        {"the bill's number", [&] { exec("update ibmaster set billnum='RK901' where fid=900"); },
         "RK901|2024-03-05|行9001|2|3|5|10"},
        {"the bill's date", [&] { exec("update ibmaster set bdate='2024-03-06' where fid=900"); },
         "RK901|2024-03-06|行9001|2|3|5|10"},
        {"the line's remark", [&] { exec("update ibdetail set remark='行改' where fid=9001"); },
         "RK901|2024-03-06|行改|2|3|5|10"},
        {"the bill's supplier", [&] { exec("update ibmaster set supid=1 where fid=900"); },
         "RK901|2024-03-06|行改|1|3|5|10"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        ASSERT_TRUE(apply(ReverseIn, 900));
        EXPECT_TRUE(table(row).endsWith(QStringLiteral("|0"))) << table(row).toStdString();
        s.change();
        ASSERT_TRUE(apply(PostIn, 900));
        EXPECT_EQ(table(row), QString::fromUtf8(s.batch));
    }
}

TEST_F(BatchFigures, ANewBatchHoldsNothingAndABatchThatHoldsSomethingStays)
{
    const QStringList before = state();
    const QString told[] = {
        QStringLiteral("新增的材料“螺纹钢”价格批次“N1”带有数量、金额或来源票据：价格批次只由票据生成，各批次合计要与库存相符，")
            + kCorrect,
        QStringLiteral("材料“螺纹钢”价格批次“S1”尚余数量(3)、金额(15)，删除后各批次合计与库存不符：") + kCorrect,
    };
    // A new batch with a quantity, with an amount only, or made by a bill.
    const std::vector<std::pair<const char*, Variant>> added[] = {
        {{"qty", Variant(3.0)}, {"sprice", Variant(5.0)}, {"dprice", Variant(15.0)}},
        {{"dprice", Variant(15.0)}},
        {{"rdprice", Variant(15.0)}},
        {{"iid", Variant(9001)}},
    };
    for (const auto& values : added) {
        EXPECT_FALSE(savebatches(QStringLiteral("0"), [&](TClientDataSet& rows) {
            rows.Append();
            rows.FieldByName(QStringLiteral("mid"))->SetAsInteger(Rebar);
            rows.FieldByName(QStringLiteral("bnum"))->SetAsString(QStringLiteral("N1"));
            for (const auto& [field, value] : values)
                rows.FieldByName(QString::fromLatin1(field))->SetValue(value);
            rows.Post();
        }));
        EXPECT_EQ(messages, QStringList{told[0]});
        EXPECT_EQ(state(), before);
    }
    // A batch that holds a quantity, or only an amount, stays.
    EXPECT_FALSE(savebatches(QStringLiteral("201"), [](TClientDataSet& rows) { rows.Delete(); }));
    EXPECT_EQ(messages, QStringList{told[1]});
    exec("update mrplist set qty=0,dprice=0,rdprice=7 where fid=201");
    EXPECT_FALSE(savebatches(QStringLiteral("201"), [](TClientDataSet& rows) { rows.Delete(); }));
    EXPECT_EQ(messages, QStringList{QStringLiteral("材料“螺纹钢”价格批次“S1”尚余数量(0)、采购金额(7)，删除后各批次合计与库存不符：")
                                    + kCorrect});
    // One refused batch keeps the whole save: the empty batch deleted with it stays too.
    EXPECT_FALSE(savebatches(QStringLiteral("201,202"), [](TClientDataSet& rows) {
        while (!rows.IsEmpty())
            rows.Delete();
    }));
    EXPECT_EQ(table("select count(*) from mrplist where fid in (201,202)"), QStringLiteral("2"));

    // A new batch of nothing, and an empty batch deleted, are saved.
    EXPECT_TRUE(savebatches(QStringLiteral("0"), [](TClientDataSet& rows) {
        rows.Append();
        rows.FieldByName(QStringLiteral("mid"))->SetAsInteger(Rebar);
        rows.FieldByName(QStringLiteral("bnum"))->SetAsString(QStringLiteral("N2"));
        rows.FieldByName(QStringLiteral("remark"))->SetAsString(QStringLiteral("待入库"));
        rows.Post();
    }));
    EXPECT_EQ(messages, QStringList());
    EXPECT_TRUE(savebatches(QStringLiteral("202"), [](TClientDataSet& rows) { rows.Delete(); }));
    EXPECT_EQ(table("select bnum from mrplist where bnum in ('S1','E1','N1','N2') order by bnum"), QStringLiteral("N2\nS1"));
}

// Another workstation's bill, saved and not yet posted, draws 5 t of the 10 t batch. The batch is
// not cut below it from a batch list read before that bill was saved: the other bill then posts,
// and the batch holds what the bills leave. A change a list makes from what it read is measured
// against the batch as stored when the save runs, not as the list read it.
TEST_F(BatchFigures, ABatchAnotherWorkstationsBillDrawsOnIsNotCut)
{
    TrmtDM second;   // the workstation of the batch list, on its own connection
    ASSERT_TRUE(dbconnected);
    login(second, QStringLiteral("acct"));
    rmtDM = dm.get();
    TClientDataSet list;
    list.SetData(second.gettabledata(QStringLiteral("mrplist"), QStringLiteral("fid"),
                                     QStringLiteral("fid=") + QString::number(received), 20));
    ASSERT_EQ(list.FieldByName(QStringLiteral("qty"))->AsFloat(), 10.0);

    ASSERT_TRUE(saveissue(*dm, 1, received, 5, [&] { return dpxtest::inside(*dm).holdbatches(1, {received}, {}); }, 25));
    const QStringList before = state();
    rmtDM = &second;
    messages.clear();
    set(list, {{"qty", Variant(1.0)}, {"dprice", Variant(5.0)}});
    EXPECT_FALSE(dpxtest::shown(second.applymasterdelta(list.Delta(), QStringLiteral("mrplist"), QStringLiteral("fid"))).done());
    EXPECT_EQ(messages, QStringList{changed("数量、金额")});
    EXPECT_EQ(state(), before);

    rmtDM = dm.get();
    ASSERT_TRUE(apply(PostOut, 1)) << messages.join(u'\n').toStdString();
    EXPECT_EQ(table(QStringLiteral("select qty,dprice from mrplist where fid=%1").arg(received)), QStringLiteral("5|25"));

    // The list still reads 10 t. A remark saved from it leaves the 5 t the posting left; a
    // quantity typed into it is measured against those 5 t.
    list.CancelUpdates();
    set(list, {{"remark", Variant(QStringLiteral("复核"))}});
    rmtDM = &second;
    messages.clear();
    EXPECT_TRUE(second.applymasterdelta(list.Delta(), QStringLiteral("mrplist"), QStringLiteral("fid")).done());
    list.MergeChangeLog();
    set(list, {{"qty", Variant(8.0)}, {"remark", Variant(QStringLiteral("旧表"))}});
    EXPECT_FALSE(dpxtest::shown(second.applymasterdelta(list.Delta(), QStringLiteral("mrplist"), QStringLiteral("fid"))).done());
    EXPECT_EQ(messages, QStringList{changed("数量")});
    EXPECT_EQ(table(QStringLiteral("select qty,dprice,remark from mrplist where fid=%1").arg(received)),
              QStringLiteral("5|25|复核"));
    rmtDM = dm.get();
}

namespace stock_batch_figures_test {

// A stock-out line of the rebar with its own quantity and amounts (settlement, purchase currency).
struct Drawn {
    double qty, dprice, rdprice;
};

class StrandedBatches : public BatchFigures {
protected:
    // Stock-out bill fid with lines on the received batch, written as the bill form writes them:
    // through run (the test's own connection unless told).
    void writeissue(int fid, const std::vector<Drawn>& lines, int rpid = 0,
                    const std::function<bool(const QString&)>& run = {})
    {
        const auto write = [&](const QString& sql) {
            if (run)
                EXPECT_TRUE(run(sql)) << sql.toStdString();
            else
                exec(sql);
        };
        write(QStringLiteral("insert into ebmaster (fid,pid,bdate,dptid,pjtid,billnum,rcid,lister,assessor,brecorded,"
                             "breverse,bcylm,breb) values (%1,0,'2024-03-06',2,2,'CK%1',0,'王五','',0,0,0,0)")
                  .arg(fid));
        int n = 0;
        for (const Drawn& l : lines)
            write(QStringLiteral("insert into ebdetail (fid,eid,rpid,edid,mid,qty,rsprice,rdprice,sprice,dprice,remark,cid,"
                                 "cfid,supid) values (%1,%2,%3,0,%4,%5,5,%6,5,%7,'',1,3,2)")
                      .arg(fid * 10 + ++n)
                      .arg(fid)
                      .arg(rpid ? rpid : received)
                      .arg(int(Rebar))
                      .arg(l.qty)
                      .arg(l.rdprice)
                      .arg(l.dprice));
    }
    // The bill written and held in one transaction of the session, as its save runs; whether it
    // was saved.
    bool saveissue(int fid, const std::vector<Drawn>& lines, int rpid = 0)
    {
        messages.clear();
        dm->BeginTrans();
        writeissue(fid, lines, rpid, [this](const QString& sql) { return dm->execsql(sql); });
        const bool saved = dpxtest::inside(*dm).holdbatches(fid, {rpid ? rpid : received}, {});
        if (saved)
            dm->CommitTrans();
        else
            dm->RollbackTrans();
        return saved;
    }
};

// The refusal of line `line` that leaves the batch qty and an amount left; a quantity of "0": the
// batch emptied with money left.
QString stranded(int line, const char* qty, const char* amount, const char* left, bool posting, const char* batch = "RK900")
{
    const QString b = QString::fromUtf8(batch), a = QString::fromUtf8(amount), l = QString::fromUtf8(left);
    const QString fault =
        qstrcmp(qty, "0") == 0
            ? QStringLiteral("价格批次“%1”数量为0，%2却还剩(%3)：没有数量的批次不能留有金额，出库该批次全部数量时本行的%2就是"
                             "该批次余下的金额，")
                  .arg(b, a, l)
            : QStringLiteral("价格批次“%1”尚余数量(%2)，%3却只剩(%4)：有数量的批次不能没有金额，请按出库数量填写本行的%3，"
                             "或将该批次余下的数量一并出库，")
                  .arg(b, QString::fromUtf8(qty), a, l);
    return QStringLiteral("第%1行材料“螺纹钢”出库后，").arg(line) + fault
           + (posting ? QStringLiteral("票据不能记帐！") : QStringLiteral("票据不能保存！"));
}

} // namespace stock_batch_figures_test

// The batch: 10 t, 50 in either currency. Each bill is saved (the batch held)
// and audited, or refused at both with the line and the batch named and nothing kept.
TEST_F(StrandedBatches, ALineThatLeavesItsBatchAQuantityWithoutMoneyIsRefusedAtSaveAndAudit)
{
    // A bill posted here is reversed again, so that each case starts from the whole batch.
    struct Case {
        const char* what;
        std::vector<Drawn> lines;
        bool overseas = false;
        int line = 0;   // refused: the line named, its amount and what is left
        const char* qty = "";
        const char* amount = "";
        const char* left = "";
    };
    const Case cases[] = {
        {"4 t at their share", {{4, 20, 20}}},
        {"the whole batch", {{10, 50, 50}}},
        {"all of it but 0.01 t, at its share", {{9.99, 49.95, 49.95}}},
        {"4 t with the whole settlement amount", {{4, 50, 20}}, false, 1, "6", "复价", "0"},
        {"4 t with more than the settlement amount", {{4, 55, 20}}, false, 1, "6", "复价", "-5"},
        // A single-currency line's purchase-currency amount is its settlement one.
        {"4 t with the whole purchase-currency amount", {{4, 20, 50}}},
        {"the same, overseas", {{4, 20, 50}}, true, 1, "6", "采购币种复价", "0"},
        {"overseas, the settlement side", {{4, 50, 20}}, true, 1, "6", "结算币种复价", "0"},
        // The picker gives a batch to one line of a bill; two that draw it dry together are told by
        // the first.
        {"two lines on the batch drawing it dry", {{2, 10, 10}, {2, 40, 10}}, false, 1, "6", "复价", "0"},
        // The last of the quantity takes the last of the money, in the currency the clerk types.
        {"the whole batch but 0.01 of its money", {{10, 49.99, 49.99}}, false, 1, "0", "复价", "0.01"},
        {"the whole batch for more than its money", {{10, 50.5, 50.5}}, false, 1, "0", "复价", "-0.5"},
        {"the whole batch, its purchase-currency amount typed short", {{10, 50, 49.99}}},
        {"overseas, the purchase-currency amount typed short", {{10, 50, 49.99}}, true, 1, "0", "采购币种复价", "0.01"},
        {"two lines emptying the batch short of its money", {{4, 20, 20}, {6, 29.99, 29.99}}, false, 1, "0", "复价", "0.01"},
    };
    int fid = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        systype = c.overseas ? TSystype::overseas : TSystype::local;
        const QStringList before = state();
        const QString batch = table(kBatchRows);
        ++fid;
        const bool saved = saveissue(fid, c.lines);
        EXPECT_EQ(saved, c.line == 0);
        const QString told = c.line ? stranded(c.line, c.qty, c.amount, c.left, false) : QString();
        EXPECT_EQ(messages, c.line ? QStringList{told} : QStringList());
        // The audit asks the same of the bill as stored, however it came there.
        if (!saved)
            writeissue(fid, c.lines);
        messages.clear();
        EXPECT_EQ(apply(PostOut, fid), c.line == 0) << messages.join(u'\n').toStdString();
        EXPECT_EQ(messages, c.line ? QStringList{stranded(c.line, c.qty, c.amount, c.left, true)} : QStringList());
        if (c.line == 0) {
            ASSERT_TRUE(apply(ReverseOut, fid));
            exec(QStringLiteral("update mrplist set block=0 where fid=%1").arg(received));
        }
        exec(QStringLiteral("delete from ebdetail where eid=%1").arg(fid));
        exec(QStringLiteral("delete from ebmaster where fid=%1").arg(fid));
        // A refused bill changed nothing; a posted one, reversed, leaves the batch as it was.
        if (c.line)
            EXPECT_EQ(state(), before);
        else
            EXPECT_EQ(table(kBatchRows), batch);
    }
    systype = TSystype::local;
}

// What a line leaves of its batch is compared with the four decimals the batch keeps: what a float
// adds or loses in its last bits is no money left, and none is missing.
TEST(StrandedBatch, WhatIsLeftIsComparedAsTheBatchKeepsIt)
{
    const struct {
        const char* what;
        std::array<double, 3> left, drawn;
        bool overseas;
        int side;
    } cases[] = {
        {"emptied to the last bit", {0, 50 - 49.99999999999, 0}, {10, 49.99999999999, 50}, false, 0},
        {"emptied, 0.0001 left", {0, 0.0001, 0}, {10, 49.9999, 50}, false, -1},
        {"emptied, a float's 0.00004 left", {0, 0.00004, 0}, {10, 49.99996, 50}, false, 0},
        {"emptied, purchase currency left on a single-currency set", {0, 0, 0.01}, {10, 50, 49.99}, false, 0},
        {"emptied, purchase currency left overseas", {0, 0, 0.01}, {10, 50, 49.99}, true, -2},
        {"nothing drawn from a batch already empty", {0, 5, 5}, {0, 0, 0}, false, 0},
        {"a quantity left with a float's money", {1, 0.00004, 5}, {9, 49.99996, 45}, false, 1},
        {"a quantity left with money", {1, 0.0001, 5}, {9, 49.9999, 45}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        systype = c.overseas ? TSystype::overseas : TSystype::local;
        EXPECT_EQ(dpxtest::DMInside::strandedbatch(c.left, c.drawn), c.side);
    }
    systype = TSystype::local;
}

// A batch that has no money to begin with (received at no price) is not the line's doing: its
// quantity is issued in part; and a batch that the line's lines leave empty keeps no quantity.
TEST_F(StrandedBatches, ABatchOfNoMoneyIsIssuedInPart)
{
    inhead(901);
    inline_(9011, 901, Rebar, 5, 0);
    ASSERT_TRUE(apply(PostIn, 901));
    const int free = table("select fid from mrplist where iid=9011").toInt();
    EXPECT_TRUE(saveissue(1, {{2, 0, 0}}, free)) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(apply(PostOut, 1)) << messages.join(u'\n').toStdString();
    EXPECT_EQ(table(QStringLiteral("select qty,dprice,rdprice from mrplist where fid=%1").arg(free)), QStringLiteral("3|0|0"));
}

// The line issues 2 t at the batch's price 5 (10) while its purchase-currency figures say 4 (8), as
// a bill form may have stored them. On a single-currency set its save and its audit (also of a
// bill stored so and never saved again) make them 5 and 10, and the batch keeps its two amounts
// alike through the posting and the reversal; an overseas set keeps the line's own.
TEST_F(BatchFigures, AnIssueLinesPurchaseFiguresFollowItsSettlementOnesOnASingleCurrencySet)
{
    // The batch's purchase-currency amount as an overseas receipt would have given it (twice the
    // settlement one), so that the two pairs differ; a line on it has the batch's prices.
    const struct {
        const char* what;
        bool overseas, saved;
        const char* stored;   // rsprice,rdprice,sprice,dprice as the line is stored
        const char* line;     // rsprice|rdprice|sprice|dprice, saved and posted
        const char* posted;   // the batch: qty|dprice|rdprice
    } cases[] = {
        {"saved", false, true, "4,8,5,10", "5|10|5|10", "8|40|40"},
        {"posted as stored", false, false, "4,8,5,10", "5|10|5|10", "8|40|40"},
        {"overseas", true, true, "10,20,5,10", "10|20|5|10", "8|40|80"},
    };
    const QString batch = QStringLiteral("select qty,dprice,rdprice from mrplist where fid=%1").arg(received);
    int fid = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        systype = c.overseas ? TSystype::overseas : TSystype::local;
        const QString line = QStringLiteral("select rsprice,rdprice,sprice,dprice from ebdetail where eid=%1").arg(++fid);
        outhead(fid);
        exec(QStringLiteral("update mrplist set rdprice=%1 where fid=%2").arg(c.overseas ? 100 : 50).arg(received));
        exec(QStringLiteral("insert into ebdetail (fid,eid,rpid,edid,mid,qty,rsprice,rdprice,sprice,dprice,remark,cid,cfid,"
                            "supid) values (%1,%1,%2,0,%3,2,%4,'',1,3,2)")
                 .arg(fid)
                 .arg(received)
                 .arg(int(Rebar))
                 .arg(QString::fromLatin1(c.stored)));
        if (c.saved) {
            messages.clear();
            ASSERT_TRUE(saveedited(*dm, false, fid, [](TClientDataSet& l) { remarklines(l, QStringLiteral("改")); }).done())
                << messages.join(u'\n').toStdString();
            EXPECT_EQ(table(line), QString::fromLatin1(c.line));
        }
        ASSERT_TRUE(apply(PostOut, fid)) << messages.join(u'\n').toStdString();
        EXPECT_EQ(table(line), QString::fromLatin1(c.line));
        EXPECT_EQ(table(batch), QString::fromLatin1(c.posted));
        ASSERT_TRUE(apply(ReverseOut, fid)) << messages.join(u'\n').toStdString();
        EXPECT_EQ(table(batch), c.overseas ? QStringLiteral("10|50|100") : QStringLiteral("10|50|50"));
        exec(QStringLiteral("update mrplist set block=0,rdprice=50 where fid=%1").arg(received));
        exec(QStringLiteral("delete from ebdetail where eid=%1").arg(fid));
        exec(QStringLiteral("delete from ebmaster where fid=%1").arg(fid));
    }
    systype = TSystype::local;
}
