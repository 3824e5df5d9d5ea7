// The data grid's grouping: its settings and levels, row structure and row heights
// over a memory table, the memory table's notices, and moving between group rows.
#include "DBGridGxGroups.h"
#include "DBGridGx.h"
#include "DBGridGxParts.h"
#include "grid/support/MemTableGx.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <QScopedValueRollback>
#include <algorithm>

// ---------------------------------------------------------------- level

TCustomDBGridGx* TDBGridGxDataGroupLevelGx::Grid() const
{
    auto* groups = dynamic_cast<TDBGridGxDataGroupsGx*>(DataGroups());
    return groups ? groups->Grid() : nullptr;
}

QString TDBGridGxDataGroupLevelGx::ColumnName() const
{
    return Column() ? Column()->Name() : QString();
}

void TDBGridGxDataGroupLevelGx::SetColumnName(const QString& value)
{
    // The grid is reached through the owning settings object, so a level whose owner is not a
    // TDBGridGxDataGroupsGx gets null here.
    TCustomDBGridGx* grid = Grid();
    // The column is looked up only when there is a grid and a non-empty name. Otherwise the null
    // column unbinds the level.
    TColumnGx* column = grid && !value.isEmpty() ? grid->Columns()->FindColumnByName(value) : nullptr;
    // Before the columns exist the name waits for ResolveColumnNames.
    FLoadingColumnName = grid && grid->Columns()->Count() == 0 ? value : QString();
    // When the grid already has columns, any pending name is cleared even if the lookup failed.
    // For example, "Amount" given while there are zero columns leaves the level unbound, with
    // "Amount" pending.
    SetColumn(column);
}

void TDBGridGxDataGroupLevelGx::ResolveColumnName()
{
    // The pending name is copied and cleared before the call because SetColumnName rewrites
    // FLoadingColumnName itself. If the columns are still empty, it simply stores the name again.
    if (!FLoadingColumnName.isEmpty()) {
        const QString name = FLoadingColumnName;
        FLoadingColumnName.clear();
        SetColumnName(name);
    }
}

void TDBGridGxDataGroupLevelGx::Assign(const TGridDataGroupLevelGx& source)
{
    // Only a source of the same grid-aware kind passes on its three handlers and its pending
    // column name. The base Assign then copies the rest in either case.
    if (auto* s = dynamic_cast<const TDBGridGxDataGroupLevelGx*>(&source)) {
        OnGetKeyValue = s->OnGetKeyValue;
        OnGetKeyValueAsText = s->OnGetKeyValueAsText;
        OnGetGroupRowText = s->OnGetGroupRowText;
        FLoadingColumnName = s->FLoadingColumnName;
    }
    TGridDataGroupLevelGx::Assign(source);
}

void TDBGridGxDataGroupLevelGx::Changed()
{
    TGridDataGroupLevelGx::Changed();
    // The grid is repainted and every row height recalculated only when this level is bound to a
    // column and has a grid. An unbound level leaves the grid alone after the base notice.
    if (Column() && Grid()) {
        Grid()->Invalidate();
        Grid()->UpdateAllDataRowHeights();
    }
}

void TDBGridGxDataGroupLevelGx::GetKeyValue(Variant& KeyValue)
{
    // The base computes the key first. The column's handler and then the level's handler may
    // overwrite it, so the level's handler has the last word.
    TGridDataGroupLevelGx::GetKeyValue(KeyValue);
    TColumnGx* column = Column();
    if (!column)
        return;
    if (column->OnGroupGetKeyValue)
        column->OnGroupGetKeyValue(Grid(), column, KeyValue);
    if (OnGetKeyValue)
        OnGetKeyValue(Grid(), this, KeyValue);
}

QString TDBGridGxDataGroupLevelGx::GetKeyValueAsText(TGroupDataTreeNodeGx* GroupDataTreeNode)
{
    const Variant& key = GroupDataTreeNode->KeyValue();
    // An empty or null key becomes empty text rather than the variant's string form. The column
    // handler, then the level handler, may rewrite it.
    QString text = key.IsEmptyOrNull() ? QString() : key.ToString();
    if (TColumnGx* column = Column()) {
        if (column->OnGroupGetKeyValueAsText)
            column->OnGroupGetKeyValueAsText(Grid(), GroupDataTreeNode, key, text);
        if (OnGetKeyValueAsText)
            OnGetKeyValueAsText(Grid(), GroupDataTreeNode, key, text);
    }
    return text;
}

