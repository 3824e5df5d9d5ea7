// What a receipt return takes out of stock, checked at its save against the stock as it stands:
// a return of more of a material than is in stock is refused there, in the words its audit would
// refuse it with. The audit checks again (other workstations move the stock in between).
#include "DM.h"
#include "DataProcess.h"
#include "KeyConditions.h"
#include "platform/rtl/Format.h"

Verdict TrmtDM::receiptreturnsinstock(int billid)
{
    // What the bill's lines add to each material's stock (those whose material exists), the
    // materials in the order of their first line.
    const DbResult r = fetch(DbStatement(QStringLiteral("select d.mid,t.mname,coalesce(d.qty,0) from ibdetail d inner join "
                                                        "mtrlist t on d.mid=t.fid where d.iid=? order by d.Fid"),
                                         {Variant(billid)}),
                             0, false);
    QList<int> order;
    QHash<int, double> moved;
    QHash<int, QString> names;
    for (const DbRow& row : r.rows) {
        const int mid = intvalue(row[0]);
        if (!moved.contains(mid)) {
            order << mid;
            names.insert(mid, VarToStr(row[1]));
        }
        moved[mid] += doublevalue(row[2]);
    }
    QList<int> lowered;
    for (int mid : std::as_const(order))
        if (roundtodigits(6, moved.value(mid)) < 0)
            lowered << mid;
    if (lowered.isEmpty())
        return true;
    QHash<int, double> stock;
    const DbResult s = fetch(DbStatement(QStringLiteral("select mid,qty from msrglist where ")) + keysin(QStringLiteral("mid"), lowered),
                             0, false);
    for (const DbRow& row : s.rows)
        stock[intvalue(row[0])] += doublevalue(row[1]);
    for (int mid : std::as_const(lowered)) {
        const double held = stock.value(mid);
        const double taken = -moved.value(mid);
        if (roundtodigits(6, held - taken) >= 0)
            continue;
        return Verdict::refused(QStringLiteral("材料“") + names.value(mid) + QStringLiteral("”的库存量(") + FloatToStr(held)
                                    + QStringLiteral(")不足本单冲减量(") + FloatToStr(roundtodigits(6, taken))
                                    + QStringLiteral(")，票据不能保存！"),
                                MsgKind::Error);
    }
    return true;
}
