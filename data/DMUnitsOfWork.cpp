// The units of work the forms start and the data module ends: deleting a bill and importing the
// opening stock, each in one transaction of its own.
#include "DM.h"
#include "DataProcess.h"
#include "frmconst.h"
#include "platform/rtl/Exceptions.h"

namespace {

const QString kOpeningBillnum = QStringLiteral("初始倒入");

// The price models of a material category.
enum : int { pmBatches = 0, pmMovingAverage = 1, pmPlanned = 2 };

} // namespace

bool TrmtDM::inowntransaction(const std::function<bool()>& work)
{
    OpenindicatinnDB(dbname);
    BeginTrans();
    try {
        if (work()) {
            CommitTrans();
            return true;
        }
    } catch (...) {
        if (IntransAction()) {
            try {
                RollbackTrans();
            } catch (...) {
            }
        }
        throw;
    }
    RollbackTrans();
    return false;
}

bool TrmtDM::deletebill(const QString& mastertable, const QString& detailtable, const QString& detailkey, int id,
                        bool freesbatches)
{
    try {
        return inowntransaction([&] {
            const QString key = vartosqlvalue(Variant(id));
            int bcodeid = 0;
            QString bcode;
            if (!billdeletable(mastertable, id, bcodeid, bcode))
                return false;
            if (!originalskept(mastertable.compare(QLatin1String("ibmaster"), Qt::CaseInsensitive) == 0, id, true))
                return false;
            // A bill whose pool column is gone (its category was removed and the pool rebuilt
            // since) has no slot to free.
            const QStringList pool = tablecolumns(QStringLiteral("billtypelist"));
            if (pool.contains(bcode, Qt::CaseInsensitive) && !ESCbillcodeid(bcodeid, bcode))
                return false;
            // The batches the bill held are free again with the bill gone.
            if (freesbatches && !freebillbatches(detailtable, id))
                return false;
            return execsql(QStringLiteral("delete ") + detailtable + QStringLiteral(" where ") + detailkey
                           + QLatin1Char('=') + key)
                   && execsql(QStringLiteral("delete ") + mastertable + QStringLiteral(" where fid=") + key);
        });
    } catch (const ENotDurable&) {
        throw;   // the bill may be gone or not: the clerk is told so, not that the delete failed
    } catch (...) {
        return false;
    }
}

bool TrmtDM::importopeningstock(const OpeningStockCategory& category, const QVector<OpeningStockRow>& rows)
{
    return inowntransaction([&] {
        const int pid = GetID(QStringLiteral("pid"));
        const TDateTime today = datetoday();
        for (const OpeningStockRow& row : rows)
            if (!writeopeningrow(category, row, pid, today))
                return false;
        return true;
    });
}

bool TrmtDM::writeopeningrow(const OpeningStockCategory& category, const OpeningStockRow& row, int pid,
                             TDateTime today)
{
    const int mid = GetnewID(QStringLiteral("mid"));
    if (!addnewmtrlist(mid, category.bid, category.code, row.mname, row.mtype, row.munit, row.remark))
        return false;
    if (row.qty == 0)
        throw EZeroDivide(QStringLiteral("除数为零：材料“%1”的期初数量为 0，算不出单价").arg(row.mname));
    const double price = roundtodigits(qint8(spricedots), row.amount / row.qty);
    if (!imaddimexsrglist(pid, 0, mid, kOpeningBillnum, today, QString(), QString(), row.qty, price, row.amount,
                          row.remark))
        return false;
    if (!addnewstorage(mid, row.qty, row.amount))
        return false;
    auto batch = [&] {
        return addpricelist(0, mid, kOpeningBillnum, today, 0, 0, row.qty, 0, 0, price, row.amount, 0, 0, 0,
                            QStringLiteral("初始帐本"));
    };
    switch (category.pricemodal) {
    case pmBatches:
        if (!batch())
            return false;
        break;
    case pmMovingAverage:
        if (!addnewavgprice(mid, price))
            return false;
        break;
    case pmPlanned:
        if (!batch() || !addnewplanprice(mid, price))
            return false;
        break;
    default:
        break;
    }
    return category.breedtype != 1 || addnewcycledatabase(mid, row.qty, row.amount);
}
