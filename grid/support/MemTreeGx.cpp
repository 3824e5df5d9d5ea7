/*
 * Keeps an ordered tree in memory: a tree list creates every node through its node factory and
 * owns a root, and each node owns its children and frees them when it is destroyed. Beside the
 * full child list, each node keeps a list of its visible children, which is rebuilt only while
 * some child is hidden, so the visible-child lookups can use the full list when all children show.
 * Attaching, detaching, moving and sorting go through the tree list, which keeps parent links,
 * levels, child indexes and visible lists in step. Walk helpers give depth-first order, and the
 * visible variants skip hidden or collapsed branches.
 */
#include "MemTreeGx.h"
#include "Exceptions.h"
#include <QTreeWidget>
#include <QTreeWidgetItem>

// ---------------------------------------------------------------------------
// TBaseTreeNodeGx

TBaseTreeNodeGx::TBaseTreeNodeGx() = default;

// Deleting each child runs that child's destructor in turn, so the whole subtree under this node
// is freed; the visible list only borrows pointers and is just cleared.
TBaseTreeNodeGx::~TBaseTreeNodeGx()
{
    for (TBaseTreeNodeGx* child : std::as_const(FItems))
        delete child;
    FItems.clear();
    FVisibleItems.clear();
}

void TBaseTreeNodeGx::SetExpanded(bool value)
{
    // The owner's veto is asked only when the value really changes; a false answer leaves
    // FExpanded as it was and sends no changed notice.
    if (FExpanded == value || !ExpandedChanging())
        return;
    FExpanded = value;
    ExpandedChanged();
}

void TBaseTreeNodeGx::SetVisible(bool value)
{
    if (FVisible == value)
        return;
    FVisible = value;
    // A detached node still has FParent pointing at its old parent, so the contains check stops it
    // from rebuilding a list it no longer belongs to.
    if (FParent && FParent->FItems.contains(this))
        FParent->BuildVisibleItems();
}

int TBaseTreeNodeGx::VisibleItemsCount() const
{
    // While every child is visible, FVisibleItems is not kept up to date (AddChildNode's fast path
    // never appends to it), so the count and lookup must read FItems instead.
    return AllChildrenVisible() ? Count() : int(FVisibleItems.size());
}

TBaseTreeNodeGx* TBaseTreeNodeGx::VisibleItem(int index) const
{
    const QList<TBaseTreeNodeGx*>& list = AllChildrenVisible() ? FItems : FVisibleItems;
    return index >= 0 && index < list.size() ? list[index] : nullptr;
}

bool TBaseTreeNodeGx::ExpandedChanging()
{
    // A node without an owner always allows the change.
    return FOwner ? FOwner->ExpandedChanging(this) : true;
}

TBaseTreeNodeGx* TBaseTreeNodeGx::GetItem(int index) const
{
    return index >= 0 && index < FItems.size() ? FItems[index] : nullptr;
}

bool TBaseTreeNodeGx::CanExpand() { return true; }

void TBaseTreeNodeGx::ClearItems()
{
    FItems.clear();
    FVisibleItems.clear();
    FVisibleCount = 0;
}

int TBaseTreeNodeGx::GetVisibleCount(TBaseTreeNodeGx*)
{
    // The argument is ignored: the whole visible list is rebuilt, which also refreshes every
    // visible child's FVisibleIndex.
    return BuildVisibleItems();
}

void TBaseTreeNodeGx::ExpandedChanged()
{
    if (FOwner)
        FOwner->ExpandedChanged(this);
}

int TBaseTreeNodeGx::GetVisibleIndex()
{
    // The parent's rebuild writes this node's FVisibleIndex, so the value returned is current; a
    // root or detached node returns whatever was stored last.
    if (FParent)
        FParent->GetVisibleCount(this);
    return FVisibleIndex;
}

