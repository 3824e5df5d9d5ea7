/*
 * Declares the audit scenarios as data and the player that runs them. Each Scenario lists seed
 * statements, the bills to save and the steps to run in order. play sets the price system,
 * executes the seeds, saves every bill through savebills (each head before its lines) and then
 * walks the steps. A step that carries a statement is executed and nothing more. Any other step
 * clears the fixture's messages, applies its op to its bill and hands the step, a "step n" label
 * and the result to the callback, which compares each Check's query result with its expected text.
 * The macros are the queries those checks run.
 */
#pragma once
// The stock scenarios: bills saved as the forms save them, the audits and un-audits run on
// them (with statements of other clients between them) and the rows each step must leave.
#include "stock_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace stocktest {


// The expected texts give one row per line and the columns joined by '|'. For example, 10 at 5
// plus 4 at 6 on one receipt gives "1|14|74".
#define STOCK "select mid,qty,cost from msrglist order by mid"
// Batch rows are ordered by fid, so they appear in the order they were created. The org* columns
// keep what the batch received, while qty and dprice follow returns and issues. For example, after
// a return of 3 from a 10-at-5 batch, orgqty stays 10 while qty becomes 7 and dprice 35.
#define BATCH                                                                                                      \
    "select mid,iid,eid,bnum,orgqty,orgrdprice,orgdprice,qty,sprice,dprice,rsprice,rdprice,remark from mrplist " \
    "order by fid"
// There is no where clause, so every ledger row is listed. srgqty and srgcost are the balance
// after the row: the second of two receipts (10 at 5, then 4 at 6) shows 14|74. A reversal adds a
// row with negated moves rather than deleting one.
#define LEDGERIN "select Mid,iid,comment,dptprj,iqty,isprice,idprice,srgqty,srgcost from imexsrglist order by fid"
// Only rows with an eid are listed, which are the issue rows. Their srgqty and srgcost are the
// stock left after the issue, e.g. 10 at 5 less 4 leaves 6|30.
#define LEDGEROUT                                                                                                   \
    "select Mid,eid,comment,dptprj,eqty,esprice,edprice,srgqty,srgcost from imexsrglist where eid is not null " \
    "order by fid"
// A moving average shows with two decimals. For example, 10 held at 10 plus 5 received at 12 is
// 160/15, shown as 10.67. An issue at 12.5 from 10|100 leaves 6|50, which is 8.33.
#define AVG "select mid,maprice from maplist order by mid"
// A planned price is written by the first receipt (3|25) but an existing one is kept (3|20). A
// reversal leaves the row in place.
#define PLAN "select mid,pprice from mpplist order by mid"
// Turnover totals: qty and cost are the total, srgqty and srgcost are what is in store, and eqty
// and ecost are what departments hold. For example, 20|600 splits into 15|450 in store and 5|150
// issued.
#define CYL "select mid,qty,cost,srgqty,srgcost,eqty,ecost from cyldb order by mid"
// Department holdings per material. The qty and cost of a row accumulate over issues: 5|150 then
// 3|90 gives 8|240.
#define CYLDPT "select dptid,mid,qty,cost from cyldptlist order by dptid,mid"
// One row per turnover issue line, keyed by the issue line's fid. A reversal deletes the row of
// the reversed line.
#define CYLDET "select eid,pid,mid,dptid,crtdate,qty,cost,remark from cyldetaillist order by eid"
// brecorded is 1 once the bill is audited, and the assessor is empty again after a reversal
// ("1|0|").
#define IBM "select fid,brecorded,assessor from ibmaster order by fid"
#define EBM "select fid,brecorded,assessor from ebmaster order by fid"

// One detail line of a bill, saved through the fixture's inline_ or outline. fid identifies the
// line and is what ledger iid and eid values and Step data refer to.
struct Line {
    int fid, mid;
    double qty, price;
    int ref = 0;   // stock-in: idid (the returned line); stock-out: rpid (the chosen batch)
};

// One bill head with its lines. in chooses between the fixture's stock-in and stock-out savers.
struct Bill {
    bool in;
    int fid;
    std::vector<Line> lines;
    // Passed only to outhead for stock-out bills. In the scenarios that set it, the issue leaves
    // no department or detail turnover rows and lowers the turnover total instead.
    bool bcylm = false;
};

