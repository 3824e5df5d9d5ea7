// The material-category tree model.
#include "CategoryTree.h"

#include "data/DM.h"
#include "data/DataProcess.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QApplication>
#include <QStyle>


TbreedNode::TbreedNode(const QString& atablename) : Trsnode(atablename) {}

void TbreedNode::readfrom(TDataSet* row)
{
    // The generic tree columns are read first, then the three category columns, each read from the
    // same row as an integer.
    Trsnode::readfrom(row);
    pricemodal = row->FieldByName(QStringLiteral("pricemodal"))->AsInteger();
    breedtype = row->FieldByName(QStringLiteral("breedtype"))->AsInteger();
    adminrate = row->FieldByName(QStringLiteral("adminrate"))->AsInteger();
}

Verdict TbreedNode::savetodb()
{
    // Only a stored category that was changed is checked; a new one goes straight to the generic
    // save. A refusal is returned before Trsnode::savetodb runs, so nothing of this node is
    // written.
    if (rnstate == rnchanged)
        if (Verdict v = rmtDM->categorychangeable(fid, pricemodal, breedtype); !v)
            return v;
    return Trsnode::savetodb();
}

QList<std::pair<QString, Variant>> TbreedNode::extracolumns() const
{
    // Each value passes through sqlvalue, giving the generic save the three category columns to
    // write beside its own.
    return {{QStringLiteral("pricemodal"), sqlvalue(Variant(pricemodal))},
            {QStringLiteral("breedtype"), sqlvalue(Variant(breedtype))},
            {QStringLiteral("adminrate"), sqlvalue(Variant(adminrate))}};
}

TbreedNodes::TbreedNodes(TTreeView* Atreeview, const QString& atablename) : TRSNodes(Atreeview, atablename) {}

// breedof and breeditem cast records to TbreedNode with static_cast; that holds for records this
// model builds, because it builds them here.
std::unique_ptr<Trsnode> TbreedNodes::newrecord() const { return std::make_unique<TbreedNode>(tablename()); }

int TbreedNodes::bootid() const
{
    // The record of the view's first node counts as the root.
    const Trsnode* root = recordof(treeview()->Items()->GetFirstNode());
    return root ? root->fid : 0;
}

void TbreedNodes::updatersnode(TTreeNode* treenode, const TbreedNode* rsnode)
{
    // Columns are copied one by one, so the node keeps its own fid, code and rnstate.
    TbreedNode* r = breedof(treenode);
    if (!r || !rsnode)
        return;
    r->bparent = rsnode->bparent;
    r->tlevel = rsnode->tlevel;
    r->prtname = rsnode->prtname;
    r->prtcode = rsnode->prtcode;
    r->remark = rsnode->remark;
    r->pricemodal = rsnode->pricemodal;
    r->breedtype = rsnode->breedtype;
    r->adminrate = rsnode->adminrate;
    treenode->SetText(nodetext(r));
}

void TbreedNodes::onTreeViewChange(QObject*, TTreeNode* Node)
{
    // Indexes 2 and 3 are the selected leaf and selected branch images in the order setimages
    // sets.
    if (const Trsnode* r = recordof(Node))
        Node->SetSelectedIndex(r->bparent ? 3 : 2);
}

void TbreedNodes::onTreeViewDbClick(QObject*)
{
    TTreeNode* node = treeview()->Selected();
    if (!node)
        return;
    showrschild(node);
    node->Expand(true);
}

void TbreedNodes::setimages(TTreeView* tree)
{
    QStyle* st = QApplication::style();
    const QIcon leaf = st->standardIcon(QStyle::SP_FileIcon);
    const QIcon branch = st->standardIcon(QStyle::SP_DirIcon);
    const QIcon hidden = st->standardIcon(QStyle::SP_FileDialogDetailedView);
    // The order fixes the indexes 0 to 5; the hidden icon fills both hidden slots.
    tree->SetImages({leaf, branch, st->standardIcon(QStyle::SP_ArrowRight), st->standardIcon(QStyle::SP_DirOpenIcon),
                     hidden, hidden});
}

QString newtreecode(const Trsnode* parent, int id, bool rootexists)
{
    // A child's code is its parent's code followed by what getnewtreefid gives for the key.
    if (parent)
        return parent->code + rmtDM->getnewtreefid(id);
    return rootexists ? rmtDM->getnewtreefid(id) : QStringLiteral("000");
}
