// What a bill's save checks and takes inside its own transaction, which waits for the write lock
// behind every other workstation's: the holds (mrplist.block) of the price batches a saved
// stock-out bill draws on, taken only where no other open bill draws on the batch and only while
// the batch has what the bill draws on it left, freed when no line of the bill draws on it any
// more, when the bill is deleted and when it is posted (a hold is a conditional update: the
// statement itself says whether the batch was free); that the return lines of a bill give back
// no more of a line than is left of it; and, in the save that deletes price batches, that no line
// of a bill names one of them.
#include "BillRefusal.h"
#include "DM.h"
#include "DataProcess.h"
#include "KeyConditions.h"
#include "PostingLookups.h"
#include "frmconst.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

QList<int> distinctsorted(QList<int> batches)
{
    std::sort(batches.begin(), batches.end());
    batches.erase(std::unique(batches.begin(), batches.end()), batches.end());
    batches.removeAll(0);
    return batches;
}

// The issue lines (d) of bills (m) other than the one whose key is the statement's next value, not
// yet posted, that draw on the batch rpid (the "?" of a value or a column of the outer
// statement): from and where of a subquery.
QString otheropenlines(const QString& rpid)
{
    return QStringLiteral(" from ebdetail d inner join ebmaster m on d.eid=m.fid where d.rpid=") + rpid   // sql-values: mark or column
           + QStringLiteral(" and d.qty>=0 and isnull(m.brecorded,0)=0 and d.eid<>?");
}

// Whether an issue line of another bill not yet posted draws on the batch: the batch's key and
// the bill's are the statement's next values.
QString otherbilldraws()
{
    return QStringLiteral("exists (select d.fid") + otheropenlines(QStringLiteral("?")) + QLatin1Char(')');
}

// The hold of batch rpid taken (block) or freed, unless another open bill draws on it.
DbStatement batchhold(bool block, int rpid, int eid)
{
    return DbStatement((block ? QStringLiteral("update mrplist set block=1 where fid=? and not ")
                              : QStringLiteral("update mrplist set block=0 where fid=? and not "))
                           + otherbilldraws(),
                       {Variant(rpid), Variant(rpid), Variant(eid)});
}

} // namespace

