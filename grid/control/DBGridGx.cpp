// The data grid object: creation and destruction, what the columns and the data
// link ask of it, and its properties.
#include "DBGridGx.h"
#include "DBGridGxGrouping.h"
#include "DBGridGxInputSelection.h"
#include "DBGridGxPaintIndicatorTitle.h"
#include "DBGridGxParts.h"
#include "DBGridGxStyle.h"
#include "DBGridGxUnit.h"
#include "grid/support/EditButtonPaintGx.h"
#include "grid/support/MemTableGx.h"
#include "platform/db/DataSet.h"

// Each of the five draw-state members that is present sets its matching bit, and any other member
// is dropped; for example, {gdSelected, gdFocused} gives gdsSelected | gdsFocused.
TGridDrawStateGx ToGridDrawStateGx(TGridDrawState state)
{
    TGridDrawStateGx bits = 0;
    if (state.contains(gdSelected)) bits |= gdsSelected;
    if (state.contains(gdFocused)) bits |= gdsFocused;
    if (state.contains(gdFixed)) bits |= gdsFixed;
    if (state.contains(gdHotTrack)) bits |= gdsHotTrack;
    if (state.contains(gdCurrent)) bits |= gdsCurrent;
    return bits;
}

// ---------------------------------------------------------------- creation

TCustomDBGridGx::TCustomDBGridGx(QWidget* AOwner) : TCustomGridGx(AOwner)
{
    // The lock callbacks: Rebuild lays the grid out again, ColumnsUpdate brackets a columns update
    // only once FColumns exists, and Released runs the resize work held back while the grid was
    // locked, but only if FSizeChanged is set.
    FLocks.Rebuild = [this] { PerformLayout(); };
    FLocks.ColumnsUpdate = [this](bool begin) {
        if (FColumns)
            begin ? FColumns->BeginUpdate() : FColumns->EndUpdate();
    };
    FLocks.HasWindow = [this] { return HandleAllocated(); };
    FLocks.Released = [this] {
        if (FSizeChanged)
            UpdateAfterResize();
    };

    // The shared style (registered for its changes) and centre (plain reference).
    UseGlobalStyle();
    // The centre is not registered for change notices here; the destructor unregisters it only
    // when FCenterRegistered is set.
    FCenter = DBGridGxGlobalCenter();

    // This turns off the base grid's default drawing; the grid's own FDefaultDrawing flag is set
    // true further down.
    TCustomGridGx::SetDefaultDrawing(false);
    FAcquireFocus = true;
    FGridRowPanel = std::make_unique<TGridRowPanelGx>(this);
    // Raw column 0 is the indicator, so data column = raw column − 1; for example, Col() 3 gives
    // SelectedIndex 2.
    FIndicatorOffset = 1;
    FUpdateFields = true;
    DesignOptionsBoost = goColSizing;
    VirtualView = true;

    // Matched by DBGridGxRemoveGridInstance in the destructor.
    DBGridGxAddGridInstance();

    SetScrollBarsStyle(TScrollStyle::ssBoth);
    SetBaseOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing | goColMoving |
                   goEditing | goTabs | goExtendVertLines);

    FColumnDefValues = CreateColumnDefValues();
    FColumns = CreateColumns();

    TCustomGridGx::SetRowCount(2);
    TCustomGridGx::SetColCount(2);
    // Created after the columns; DataSet, DataSource and FieldCount all check FDataLink for null.
    FDataLink = std::make_unique<TGridDataLinkGx>(this);

    TCustomControl::SetColor(clWindow);
    FFooterColor = clWindow;
    TCustomControl::SetParentColor(false);

    // The title font starts as a copy of the control font, and its change hook runs
    // TitleFontChanged.
    FTitleFont.Assign(*TCustomControl::Font());
    FTitleFont.OnChange = [this] { TitleFontChanged(); };

    TCustomGridGx::SetSaveCellExtents(false);
    FUserChange = true;
    FDefaultDrawing = true;
    FBookmarks = std::make_unique<TBookmarkListGx>(this);

    HideEditor();

    FTitleHeight = 0;
    FTitleHeightFull = 0;
    FTitleLines = 0;
    FLeafFieldArr.clear();
    FHeadTree = std::make_unique<THeadTreeNode>(QStringLiteral("Root"), 10, 0);
    FVTitleMargin = 10;
    FHTitleMargin = 0;
    FUseMultiTitle = false;
    FRowSizingAllowed = false;
    FDefaultRowChanged = false;

    // The sum list's events feed the footer: a change invalidates it, and FSumListRecalcing stays
    // true from RecalcAll until AfterRecalcAll.
    FSumList = std::make_unique<TDBGridGxSumList>(nullptr);
    FSumList->SumListChanged = [this](TDBSumListProducer*) { SumListChanged(); };
    FSumList->OnRecalcAll = [this](TDBSumListProducer*) { SumListRecalcAll(); };
    FSumList->OnAfterRecalcAll = [this](TDBSumListProducer*) { SumListAfterRecalcAll(); };

    FHorzScrollBar = CreateScrollBar(sbHorizontalGx);
    FVertScrollBar = CreateScrollBar(sbVerticalGx);

    FPressedCol = -1;
    FPressedDataCol = -1;
    FTopLeftVisible = true;
    FSelection = std::make_unique<TDBGridGxSelection>(this);

    FFooterFont.Assign(*TCustomControl::Font());
    FFooterFont.OnChange = [this] { FooterFontChanged(); };
    FInterlinear = 4;

    FTryUseMemTableInt = true;
    FSTFilter = std::make_unique<TSTDBGridGxFilter>(this);

    FEvenRowColorStored = false;
    FOddRowColorStored = false;
    FOldActiveRecord = -1;
    FIndicatorTitle = std::make_unique<TDBGridGxIndicatorTitle>(this);

    // These measurements need the fonts set above, and FStdDefaultRowHeight must be known before
    // CalcEditButtonMetrics at the end of the constructor.
    FRecNoTextWidth = CalcIndicatorColWidth();
    FOldTopLeft = TopLeft();
    FStdDefaultRowHeight = CalcStdDefaultRowHeight();

    FDataGrouping = std::make_unique<TDBGridGxDataGroupsGx>(this);
    FRowDetailPanel = std::make_unique<TRowDetailPanelGx>(this);
    // The row detail control starts hidden, with empty geometry.
    FRowDetailControl = new TRowDetailPanelControlGx(this);
    FRowDetailControl->setObjectName(QStringLiteral("RowDetailData"));
    FRowDetailControl->setVisible(false);
    FRowDetailControl->setGeometry(0, 0, 0, 0);

    UpdateGridDataWidth();
    UpdateGridDataHeight();

    // The button metrics of window creation; its layout steps follow at the first show.
    CalcEditButtonMetrics();
}