QString TDBGridGxDataGroupLevelGx::GetGroupRowText(TGroupDataTreeNodeGx* GroupDataTreeNode)
{
    QString text;
    // The caption comes from the column of the node's own level, not this level's. A node with
    // caption "City", key text "Paris" and Count() of 3 gives "City: Paris (3)". Without a column
    // it is just "Paris (3)" and no handler runs.
    auto* nodeLevel = dynamic_cast<TDBGridGxDataGroupLevelGx*>(GroupDataTreeNode->DataGroup());
    TColumnGx* column = nodeLevel ? nodeLevel->Column() : nullptr;
    if (column)
        text = column->Title()->Caption() + QStringLiteral(": ");
    text += GetKeyValueAsText(GroupDataTreeNode);
    text += QStringLiteral(" (") + QString::number(GroupDataTreeNode->Count()) + QLatin1Char(')');
    if (column) {
        if (Grid() && Grid()->OnDataGroupGetRowText)
            Grid()->OnDataGroupGetRowText(Grid(), GroupDataTreeNode, text);
        if (OnGetGroupRowText)
            OnGetGroupRowText(Grid(), GroupDataTreeNode, text);
    }
    return text;
}

// ---------------------------------------------------------------- settings

TDBGridGxDataGroupsGx::TDBGridGxDataGroupsGx(TCustomDBGridGx* AGrid) : TGridDataGroupsGx(AGrid), FDBGrid(AGrid)
{
    Init();
}

TDBGridGxDataGroupLevelGx* TDBGridGxDataGroupsGx::Level(int index) const
{
    // Both casts assume every item is a TDBGridGxDataGroupLevelGx, which is the type the factory
    // in CreateGroupLevels builds.
    return static_cast<TDBGridGxDataGroupLevelGx*>(GroupLevels()->Items(index));
}

TDBGridGxDataGroupLevelGx* TDBGridGxDataGroupsGx::ActiveLevel(int index) const
{
    return static_cast<TDBGridGxDataGroupLevelGx*>(ActiveGroupLevel(index));
}

void TDBGridGxDataGroupsGx::ResolveColumnNames()
{
    // Each level retries the column name it was given before the grid had columns.
    for (int i = 0; i < GroupLevels()->Count(); ++i)
        Level(i)->ResolveColumnName();
}

std::unique_ptr<TGridDataGroupLevelsGx> TDBGridGxDataGroupsGx::CreateGroupLevels()
{
    return std::make_unique<TGridDataGroupLevelsGx>(
        this, [](TGridDataGroupLevelsGx* c) { return new TDBGridGxDataGroupLevelGx(c); });
}

void TDBGridGxDataGroupsGx::GroupingActiveChanged()
{
    // The message for the form designer has no place here: a running program only
    // finds the grouping idle without the memory-table services.
    FDBGrid->LinkActive(FDBGrid->DataLink()->Active());
    // After the link is re-run with its current state, the panel indent and the struct-changed
    // handler follow, as in ActiveGroupingStructChanged.
    FDBGrid->UpdateGroupPanelTopIndent();
    if (FDBGrid->OnActiveGroupingStructChanged)
        FDBGrid->OnActiveGroupingStructChanged(FDBGrid);
}

void TDBGridGxDataGroupsGx::ActiveGroupingStructChanged()
{
    // A rebuilt notice with no record makes MemTableDataEvent rebuild the tree when grouping
    // works. Otherwise it resets the plain row count.
    FDBGrid->MemTableDataEvent(-1, mtdeDataRebuiltGx, 0);
    FDBGrid->UpdateGroupPanelTopIndent();
    if (FDBGrid->OnActiveGroupingStructChanged)
        FDBGrid->OnActiveGroupingStructChanged(FDBGrid);
}

void TDBGridGxDataGroupsGx::RepaintGrid()
{
    FDBGrid->Invalidate();
    FDBGrid->UpdateAllDataRowHeights();
}