Verdict TrmtDM::holdbatches(int eid, const QList<int>& drawn, const QList<int>& held)
{
    const QList<int> taken = distinctsorted(drawn);
    QList<int> freed;
    for (int rpid : distinctsorted(held))
        if (!taken.contains(rpid))
            freed << rpid;
    const auto run = [this](const DbStatement& statement) {
        trace(statement);
        DbResult result;
        ExecuteStatement(ADOCon->Engine(), statement, result);
        return result.rowsAffected;
    };
    const Variant bill(eid);
    // Whether the batch has what the bill's issue lines draw on it, keeps money for what they
    // leave of it and none when they leave nothing; read under the save's write lock, with the
    // bill's rows as the save wrote them.
    // Only a batch just held for the bill is asked, and the hold is taken only where no other
    // open bill draws on it: what is left of the batch is all the bill's.
    // On a single-currency set the lines' purchase-currency amounts are their settlement ones.
    const QString purchase = systype == TSystype::overseas ? QStringLiteral("rdprice") : QStringLiteral("dprice");
    const auto covers = [&](const Variant& key) -> Verdict {
        const QString lines = QStringLiteral(" from ebdetail d where d.eid=? and d.rpid=a.fid and d.qty>=0)");
        const DbResult batch = fetch(
            DbStatement(QStringLiteral("select a.bnum,t.mname,a.qty,(select sum(d.qty)") + lines
                            + QStringLiteral(",a.dprice,a.rdprice,(select sum(d.dprice)") + lines
                            + QStringLiteral(",(select sum(d.") + purchase + u')' + lines
                            // The bill's first line on the batch, counted as the bill lists its lines.
                            + QStringLiteral(",(select count(*) from ebdetail x inner join mtrlist y on x.mid=y.fid "
                                             "where x.eid=? and x.fid<=(select min(d.fid)")
                            + lines
                            + QStringLiteral(") from mrplist a left outer join mtrlist t on a.mid=t.fid where a.fid=?"),
                        {bill, bill, bill, bill, bill, key}),
            1, false);
        if (batch.rows.isEmpty())
            return true;   // the hold has found it gone
        const DbRow& row = batch.rows[0];
        const double left = roundtodigits(6, doublevalue(row[2]));
        const double asked = roundtodigits(6, doublevalue(row[3]));
        // Quantities are compared at the precision they are kept with.
        if (roundtodigits(6, left - asked) < 0) {
            return Verdict::refused(QStringLiteral("材料“") + VarToStr(row[1]) + QStringLiteral("”价格批次“")
                                    + VarToStr(row[0]) + QStringLiteral("”尚余的数量(") + FloatToStr(left)
                                    + QStringLiteral(")不足本单出库量(") + FloatToStr(asked)
                                    + QStringLiteral(")，票据不能保存！"));
        }
        const std::array<double, 3> after{left - asked, doublevalue(row[4]) - doublevalue(row[6]),
                                          doublevalue(row[5]) - doublevalue(row[7])};
        const int side = strandedbatch(after, {asked, doublevalue(row[6]), doublevalue(row[7])});
        if (side == 0)
            return true;
        return refusestranded(std::max(intvalue(row[8]), 1) - 1, VarToStr(row[1]), VarToStr(row[0]), after, side, false);
    };
    // A statement that fails raises its error to the unit of work, which gives the engine's reason.
    OpenindicatinnDB(dbname);
    for (int rpid : taken) {
        // Taken unless another open bill draws on it; a mark that no open bill explains (a
        // bill deleted or posted meanwhile, this bill's own hold) does not stand in the way.
        // A batch taken must still hold what the bill draws on it.
        const Variant key(rpid);
        if (run(batchhold(true, rpid, eid)) > 0) {
            if (Verdict v = covers(key); !v)
                return v;
            continue;
        }
        const DbResult batch = fetch(DbStatement(QStringLiteral("select a.bnum,t.mname,(select max(m.billnum)")
                                                     + otheropenlines(QStringLiteral("a.fid"))
                                                     + QStringLiteral(") from mrplist a left outer join mtrlist t on "
                                                                      "a.mid=t.fid where a.fid=?"),
                                                 {bill, key}),
                                     1, false);
        if (batch.rows.isEmpty())
            return Verdict::refused(QStringLiteral("找不到明细行对应的价格批次，票据不能保存！"));
        const QString holder = VarToStr(batch.rows[0][2]);
        return Verdict::refused(QStringLiteral("材料“") + VarToStr(batch.rows[0][1]) + QStringLiteral("”价格批次“")
                                + VarToStr(batch.rows[0][0]) + QStringLiteral("”已被")
                                + (holder.isEmpty() ? QStringLiteral("其他票据")
                                                    : QStringLiteral("票据“") + holder + QStringLiteral("”"))
                                + QStringLiteral("选用，请删除这一行后重新选择！"));
    }
    for (int rpid : std::as_const(freed))
        run(batchhold(false, rpid, eid));
    return true;
}