int TBaseTreeNodeGx::BuildVisibleItems()
{
    FVisibleItems.clear();
    for (TBaseTreeNodeGx* child : std::as_const(FItems)) {
        if (!child->FVisible)
            continue;
        // Visible children are numbered densely: with children A(visible), B(hidden), C(visible),
        // A gets 0 and C gets 1, and B keeps its old value.
        child->FVisibleIndex = int(FVisibleItems.size());
        FVisibleItems.append(child);
    }
    FVisibleCount = int(FVisibleItems.size());
    // With no children at all, FHasChildren is left as it was, so a node emptied by ClearItems
    // keeps its flag until something else sets it.
    if (!FItems.isEmpty())
        FHasChildren = FVisibleCount > 0;
    return FVisibleCount;
}

void TBaseTreeNodeGx::CheckOwner(TBaseTreeNodeGx* child) const
{
    // Nodes from different tree lists may not be mixed, because each tree list's callbacks and
    // level limit apply to its own nodes.
    if (child->FOwner != FOwner)
        throw Exception(QStringLiteral("TBaseTreeNodeGx.Add: Tree nodes can not has different Owners"));
}

int TBaseTreeNodeGx::AddChildNode(TBaseTreeNodeGx* child)
{
    CheckOwner(child);
    // The test runs before the append: if all existing children are visible and the new one is
    // too, the count goes up by one and the visible list stays unused; otherwise the whole list is
    // rebuilt.
    const bool shared = AllChildrenVisible() && child->FVisible;
    FItems.append(child);
    const int pos = int(FItems.size()) - 1;
    if (shared) {
        child->FVisibleIndex = pos;
        ++FVisibleCount;
    } else {
        BuildVisibleItems();
    }
    return pos;
}

void TBaseTreeNodeGx::InsertChildNode(int index, TBaseTreeNodeGx* child)
{
    CheckOwner(child);
    const bool shared = AllChildrenVisible() && child->FVisible;
    // Out-of-range positions are clamped, so -1 inserts at the front and a large index appends.
    FItems.insert(qBound(0, index, int(FItems.size())), child);
    if (shared)
        ++FVisibleCount;
    else
        BuildVisibleItems();
}

void TBaseTreeNodeGx::DeleteChildNode(int index)
{
    if (index < 0 || index >= FItems.size())
        return;
    // When all children are visible, the removed child must have been visible, so lowering the
    // count by one keeps it equal to Count().
    const bool shared = AllChildrenVisible();
    FItems.removeAt(index);
    if (shared)
        --FVisibleCount;
    else
        BuildVisibleItems();
}

void TBaseTreeNodeGx::SetNodeLevel(int level)
{
    if (level == FLevel)
        return;
    // The limit comes from the owner's MaxLevel; for example, with a maximum of 1000, setting
    // level 1001 throws.
    if (FOwner && level > FOwner->MaxLevel())
        throw Exception(QStringLiteral("TBaseTreeNodeGx.SetLevel: Max level exceed - %1").arg(FOwner->MaxLevel()));
    FLevel = level;
    // Children always sit one level below their parent, so the change goes down through the whole
    // subtree.
    for (TBaseTreeNodeGx* child : std::as_const(FItems))
        child->SetNodeLevel(level + 1);
}

void TBaseTreeNodeGx::RenumberChildren()
{
    for (int i = 0; i < FItems.size(); ++i)
        FItems[i]->FIndex = i;
}

void TBaseTreeNodeGx::QuickSort(int l, int r, const TCompareNodesGx& compare, const QVariant& param)
{
    // Hoare-style partition around the middle element; the outer loop handles the right part in
    // place of a second recursive call, so only the left part recurses.
    do {
        int i = l;
        int j = r;
        TBaseTreeNodeGx* p = FItems[(l + r) / 2];
        do {
            while (compare(FItems[i], p, param) < 0)
                ++i;
            while (compare(FItems[j], p, param) > 0)
                --j;
            if (i <= j) {
                if (i != j) {
                    // Only swapped entries get their FIndex updated; nodes that never move keep
                    // the index they had before the sort.
                    std::swap(FItems[i], FItems[j]);
                    FItems[i]->FIndex = i;
                    FItems[j]->FIndex = j;
                }
                ++i;
                --j;
            }
        } while (i <= j);
        if (l < j)
            QuickSort(l, j, compare, param);
        l = i;
    } while (l < r);
}

