// What the books still hold is not deleted: a material, category, supplier, material source,
// receiving unit, project, person or currency that a row of the account set names is refused by the
// deletion's own save, with the place it is used, and every table stays as it was; one that
// nothing names goes. A category keeps its price model while its materials hold stock, a batch
// with something left or a line of a bill not yet posted, and its kind while they hold stock,
// turnover records or a line of a bill not yet posted or posted in the open period.
#include "stock_fixture.h"
#include "rsnodeprocess.h"
#include "ReferenceSql.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/tsql/Translator.h"
#include <sqlite3.h>

using namespace stocktest;

namespace master_references_test {

class MasterReferences : public StockTest {
protected:
    // Deletes row key of a master table as its form saves the deletion: the lists their change
    // log, the tree editors the deleted item with everything below it.
    bool remove(const QString& master, int key)
    {
        messages.clear();
        if (master == QLatin1String("mtrlist") || master == QLatin1String("emylist") || master == QLatin1String("currencyset")) {
            TClientDataSet rows;
            rows.SetData(dm->gettabledata(master, QStringLiteral("fid"), QStringLiteral("fid=%1").arg(key), 20));
            EXPECT_EQ(rows.RecordCount(), 1) << master.toStdString() << key;
            rows.Delete();
            return dpxtest::shown(dm->applymasterdelta(rows.Delta(), master, QStringLiteral("fid"))).done();
        }
        TTreeView tree;
        TRSNodes nodes(&tree, master);
        nodes.showrschildren(nodes.showboot());
        EXPECT_TRUE(nodes.setselectnode(key)) << master.toStdString() << key;
        nodes.deletersnode(tree.Selected());
        return dpxtest::shown(nodes.saversnode()).done();
    }
    // The master table and the table that names its row.
    QStringList rowsof(const QString& master, const QString& referrer)
    {
        return {table(QStringLiteral("select * from %1 order by fid").arg(master)),
                table(QStringLiteral("select * from %1").arg(referrer))};
    }
    // A person of the persons' list (its key is the table's own).
    int person()
    {
        exec("insert into emylist (emyname,tel,remark,visibled) values ('张三','','',1)");
        return table("select max(fid) from emylist").toInt();
    }
    // Changes the price model and the kind of category bid inside a save's transaction, then
    // undoes it.
    bool change(int bid, int model, int kind)
    {
        messages.clear();
        dm->BeginTrans();
        const bool ok = dm->categorychangeable(bid, model, kind).orsay();
        dm->RollbackTrans();
        return ok;
    }
};

} // namespace master_references_test
using namespace master_references_test;

