// What a bill's save, deletion, audit and reversal refuse before they change the books, each read
// inside the operation's own transaction from the bill as it is stored there:
// - only return bills carry lines that give back (a quantity of 0 or less);
// - a line that a return line of another bill gives back stays as long as that return does;
// - a stock-out bill leaves no price batch with a quantity but no money.
#include "DM.h"
#include "DataProcess.h"
#include "PostingLine.h"
#include "StockSql.h"
#include "frmconst.h"
#include "platform/rtl/Format.h"

#include <map>

namespace {

// The tables of a bill kind: head, lines, the lines' bill column and the column by which a return
// line names the line it gives back.
struct BillTables {
    QString head, lines, bill, returned;
};

BillTables billtables(bool stockin)
{
    if (stockin)
        return {QStringLiteral("ibmaster"), QStringLiteral("ibdetail"), QStringLiteral("iid"), QStringLiteral("idid")};
    return {QStringLiteral("ebmaster"), QStringLiteral("ebdetail"), QStringLiteral("eid"), QStringLiteral("edid")};
}

} // namespace

QString TrmtDM::materialname(int mid)
{
    return VarToStr(fetch(DbStatement(QStringLiteral("select mname from mtrlist where fid=?"), {Variant(mid)}), 1, false)
                        .rows.value(0)
                        .value(0));
}

std::pair<QString, QString> TrmtDM::batchnames(int fid)
{
    const DbResult named = fetch(DbStatement(QStringLiteral("select a.bnum,t.mname from mrplist a left outer join mtrlist t on "
                                                            "a.mid=t.fid where a.fid=?"),
                                             {Variant(fid)}),
                                 1, false);
    return {VarToStr(named.rows.value(0).value(0)), VarToStr(named.rows.value(0).value(1))};
}

Verdict TrmtDM::quantitiessigned(bool stockin, int billid)
{
    const BillTables t = billtables(stockin);
    // A return bill gives back with its lines; a stock-out bill for a temporary return does too.
    const QString returnbill = stockin ? QStringLiteral("coalesce(h.breverse,0)")
                                       : QStringLiteral("coalesce(h.breverse,0)+coalesce(h.breb,0)");
    // The lines a posting posts (those whose material exists), in the bill's order. A failing
    // read is raised to the save, which then rolls back.
    const DbResult r = fetch(DbStatement(QStringLiteral("select ") + returnbill + QStringLiteral(",m.mname,coalesce(d.qty,0) from ")
                                             + t.lines + QStringLiteral(" d inner join ") + t.head + QStringLiteral(" h on d.")
                                             + t.bill + QStringLiteral("=h.fid inner join mtrlist m on d.mid=m.fid where d.")
                                             + t.bill + QStringLiteral("=? order by d.fid"),
                                         {Variant(billid)}),
                             0, false);
    for (qsizetype n = 0; n < r.rows.size(); ++n) {
        const DbRow& row = r.rows[n];
        if (intvalue(row[0]) != 0)
            return true;
        if (doublevalue(row[2]) <= 0) {
            return refuseline(stockin, n, VarToStr(row[1]), doublevalue(row[2]), false);
        }
    }
    return true;
}

Verdict TrmtDM::quantitiessigned(bool stockin, const PostingHead& head, const PostingLines& lines)
{
    if (head.returns)
        return true;
    for (size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].qty > 0)
            continue;
        return refuseline(stockin, qsizetype(n), materialname(lines[n].mid), lines[n].qty, true);
    }
    return true;
}

Verdict TrmtDM::refuseline(bool stockin, qsizetype n, const QString& mname, double qty, bool posting)
{
    return Verdict::refused(QStringLiteral("第%1行材料“%2”的数量(%3)不大于0：只有标明“%4”的票据才能有这样的行，")
                                    .arg(n + 1)
                                    .arg(mname, FloatToStr(qty), stockin ? QStringLiteral("冲帐或退货") : QStringLiteral("退库或冲帐"))
                                + (posting ? QStringLiteral("票据不能记帐！") : QStringLiteral("票据不能保存！")),
                            MsgKind::Error);
}

