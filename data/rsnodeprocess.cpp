// The tree-table model: lazy level loads into a tree view, edits in memory, one-transaction save.
#include "rsnodeprocess.h"

#include "DM.h"
#include "DataProcess.h"
#include "KeyConditions.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/Field.h"

#include <QSet>
#include <algorithm>

namespace {

// Each field goes through sqlvalue before it is bound, so int, bool and text fields reach
// insertsql, updatesql and extracolumns the same way; the anonymous namespace keeps these
// overloads local to this file.
Variant value(int v) { return sqlvalue(Variant(v)); }
Variant value(bool v) { return sqlvalue(Variant(v)); }
Variant value(const QString& v) { return sqlvalue(Variant(v)); }

} // namespace

// ------------------------------------------------------------------ Trsnode

Trsnode::Trsnode(const QString& atablename) : tablename(atablename) {}

QList<std::pair<QString, Variant>> Trsnode::extracolumns() const
{
    // The names and values are appended after the shared columns in both insertsql and updatesql;
    // a subclass that overrides this adds its table's columns to both statements at once.
    return {{QStringLiteral("visibled"), value(visibled)},
            {QStringLiteral("expanded"), value(expanded)},
            {QStringLiteral("ischecked"), value(ischecked)}};
}

DbStatement Trsnode::insertsql() const
{
    // Names and values grow in step, so the count of "?" marks always equals the count of bound
    // values: 8 shared plus 3 extra here gives 11 marks.
    QStringList names{QStringLiteral("fid"), QStringLiteral("pfid"), QStringLiteral("code"), QStringLiteral("tlevel"),
                      QStringLiteral("bparent"), QStringLiteral("prtname"), QStringLiteral("prtcode"), QStringLiteral("remark")};
    QVector<Variant> values{value(fid), value(Pfid), value(code), value(tlevel), value(bparent),
                            value(prtname), value(prtcode), value(remark)};
    for (const auto& [name, v] : extracolumns()) {
        names << name;
        values << v;
    }
    return DbStatement(QStringLiteral("insert into  ") + tablename + QStringLiteral(" (") + names.join(QLatin1Char(','))
                           + QStringLiteral(") values (") + QStringList(values.size(), QStringLiteral("?")).join(QLatin1Char(','))   // sql-values: marks
                           + QLatin1Char(')'),
                       values);
}

DbStatement Trsnode::updatesql() const
{
    // Neither fid nor pfid is in the set list, so an update never moves a row under another
    // parent.
    QString sql = QStringLiteral("update ") + tablename + QStringLiteral(" set code=?,tlevel=?,bparent=?,prtname=?,prtcode=?,remark=?");
    QVector<Variant> values{value(code), value(tlevel), value(bparent), value(prtname), value(prtcode), value(remark)};
    for (const auto& [name, v] : extracolumns()) {
        sql += QLatin1Char(',') + name + QStringLiteral("=?");
        values << v;
    }
    // fid is bound last because the where mark comes after every set mark.
    values << value(fid);
    return DbStatement(sql + QStringLiteral(" where fid=?"), values);
}

DbStatement Trsnode::deletesql(const QList<int>& fids) const
{
    return DbStatement(QStringLiteral("delete ") + tablename + QStringLiteral(" where ")) + keysin(QStringLiteral("fid"), fids);
}

QList<int> Trsnode::storedsubtree() const
{
    // Walks down by parent keys, level by level; the codes cannot tell a child from a
    // sibling once keys pass three digits (node 100 "000100", node 1000 "0001000").
    QList<int> all{fid};
    QSet<int> seen{fid};
    QList<int> level{fid};
    TClientDataSetPtr rows(NewClientDataSet());
    while (!level.isEmpty()) {
        // Each pass reads the children of the whole current level in one query; the loop ends when
        // a level brings no new keys or the read leaves the dataset inactive.
        rows->SetData(rmtDM->gettabledata(tablename, QStringLiteral("fid"), keysin(QStringLiteral("pfid"), level), 20));
        level.clear();
        if (!rows->Active())
            break;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const int child = rows->FieldByName(QStringLiteral("fid"))->AsInteger();
            // A key already collected is skipped, so a pfid cycle in the table cannot make the
            // walk loop forever.
            if (seen.contains(child))
                continue;
            seen.insert(child);
            all << child;
            level << child;
        }
    }
    return all;
}