void TBaseTreeNodeGx::SortChildren(const TCompareNodesGx& compare, const QVariant& param, bool recursive)
{
    if (FItems.size() > 1)
        QuickSort(0, int(FItems.size()) - 1, compare, param);
    // Sorting reorders FItems, so a visible list in use must be rebuilt to follow the new order.
    if (!AllChildrenVisible())
        BuildVisibleItems();
    if (recursive)
        for (TBaseTreeNodeGx* child : std::as_const(FItems))
            child->SortChildren(compare, param, true);
}

// ---------------------------------------------------------------------------
// TTreeListGx

TTreeListGx::TTreeListGx(TTreeNodeClassGx itemClass) : FItemClass(std::move(itemClass))
{
    // The root comes from the same factory as every other node; it has no parent and level 0, and
    // top-level nodes sit at level 1.
    FRoot = NewNode();
}

TTreeListGx::~TTreeListGx()
{
    delete FRoot;
}

TBaseTreeNodeGx* TTreeListGx::NewNode()
{
    TBaseTreeNodeGx* node = FItemClass();
    node->FOwner = this;
    return node;
}

bool TTreeListGx::ExpandedChanging(TBaseTreeNodeGx* node)
{
    // With no handler set, every expand or collapse is allowed.
    return OnExpandedChanging ? OnExpandedChanging(node) : true;
}

void TTreeListGx::ExpandedChanged(TBaseTreeNodeGx* node)
{
    if (OnExpandedChanged)
        OnExpandedChanged(node);
}

TBaseTreeNodeGx* TTreeListGx::AddChild(const QString& text, TBaseTreeNodeGx* parent, void* data)
{
    // A null parent means a top-level node under the root.
    if (!parent)
        parent = FRoot;
    TBaseTreeNodeGx* node = NewNode();
    node->FParent = parent;
    parent->FHasChildren = true;
    node->FData = data;
    node->FText = text;
    node->FIndex = parent->AddChildNode(node);
    // Level is set after the node is in the list, so the max-level check runs on an attached node;
    // if it throws, the node stays attached.
    node->SetNodeLevel(parent->FLevel + 1);
    return node;
}

// The node belongs to this tree, so CheckOwner accepts it later, but it has no parent and index -1
// until AddNode or MoveTo attaches it.
TBaseTreeNodeGx* TTreeListGx::CreateNodeApart(const QString& text, void* data)
{
    TBaseTreeNodeGx* node = NewNode();
    node->FText = text;
    node->FData = data;
    node->FLevel = 0;
    node->FIndex = -1;
    return node;
}

void TTreeListGx::AddNode(TBaseTreeNodeGx* node, TBaseTreeNodeGx* destination, TNodeAttachModeGx mode, bool reIndex)
{
    if (!node || node == FRoot)
        return;
    if (!destination)
        destination = FRoot;
    switch (mode) {
    case naAddGx:
        // The sibling modes turn into child modes on the destination's parent; with the root as
        // destination they do nothing, because the root has no siblings.
        if (destination != FRoot)
            AddNode(node, destination->FParent, naAddChildGx, reIndex);
        break;
    case naAddFirstGx:
        if (destination != FRoot)
            AddNode(node, destination->FParent, naAddChildFirstGx, reIndex);
        break;
    case naAddChildGx:
        node->FParent = destination;
        destination->FHasChildren = true;
        node->FIndex = destination->AddChildNode(node);
        node->SetNodeLevel(destination->FLevel + 1);
        break;
    case naAddChildFirstGx:
        node->FParent = destination;
        destination->FHasChildren = true;
        destination->InsertChildNode(0, node);
        node->FIndex = 0;
        node->SetNodeLevel(destination->FLevel + 1);
        if (reIndex)
            destination->RenumberChildren();
        break;
    // Inserts before the destination, at the slot its FIndex gives, so that index must be current;
    // siblings after it keep stale indexes unless reIndex renumbers them.
    case naInsertGx: {
        if (destination == FRoot)
            break;
        TBaseTreeNodeGx* parent = destination->FParent;
        const int at = destination->FIndex;
        node->FParent = parent;
        parent->InsertChildNode(at, node);
        node->FIndex = at;
        node->SetNodeLevel(parent->FLevel + 1);
        if (reIndex)
            parent->RenumberChildren();
        break;
    }
    }
}

