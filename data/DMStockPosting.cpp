// What the posting and reversal of stock-in and stock-out bills share: the transaction around
// the worker and the checks made inside it before anything is written.
#include "ComponentFactory.h"
#include "DM.h"
#include "PostingLine.h"
#include "PostingLookups.h"
#include "StockSql.h"
#include "KeyConditions.h"
#include "frmconst.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/EngineExchanges.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/EngineKeyLocks.h"
#include "platform/rtl/Exceptions.h"
#include <algorithm>
#include <exception>
#include <optional>

namespace {

// The engine's exchanges with a server, when it has them.
DbExchanges* exchanges(TrmtDM& dm)
{
    return dm.ADOCon->Connected() ? dynamic_cast<DbExchanges*>(&dm.ADOCon->Engine()) : nullptr;
}

// The engine's keyed transactions, when it has them: on the server a posting locks the materials
// whose rows it changes and its bill, and holds the account set's write lock shared only, so
// that postings of different materials run side by side.
DbKeyLocks* keylocks(TrmtDM& dm)
{
    return dm.ADOCon->Connected() ? dynamic_cast<DbKeyLocks*>(&dm.ADOCon->Engine()) : nullptr;
}

// The key spaces of a posting's locks: the bill first, then its materials in ascending order.
enum KeySpace { MaterialKeys = 1, StockInBillKeys = 2, StockOutBillKeys = 3 };
// The most materials a keyed posting locks; a bill with more posts under the whole lock.
constexpr qsizetype kMostKeyedMaterials = 200;

// The rows of several statements as fetch reads each (in the logged-in account set, reported to
// the observer), their values bound, read in one exchange with a server. silent: a failure
// aborts silently.
QList<DbResult> fetchtogether(TrmtDM& dm, const QList<DbStatement>& sqls, bool silent)
{
    dm.OpenindicatinnDB(dbname);
    QList<DbResult> results;
    try {
        if (DbExchanges* server = exchanges(dm)) {
            for (const DbStatement& sql : sqls)
                if (dm.OnSQL)
                    dm.OnSQL(sql.display());
            server->ExecuteEach(sqls, results);
            return results;
        }
        for (const DbStatement& sql : sqls) {
            if (dm.OnSQL)
                dm.OnSQL(sql.display());
            results.push_back(DbResult());
            ExecuteStatement(dm.ADOCon->Engine(), sql, results.back());
        }
    } catch (...) {
        // A state of the machine (a lost server, a full disk) or a lock wait is no failure of
        // the reads: it is told as what it is.
        if (silent && !KeepsItsReason(std::current_exception()))
            Abort();
        throw;
    }
    return results;
}

// The head read by runbillposting, column by column as its SELECT names them; none when the
// bill is not stored.
std::optional<PostingHead> postinghead(const DbResult& r, bool stockin)
{
    if (r.rows.isEmpty())
        return std::nullopt;
    const DbRow& row = r.rows.first();
    const auto flag = [](const Variant& v) { return !v.IsEmptyOrNull() && v.ToBool(); };
    PostingHead h;
    h.pid = intvalue(row[0]);
    h.fid = intvalue(row[1]);
    h.bdate = row[2].IsEmptyOrNull() ? TDateTime() : row[2].ToDateTime();
    h.billnum = VarToStr(row[3]);
    h.recorded = flag(row[4]);
    if (stockin) {
        h.cid = intvalue(row[5]);
        h.cfid = intvalue(row[6]);
        h.supid = intvalue(row[7]);
        h.counterpart = stocksql::counterpart(VarToStr(row[8]), VarToStr(row[9]));
        h.returns = flag(row[10]);
    } else {
        h.dptid = intvalue(row[5]);
        h.counterpart = stocksql::counterpart(VarToStr(row[6]), VarToStr(row[7]));
        h.bcylm = flag(row[8]);
        h.returns = flag(row[9]) || flag(row[10]);
    }
    return h;
}

// The lines read by runbillposting, column by column as its SELECT names them.
PostingLines postinglines(const DbResult& r, bool stockin)
{
    PostingLines lines;
    lines.reserve(size_t(r.rows.size()));
    for (const DbRow& row : r.rows) {
        PostingLine l;
        l.fid = intvalue(row[0]);
        l.mid = intvalue(row[1]);
        (stockin ? l.idid : l.rpid) = intvalue(row[2]);
        l.qty = doublevalue(row[3]);
        l.sprice = doublevalue(row[4]);
        l.dprice = doublevalue(row[5]);
        l.rsprice = doublevalue(row[6]);
        l.rdprice = doublevalue(row[7]);
        l.remark = VarToStr(row[8]);
        l.model = intvalue(row[9]);
        l.turnover = intvalue(row[10]) == 1;
        if (!stockin) {
            l.cid = intvalue(row[11]);
            l.cfid = intvalue(row[12]);
            l.supid = intvalue(row[13]);
            l.sourcemid = intvalue(row[14]);
        }
        lines.push_back(std::move(l));
    }
    return lines;
}

// The stock the lines read brought (the three columns after the lines' own), as the stock's own
// read gives it: each material that has a row once, in the order of the materials.
DbResult linestock(const DbResult& r, bool stockin)
{
    const qsizetype at = stockin ? 11 : 15;
    DbResult stock;
    stock.hasResultSet = true;
    stock.columns = r.columns.mid(at, 3);
    stock.rows.reserve(r.rows.size());
    for (const DbRow& row : r.rows)
        if (row.size() >= at + 3 && !row[at].IsEmptyOrNull())
            stock.rows.push_back(row.mid(at, 3));
    // By material (the key is the first column), each once: the rows of a material are one row.
    const auto keyof = [](const DbRow& row) { return intvalue(row[0]); };
    stocksql::inorder(stock.rows, 0);
    stock.rows.erase(std::unique(stock.rows.begin(), stock.rows.end(),
                                 [&keyof](const DbRow& x, const DbRow& y) { return keyof(x) == keyof(y); }),
                     stock.rows.end());
    return stock;
}

} // namespace