TEST_F(MasterReferences, EveryPlaceThatNamesAMasterRowKeepsIt)
{
    const int zhang = person();
    const int rmb = table("select fid from currencyset where cryname='人民币'").toInt();
    // The keys of the person and the currency are the tables' own.
    auto keyof = [&](int key) { return key == 0 ? zhang : key == -1 ? rmb : key; };
    const struct {
        const char* master;
        int key;   // 0: the person, -1: the currency
        const char* referrer;
        const char* column;
        const char* insert;   // %1 the key
        const char* told;
    } cases[] = {
        {"mtrlist", Rebar, "ibdetail", "mid", "insert into ibdetail (iid,mid,qty) values (900,%1,1)", "材料“螺纹钢”已用于入库单明细，不能删除！"},
        {"mtrlist", Rebar, "ebdetail", "mid", "insert into ebdetail (eid,mid,qty) values (900,%1,1)", "材料“螺纹钢”已用于出库单明细，不能删除！"},
        {"mtrlist", Rebar, "msrglist", "mid", "insert into msrglist (mid,qty,cost) values (%1,0,0)", "材料“螺纹钢”已用于库存，不能删除！"},
        {"mtrlist", Rebar, "mrplist", "mid", "insert into mrplist (mid,qty) values (%1,0)", "材料“螺纹钢”已用于价格批次，不能删除！"},
        {"mtrlist", Rebar, "maplist", "mid", "insert into maplist (mid,maprice) values (%1,1)", "材料“螺纹钢”已用于移动平均价，不能删除！"},
        {"mtrlist", Rebar, "mpplist", "mid", "insert into mpplist (mid,pprice) values (%1,1)", "材料“螺纹钢”已用于计划价，不能删除！"},
        {"mtrlist", Rebar, "imexsrglist", "mid", "insert into imexsrglist (pid,Mid) values (0,%1)", "材料“螺纹钢”已用于收发存明细帐，不能删除！"},
        {"mtrlist", Rebar, "cyldb", "mid", "insert into cyldb (mid) values (%1)", "材料“螺纹钢”已用于周转材料库存，不能删除！"},
        {"mtrlist", Rebar, "cyldptlist", "mid", "insert into cyldptlist (dptid,mid) values (3,%1)", "材料“螺纹钢”已用于周转材料领用，不能删除！"},
        {"mtrlist", Rebar, "cyldetaillist", "mid", "insert into cyldetaillist (pid,mid,dptid) values (0,%1,3)", "材料“螺纹钢”已用于周转材料领用明细，不能删除！"},
        {"mtrlist", Rebar, "premsrglist", "mid", "insert into premsrglist (pid,mid) values (0,%1)", "材料“螺纹钢”已用于往期库存，不能删除！"},
        {"mtrlist", Rebar, "preCylDB", "mid", "insert into preCylDB (pid,mid) values (0,%1)", "材料“螺纹钢”已用于往期周转材料库存，不能删除！"},
        {"mtrlist", Rebar, "precyldptlist", "mid", "insert into precyldptlist (pid,dptid,mid) values (0,3,%1)", "材料“螺纹钢”已用于往期周转材料领用，不能删除！"},
        {"mtrlist", Rebar, "precyldetaillist", "mid", "insert into precyldetaillist (pid,mid,dptid) values (0,%1,3)", "材料“螺纹钢”已用于往期周转材料领用明细，不能删除！"},
        {"breedlist", 2, "mtrlist", "bid", "update mtrlist set bid=%1 where fid=2", "材料分类“钢材”下的材料“水泥”已用于入库单明细，不能删除！"},
        {"suplist", 2, "ibmaster", "supid", "insert into ibmaster (fid,supid) values (900,%1)", "供应商“华北钢厂”已用于入库单，不能删除！"},
        {"suplist", 2, "ebdetail", "supid", "insert into ebdetail (eid,mid,qty,supid) values (900,2,1,%1)", "供应商“华北钢厂”已用于出库单明细，不能删除！"},
        {"suplist", 2, "mrplist", "supid", "insert into mrplist (mid,qty,supid) values (2,0,%1)", "供应商“华北钢厂”已用于价格批次，不能删除！"},
        {"cflist", 3, "ibmaster", "cfid", "insert into ibmaster (fid,cfid) values (900,%1)", "材料来源“自购”已用于入库单，不能删除！"},
        {"cflist", 3, "ebdetail", "cfid", "insert into ebdetail (eid,mid,qty,cfid) values (900,2,1,%1)", "材料来源“自购”已用于出库单明细，不能删除！"},
        {"cflist", 3, "mrplist", "cfid", "insert into mrplist (mid,qty,cfid) values (2,0,%1)", "材料来源“自购”已用于价格批次，不能删除！"},
        {"dptlist", 2, "ebmaster", "dptid", "insert into ebmaster (fid,pid,bdate,dptid,pjtid) values (900,0,'2024-03-06',%1,0)", "领用单位“一工区”已用于出库单，不能删除！"},
        {"dptlist", 2, "cyldptlist", "dptid", "insert into cyldptlist (dptid,mid) values (%1,2)", "领用单位“一工区”已用于周转材料领用，不能删除！"},
        {"dptlist", 2, "cyldetaillist", "dptid", "insert into cyldetaillist (pid,mid,dptid) values (0,2,%1)", "领用单位“一工区”已用于周转材料领用明细，不能删除！"},
        {"dptlist", 2, "precyldptlist", "dptid", "insert into precyldptlist (pid,dptid,mid) values (0,%1,2)", "领用单位“一工区”已用于往期周转材料领用，不能删除！"},
        {"dptlist", 2, "precyldetaillist", "dptid", "insert into precyldetaillist (pid,mid,dptid) values (0,2,%1)", "领用单位“一工区”已用于往期周转材料领用明细，不能删除！"},
        {"pjtlist", 2, "ebmaster", "pjtid", "insert into ebmaster (fid,pid,bdate,dptid,pjtid) values (900,0,'2024-03-06',0,%1)", "使用项目“一号楼”已用于出库单，不能删除！"},
        {"emylist", 0, "ibmaster", "ckid", "insert into ibmaster (fid,ckid) values (900,%1)", "往来人员“张三”已用于入库单，不能删除！"},
        {"emylist", 0, "ebmaster", "rcid", "insert into ebmaster (fid,pid,bdate,dptid,pjtid,rcid) values (900,0,'2024-03-06',0,0,%1)", "往来人员“张三”已用于出库单，不能删除！"},
        {"currencyset", -1, "ibmaster", "cid", "insert into ibmaster (fid,cid) values (900,%1)", "币种“人民币”已用于入库单，不能删除！"},
        {"currencyset", -1, "ebdetail", "cid", "insert into ebdetail (eid,mid,qty,cid) values (900,2,1,%1)", "币种“人民币”已用于出库单明细，不能删除！"},
        {"currencyset", -1, "mrplist", "cid", "insert into mrplist (mid,qty,cid) values (2,0,%1)", "币种“人民币”已用于价格批次，不能删除！"},
    };
    // The material 水泥 moved into 钢材 is named by a stock-in line: the category goes with it.
    exec("insert into ibdetail (iid,mid,qty) values (901,2,1)");
    for (const auto& c : cases) {
        const QString master = QString::fromLatin1(c.master);
        const QString referrer = QString::fromLatin1(c.referrer);
        const int key = keyof(c.key);
        SCOPED_TRACE((master + QLatin1Char(' ') + referrer).toStdString());
        exec(QString::fromUtf8(c.insert).arg(key));
        const QStringList before = rowsof(master, referrer);
        EXPECT_FALSE(remove(master, key));
        EXPECT_EQ(messages, QStringList{QString::fromUtf8(c.told)});
        EXPECT_FALSE(dm->IntransAction());
        EXPECT_EQ(rowsof(master, referrer), before);
        if (master == QLatin1String("breedlist"))
            exec("update mtrlist set bid=3 where fid=2");
        else
            exec(QStringLiteral("delete from %1 where %2=%3").arg(referrer, QString::fromLatin1(c.column)).arg(key));
    }
    exec("delete from ibdetail where iid=901");

    // Nothing names them now: each goes, with nothing said.
    const struct {
        const char* master;
        int key;
    } unused[] = {{"mtrlist", Rebar}, {"breedlist", 2}, {"suplist", 2}, {"cflist", 3}, {"dptlist", 2}, {"pjtlist", 2}, {"emylist", 0}, {"currencyset", -1}};
    for (const auto& u : unused) {
        const QString master = QString::fromLatin1(u.master);
        const int key = keyof(u.key);
        SCOPED_TRACE(master.toStdString());
        EXPECT_TRUE(remove(master, key));
        EXPECT_EQ(messages, QStringList());
        EXPECT_EQ(table(QStringLiteral("select count(*) from %1 where fid=%2").arg(master).arg(key)), QStringLiteral("0"));
    }
}

