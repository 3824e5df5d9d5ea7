// Cost statistics: one quantity and one amount per report cell, from the current tables for
// the open period and from the snapshots of the period close for a closed one; and the lists
// of tree nodes the reports use as rows and columns.
#include "DM.h"
#include "DataProcess.h"
#include "KeyConditions.h"
#include "frmconst.h"
#include "platform/db/ADOConnection.h"
#include "platform/db/ADOQuery.h"
#include "platform/db/sqlite/SqliteEngine.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>

namespace {

// Computes the quantity and amount for one report cell, and builds the tree-node lists the reports
// lay out as rows and columns. Each figure getter builds a statement and hands it to readnumcost,
// which runs it on the shared tempqry and reads the two sums from the first row, or 0 and 0 when
// there is no row. The open period (curpid) reads the current tables; any other period reads the
// pre* snapshot tables filtered by pid. Category figures narrow materials by code prefix
// (codecondition), then by subtreecondition, which adds a key list only when the prefix also
// matches nodes outside the subtree. walktreenodes walks child packets recursively down to a
// depth, optionally keeping only nodes that have figures.
TClientDataSetPtr opened(const TDataPacket& packet)
{
    TClientDataSetPtr cds(NewClientDataSet());
    cds->SetData(packet);
    return cds;
}

// An inactive data set counts as empty, so callers can stop on 0 before reading any field.
int rowcount(const TClientDataSetPtr& cds) { return cds->Active() ? cds->RecordCount() : 0; }

// Both sums are aliased qty and dprice, the names readnumcost is given; getinnumcostbycid sums
// amount under the same dprice alias for the same reason.
const QString kInCommon = QStringLiteral("select sum(b.qty) as qty,sum(b.dprice) as dprice from ");

// Whether the connection runs on the embedded SQLite engine, which decides the form of
// billperiod's term.
bool embedded(TADOConnection& con) { return dynamic_cast<sqlitedb::SqliteEngine*>(&con.Engine()) != nullptr; }

// The period term of the bill masters in a category's statement, the period its value. On the
// embedded engine it is kept off the period index ("+a.pid"), so the engine reads the category's
// materials from the code range and their bill lines by material, not every line of the period
// per category.
QString billperiod(TADOConnection& con)
{
    // Either form binds one placeholder, the period. The caller's Variant(periodno) must therefore
    // be the first parameter, ahead of those codecondition and subtreecondition append.
    return embedded(con) ? QStringLiteral("+a.pid=?") : QStringLiteral("a.pid=?");
}

} // namespace

// A code prefix is also given as the range of the text order that holds every code beginning
// with it (prefixstatement): both engines' code indexes serve it, the server's LIKE (which
// ignores case by a computed value) none.
DbStatement TrmtDM::codecondition(const QString& column, const QString& code)
{
    // Every category condition in this file goes through here, so a change here changes the stock,
    // receipt and issue figures together.
    return prefixstatement(column, code, true);
}

namespace {


} // namespace

// Opens the database before each query and reuses tempqry, so one call must finish before the next
// starts. Only the first row is read, which suffices because every statement passed in is a single
// aggregate.
void TrmtDM::readnumcost(const DbStatement& sql, const QString& numfield, const QString& costfield, double& num,
                         double& cost)
{
    OpenindicatinnDB(dbname);
    openquery(sql);
    // No row at all leaves no sums to read, so both outputs are set to 0 rather than keeping the
    // caller's values.
    if (tempqry->IsEmpty()) {
        num = 0;
        cost = 0;
    } else {
        tempqry->First();
        num = doublevalue(tempqry->FieldByName(numfield)->Value());
        cost = doublevalue(tempqry->FieldByName(costfield)->Value());
    }
    // Closed so the next call can reopen tempqry with a new statement.
    tempqry->Close();
}

// Fetches every node of the table whose code starts with code, then lets subtreekeys decide
// whether the prefix alone is exact. The result is appended after codecondition's term, so it
// begins with " and ".
DbStatement TrmtDM::subtreecondition(const QString& tablename, const QString& code, const QString& idcolumn)
{
    OpenindicatinnDB(dbname);
    // A query of its own, so tempqry is left free for readnumcost.
    TQueryPtr query(NewQuery());
    query->SetStatement(QStringLiteral("select fid,pfid,code from ") + tablename + QStringLiteral(" where ")
                        + codecondition(QStringLiteral("code"), code));
    query->Open();
    QList<TPeriodFigures::Node> nodes;
    for (query->First(); !query->Eof(); query->Next())
        nodes.append({query->FieldByName(QStringLiteral("fid"))->AsInteger(),
                      query->FieldByName(QStringLiteral("pfid"))->AsInteger(),
                      query->FieldByName(QStringLiteral("code"))->AsString()});
    const QList<int> keys = subtreekeys(nodes, code);
    // An empty statement appends nothing, so the code prefix alone selects the rows.
    if (keys.isEmpty())
        return DbStatement();
    return DbStatement(QStringLiteral(" and ")) + keysin(idcolumn, keys);
}