UnitOutcome TrmtDM::runbillposting(billworker worker, TClientDataSet* master, TClientDataSet* detail, bool stockin,
                                   const QList<DbStatement>& extra)
{
    DbKeyLocks* keyed = nullptr;
    int billid = 0;
    QString billnum;
    try {
        billid = master->FieldByName(QStringLiteral("fid"))->AsInteger();
        if (const TField* number = master->FindField(QStringLiteral("billnum")))
            billnum = number->AsString().trimmed();
        OpenindicatinnDB(dbname);
        keyed = keylocks(*this);
    } catch (...) {
        return UnitOutcome::refused(std::current_exception());
    }
    // A wait for another workstation's lock that timed out refuses the posting naming the bill
    // that waited, in the engine's words of what it waited on (another workstation may have been
    // saving as well as posting); the wait itself stays the unit's error, its class for the
    // caller to read.
    std::exception_ptr waited;
    const auto timedout = [&waited, &billnum](const EOleException& e) {
        const auto* wait = dynamic_cast<const EEngineFailure*>(&e);
        if (!wait || wait->Condition() != EngineCondition::LockTimedOut)
            return Verdict();
        waited = std::current_exception();
        const QString bill = billnum.isEmpty() ? QStringLiteral("单据") : QStringLiteral("单据“%1”").arg(billnum);
        return Verdict::refused(QStringLiteral("%1没有记帐：%2").arg(bill, e.Message()), MsgKind::Warning);
    };
    const Variant fid(billid);
    // The head and the lines as the bill's line view shows them (those whose material exists,
    // in line order, each with the kind of its material), in one exchange; the first
    // statement waits for the write lock, in turn behind the other workstations.
    // Under the account set's whole write lock (the embedded engine, or a server posting that
    // is not keyed) nothing another workstation writes can come between the first statement and
    // the checks, and the lines bring their materials' stock with them (CoverStock columns after
    // the lines' own); a keyed posting reads the stock after it has locked the materials.
    const auto linesread = [&](bool withstock) {
        const QString stock = withstock ? QStringLiteral(",s.mid,s.qty,s.cost") : QString();
        const QString joinstock = withstock ? QStringLiteral(" left outer join msrglist s on s.mid=a.mid") : QString();
        return stockin ? QStringLiteral("select a.fid,a.mid,a.idid,a.qty,a.sprice,a.dprice,a.rsprice,a.rdprice,a.remark,"
                                        "b.pricemodal,b.breedtype")
                             + stock + QStringLiteral(" from ibdetail a inner join mtrlist m on a.mid=m.fid "
                                                      "left outer join breedlist b on m.bid=b.fid")
                             + joinstock + QStringLiteral(" where a.iid=? order by a.fid")
                       : QStringLiteral("select a.fid,a.mid,a.rpid,a.qty,a.sprice,a.dprice,a.rsprice,a.rdprice,a.remark,"
                                        "b.pricemodal,b.breedtype,a.cid,a.cfid,a.supid,p.mid")
                             + stock + QStringLiteral(" from ebdetail a inner join mtrlist m on a.mid=m.fid "
                                                      "left outer join breedlist b on m.bid=b.fid "
                                                      "left outer join mrplist p on p.fid=a.rpid and a.rpid<>0")
                             + joinstock + QStringLiteral(" where a.eid=? order by a.fid");
    };
    const DbStatement headread(
        stockin ? QStringLiteral("select pid,fid,bdate,billnum,brecorded,cid,cfid,supid,cfname,supname,"
                                 "breverse from vibmaster where fid=?")
                : QStringLiteral("select pid,fid,bdate,billnum,brecorded,dptid,dptname,pjtname,bcylm,"
                                 "breverse,breb from vebmaster where fid=?"),
        {fid});
    // The materials of the batches its return and issue lines name: a keyed posting locks those
    // materials too (a batch belongs to its material), and the audit checks that each is the
    // line's own. A stock-out line names its batch by the batch's own key, so the lines read
    // brings the batch's material with the line (the column after the line's own); a return line
    // of a receipt names the line the batch was made by, which more than one batch may name, so
    // their materials come in a read of their own, each with that key: in the same exchange with
    // a server; on the embedded engine, where a read costs no exchange, only when a line read is
    // a return line.
    const DbStatement batchmaterials(
        QStringLiteral("select distinct mid,iid from mrplist where iid in (select idid from ibdetail where iid=? and idid>0)"),
        {fid});
    bool again = false;
    auto work = [&]() -> Verdict {
        std::optional<PostingHead> head;
        PostingLines lines;
        {
            QList<DbResult> read;
            try {
                const bool server = exchanges(*this) != nullptr;
                QList<DbStatement> sqls{headread, DbStatement(linesread(!keyed), {fid})};
                if (stockin && server)
                    sqls << batchmaterials;
                read = fetchtogether(*this, sqls, false);
                const auto returning = [](const DbRow& row) { return row.size() > 2 && intvalue(row[2]) > 0; };
                if (stockin && !server && std::any_of(read.value(1).rows.cbegin(), read.value(1).rows.cend(), returning))
                    read << fetchtogether(*this, {batchmaterials}, false);
            } catch (const EOleException& e) {
                if (Verdict v = timedout(e); !v)
                    return v;
                throw;
            }
            head = postinghead(read.value(0), stockin);
            lines = postinglines(read.value(1), stockin);
            if (stockin) {
                QHash<int, int> sources;   // batch key as the lines name it → the batch's material
                for (const DbRow& row : read.value(2).rows)
                    sources.insert(intvalue(row.value(1)), intvalue(row.value(0)));
                for (PostingLine& l : lines)
                    l.sourcemid = sources.value(l.idid, 0);
            }
            if (!keyed)
                m_linestock = linestock(read.value(1), stockin);
            // The bill is locked since the transaction began, so the head read is its state; the
            // lines are saved only under the account set's whole lock. Every material whose rows
            // the posting changes is locked before any of them is read.
            if (keyed && head) {
                QList<DbLockKey> keys;
                for (const PostingLine& l : lines)
                    keys << DbLockKey{MaterialKeys, l.mid};
                for (const DbRow& row : read.value(2).rows)
                    keys << DbLockKey{MaterialKeys, intvalue(row.value(0))};
                for (const PostingLine& l : lines)
                    if (!stockin && l.sourcemid != 0)
                        keys << DbLockKey{MaterialKeys, l.sourcemid};
                std::sort(keys.begin(), keys.end());
                keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
                // More materials than the server's lock table is meant to hold for one transaction:
                // the posting begins again, before it has written anything, under the account set's
                // whole lock.
                if (keys.size() > kMostKeyedMaterials) {
                    keyed = nullptr;
                    again = true;
                    return false;
                }
                try {
                    keyed->LockKeys(keys);
                } catch (const EOleException& e) {
                    if (Verdict v = timedout(e); !v)
                        return v;
                    throw;
                }
            }
        }
        // The caller's lines end after the last one, as after a walk over them.
        detail->Last();
        detail->Next();
        // What the worker reads of the rows it changes holds for this transaction only.
        if (PostingsKeepLookups())
            m_lookups = m_sparelookups ? std::move(m_sparelookups) : std::make_unique<PostingLookups>();
        m_heldserver = dynamic_cast<DbExchanges*>(&ADOCon->Engine());
        struct Drop {
            TrmtDM& dm;
            ~Drop()
            {
                dm.parklookups();
                dm.m_heldserver = nullptr;
                dm.m_linestock.reset();
            }
        } drop{*this};
        if (!head)
            return Verdict::refused(QStringLiteral("票据不存在，请先保存票据！！！"));
        if (Verdict v = (this->*worker)(*head, lines); !v)
            return v;
        parklookups();
        // The caller's statements belong to the posting: one that fails undoes it. They run
        // after the posting's held writes have gone (a failing one of those is named).
        if (!extra.isEmpty())
            if (DbExchanges* server = exchanges(*this))
                server->SendHeld();
        return std::all_of(extra.begin(), extra.end(), [this](const DbStatement& statement) { return execsql(statement); });
    };
    UnitOutcome outcome;
    do {
        again = false;
        if (keyed)
            keyed->KeyNextTransaction({stockin ? StockInBillKeys : StockOutBillKeys, billid});
        waited = nullptr;
        outcome = rununit(work, false);
    } while (again);
    if (waited && outcome.rulekind && !outcome.error)
        outcome.error = waited;
    // A held write that failed when it went to the server is named as a write that fails at
    // once would be; the unit's reason stays the server's.
    // A lost server or a full disk is no failure of that write: the unit's reason says so.
    const DbExchanges* server = outcome.committed() || IsMachineError(outcome.error) ? nullptr : exchanges(*this);
    const QString failed = server ? server->HeldFailure() : QString();
    if (!failed.isEmpty() && outcome.statement.isEmpty() && !outcome.rulekind)
        outcome.statement = failed;
    return outcome;
}

