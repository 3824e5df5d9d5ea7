// Auditing (posting) and un-auditing (reversal) of stock-out bills, line by line through the
// ledger primitives, inside the transaction of runbillposting.
#include "DM.h"
#include "PostingLine.h"
#include "PostingLookups.h"
#include "StockSql.h"
#include "frmconst.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/MessageSink.h"

#include <map>

namespace {

struct ExLine {
    int mid, fid, cid, cfid, supid, rpid;
    double qty, rsprice, rdprice, sprice, dprice;
    QString remark;
};

ExLine readline(const PostingLine& f)
{
    ExLine l;
    l.mid = f.mid;
    l.fid = f.fid;
    l.cid = f.cid;
    l.cfid = f.cfid;
    l.supid = f.supid;
    l.rpid = f.rpid;
    l.qty = f.qty;
    l.rsprice = f.rsprice;
    l.rdprice = f.rdprice;
    l.sprice = f.sprice;
    l.dprice = f.dprice;
    l.remark = f.remark;
    return l;
}

} // namespace

Verdict TrmtDM::doexbillrecord(const PostingHead& h, const PostingLines& stored)
{
    // On a single-currency set the lines post their settlement figures as their purchase-currency
    // ones too, and are stored so, for the reversal to give back what the posting took.
    const PostingLines lines = followingpurchase(stored);
    if (Verdict v = billpostable(h, true, false); !v)
        return v;
    if (Verdict v = billrulesheld(false, h, lines); !v)
        return v;
    if (Verdict v = quantitiessigned(false, h, lines); !v)
        return v;
    if (Verdict v = settlementamountsheld(false, h, lines, true); !v)
        return v;
    if (Verdict v = linesourcesheld(false, h, lines); !v)
        return v;
    const QString mid = QStringLiteral("mid");
    // The batches the lines draw on hold what they take and keep money for what is left of them.
    if (Verdict v = stockcovers(lines, false, true, h.bcylm ? 0 : h.dptid); !v)
        return v;
    if (Verdict v = batchesleftpriced(lines); !v)
        return v;
    if (Verdict v = issuesatbatchprice(lines); !v)
        return v;
    if (h.returns)
        if (Verdict v = returnsshared(false, h.fid, true); !v)
            return v;
    for (const DbStatement& statement : purchasefollowing(false, h.fid))
        if (!execwrite(PostingVerb::Update, QStringLiteral("ebdetail"), statement))
            return false;
    for (const PostingLine& line : lines) {
        const ExLine l = readline(line);
        const int model = line.model;
        const bool turnover = line.turnover;
        if (!exaddimexsrglist(h.pid, l.fid, l.mid, h.billnum, h.bdate, QStringLiteral("出库"), h.counterpart, l.qty,
                              l.sprice, l.dprice, l.remark))
            return false;
        // The price step comes before the stock step: the average is taken from the stock
        // that still holds the line.
        if (model == 0 || model == 2) {
            Verdict ok;
            bool posted = false;   // the line was posted before: its batch exists
            stocksql::Batch b{};
            if (l.rpid == 0)
                b = stocksql::readbatch(*this, QStringLiteral("eid"), l.fid, &posted);
            if (l.rpid != 0) {
                ok = batchexists(QStringLiteral("fid"), l.rpid);
                if (ok)
                    ok = expricelist(l.rpid, l.qty, l.rdprice, l.dprice);
            } else if (posted) {
                ok = updatepricelistbyeid_1(l.fid, b.qty - l.qty, b.rdprice - l.rdprice, b.dprice - l.dprice);
            } else {
                ok = addpricelist(h.pid, l.mid, h.billnum, h.bdate, 0, l.fid, -l.qty, l.rsprice, -l.rdprice, l.sprice,
                                  -l.dprice, l.cid, l.cfid, l.supid, l.remark);
            }
            if (!ok)
                return ok;
        } else if (model == 1) {
            const bool ok = countrowswhere(QStringLiteral("maplist"), mid, l.mid) != 0
                              ? updateavgprice(l.mid, -l.qty, -l.dprice)
                              : addnewavgprice(l.mid, l.sprice);
            if (!ok)
                return false;
        }
        const bool ok = countrowswhere(QStringLiteral("msrglist"), mid, l.mid) != 0
                          ? exaddstorage(l.mid, l.qty, l.dprice)
                          : addnewstorage(l.mid, -l.qty, -l.dprice);
        if (!ok)
            return false;
        if (turnover) {
            // A material issued before it was ever received gets its turnover row here, so
            // the totals and the per-department rows move together.
            if (countrowswhere(QStringLiteral("cyldb"), mid, l.mid) == 0 && !addnewcycledatabase(l.mid, 0, 0))
                return false;
            if (h.bcylm) {
                if (!bcylmexcycledatabase(l.mid, l.qty, l.dprice))
                    return false;
            } else {
                if (!excycledatabase(l.mid, l.qty, l.dprice))
                    return false;
                const bool dpt = countrowswheretwo(QStringLiteral("cyldptlist"), mid, QStringLiteral("dptid"), l.mid,
                                                   h.dptid) != 0
                                   ? excycledptlist(h.dptid, l.mid, l.qty, l.dprice)
                                   : addnewcycledptlist(h.dptid, l.mid, l.qty, l.dprice);
                if (!dpt || !exaddnewcycledetaillist(h.pid, l.fid, l.mid, h.dptid, h.bdate, l.qty, l.dprice, l.remark))
                    return false;
            }
        }
    }
    return setbillaudited(QStringLiteral("ebmaster"), h.fid, true, username);
}