// The second argument is ignored; the only difference from plain construction is the
// FNoDesigntControler flag.
TCustomDBGridGx* TCustomDBGridGx::CreateNew(QWidget* AOwner, int)
{
    auto* grid = new TCustomDBGridGx(AOwner);
    grid->FNoDesigntControler = true;
    return grid;
}

TCustomDBGridGx::~TCustomDBGridGx()
{
    // Set first, so HandleAllocated and FLocks.HasWindow report no window for the whole teardown.
    FDestroying = true;
    // The callbacks are cleared so that a lock released during teardown cannot lay out or resize a
    // half-destroyed grid.
    FLocks.Rebuild = nullptr;
    FLocks.ColumnsUpdate = nullptr;
    FLocks.Released = nullptr;
    // The data source is detached while the link still exists; the link itself is released further
    // down.
    FDataLink->SetDataSource(nullptr);
    FIndicatorTitle.reset();
    FIntMemTable = nullptr;
    // Unregister only from shared objects still present; SharedObjectGone nulls these pointers
    // when the objects go away.
    if (FStyle)
        FStyle->RemoveChangeNotification(this);
    if (FCenter && FCenterRegistered)
        FCenter->RemoveChangeNotification(this);
    FSelection->Clear();
    FDataGrouping.reset();
    FDrawnGroupList.clear();
    FSortMarkedColumns.Clear();
    FVisibleColumns.Clear();
    FColumns.reset();
    FColumnDefValues.reset();
    FDataLink.reset();
    FHorzScrollBar.reset();
    FVertScrollBar.reset();
    FTitleFont.OnChange = nullptr;
    FBookmarks.reset();
    DBGridGxRemoveGridInstance();
    FLeafFieldArr.clear();
    FHeadTree.reset();
    FSumList.reset();
    FSelection.reset();
    FFooterFont.OnChange = nullptr;
    FSTFilter.reset();
    FHintFont.reset();
    FRowDetailPanel.reset();
    FGridRowPanel.reset();
}

