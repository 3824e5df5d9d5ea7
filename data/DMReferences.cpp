// What the books still hold stays as it is:
// - a master row (material, category, supplier, material source, receiving unit, project,
//   person, currency) that a bill, the stock, a price batch, a price, the ledger or the
//   turnover records name is not deleted, and neither is a category that still holds materials
//   (nor a price batch that a bill's line names: TrmtDM::batchesunused);
// - a category keeps its price model while its materials hold stock, a price batch with
//   something left in it, or a line of a bill not yet posted;
// - a category keeps its kind (ordinary or turnover materials) while its materials hold stock,
//   turnover records, or a line of a bill not yet posted or posted in the open period.
// Each check reads inside the transaction of the save that deletes or changes the row: that
// transaction holds the database's write lock (and the rows it reads here), so no bill can come
// to name the row between the check and the write.
#include "DM.h"
#include "DataProcess.h"
#include "KeyConditions.h"
#include "ReferenceSql.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/Format.h"

#include <vector>

namespace masterrefs {

// A column of a table that names rows of a master table, and what the table is called.
struct Referrer {
    const char* table;
    const char* column;
    const char* what;
};

// A master table: its name column, what one of its rows is called, and every column of the
// account set that names its rows.
struct Kind {
    const char* table;
    const char* name;
    const char* what;
    std::vector<Referrer> referrers;
};

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        {"mtrlist", "mname", "材料",
         {{"ibdetail", "mid", "入库单明细"},
          {"ebdetail", "mid", "出库单明细"},
          {"msrglist", "mid", "库存"},
          {"mrplist", "mid", "价格批次"},
          {"maplist", "mid", "移动平均价"},
          {"mpplist", "mid", "计划价"},
          {"imexsrglist", "mid", "收发存明细帐"},
          {"cyldb", "mid", "周转材料库存"},
          {"cyldptlist", "mid", "周转材料领用"},
          {"cyldetaillist", "mid", "周转材料领用明细"},
          {"premsrglist", "mid", "往期库存"},
          {"preCylDB", "mid", "往期周转材料库存"},
          {"precyldptlist", "mid", "往期周转材料领用"},
          {"precyldetaillist", "mid", "往期周转材料领用明细"}}},
        {"breedlist", "prtname", "材料分类", {{"mtrlist", "bid", "材料清单"}}},
        {"suplist", "prtname", "供应商",
         {{"ibmaster", "supid", "入库单"}, {"ebdetail", "supid", "出库单明细"}, {"mrplist", "supid", "价格批次"}}},
        {"cflist", "prtname", "材料来源",
         {{"ibmaster", "cfid", "入库单"}, {"ebdetail", "cfid", "出库单明细"}, {"mrplist", "cfid", "价格批次"}}},
        {"dptlist", "prtname", "领用单位",
         {{"ebmaster", "dptid", "出库单"},
          {"cyldptlist", "dptid", "周转材料领用"},
          {"cyldetaillist", "dptid", "周转材料领用明细"},
          {"precyldptlist", "dptid", "往期周转材料领用"},
          {"precyldetaillist", "dptid", "往期周转材料领用明细"}}},
        {"pjtlist", "prtname", "使用项目", {{"ebmaster", "pjtid", "出库单"}}},
        {"emylist", "emyname", "往来人员", {{"ibmaster", "ckid", "入库单"}, {"ebmaster", "rcid", "出库单"}}},
        {"currencyset", "cryname", "币种",
         {{"ibmaster", "cid", "入库单"}, {"ebdetail", "cid", "出库单明细"}, {"mrplist", "cid", "价格批次"}}},
    };
    return all;
}

bool isbatches(const QString& table)
{
    return table.compare(QLatin1String("mrplist"), Qt::CaseInsensitive) == 0;
}

