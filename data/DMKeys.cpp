// Key counters, account-set parameters, single-value lookups and existence tests.
#define QT_USE_QSTRINGBUILDER
#include "DM.h"
#include "DataProcess.h"
#include "OpenSql.h"
#include "PostingLookups.h"
#include "frmconst.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/EngineMessages.h"
#include "platform/rtl/Exceptions.h"

namespace {

// The value of the first row's field, or Null when there is no row.
Variant firstvalue(TDataSet* ds, const QString& field)
{
    // An empty dataset gives Null, so each caller's intvalue or doublevalue decides what a missing
    // row turns into; the dataset is never touched when there is no row.
    if (ds->IsEmpty())
        return Variant::Null();
    // The dataset may already be positioned past its first row, so it is moved back before the
    // field is read.
    ds->First();
    return ds->FieldByName(field)->Value();
}

// The rows each key counter numbers. A counter can fall behind them (an account set restored
// from a backup made while another workstation was saving, a row written with its key by
// hand): it never hands out a key such a row already holds, but the one after the highest.
QString numberedtable(const QString& idname)
{
    // Each pair links a counter name in IDlist to the table whose fid column it numbers. A name
    // not listed here, or padded with spaces or written in another case than the list, is matched
    // after trimming and without regard to case.
    static const std::pair<const char*, const char*> numbered[] = {
        {"iid", "ibmaster"}, {"eid", "ebmaster"}, {"mid", "mtrlist"}, {"bid", "breedlist"},
        {"cfid", "cflist"}, {"dlid", "dptlist"}, {"plid", "pjtlist"}, {"supid", "suplist"}};
    for (const auto& [name, table] : numbered)
        if (idname.trimmed().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(table);
    // An empty name tells GetnewID that the counter alone decides the next key, with no check
    // against a table.
    return QString();
}

} // namespace

void TrmtDM::openquery(const QString& sql)
{
    openquery(DbStatement(sql));
}

void TrmtDM::openquery(const DbStatement& statement)
{
    // tempqry is shared by every caller of openquery. Opening a new statement closes the previous
    // one, so a caller must read its value, as gettablevalue does through firstvalue, before
    // anything else calls openquery.
    tempqry->Close();
    tempqry->SetStatement(statement);
    trace(statement);
    tempqry->Open();
}

TQueryPtr TrmtDM::lookup(const QString& sql)
{
    return lookup(DbStatement(sql));
}

TQueryPtr TrmtDM::lookup(const DbStatement& statement)
{
    // Each lookup switches to the account set's database first and returns its own query. Its rows
    // stay readable after later lookups or openquery calls, unlike tempqry.
    OpenindicatinnDB(dbname);
    TQueryPtr query(NewQuery());
    trace(statement);
    Topensql(query.get(), statement).Execute();
    return query;
}

DbResult TrmtDM::fetch(const QString& sql, int maxRows, bool silent)
{
    return fetch(DbStatement(sql), maxRows, silent);
}

DbResult TrmtDM::fetch(const DbStatement& statement, int maxRows, bool silent)
{
    OpenindicatinnDB(dbname);
    trace(statement);
    DbResult result;
    try {
        // The rows come back as plain values in a DbResult, with no dataset. With maxRows 1, as in
        // GetID and countrowswhere, at most the first row is wanted.
        ExecuteStatement(ADOCon->Engine(), statement, result, maxRows);
    } catch (...) {
        // A state of the machine (a lost server, a full disk) or a lock wait is no failure of
        // the read: it is told as what it is.
        if (silent && !KeepsItsReason(std::current_exception()))
            Abort();
        // The exception is rethrown unchanged when silent is false, or when it is one of the
        // reasons that are kept.
        throw;
    }
    return result;
}

TQueryPtr TrmtDM::direct(const QString& sql)
{
    return direct(DbStatement(sql));
}

TQueryPtr TrmtDM::direct(const DbStatement& statement)
{
    OpenindicatinnDB(dbname);
    TQueryPtr query(NewQuery());
    // Unlike lookup, the statement is opened on the dataset itself rather than run through
    // Topensql.
    query->SetStatement(statement);
    trace(statement);
    query->Open();
    return query;
}

int TrmtDM::GetnewID(const QString& iDname)
{
    OpenindicatinnDB(dbname);
    // The read (with the lock hint) and the write back belong together: without a caller's
    // transaction they get one of their own, so two clients never get the same value.
    int n = 0;
    // The lambda returns true so that it can be handed to rununit as a unit of work. Its errors
    // reach the caller either directly or through outcome.error.
    auto work = [&] {
        TQueryPtr query(NewQuery());
        const DbStatement select(QStringLiteral("select id from IDlist  with(Xlock) where IDname=?"), {sqlvalue(iDname)});
        query->SetStatement(select);
        trace(select);
        query->Open();
        if (query->IsEmpty())
            throw EDatabaseError(QStringLiteral("计数器“%1”不存在，无法取得新编号！").arg(iDname));
        // Worked example: a counter holding 40 gives n = 41. If ibmaster's highest fid is 57, the
        // check below raises n to 58, and 58 is both returned and stored as the counter's new
        // value.
        n = intvalue(query->FieldByName(QStringLiteral("id"))->Value()) + 1;
        if (const QString table = numberedtable(iDname); !table.isEmpty()) {
            const DbResult top = fetch(QStringLiteral("select max(fid) from ") + table, 1, false);
            if (!top.rows.isEmpty() && !top.rows.first().isEmpty())
                n = std::max(n, intvalue(top.rows.first().first()) + 1);
        }
        // The read dataset is closed before the same query object is reused for the update.
        query->Close();
        const DbStatement update(QStringLiteral("update idlist set id=? where idname=?"), {Variant(n), sqlvalue(iDname)});
        query->SetStatement(update);
        trace(update);
        query->ExecSQL();
        return true;
    };
    // Inside a caller's transaction the work joins it, and the lock hint holds until that
    // transaction ends.
    if (ADOCon->InTransaction())
        work();
    else if (const UnitOutcome outcome = rununit(work, false); outcome.error)
        std::rethrow_exception(outcome.error);
    return n;
}

int TrmtDM::GetID(const QString& idname)
{
    // Only the value is wanted: read straight from the engine, without a dataset.
    const DbResult r =
        fetch(DbStatement(QStringLiteral("select id from IDlist with(Xlock) where IDname=?"), {Variant(idname.trimmed())}), 1, false);
    // An unknown counter gives 0. Unlike GetnewID, this only reads the stored value and never
    // advances it.
    return r.rows.isEmpty() || r.rows.first().isEmpty() ? 0 : intvalue(r.rows.first().first());
}

int TrmtDM::newbillkey(bool stockin, int key)
{
    const QString table = stockin ? QStringLiteral("ibmaster") : QStringLiteral("ebmaster");
    // A caller's key is kept only when it is positive and no master row of that kind holds it yet.
    // For example, key 120 on a free ibmaster gives 120, while 0, a negative key or a taken one
    // draws a fresh key from the iid or eid counter.
    if (key > 0 && countrowswhere(table, QStringLiteral("fid"), key) == 0)
        return key;
    return GetnewID(stockin ? QStringLiteral("iid") : QStringLiteral("eid"));
}

// %.3d pads with zeros to at least three digits: 7 gives "007", and 1234 stays "1234".
QString TrmtDM::getnewtreefid(int id) const { return QString::asprintf("%.3d", id); }

int TrmtDM::getsystemvalue(const QString& strname)
{
    TQueryPtr query = lookup(DbStatement(QStringLiteral("select ivalue from systemset  where name=?"), {Variant(strname)}));
    return intvalue(firstvalue(query.get(), QStringLiteral("ivalue")));
}

bool TrmtDM::setsystemid(const QString& idname, int id)
{
    // The write goes through execwrite with the systemset table named, rather than as a bare
    // statement.
    return execwrite(PostingVerb::Update, QStringLiteral("systemset"),
                     DbStatement(QStringLiteral("update systemset set ivalue=? where name=?"), {sqlvalue(id), sqlvalue(idname)}));
}

double TrmtDM::gettablevalue(const QString& tablename, const QString& Ffieldname, int Fid, const QString& refieldname)
{
    OpenindicatinnDB(dbname);
    // Table and column names are put into the statement text as given. Only the key value is bound
    // as a parameter.
    openquery(DbStatement(QStringLiteral("select ") + refieldname + QStringLiteral(" from ") + tablename
                              + QStringLiteral(" where ") + Ffieldname + QStringLiteral("=?"),
                          {Variant(Fid)}));
    return doublevalue(firstvalue(tempqry.get(), refieldname));
}

double TrmtDM::gettablevaluetwo(const QString& tablename, const QString& kfieldname1, const QString& kfieldname2,
                                int kid1, int kid2, const QString& refieldname)
{
    OpenindicatinnDB(dbname);
    openquery(DbStatement(QStringLiteral("select ") + refieldname + QStringLiteral(" from ") + tablename
                              + QStringLiteral(" where ") + kfieldname1 + QStringLiteral("=? and ") + kfieldname2
                              + QStringLiteral("=?"),
                          {Variant(kid1), Variant(kid2)}));
    return doublevalue(firstvalue(tempqry.get(), refieldname));
}

TrmtDM::TableValues TrmtDM::gettablevalues(const QString& tablename, std::initializer_list<QString> keyfields,
                                            std::initializer_list<int> keys,
                                            std::initializer_list<QString> refieldnames, bool* found)
{
    // TableValues is filled for at most the first four field names; any further names are still
    // selected below but not stored.
    const qsizetype count = std::min<qsizetype>(qsizetype(refieldnames.size()), 4);
    // Rows held by postedrows for these keys answer before the database does.
    if (const PostingRows* kept = postedrows(tablename, keyfields, keys)) {
        TableValues values;
        bool all = true;
        // The kept rows are used only when exactly one row matches. With any other count the loop
        // does not run, so all stays true and the defaults are returned with found set to false.
        for (qsizetype i = 0; i < count && kept->count == 1; ++i) {
            const Variant* v = kept->value(refieldnames.begin()[i]);
            // A field missing from the kept row clears all, and the whole answer is then read from
            // the database instead.
            all = all && v;
            // Stock columns are kept exact (Currency): read as doublevalue does, without a call.
            if (v)
                values[i] = v->Type() == VarType::Currency ? v->AsCurrencyRaw().ToDouble() : doublevalue(*v);
        }
        if (all) {
            if (found)
                *found = kept->count == 1;
            return values;
        }
    }
    QStringList where;
    QVector<Variant> keyvalues;
    for (qsizetype i = 0; i < qsizetype(keyfields.size()); ++i) {
        where << keyfields.begin()[i] + QStringLiteral("=?");
        // Keys fewer than key fields are padded with 0. For fields {"mid","pid"} with keys {5},
        // the condition is mid=5 and pid=0.
        keyvalues << Variant(i < qsizetype(keys.size()) ? keys.begin()[i] : 0);
    }
    // Only the values are wanted: read straight from the engine, without a dataset.
    const DbResult r = fetch(DbStatement(QStringLiteral("select ") + QStringList(refieldnames).join(QLatin1Char(','))
                                             + QStringLiteral(" from ") + tablename + QStringLiteral(" where ")
                                             + where.join(QStringLiteral(" and ")),
                                         keyvalues),
                             1, false);
    TableValues values;
    const bool any = !r.rows.isEmpty();
    // Slots past the returned columns, or all slots when no row matches, keep TableValues'
    // defaults.
    if (any)
        for (qsizetype i = 0; i < count && i < r.rows.first().size(); ++i)
            values[i] = doublevalue(r.rows.first()[i]);
    if (found)
        *found = any;
    return values;
}

int TrmtDM::getfieldvalue(const QString& tablename, const QString& Ffieldname)
{
    OpenindicatinnDB(dbname);
    // There is no where clause, so the value comes from whichever row the engine returns first.
    openquery(QStringLiteral("select ") + Ffieldname + QStringLiteral(" from ") + tablename);
    return intvalue(firstvalue(tempqry.get(), Ffieldname));
}

bool TrmtDM::getvaluebycode(const QString& tablename, const QString& JMvalue, const QString& IDfieldname,
                            const QString& strfieldname, int& fid, QString& strname)
{
    TQueryPtr query = lookup(DbStatement(QStringLiteral("select ") + IDfieldname + QStringLiteral(",") + strfieldname
                                             + QStringLiteral(" from ") + tablename + QStringLiteral(" where Fcode =?"),
                                         {Variant(JMvalue)}));
    // Exactly one row with this Fcode is required. With none or several, false is returned and fid
    // and strname are left as the caller passed them.
    if (query->RecordCount() != 1)
        return false;
    query->First();
    fid = intvalue(query->FieldByName(IDfieldname)->Value());
    strname = query->FieldByName(strfieldname)->AsString();
    return true;
}

int TrmtDM::countrowswhere(const QString& table, const QString& field, int value)
{
    // A kept count is returned as it stands and may exceed 1. The database path below gives only 0
    // or 1.
    if (const PostingRows* kept = postedrows(table, {field}, {value}))
        return kept->count;
    // Only whether there is a row: read straight from the engine, a failure aborts silently
    // as a lookup does.
    const DbResult r =
        fetch(DbStatement(QStringLiteral("select * from ") + table + QStringLiteral(" where ") + field + QStringLiteral("=?"),
                          {Variant(value)}),
              1, true);
    // Only whether a row came back counts, since at most one row was fetched.
    return r.rows.isEmpty() ? 0 : 1;
}

int TrmtDM::countrowswheretwo(const QString& table, const QString& firstfield, const QString& secondfield,
                              int firstvalue, int secondvalue)
{
    if (const PostingRows* kept = postedrows(table, {firstfield, secondfield}, {firstvalue, secondvalue}))
        return kept->count;
    TQueryPtr query = lookup(DbStatement(QStringLiteral("select * from ") + table + QStringLiteral(" where ") + firstfield
                                             + QStringLiteral("=? and ") + secondfield + QStringLiteral("=?"),
                                         {Variant(firstvalue), Variant(secondvalue)}));
    return query->IsEmpty() ? 0 : 1;
}

bool TrmtDM::exitfieldvalue(const QString& tablename, const QString& kfieldname, int Kid)
{
    // True only for a count of exactly 1. Two kept rows with this key make it false.
    return countrowswhere(tablename, kfieldname, Kid) == 1;
}

int TrmtDM::getrecordcount(const QString& sql)
{
    // Runs in whatever database the connection is in: no database switch.
    TQueryPtr query(NewQuery());
    // The statement is run as given, with no parameters bound, and its full result is loaded to be
    // counted.
    trace(sql);
    Topensql(query.get(), sql).Execute();
    return query->RecordCount();
}

int TrmtDM::getpricemodal(int mid)
{
    // The price mode is read from the material's category (breedlist through mtrlist.bid). A
    // material without a category row gives no row, and so Null.
    TQueryPtr query = lookup(DbStatement(QStringLiteral("select b.pricemodal from mtrlist a,breedlist b where a.fid=? and a.bid =b.fid"),
                                         {sqlvalue(mid)}));
    return intvalue(firstvalue(query.get(), QStringLiteral("pricemodal")));
}

int TrmtDM::getbreedtype(int mid)
{
    TQueryPtr query = lookup(DbStatement(QStringLiteral("select b.breedtype from mtrlist a,breedlist b where a.fid=? and a.bid =b.fid"),
                                         {Variant(mid)}));
    return intvalue(firstvalue(query.get(), QStringLiteral("breedtype")));
}

double TrmtDM::GetAdmiRate(int mid)
{
    TQueryPtr query = lookup(DbStatement(QStringLiteral("select b.adminrate from mtrlist a,breedlist b where a.fid=? and a.bid =b.fid"),
                                         {Variant(mid)}));
    return doublevalue(firstvalue(query.get(), QStringLiteral("adminrate")));
}

double TrmtDM::getpprice(int mid)
{
    TQueryPtr query = lookup(DbStatement(getmpplist() + QStringLiteral(" where mid=?"), {sqlvalue(mid)}));
    return doublevalue(firstvalue(query.get(), QStringLiteral("pprice")));
}

double TrmtDM::getaprice(int mid)
{
    // The batch SELECT has no maprice column: this ends with the field-not-found error.
    TQueryPtr query = lookup(DbStatement(getmaplist() + QStringLiteral(" where mid=?"), {sqlvalue(mid)}));
    return doublevalue(query->FieldByName(QStringLiteral("maprice"))->Value());
}

double TrmtDM::getdefaultbalance()
{
    // Among the visible balance currencies, the one with the lowest fid wins.
    TQueryPtr query = direct(QStringLiteral("select tobalance  from currencyset where isbalance=1 and visibled=1 order by fid"));
    return doublevalue(firstvalue(query.get(), QStringLiteral("tobalance")));
}

QString TrmtDM::getmrplist() const
{
    // The outer joins keep every batch row even when its material, currency, cost item or supplier
    // row is missing; those names then come back Null.
    return QStringLiteral(" SELECT dbo.currencyset.cryname, dbo.suplist.prtname AS supname, dbo.cflist.prtname AS cfname, dbo.mrplist.bdate, dbo.mrplist.bnum, dbo.mrplist.qty, dbo.mrplist.sprice,")
         + QStringLiteral(" dbo.mrplist.dprice, dbo.mrplist.rsprice, dbo.mrplist.rdprice, dbo.mrplist.remark, dbo.mrplist.mid, dbo.mrplist.fid, dbo.mrplist.block, dbo.mtrlist.mname,")
         + QStringLiteral(" dbo.mtrlist.mtype, dbo.mtrlist.munit, dbo.mrplist.cid, dbo.mrplist.cfid, dbo.mrplist.supid, dbo.mrplist.Pid")
         + QStringLiteral(" FROM  dbo.mrplist LEFT OUTER JOIN")
         + QStringLiteral(" dbo.mtrlist ON dbo.mrplist.mid = dbo.mtrlist.FID LEFT OUTER JOIN")
         + QStringLiteral(" dbo.currencyset ON dbo.mrplist.cid = dbo.currencyset.fid LEFT OUTER JOIN")
         + QStringLiteral(" dbo.cflist ON dbo.mrplist.cfid = dbo.cflist.fid LEFT OUTER JOIN")
         + QStringLiteral(" dbo.suplist ON dbo.mrplist.supid = dbo.suplist.fid");
}

QString TrmtDM::getmaplist() const
{
    // Unlike getmrplist, this query carries the bill keys (iid, eid) and the original quantity and
    // prices, but does not join mtrlist, so it has no material names.
    return QStringLiteral("SELECT dbo.currencyset.cryname AS currency, dbo.suplist.prtname AS supname, dbo.cflist.prtname AS cfname, dbo.mrplist.fid, dbo.mrplist.mid, dbo.mrplist.bdate,")
         + QStringLiteral(" dbo.mrplist.bnum, dbo.mrplist.iid, dbo.mrplist.eid, dbo.mrplist.orgqty, dbo.mrplist.orgdprice, dbo.mrplist.orgrdprice, dbo.mrplist.qty, dbo.mrplist.sprice,")
         + QStringLiteral(" dbo.mrplist.dprice, dbo.mrplist.rsprice, dbo.mrplist.rdprice, dbo.mrplist.remark, dbo.mrplist.block, dbo.mrplist.Pid, dbo.mrplist.cid, dbo.mrplist.cfid,")
         + QStringLiteral(" dbo.mrplist.supid")
         + QStringLiteral(" FROM  dbo.mrplist LEFT OUTER JOIN")
         + QStringLiteral(" dbo.suplist ON dbo.mrplist.supid = dbo.suplist.fid LEFT OUTER JOIN")
         + QStringLiteral(" dbo.currencyset ON dbo.mrplist.cid = dbo.currencyset.fid LEFT OUTER JOIN ")
         + QStringLiteral(" dbo.cflist ON dbo.mrplist.cfid = dbo.cflist.fid ");
}

QString TrmtDM::getmpplist() const
{
    // The inner joins drop every price row whose material or material category is missing, so
    // getpprice finds nothing for such a material.
    return QStringLiteral("SELECT dbo.mpplist.fid, dbo.mpplist.mid, dbo.mpplist.pprice, dbo.mtrlist.mname, dbo.mtrlist.mtype, dbo.mtrlist.munit, dbo.breedlist.code, dbo.mtrlist.remark,")
         + QStringLiteral(" dbo.breedlist.pricemodal")
         + QStringLiteral(" FROM  dbo.mpplist INNER JOIN")
         + QStringLiteral(" dbo.mtrlist ON dbo.mpplist.mid = dbo.mtrlist.FID INNER JOIN")
         + QStringLiteral(" dbo.breedlist ON dbo.mtrlist.bID = dbo.breedlist.FID");
}

bool TrmtDM::setmrplistlock(int fid, bool value)
{
    // The table and the key field are passed along with the statement, which ties the write to the
    // mrplist row with this fid.
    return execwrite(PostingVerb::Update, QStringLiteral("mrplist"), {QStringLiteral("fid")}, {fid},
                     DbStatement(value ? QStringLiteral("update mrplist set block=1 where fid=?")
                                       : QStringLiteral("update mrplist set block=0 where fid=?"),
                                 {Variant(fid)}));
}

bool TrmtDM::addnewmtrlist(int fid, int bid, const QString& code, const QString& mname, const QString& mtype,
                           const QString& munit, const QString& remark)
{
    // The statement text is built once and reused. The fid must be supplied by the caller, for
    // example from GetnewID with "mid".
    static const QString sql = QStringLiteral("insert into mtrlist (fid, bid,code, mname, mtype, munit,remark) values (?,?,?,?,?,?,?)");
    return execbound(sql, {sqlvalue(fid), sqlvalue(bid), sqlvalue(code), sqlvalue(mname), sqlvalue(mtype),
                           sqlvalue(munit), sqlvalue(remark)});
}