void TDBGridGxDataGroupsGx::RebuildActiveGroupLevels()
{
    TGridDataGroupsGx::RebuildActiveGroupLevels();
    // Hot-track indexes are reset because they refer to positions among the active levels just
    // rebuilt.
    FHotTrackEditButton = -1;
    FHotTrackGroupLevelIdx = -1;
    // The first column grows by 18 pixels per active level. Sort marks are refreshed only while
    // the link is open.
    FDBGrid->UpdateExtraFirstColumnWidth();
    if (FDBGrid->DataLink()->Active())
        FDBGrid->SortMarkingChanged();
}

void TDBGridGxDataGroupsGx::ResortActiveLevel(int LevelIndex, TSortOrderGx SortOrder)
{
    TGridDataGroupsGx::ResortActiveLevel(LevelIndex, SortOrder);
    if (FDBGrid->DataLink()->Active())
        FDBGrid->SortMarkingChanged();
}

bool TDBGridGxDataGroupsGx::IsGroupingWorks() const
{
    // Grouping is idle when any of the four conditions fails. The grid methods below then fall
    // back to plain record rows.
    return Active() && FDBGrid->HasMemTable() && FDBGrid->DataLink()->Active() && ActiveGroupLevelsCount() > 0;
}

IMemTableGx* TDBGridGxDataGroupsGx::MemTable() const
{
    return FDBGrid->MemTableIntf();
}

int TDBGridGxDataGroupsGx::GroupRowHeight(TGroupDataTreeNodeGx* node)
{
    return FDBGrid->GroupRowHeight(node);
}

int TDBGridGxDataGroupsGx::RecordRowHeight(TGroupDataTreeNodeGx* node)
{
    IMemTableGx* table = MemTable();
    // Without a memory table or an open link, every record row gets the standard height.
    if (!table || !FDBGrid->DataLink()->Active())
        return FDBGrid->StdDefaultRowHeight();
    // The instant read positions the table on the node's record view so the column heights are
    // measured for that record. The guard calls InstantReadLeave on every exit, including an
    // exception. While the read is open, MemTableDataEvent and UpdateAllGridDataRowHeights skip
    // their work.
    table->InstantReadEnter(node->DataSetRecordViewNo());
    struct Leave {
        IMemTableGx* t;
        ~Leave() { t->InstantReadLeave(); }
    } leave{table};
    return FDBGrid->CalcColumnsMaxRowHeight();
}

void TDBGridGxDataGroupsGx::TreeChanged()
{
    FDBGrid->DataGroupingTreeChanged();
}

void TDBGridGxDataGroupsGx::RecordRowChanged(TGroupDataTreeNodeGx* node)
{
    // A node inside a collapsed group has index -1, and no grid row is updated.
    const int index = GroupDataTree()->IndexOfVisibleNode(node);
    if (index >= 0)
        FDBGrid->UpdateDataRowHeight(index);
}

bool TDBGridGxDataGroupsGx::DataSetInserting() const
{
    TDataSet* ds = FDBGrid->DataSet();
    // Only the insert state counts; edit does not.
    return ds && ds->State() == dsInsert;
}

void TDBGridGxDataGroupsGx::GroupPanelVisibleChanged()
{
    FDBGrid->UpdateGroupPanelTopIndent();
}

TColor TDBGridGxDataGroupsGx::GridColor() const
{
    return FDBGrid->Color();
}

const TFont* TDBGridGxDataGroupsGx::GridFont() const
{
    return FDBGrid->Font();
}

// ---------------------------------------------------------------- row structure and heights

int TCustomDBGridGx::GetDataRowHeight(int DataRow)
{
    // A closed link gives every row the standard height.
    if (!FDataLink->Active())
        return FStdDefaultRowHeight;
    // With grouping working, a group header row takes its height from GroupRowHeight. Record nodes
    // fall through to the plain record path below.
    if (FDataGrouping->IsGroupingWorks() && FDataGrouping->GroupDataTree()->FlatVisibleCount() > 0) {
        TGroupDataTreeNodeGx* node = FDataGrouping->GroupDataTree()->FlatVisibleNode(DataRow);
        if (node && node->NodeType() == dntDataGroupGx)
            return GroupRowHeight(node);
    }
    if (DataRow < 0 || DataRow >= DrawRecordCount())
        return FStdDefaultRowHeight;
    // The guard restores the draw record however the height calculation ends.
    SelectDrawRecord(DataRow);
    struct Restore {
        TCustomDBGridGx* g;
        ~Restore() { g->RestoreDrawRecord(); }
    } restore{this};
    return CalcColumnsMaxRowHeight();
}

