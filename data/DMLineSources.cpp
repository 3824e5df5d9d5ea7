// What a bill's lines draw on, checked at its save and again at its audit from the tables alone:
// the rows a line names by key are read and their material compared with the line's own. A line
// whose batch or returned line belongs to another material would move that material's batch while
// the ledger and the stock of the line's material moved instead; the books of both would lie.
// - a stock-out line's price batch (rpid) is a batch of the line's material;
// - a return line's original (idid, edid) is a line of the same material on a bill of the same
//   kind that gives nothing back itself: a bill not marked as a return, the line a positive one;
// - a stock-out return line puts back into the batch its original drew on.
// A batch or line that does not exist is left to the checks that look for it (the posting's own).
#include "DM.h"
#include "DataProcess.h"
#include "PostingLine.h"
#include "platform/rtl/Format.h"

#include <algorithm>

namespace {

// The lines of bill id in the order a posting reads them (those whose material exists), each with
// what it names: its batch (stock-out) and its original, with their materials.
DbStatement linesourcesquery(bool stockin, int billid)
{
    if (stockin)
        return DbStatement(QStringLiteral("select m.mname,d.mid,0,null,null,null,d.idid,o.mid,om.mname,o.qty,oh.breverse,oh.billnum,"
                              "0,0,null "
                              "from ibdetail d inner join mtrlist m on d.mid=m.fid "
                              "left outer join ibdetail o on d.idid>0 and o.Fid=d.idid "
                              "left outer join mtrlist om on o.mid=om.fid "
                              "left outer join ibmaster oh on o.iid=oh.fid where d.iid=? order by d.Fid"),
                           {Variant(billid)});
    return DbStatement(QStringLiteral("select m.mname,d.mid,d.rpid,a.mid,a.bnum,am.mname,d.edid,o.mid,om.mname,o.qty,oh.breverse,"
                          "oh.billnum,coalesce(d.rpid,0),coalesce(o.rpid,0),ob.bnum from ebdetail d "
                          "inner join mtrlist m on d.mid=m.fid "
                          "left outer join mrplist a on d.rpid>0 and a.fid=d.rpid "
                          "left outer join mtrlist am on a.mid=am.fid "
                          "left outer join ebdetail o on d.edid>0 and o.fid=d.edid "
                          "left outer join mtrlist om on o.mid=om.fid "
                          "left outer join ebmaster oh on o.eid=oh.fid "
                          "left outer join mrplist ob on o.rpid>0 and ob.fid=o.rpid where d.eid=? order by d.fid"),
                       {Variant(billid)});
}

QString otherbatch(const QString& bnum, const QString& mname)
{
    return QStringLiteral("所取的价格批次“%1”是材料“%2”的批次：一行只能取本材料的价格批次，").arg(bnum.trimmed(), mname);
}

QString otheroriginal(const QString& mname)
{
    return QStringLiteral("退回的原单行是材料“%1”的行：退回的行只能退回同一材料的行，").arg(mname);
}

} // namespace

Verdict TrmtDM::linesourcesheld(bool stockin, const PostingHead& head, const PostingLines& lines)
{
    // A bill with return lines is checked as stored: what their originals are is read there.
    const bool returning =
        head.returns || std::any_of(lines.begin(), lines.end(), [](const PostingLine& l) { return l.idid > 0; });
    if (returning)
        return linesourcesheld(stockin, head.fid, BillStep::audit);
    // Otherwise the materials of the batches the lines draw on came with the lines.
    for (size_t n = 0; n < lines.size(); ++n) {
        const PostingLine& l = lines[n];
        if (l.sourcemid == 0 || l.sourcemid == l.mid)
            continue;
        const QString fault = stockin ? otheroriginal(materialname(l.sourcemid))
                                      : otherbatch(batchnames(l.rpid).first, materialname(l.sourcemid));
        return Verdict::refused(linerefusal(qsizetype(n), materialname(l.mid), fault, BillStep::audit), MsgKind::Error);
    }
    return true;
}

Verdict TrmtDM::linesourcesheld(bool stockin, int billid, BillStep step)
{
    const DbResult r = fetch(linesourcesquery(stockin, billid), 0, false);
    const QString returnmark = stockin ? QStringLiteral("冲帐或退货") : QStringLiteral("退库或冲帐");
    for (qsizetype n = 0; n < r.rows.size(); ++n) {
        const DbRow& row = r.rows[n];
        const int mid = intvalue(row[1]);
        QString fault;
        if (!row[3].IsEmptyOrNull() && intvalue(row[3]) != mid) {
            fault = otherbatch(VarToStr(row[4]), VarToStr(row[5]));
        } else if (!row[7].IsEmptyOrNull() && intvalue(row[7]) != mid) {
            fault = otheroriginal(VarToStr(row[8]));
        } else if (!row[7].IsEmptyOrNull()
                   && ((!row[10].IsEmptyOrNull() && row[10].ToBool()) || doublevalue(row[9]) <= 0)) {
            fault = QStringLiteral("退回的原单行是票据“%1”的退回行：退回的行只能退回未标明“%2”的票据的行，")
                        .arg(VarToStr(row[11]).trimmed(), returnmark);
        } else if (!stockin && !row[7].IsEmptyOrNull() && intvalue(row[12]) != intvalue(row[13])) {
            // A stock-out return puts back into the batch its original drew on.
            fault = QStringLiteral("退回的原单行取自%1，本行却退回%2：退回的行只能退回原单行所取的价格批次，")
                        .arg(intvalue(row[13]) > 0 ? QStringLiteral("价格批次“%1”").arg(VarToStr(row[14]).trimmed())
                                                   : QStringLiteral("它自己的价格批次"),
                             intvalue(row[12]) > 0 ? QStringLiteral("价格批次“%1”").arg(VarToStr(row[4]).trimmed())
                                                   : QStringLiteral("本行自己的价格批次"));
        }
        if (!fault.isEmpty())
            return Verdict::refused(linerefusal(n, VarToStr(row[0]), fault, step), MsgKind::Error);
    }
    return true;
}