// The button width comes from the flat width or the scroll-bar metric. The height is the row
// height when that is at most 1.5 × the width; for example, width 17 gives qRound(25.5) = 26, so
// row height 20 gives height 20, while row height 30 uses DefaultEditButtonHeight.
void TCustomDBGridGx::CalcEditButtonMetrics()
{
    if (Flat())
        FInplaceEditorButtonWidth = GetDefaultFlatButtonWidth();
    else
        FInplaceEditorButtonWidth = GetSystemMetrics(SM_CXVSCROLL);
    if (FStdDefaultRowHeight <= qRound(FInplaceEditorButtonWidth * 3.0 / 2.0))
        FInplaceEditorButtonHeight = FStdDefaultRowHeight;
    else
        FInplaceEditorButtonHeight = DefaultEditButtonHeight(FInplaceEditorButtonWidth, Flat());
}

// Called once, at the first show, through showEvent.
void TCustomDBGridGx::CreateWnd()
{
    // A flat grid draws its own one-pixel border around the client area.
    FBorderWidth = Flat() && BorderStyle() == bsSingleGx ? 1 : 0;
    {
        // The End guard calls EndUpdateGx even if CalcEditButtonMetrics throws.
        BeginUpdateGx();
        struct End {
            TCustomDBGridGx* g;
            ~End() { g->EndUpdateGx(); }
        } end{this};
        CalcEditButtonMetrics();
    }
    // Autofit or an active row panel needs a full layout. Otherwise, with no layout lock, widths,
    // row count and active row are synced directly.
    if (FAutoFitColWidths || RowPanelActive())
        LayoutChanged();
    else if (FLocks.LayoutLock() == 0) {
        SetColWidthsFromColumns();
        UpdateRowCount();
        UpdateActiveRow();
    }
    UpdateScrollBar();
    UpdateGroupPanelTopIndent();
    LayoutChanged();
    // Keeps the IME settings in force when the window is made.
    FOriginalImeMode = FImeMode;
    FOriginalImeName = FImeName;
}

void TCustomDBGridGx::showEvent(QShowEvent* e)
{
    TCustomGridGx::showEvent(e);
    // FWindowCreated makes CreateWnd run only on the first show, not on later ones.
    if (!FWindowCreated) {
        FWindowCreated = true;
        CreateWnd();
    }
}

// ---------------------------------------------------------------- what the columns ask

TDataSet* TCustomDBGridGx::DataSet() const
{
    return FDataLink ? FDataLink->DataSet() : nullptr;
}

TDataSource* TCustomDBGridGx::DataSource() const
{
    return FDataLink ? FDataLink->DataSource() : nullptr;
}

// Outside painting, a measuring canvas is returned, set to the current control font on each call
// so measurements follow font changes.
TCanvas* TCustomDBGridGx::Canvas()
{
    if (Painting())
        return TCustomControl::Canvas();
    FMeasureCanvas.SetFont(*TCustomControl::Font());
    return &FMeasureCanvas;
}

bool TCustomDBGridGx::HandleAllocated() const
{
    // The control's window exists from construction on; a grid being torn down has none.
    return !FDestroying;
}

bool TCustomDBGridGx::FilterButtonsInTitle() const
{
    return FSTFilter && FSTFilter->Visible() && FSTFilter->Location() == stflInTitleFilterGx;
}

bool TCustomDBGridGx::RowPanelActive() const
{
    return FGridRowPanel && FGridRowPanel->Active();
}