void TTreeListGx::Detach(TBaseTreeNodeGx* node, bool reIndex)
{
    TBaseTreeNodeGx* parent = node->FParent;
    if (!parent)
        return;
    // The position is found by searching the list rather than by FIndex, so stale indexes do not
    // matter here; the node's FParent is left in place.
    const int at = int(parent->FItems.indexOf(node));
    if (at < 0)
        return;
    parent->DeleteChildNode(at);
    parent->FHasChildren = !parent->FItems.isEmpty();
    if (reIndex)
        parent->RenumberChildren();
}

void TTreeListGx::MoveTo(TBaseTreeNodeGx* node, TBaseTreeNodeGx* destination, TNodeAttachModeGx mode, bool reIndex)
{
    if (!node || !destination || node == FRoot)
        return;
    if (destination == FRoot && (mode == naAddGx || mode == naAddFirstGx || mode == naInsertGx))
        return;
    // Walks up from the destination; finding the node on that path means the move would put the
    // node inside its own subtree. For example, moving A under its grandchild A/B/C meets A on the
    // way up and throws before anything changes.
    for (TBaseTreeNodeGx* p = destination; p; p = p->FParent)
        if (p == node)
            throw Exception(QStringLiteral("Reference-loop found"));
    Detach(node, reIndex);
    AddNode(node, destination, mode, reIndex);
}

void TTreeListGx::SortData(const TBaseTreeNodeGx::TCompareNodesGx& compareProg, const QVariant& paramSort, bool recurse)
{
    FRoot->SortChildren(compareProg, paramSort, recurse);
}

void TTreeListGx::ExtractNode(TBaseTreeNodeGx* node, bool reIndex)
{
    if (node)
        Detach(node, reIndex);
}

void TTreeListGx::DeleteChildren(TBaseTreeNodeGx* node)
{
    if (!node)
        return;
    // The copy is needed because ClearItems empties FItems before the children are deleted; each
    // deleted child frees its own subtree.
    const QList<TBaseTreeNodeGx*> children = node->FItems;
    node->ClearItems();
    for (TBaseTreeNodeGx* child : children)
        delete child;
}

void TTreeListGx::DeleteNode(TBaseTreeNodeGx* node, bool reIndex)
{
    if (!node || node == FRoot)
        return;
    // The node is taken out of its parent's lists before it is deleted, so the parent never holds
    // a pointer to freed memory.
    DeleteChildren(node);
    ExtractNode(node, reIndex);
    delete node;
}

void TTreeListGx::Clear()
{
    // Only the children are freed; the root stays, so the tree can be filled again.
    DeleteChildren(FRoot);
}

void TTreeListGx::BuildChildrenIndex(TBaseTreeNodeGx* node, bool recurse)
{
    if (!node)
        node = FRoot;
    node->RenumberChildren();
    if (recurse)
        for (TBaseTreeNodeGx* child : std::as_const(node->FItems))
            BuildChildrenIndex(child, true);
    // Runs after the children are renumbered, so the visible list follows the current FItems
    // order.
    node->BuildVisibleItems();
}

void TTreeListGx::Expand(TBaseTreeNodeGx* node, bool recurse)
{
    if (!node)
        node = FRoot;
    // Leaf nodes are left as they are, and the root is never marked expanded itself; only its
    // descendants are.
    if (node->FItems.isEmpty())
        return;
    if (node != FRoot)
        node->SetExpanded(true);
    if (recurse)
        for (TBaseTreeNodeGx* child : std::as_const(node->FItems))
            Expand(child, true);
}

void TTreeListGx::Collapse(TBaseTreeNodeGx* node, bool recurse)
{
    if (!node)
        node = FRoot;
    // Unlike Expand, this marks leaves and the root collapsed too.
    node->SetExpanded(false);
    if (recurse)
        for (TBaseTreeNodeGx* child : std::as_const(node->FItems))
            Collapse(child, true);
}

int TTreeListGx::CountChildren(TBaseTreeNodeGx* node) const
{
    return (node ? node : FRoot)->Count();
}