// The material of the report: received and issued, stock and batches left. Neither it nor its
// category goes, and every table stays as it was.
TEST_F(MasterReferences, AMaterialWithStockStaysWithItsCategory)
{
    inhead(1);
    inline_(11, 1, Rebar, 5, 4080);
    ASSERT_TRUE(apply(PostIn, 1));
    const int batch = table("select max(fid) from mrplist").toInt();
    outhead(2);
    outline(21, 2, Rebar, 2, 4080, batch);
    ASSERT_TRUE(apply(PostOut, 2));
    ASSERT_EQ(table("select qty,cost from msrglist where mid=1"), QStringLiteral("3|12240"));
    // Its category one level below another.
    exec("insert into breedlist (fid,pfid,code,tlevel,bparent,prtname,prtcode,remark,pricemodal,breedtype,adminrate) "
         "values (7,1,'000007',1,1,'金属','','',0,0,0)");
    exec("update breedlist set pfid=7 where fid=2");
    const QStringList books = state();
    auto masters = [this] {
        return QStringList{table("select fid,bid,mname from mtrlist order by fid"),
                           table("select fid,pfid,prtname from breedlist order by fid")};
    };
    const QStringList before = masters();

    EXPECT_FALSE(remove(QStringLiteral("mtrlist"), Rebar));
    EXPECT_EQ(messages, QStringList{QStringLiteral("材料“螺纹钢”已用于入库单明细、出库单明细、库存、价格批次、收发存明细帐，不能删除！")});
    EXPECT_FALSE(remove(QStringLiteral("breedlist"), 7));
    EXPECT_EQ(messages, QStringList{QStringLiteral("材料分类“金属”下的材料“螺纹钢”已用于入库单明细、出库单明细、库存、价格批次、收发存明细帐，不能删除！")});
    EXPECT_EQ(state(), books);
    EXPECT_EQ(masters(), before);

    // Its materials unused, a category still holds them: they go first, then it does.
    exec("update breedlist set pfid=7 where fid=6");
    EXPECT_FALSE(remove(QStringLiteral("breedlist"), 6));
    EXPECT_EQ(messages, QStringList{QStringLiteral("材料分类“脚手架”下还有材料“钢管”：请先删除其下的材料，不能删除！")});
    EXPECT_TRUE(remove(QStringLiteral("mtrlist"), Scaffold));
    EXPECT_TRUE(remove(QStringLiteral("breedlist"), 6));
    EXPECT_EQ(table("select count(*) from breedlist where fid=6"), QStringLiteral("0"));

    // An item of a tree with an item below it that a bill names stays, with the one below.
    exec("insert into dptlist (fid,pfid,code,tlevel,bparent,prtname,prtcode,remark,visibled,expanded,ischecked) "
         "values (4,3,'000003004',2,0,'二工区一班','','',1,0,0)");
    exec("update dptlist set bparent=1 where fid=3");
    exec("update ebmaster set dptid=4 where fid=2");
    EXPECT_FALSE(remove(QStringLiteral("dptlist"), 3));
    EXPECT_EQ(messages, QStringList{QStringLiteral("领用单位“二工区”下的“二工区一班”已用于出库单，不能删除！")});
    EXPECT_EQ(table("select fid from dptlist order by fid"), QStringLiteral("1\n2\n3\n4"));
}

