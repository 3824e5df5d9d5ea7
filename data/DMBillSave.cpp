// The save of a bill: the one place that writes what a clerk changed on a stock-in, stock-out or
// return bill, and the list of every rule that save keeps. The form hands over the bill as it
// loaded it and its change logs; the data module reads the columns of the bill's two tables once
// and runs, in one transaction of its own:
//   before anything is read
//   - its head's change log sets no column its posting writes (postingcolumnset, below);
//   before the rows are written
//   - its change logs name rows of this bill alone; it is new only while no head row carries its
//     key; stored, it is the one the form loaded, still there and not posted; and the materials
//     its changed lines name are still there (billasloaded, DMSaveGuards.cpp);
//   - its head names its source and number (stock-in), its unit, project and number (stock-out)
//     (billheadfilled, below);
//   as the rows are written
//   - every value fits its column: a text no longer than the column, a number within its digits
//     (columns fit: TDeltaSqlBuilder::Unfit, row by row in the writer, DMPaging.cpp);
//   with the rows written, on the bill as stored (the list `rules` below, in this order)
//   - only a return bill has lines of no or negative quantity (quantitiessigned): a line's sign is
//     the first thing a clerk is told about, before any price or amount that follows from it;
//   - it is of the open period, dated in it, its unit prices not negative and its amounts following
//     quantity and price (billrulesheld, DMBillRules.cpp);
//   - on an overseas set it converts at a usable currency list and rate, and no line has one of
//     its two amounts 0 without the other (settlementamountsheld, DMSettlement.cpp);
//   - it is dated at most a month after today (billdatereachable, DMBillDates.cpp);
//   - no other bill carries its number (billnumfree, below);
//   - its lines draw on batches of their own material and return lines of their own material
//     on bills that are no returns (linesourcesheld, DMLineSources.cpp);
//   - its return lines give back no more than is left of what they name (returnsfit);
//   - each return line gives back its share of the line it names, the last part what is left of
//     it (returnsshared, DMBatchShares.cpp); a receipt return takes no more from its batch than
//     the batch holds (receiptreturnscovered), nor more of a material than is in stock
//     (receiptreturnsinstock, DMReturnStock.cpp);
//   - it leaves no moving-average material with a quantity but no money, or money but no quantity
//     (averagesleftpriced, DMStockAverages.cpp);
//   - a stock-out bill holds the price batches its lines draw on, each only where no other
//     open bill draws on it and what is left covers the lines, and frees those no line draws on
//     any more (holdbatches, DMBatchHolds.cpp);
//   - a stock-out bill's lines on price batches take the batch's own price and the share of its
//     money their quantity carries (issuesatbatchprice, DMBatchShares.cpp).
// On a single-currency set a stock-out bill's purchase-currency figures are then made its settlement
// ones, before the rules read them (purchasefollowing, DMStockAverages.cpp).
// The first rule that refuses shows why; the save is then rolled back and its outcome carries that
// reason.
#include "DM.h"
#include "DataProcess.h"
#include "KeyConditions.h"
#include "platform/rtl/MessageSink.h"

#include <QHash>
#include <QMap>

#include <algorithm>
#include <iterator>