// The period of the bill has been closed (扎帐): its posting stays, and the clerk corrects it with
// a return bill of the open period, which picks the bill's lines and gives them back.
static QString closedperiodreversal(bool stockin)
{
    return QStringLiteral("不允许反审核结转过的票据！！！\n"
                          "这张票据所在的月份已经扎帐，不能再反记帐。要更正它，请在本期新开一张%1，"
                          "勾选\"%2\"，从原票据选出要冲回的材料，保存后记帐。")
        .arg(stockin ? QStringLiteral("入库单") : QStringLiteral("出库单"),
             stockin ? QStringLiteral("冲帐或退货") : QStringLiteral("退库或冲帐"));
}

Verdict TrmtDM::billpostable(const PostingHead& head, bool audit, bool stockin)
{
    // The open period as it stands now: another client may have closed the period since
    // this one logged in.
    // A keyed posting reads it without a row lock: the close, which changes it, takes the account
    // set's write lock exclusively and so waits for the postings that hold it shared.
    // What the audit's further checks ask of the open period comes in the same read.
    // The read names the period's one counter row by its key: it is sent without a row limit,
    // so that the engine runs it as it ran it the last time instead of rewriting it.
    const DbKeyLocks* keyed = keylocks(*this);
    m_openperiod = fetch(openperiodsql(!(keyed && keyed->KeyedTransaction())), 0, false).rows.value(0);
    const int openperiod = intvalue(m_openperiod.value(0));
    if (head.pid != openperiod) {
        return Verdict::refused(audit ? QStringLiteral("不允许审核非本期的票据！！！") : closedperiodreversal(stockin));
    }
    // The bill's state as read in this transaction: another client may have audited or
    // un-audited it since this one loaded it.
    if (audit && head.recorded) {
        return Verdict::refused(QStringLiteral("票据已经审核，不允许重复审核！！！"));
    }
    if (!audit && !head.recorded) {
        return Verdict::refused(QStringLiteral("票据尚未审核，不允许反审核！！！"));
    }
    return true;
}