TEST_F(MasterReferences, APriceModelStaysWhileTheCategoryHoldsSomethingInIt)
{
    // 水泥 (category 3) prices by moving average.
    const struct {
        const char* holds;
        std::function<void(MasterReferences&)> make;
        const char* told;
    } cases[] = {
        {"stock", [](MasterReferences& t) { t.exec("insert into msrglist (mid,qty,cost) values (2,10,3000)"); },
         "尚有库存10吨"},
        {"a batch", [](MasterReferences& t) { t.exec("insert into mrplist (mid,qty,block) values (2,300,0)"); },
         "的价格批次尚余300吨"},
        {"a stock-in line", [](MasterReferences& t) { t.inhead(900); t.inline_(9001, 900, Cement, 1, 300); },
         "在未记帐的入库单“RK900”中"},
        {"a stock-out line", [](MasterReferences& t) { t.outhead(901); t.outline(9011, 901, Cement, 1, 300); },
         "在未记帐的出库单“CK901”中"},
    };
    const QString clear[] = {QStringLiteral("delete from msrglist"), QStringLiteral("delete from mrplist"),
                             QStringLiteral("delete from ibdetail"), QStringLiteral("delete from ibmaster"),
                             QStringLiteral("delete from ebdetail"), QStringLiteral("delete from ebmaster")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holds);
        c.make(*this);
        for (const int model : {0, 2}) {
            EXPECT_FALSE(change(3, model, 0));
            EXPECT_EQ(messages, QStringList{QStringLiteral("材料分类“水泥”的材料“水泥”") + QString::fromUtf8(c.told)
                                            + QStringLiteral("，不能改变计价方式：已有的库存要按原计价方式发完，票据要先记帐或删除！")});
        }
        // Its own model again changes nothing.
        EXPECT_TRUE(change(3, 1, 0));
        EXPECT_EQ(messages, QStringList());
        for (const QString& s : clear)
            exec(s);
    }
    // Stock gone, batches spent, bills posted: the model may change.
    exec("insert into msrglist (mid,qty,cost) values (2,0,0)");
    exec("insert into mrplist (mid,qty,block) values (2,0,0)");
    inhead(902);
    inline_(9021, 902, Cement, 1, 300);
    exec("update ibmaster set brecorded=1 where fid=902");
    EXPECT_TRUE(change(3, 0, 0));
    EXPECT_EQ(messages, QStringList());
    EXPECT_FALSE(dm->IntransAction());
}