namespace {

// Closes after which the month numbers of bill numbers come round again.
constexpr int kMonthsInCycle = 12;

QString savedhead(bool stockin)
{
    return stockin ? QStringLiteral("ibmaster") : QStringLiteral("ebmaster");
}

QString savedlines(bool stockin)
{
    return stockin ? QStringLiteral("ibdetail") : QStringLiteral("ebdetail");
}

// Whether a change log writes anything into a table of the given columns: a row added or deleted,
// or a changed row with a value in one of them (a row whose fields were set to what they held
// logs a change that writes nothing).
bool logwrites(const TDataPacket& changes, const QStringList& columns)
{
    if (changes.IsNull())
        return false;
    TClientDataSet log;
    log.SetData(changes);
    for (log.First(); !log.Eof(); log.Next()) {
        const TUpdateStatus status = log.UpdateStatus();
        if (status == usInserted || status == usDeleted)
            return true;
        if (status != usModified)
            continue;
        for (TField* f : log.Fields())
            if (!f->IsNull() && columns.contains(f->FieldName().trimmed(), Qt::CaseInsensitive))
                return true;
    }
    return false;
}

// What a change log of a bill's head may not set, the columns its posting and reversal write: a
// bill marked audited (brecorded) or given an assessor by a save would stand in the books as
// posted without its stock ever moving. A new bill starts not audited, which it may say.
// The refusal, or an empty text.
QString postingcolumnset(const TDataPacket& changes)
{
    if (changes.IsNull())
        return QString();
    TClientDataSet log;
    log.SetData(changes);
    const TField* recorded = log.FindField(QStringLiteral("brecorded"));
    const TField* assessor = log.FindField(QStringLiteral("assessor"));
    for (log.First(); !log.Eof(); log.Next()) {
        if (log.UpdateStatus() != usInserted && log.UpdateStatus() != usModified)
            continue;
        if ((recorded && !recorded->IsNull() && recorded->AsBoolean())
            || (assessor && !assessor->IsNull() && !assessor->AsString().trimmed().isEmpty()))
            return QStringLiteral("票据的记帐标记和审核人只由审核记帐写入，保存不能改动它们，本次修改没有保存！");
    }
    return QString();
}

} // namespace

UnitOutcome TrmtDM::savebill(const LoadedBill& bill, bool* unchanged)
{
    const QString head = savedhead(bill.stockin);
    const QString lines = savedlines(bill.stockin);
    if (const QString owned = postingcolumnset(bill.headchanges); !owned.isEmpty())
        return {UnitOutcome::Refused, owned};
    QList<TFieldDefs> columns;
    UnitOutcome refusal;
    if (!columnsorrefusal({head, lines}, columns, refusal))
        return refusal;
    const TDataPacket headchanges = logwrites(bill.headchanges, columns[0].Names()) ? bill.headchanges : TDataPacket();
    const TDataPacket linechanges = logwrites(bill.changes, columns[1].Names()) ? bill.changes : TDataPacket();
    if (unchanged)
        *unchanged = headchanges.IsNull() && linechanges.IsNull();
    if (headchanges.IsNull() && linechanges.IsNull())
        return {};
    // The price batches the bill's issue lines draw on, as stored.
    const auto drawn = [&] {
        QList<int> batches;
        const DbResult r = fetch(DbStatement(QStringLiteral("select distinct rpid from ebdetail where eid=? and qty>=0 and rpid>0"),
                                             {Variant(bill.id)}),
                                 0, false);
        for (const DbRow& row : r.rows)
            batches << intvalue(row.value(0));
        return batches;
    };
    QList<int> held;
    const auto before = [&]() -> Verdict {
        if (Verdict v = billasloaded(bill); !v)
            return v;
        if (Verdict v = billheadfilled(bill); !v)
            return v;
        if (!bill.stockin)
            held = drawn();
        return true;
    };
    // The rules over the bill as written, one a line, in the order a clerk is told of them.
    const std::function<Verdict()> rules[] = {
        [&] { return quantitiessigned(bill.stockin, bill.id); },
        [&] { return billrulesheld(bill.stockin, bill.id); },
        [&] { return settlementamountsheld(bill.stockin, bill.id); },
        [&] { return billdatereachable(bill.stockin, bill.id); },
        [&] { return billnumfree(head, bill.id); },
        [&] { return linesourcesheld(bill.stockin, bill.id, BillStep::save); },
        [&] { return returnsfit(bill.stockin, bill.id); },
        [&] { return returnsshared(bill.stockin, bill.id, false); },
        [&] { return bill.stockin ? receiptreturnscovered(bill.id) : Verdict(); },
        [&] { return bill.stockin ? receiptreturnsinstock(bill.id) : Verdict(); },
        [&] { return averagesleftpriced(bill.stockin, bill.id); },
        [&] { return bill.stockin ? Verdict() : holdbatches(bill.id, drawn(), held); },
        [&] { return bill.stockin ? Verdict() : issuesatbatchprice(bill.id); },
    };
    const auto after = [&] {
        for (const auto& rule : rules)
            if (Verdict v = rule(); !v)
                return v;
        return Verdict();
    };
    const QString key = QStringLiteral("fid");
    const QList<DbStatement> extra = purchasefollowing(bill.stockin, bill.id);
    if (!headchanges.IsNull() && !linechanges.IsNull())
        return writemd(headchanges, head, key, columns[0], linechanges, lines, key, columns[1], extra, after, before);
    if (!linechanges.IsNull())
        return writedelta(linechanges, lines, key, columns[1], extra, after, before);
    return writedelta(headchanges, head, key, columns[0], extra, after, before);
}

