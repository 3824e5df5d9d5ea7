// The bill-number pool: one row per slot in billtypelist, one flag column per bill category
// and direction ("im" or "ex" followed by the category code).
#include "DM.h"
#include "DataProcess.h"
#include "frmconst.h"
#include "platform/db/ADOQuery.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MessageSink.h"

namespace {

// A pool column name goes into the statements as it is, so only letters, digits and "_"
// are accepted.
bool isvalidcolumnpart(const QString& text)
{
    // An empty name is refused, since the statement would then have no column where the name goes.
    if (text.isEmpty())
        return false;
    // QChar::isLetterOrNumber accepts letters and digits of any script, not only ASCII.
    for (QChar c : text)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return false;
    return true;
}

} // namespace

// With billtype true the ebnum column is read, otherwise ibnum; a code with no billtype row gives
// 0.
int TrmtDM::getbillcodebnum(const QString& code, bool billtype)
{
    const QString field = billtype ? QStringLiteral("ebnum") : QStringLiteral("ibnum");
    TQueryPtr query = lookup(DbStatement(QStringLiteral("select ") + field + QStringLiteral(" from billtype where code=?"),
                                         {sqlvalue(code)}));
    if (query->IsEmpty())
        return 0;
    query->First();
    return intvalue(query->FieldByName(field)->Value());
}

// Returns the fid of the lowest free slot for the column, marked taken, or 0 when no slot is free
// or the mark fails; an invalid column aborts rather than returning.
int TrmtDM::getbillcodeid(const QString& column)
{
    if (!isvalidcolumnpart(column))
        Abort();
    // Finding the lowest free slot and marking it taken run in one transaction (the
    // caller's, or one of their own), so two clients never take the same slot.
    OpenindicatinnDB(dbname);
    int fid = 0;
    auto work = [&] {
        // A slot whose number a bill of the open period holds is never handed out, even where
        // the pool lost its mark (an account set restored from a backup made while another
        // workstation was saving a bill).
        const QString master = column.startsWith(QLatin1String("ex"), Qt::CaseInsensitive) ? QStringLiteral("ebmaster")
                                                                                          : QStringLiteral("ibmaster");
        // A bill's bcode holds the pool column name, so its bcodeid names a slot of that column;
        // "top 1 … order by fid" picks the lowest fid whose flag is 0 and that no bill of the open
        // period holds.
        TQueryPtr query = lookup(DbStatement(QStringLiteral("select  top 1  fid  from billtypelist where ") + column
                                                 + QStringLiteral("=0 and fid not in (select bcodeid from ") + master
                                                 + QStringLiteral(" where bcode=? and bcodeid>0 and pid=(select id from IDlist "
                                                                  "where IDname='pid')) order by fid"),
                                             {sqlvalue(column)}));
        if (!query->IsEmpty()) {
            query->First();
            fid = query->FieldByName(QStringLiteral("fid"))->AsInteger();
        }
        // fid 0 (nothing free) counts as success, so the unit completes and the caller gets 0 with
        // nothing written.
        return fid == 0 || execbound(QStringLiteral("update billtypelist set ") + column + QStringLiteral("= 1 where fid =?"),
                                     {sqlvalue(fid)});
    };
    // Inside the caller's transaction a failed mark only yields 0; undoing it is left to that
    // transaction.
    if (ADOCon->InTransaction())
        return work() ? fid : 0;
    const UnitOutcome outcome = rununit(work, false);
    // A database error is rethrown rather than folded into 0, so the caller can tell a failure
    // from an empty pool.
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return outcome.done() ? fid : 0;
}

bool TrmtDM::Addnewcodeidline(const QString& column)
{
    if (!isvalidcolumnpart(column))
        return false;
    bool ok = false;
    // Adds 49 free slots, each inserted with the given column 0; the first failing insert stops
    // the loop and returns false, leaving the rows already inserted.
    for (int i = 0; i < 49; ++i) {
        ok = execsql(QStringLiteral("insert into billtypelist (") + column + QStringLiteral(") values (0)"));
        if (!ok)
            break;
    }
    return ok;
}

bool TrmtDM::ESCbillcodeid(int fid, const QString& column)
{
    if (!isvalidcolumnpart(column))
        return false;
    // Clears the slot's mark so getbillcodeid can hand it out again.
    return execbound(QStringLiteral("update billtypelist set ") + column + QStringLiteral("= 0 where fid =?"), {sqlvalue(fid)});
}