// Returns false, leaving both outputs untouched, without a mem table or dataset, or while a record
// is being edited. Bookmarks is appended to, not cleared.
bool TCustomDBGridGx::ShownRowBookmarks(std::vector<TBookmark>& Bookmarks, int& FirstRow)
{
    TDataSet* ds = DataSet();
    // A record being edited is not left to read the others.
    if (!FIntMemTable || !ds || ds->State() == dsEdit || ds->State() == dsInsert)
        return false;
    FirstRow = TopRow();
    // For example, TopRow 1, VisibleRowCount 3 and RowCount 10 give rows 1 to 4; with
    // TopDataOffset 1 these are data rows 0 to 3.
    const int last = std::min(TopRow() + VisibleRowCount(), RowCount() - 1);
    TGridGroupDataTreeGx* tree = FDataGrouping->GroupDataTree();
    const bool grouped = FDataGrouping->IsGroupingWorks() && tree->FlatVisibleCount() > 0;
    // Reading a row gives the fields, not the bookmark: the dataset moves to each row's record
    // and comes back.
    const TBookmark saved = ds->GetBookmark();
    // Controls are disabled so that moving through records does not repaint. The Back guard
    // returns to the saved record, if still valid, and re-enables controls even on an exception;
    // saved outlives it, so the reference is sound.
    ds->DisableControls();
    struct Back {
        TDataSet* ds;
        const TBookmark& at;
        ~Back()
        {
            if (!at.IsEmpty() && ds->BookmarkValid(at))
                ds->GotoBookmark(at);
            ds->EnableControls();
        }
    } back{ds, saved};
    for (int row = FirstRow; row <= last; ++row) {
        const int dataRow = row - TopDataOffset();
        // The walk stops at the first row that has no drawn record, so Bookmarks may be shorter
        // than the visible rows.
        if (dataRow < 0 || dataRow >= DrawRecordCount())
            break;
        int view = dataRow;
        if (grouped) {
            TGroupDataTreeNodeGx* node = tree->FlatVisibleNode(dataRow);
            if (!node || node->NodeType() != dntDataSetRecordGx) {
                // An empty bookmark keeps Bookmarks[i] lined up with row FirstRow + i.
                Bookmarks.push_back(TBookmark());   // a group row holds no record
                continue;
            }
            view = node->DataSetRecordViewNo();
        }
        // Moves the dataset onto the record shown in this view position, so GetBookmark reads that
        // row.
        FIntMemTable->SetCurRecordView(view);
        Bookmarks.push_back(ds->GetBookmark());
    }
    return true;
}

bool TCustomDBGridGx::RowPanelTabsLeftToRight() const
{
    return RowPanelActive() && FGridRowPanel->TabNavigationType() == rpntLeftToRightPriorityGx;
}

// In a row panel, the current column is FInRowPanelCol, not the raw Col().
int TCustomDBGridGx::SelectedIndex() const
{
    if (RowPanelActive())
        return FInRowPanelCol;
    return Col() - FIndicatorOffset;
}

void TCustomDBGridGx::SetSelectedIndex(int index)
{
    SelectColumnIndex(index, 0, false);
}

int TCustomDBGridGx::OriginCol() const
{
    return RowPanelActive() ? FInRowPanelCol + FIndicatorOffset : Col();
}

// In a row panel, all data columns share the one raw column after the indicator. For example, with
// offset 1, DataCol 3 maps to 4 normally but to 1 in a panel.
int TCustomDBGridGx::DataToRawColumn(int DataCol) const
{
    return RowPanelActive() ? FIndicatorOffset : DataCol + FIndicatorOffset;
}

int TCustomDBGridGx::FieldCount() const
{
    return FDataLink ? FDataLink->FieldCount() : 0;
}

TField* TCustomDBGridGx::SelectedField() const
{
    const int index = SelectedIndex();
    // A negative or too-large index, as with the indicator column selected, yields null.
    if (!FColumns || index < 0 || index >= FColumns->Count())
        return nullptr;
    return FColumns->GetColumn(index)->Field();
}

void TCustomDBGridGx::RaiseGridError(const QString& message)
{
    ::RaiseGridError(message);
}

bool TCustomDBGridGx::InplaceEditorVisible() const
{
    return InplaceEditor() && InplaceEditor()->Visible();
}

QString TCustomDBGridGx::InplaceEditorText() const
{
    return InplaceEditor() ? InplaceEditor()->Text() : QString();
}

bool TCustomDBGridGx::EditingAllowedForCurrentRecord() const
{
    TDataSet* ds = DataSet();
    // A record being inserted may be edited if either insert or append is allowed; any other
    // record needs update permission.
    if (ds && ds->State() == dsInsert)
        return FAllowedOperations.Contains(alopInsertGx) || FAllowedOperations.Contains(alopAppendGx);
    return FAllowedOperations.Contains(alopUpdateGx);
}