Verdict TrmtDM::doexbillreverse(const PostingHead& h, const PostingLines& lines)
{
    if (Verdict v = billpostable(h, false, false); !v)
        return v;
    if (Verdict v = originalskept(false, h.fid, false); !v)
        return v;
    if (Verdict v = stockcovers(lines, false, false, h.bcylm ? 0 : h.dptid); !v)
        return v;
    for (const PostingLine& line : lines) {
        const ExLine l = readline(line);
        const int model = line.model;
        const bool turnover = line.turnover;
        if (!exaddimexsrglist(h.pid, l.fid, l.mid, h.billnum, h.bdate, QStringLiteral("取消出库"), h.counterpart,
                              -l.qty, l.sprice, -l.dprice, l.remark))
            return false;
        if (!imaddstorage(l.mid, l.qty, l.dprice))
            return false;
        if (model == 0 || model == 2) {
            Verdict ok;
            if (l.rpid != 0) {
                ok = batchexists(QStringLiteral("fid"), l.rpid);
                if (ok)
                    ok = expricelist(l.rpid, -l.qty, -l.rdprice, -l.dprice);
            } else {
                bool found = false;
                const stocksql::Batch b = stocksql::readbatch(*this, QStringLiteral("eid"), l.fid, &found);
                ok = batchfound(found);
                if (ok)
                    ok = updatepricelistbyeid_1(l.fid, b.qty + l.qty, b.rdprice + l.rdprice, b.dprice + l.dprice);
            }
            if (!ok)
                return ok;
        } else if (model == 1) {
            // After the stock step: the average of the stock the reversal restores, stored now
            // (a stock the posting emptied has its price again before any further posting).
            if (!updateavgprice(l.mid, 0, 0))
                return false;
        }
        if (turnover) {
            if (h.bcylm) {
                if (!bcylmreverseexcycledb(l.mid, l.qty, l.dprice))
                    return false;
            } else if (!reverseexcycledb(l.mid, l.qty, l.dprice)
                       || !reverseexcycledptlist(h.dptid, l.mid, l.qty, l.dprice)
                       || !reverseexcycledetaillist(l.fid)) {
                return false;
            }
        }
    }
    return setbillaudited(QStringLiteral("ebmaster"), h.fid, false, QString());
}