bool TrmtDM::deletebilltypelist()
{
    // Dropping only when the table exists lets the call succeed on an account set that has no
    // pool.
    return execsql(QStringLiteral("if exists (select * from dbo.sysobjects where id = object_id(N'[dbo].[billtypelist]')"
                                  " and OBJECTPROPERTY(id, N'IsUserTable') = 1) drop table [dbo].[billtypelist] "));
}

bool TrmtDM::createnewbilltypelist(const QStringList& list)
{
    // All codes are checked before any SQL runs, so a bad code leaves the table untouched.
    for (const QString& code : list)
        if (!isvalidcolumnpart(code))
            return false;
    // Without categories the pool still gets its slot column alone.
    QString sql = QStringLiteral("CREATE TABLE [dbo].[billtypelist] ([fid] [int] IDENTITY (1, 1) NOT NULL ");
    if (!list.isEmpty())
        sql += QLatin1Char(',');
    // For codes {"A","B"} the columns are fid, imA, exA, imB, exB; only the last gets no trailing
    // comma.
    for (int i = 0; i < list.size(); ++i) {
        const QString& c = list[i];
        sql += QStringLiteral("[im") + c + QStringLiteral("] [bit] NULL default 0,");
        sql += QStringLiteral("[ex") + c
             + (i + 1 < list.size() ? QStringLiteral("] [bit] NULL default 0,") : QStringLiteral("] [bit] NULL default 0"));
    }
    sql += QStringLiteral(") ON [PRIMARY]");
    return execsql(sql);
}

bool TrmtDM::markbillcodeids(int pid)
{
    // An abort passes through to the caller; any other Exception becomes false.
    try {
        return markheldslots(pid);
    } catch (const EAbort&) {
        throw;
    } catch (const Exception&) {
        return false;
    }
}

UnitOutcome TrmtDM::rebuildbillpool(const QStringList& codes, int pid)
{
    return rununit([&]() -> Verdict {
        // && stops at the first false step, so the table is not created or marked after a failed
        // drop, and the unit reports the failure.
        return deletebilltypelist() && createnewbilltypelist(codes) && markheldslots(pid);
    });
}

// Marks taken every pool slot that a bill of period pid holds, adding rows until the pool reaches
// that slot.
bool TrmtDM::markheldslots(int pid)
{
    OpenindicatinnDB(dbname);
    QStringList pool;
    for (const QString& c : tablecolumns(QStringLiteral("billtypelist")))
        pool << c.toLower();
    std::vector<std::pair<QString, int>> held;
    for (const char* table : {"ibmaster", "ebmaster"}) {
        TQueryPtr query = direct(DbStatement(QStringLiteral("select bcode, bcodeid from ") + QString::fromLatin1(table)
                                                 + QStringLiteral(" where pid=? and bcodeid>0"),
                                             {Variant(pid)}));
        for (query->First(); !query->Eof(); query->Next()) {
            const QString column = query->FieldByName(QStringLiteral("bcode"))->AsString().trimmed();
            // fid is a pool column but not a flag, so it is skipped, as is any bcode that is not a
            // pool column.
            if (column.compare(QLatin1String("fid"), Qt::CaseInsensitive) != 0 && isvalidcolumnpart(column)
                && pool.contains(column.toLower()))
                held.emplace_back(column, query->FieldByName(QStringLiteral("bcodeid"))->AsInteger());
        }
    }
    if (held.empty())
        return true;
    int poolrows = 0;
    {
        // max(fid) stands for the row count; an empty pool gives null, hence 0.
        TQueryPtr count = direct(QStringLiteral("select max(fid) as n from billtypelist"));
        count->First();
        const Variant v = count->FieldByName(QStringLiteral("n"))->Value();
        poolrows = v.IsEmptyOrNull() ? 0 : v.ToInt();
    }
    for (const auto& [column, slot] : held) {
        // Example: pool at fid 49 and a bill holding slot 52 gives three inserts, fids 50–52 if
        // identity continues. poolrows carries over, so a later lower slot inserts nothing.
        for (; poolrows < slot; ++poolrows)
            if (!execsql(QStringLiteral("insert into billtypelist (") + column + QStringLiteral(") values (0)")))
                return false;
        if (!execbound(QStringLiteral("update billtypelist set ") + column + QStringLiteral("= 1 where fid =?"),
                       {sqlvalue(slot)}))
            return false;
    }
    return true;
}