// One comparison after a step. sql goes through the fixture's table and the result must equal
// expect read as UTF-8; an empty expect means no rows.
struct Check {
    const char* sql;
    const char* expect;
};


// One action of a scenario, either an audit op on bill fid or a raw statement.
struct Step {
    // Ignored when sql is set.
    Op op;
    int fid = 0;
    // The result apply must return. When it is true and message is null, the callback also
    // requires that no message was shown.
    bool ok = true;
    const char* message = nullptr;   // the last message shown, when the step shows one
    const char* sql = nullptr;       // a statement run instead of op
    // Run only after audit steps; a statement step has no checks run.
    std::vector<Check> checks = {};
};

// A statement on the account set between two audits (another client's work).
inline Step sql(const char* statement)
{
    // play executes sql and skips the rest of such a step, so its op, ok and checks are never
    // looked at.
    Step st{PostIn};
    st.sql = statement;
    return st;
}

// A complete test case; name becomes the parameterised test's name.
struct Scenario {
    const char* name;
    // Run before any bill is saved, to give materials stock, averages or batches the postings then
    // build on.
    std::vector<const char*> seed;
    std::vector<Bill> bills;
    // Run in order on the same account set, so each step sees what the earlier ones left.
    std::vector<Step> steps;
    // Copied into the global systype by play before seeding. The overseas scenario expects rsprice
    // and rdprice to differ from sprice and dprice (10|100 against 5|50).
    TSystype type = TSystype::local;
};