Verdict TrmtDM::batchexists(const QString& keyfield, int key)
{
    return batchfound(countrowswhere(QStringLiteral("mrplist"), keyfield, key) != 0);
}

Verdict TrmtDM::batchfound(bool found)
{
    // Writes held until now go first: one of them that fails is what the clerk is told.
    if (!found && m_lookups)
        if (DbExchanges* server = exchanges(*this))
            server->SendHeld();
    if (!found)
        return Verdict::refused(QStringLiteral("找不到明细行对应的价格批次，票据不能记帐或反记帐！！！"));
    return true;
}

namespace {

// result with its column at moved to the front (the key of a lookup comes first).
DbResult keyfirst(const DbResult& result, qsizetype at)
{
    DbResult r = result;
    if (at <= 0)
        return r;
    r.columns.swapItemsAt(0, at);
    for (DbRow& row : r.rows)
        if (row.size() > at)
            row.swapItemsAt(0, at);
    return r;
}

} // namespace

void TrmtDM::prereadlines(const PostingLines& lines, bool stockin, bool audit, int dptid, CoverReads& cover)
{
    const bool keep = m_lookups && !lines.empty();
    QList<int> mids, linekeys, drawn, averaged, planned, turnover;
    mids.reserve(qsizetype(lines.size()));
    linekeys.reserve(qsizetype(lines.size()));
    for (const PostingLine& l : lines) {
        mids << l.mid;
        // A stock-out line that draws on a batch never looks up a batch by its own key.
        if (stockin || l.rpid == 0)
            linekeys << l.fid;
        if (stockin && l.idid > 0)
            linekeys << l.idid;
        if (!stockin && l.rpid != 0)
            drawn << l.rpid;
        // The other tables for the materials whose lines look them up, by their kind.
        if (l.model == 1)
            averaged << l.mid;
        else if (l.model == 2)
            planned << l.mid;
        if (l.turnover)
            turnover << l.mid;
    }
    // The stock of every material; a material without a row is known to have none (every line's
    // material exists: the lines are read joined to it). The names a refusal shows are read
    // when one is shown.
    // The lines' read brought it when it was made under the whole write lock.
    const bool stockread = m_linestock.has_value();
    QList<DbStatement> sqls;
    if (!stockread)
        sqls << DbStatement(QStringLiteral("select mid,qty,cost from msrglist where ")) + keysin(QStringLiteral("mid"), distinctkeys(mids))
                    + DbStatement(QStringLiteral(" order by mid"));
    // The batches by the keys the checks name them by and, for the lookups, by every key the
    // writes name them by: the lines' own key (iid, eid) and the batches they draw on (fid).
    const QString linekey = stockin ? QStringLiteral("iid") : QStringLiteral("eid");
    QList<int> byline = stockin ? cover.byiid : cover.byeid;
    QList<int> byfid = cover.byfid;
    if (keep) {
        byline += linekeys;
        byfid += drawn;
    }
    const QList<int>& byother = stockin ? cover.byeid : cover.byiid;
    DbStatement where;
    const auto either = [&where](const QString& column, const QList<int>& keys) {
        if (!keys.isEmpty())
            where += DbStatement(where.text.isEmpty() ? QString() : QStringLiteral(" or ")) + keysin(column, distinctkeys(keys));
    };
    either(QStringLiteral("a.fid"), byfid);
    either(stockin ? QStringLiteral("a.iid") : QStringLiteral("a.eid"), byline);
    either(stockin ? QStringLiteral("a.eid") : QStringLiteral("a.iid"), byother);
    // In the batches' order, put in order here: a read by keys other than fid would have the
    // engine sort the rows first.
    const bool batches = !where.text.isEmpty();
    // A stock-in posting writing a batch again also learns what names, dates and prices it.
    if (batches)
        sqls << DbStatement((stockin ? QStringLiteral("select a.iid,a.fid,a.eid") : QStringLiteral("select a.eid,a.fid,a.iid"))
                            + QStringLiteral(",a.qty,a.dprice,a.rdprice,a.rsprice,a.orgqty")
                            + (stockin && keep ? QStringLiteral(",a.bnum,a.bdate,a.sprice,a.cid,a.cfid,a.supid,a.remark") : QString())
                            + QStringLiteral(" from mrplist a where "))
                    + where;
    // The other tables the lines look up; every read goes to the engine in one exchange.
    struct Read {
        QString table;
        QString key, second;   // the key field(s)
        QList<int> keys;
    };
    std::vector<Read> kept;
    const auto read = [&](const QString& table, const QString& key, const QList<int>& keys, const DbStatement& sql,
                          const QString& second = QString()) {
        kept.push_back(Read{table, key, second, keys});
        sqls << sql;
    };
    const QString mid = QStringLiteral("mid");
    const auto bykeys = [&mid](const QString& select, const QList<int>& keys) {
        return DbStatement(select + QStringLiteral(" where ")) + keysin(mid, distinctkeys(keys));
    };
    if (keep && !averaged.isEmpty())
        read(QStringLiteral("maplist"), mid, averaged, bykeys(QStringLiteral("select mid,fid from maplist"), averaged));
    if (keep && stockin && audit && !planned.isEmpty())
        read(QStringLiteral("mpplist"), mid, planned, bykeys(QStringLiteral("select mid from mpplist"), planned));
    if (keep && !turnover.isEmpty())
        read(QStringLiteral("cyldb"), mid, turnover,
             bykeys(QStringLiteral("select mid,qty,cost,srgqty,srgcost,eqty,ecost,fid from cyldb"), turnover));
    if (keep && !stockin && dptid != 0 && !turnover.isEmpty()) {
        QList<int> pairs;   // (dptid, mid) one after the other
        pairs.reserve(turnover.size() * 2);
        for (int m : std::as_const(turnover))
            pairs << dptid << m;
        read(QStringLiteral("cyldptlist"), QStringLiteral("dptid"), pairs,
             DbStatement(QStringLiteral("select dptid,mid,qty,cost,fid from cyldptlist where dptid=? and "), {Variant(dptid)})
                 + keysin(mid, distinctkeys(turnover)),
             mid);
    }
    QList<DbResult> results = fetchtogether(*this, sqls, true);
    auto next = [&results, at = qsizetype(0)]() mutable {
        return at < results.size() ? std::move(results[at++]) : DbResult();
    };
    // Taken once: what the posting writes after its checks is not in it.
    cover.stock = stockread ? std::move(*m_linestock) : next();
    m_linestock.reset();
    cover.batches = batches ? next() : DbResult();
    stocksql::inorder(cover.batches.rows, BatchFid);
    if (!keep)
        return;
    // A material without a stock row reads as Null in the stock's key: it is known to have none.
    m_lookups->take(QStringLiteral("msrglist"), {mid}, mids, cover.stock);
    m_lookups->take(QStringLiteral("mrplist"), {linekey}, linekeys, cover.batches);
    if (!drawn.isEmpty())
        m_lookups->take(QStringLiteral("mrplist"), {QStringLiteral("fid")}, drawn, keyfirst(cover.batches, BatchFid));
    for (const Read& r : kept) {
        DbResult result = next();
        if (r.second.isEmpty())
            m_lookups->take(r.table, {r.key}, r.keys, std::move(result));
        else
            m_lookups->take(r.table, {r.key, r.second}, r.keys, std::move(result));
    }
}