void Trsnode::readfrom(TDataSet* row)
{
    auto field = [row](const char* name) { return row->FieldByName(QString::fromLatin1(name)); };
    fid = field("fid")->AsInteger();
    Pfid = field("pfid")->AsInteger();
    code = field("code")->AsString();
    tlevel = field("tlevel")->AsInteger();
    bparent = field("bparent")->AsBoolean();
    prtname = field("prtname")->AsString();
    prtcode = field("prtcode")->AsString();
    remark = field("remark")->AsString();
    visibled = field("visibled")->AsBoolean();
    expanded = field("expanded")->AsBoolean();
}

Verdict Trsnode::savetodb()
{
    // A saved record, or one whose state was never set (0), sends nothing and passes.
    switch (rnstate) {
    case rnnew:
        return rmtDM->execsql(insertsql());
    case rnchanged:
        return rmtDM->execsql(updatesql());
    case rndeleted: {
        // Nothing the books still hold goes, the rows below included.
        const QList<int> rows = storedsubtree();
        // The whole stored subtree is checked before anything is deleted, and the refusal goes
        // back unchanged, which stops savealltodb at this record.
        if (Verdict v = rmtDM->mastersunused(tablename, rows); !v)
            return v;
        return rmtDM->execsql(deletesql(rows));
    }
    default:
        return true;
    }
}

// ------------------------------------------------------------------ TRSNodes

TRSNodes::TRSNodes(TTreeView* Atreeview, const QString& atablename)
    : Fdataset(NewClientDataSet()), Ftreeview(Atreeview), Ftablename(atablename)
{
}

TRSNodes::~TRSNodes() = default;

std::unique_ptr<Trsnode> TRSNodes::newrecord() const { return std::make_unique<Trsnode>(Ftablename); }

QString TRSNodes::nodetext(const Trsnode* r)
{
    // Two spaces separate code and name; trimming drops them when prtcode is empty, so the node
    // shows just the name.
    return (r->prtcode + QStringLiteral("  ") + r->prtname).trimmed();
}

std::vector<std::unique_ptr<Trsnode>> TRSNodes::readrows(const DbStatement& condition)
{
    std::vector<std::unique_ptr<Trsnode>> out;
    Fdataset->SetData(rmtDM->gettabledata(Ftablename, QStringLiteral("fid"), condition, 20));
    // An inactive dataset means no rows; each row read gets rnsaved and bexpend false, so it is
    // neither resent nor taken for an expanded level.
    if (!Fdataset->Active())
        return out;
    for (Fdataset->First(); !Fdataset->Eof(); Fdataset->Next()) {
        auto r = newrecord();
        r->readfrom(Fdataset.get());
        r->rnstate = rnsaved;
        r->bexpend = false;
        out.push_back(std::move(r));
    }
    return out;
}

TTreeNode* TRSNodes::shownode(TTreeNode* parent, Trsnode* r)
{
    // The tree node's data points at the record without owning it; Frsnodes owns it.
    TTreeNode* node = Ftreeview->Items()->AddChildObject(parent, nodetext(r), r);
    node->SetImageIndex(r->bparent ? 1 : 0);
    r->ftreenode = node;
    return node;
}

TTreeNode* TRSNodes::loadboot(const DbStatement& condition)
{
    // The nodes go before the records they point at.
    Ftreeview->Items()->Clear();
    Frsnodes.clear();
    auto rows = readrows(condition);
    if (rows.empty())
        return nullptr;
    // Only the first top-level row (lowest key) is shown.
    Frsnodes.push_back(std::move(rows.front()));
    TTreeNode* node = Ftreeview->Items()->AddObject(nullptr, nodetext(Frsnodes.back().get()), Frsnodes.back().get());
    node->SetImageIndex(Frsnodes.back()->bparent ? 1 : 0);
    Frsnodes.back()->ftreenode = node;
    return node;
}

TTreeNode* TRSNodes::showboot() { return loadboot(DbStatement(QStringLiteral("pfid=?"), {Variant(0)})); }
TTreeNode* TRSNodes::showbootvisibled()
{
    return loadboot(DbStatement(QStringLiteral("pfid=? and visibled=?"), {Variant(0), Variant(true)}));
}