TEST_F(MasterReferences, AKindStaysWhileTheCategoryHoldsSomethingUnderIt)
{
    // 钢材 (category 2, 螺纹钢) is ordinary, 模板 (category 5, 钢模板) turnover; both price by batches.
    const struct {
        const char* holds;
        int bid;
        const char* make;
        const char* told;   // after the material's name
        bool modelfree;     // the price model may change all the same
    } cases[] = {
        {"stock", 2, "insert into msrglist (mid,qty,cost) values (1,10,40800)", "“螺纹钢”尚有库存10吨", false},
        {"turnover stock", 5, "insert into cyldb (mid,qty,cost,srgqty,srgcost,eqty,ecost) values (4,0,0,0,0,0,0)",
         "“钢模板”尚有周转材料记录", true},
        {"turnover in use", 5, "insert into cyldptlist (dptid,mid,qty,cost) values (2,4,3,300)", "“钢模板”尚有周转材料记录", true},
        {"turnover issue", 5, "insert into cyldetaillist (pid,mid,dptid,qty,cost) values (0,4,2,3,300)",
         "“钢模板”尚有周转材料记录", true},
        {"closed turnover stock", 5, "insert into preCylDB (pid,mid,qty,cost) values (0,4,3,300)", "“钢模板”尚有周转材料记录", true},
        {"closed turnover in use", 5, "insert into precyldptlist (pid,dptid,mid,qty,cost) values (0,2,4,3,300)",
         "“钢模板”尚有周转材料记录", true},
        {"closed turnover issue", 5, "insert into precyldetaillist (pid,mid,dptid,qty,cost) values (0,4,2,3,300)",
         "“钢模板”尚有周转材料记录", true},
        {"a stock-in line", 2,
         "insert into ibmaster (fid,pid,billnum,brecorded) values (900,0,'RK900',0);"
         "insert into ibdetail (iid,mid,qty) values (900,1,1)",
         "“螺纹钢”在未记帐的入库单“RK900”中", false},
        {"a stock-out line", 5,
         "insert into ebmaster (fid,pid,bdate,dptid,pjtid,billnum,brecorded) values (901,0,'2024-03-06',2,2,'CK901',0);"
         "insert into ebdetail (eid,mid,qty) values (901,4,1)",
         "“钢模板”在未记帐的出库单“CK901”中", false},
    };
    const QString clear[] = {QStringLiteral("delete from msrglist"), QStringLiteral("delete from cyldb"),
                             QStringLiteral("delete from cyldptlist"), QStringLiteral("delete from cyldetaillist"),
                             QStringLiteral("delete from preCylDB"), QStringLiteral("delete from precyldptlist"),
                             QStringLiteral("delete from precyldetaillist"), QStringLiteral("delete from ibdetail"),
                             QStringLiteral("delete from ibmaster"), QStringLiteral("delete from ebdetail"),
                             QStringLiteral("delete from ebmaster")};
    const auto refusal = [](const char* bid, const char* told) {
        return QStringLiteral("材料分类“") + QString::fromUtf8(bid) + QStringLiteral("”的材料") + QString::fromUtf8(told)
               + QStringLiteral("，不能改变材料种类：已有的库存、周转材料记录和本期已记帐的票据要按原种类处理，未记帐的票据要先记帐或删除！");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holds);
        for (const QString& sql : QString::fromUtf8(c.make).split(u';'))
            exec(sql);
        const int kind = c.bid == 2 ? 0 : 1;
        const char* name = c.bid == 2 ? "钢材" : "模板";
        EXPECT_FALSE(change(c.bid, 0, 1 - kind));
        EXPECT_EQ(messages, QStringList{refusal(name, c.told)});
        // The kind with the price model: the model is asked first when it changes too.
        EXPECT_FALSE(change(c.bid, 1, 1 - kind));
        EXPECT_EQ(messages.size(), 1);
        // The kind kept, only the price model minds what it minds.
        EXPECT_EQ(change(c.bid, 1, kind), c.modelfree);
        EXPECT_EQ(messages.isEmpty(), c.modelfree);
        // Its own kind and model again change nothing.
        EXPECT_TRUE(change(c.bid, 0, kind));
        EXPECT_EQ(messages, QStringList());
        for (const QString& s : clear)
            exec(s);
    }
    // Nothing in the books: either way the kind may change.
    EXPECT_TRUE(change(2, 0, 1));
    EXPECT_TRUE(change(5, 0, 0));
    EXPECT_EQ(messages, QStringList());

    // 螺纹钢 received and issued in the open period: no stock, no batch left, every bill posted.
    // The price model may change; the kind not, for a reversal would go the other kind's way.
    inhead(1);
    inline_(11, 1, Rebar, 5, 4080);
    ASSERT_TRUE(apply(PostIn, 1));
    outhead(2);
    outline(21, 2, Rebar, 5, 4080, table("select max(fid) from mrplist").toInt());
    ASSERT_TRUE(apply(PostOut, 2));
    ASSERT_EQ(table("select qty,cost from msrglist where mid=1"), QStringLiteral("0|0"));
    const QStringList books = state();
    EXPECT_TRUE(change(2, 1, 0));
    EXPECT_EQ(messages, QStringList());
    EXPECT_FALSE(change(2, 0, 1));
    EXPECT_EQ(messages, QStringList{refusal("钢材", "“螺纹钢”在本期已记帐的入库单“RK001”中")});
    EXPECT_EQ(state(), books);
    EXPECT_FALSE(dm->IntransAction());
}