Verdict TrmtDM::billheadfilled(const LoadedBill& bill)
{
    // The head as the save is about to write it: what its change log sets (a field the log leaves
    // empty is not written), else what the form loaded, which billasloaded finds stored.
    const QStringList asked = bill.stockin ? QStringList{QStringLiteral("cfid"), QStringLiteral("billnum")}
                                           : QStringList{QStringLiteral("dptid"), QStringLiteral("pjtid"), QStringLiteral("billnum")};
    QMap<QString, Variant> set;   // what the log sets, the first row that sets a field winning
    if (!bill.headchanges.IsNull()) {
        TClientDataSet log;
        log.SetData(bill.headchanges);
        if (log.Active())
            for (log.First(); !log.Eof(); log.Next()) {
                if (log.UpdateStatus() != usInserted && log.UpdateStatus() != usModified)
                    continue;
                for (const QString& field : asked)
                    if (const TField* f = log.FindField(field); f && !f->IsNull() && !set.contains(field))
                        set.insert(field, f->Value());
            }
    }
    if (set.size() < asked.size() && !bill.head.IsNull()) {
        TClientDataSet loaded;
        loaded.SetData(bill.head);
        if (loaded.Active() && !loaded.IsEmpty())
            for (const QString& field : asked)
                if (const TField* f = loaded.FindField(field); f && !set.contains(field))
                    set.insert(field, f->Value());
    }
    const auto value = [&](const char* name) { return set.value(QString::fromLatin1(name), Variant::Null()); };
    const auto named = [&](const char* name) { return !value(name).IsEmptyOrNull() && intvalue(value(name)) != 0; };
    const bool filled = (bill.stockin ? named("cfid") : named("dptid") && named("pjtid"))
                        && !VarToStr(value("billnum")).trimmed().isEmpty();
    if (filled)
        return true;
    return Verdict::refused(bill.stockin ? QStringLiteral("来源及编号不能为空、选择吧！")
                                         : QStringLiteral("单位、项目及编号不能为空,做到了吗？"),
                            MsgKind::Warning);
}

Verdict TrmtDM::billnumfree(const QString& mastertable, int billid)
{
    const Variant key = sqlvalue(Variant(billid));
    const DbResult own = fetch(DbStatement(QStringLiteral("select billnum, pid from ") + mastertable + QStringLiteral(" where fid=?"),
                                           {key}),
                               1, false);
    if (own.rows.isEmpty())
        return true;
    const QString number = VarToStr(own.rows.first().value(0)).trimmed();
    if (number.isEmpty())
        return true;
    // The month number in a bill number comes round again after twelve closes: a bill of an
    // earlier cycle may carry the same number.
    const int pid = intvalue(own.rows.first().value(1));
    const DbResult other = fetch(DbStatement(QStringLiteral("select top 1 fid from ") + mastertable
                                                 + QStringLiteral(" where billnum=? and fid<>? and pid>?"),
                                             {sqlvalue(number), key, sqlvalue(Variant(pid - kMonthsInCycle))}),
                                 1, false);
    if (other.rows.isEmpty())
        return true;
    const bool stockin = mastertable.compare(QLatin1String("ibmaster"), Qt::CaseInsensitive) == 0;
    return Verdict::refused(QStringLiteral("票据编号“") + number + QStringLiteral("”已经被另一张")
                                + (stockin ? QStringLiteral("入库单") : QStringLiteral("出库单"))
                                + QStringLiteral("使用，不能保存！请检查“系统参数”中的本期票据月份和编号分类的起始编号。"),
                            MsgKind::Warning);
}