// Every reference the grid holds to the column is dropped or nulled here, so none dangles once the
// column is gone.
void TCustomDBGridGx::ColumnDestroying(TColumnGx* column)
{
    FSortMarkedColumns.Remove(column);
    FVisibleColumns.Remove(column);
    if (FSelection)
        FSelection->Columns().Forget(column);
    if (FInTitleFilterListboxColumn == column) {
        FInTitleFilterListboxColumn = nullptr;
        if (FInTitleFilterListbox && FInTitleFilterListboxVisible) {
            FInTitleFilterListbox->hide();
            FInTitleFilterListboxVisible = false;
        }
    }
    FilterColumnGoes(column);
    for (LeafCol& leaf : FLeafFieldArr)
        if (leaf.FColumn == column)
            leaf.FColumn = nullptr;
}

void TCustomDBGridGx::DataLayoutChanged()
{
    // The flag holds for the length of LayoutChanged only. The guard restores the outer value even
    // on an exception, so nested calls keep it.
    const bool saved = FLayoutFromDataset;
    FLayoutFromDataset = true;
    struct Restore {
        TCustomDBGridGx* g;
        bool v;
        ~Restore() { g->FLayoutFromDataset = v; }
    } restore{this, saved};
    LayoutChanged();
}

TDBGridGxSelectionType TCustomDBGridGx::SelectionType() const
{
    return FSelection ? FSelection->SelectionType() : gstNon;
}

void TCustomDBGridGx::SelectRecordBookmarks()
{
    if (!FSelection)
        return;
    // Switching to bookmark selection clears any other kind; a selection already of this type is
    // kept.
    if (FSelection->SelectionType() != gstRecordBookmarks) {
        FSelection->Clear();
        FSelection->SetSelectionType(gstRecordBookmarks);
    }
}

void TCustomDBGridGx::SelectionUpdateState()
{
    if (FSelection)
        FSelection->UpdateState();
}

void TCustomDBGridGx::SharedObjectGone(const void* object)
{
    if (object == FStyle)
        FStyle = nullptr;
    if (object == FCenter)
        FCenter = nullptr;
}

bool TCustomDBGridGx::IndicatorTitleUseGlobalMenu() const
{
    // With no indicator title, as after teardown, the global menu is assumed.
    return FIndicatorTitle ? FIndicatorTitle->UseGlobalMenu() : true;
}

QMenu* TCustomDBGridGx::IndicatorTitleDropdownMenu() const
{
    return FIndicatorTitle ? FIndicatorTitle->DropdownMenu() : nullptr;
}

// ---------------------------------------------------------------- fonts and sums

void TCustomDBGridGx::TitleFontChanged()
{
    // A change not made by the grid itself stops the title font following the parent font; layout
    // is redone only when titles are shown.
    if (!FSelfChangingTitleFont)
        FParentFont = false;
    if (FOptions.Contains(dgTitles))
        LayoutChanged();
}

void TCustomDBGridGx::FooterFontChanged()
{
    if (!FSelfChangingFooterFont)
        FParentFont = false;
    // Layout is redone only when footer rows exist.
    if (FFooterRowCount > 0)
        LayoutChanged();
}

void TCustomDBGridGx::SumListChanged()
{
    InvalidateFooter();
}

void TCustomDBGridGx::SumListRecalcAll()
{
    // Set before the handler runs, so the handler sees the recalculation as in progress.
    FSumListRecalcing = true;
    if (OnSumListRecalcAll)
        OnSumListRecalcAll(this);
}

void TCustomDBGridGx::SumListAfterRecalcAll()
{
    FSumListRecalcing = false;
    if (OnSumListAfterRecalcAll)
        OnSumListAfterRecalcAll(this);
}

// ---------------------------------------------------------------- measuring

int TCustomDBGridGx::MeasureTextHeight(const TFont& AFont, const QString& Text)
{
    TCanvas canvas;
    canvas.SetFont(AFont);
    return canvas.TextHeight(Text);
}

int TCustomDBGridGx::CalcStdDefaultRowHeight()
{
    // Height is text height of "Wg" + 1, + 2 when not flat, + the grid line width with row lines;
    // for example, 13 + 1 + 2 + 1 = 17.
    int h = MeasureTextHeight(*TCustomControl::Font(), QStringLiteral("Wg")) + 1;
    if (!Flat())
        h += 2;
    if (FOptions.Contains(dgRowLines))
        h += GridLineWidth();
    return h;
}

bool TCustomDBGridGx::IsMouseInRect(const TRect& ARect)
{
    // The cursor is taken into the grid's client coordinates before the rectangle test.
    const QPoint p = mapFromGlobal(ScreenCursorPos());
    return PtInRect(ARect, TPoint{p.x(), p.y()});
}
