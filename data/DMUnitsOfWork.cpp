// The units of work: the one runner of a transaction of its own, what it answers, and the units
// the forms start and the data module ends: deleting a bill and importing the opening stock.
#include "DM.h"
#include "DataProcess.h"
#include "frmconst.h"
#include "platform/db/EngineMessages.h"
#include "platform/rtl/Exceptions.h"
#include <utility>

namespace {

const QString kOpeningBillnum = QStringLiteral("初始倒入");

// The price models of a material category.
enum : int { pmBatches = 0, pmMovingAverage = 1, pmPlanned = 2 };

} // namespace

void UnitOutcome::tell(const QString& failed, MsgKind kind) const
{
    if (done())
        return;
    if (rulekind) {
        MessageSink::Show(*rulekind, reason);
        return;
    }
    if (!statement.isEmpty())
        MessageSink::Show(MsgKind::Information, QStringLiteral("数据数据出错：") + statement);
    // A refusal: what failed in the form's words, then why; an unknown commit: why alone, for
    // it is no failure.
    QString text = reason;
    if (this->kind == Refused && !failed.isEmpty())
        text = reason.isEmpty() ? failed : failed + QLatin1Char('\n') + reason;
    else if (text.isEmpty())
        text = failed;
    MessageSink::Show(kind, text);
}

bool UnitOutcome::orraise() const
{
    if (error && !done()) {
        try {
            std::rethrow_exception(error);
        } catch (const ENotDurable&) {
            throw;
        } catch (...) {
        }
    }
    return done();
}

QString UnitOutcome::errortext() const
{
    if (!error)
        return QString();
    try {
        std::rethrow_exception(error);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QString();
}

UnitOutcome UnitOutcome::refused(std::exception_ptr error)
{
    UnitOutcome out{Refused, ClerkErrorText(error), error};
    if (out.reason.isEmpty())
        out.reason = QStringLiteral("这项操作没有完成，数据未作改动。");
    return out;
}

UnitOutcome TrmtDM::rununit(const std::function<Verdict()>& work, bool usedb)
{
    // A transaction that cannot begin (one is open already) is not this unit's to end.
    try {
        if (usedb)
            OpenindicatinnDB(dbname);
        BeginTrans();
    } catch (...) {
        return UnitOutcome::refused(std::current_exception());
    }
    m_unitreason.clear();
    m_unitstatement.clear();
    std::exception_ptr error;
    Verdict verdict(false);
    try {
        verdict = work();
        if (verdict) {
            CommitTrans();
            return {};
        }
    } catch (const ENotDurable& e) {
        // Raised by the commit: its rows are in the tables, whether they are on disk is not known.
        // Raised before it: the engine takes no more writes, and nothing was committed.
        if (!IntransAction())
            return {UnitOutcome::NotKnown, e.Message(), std::current_exception()};
        error = std::current_exception();
    } catch (...) {
        error = std::current_exception();
    }
    try {
        if (IntransAction())
            RollbackTrans();
    } catch (...) {
    }
    const QString statementreason = std::exchange(m_unitreason, QString());
    const QString statement = std::exchange(m_unitstatement, QString());
    // The reason is what ended the work: a rule's refusal, as the rule returned it; a step that
    // failed without words: the first statement that failed, with the reason the engine gave it
    // where it failed, the statement kept to be named; an error raised (its words are its own, a
    // silent abort's are the statement's), or a commit that failed after every step was done:
    // that error.
    if (!error && !verdict.refusal.isEmpty()) {
        UnitOutcome out{UnitOutcome::Refused, verdict.refusal};
        out.rulekind = verdict.kind;
        return out;
    }
    if ((!error || ClerkErrorText(error).isEmpty()) && !verdict.passed && !statementreason.isEmpty()) {
        UnitOutcome out{UnitOutcome::Refused, statementreason, error};
        out.statement = statement;
        return out;
    }
    return UnitOutcome::refused(error);
}

UnitOutcome TrmtDM::deletebill(const QString& mastertable, const QString& detailtable, const QString& detailkey, int id,
                               bool freesbatches)
{
    return rununit([&]() -> Verdict {
        const Variant key = sqlvalue(Variant(id));
        // The bill as stored, not the form's copy: one deleted or audited meanwhile on another
        // workstation is refused, and the number slot freed is the one the stored bill names.
        int bcodeid = 0;
        QString bcode;
        if (Verdict v = billdeletable(mastertable, id, bcodeid, bcode); !v)
            return v;
        if (Verdict v = originalskept(mastertable.compare(QLatin1String("ibmaster"), Qt::CaseInsensitive) == 0, id, true); !v)
            return v;
        // A bill whose pool column is gone (its category was removed and the pool rebuilt
        // since) has no slot to free.
        const QStringList pool = tablecolumns(QStringLiteral("billtypelist"));
        if (pool.contains(bcode, Qt::CaseInsensitive) && !ESCbillcodeid(bcodeid, bcode))
            return false;
        // The batches the bill held are free again with the bill gone.
        if (freesbatches && !freebillbatches(detailtable, id))
            return false;
        return execbound(QStringLiteral("delete ") + detailtable + QStringLiteral(" where ") + detailkey + QStringLiteral("=?"),
                         {key})
               && execbound(QStringLiteral("delete ") + mastertable + QStringLiteral(" where fid=?"), {key});
    });
}

UnitOutcome TrmtDM::importopeningstock(const OpeningStockCategory& category, const QVector<OpeningStockRow>& rows)
{
    return rununit([&] {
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