const Kind* kindof(const QString& table)
{
    for (const Kind& k : kinds())
        if (table.compare(QLatin1String(k.table), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

QString quoted(const QString& name) { return QStringLiteral("“") + name + QStringLiteral("”"); }

// A bill's tables, and the views the bill forms read them through: only the save of a bill
// (TrmtDM::savebill) writes them, keeping the rules of a bill.
bool isbill(const QString& table)
{
    static const char* const bills[] = {"ibmaster", "ibdetail", "ebmaster", "ebdetail",
                                        "vibmaster", "vibdetail", "vebmaster", "vebdetail"};
    const QString name = table.trimmed();
    for (const char* b : bills)
        if (name.compare(QLatin1String(b), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace masterrefs

QMap<int, QStringList> TrmtDM::masteruses(const QString& table, const DbStatement& keyset)
{
    QMap<int, QStringList> uses;
    const masterrefs::Kind* kind = masterrefs::kindof(table);
    if (!kind)
        return uses;
    for (const masterrefs::Referrer& r : kind->referrers) {
        const QString column = QString::fromLatin1(r.column);
        const DbResult found = fetch(DbStatement(QStringLiteral("select ") + column + QStringLiteral(" from ")
                                                 + QString::fromLatin1(r.table) + QStringLiteral(" where ") + column
                                                 + QStringLiteral(" in ("))
                                         + keyset + DbStatement(QStringLiteral(") group by ") + column),
                                     0, false);
        for (const DbRow& row : found.rows)
            uses[intvalue(row.value(0))] << QString::fromUtf8(r.what);
    }
    return uses;
}

Verdict TrmtDM::mastersunused(const QString& table, const QList<int>& keys, const QMap<int, QString>& names)
{
    using namespace masterrefs;
    if (isbatches(table))
        return batchesunused(keys);
    const Kind* kind = kindof(table);
    if (!kind || keys.isEmpty())
        return true;
    const DbStatement list(QStringLiteral("?"), {keysvalue(keys)});
    // The rows are locked, where they still exist, until the deletion ends; their names are
    // those the caller knows, else the stored ones.
    QMap<int, QString> called = names;
    const DbResult stored = fetch(DbStatement(QStringLiteral("select fid,") + QString::fromLatin1(kind->name) + QStringLiteral(" from ")
                                              + table + QStringLiteral(" with(xlock) where fid in ("))
                                      + list + DbStatement(QStringLiteral(")")),
                                  0, false);
    for (const DbRow& row : stored.rows)
        if (called.value(intvalue(row.value(0))).isEmpty())
            called[intvalue(row.value(0))] = VarToStr(row.value(1)).trimmed();
    auto nameof = [&](int key) {
        const QString n = called.value(key).trimmed();
        return n.isEmpty() ? QString::number(key) : n;
    };
    // The row deleted comes first; those after it are the rows below it in its tree.
    const int top = keys.first();
    auto item = [&](int key) {
        QString s = QString::fromUtf8(kind->what) + quoted(nameof(top));
        if (key != top)
            s += QStringLiteral("下的") + quoted(nameof(key));
        return s;
    };
    auto refuse = [](const QString& text) { return Verdict::refused(text, MsgKind::Error); };
    const bool categories = table.compare(QLatin1String("breedlist"), Qt::CaseInsensitive) == 0;
    if (categories) {
        // A category goes only without materials: first those the books hold, then the others.
        const DbStatement materials = DbStatement(QStringLiteral("select fid from mtrlist where ")) + keysin(QStringLiteral("bid"), keys);
        const QMap<int, QStringList> used = masteruses(QStringLiteral("mtrlist"), materials);
        const DbResult held = fetch(DbStatement(QStringLiteral("select fid,mname from mtrlist where "))
                                        + keysin(QStringLiteral("bid"), keys) + DbStatement(QStringLiteral(" order by fid")),
                                    0, false);
        for (const DbRow& row : held.rows) {
            const int mid = intvalue(row.value(0));
            if (used.contains(mid))
                return refuse(QString::fromUtf8(kind->what) + quoted(nameof(top)) + QStringLiteral("下的材料")
                              + quoted(VarToStr(row.value(1)).trimmed()) + QStringLiteral("已用于")
                              + used[mid].join(QStringLiteral("、")) + QStringLiteral("，不能删除！"));
        }
        if (!held.rows.isEmpty())
            return refuse(QString::fromUtf8(kind->what) + quoted(nameof(top)) + QStringLiteral("下还有材料")
                          + quoted(VarToStr(held.rows[0].value(1)).trimmed())
                          + QStringLiteral("：请先删除其下的材料，不能删除！"));
        return true;
    }
    const QMap<int, QStringList> used = masteruses(table, list);
    for (int key : keys)
        if (used.contains(key))
            return refuse(item(key) + QStringLiteral("已用于") + used[key].join(QStringLiteral("、"))
                          + QStringLiteral("，不能删除！"));
    return true;
}

UnitOutcome TrmtDM::applymasterdelta(const TDataPacket& delta, const QString& table, const QString& keyfield)
{
    if (masterrefs::isbill(table))
        return {UnitOutcome::Refused, QStringLiteral("票据的行只能由票据的保存写入，这里不能改动它们，本次没有保存！")};
    const masterrefs::Kind* kind = masterrefs::kindof(table);
    const bool batches = masterrefs::isbatches(table);
    QList<int> keys;
    QMap<int, QString> names;
    if ((kind || batches) && !delta.IsNull()) {
        // The rows the change log deletes, with the names they had.
        TClientDataSet rows;
        rows.SetData(delta);
        TField* key = rows.FindField(keyfield);
        TField* name = kind ? rows.FindField(QString::fromLatin1(kind->name)) : nullptr;
        for (rows.First(); key && !rows.Eof(); rows.Next()) {
            if (rows.UpdateStatus() != usDeleted)
                continue;
            keys << key->AsInteger();
            if (name)
                names[key->AsInteger()] = name->AsString();
        }
    }
    // Batches are locked and checked before they change or go, while their number and material
    // can be read: what they hold follows from the bills.
    if (batches)
        return ApplyUpdateDelta(delta, table, keyfield, {}, {}, [&] {
            if (Verdict v = keys.isEmpty() ? Verdict() : batchesunused(keys); !v)
                return v;
            return batchesfollowbills(delta);
        });
    // A material keeps one planned price.
    if (table.compare(QLatin1String("mpplist"), Qt::CaseInsensitive) == 0)
        return ApplyUpdateDelta(delta, table, keyfield, {}, [&] { return plannedpricesunique(delta); });
    if (keys.isEmpty())
        return ApplyUpdateDelta(delta, table, keyfield);
    return ApplyUpdateDelta(delta, table, keyfield, {}, [&] { return mastersunused(table, keys, names); });
}

DbStatement refsql::categorylines(bool stockin, int bid, const QString& recorded)
{
    // Joined in this order on purpose: the embedded engine takes a cross join's tables in the
    // order written, the server plans it as the inner join it is.
    return DbStatement((stockin ? QStringLiteral("select m.mname,h.billnum from ibmaster h cross join ibdetail x cross join "
                                                 "mtrlist m where x.iid=h.fid")
                                : QStringLiteral("select m.mname,h.billnum from ebmaster h cross join ebdetail x cross join "
                                                 "mtrlist m where x.eid=h.fid"))
                           + QStringLiteral(" and x.mid=m.fid and m.bid=? and ") + recorded + QStringLiteral(" order by h.fid"),
                       {Variant(bid)});
}

namespace {

// Something of the books a category's material still holds, found by a read that gives the
// material's name first, then the quantity and the unit, or the bill's number, or nothing more.
enum class Shown { Quantity, Bill, Nothing };
struct Hold {
    DbStatement sql;
    const char* told;
    Shown shown;
};

} // namespace

Verdict TrmtDM::categorychangeable(int bid, int pricemodal, int breedtype)
{
    const Variant id(bid);
    const DbResult category =
        fetch(DbStatement(QStringLiteral("select pricemodal,breedtype,prtname from breedlist with(xlock) where fid=?"), {id}), 1,
              false);
    if (category.rows.isEmpty())
        return true;
    const bool modelkept = intvalue(category.rows[0].value(0)) == pricemodal;
    const bool kindkept = intvalue(category.rows[0].value(1)) == breedtype;
    if (modelkept && kindkept)
        return true;
    const QString name = VarToStr(category.rows[0].value(2)).trimmed();
    // The first of holds found, shown as what stops the change (told ends the message); True
    // when none is.
    const auto nothingheld = [this, &name](const std::vector<Hold>& holds, const QString& told) -> Verdict {
        for (const Hold& h : holds) {
            const DbResult r = fetch(h.sql, 1, false);
            if (r.rows.isEmpty())
                continue;
            const DbRow& row = r.rows[0];
            const QString what = h.shown == Shown::Bill ? masterrefs::quoted(VarToStr(row.value(1)).trimmed()) + QStringLiteral("中")
                               : h.shown == Shown::Quantity
                                   ? FloatToStr(doublevalue(row.value(1))) + VarToStr(row.value(2)).trimmed()
                                   : QString();
            return Verdict::refused(QStringLiteral("材料分类") + masterrefs::quoted(name) + QStringLiteral("的材料")
                                        + masterrefs::quoted(VarToStr(row.value(0)).trimmed()) + QString::fromUtf8(h.told)
                                        + what + told,
                                    MsgKind::Error);
        }
        return true;
    };
    // The category's key is each read's one value.
    const QString ofcategory = QStringLiteral(" inner join mtrlist m on x.mid=m.fid where m.bid=?");
    // A line of a stock-in or a stock-out bill; recorded: what the bill's head has to say.
    const auto lines = [bid](bool stockin, const QString& recorded, const char* told) {
        return Hold{refsql::categorylines(stockin, bid, recorded), told, Shown::Bill};
    };
    const QString unposted = QStringLiteral("coalesce(h.brecorded,0)=0");
    const Hold stock{DbStatement(QStringLiteral("select m.mname,x.qty,m.munit from msrglist x") + ofcategory
                                     + QStringLiteral(" and (x.qty<>0 or x.cost<>0) order by m.fid"),
                                 {id}),
                     "尚有库存", Shown::Quantity};

    // The first thing that still has to go the old model's way: stock, what a batch has left,
    // a line of a stock-in or stock-out bill not yet posted.
    if (!modelkept)
        if (Verdict v = nothingheld({stock,
                                     {DbStatement(QStringLiteral("select m.mname,x.qty,m.munit from mrplist x") + ofcategory
                                                      + QStringLiteral(" and x.qty>0 order by x.fid"),
                                                  {id}),
                                      "的价格批次尚余", Shown::Quantity},
                                     lines(true, unposted, "在未记帐的入库单"), lines(false, unposted, "在未记帐的出库单")},
                                    QStringLiteral("，不能改变计价方式：已有的库存要按原计价方式发完，票据要先记帐或删除！"));
            !v)
            return v;

    // The kind decides whether a posting, or its reversal, moves the turnover records. The first
    // thing the books hold under the old kind: stock, a turnover record (of the open period or a
    // closed one), a line of a bill not yet posted, a line of a bill posted in the open period
    // (which may still be reversed).
    QString turnover;
    for (const char* table : {"cyldb", "cyldptlist", "cyldetaillist", "preCylDB", "precyldptlist", "precyldetaillist"})
        turnover += (turnover.isEmpty() ? QString() : QStringLiteral(" or "))
                    + QStringLiteral("exists (select 1 from %1 x where x.mid=m.fid)").arg(QLatin1String(table));   // sql-values: name
    const QString postedthisperiod =
        QStringLiteral("coalesce(h.brecorded,0)<>0 and h.pid=(select id from IDlist where IDname='pid')");
    if (kindkept)
        return true;
    return nothingheld({stock,
                        {DbStatement(QStringLiteral("select m.mname from mtrlist m where m.bid=? and (") + turnover
                                         + QStringLiteral(") order by m.fid"),
                                     {id}),
                         "尚有周转材料记录", Shown::Nothing},
                        lines(true, unposted, "在未记帐的入库单"), lines(false, unposted, "在未记帐的出库单"),
                        lines(true, postedthisperiod, "在本期已记帐的入库单"),
                        lines(false, postedthisperiod, "在本期已记帐的出库单")},
                       QStringLiteral("，不能改变材料种类：已有的库存、周转材料记录和本期已记帐的票据要按原种类处理，未记帐的票据要先记帐或删除！"));
}