int TCustomDBGridGx::CalcColumnsMaxRowHeight()
{
    // The height is the tallest visible column. Columns giving 17, 34 and 0 yield 34; all zero
    // yields the standard height. OnGetRowHeight may still change the result.
    int height = 0;
    for (int i = 0; i < FVisibleColumns.Count(); ++i)
        height = std::max(height, FVisibleColumns.GetColumn(i)->CalcRowHeight());
    if (height <= 0)
        height = FStdDefaultRowHeight;
    if (OnGetRowHeight)
        OnGetRowHeight(this, height);
    return height;
}

void TCustomDBGridGx::UpdateDataRowHeight(int DataRow)
{
    // DataRow counts from the first data row. With TopDataOffset 1, DataRow 0 is grid row 1, and
    // rows outside the grid are skipped.
    const int row = DataRow + TopDataOffset();
    if (row < TopDataOffset() || row >= RowCount())
        return;
    int height = GetDataRowHeight(DataRow);
    // The detail panel's height is added only to the current row, and only while the panel is
    // active and visible.
    if (FRowDetailPanel->Active() && FRowDetailPanel->Visible() && row == Row())
        height += FRowDetailPanel->Height();
    // Rows are written only when their height differs.
    if (RowHeights(row) != height)
        TCustomGridGx::SetRowHeights(row, height);
}

void TCustomDBGridGx::UpdateAllGridDataRowHeights()
{
    // Each row is sized only with a memory table, an open link and no instant read, with painting
    // locked until the guard unlocks it. Otherwise only the first data row is reset to the
    // standard height.
    if (FIntMemTable && FDataLink->Active() && !FIntMemTable->InstantReading()) {
        LockPaint();
        struct Unlock {
            TCustomDBGridGx* g;
            ~Unlock() { g->UnlockPaint(); }
        } unlock{this};
        for (int r = 0; r < RowCount() - TopDataOffset(); ++r)
            UpdateDataRowHeight(r);
    } else if (TopDataOffset() < RowCount()) {
        TCustomGridGx::SetRowHeights(TopDataOffset(), FStdDefaultRowHeight);
    }
}

void TCustomDBGridGx::UpdateAllDataRowHeights()
{
    // The tree's own heights are refreshed before the grid rows are sized.
    if (FDataGrouping->IsGroupingWorks())
        FDataGrouping->GroupDataTree()->UpdateAllDataRowHeights();
    UpdateAllGridDataRowHeights();
}

int TCustomDBGridGx::GroupRowHeight(TGroupDataTreeNodeGx* Node)
{
    TGridDataGroupLevelGx* level = Node ? Node->DataGroup() : nullptr;
    // Text height is measured on "Wg" in the level's font, or the grouping font when there is no
    // level.
    TCanvas canvas;
    canvas.SetFont(level ? *level->Font() : *FDataGrouping->Font());
    const int textHeight = canvas.TextHeight(QStringLiteral("Wg"));
    // Explicit sizes apply only with a window handle. RowLines 2, a text height of 16 and
    // RowHeight 4 give 2×16+4 = 36.
    if (HandleAllocated() && level && (level->RowHeight() > 0 || level->RowLines() > 0))
        return (level->RowLines() > 0 ? level->RowLines() * textHeight : 0) + level->RowHeight();
    // The default is text height plus 3, plus 1 when flat, plus the grid line width with row
    // lines. For example, 16 gives 19, then 20, then 21 with a line width of 1.
    int height = textHeight + 3;
    if (Flat())
        height += 1;
    if (FOptions.Contains(dgRowLines))
        height += GridLineWidth();
    return height;
}