TDataPacket TrmtDM::issuesnapshots(const TDataPacket& lines, int eid)
{
    if (lines.IsNull())
        return lines;
    TClientDataSet cds;
    cds.SetData(lines);
    TField* qty = cds.FindField(QStringLiteral("qty"));
    TField* rpid = cds.FindField(QStringLiteral("rpid"));
    TField* mid = cds.FindField(QStringLiteral("mid"));
    TField* tempqty = cds.FindField(QStringLiteral("tempqty"));
    TField* tempdprice = cds.FindField(QStringLiteral("tempdprice"));
    TField* temprdprice = cds.FindField(QStringLiteral("temprdprice"));
    if (cds.IsEmpty() || !qty || !rpid || !mid || !tempqty || !tempdprice || !temprdprice)
        return lines;
    const Variant bill(eid);
    // The lines of a return bill give back; they keep the snapshot their picker gave them.
    const DbResult kind = fetch(DbStatement(QStringLiteral("select coalesce(breverse,0)+coalesce(breb,0) from ebmaster where fid=?"),
                                            {bill}),
                                1, false);
    if (!kind.rows.isEmpty() && intvalue(kind.rows[0].value(0)) != 0)
        return lines;
    QList<int> batches, materials;
    for (cds.First(); !cds.Eof(); cds.Next()) {
        if (qty->AsFloat() < 0)
            continue;
        if (rpid->AsInteger() > 0)
            batches << rpid->AsInteger();
        else if (mid->AsInteger() > 0)
            materials << mid->AsInteger();
    }
    // What is left of each batch, less what the issue lines of other bills not yet posted draw on
    // it; the stock of each moving-average material.
    QHash<int, DbRow> batchleft, stock;
    if (!batches.isEmpty()) {
        const QString others = QStringLiteral(" from ebdetail d inner join ebmaster m on d.eid=m.fid where d.rpid=a.fid "
                                              "and d.qty>=0 and isnull(m.brecorded,0)=0 and d.eid<>?");
        const DbResult r = fetch(DbStatement(QStringLiteral("select a.fid,a.qty-isnull((select sum(d.qty)") + others
                                                 + QStringLiteral("),0),a.dprice-isnull((select sum(d.dprice)") + others
                                                 + QStringLiteral("),0),a.rdprice-isnull((select sum(d.rdprice)") + others
                                                 + QStringLiteral("),0) from mrplist a where "),
                                             {bill, bill, bill})
                                     + keysin(QStringLiteral("a.fid"), batches),
                                 0, false);
        for (const DbRow& row : r.rows)
            batchleft.insert(intvalue(row.value(0)), row);
    }
    if (!materials.isEmpty()) {
        const DbResult r = fetch(DbStatement(QStringLiteral("select s.mid,s.qty,s.cost from msrglist s inner join mtrlist t on s.mid=t.fid "
                                                            "inner join breedlist b on t.bid=b.fid where b.pricemodal=1 and "))
                                     + keysin(QStringLiteral("s.mid"), materials),
                                 0, false);
        for (const DbRow& row : r.rows)
            stock.insert(intvalue(row.value(0)), row);
    }
    for (cds.First(); !cds.Eof(); cds.Next()) {
        if (qty->AsFloat() < 0)
            continue;
        const bool onbatch = rpid->AsInteger() > 0;
        const QHash<int, DbRow>& from = onbatch ? batchleft : stock;
        const int key = onbatch ? rpid->AsInteger() : mid->AsInteger();
        if (!from.contains(key))
            continue;
        const DbRow row = from.value(key);
        cds.Edit();
        tempqty->SetAsFloat(doublevalue(row.value(1)));
        tempdprice->SetAsFloat(doublevalue(row.value(2)));
        if (onbatch)
            temprdprice->SetAsFloat(doublevalue(row.value(3)));
        cds.Post();
    }
    cds.MergeChangeLog();
    return cds.Data();
}