// Depth-first, in child order; the start node itself is not compared, and the first match in that
// order wins.
TBaseTreeNodeGx* TTreeListGx::GetNode(TBaseTreeNodeGx* startNode, void* data) const
{
    if (!startNode)
        startNode = FRoot;
    for (TBaseTreeNodeGx* child : std::as_const(startNode->FItems)) {
        if (child->FData == data)
            return child;
        if (TBaseTreeNodeGx* found = GetNode(child, data))
            return found;
    }
    return nullptr;
}

TBaseTreeNodeGx* TTreeListGx::GetFirstChild(TBaseTreeNodeGx* node) const
{
    return node && !node->FItems.isEmpty() ? node->FItems.first() : nullptr;
}

TBaseTreeNodeGx* TTreeListGx::GetLastChild(TBaseTreeNodeGx* node) const
{
    return node && !node->FItems.isEmpty() ? node->FItems.last() : nullptr;
}

TBaseTreeNodeGx* TTreeListGx::GetPrevSibling(TBaseTreeNodeGx* node) const
{
    if (!node || !node->FParent)
        return nullptr;
    const int at = int(node->FParent->FItems.indexOf(node));
    return at > 0 ? node->FParent->FItems[at - 1] : nullptr;
}

TBaseTreeNodeGx* TTreeListGx::GetNextSibling(TBaseTreeNodeGx* node) const
{
    if (!node || !node->FParent)
        return nullptr;
    const QList<TBaseTreeNodeGx*>& items = node->FParent->FItems;
    const int at = int(items.indexOf(node));
    return at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr;
}

TBaseTreeNodeGx* TTreeListGx::GetFirst() const
{
    return GetFirstChild(FRoot);
}

TBaseTreeNodeGx* TTreeListGx::NextSiblingUpward(TBaseTreeNodeGx* node) const
{
    for (TBaseTreeNodeGx* n = node; n && n != FRoot; n = n->FParent)
        if (TBaseTreeNodeGx* s = GetNextSibling(n))
            return s;
    return nullptr;
}

// Pre-order step: the first child if there is one, otherwise the next sibling of the nearest
// ancestor that has one; it returns null after the last node and returns the root unchanged.
TBaseTreeNodeGx* TTreeListGx::GetNext(TBaseTreeNodeGx* node) const
{
    if (!node || node == FRoot)
        return node;
    if (TBaseTreeNodeGx* child = GetFirstChild(node))
        return child;
    return NextSiblingUpward(node);
}

TBaseTreeNodeGx* TTreeListGx::GetLast(TBaseTreeNodeGx* node) const
{
    TBaseTreeNodeGx* n = GetLastChild(node ? node : FRoot);
    // Follows last children down to the deepest last descendant; returns null when the node has no
    // children.
    while (n && !n->FItems.isEmpty())
        n = n->FItems.last();
    return n;
}

TBaseTreeNodeGx* TTreeListGx::GetPrevious(TBaseTreeNodeGx* node) const
{
    if (!node || node == FRoot)
        return node;
    if (TBaseTreeNodeGx* sibling = GetPrevSibling(node)) {
        TBaseTreeNodeGx* last = GetLast(sibling);
        return last ? last : sibling;
    }
    // A top-level node whose previous sibling does not exist has no predecessor; the root is never
    // returned.
    return node->FParent == FRoot ? nullptr : node->FParent;
}

TBaseTreeNodeGx* TTreeListGx::GetParentAtLevel(TBaseTreeNodeGx* node, int parentLevel) const
{
    if (!node || node == FRoot || parentLevel < 0 || parentLevel >= node->FLevel)
        return nullptr;
    // Level 0 is the root; otherwise it climbs until the level is no longer above the target, for
    // example from a level-4 node with target 2 to its grandparent.
    if (parentLevel == 0)
        return FRoot;
    TBaseTreeNodeGx* p = node->FParent;
    while (p && p->FLevel > parentLevel)
        p = p->FParent;
    return p;
}