Verdict TrmtDM::batchesunused(const QList<int>& batches)
{
    const QList<int> keys = distinctsorted(batches);
    if (keys.isEmpty())
        return true;
    const Variant list = keysvalue(keys);
    // The batches are locked, where they still exist, until the deletion ends: a bill's save
    // that would draw on one waits for it, and then finds it gone.
    const DbResult stored =
        fetch(DbStatement(QStringLiteral("select a.fid,a.bnum,(select t.mname from mtrlist t where t.fid=a.mid) from mrplist a "
                                         "with(xlock) where a.fid in (?) order by a.fid"),
                          {list}),
              0, false);
    // The lines that name a batch, by the batch: the stock-out lines that draw on it (a bill not
    // yet posted first: its audit draws on the batch; a posted one gives back to it when it is
    // reversed or returned), the stock-in line and the stock-out line that made it (their
    // reversal and returns take back from it).
    const struct {
        const char* sql;   // batch key and the bill's number, for the batches of the key list bound to its "?"
        const char* told;
    } namers[] = {
        {"select d.rpid,m.billnum from ebdetail d inner join ebmaster m on d.eid=m.fid where d.rpid in (?) "
         "order by d.rpid,coalesce(m.brecorded,0),m.billnum",
         "已用于出库单"},
        {"select a.fid,m.billnum from mrplist a inner join ibdetail d on a.iid=d.fid inner join ibmaster m on "
         "d.iid=m.fid where a.fid in (?) order by a.fid",
         "来自入库单"},
        {"select a.fid,m.billnum from mrplist a inner join ebdetail d on a.eid=d.fid inner join ebmaster m on "
         "d.eid=m.fid where a.fid in (?) order by a.fid",
         "来自出库单"},
    };
    std::vector<QMap<int, QString>> named;
    for (const auto& n : namers) {
        QMap<int, QString> bills;
        for (const DbRow& row : fetch(DbStatement(QString::fromLatin1(n.sql), {list}), 0, false).rows)
            if (!bills.contains(intvalue(row[0])))
                bills.insert(intvalue(row[0]), VarToStr(row[1]).trimmed());
        named.push_back(bills);
    }
    for (const DbRow& batch : stored.rows) {
        const int key = intvalue(batch[0]);
        for (size_t i = 0; i < named.size(); ++i) {
            if (!named[i].contains(key))
                continue;
            return Verdict::refused(QStringLiteral("材料“") + VarToStr(batch[2]).trimmed() + QStringLiteral("”价格批次“")
                                        + VarToStr(batch[1]).trimmed() + QStringLiteral("”")
                                        + QString::fromUtf8(namers[i].told) + QStringLiteral("“") + named[i].value(key)
                                        + QStringLiteral("”，不能删除！"),
                                    MsgKind::Error);
        }
    }
    return true;
}

namespace {

// The columns of a price batch that follow from the bills that made and drew it, with what the
// batch dialog calls them (settlement names of an overseas account set after a bar).
struct Figure {
    const char* field;
    const char* name;
};
const Figure kFigures[] = {
    {"qty", "数量"},         {"sprice", "单价|结算单价"}, {"dprice", "金额|结算金额"}, {"rsprice", "采购单价"},
    {"rdprice", "采购金额"}, {"orgqty", "入库数量"},      {"orgdprice", "入库金额"},  {"orgrdprice", "入库采购金额"},
    {"mid", "材料"},         {"iid", "来源入库单"},       {"eid", "来源出库单"},
};
// The quantity and the amounts: what the batches add up to against the stock.
const char* const kHeld[] = {"qty", "dprice", "rdprice"};

QString figurename(const Figure& f)
{
    const QStringList names = QString::fromUtf8(f.name).split(u'|');
    return systype == TSystype::overseas ? names.last() : names.first();
}

// A number as a batch keeps it: four decimals, Null as 0.
double kept(const Variant& v)
{
    return roundtodigits(4, doublevalue(v));
}

const QString kCorrect = QStringLiteral("请通过入库单或退库单调整库存！");

} // namespace