void TRSNodes::loadchildren(TTreeNode* treenode, bool visibleonly)
{
    Trsnode* r = recordof(treenode);
    if (!r || r->bexpend)
        return;
    // Children are selected by their parent key, the same link storedsubtree follows.
    DbStatement condition(QStringLiteral("Pfid=?"), {value(r->fid)});
    if (visibleonly)
        condition += DbStatement(QStringLiteral(" and visibled=?"), {Variant(true)});
    auto rows = readrows(condition);
    for (auto& row : rows) {
        Trsnode* child = row.get();
        Frsnodes.push_back(std::move(row));
        shownode(treenode, child);
    }
    // A node without children is asked again next time.
    if (!rows.empty())
        r->bexpend = true;
}

void TRSNodes::showrschild(TTreeNode* treenode) { loadchildren(treenode, false); }
void TRSNodes::showrschildvisibled(TTreeNode* treenode) { loadchildren(treenode, true); }

void TRSNodes::loadlevel(TTreeNode* treenode, bool visibleonly)
{
    if (!treenode)
        return;
    loadchildren(treenode, visibleonly);
    // The recursion still descends into children that were loaded earlier, because loadchildren
    // returns early only for the node whose bexpend is set.
    for (int i = 0; i < treenode->Count(); ++i) {
        TTreeNode* child = treenode->Item(i);
        const Trsnode* r = recordof(child);
        if (r && r->bparent)
            loadlevel(child, visibleonly);
    }
}

void TRSNodes::loadsubtree(TTreeNode* treenode) { loadlevel(treenode, false); }
void TRSNodes::loadsubtreevisibled(TTreeNode* treenode) { loadlevel(treenode, true); }

void TRSNodes::expandsubtree(TTreeNode* treenode, bool visibleonly)
{
    // With nothing selected, the node passed in is ignored and the root is reloaded; when there is
    // no root, loadlevel gets nullptr and nothing is expanded.
    if (!Ftreeview->Selected())
        treenode = visibleonly ? showbootvisibled() : showboot();
    if (visibleonly)
        loadsubtreevisibled(treenode);
    else
        loadsubtree(treenode);
    if (treenode)
        treenode->Expand(true);
}

void TRSNodes::showrschildren(TTreeNode* treenode) { expandsubtree(treenode, false); }
void TRSNodes::showrschildrenvisibled(TTreeNode* treenode) { expandsubtree(treenode, true); }

TTreeNode* TRSNodes::addrsnode(TTreeNode* ptreenode, Trsnode* rsnode)
{
    // From here the model owns the record; the caller must not delete it.
    std::unique_ptr<Trsnode> owned(rsnode);
    TTreeNode* node = Ftreeview->Items()->AddChildObject(ptreenode, nodetext(rsnode), rsnode);
    rsnode->ftreenode = node;
    // A saved parent becomes changed so that its new bparent is written by an update; a parent
    // that is still new carries the flag in its insert.
    if (Trsnode* parent = recordof(ptreenode)) {
        parent->bparent = true;
        if (parent->rnstate == rnsaved)
            parent->rnstate = rnchanged;
    }
    // Leaf images are 0 (normal) and 2 (selected); a parent gets 1 and 3 below.
    node->SetImageIndex(0);
    node->SetSelectedIndex(2);
    rsnode->rnstate = rnnew;
    Frsnodes.push_back(std::move(owned));
    if (ptreenode) {
        ptreenode->SetImageIndex(1);
        ptreenode->SetSelectedIndex(3);
    }
    return node;
}

void TRSNodes::droprecord(Trsnode* r)
{
    // A record that is not in the list is left alone.
    auto it = std::find_if(Frsnodes.begin(), Frsnodes.end(), [r](const auto& p) { return p.get() == r; });
    if (it != Frsnodes.end())
        Frsnodes.erase(it);
}

