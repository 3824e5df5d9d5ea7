// A material of the planned-price model is valued at one planned price: mpplist holds one row
// per material. The planned-price list is the one place that adds rows by hand, and its save
// refuses a second row for a material; a posting adds one only where the material has none (under
// the material's lock, or the whole write lock, which the list's save takes too), and the
// opening-stock import only for the materials it makes. An account set written before this rule
// may hold more than one price for a material: the list names them when it opens, and a save
// that touches other materials is not held up by them.
#include "DM.h"
#include "DataProcess.h"
#include "KeyConditions.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/MessageSink.h"

namespace {

// The material a row of the change log adds or moves a row of mpplist to, or 0.
int materialadded(TClientDataSet& rows, TField* mid)
{
    if (!mid || mid->IsNull())
        return 0;
    const TUpdateStatus status = rows.UpdateStatus();
    return status == usInserted || status == usModified ? mid->AsInteger() : 0;
}

} // namespace

Verdict TrmtDM::plannedpricesunique(const TDataPacket& delta)
{
    if (delta.IsNull())
        return true;
    TClientDataSet rows;
    rows.SetData(delta);
    TField* mid = rows.FindField(QStringLiteral("mid"));
    QList<int> added;
    for (rows.First(); !rows.Eof(); rows.Next())
        if (const int m = materialadded(rows, mid); m != 0 && !added.contains(m))
            added << m;
    if (added.isEmpty())
        return true;
    const DbResult twice = fetch(DbStatement(QStringLiteral("select p.mid,m.mname from mpplist p left join mtrlist m on m.fid=p.mid where "))
                                     + keysin(QStringLiteral("p.mid"), added)
                                     + DbStatement(QStringLiteral(" group by p.mid,m.mname having count(*)>1 order by p.mid")),
                                 1, false);
    if (twice.rows.isEmpty())
        return true;
    const QString name = VarToStr(twice.rows[0].value(1)).trimmed();
    return Verdict::refused(QStringLiteral("材料“%1”已有计划成本价：一种材料只能有一个计划成本价，不能再新增！")
                                          .arg(name.isEmpty() ? QString::number(intvalue(twice.rows[0].value(0))) : name), MsgKind::Error);
}

QStringList TrmtDM::plannedpriceduplicates()
{
    const DbResult found = fetch(
        QStringLiteral("select p.mid,m.mname,b.prtname,p.pprice from mpplist p left join mtrlist m on m.fid=p.mid "
                       "left join breedlist b on b.fid=m.bid "
                       "where p.mid in (select mid from mpplist group by mid having count(*)>1) order by p.mid,p.fid"),
        0, false);
    QStringList out;
    int last = 0;
    QStringList prices;
    QString head;
    auto flush = [&] {
        if (!prices.isEmpty())
            out << head + prices.join(QStringLiteral("、"));
        prices.clear();
    };
    for (const DbRow& row : found.rows) {
        const int m = intvalue(row.value(0));
        if (m != last) {
            flush();
            last = m;
            const QString name = VarToStr(row.value(1)).trimmed();
            head = (name.isEmpty() ? QString::number(m) : name) + QStringLiteral("（")
                   + VarToStr(row.value(2)).trimmed() + QStringLiteral("）：");
        }
        prices << (row.value(3).IsNull() ? QStringLiteral("空") : FloatToStr(row.value(3).ToDouble()));
    }
    flush();
    return out;
}