// Bill fids restart per scenario, and a step's fid names a bill of the same scenario. Within a
// scenario the stock-in and stock-out bills are separate sequences, so in fid 1 and out fid 2 can
// coexist. A stock-out line's ref is a batch fid, which is why 1 means the first batch.
inline const Scenario kScenarios[] = {
    {"SameMaterialTwiceInOneReceipt", {}, {{true, 1, {{11, Rebar, 10, 5}, {12, Rebar, 4, 6}}}},
     {{PostIn, 1, true, nullptr, nullptr,
       {{STOCK, "1|14|74"},
        {LEDGERIN, "1|11|入库|自购→华北钢厂|10|5|50|10|50\n1|12|入库|自购→华北钢厂|4|6|24|14|74"},
        {BATCH, "1|11|0|RK001|10|50|50|10|5|50|5|50|行11\n1|12|0|RK001|4|24|24|4|6|24|6|24|行12"},
        {IBM, "1|1|李会计"}, {AVG, ""}, {PLAN, ""}, {CYL, ""}}}}},

    {"MovingAverageReceiptAndReversal",
     {"insert into msrglist (mid,qty,cost,preqty,precost) values (2,10,100,0,0)",
      "insert into maplist (mid,maprice) values (2,10)"},
     {{true, 1, {{11, Cement, 10, 12}}}},
     {{PostIn, 1, true, nullptr, nullptr,
       {{STOCK, "2|20|220"}, {AVG, "2|11"}, {LEDGERIN, "2|11|入库|自购→华北钢厂|10|12|120|20|220"},
        {BATCH, "2|11|0|RK001|10|120|120|10|12|120|12|120|行11"}}},
      {ReverseIn, 1, true, nullptr, nullptr,
       {{STOCK, "2|10|100"}, {AVG, "2|10"},
        {LEDGERIN, "2|11|入库|自购→华北钢厂|10|12|120|20|220\n2|11|取消入库|自购→华北钢厂|-10|12|-120|10|100"},
        {BATCH, "2|11|0|RK001|0|0|0|0|12|0|12|0|行11"}, {IBM, "1|0|"}}}}},

    {"AverageRoundsAndStartsFromTheFirstPrice",
     {"insert into msrglist (mid,qty,cost,preqty,precost) values (2,10,100,0,0)",
      "insert into maplist (mid,maprice) values (2,10)"},
     {{true, 1, {{11, Cement, 5, 12}, {12, Scaffold, 100, 2}}}},
     {{PostIn, 1, true, nullptr, nullptr,
       {{AVG, "2|10.67\n5|2"}, {STOCK, "2|15|160\n5|100|200"}, {CYL, "5|100|200|100|200|0|0"}}},
      {ReverseIn, 1, true, nullptr, nullptr,
       {{AVG, "2|10\n5|0"}, {STOCK, "2|10|100\n5|0|0"}, {CYL, "5|0|0|0|0|0|0"}}}}},

    {"ExistingPlannedPriceIsKept", {"insert into mpplist (mid,pprice) values (3,20)"},
     {{true, 1, {{11, Timber, 3, 25}}}},
     {{PostIn, 1, true, nullptr, nullptr, {{PLAN, "3|20"}, {STOCK, "3|3|75"}}}}},

    {"PlannedPriceAndPostingRowsStayAfterReversal", {}, {{true, 1, {{11, Timber, 3, 25}}}},
     {{PostIn, 1, true, nullptr, nullptr, {{PLAN, "3|25"}}},
      {ReverseIn, 1, true, nullptr, nullptr,
       {{PLAN, "3|25"},
        {LEDGERIN, "3|11|入库|自购→华北钢厂|3|25|75|3|75\n3|11|取消入库|自购→华北钢厂|-3|25|-75|0|0"}}}}},

    {"RepostedLineUpdatesItsBatch", {}, {{true, 1, {{11, Rebar, 10, 5}}}},
     {{PostIn, 1},
      {ReverseIn, 1, true, nullptr, nullptr, {{BATCH, "1|11|0|RK001|0|0|0|0|5|0|5|0|行11"}, {STOCK, "1|0|0"}}},
      {PostIn, 1, true, nullptr, nullptr,
       {{BATCH, "1|11|0|RK001|10|50|50|10|5|50|5|50|行11"}, {STOCK, "1|10|50"}, {IBM, "1|1|李会计"}}}}},

    {"ReturnLineReducesTheEarlierBatch", {},
     {{true, 1, {{11, Rebar, 10, 5}}}, {true, 2, {{21, Rebar, -3, 5, 11}}}},
     {{PostIn, 1},
      {PostIn, 2, true, nullptr, nullptr,
       {{BATCH, "1|11|0|RK001|10|50|50|7|5|35|5|35|行11"}, {STOCK, "1|7|35"},
        {LEDGERIN, "1|11|入库|自购→华北钢厂|10|5|50|10|50\n1|21|入库|自购→华北钢厂|-3|5|-15|7|35"}}},
      {ReverseIn, 2, true, nullptr, nullptr,
       {{BATCH, "1|11|0|RK001|10|50|50|10|5|50|5|50|行11"}, {STOCK, "1|10|50"}}}}},

    {"ReceiptWithoutLines", {}, {{true, 1, {}}},
     {{PostIn, 1, true, nullptr, nullptr, {{IBM, "1|1|李会计"}, {LEDGERIN, ""}}},
      {ReverseIn, 1, true, nullptr, nullptr, {{IBM, "1|0|"}, {LEDGERIN, ""}}}}},

    {"OverseasPairIsTakenBackExactly", {}, {{true, 1, {{11, Rebar, 10, 5}}}},
     {{PostIn, 1, true, nullptr, nullptr, {{BATCH, "1|11|0|RK001|10|100|50|10|5|50|10|100|行11"}}},
      {ReverseIn, 1, true, nullptr, nullptr, {{BATCH, "1|11|0|RK001|0|0|0|0|5|0|10|0|行11"}}},
      {PostIn, 1, true, nullptr, nullptr, {{BATCH, "1|11|0|RK001|10|100|50|10|5|50|10|100|行11"}}}},
     TSystype::overseas},

    {"IssueWithoutStockOrBatch", {}, {{false, 2, {{21, Rebar, 4, 5}}}},
     {{PostOut, 2, false, "材料“螺纹钢”的明细行没有选择价格批次，本单出库量(4)无从扣减，票据不能记帐！", nullptr,
       {{STOCK, ""}, {BATCH, ""}, {LEDGEROUT, ""}, {EBM, "2|0|"}}}}},

    {"IssueFromTheChosenBatch", {}, {{true, 1, {{11, Rebar, 10, 5}}}, {false, 2, {{21, Rebar, 4, 5, 1}}}},
     {{PostIn, 1},
      {PostOut, 2, true, nullptr, nullptr,
       {{BATCH, "1|11|0|RK001|10|50|50|6|5|30|5|30|行11"}, {STOCK, "1|6|30"},
        {LEDGEROUT, "1|21|出库|一工区→一号楼|4|5|20|6|30"}}},
      {ReverseOut, 2, true, nullptr, nullptr,
       {{BATCH, "1|11|0|RK001|10|50|50|10|5|50|5|50|行11"}, {STOCK, "1|10|50"}}}}},

    {"MovingAverageIssue",
     {"insert into msrglist (mid,qty,cost,preqty,precost) values (2,10,100,0,0)",
      "insert into maplist (mid,maprice) values (2,10)"},
     {{false, 2, {{21, Cement, 4, 10}}}, {false, 3, {{31, Cement, 10, 10}}}},
     {{PostOut, 2, true, nullptr, nullptr, {{STOCK, "2|6|60"}, {AVG, "2|10"}, {BATCH, ""}}},
      {ReverseOut, 2, true, nullptr, nullptr, {{STOCK, "2|10|100"}, {AVG, "2|10"}}},
      {PostOut, 3, true, nullptr, nullptr, {{STOCK, "2|0|0"}, {AVG, "2|0"}}}}},

    {"AverageBeforeTheIssueAndAfterItsReversal",
     {"insert into msrglist (mid,qty,cost,preqty,precost) values (2,10,100,0,0)",
      "insert into maplist (mid,maprice) values (2,10)"},
     {{false, 2, {{21, Cement, 4, 12.5}}}},
     {{PostOut, 2, true, nullptr, nullptr, {{STOCK, "2|6|50"}, {AVG, "2|8.33"}}},
      {ReverseOut, 2, true, nullptr, nullptr, {{STOCK, "2|10|100"}, {AVG, "2|10"}}}}},

    {"TurnoverIssueToADepartment", {},
     {{true, 1, {{11, Formwork, 20, 30}}}, {false, 2, {{21, Formwork, 5, 30, 1}}}, {false, 3, {{31, Formwork, 3, 30, 1}}}},
     {{PostIn, 1, true, nullptr, nullptr, {{CYL, "4|20|600|20|600|0|0"}}},
      {PostOut, 2, true, nullptr, nullptr,
       {{CYL, "4|20|600|15|450|5|150"}, {CYLDPT, "2|4|5|150"}, {CYLDET, "21|0|4|2|2024-03-06|5|150|出21"}}},
      {PostOut, 3, true, nullptr, nullptr,
       {{CYL, "4|20|600|12|360|8|240"}, {CYLDPT, "2|4|8|240"},
        {CYLDET, "21|0|4|2|2024-03-06|5|150|出21\n31|0|4|2|2024-03-06|3|90|出31"}}},
      {ReverseOut, 2, true, nullptr, nullptr,
       {{CYL, "4|20|600|17|510|3|90"}, {CYLDPT, "2|4|3|90"}, {CYLDET, "31|0|4|2|2024-03-06|3|90|出31"},
        {BATCH, "4|11|0|RK001|20|600|600|17|30|510|30|510|行11"}, {STOCK, "4|17|510"}}}}},

    {"TurnoverIssuedAsConsumables", {},
     {{true, 1, {{11, Formwork, 20, 30}}}, {false, 2, {{21, Formwork, 5, 30, 1}}, true}},
     {{PostIn, 1},
      {PostOut, 2, true, nullptr, nullptr, {{CYL, "4|15|450|15|450|0|0"}, {CYLDPT, ""}, {CYLDET, ""}}},
      {ReverseOut, 2, true, nullptr, nullptr, {{CYL, "4|20|600|20|600|0|0"}, {CYLDPT, ""}, {CYLDET, ""}}}}},

    // Stock and a batch as the opening-stock import may leave them, without a turnover row.
    {"TurnoverIssueWithoutATurnoverRow",
     {"insert into msrglist (mid,qty,cost,preqty,precost) values (4,5,150,0,0)",
      "insert into mrplist (pid,mid,bnum,iid,eid,orgqty,orgrdprice,orgdprice,qty,sprice,dprice,rsprice,rdprice,cid,cfid,"
      "supid,block) values (0,4,'QC',0,0,5,150,150,5,30,150,30,150,1,3,2,0)"},
     {{false, 2, {{21, Formwork, 5, 30, 1}}}},
     {{PostOut, 2, true, nullptr, nullptr,
       {{CYL, "4|0|0|-5|-150|5|150"}, {CYLDPT, "2|4|5|150"}, {CYLDET, "21|0|4|2|2024-03-06|5|150|出21"},
        {STOCK, "4|0|0"}}},
      {ReverseOut, 2, true, nullptr, nullptr, {{CYL, "4|0|0|0|0|0|0"}, {CYLDPT, "2|4|0|0"}, {CYLDET, ""}}}}},

    // A batch entered by hand may not say what it received: what was issued from it comes back
    // to it, by a return of the line and by the reversal.
    {"ReturnIntoABatchThatDoesNotSayWhatItReceived",
     {"insert into msrglist (mid,qty,cost,preqty,precost) values (1,10,50,0,0)",
      "insert into mrplist (pid,mid,bnum,iid,eid,orgqty,orgrdprice,orgdprice,qty,sprice,dprice,rsprice,rdprice,cid,cfid,"
      "supid,block) values (0,1,'QC',0,0,NULL,NULL,NULL,10,5,50,5,50,1,3,2,0)"},
     {{false, 2, {{21, Rebar, 4, 5, 1}}}, {false, 3, {{31, Rebar, -3, 5, 1}}}},
     {{PostOut, 2, true, nullptr, nullptr, {{STOCK, "1|6|30"}, {"select qty,orgqty from mrplist", "6|NULL"}}},
      sql("update ebmaster set breverse=1 where fid=3"),
      sql("update ebdetail set edid=21 where fid=31"),
      {PostOut, 3, true, nullptr, nullptr, {{STOCK, "1|9|45"}, {"select qty,orgqty from mrplist", "9|NULL"}}},
      {ReverseOut, 3, true, nullptr, nullptr, {{STOCK, "1|6|30"}}},
      {ReverseOut, 2, true, nullptr, nullptr, {{STOCK, "1|10|50"}, {"select qty,orgqty from mrplist", "10|NULL"}}}}},

    {"RefusedInsideTheTransaction", {},
     {{true, 1, {{11, Rebar, 10, 5}}}, {false, 2, {{21, Rebar, 4, 5}}}, {false, 3, {{31, Rebar, 2, 5, 1}}}},
     {{ReverseIn, 1, false, "票据尚未审核，不允许反审核！！！", nullptr, {{IBM, "1|0|"}, {STOCK, ""}}},
      {PostIn, 1},
      {PostIn, 1, false, "票据已经审核，不允许重复审核！！！", nullptr,
       {{STOCK, "1|10|50"}, {LEDGERIN, "1|11|入库|自购→华北钢厂|10|5|50|10|50"}, {IBM, "1|1|李会计"}}},
      {PostOut, 3, true, nullptr, nullptr, {{STOCK, "1|8|40"}}},
      // Another client closes the period; this client still holds the old one from its login.
      sql("update IDlist set ID=1 where IDname='PID'"),
      // The refusal says, in the buttons' words, why and what to do instead, for the bill's kind.
      {ReverseIn, 1, false,
       "不允许反审核结转过的票据！！！\n这张票据所在的月份已经扎帐，不能再反记帐。要更正它，请在本期新开一张入库单，"
       "勾选\"冲帐或退货\"，从原票据选出要冲回的材料，保存后记帐。",
       nullptr, {{STOCK, "1|8|40"}, {IBM, "1|1|李会计"}}},
      {ReverseOut, 3, false,
       "不允许反审核结转过的票据！！！\n这张票据所在的月份已经扎帐，不能再反记帐。要更正它，请在本期新开一张出库单，"
       "勾选\"退库或冲帐\"，从原票据选出要冲回的材料，保存后记帐。",
       nullptr, {{STOCK, "1|8|40"}, {EBM, "2|0|\n3|1|李会计"}}},
      {PostOut, 2, false, "不允许审核非本期的票据！！！", nullptr, {{STOCK, "1|8|40"}, {EBM, "2|0|\n3|1|李会计"}}}}},

    {"ReversalWithoutItsBatchFails", {}, {{true, 1, {{11, Rebar, 10, 5}}}, {false, 2, {{21, Rebar, 4, 5, 1}}}},
     {{PostIn, 1},
      {PostOut, 2},
      sql("delete from mrplist"),
      {ReverseOut, 2, false, "找不到明细行对应的价格批次，票据不能记帐或反记帐！！！", nullptr,
       {{STOCK, "1|6|30"}, {EBM, "2|1|李会计"}}},
      {ReverseIn, 1, false, "找不到明细行对应的价格批次，票据不能记帐或反记帐！！！", nullptr,
       {{STOCK, "1|6|30"}, {IBM, "1|1|李会计"}}}}},

    {"LongNamesAreFittedToTheCounterpartColumn", {},
     {{true, 1, {{11, Rebar, 1, 1}}}, {true, 2, {{21, Rebar, 1, 1}}}},
     {sql("update cflist set prtname='甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥金木水火土日月星' where fid=3"),
      sql("update suplist set prtname='东南西北上下左右前后春夏秋冬梅兰竹菊琴棋书画诗酒花茶山川河' where fid=2"),
      {PostIn, 1, true, nullptr, nullptr,
       {{"select dptprj from imexsrglist", "甲乙丙丁戊己庚辛壬癸子丑→东南西北上下左右前后春夏"}}},
      sql("update suplist set prtname='华北钢厂' where fid=2"),
      {PostIn, 2, true, nullptr, nullptr,
       {{"select dptprj from imexsrglist order by fid",
         "甲乙丙丁戊己庚辛壬癸子丑→东南西北上下左右前后春夏\n甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉→华北钢厂"}}}}},

    // Every material of every kind on several lines of one bill, issues drawing on one batch
    // again and again: each line reads what the lines before it wrote to the same rows (the
    // stock, the batch, the average, the turnover rows), amounts of four decimals and of more.
    {"MaterialsOnManyLinesOfOneBill", {},
     {{true, 1, {{11, Rebar, 10, 5.25}, {12, Cement, 10, 12.3}, {13, Timber, 10, 25}, {14, Formwork, 10, 30.5},
                 {15, Scaffold, 10, 2.1}, {16, Rebar, 4, 5.5}, {17, Cement, 3, 1.33333}, {18, Timber, 2, 26},
                 {19, Formwork, 5, 31}, {20, Scaffold, 7, 2.3}, {21, Rebar, 1, 6}, {22, Cement, 6, 12.75},
                 {23, Formwork, 2, 29.75}, {24, Scaffold, 3, 2.15}}},
      {false, 2, {{31, Rebar, 2, 5.25, 1}, {32, Cement, 1, 12}, {33, Timber, 2, 25, 3}, {34, Formwork, 2, 30.5, 4},
                  {35, Scaffold, 5, 2.1}, {36, Rebar, 3, 5.25, 1}, {37, Cement, 2, 12}, {38, Timber, 1, 25, 3},
                  {39, Formwork, 1, 30.5, 4}, {40, Scaffold, 4, 2.1}, {41, Rebar, 1, 5.5, 6},
                  {42, Formwork, 3, 30.5, 4}, {43, Cement, 1.5, 12.1}}},
      {false, 3, {{51, Formwork, 1, 31, 9}, {52, Formwork, 2, 31, 9}, {53, Scaffold, 1, 2.3}, {54, Scaffold, 2, 2.3}},
       true}},
     {{PostIn, 1, true, nullptr, nullptr, {{kLedgerChain, ""}}},
      {PostOut, 2, true, nullptr, nullptr, {{kLedgerChain, ""}}},
      {PostOut, 3, true, nullptr, nullptr, {{kLedgerChain, ""}}},
      {ReverseOut, 2, true, nullptr, nullptr, {{kLedgerChain, ""}}},
      {PostOut, 2, true, nullptr, nullptr, {{kLedgerChain, ""}}},
      {ReverseOut, 3, true, nullptr, nullptr, {{kLedgerChain, ""}}},
      {ReverseOut, 2, true, nullptr, nullptr, {{kLedgerChain, ""}}},
      {ReverseIn, 1, true, nullptr, nullptr, {{kLedgerChain, ""}, {STOCK, "1|0|0\n2|0|0\n3|0|0\n4|0|0\n5|0|0"}}},
      {PostIn, 1, true, nullptr, nullptr, {{kLedgerChain, ""}}},
      {PostOut, 2, true, nullptr, nullptr, {{kLedgerChain, ""}}}}},

    // Every material on one line of each bill, as most bills are: each ledger row is its line's
    // move on the stock the material held before the posting, the rows in line order, on every
    // posting and reversal; a refused reversal leaves none of its rows.
    {"EachMaterialOnOneLine", {},
     {{true, 1, {{11, Rebar, 10, 5.25}, {12, Cement, 3, 1.33333}, {13, Timber, 2, 26}, {14, Formwork, 5, 31},
                 {15, Scaffold, 7, 2.3}}},
      {false, 2, {{21, Scaffold, 4, 2.3}, {22, Rebar, 2, 5.25, 1}, {23, Cement, 1.5, 1.33333}, {24, Timber, 1, 26, 3},
                  {25, Formwork, 1, 31, 4}}}},
     {{PostIn, 1, true, nullptr, nullptr,
       {{kLedgerChain, ""}, {"select Mid,iid from imexsrglist order by fid", "1|11\n2|12\n3|13\n4|14\n5|15"}}},
      {PostOut, 2, true, nullptr, nullptr,
       {{kLedgerChain, ""}, {"select Mid,eid from imexsrglist where eid is not null order by fid", "5|21\n1|22\n2|23\n3|24\n4|25"}}},
      {ReverseOut, 2, true, nullptr, nullptr, {{kLedgerChain, ""}, {"select count(*) from imexsrglist", "15"}}},
      {ReverseIn, 1, true, nullptr, nullptr,
       {{kLedgerChain, ""}, {STOCK, "1|0|0\n2|0|0\n3|0|0\n4|0|0\n5|0|0"}, {"select count(*) from imexsrglist", "20"}}},
      {PostIn, 1, true, nullptr, nullptr, {{kLedgerChain, ""}, {"select count(*) from imexsrglist", "25"}}},
      sql("delete from mrplist where iid=14"),
      {ReverseIn, 1, false, "找不到明细行对应的价格批次，票据不能记帐或反记帐！！！", nullptr,
       {{"select count(*) from imexsrglist", "25"}, {IBM, "1|1|李会计"}}}}},
};