void TCustomDBGridGx::DataGroupingTreeChanged()
{
    // Nodes the change deleted are nobody's current node any more.
    TGridGroupDataTreeGx* tree = FDataGrouping->GroupDataTree();
    // The current node is dropped when it is neither visible nor in the tree. The drawing node is
    // dropped when it is no longer in the tree.
    if (FCurGroupDataNode && tree->IndexOfVisibleNode(FCurGroupDataNode) < 0 && !tree->Contains(FCurGroupDataNode))
        FCurGroupDataNode = nullptr;
    if (FDrawGroupDataNode && !tree->Contains(FDrawGroupDataNode))
        FDrawGroupDataNode = nullptr;
    const int nodes = FDataGrouping->GroupDataTree()->FlatVisibleCount();
    const int records = FIntMemTable ? FIntMemTable->GetRecordViewsCount() : 0;
    // Data rows equal the visible nodes, plus one when the table has no record views, and are
    // never fewer than one. So 5 nodes and 0 records give 6, and 0 nodes and 10 records give 1.
    SetGridRowCount(TopDataOffset() + std::max(nodes + (records == 0 ? 1 : 0), 1));
    UpdateAllDataRowHeights();
    InvalidateWholeGrid();
}

void TCustomDBGridGx::UpdateExtraFirstColumnWidth()
{
    // The layout is rebuilt only when the extra width actually changes.
    const int extra = FDataGrouping->Active() ? 18 * FDataGrouping->ActiveGroupLevelsCount() : 0;
    if (extra == FExtraFirstColumnWidth)
        return;
    FExtraFirstColumnWidth = extra;
    LayoutChanged();
}

int TCustomDBGridGx::WidthWithExtra(TColumnGx* Column, int Width)
{
    // Only the first visible column carries the extra width. WidthWithoutExtra subtracts exactly
    // what this adds, so the two undo each other.
    return FVisibleColumns.Count() > 0 && FVisibleColumns.GetColumn(0) == Column ? Width + FExtraFirstColumnWidth
                                                                                 : Width;
}

int TCustomDBGridGx::WidthWithoutExtra(TColumnGx* Column, int Width)
{
    return FVisibleColumns.Count() > 0 && FVisibleColumns.GetColumn(0) == Column ? Width - FExtraFirstColumnWidth
                                                                                 : Width;
}

// ---------------------------------------------------------------- the memory table's notices