Verdict TrmtDM::batchesfollowbills(const TDataPacket& delta)
{
    if (delta.IsNull())
        return true;
    TClientDataSet rows;
    rows.SetData(delta);
    TField* key = rows.FindField(QStringLiteral("fid"));
    if (!key)
        return true;
    // The batches as stored, locked until the save ends: the rows changed (their key is on the
    // row of old values before) and those deleted.
    QList<int> keys;
    for (rows.First(); !rows.Eof(); rows.Next())
        if (rows.UpdateStatus() == usUnmodified || rows.UpdateStatus() == usDeleted)
            keys << key->AsInteger();
    QString columns;
    for (const Figure& f : kFigures)
        columns += QStringLiteral(",a.") + QString::fromLatin1(f.field);
    QMap<int, DbRow> stored;
    if (!distinctsorted(keys).isEmpty())
        for (const DbRow& row :
             fetch(DbStatement(QStringLiteral("select a.fid,a.bnum,(select t.mname from mtrlist t where t.fid=a.mid)") + columns
                               + QStringLiteral(" from mrplist a with(xlock) where "))
                       + keysin(QStringLiteral("a.fid"), distinctsorted(keys)) + DbStatement(QStringLiteral(" order by a.fid")),
                   0, false)
                 .rows)
            stored.insert(intvalue(row[0]), row);
    const auto storedvalue = [](const DbRow& row, const char* field) {
        for (size_t i = 0; i < std::size(kFigures); ++i)
            if (qstrcmp(kFigures[i].field, field) == 0)
                return row[qsizetype(i) + 3];
        return Variant();
    };
    const auto batch = [](const QString& mname, const QString& bnum) {
        return QStringLiteral("材料“") + mname.trimmed() + QStringLiteral("”价格批次“") + bnum.trimmed()
               + QStringLiteral("”");
    };
    const auto refuse = [](const QString& text) { return Verdict::refused(text, MsgKind::Error); };
    int modified = 0;   // the key of the row of old values before a modified row
    for (rows.First(); !rows.Eof(); rows.Next()) {
        switch (rows.UpdateStatus()) {
        case usUnmodified:
            modified = key->AsInteger();
            break;
        case usModified: {
            // A value the change log carries is written; one that differs from the batch as
            // stored changes it.
            const auto at = stored.constFind(modified);
            if (at == stored.constEnd())
                break;   // gone meanwhile: nothing is written to it
            QStringList changed;
            for (const Figure& f : kFigures) {
                const TField* field = rows.FindField(QString::fromLatin1(f.field));
                if (field && !field->IsNull() && kept(field->Value()) != kept(storedvalue(*at, f.field)))
                    changed << figurename(f);
            }
            if (!changed.isEmpty())
                return refuse(batch(VarToStr((*at)[2]), VarToStr((*at)[1])) + QStringLiteral("的")
                              + changed.join(QStringLiteral("、"))
                              + QStringLiteral("由生成和领用它的票据决定，不能在这里修改：") + kCorrect);
            break;
        }
        case usInserted: {
            bool holds = false;
            for (const Figure& f : kFigures)
                if (const TField* field = rows.FindField(QString::fromLatin1(f.field));
                    field && qstrcmp(f.field, "mid") != 0 && kept(field->Value()) != 0)
                    holds = true;
            if (!holds)
                break;
            const TField* mid = rows.FindField(QStringLiteral("mid"));
            const TField* bnum = rows.FindField(QStringLiteral("bnum"));
            return refuse(QStringLiteral("新增的") + batch(materialname(mid ? mid->AsInteger() : 0), bnum ? bnum->AsString() : QString())
                          + QStringLiteral("带有数量、金额或来源票据：价格批次只由票据生成，各批次合计要与库存相符，")
                          + kCorrect);
        }
        case usDeleted: {
            const auto at = stored.constFind(key->AsInteger());
            if (at == stored.constEnd())
                break;
            QStringList held;
            bool holds = false;
            for (const Figure& f : kFigures) {
                if (std::find_if(std::begin(kHeld), std::end(kHeld), [&f](const char* h) { return qstrcmp(h, f.field) == 0; })
                    == std::end(kHeld))
                    continue;
                const double v = kept(storedvalue(*at, f.field));
                holds = holds || v != 0;
                // The quantity always, an amount where there is one.
                if (v != 0 || qstrcmp(f.field, "qty") == 0)
                    held << figurename(f) + u'(' + FloatToStr(v) + u')';
            }
            if (!holds)
                break;
            return refuse(batch(VarToStr((*at)[2]), VarToStr((*at)[1])) + QStringLiteral("尚余")
                          + held.join(QStringLiteral("、")) + QStringLiteral("，删除后各批次合计与库存不符：")
                          + kCorrect);
        }
        }
    }
    return true;
}

int TrmtDM::strandedbatch(const std::array<double, 3>& left, const std::array<double, 3>& drawn)
{
    // Kept with four decimals, as the batch holds them: a difference the books do not keep (a
    // float's last bits) is none.
    const double qty = roundtodigits(4, left[0]);
    if (qty == 0) {
        // The lines take the last of the quantity: no money stays behind. On a single-currency set
        // the purchase-currency amounts follow the settlement ones, which alone the clerk types.
        if (roundtodigits(4, drawn[0]) == 0)
            return 0;
        const int sides = systype == TSystype::overseas ? 2 : 1;
        for (int side = 1; side <= sides; ++side)
            if (roundtodigits(4, left[side]) != 0)
                return -side;
        return 0;
    }
    const double sign = qty > 0 ? 1.0 : -1.0;
    for (int side = 1; side <= 2; ++side)
        if (roundtodigits(4, left[side]) * sign <= 0 && roundtodigits(4, drawn[side]) * sign > 0)
            return side;
    return 0;
}