void TTreeListGx::ExportToTreeView(QTreeWidget* treeView, TBaseTreeNodeGx* node, QTreeWidgetItem* nodeTree, bool addChild)
{
    for (TBaseTreeNodeGx* n = node; n; n = GetNextSibling(n)) {
        // With addChild, the items go under nodeTree; otherwise they become siblings of nodeTree,
        // or top-level items when nodeTree is null or has no parent.
        QTreeWidgetItem* parentItem = addChild ? nodeTree : (nodeTree ? nodeTree->parent() : nullptr);
        auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(treeView);
        item->setText(0, n->FText);
        item->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(n->FData)));
        if (TBaseTreeNodeGx* child = GetFirstChild(n))
            ExportToTreeView(treeView, child, item, true);
        // Expanded state is applied after the item's children have been created.
        item->setExpanded(n->FExpanded);
    }
}

bool TTreeListGx::GetPathVisible(TBaseTreeNodeGx* node, bool considerCollapsed) const
{
    if (!node || node == FRoot)
        return false;
    // Only the ancestors are checked, not the node itself; a top-level node is always on a visible
    // path.
    for (TBaseTreeNodeGx* p = node->FParent; p && p != FRoot; p = p->FParent)
        if (!p->FVisible || (considerCollapsed && !p->FExpanded))
            return false;
    return true;
}

TBaseTreeNodeGx* TTreeListGx::GetParentVisible(TBaseTreeNodeGx* node, bool considerCollapsed) const
{
    if (!node || node == FRoot)
        return FRoot;
    // Returns the nearest ancestor that is visible and sits on a visible path, or the root when
    // there is none.
    for (TBaseTreeNodeGx* p = node->FParent; p; p = p->FParent) {
        if (p == FRoot)
            return FRoot;
        if (p->FVisible && GetPathVisible(p, considerCollapsed))
            return p;
    }
    return FRoot;
}

TBaseTreeNodeGx* TTreeListGx::GetFirstVisible() const
{
    for (TBaseTreeNodeGx* child : std::as_const(FRoot->FItems))
        if (child->FVisible)
            return child;
    return nullptr;
}

TBaseTreeNodeGx* TTreeListGx::GetNextVisible(TBaseTreeNodeGx* node, bool considerCollapsed) const
{
    if (!node || node == FRoot)
        return nullptr;
    // From a hidden node, or one under a hidden or collapsed branch, the walk restarts at the
    // nearest displayed ancestor, or at the first visible top-level node when that ancestor is the
    // root.
    if (!node->FVisible || !GetPathVisible(node, considerCollapsed)) {
        node = GetParentVisible(node, considerCollapsed);
        if (node == FRoot)
            return GetFirstVisible();
    }
    const bool open = node->FExpanded || !considerCollapsed;
    TBaseTreeNodeGx* first = GetFirstChild(node);
    if (open && first && first->FVisible)
        return first;
    auto nextVisibleSibling = [this](TBaseTreeNodeGx* n) -> TBaseTreeNodeGx* {
        for (TBaseTreeNodeGx* s = GetNextSibling(n); s; s = GetNextSibling(s))
            if (s->FVisible)
                return s;
        return nullptr;
    };
    // The first child is hidden here, so the next visible sibling after it is tried before leaving
    // the subtree.
    if (open && first)
        if (TBaseTreeNodeGx* s = nextVisibleSibling(first))
            return s;
    // Then the next visible sibling of the node or of its nearest ancestor that has one, which
    // gives the rest of the walk in display order.
    for (TBaseTreeNodeGx* n = node; n && n != FRoot; n = n->FParent)
        if (TBaseTreeNodeGx* s = nextVisibleSibling(n))
            return s;
    return nullptr;
}

TBaseTreeNodeGx* TTreeListGx::GetNextVisibleSibling(TBaseTreeNodeGx* node) const
{
    if (!node || !node->FParent)
        return nullptr;
    TBaseTreeNodeGx* parent = node->FParent;
    if (parent->AllChildrenVisible())
        return GetNextSibling(node);
    // Uses the dense visible numbering; past either end, VisibleItem returns null.
    return parent->VisibleItem(node->FVisibleIndex + 1);
}

TBaseTreeNodeGx* TTreeListGx::GetPrevVisibleSibling(TBaseTreeNodeGx* node) const
{
    if (!node || !node->FParent)
        return nullptr;
    TBaseTreeNodeGx* parent = node->FParent;
    if (parent->AllChildrenVisible())
        return GetPrevSibling(node);
    return parent->VisibleItem(node->FVisibleIndex - 1);
}