void TCustomDBGridGx::MemTableDataEvent(int RecNum, int EventType, int Param)
{
    // Notices arriving during an instant read are dropped.
    if (!FIntMemTable || FIntMemTable->InstantReading())
        return;
    const bool grouped = FDataGrouping->IsGroupingWorks();
    TGridGroupDataTreeGx* tree = FDataGrouping->GroupDataTree();
    const int top = TopDataOffset();
    switch (EventType) {
    case mtdeRecordInsertedGx:
        if (grouped) {
            tree->RecordInserted(RecNum);
        } else if (FIntMemTable->GetRecordViewsCount() > 1) {
            // The row may be there already when the dataset's own notice came first.
            if (RowCount() - top < FIntMemTable->GetRecordViewsCount()) {
                // A row is appended and then moved into place. With top 1 and RecNum 2, the new
                // last row moves to grid row 3.
                TCustomGridGx::SetRowCount(RowCount() + 1);
                MoveRowLine(RowCount() - 1, RecNum + top);
            }
            UpdateDataRowHeight(RecNum);
        }
        break;
    case mtdeRecordChangedGx:
        if (grouped)
            tree->RecordChanged(RecNum);
        else
            UpdateDataRowHeight(RecNum);
        break;
    case mtdeRecordDeletedGx:
        if (grouped)
            tree->RecordDeleted(RecNum);
        else if (FIntMemTable->GetRecordViewsCount() > 0 && RecNum + top < RowCount() &&
                 RowCount() - top > FIntMemTable->GetRecordViewsCount())
            DeleteRow(RecNum + top);
        break;
    case mtdeRecordMovedGx:
        // With grouping working, moves are ignored; the tree is not told of them here.
        if (!grouped)
            MoveRowLine(Param + top, RecNum + top);
        break;
    case mtdeDataRebuiltGx:
        if (grouped) {
            tree->RebuildDataTreeEx(FIntMemTable);
            if (FDataLink->Active() && !FInternalUpdatingDatasetPos) {
                // The flag stays set while the current record is found again, so
                // SyncDataSetToGroupNode returns early and the dataset is not moved. The rollback
                // restores the flag afterwards, and the check above keeps this from re-entering.
                const QScopedValueRollback<bool> clear(FInternalUpdatingDatasetPos, true);
                GotoGroupRecordByViewNo(FIntMemTable->GetInstantReadCurRecordView(), false);
            }
        } else {
            const int count = FIntMemTable->GetRecordViewsCount();
            // Without grouping there is one row per record view, and at least one row.
            SetGridRowCount(top + (FIntMemTable ? std::max(count, 1) : 1));
            UpdateAllDataRowHeights();
        }
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- moving between group rows

void TCustomDBGridGx::GotoGroupNode(TGroupDataTreeNodeGx* Node, bool Expand)
{
    TGridGroupDataTreeGx* tree = FDataGrouping->GroupDataTree();
    // Ancestors are expanded only for a node that is already visible. The flat list is rebuilt
    // only if one of them was collapsed.
    if (tree->IndexOfVisibleNode(Node) >= 0) {
        FCurGroupDataNode = Node;
        tree->BeginUpdate();
        bool expanded = false;
        for (TGroupDataTreeNodeGx* p = Node->ParentNode(); p && p != tree->RootNode(); p = p->ParentNode())
            if (!p->Expanded()) {
                p->SetExpanded(true);
                expanded = true;
            }
        tree->EndUpdate();
        if (expanded)
            tree->RebuildFlatVisibleList();
    }
    const int oldTop = TopRow();
    // With offset 1 and node index 4 the target is row 5. A node that is not visible gives index
    // -1, which falls back to FixedRows.
    int target = tree->IndexOfVisibleNode(Node) + TopDataOffset();
    if (target >= RowCount() || target < TopDataOffset())
        target = FixedRows();
    if (target != Row()) {
        InvalidateRow(Row());
        if (!FOptions.Contains(dgAlwaysShowEditor))
            HideEditor();
        // The current cell is shown unless auto-show is locked, except with the row panel active,
        // on a group row, or when not expanding.
        const bool show = !FLockAutoShowCurCell || RowPanelActive() ||
                          (Node && Node->NodeType() == dntDataGroupGx) || !Expand;
        MoveColRow(Col(), target, Expand, show);
        InvalidateEditor();
        InvalidateRow(target);
        // The dataset follows the new row only when the row actually changed.
        SyncDataSetToGroupNode();
    }
    if (InplaceEditorVisible())
        if (TField* field = SelectedField(); field && field->Text() == FEditText)
            InvalidateEditor();
    // Both the old and the new top rows are redrawn after a scroll.
    if (TopRow() != oldTop) {
        InvalidateRow(oldTop);
        InvalidateRow(TopRow());
    }
}

void TCustomDBGridGx::GotoVisibleGroupNode(TGroupDataTreeNodeGx* Node, bool Expand)
{
    TGridGroupDataTreeGx* tree = FDataGrouping->GroupDataTree();
    // The loop climbs to the nearest visible ancestor and stops below the root. A top-level node
    // that is not visible goes on to GotoGroupNode, which then lands on FixedRows.
    while (Node && Node->ParentNode() && Node->ParentNode() != tree->RootNode() && tree->IndexOfVisibleNode(Node) < 0)
        Node = Node->ParentNode();
    if (Node)
        GotoGroupNode(Node, Expand);
}

int TCustomDBGridGx::MoveGroupRows(int Distance)
{
    TGridGroupDataTreeGx* tree = FDataGrouping->GroupDataTree();
    int index = tree->IndexOfVisibleNode(FCurGroupDataNode);
    // Without a visible current node, the position is taken from the grid row.
    if (index < 0)
        index = std::max(0, Row() - TopDataOffset());
    // The link's UpdateRecord runs first. Then, before any real move, a modified edit is posted
    // and an unmodified one cancelled.
    FDataLink->UpdateRecord();
    TDataSet* ds = DataSet();
    if (Distance != 0 && ds && (ds->State() == dsEdit || ds->State() == dsInsert || ds->State() == dsSetKey)) {
        if (ds->Modified())
            ds->Post();
        else
            ds->Cancel();
    }
    const int count = tree->FlatVisibleCount();
    if (count == 0)
        return 0;
    // The move is clamped and the distance actually travelled is returned. Index 3, Distance -10
    // and count 8 give target 0 and a return of -3.
    int target = std::clamp(index + Distance, 0, count - 1);
    GotoGroupNode(tree->FlatVisibleNode(target), true);
    SyncDataSetToGroupNode();
    return target - index;
}

void TCustomDBGridGx::SyncDataSetToGroupNode()
{
    if (!FDataLink->Active() || FInternalUpdatingDatasetPos || !FCurGroupDataNode)
        return;
    TGroupDataTreeNodeGx* node = FCurGroupDataNode;
    // The walk descends first children to the first record. An empty group or a non-record node
    // leaves the dataset where it is.
    while (node && node->NodeType() == dntDataGroupGx && node->Count() > 0)
        node = node->Child(0);
    if (!node || node->NodeType() != dntDataSetRecordGx)
        return;
    // The flag keeps re-entrant position notices from moving the grid while the dataset moves. It
    // is restored on exit.
    const QScopedValueRollback<bool> clear(FInternalUpdatingDatasetPos, true);
    TDataSet* ds = DataSet();
    // View numbers start at 0 and RecNo at 1. With no position the record is set outright;
    // otherwise it moves by the difference, so RecNo 5 and view 9 give MoveBy(5), reaching 10.
    if (ds->RecNo() <= 0)
        ds->SetRecNo(node->DataSetRecordViewNo() + 1);
    else
        ds->MoveBy(node->DataSetRecordViewNo() - ds->RecNo() + 1);
}

void TCustomDBGridGx::GotoGroupRecordByViewNo(int ViewNo, bool Expand)
{
    TGridGroupDataTreeGx* tree = FDataGrouping->GroupDataTree();
    TGroupDataTreeNodeGx* node = nullptr;
    const int index = tree->IndexOfVisibleRecordViewNo(ViewNo);
    // A visible row for the view is preferred; otherwise the node is fetched from the whole tree,
    // hidden or not.
    node = index >= 0 ? tree->FlatVisibleNode(index) : tree->GetNodeByRecordViewNo(ViewNo);
    if (!node)
        return;
    // Expanding opens the ancestors to show the record itself. Otherwise the cursor goes to its
    // nearest visible ancestor.
    if (Expand)
        GotoGroupNode(node, true);
    else
        GotoVisibleGroupNode(node, false);
}

bool TCustomDBGridGx::GroupRowKeyDown(WORD& Key, TShiftState Shift)
{
    // Any modifier leaves the key to the caller's own handling.
    if (Shift.contains(ssShift) || Shift.contains(ssAlt) || Shift.contains(ssCtrl))
        return false;
    // Only group header rows are handled here.
    TGroupDataTreeNodeGx* node = GroupNodeAtDataRow(Row() - TopDataOffset());
    if (!node || node->NodeType() != dntDataGroupGx)
        return false;
    FCurGroupDataNode = node;
    switch (Key) {
    case VK_ESCAPE:
        FDataLink->Reset();
        ClearSelection();
        if (!FOptions.Contains(dgAlwaysShowEditor))
            HideEditor();
        CancelMode();
        break;
    // Page keys move by the number of visible data rows.
    case VK_PRIOR: MoveBy(-VisibleDataRowCount()); break;
    case VK_NEXT: MoveBy(VisibleDataRowCount()); break;
    case VK_UP: MoveBy(-1); break;
    case VK_DOWN: MoveBy(1); break;
    case VK_LEFT:
        // Left collapses an open group, and on a closed one scrolls one column left without
        // entering the fixed columns. Right mirrors it.
        if (node->Expanded())
            node->SetExpanded(false);
        else if (LeftCol() > FixedCols())
            SetLeftCol(LeftCol() - 1);
        break;
    case VK_RIGHT:
        if (!node->Expanded())
            node->SetExpanded(true);
        else if (LeftCol() < TCustomGridGx::ColCount() - 1)
            SetLeftCol(LeftCol() + 1);
        break;
    case VK_MULTIPLY: node->SetExpanded(!node->Expanded()); break;
    case VK_ADD: node->SetExpanded(true); break;
    case VK_SUBTRACT: node->SetExpanded(false); break;
    default: return false;
    }
    // A handled key is zeroed and true returned. Unknown keys return false with Key untouched.
    Key = 0;
    return true;
}

TGroupDataTreeNodeGx* TCustomDBGridGx::GroupNodeAtDataRow(int DataRow) const
{
    // Null comes back whenever grouping is idle.
    if (!FDataGrouping->IsGroupingWorks())
        return nullptr;
    return FDataGrouping->GroupDataTree()->FlatVisibleNode(DataRow);
}