Verdict TrmtDM::refusestranded(qsizetype n, const QString& mname, const QString& bnum, const std::array<double, 3>& left,
                            int side, bool posting)
{
    // Named as the bill's grid names the amount: a single-currency bill shows one.
    const bool overseas = systype == TSystype::overseas;
    const int which = std::abs(side);
    const QString amount = !overseas  ? QStringLiteral("复价")
                         : which == 1 ? QStringLiteral("结算币种复价")
                                      : QStringLiteral("采购币种复价");
    const QString fault =
        side > 0 ? QStringLiteral("出库后，价格批次“%1”尚余数量(%2)，%3却只剩(%4)：有数量的批次不能没有金额，"
                                  "请按出库数量填写本行的%3，或将该批次余下的数量一并出库，")
                       .arg(bnum.trimmed(), FloatToStr(roundtodigits(4, left[0])), amount,
                            FloatToStr(roundtodigits(4, left[which])))
                 : QStringLiteral("出库后，价格批次“%1”数量为0，%2却还剩(%3)：没有数量的批次不能留有金额，"
                                  "出库该批次全部数量时本行的%2就是该批次余下的金额，")
                       .arg(bnum.trimmed(), amount, FloatToStr(roundtodigits(4, left[which])));
    return Verdict::refused(linerefusal(n, mname.trimmed(), fault, posting ? BillStep::audit : BillStep::save),
                            MsgKind::Error);
}

QList<DbStatement> TrmtDM::freebatches(int eid, const QList<int>& batches)
{
    QList<DbStatement> statements;
    for (int rpid : distinctsorted(batches))
        statements << batchhold(false, rpid, eid);
    return statements;
}

bool TrmtDM::freebillbatches(const QString& detailtable, int eid)
{
    const Variant id = sqlvalue(Variant(eid));
    return execwrite(PostingVerb::Update, QStringLiteral("mrplist"),
                     DbStatement(QStringLiteral("update mrplist set block=0 where fid in (select rpid from ") + detailtable
                                     + QStringLiteral(" where eid=? and qty>=0) and not exists (select d.fid")
                                     + otheropenlines(QStringLiteral("mrplist.fid")) + QLatin1Char(')'),
                                 {id, id}));
}

Verdict TrmtDM::returnsfit(bool stockin, int billid)
{
    // The lines the bill's return lines name, with what is left of each now that the bill's
    // rows are written: less than nothing means more comes back than went out.
    const Variant id(billid);
    const QString table = stockin ? QStringLiteral("ibdetail") : QStringLiteral("ebdetail");
    const QString names = stockin ? QStringLiteral("idid") : QStringLiteral("edid");
    const QString bill = stockin ? QStringLiteral("iid") : QStringLiteral("eid");
    // A statement that fails raises its error to the unit of work, which gives the engine's reason.
    const DbResult lines =
        fetch(DbStatement(QStringLiteral("select m.mname,") + returnableqty(stockin) + QStringLiteral(",(select sum(r.qty) from ")
                              + table + QStringLiteral(" r where r.") + names + QStringLiteral("=c.fid and r.") + bill
                              + QStringLiteral("=?) from ") + table
                              + QStringLiteral(" c left outer join mtrlist m on c.mid=m.fid where c.fid in (select ") + names
                              + QStringLiteral(" from ") + table + QStringLiteral(" where ") + bill
                              + QStringLiteral("=?) order by c.fid"),
                          {id, id}),
              0, false);
    for (const DbRow& row : lines.rows) {
        const double left = doublevalue(row[1]);
        // Quantities are compared at the precision they are kept with.
        if (roundtodigits(6, left) >= 0)
            continue;
        return Verdict::refused(QStringLiteral("材料“") + VarToStr(row[0]) + QStringLiteral("”退回的数量(")
                                + FloatToStr(roundtodigits(6, -doublevalue(row[2])))
                                + QStringLiteral(")超过原单尚未退回的数量(")
                                + FloatToStr(roundtodigits(6, left - doublevalue(row[2])))
                                + QStringLiteral(")，票据不能保存！"));
    }
    return true;
}