QList<int> TrmtDM::subtreekeys(const QList<TPeriodFigures::Node>& nodes, const QString& code)
{
    // A node's code is its parent's code followed by its own key in at least three digits, so
    // once keys pass 999 a code is no longer a unique prefix ("000100" begins "0001000"). Every
    // node of the subtree does begin with the code; the prefix's other nodes are told apart by
    // their parent links.
    QHash<int, int> parent;
    QSet<int> inside;
    // Example: code "000100" fetches node A ("000100", key 100) and node B ("0001000", key 1000
    // under the node coded "000"). Only A matches the code exactly, so inside starts as {A}.
    for (const TPeriodFigures::Node& node : nodes) {
        parent.insert(node.fid, node.pfid);
        if (node.code == code)
            inside.insert(node.fid);
    }
    if (inside.isEmpty())
        return {}; // not a node's code (e.g. "0" for every category): the prefix stands
    // A node is in the subtree when one of its ancestors among the prefix's nodes is a root of it.
    QSet<int> outside;
    // Climbs parent links until it reaches an inside node. It memoises each answer in inside or
    // outside, stops when a node is its own parent, and gives up after parent.size() steps so that
    // a cycle cannot recurse forever. In the example, B's parent "000" was not fetched, so B lands
    // in outside, while A's child "000100005" joins inside.
    std::function<bool(int, int)> within = [&](int fid, int depth) -> bool {
        if (inside.contains(fid))
            return true;
        if (outside.contains(fid) || depth > parent.size())
            return false;
        const auto it = parent.constFind(fid);
        const bool in = it != parent.constEnd() && it.value() != fid && within(it.value(), depth + 1);
        (in ? inside : outside).insert(fid);
        return in;
    };
    // Classifies every fetched node, not only those reached from the roots.
    for (auto it = parent.constBegin(); it != parent.constEnd(); ++it)
        within(it.key(), 0);
    // When nothing outside the subtree shares the prefix, an empty list tells subtreecondition to
    // add no key term.
    if (outside.isEmpty())
        return {};
    QList<int> keys = inside.values();
    // Sorted so the same subtree always yields the same statement text.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// ----- per material -----

void TrmtDM::Getmtrinitnumcost(double& prenum, double& Precost, int periodno, int materialno)
{
    // The current table holds the open period only, so it is filtered by material alone; the
    // snapshot table needs the period too. The cost sum is aliased preprice, and that is the name
    // readnumcost is asked to read.
    const DbStatement sql = periodno == curpid
        ? DbStatement(QStringLiteral("select sum(preqty) as preqty,sum(precost) as preprice from msrglist where mid=?"),
                      {Variant(materialno)})
        : DbStatement(QStringLiteral("select sum(preqty) as preqty,sum(precost) as preprice from premsrglist where  pid=? and mid=?"),
                      {Variant(periodno), Variant(materialno)});
    readnumcost(sql, QStringLiteral("preqty"), QStringLiteral("preprice"), prenum, Precost);
}

void TrmtDM::Getmtrendnumcost(double& num_, double& cost, int periodno, int materialno)
{
    // Same choice of table as Getmtrinitnumcost, with the period-end columns; cost is exposed as
    // price.
    const DbStatement sql = periodno == curpid
        ? DbStatement(QStringLiteral("select sum(qty) as qty,sum(cost) as price from msrglist where mid=?"), {Variant(materialno)})
        : DbStatement(QStringLiteral("select sum(qty) as qty,sum(cost) as price from premsrglist where  pid=? and mid=?"),
                      {Variant(periodno), Variant(materialno)});
    readnumcost(sql, QStringLiteral("qty"), QStringLiteral("price"), num_, cost);
}

void TrmtDM::Getmtrinnumcost(double& num_, double& cost, int periodno, int materialno)
{
    // Only posted bills (brecorded=1) of the period count; the amount is the sum of the lines'
    // dprice.
    readnumcost(DbStatement(QStringLiteral("select sum(b.qty) as qty,sum(b.dprice) as dprice from ibmaster a,ibdetail b"
                                           " where a.fid=b.iid and a.pid=? and a.brecorded=1 and b.mid=?"),
                            {Variant(periodno), Variant(materialno)}),
                QStringLiteral("qty"), QStringLiteral("dprice"), num_, cost);
}

void TrmtDM::Getmtrexnumcost(double& num_, double& cost, int periodno, int materialno)
{
    // The stock-out counterpart of Getmtrinnumcost, over ebmaster and ebdetail joined on eid.
    readnumcost(DbStatement(QStringLiteral("select sum(b.qty) as qty,sum(b.dprice) as dprice from ebmaster a,ebdetail b"
                                           "  where a.fid=b.eid and a.pid=? and a.brecorded=1 and b.mid=?"),
                            {Variant(periodno), Variant(materialno)}),
                QStringLiteral("qty"), QStringLiteral("dprice"), num_, cost);
}

// ----- per category -----

void TrmtDM::GetTypeinitnumcost(double& num_, double& cost, const QString& code, int periodno)
{
    // Sums preqty and precost but exposes them as preqty and preprice, the names typestocknumcost
    // reads back.
    typestocknumcost(num_, cost, code, periodno, {QStringLiteral("preqty"), QStringLiteral("precost")},
                     {QStringLiteral("preqty"), QStringLiteral("preprice")});
}

void TrmtDM::GetTypeendnumcost(double& num_, double& cost, const QString& code, int periodno)
{
    typestocknumcost(num_, cost, code, periodno, {QStringLiteral("qty"), QStringLiteral("cost")},
                     {QStringLiteral("qty"), QStringLiteral("price")});
}

void TrmtDM::typestocknumcost(double& num_, double& cost, const QString& code, int periodno,
                              const std::array<QString, 2>& columns, const std::array<QString, 2>& names)
{
    // Example: columns {qty,cost} with names {qty,price} give "select sum(a.qty) as
    // qty,sum(a.cost) as price".
    const QString sums = QStringLiteral("select sum(a.") + columns[0] + QStringLiteral(") as ") + names[0]
                       + QStringLiteral(",sum(a.") + columns[1] + QStringLiteral(") as ") + names[1];
    // Parameter order follows the text: the period (closed periods only), then codecondition's
    // values, then subtreecondition's keys.
    const DbStatement sql = (periodno == curpid
                                 ? DbStatement(sums + QStringLiteral(" from msrglist a,mtrlist b where a.mid=b.fid and "))
                                 : DbStatement(sums + QStringLiteral(" from premsrglist a,mtrlist b where a.mid=b.fid and a.pid=? and "),
                                               {Variant(periodno)}))
                          + codecondition(QStringLiteral("b.code"), code)
                          + subtreecondition(QStringLiteral("breedlist"), code, QStringLiteral("b.bid"));
    readnumcost(sql, names[0], names[1], num_, cost);
}

void TrmtDM::GetTypeInnumcost(double& num_, double& cost, const QString& code, int periodno)
{
    // Materials are reached through mtrlist so that the category's code and subtree conditions can
    // apply to c.code and c.bid.
    readnumcost(DbStatement(kInCommon + QStringLiteral("ibmaster a,ibdetail b,mtrlist c")
                                + QStringLiteral("  where a.fid=b.iid and b.mid=c.fid and ") + billperiod(*ADOCon)
                                + QStringLiteral(" and a.brecorded=1 and "),
                            {Variant(periodno)})
                    + codecondition(QStringLiteral("c.code"), code)
                    + subtreecondition(QStringLiteral("breedlist"), code, QStringLiteral("c.bid")),
                QStringLiteral("qty"), QStringLiteral("dprice"), num_, cost);
}

void TrmtDM::GetTypeexnumcost(double& num_, double& cost, const QString& code, int periodno)
{
    readnumcost(DbStatement(kInCommon + QStringLiteral("ebmaster a,ebdetail b,mtrlist c")
                                + QStringLiteral("  where a.fid=b.eid and b.mid=c.fid and ") + billperiod(*ADOCon)
                                + QStringLiteral(" and a.brecorded=1 and "),
                            {Variant(periodno)})
                    + codecondition(QStringLiteral("c.code"), code)
                    + subtreecondition(QStringLiteral("breedlist"), code, QStringLiteral("c.bid")),
                QStringLiteral("qty"), QStringLiteral("dprice"), num_, cost);
}

// ----- per category and a second item -----

namespace {
const QString kInTables = QStringLiteral("ibmaster a,ibdetail b,mtrlist c");
const QString kInJoin = QStringLiteral(" where a.fid=b.iid and b.mid=c.fid and ");
const QString kExTables = QStringLiteral("ebmaster a,ebdetail b,mtrlist c");
const QString kExJoin = QStringLiteral(" where a.fid=b.eid and b.mid=c.fid and ");
const QString kCategory = QStringLiteral(" and a.brecorded=1 and ");
} // namespace

void TrmtDM::itemcodenumcost(double& num_, double& cost, bool receipts, const QString& breedcode,
                             const QString& itemcolumn, const QString& itemcode, const QString& itemtable,
                             const QString& idcolumn, int periodno)
{
    // Two prefix terms are joined by a literal " and ": the category on c.code and the item on
    // itemcolumn. Each then gets its own subtree narrowing, on c.bid and on idcolumn.
    readnumcost(DbStatement(kInCommon + (receipts ? kInTables + kInJoin : kExTables + kExJoin) + billperiod(*ADOCon) + kCategory,
                            {Variant(periodno)})
                    + codecondition(QStringLiteral("c.code"), breedcode) + QStringLiteral(" and ")
                    + prefixstatement(itemcolumn, itemcode, false)
                    + subtreecondition(QStringLiteral("breedlist"), breedcode, QStringLiteral("c.bid"))
                    + subtreecondition(itemtable, itemcode, idcolumn),
                QStringLiteral("qty"), QStringLiteral("dprice"), num_, cost);
}

TrmtDM::TItemTerms TrmtDM::itemterms(quint8 kind)
{
    // Kind 2 is cf, 3 is sup, 4 is dpt; kind 5 and any other value fall to the pjt columns.
    switch (kind) {
    case 2: return {QStringLiteral("a.cfcode"), QStringLiteral("cflist"), QStringLiteral("a.cfid")};
    case 3: return {QStringLiteral("a.supcode"), QStringLiteral("suplist"), QStringLiteral("a.supid")};
    case 4: return {QStringLiteral("a.dptcode"), QStringLiteral("dptlist"), QStringLiteral("a.dptid")};
    default: return {QStringLiteral("a.pjtcode"), QStringLiteral("pjtlist"), QStringLiteral("a.pjtid")};
    }
}

void TrmtDM::getinnumcostbycfcode(double& num_, double& cost, const QString& breedcode, const QString& cfcode,
                                 int periodno)
{
    const TItemTerms t = itemterms(2);
    itemcodenumcost(num_, cost, true, breedcode, t.column, cfcode, t.table, t.idcolumn, periodno);
}

void TrmtDM::getinnumcostbysupcode(double& num_, double& cost, const QString& breedcode, const QString& supcode,
                                  int periodno)
{
    const TItemTerms t = itemterms(3);
    itemcodenumcost(num_, cost, true, breedcode, t.column, supcode, t.table, t.idcolumn, periodno);
}

void TrmtDM::getinnumcostbycid(double& num_, double& cost, const QString& breedcode, int cid, int periodno)
{
    // The amount summed is b.amount rather than dprice, but it is still aliased dprice, so
    // readnumcost reads it under the usual name.
    readnumcost(DbStatement(QStringLiteral("select sum(b.qty) as qty,sum(b.amount) as dprice from ") + kInTables + kInJoin
                                + billperiod(*ADOCon) + kCategory,
                            {Variant(periodno)})
                    + codecondition(QStringLiteral("c.code"), breedcode) + DbStatement(QStringLiteral(" and a.cid =?"), {sqlvalue(cid)})
                    + subtreecondition(QStringLiteral("breedlist"), breedcode, QStringLiteral("c.bid")),
                QStringLiteral("qty"), QStringLiteral("dprice"), num_, cost);
}

void TrmtDM::getinnumcostbycf(double& num_, double& cost, const QString& code, int cfid, int periodno)
{
    readnumcost(DbStatement(kInCommon + kInTables + kInJoin + billperiod(*ADOCon) + kCategory, {Variant(periodno)})
                    + codecondition(QStringLiteral("c.code"), code) + DbStatement(QStringLiteral(" and a.cfid=?"), {Variant(cfid)})
                    + subtreecondition(QStringLiteral("breedlist"), code, QStringLiteral("c.bid")),
                QStringLiteral("qty"), QStringLiteral("dprice"), num_, cost);
}

void TrmtDM::Getexnumcostbydptcode(double& num_, double& cost, const QString& breedcode, const QString& dptcode,
                                  int periodno)
{
    const TItemTerms t = itemterms(4);
    itemcodenumcost(num_, cost, false, breedcode, t.column, dptcode, t.table, t.idcolumn, periodno);
}

void TrmtDM::GetExnumcostbypjtcode(double& num_, double& cost, const QString& breedcode, const QString& pjtcode,
                                  int periodno)
{
    const TItemTerms t = itemterms(5);
    itemcodenumcost(num_, cost, false, breedcode, t.column, pjtcode, t.table, t.idcolumn, periodno);
}

void TrmtDM::Getexnumcostbydpt(double& num_, double& cost, const QString& code, int Departmentno, int periodno)
{
    readnumcost(DbStatement(kInCommon + QStringLiteral("ebmaster a,ebdetail b,mtrlist c ")
                                + QStringLiteral("where a.fid=b.eid and b.mid=c.fid and ") + billperiod(*ADOCon) + kCategory,
                            {Variant(periodno)})
                    + codecondition(QStringLiteral("c.code"), code)
                    + DbStatement(QStringLiteral("  and a.dptid=?"), {Variant(Departmentno)})
                    + subtreecondition(QStringLiteral("breedlist"), code, QStringLiteral("c.bid")),
                QStringLiteral("qty"), QStringLiteral("dprice"), num_, cost);
}

void TrmtDM::GetExnumcostbypjt(double& num_, double& cost, const QString& code, int projectno, int periodno)
{
    readnumcost(DbStatement(kInCommon + kExTables + kExJoin + billperiod(*ADOCon) + kCategory, {Variant(periodno)})
                    + codecondition(QStringLiteral("c.code"), code) + DbStatement(QStringLiteral(" and a.pjtid=?"), {Variant(projectno)})
                    + subtreecondition(QStringLiteral("breedlist"), code, QStringLiteral("c.bid")),
                QStringLiteral("qty"), QStringLiteral("dprice"), num_, cost);
}

void TrmtDM::getnumcostbycode(double& num_, double& cost, const QString& breedcode, const QString& itemcode,
                              int periodno, quint8 kind)
{
    // Kinds 2 and 3 read receipts and kinds 4 and 5 read stock-out bills. Any other kind returns
    // without touching num_ or cost, so the caller's values stand.
    switch (kind) {
    case 2: getinnumcostbycfcode(num_, cost, breedcode, itemcode, periodno); break;
    case 3: getinnumcostbysupcode(num_, cost, breedcode, itemcode, periodno); break;
    case 4: Getexnumcostbydptcode(num_, cost, breedcode, itemcode, periodno); break;
    case 5: GetExnumcostbypjtcode(num_, cost, breedcode, itemcode, periodno); break;
    default: break;
    }
}

// ----- turnover materials in use -----

void TrmtDM::getcyldptmuncostbymid(int mid, int dptid, int pid, double& num_, double& cost)
{
    // The open period reads cyldptlist by department and material; a closed period reads
    // precyldptlist, which also needs pid.
    const DbStatement sql = pid == curpid
        ? DbStatement(QStringLiteral("select sum(qty) as qty,sum(cost) as cost   from cyldptlist where  dptid=? and mid=?"),
                      {sqlvalue(dptid), sqlvalue(mid)})
        : DbStatement(QStringLiteral("select sum(qty) as qty,sum(cost) as cost  from precyldptlist where pid=? and dptid=?and mid=?"),
                      {sqlvalue(pid), sqlvalue(dptid), sqlvalue(mid)});
    readnumcost(sql, QStringLiteral("qty"), QStringLiteral("cost"), num_, cost);
}

void TrmtDM::getcylmuncostbymid(int mid, int pid, double& num_, double& cost)
{
    // The quantity is aliased qry in both statements, matching the name passed to readnumcost.
    const DbStatement sql = pid == curpid
        ? DbStatement(QStringLiteral("select sum(qty) as qry,sum(cost) as cost  from cyldptlist where  mid=?"), {sqlvalue(mid)})
        : DbStatement(QStringLiteral("select sum(qty) as qry,sum(cost) as cost  from precyldptlist where pid=?and mid=?"),
                      {sqlvalue(pid), sqlvalue(mid)});
    readnumcost(sql, QStringLiteral("qry"), QStringLiteral("cost"), num_, cost);
}

// ----- report-tree lists -----

void TrmtDM::walktreenodes(const QString& tablename, TNodeList& list, const TDataPacket& children, int deep,
                           const QHash<QString, std::array<double, 2>>* figures)
{
    TClientDataSetPtr rows = opened(children);
    if (rowcount(rows) == 0)
        return;
    rows->First();
    // Only the first row's level is checked, so a set whose first child lies deeper than deep is
    // skipped whole.
    if (deep < rows->FieldByName(QStringLiteral("tlevel"))->AsInteger())
        return;
    for (; !rows->Eof(); rows->Next()) {
        tnodelist node;
        node.fid = rows->FieldByName(QStringLiteral("fid"))->AsInteger();
        node.pfid = rows->FieldByName(QStringLiteral("pfid"))->AsInteger();
        node.level = rows->FieldByName(QStringLiteral("tlevel"))->AsInteger();
        node.code = rows->FieldByName(QStringLiteral("code"))->AsString();
        node.text = rows->FieldByName(QStringLiteral("prtname"))->AsString();
        node.bparent = rows->FieldByName(QStringLiteral("bparent"))->AsBoolean();
        node.count = 0;
        qsizetype at = -1;
        // Without figures, every node visited is listed.
        if (!figures) {
            at = list.size();
            list.append(node);
        } else {
            // A code missing from figures yields a zero pair, so that node is dropped.
            const std::array<double, 2> f = figures->value(node.code);
            // A node with figures is kept when either is not zero: 5 and -5 still has figures.
            if ((f[0] != 0 || f[1] != 0) && (!node.bparent || node.level == deep)) {
                at = list.size();
                list.append(node);
            }
        }
        // Children are fetched only for parents at or above deep. count is set only on a node that
        // was actually listed, while the recursion runs either way.
        if (node.bparent && deep >= node.level) {
            const TDataPacket grand = gettabledata(tablename, QStringLiteral("fid"),
                                                   DbStatement(QStringLiteral("pfid=?"), {Variant(node.fid)}), 20);
            if (at >= 0)
                list[at].count = grand.IsNull() ? 0 : grand.RecordCount();
            walktreenodes(tablename, list, grand, deep, figures);
        }
    }
}

void TrmtDM::gettreenodelistdef(const QString& tablename, TNodeList& list, int pfid, int deep)
{
    // The unfiltered walk: every node down to deep is listed.
    walktreenodes(tablename, list, gettabledata(tablename, QStringLiteral("fid"), DbStatement(QStringLiteral("pfid=?"), {Variant(pfid)}), 20),
                  deep, nullptr);
}

void TrmtDM::gettreenodelist(const QString& tablename, TNodeList& list, int pfid, int deep, quint8 kind,
                             quint8 /*billflag*/, int periodno)
{
    // A node's figures are getnumcostbycode's of every category ("0") and its code; a kind
    // outside 2 to 5 gives none. Every node's at once: the period's lines read once.
    QHash<QString, std::array<double, 2>> figures;
    // For a kind outside 2 to 5, figures stays empty, every node reads as zero, and the filtered
    // walk lists no node.
    if (kind >= 2 && kind <= 5) {
        TNodeList items;
        QSet<QString> codes;   // told apart as the nodes' codes are, not by the column's order
        for (const DbRow& row : fetch(QStringLiteral("select code from ") + tablename, 0, false).rows) {
            tnodelist item;
            item.code = VarToStr(row[0]);
            if (!codes.contains(item.code)) {
                codes.insert(item.code);
                items << item;
            }
        }
        tnodelist all;
        all.code = QStringLiteral("0");
        // The cells of the single "0" row, keyed by item code, become the figures walktreenodes
        // looks up by each node's code.
        figures = getcrossfigures({all}, items, kind, periodno).cells.value(all.code);
    }
    walktreenodes(tablename, list, gettabledata(tablename, QStringLiteral("fid"), DbStatement(QStringLiteral("pfid=?"), {Variant(pfid)}), 20),
                  deep, &figures);
}

void TrmtDM::getnodelist(const QString& tablename, TNodeList& list)
{
    // Reads every row of the table ("1=1") and keeps only fid and cryname; the other node fields
    // keep tnodelist's own values.
    TClientDataSetPtr rows = opened(gettabledata(tablename, QStringLiteral("fid"), QStringLiteral("1=1"), 20));
    if (rowcount(rows) == 0)
        return;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        tnodelist node;
        node.fid = rows->FieldByName(QStringLiteral("fid"))->AsInteger();
        node.text = rows->FieldByName(QStringLiteral("cryname"))->AsString();
        list.append(node);
    }
}
