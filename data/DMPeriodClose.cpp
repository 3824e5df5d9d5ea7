// The period close: records the closed period, opens the next one, writes the opening ledger
// rows, snapshots stock and turnover tables under the closed period's id, regroups the turnover
// issue rows per unit and material and rebuilds the bill-number pool, all in one transaction.
// Each step is one statement over its whole table, so the close takes about as long as
// copying the rows. It is refused while a bill of the period is unposted or dated after the
// closing date: either would be left in a period no bill can be posted into any more.
#include "DM.h"
#include "DataProcess.h"
#include "frmconst.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MessageSink.h"

namespace {

// A statement's value in place of the literal vartosqlvalue writes.
Variant v(const Variant& value) { return sqlvalue(value); }

// Loads a packet into a factory client dataset positioned on its first row.
TClientDataSetPtr opened(const TDataPacket& packet)
{
    TClientDataSetPtr cds(NewClientDataSet());
    cds->SetData(packet);
    if (cds->Active())
        cds->First();
    return cds;
}

} // namespace

bool TrmtDM::setsysemcrtdate(TDateTime datetime)
{
    // Once a close went through, its row holds the open period's start (the settings form no
    // longer offers the date then). Before the first close there is no such row: the start the
    // clerk chose is kept as period 0's, the period the first close closes, which reads it as the
    // period's start; the rules of the bills read only what a close wrote.
    const DbResult closed = fetch(QStringLiteral("select count(*) from currentpid where periodid>0"), 1, false);
    if (intvalue(closed.rows.value(0).value(0)) > 0)
        return execbound(QStringLiteral("update  currentpid set crtdate=? where periodid=1"), {v(datetime)});
    return rununit([&] {
               return execsql(QStringLiteral("delete from currentpid where periodid=0"))
                      && execbound(QStringLiteral("insert into currentpid (periodid,crtdate) values (0,?)"), {v(datetime)});
           })
        .orraise();
}

UnitOutcome TrmtDM::billbalance(TDateTime pbdate, TDateTime pedate, TDateTime newbdate)
{
    // The open period moves on with the close, or not at all.
    const int open = curpid;
    UnitOutcome outcome = rununit([&] { return dobillbalance(pbdate, pedate, newbdate); });
    if (!outcome.committed())
        curpid = open;
    return outcome;
}

Verdict TrmtDM::dobillbalance(TDateTime pbdate, TDateTime pedate, TDateTime newbdate)
{
    // 1. The bill-category codes for the new number pool, in key order.
    QStringList codes;
    {
        TClientDataSetPtr types = opened(gettabledata(QStringLiteral("billtype"), QStringLiteral("fid"),
                                                      QStringLiteral("fid>0"), 20));
        if (types->Active())
            for (types->First(); !types->Eof(); types->Next())
                codes << types->FieldByName(QStringLiteral("code"))->AsString();
    }

    // 2. The open period as it stands in the database now, inside the transaction: when another
    // client has closed the period since this one logged in, this close would close the next
    // period with the wrong dates.
    const int oldid = GetID(QStringLiteral("pid"));
    if (oldid != curpid) {
        return Verdict::refused(QStringLiteral("本期已由其他用户扎帐，请重新登录后再扎帐！！！"));
    }
    // A period ends on or after the day it starts.
    if (dateofdatetime(pedate).Value < dateofdatetime(pbdate).Value) {
        return Verdict::refused(QStringLiteral("扎帐截止日期(") + DateToStr(pedate) + QStringLiteral(")早于本期开始日期(")
                                + DateToStr(pbdate) + QStringLiteral(")，不能扎帐！"));
    }
    if (Verdict v = balancenounposted(oldid); !v)
        return v;
    if (Verdict v = balancenolaterbills(oldid, pedate); !v)
        return v;
    const int newid = GetnewID(QStringLiteral("pid"));

    if (!balancenewperiod(oldid, newid, pbdate, pedate, newbdate))
        return false;
    if (!balancecarryledger(newid))
        return false;
    if (!balancesnapshotstorage(oldid))
        return false;
    if (!balanceresetstorage())
        return false;
    if (!balancesnapshotcyldb(oldid))
        return false;
    if (!balancesnapshotcyldpt(oldid))
        return false;
    if (!balancecarrycycledetail(oldid, newid, pedate, newbdate))
        return false;
    if (!deletebilltypelist())
        return false;
    if (!createnewbilltypelist(codes))
        return false;
    curpid = newid;
    return true;
}

Verdict TrmtDM::balancenounposted(int pid)
{
    return balancelistsbills(QStringLiteral(" where pid=? and (brecorded=0 or brecorded is null)"), {v(pid)},
                             QStringLiteral("本期还有%1张票据没有记帐，扎帐后这些票据就不能再记帐了。请先记帐或删除后再扎帐："));
}

Verdict TrmtDM::balancenolaterbills(int pid, TDateTime pedate)
{
    // Compared with the next day's start: a date that carries a time of the closing day is of that day.
    const TDateTime next(dateofdatetime(pedate).Value + 1);
    return balancelistsbills(QStringLiteral(" where pid=? and bdate>=?"), {v(pid), v(next)},
                             QStringLiteral("本期有%1张票据的日期晚于扎帐截止日期(") + DateToStr(pedate)
                                 + QStringLiteral(")，扎帐后这些票据会留在已扎帐的期间里。"
                                                  "请先改正票据日期（已记帐的票据先反记帐）或改选扎帐截止日期后再扎帐："));
}