void TRSNodes::deletersnode(TTreeNode* treenode)
{
    if (!treenode)
        return;
    TTreeNode* parent = treenode->Parent();
    // A count of 1 means this node is the parent's only child, so the parent turns back into a
    // leaf.
    if (parent && parent->Count() == 1) {
        if (Trsnode* p = recordof(parent)) {
            p->bparent = false;
            if (p->rnstate == rnsaved)
                p->rnstate = rnchanged;
        }
        parent->SetImageIndex(0);
        parent->SetSelectedIndex(2);
    }
    // The records of the loaded nodes below go: the subtree delete covers their rows, and
    // those never saved have no row.
    std::vector<Trsnode*> below;
    // GetNext walks depth-first, so the nodes under treenode come right after it; the first one
    // not under it ends the walk. They are gathered before Delete frees them.
    for (TTreeNode* n = treenode->GetNext(); n && n->HasAsParent(treenode); n = n->GetNext())
        if (Trsnode* r = recordof(n))
            below.push_back(r);
    Trsnode* r = recordof(treenode);
    // The tree nodes go before their records, so no node is ever left pointing at a freed record.
    treenode->Delete();
    for (Trsnode* b : below)
        droprecord(b);
    if (!r)
        return;
    r->ftreenode = nullptr;
    // A record with no stored row is dropped; any other keeps rndeleted so that savetodb deletes
    // its stored subtree.
    if (r->rnstate == rnnew)
        droprecord(r);
    else
        r->rnstate = rndeleted;
}

void TRSNodes::updatersnode(TTreeNode* treenode, const Trsnode* rsnode)
{
    // Only the shown fields are copied; fid, Pfid, code, ischecked and rnstate are left as they
    // are, and the node text is rebuilt from the new values.
    Trsnode* r = recordof(treenode);
    if (!r || !rsnode)
        return;
    r->bparent = rsnode->bparent;
    r->tlevel = rsnode->tlevel;
    r->prtname = rsnode->prtname;
    r->prtcode = rsnode->prtcode;
    r->remark = rsnode->remark;
    r->visibled = rsnode->visibled;
    r->expanded = rsnode->expanded;
    treenode->SetText(nodetext(r));
}

Verdict TRSNodes::savealltodb()
{
    // Records are written in list order, so a parent added before its child is inserted first; the
    // first refusal stops the loop.
    for (const auto& r : Frsnodes)
        if (Verdict v = r->savetodb(); !v)
            return v;
    return true;
}

UnitOutcome TRSNodes::saversnode()
{
    const UnitOutcome saved = rmtDM->rununit([this] { return savealltodb(); }, false);
    // When the unit does not commit, every state stays as it was, so saving again sends the same
    // statements.
    if (!saved.committed())
        return saved;
    // Saved (also when the commit is not known to be on disk: its rows are in the table, and
    // sending them again would insert them twice): deleted records are gone for good, the
    // others match their rows.
    Frsnodes.erase(std::remove_if(Frsnodes.begin(), Frsnodes.end(),
                                  [](const auto& r) { return r->rnstate == rndeleted; }),
                   Frsnodes.end());
    for (const auto& r : Frsnodes)
        r->rnstate = rnsaved;
    return saved;
}

bool TRSNodes::setselectnode(int fid)
{
    // A deleted node's record has ftreenode cleared, so it is never selected.
    for (const auto& r : Frsnodes)
        if (r->fid == fid && r->ftreenode) {
            Ftreeview->SetSelected(r->ftreenode);
            return true;
        }
    return false;
}

void TRSNodes::onTreeViewChange(QObject*, TTreeNode* Node)
{
    const Trsnode* r = recordof(Node);
    if (!r)
        return;
    // Parent: 3 when visible, 5 when hidden; leaf: 2 when visible, 4 when hidden. A visible parent
    // that is selected shows image 3.
    Node->SetSelectedIndex(r->bparent ? (r->visibled ? 3 : 5) : (r->visibled ? 2 : 4));
}

void TRSNodes::dbclick(bool visibleonly)
{
    TTreeNode* node = Ftreeview->Selected();
    if (!node)
        return;
    // A double click loads just one level below the node, then expands whatever is already loaded
    // under it.
    loadchildren(node, visibleonly);
    node->Expand(true);
}

void TRSNodes::onTreeViewDbClick(QObject*) { dbclick(false); }
void TRSNodes::onTreeViewDbClickvisibled(QObject*) { dbclick(true); }