void TrmtDM::parklookups()
{
    if (!m_lookups)
        return;
    m_lookups->restart();
    m_sparelookups = std::move(m_lookups);
}

const PostingRows* TrmtDM::postedrows(const QString& table, std::initializer_list<QString> keyfields,
                                      std::initializer_list<int> keys) const
{
    return m_lookups ? m_lookups->find(table, keyfields, keys) : nullptr;
}

int TrmtDM::postedfid(const QString& table, std::initializer_list<QString> keyfields, std::initializer_list<int> keys) const
{
    const PostingRows* rows = postedrows(table, keyfields, keys);
    if (!rows || rows->count != 1)
        return 0;
    const Variant* fid = rows->value(u"fid");
    return fid && !fid->IsEmptyOrNull() ? intvalue(*fid) : 0;
}

UnitOutcome TrmtDM::imbillrecord(TClientDataSet* master, TClientDataSet* detail)
{
    return runbillposting(&TrmtDM::doimbillrecord, master, detail, true);
}

UnitOutcome TrmtDM::imbillreverse(TClientDataSet* master, TClientDataSet* detail)
{
    return runbillposting(&TrmtDM::doimbillreverse, master, detail, true);
}

UnitOutcome TrmtDM::exbillrecord(TClientDataSet* master, TClientDataSet* detail, const QList<DbStatement>& extra)
{
    return runbillposting(&TrmtDM::doexbillrecord, master, detail, false, extra);
}

UnitOutcome TrmtDM::exbillreverse(TClientDataSet* master, TClientDataSet* detail)
{
    return runbillposting(&TrmtDM::doexbillreverse, master, detail, false);
}

namespace stocksql {

// rows in the order of their key in column at (rows of one key as they came).
void inorder(QList<DbRow>& rows, qsizetype at)
{
    const auto keyof = [at](const DbRow& row) { return row.size() > at ? intvalue(row[at]) : 0; };
    const auto before = [&keyof](const DbRow& a, const DbRow& b) { return keyof(a) < keyof(b); };
    if (!std::is_sorted(rows.cbegin(), rows.cend(), before))
        std::stable_sort(rows.begin(), rows.end(), before);
}

} // namespace stocksql