// A category's change finds its materials' lines through the bills' heads, in the order of the
// bills, and never walks the lines by material: a material's lines grow with every bill of the
// books' past, the heads it looks for (not yet posted, or posted in the open period) stay few.
// The embedded engine keeps no statistics, so its plan is the same on any books; the server plans
// by its own.
TEST_F(MasterReferences, ACategorysBillLinesAreFoundFromTheBillsHeads)
{
    if (dpxtest::onServer())
        GTEST_SKIP() << "the server plans by its statistics";
    sqlite3* db = dynamic_cast<sqlitedb::SqliteEngine&>(dm->ADOCon->Engine()).Handle();
    for (const bool stockin : {true, false})
        for (const char* recorded : {"coalesce(h.brecorded,0)=0", "coalesce(h.brecorded,0)<>0 and h.pid=3"}) {
            SCOPED_TRACE(std::string(stockin ? "stock-in, " : "stock-out, ") + recorded);
            const QString sql = tsql::TranslateBatch(refsql::categorylines(stockin, 3, QString::fromLatin1(recorded)).display(),
                                                     false)
                                    .first()
                                    .sql.join(u';');
            sqlite3_stmt* st = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(db, ("explain query plan " + sql).toUtf8().constData(), -1, &st, nullptr), SQLITE_OK)
                << sqlite3_errmsg(db);
            QStringList plan;
            while (sqlite3_step(st) == SQLITE_ROW)
                plan << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
            sqlite3_finalize(st);
            const QString key = stockin ? QStringLiteral("iid") : QStringLiteral("eid");
            ASSERT_GE(plan.size(), 3) << plan.join(u'\n').toStdString();
            EXPECT_TRUE(plan[0].contains(QLatin1String(" h"))) << plan.join(u'\n').toStdString();
            EXPECT_TRUE(plan[1].startsWith(QLatin1String("SEARCH x USING INDEX")) && plan[1].contains(QStringLiteral("(%1=?)").arg(key)))
                << plan.join(u'\n').toStdString();
        }
}