DbStatement stocksql::originalsquery(bool stockin, int billid, bool deleting)
{
    const BillTables t = billtables(stockin);
    // The first bill other than this one whose return lines give back one of its lines; a
    // reversal minds only posted ones, which have put the quantities back already. Asked line by
    // line of this bill: the return lines that name the line, found by their index, each with
    // its bill's mark read by the bill's key, then the least of those bills. The bill is read
    // in a subquery of its own rather than joined: no planner can turn it into a join over
    // every bill, whatever its statistics say, so the plan is the same on every sample and the
    // cost follows the bill however many bills the books hold. The return lines are asked for
    // as lines that name another (not 0), which the index of the return lines alone holds: few
    // as they are, a planner that counts them from a sample looks there, and never walks the
    // lines in the order of their bills for the least bill of a line that no return names.
    // The 0 is part of the statement's text, not a value: SQLite would weigh the return lines'
    // index against a value given apart and prepare the statement anew every time it runs.
    const Variant id(billid);
    return DbStatement(QStringLiteral("select r.billnum,coalesce(r.brecorded,0) from %1 r where r.fid=(select min(x.b) "
                                      "from (select (select min(c.%3) from %2 c where c.%4=d.fid and 0<>c.%4 and c.%3<>? "
                                      "and (select %5 from %1 h where h.fid=c.%3)=1) as b from %2 d where d.%3=?) x)")
                           .arg(t.head, t.lines, t.bill, t.returned, deleting ? QStringLiteral("1") : QStringLiteral("h.brecorded")),
                       {id, id});
}

Verdict TrmtDM::originalskept(bool stockin, int billid, bool deleting)
{
    // At most one row (a bill by its key): no row limit, which would have the engine rewrite
    // the statement each time instead of running it as it ran it last.
    const DbResult r = fetch(stocksql::originalsquery(stockin, billid, deleting), 0, false);
    if (r.rows.isEmpty())
        return true;
    const QString bill = QStringLiteral("票据“") + VarToStr(r.rows[0][0]) + QStringLiteral("”");
    QString told = QStringLiteral("本单的材料已由") + bill + QStringLiteral("退回：请先");
    if (!deleting)
        told += QStringLiteral("反记帐") + bill + QStringLiteral("，本单不能反记帐！");
    else if (intvalue(r.rows[0][1]) != 0)
        told += QStringLiteral("反记帐") + bill + QStringLiteral("并从中删去退回本单的材料行，本单不能删除！");
    else
        told += QStringLiteral("从") + bill + QStringLiteral("中删去退回本单的材料行，本单不能删除！");
    return Verdict::refused(told, MsgKind::Error);
}

Verdict TrmtDM::batchesleftpriced(const PostingLines& lines)
{
    // What the lines take from each batch they draw on, with the first line that draws on it.
    struct Drawn {
        qsizetype line = 0;
        double qty = 0, dprice = 0, rdprice = 0;
    };
    std::map<int, Drawn> batches;
    for (size_t n = 0; n < lines.size(); ++n) {
        const PostingLine& l = lines[n];
        if (l.rpid == 0 || (l.model != 0 && l.model != 2))
            continue;
        Drawn& d = batches.try_emplace(l.rpid, Drawn{qsizetype(n)}).first->second;
        d.qty += l.qty;
        d.dprice += l.dprice;
        d.rdprice += l.rdprice;
    }
    for (const auto& [rpid, d] : batches) {
        bool found = false;
        const stocksql::Batch b = stocksql::readbatch(*this, QStringLiteral("fid"), rpid, &found);
        if (!found)
            continue;   // the posting refuses a batch it cannot find
        const std::array<double, 3> left{b.qty - d.qty, b.dprice - d.dprice, b.rdprice - d.rdprice};
        const int side = strandedbatch(left, {d.qty, d.dprice, d.rdprice});
        if (side == 0)
            continue;
        const auto [bnum, mname] = batchnames(rpid);
        return refusestranded(d.line, mname, bnum, left, side, true);
    }
    return true;
}