Verdict TrmtDM::balancelistsbills(const QString& where, const QVector<Variant>& values, const QString& heading)
{
    // At most this many bills are listed by name; the message counts the others.
    constexpr int kListed = 20;
    struct Kind {
        const char* table;
        const char* name;
    };
    QStringList listed;
    int count = 0;
    for (const Kind& kind : {Kind{"ibmaster", "入库单"}, Kind{"ebmaster", "出库单"}}) {
        const DbResult bills = fetch(DbStatement(QStringLiteral("select billnum, bdate from ") + QLatin1String(kind.table) + where
                                                     + QStringLiteral(" order by bdate, fid"),
                                                 values),
                                     0, false);
        for (const DbRow& row : bills.rows) {
            if (++count > kListed)
                continue;
            const QString number = VarToStr(row.value(0)).trimmed();
            const Variant date = row.value(1);
            listed << QString::fromUtf8(kind.name) + QStringLiteral("  ")
                          + (number.isEmpty() ? QStringLiteral("（无编号）") : number) + QStringLiteral("  ")
                          + (date.IsEmptyOrNull() ? QStringLiteral("（无日期）") : DateToStr(date.ToDateTime()));
        }
    }
    if (count == 0)
        return true;
    QString text = heading.arg(count) + QLatin1Char('\n') + listed.join(QLatin1Char('\n'));
    if (count > kListed)
        text += QStringLiteral("\n……等共%1张").arg(count);
    return Verdict::refused(text, MsgKind::Warning);
}

bool TrmtDM::balancenewperiod(int oldid, int newid, TDateTime pbdate, TDateTime pedate, TDateTime newbdate)
{
    if (!execbound(QStringLiteral("insert into periodlist (pid,crtdate,enddate) values (?,?,?)"),
                   {v(oldid), v(pbdate), v(pedate)}))
        return false;
    // The open period's row is written here alone, by a close that goes through, so that the
    // rules read the open period's start only from such a close. Before the first close there is
    // none (a row of period 0 that an older version wrote ahead of a refused close goes too).
    return execsql(QStringLiteral("delete from currentpid"))
           && execbound(QStringLiteral("insert into currentpid (periodid,crtdate) values (?,?)"), {v(newid), v(newbdate)});
}

// The opening ledger rows of the new period, one per stock row in material order, written by
// one statement over the stock table.
bool TrmtDM::balancecarryledger(int newid)
{
    return execbound(QStringLiteral("insert into imexsrglist (mid,Pid,bdate,Comment,srgQty, srgcost) select mid,?,?,?"
                                    ",qty,cost from msrglist order by mid"),
                     {v(newid), v(datetoday()), v(QStringLiteral("期末结转"))});
}

bool TrmtDM::balancesnapshotstorage(int oldid)
{
    return execbound(QStringLiteral("insert into premsrglist (pid,mid,qty,cost,preqty,precost) select ?"
                                    ", mid,qty,cost,preqty,precost from msrglist"),
                     {Variant(oldid)});
}

// The current quantity and cost of every stock row become the new period's opening values.
bool TrmtDM::balanceresetstorage()
{
    return execsql(QStringLiteral("update msrglist set preqty=qty,precost=cost where mid>0"));
}

bool TrmtDM::balancesnapshotcyldb(int oldid)
{
    return execbound(QStringLiteral("insert into precyldb (pid,mid,qty,cost,srgqty,srgcost,eqty,ecost) select "
                                    "?,mid,qty,cost,srgqty,srgcost,eqty,ecost from cyldb"),
                     {v(oldid)});
}

bool TrmtDM::balancesnapshotcyldpt(int oldid)
{
    return execbound(QStringLiteral("insert into precyldptlist (pid,dptid,mid,qty,cost) select ?"
                                    ",dptid,mid,qty,cost from cyldptlist"),
                     {v(oldid)});
}

bool TrmtDM::balancecarrycycledetail(int oldid, int newid, TDateTime pedate, TDateTime newbdate)
{
    if (!execbound(QStringLiteral("insert into precyldetaillist ( pid,dptid,mid ,crtdate,enddate,qty,cost,remark) select "
                                 "?,dptid,mid ,crtdate,?,qty,cost,remark from cyldetaillist"),
                   {v(oldid), v(pedate)}))
        return false;

    // One row per unit and material with the sums of the closed period's issue rows. Every unit
    // that has issue rows is carried over, also a unit that was removed from the unit list
    // since: its rows would otherwise be deleted below without a trace.
    if (!execbound(QStringLiteral("insert into cyldetaillist ( pid,dptid,mid ,crtdate,qty,cost,remark) select ?"
                                 ",dptid,mid,?,sum(qty),sum(cost),? from cyldetaillist where pid=?"
                                 " group by dptid,mid order by dptid,mid"),
                   {v(newid), v(newbdate), v(QStringLiteral("上月结存")), v(oldid)}))
        return false;
    return execbound(QStringLiteral("delete cyldetaillist where pid<>?"), {v(newid)});
}