// Used by googletest when printing a parameter, so failures name the scenario instead of dumping
// its bytes.
inline void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// Saves bills on the fixture's account set as the bill forms save them.
inline void savebills(StockTest& t, const std::vector<Bill>& bills)
{
    // Bills are saved in vector order. This matters when a later bill refers to an earlier one: a
    // return line refers to an earlier receipt line, and an issue line refers to a batch that a
    // receipt must already have created by the time it is posted.
    for (const Bill& b : bills) {
        // Each head is written before its lines, which carry the head's fid.
        b.in ? t.inhead(b.fid) : t.outhead(b.fid, b.bcylm);
        for (const Line& l : b.lines)
            b.in ? t.inline_(l.fid, b.fid, l.mid, l.qty, l.price, l.ref)
                 : t.outline(l.fid, b.fid, l.mid, l.qty, l.price, l.ref);
    }
}

// Plays scenario sc on the fixture's account set: its statements, its bills, then its steps;
// after each audit step, done gets the step, where it is ("step n") and what the audit answered.
inline void play(StockTest& t, const Scenario& sc,
                 const std::function<void(const Step&, const std::string&, bool)>& done = {})
{
    // systype is global and is not reset here or after the scenario, so it stays set for whatever
    // runs next.
    systype = sc.type;
    // Seeds come before the bills so that a seeded batch exists with fid 1 when an issue line
    // chooses it.
    for (const char* s : sc.seed)
        t.exec(s);
    savebills(t, sc.bills);
    // Statement steps also advance n, so "step n" is the step's position in the list, counting
    // statements.
    int n = 0;
    for (const Step& st : sc.steps) {
        const std::string where = "step " + std::to_string(++n);
        // Statement steps model another client's changes between audits; they are not checked, and
        // done is not called for them.
        if (st.sql) {
            t.exec(st.sql);
            continue;
        }
        // Cleared before each audit so the callback sees only this audit's messages. The test
        // compares the last one with Step::message, and requires an empty list on an expected
        // success without a message.
        t.messages.clear();
        const bool ok = t.apply(st.op, st.fid);
        // With the default empty callback the steps still run but nothing is checked.
        if (done)
            done(st, where, ok);
    }
}

} // namespace stocktest
