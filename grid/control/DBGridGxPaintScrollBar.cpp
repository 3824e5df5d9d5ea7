// The grid's two scroll-bar settings objects and the vertical bar that shows
// where the current record lies: top, middle or bottom of the dataset, or its
// record number when the footer producer numbers the records.
#include "DBGridGx.h"
#include "DBGridGxPaintScrollBar.h"
#include "platform/db/DataSet.h"
#include <QScrollBar>

// ---------------------------------------------------------------- settings objects

TDBGridGxScrollBar::TDBGridGxScrollBar(TCustomDBGridGx* grid, TScrollBarKindGx kind) : FDBGridGx(grid), FKind(kind) {}

// FDestroying is set first, so detaching the external bar skips the grid updates in
// SetExtScrollBar.
TDBGridGxScrollBar::~TDBGridGxScrollBar()
{
    FDestroying = true;
    if (FExtScrollBar)
        SetExtScrollBar(nullptr);
}

void TDBGridGxScrollBar::SetExtScrollBar(QScrollBar* value)
{
    if (value == FExtScrollBar)
        return;
    // Ownership is marked by a dynamic property holding this object's pointer. A bar with no
    // property is free, and a bar marked by another object makes the call throw before anything
    // changes.
    if (value && value->property("dpxScrollBarOwner").isValid() &&
        value->property("dpxScrollBarOwner").value<void*>() != this)
        throw Exception(QStringLiteral("Possible ") + value->objectName() +
                        QStringLiteral(" already attached to the other control."));
    // The old bar's two connections are cut and its owner mark cleared, so it can be attached
    // elsewhere.
    if (FExtScrollBar) {
        QObject::disconnect(FExtConnection);
        QObject::disconnect(FExtDestroyed);
        FExtScrollBar->setProperty("dpxScrollBarOwner", QVariant());
    }
    FExtScrollBar = value;
    if (value) {
        value->setProperty("dpxScrollBarOwner", QVariant::fromValue<void*>(this));
        // The bar's actions reach the grid as its own scroll messages.
        TCustomDBGridGx* grid = FDBGridGx;
        const int bar = FKind == sbHorizontalGx ? SB_HORZ : SB_VERT;
        // Slider actions become the grid's scroll codes for this bar's direction. Actions without
        // a mapping are ignored, and the connection ends if the grid is destroyed.
        FExtConnection = QObject::connect(value, &QAbstractSlider::actionTriggered, grid, [grid, value, bar](int action) {
            int code = -1;
            switch (action) {
            case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
            case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
            case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
            case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
            case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
            case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
            case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
            default: return;
            }
            // sliderPosition is used because during a drag it is the thumb position, which differs
            // from value until release.
            grid->ScrollBarMessage(bar, code, value->sliderPosition());
        });
        // If the bar is destroyed, the stored pointer is cleared so later calls do not touch the
        // dead bar.
        FExtDestroyed = QObject::connect(value, &QObject::destroyed, grid, [this] {
            FExtScrollBar = nullptr;
            QObject::disconnect(FExtConnection);
        });
    }
    UpdateExtScrollBar();
    // Grid updates are skipped while either object is being destroyed. Only the vertical bar
    // refreshes its range before the relayout.
    if (!FDestroying && FDBGridGx && !FDBGridGx->Destroying()) {
        if (FKind == sbVerticalGx)
            FDBGridGx->UpdateScrollBar();
        FDBGridGx->LayoutChanged();
    }
}

void TDBGridGxScrollBar::SetVisible(bool value)
{
    // True maps to auto-show and false to never-show, so this setter never selects always-show.
    SetVisibleMode(value ? sbAutoShowGx : sbNeverShowGx);
    UpdateExtScrollBar();
}

void TDBGridGxScrollBar::SetVisibleMode(TScrollBarVisibleModeGx value)
{
    if (FVisibleMode == value)
        return;
    FVisibleMode = value;
    // Only the vertical bar's range comes from the data, so only it is recalculated before the
    // relayout.
    if (FKind == sbVerticalGx)
        FDBGridGx->UpdateScrollBar();
    FDBGridGx->LayoutChanged();
}

void TDBGridGxScrollBar::SetSmoothStep(bool value)
{
    if (FSmoothStep == value)
        return;
    FSmoothStep = value;
    SmoothStepChanged();
}

void TDBGridGxScrollBar::Assign(const TDBGridGxScrollBar& source)
{
    // Visibility, tracking and the external bar are copied. Smooth stepping is not, and an
    // always-show mode comes through Visible as auto-show.
    SetVisible(source.Visible());
    SetTracking(source.Tracking());
    SetExtScrollBar(source.ExtScrollBar());
}

void TDBGridGxScrollBar::UpdateExtScrollBar()
{
    if (FExtScrollBar)
        FExtScrollBar->setVisible(Visible());
}

bool TDBGridGxScrollBar::IsScrollBarVisible() const
{
    // An attached external bar answers with its actual widget visibility, ignoring Visible and the
    // grid's scroll style.
    if (FExtScrollBar)
        return FExtScrollBar->isVisible();
    if (!Visible())
        return false;
    const TScrollStyle s = FDBGridGx->ScrollBarsStyle();
    return FKind == sbVerticalGx ? (s == TScrollStyle::ssVertical || s == TScrollStyle::ssBoth)
                                 : (s == TScrollStyle::ssHorizontal || s == TScrollStyle::ssBoth);
}

bool TDBGridGxScrollBar::GetScrollInfo(TScrollInfo& Info) const
{
    if (FExtScrollBar) {
        Info.nMin = FExtScrollBar->minimum();
        Info.nPage = UINT(FExtScrollBar->pageStep());
        // Converts Qt's range to the window style, where nMax covers the last page. For example,
        // Qt maximum 90 with page step 10 gives nMax 99.
        Info.nMax = FExtScrollBar->maximum() + std::max(int(Info.nPage) - 1, 0);
        Info.nPos = FExtScrollBar->value();
        Info.nTrackPos = FExtScrollBar->sliderPosition();
        return true;
    }
    return FDBGridGx->GetScrollInfo(FKind == sbHorizontalGx ? SB_HORZ : SB_VERT, Info);
}

bool TDBGridGxScrollBar::IsScrollBarShowing() const
{
    switch (FVisibleMode) {
    case sbAlwaysShowGx: return true;
    case sbNeverShowGx: return false;
    default: {
        TScrollInfo info;
        info.fMask = SIF_ALL;
        if (!GetScrollInfo(info))
            return false;
        // In auto mode the bar shows only when the range is larger than one page. For example,
        // nMin 0, nMax 99 and page 10 shows it; page 100 does not.
        return info.nMin < info.nMax && int(info.nPage) < info.nMax - info.nMin;
    }
    }
}

THorzDBGridGxScrollBar::THorzDBGridGxScrollBar(TCustomDBGridGx* grid) : TDBGridGxScrollBar(grid, sbHorizontalGx)
{
    // Horizontal bars start with smooth stepping on. Vertical bars keep the default.
    FSmoothStep = true;
}

void THorzDBGridGxScrollBar::SmoothStepChanged()
{
    FDBGridGx->SyncScrollRanges();
}

TVertDBGridGxScrollBar::TVertDBGridGxScrollBar(TCustomDBGridGx* grid) : TDBGridGxScrollBar(grid, sbVerticalGx) {}

void TVertDBGridGxScrollBar::SmoothStepChanged()
{
    FDBGridGx->SyncScrollRanges();
    // The vertical bar also relays out the grid, but only once a window handle exists.
    if (FDBGridGx->HandleAllocated())
        FDBGridGx->LayoutChanged();
}

// ---------------------------------------------------------------- the vertical bar from the data

bool TCustomDBGridGx::VertScrollBarFilledElsewhere() const
{
    return true;
}

void TCustomDBGridGx::UpdateScrollBar()
{
    if (!FDataLink || !HandleAllocated() || FDestroying || !FVertScrollBar)
        return;
    // Memory tables scroll by rows.
    if (UsesMemTableScrolling()) {
        MemTableUpdateScrollBar();
        return;
    }
    const TScrollBarVisibleModeGx mode = FVertScrollBar->VisibleMode();
    TScrollInfo old;
    old.fMask = SIF_ALL;
    // The window bar's current settings are read so the position can be kept and unchanged
    // settings are not reapplied.
    TCustomControl::GetScrollInfo(SB_VERT, old);
    TScrollInfo si = old;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | (mode == sbAlwaysShowGx ? UINT(SIF_DISABLENOSCROLL) : 0u);
    si.nMin = 0;
    // These defaults, a page of 2 over a range of 0 to 1, can never scroll, so an inactive link
    // collapses the bar.
    si.nMax = 1;
    si.nPage = 2;
    si.nPos = 0;
    if (FDataLink->Active()) {
        TDataSet* ds = DataSet();
        // With record numbers, the range spans every record plus one page. For example, 100
        // records with 10 rows shown gives nMin 1, page 10 and nMax 109, and the position is
        // RecNo.
        if (FSumList->IsSequenced()) {
            si.nMin = 1;
            si.nPage = UINT(std::max(0, FDataLink->RecordCount()));   // the data rows shown
            si.nMax = FSumList->RecordCount() + int(si.nPage) - 1;
            // In insert, and in any state after dsEdit in the enumeration, the old position is
            // kept instead of reading RecNo.
            if (ds->State() == dsInsert || ds->State() > dsEdit)
                si.nPos = old.nPos;
            else
                si.nPos = FSumList->RecNo();
        } else {
            // Without record numbers the bar only has five positions: 0 at the start, 4 at the end
            // and 2 anywhere between.
            si.nMin = 0;
            si.nPage = 0;
            si.nMax = 4;
            if (ds->Bof())
                si.nPos = 0;
            else if (ds->Eof())
                si.nPos = 4;
            else
                si.nPos = 2;
        }
    }
    ApplyVertScrollInfo(si, old);
}

void TCustomDBGridGx::ApplyVertScrollInfo(TScrollInfo si, const TScrollInfo& old)
{
    const TScrollBarVisibleModeGx mode = FVertScrollBar->VisibleMode();
    QScrollBar* ext = FVertScrollBar->ExtScrollBar();
    int keptMax = 1;
    // A hidden or external bar collapses the window's own bar. keptMax keeps the real maximum for
    // the external bar.
    if (!FVertScrollBar->Visible() || ext) {
        keptMax = si.nMax;
        si.nMax = si.nMin;
    }
    // Not scrollable: the window's bar collapses (hidden, or shown disabled when always shown).
    const bool scrollable = si.nMin < si.nMax && int(si.nPage) < si.nMax - si.nMin;
    if (!scrollable)
        si.nMax = si.nMin;
    // SetScrollInfo runs only when something changed. A disabled always-shown bar is refreshed
    // every time.
    if (si.nMin != old.nMin || si.nMax != old.nMax || si.nPage != old.nPage || si.nPos != old.nPos ||
        mode != FVertScrollBarVisibleMode || (mode == sbAlwaysShowGx && !ext && !scrollable)) {
        if (!(mode == sbAlwaysShowGx && !ext))
            si.fMask &= ~SIF_DISABLENOSCROLL;
        TCustomControl::SetScrollInfo(SB_VERT, si, true);
        FVertScrollBarVisibleMode = mode;
    }
    if (ext) {
        // Qt's maximum excludes the last page. For example, nMin 1, keptMax 109 and page 10 give
        // the range 1 to 100. The five-step mode has page 0, so it gets page step 1 and the range
        // 0 to 4. Signals are blocked while updating.
        const int nMin = std::min(si.nMin, keptMax);
        const int page = int(si.nPage);
        QSignalBlocker block(ext);
        ext->setPageStep(std::max(1, page));
        ext->setRange(nMin, std::max(nMin, keptMax - std::max(page - 1, 0)));
        ext->setValue(si.nPos);
    }
}

void TCustomDBGridGx::UpdateExtHorzScrollBar()
{
    QScrollBar* ext = FHorzScrollBar ? FHorzScrollBar->ExtScrollBar() : nullptr;
    if (!ext)
        return;
    const TGridLayoutGx L = CalcGridLayout();
    const int fixed = FixedCols();
    const int count = TCustomGridGx::ColCount();
    const int page = std::max(0, L.Horz.LastWholeLine - LeftCol() + 1);
    // The external horizontal bar uses a fixed scale of 0 to 127. When all columns fit, the range
    // is 0 to 0.
    const int nMax = (page + fixed >= count) ? 0 : 127;
    // The largest useful left column: the columns from it to the last one fit.
    int lmax = count - 1;
    int room = L.Horz.DataLimit - L.Horz.FixedEnd;
    // Walks left from the last column and takes off each width plus one grid line while room is
    // left. For example, 300 pixels of room with 100-pixel columns and 1-pixel lines fits two, so
    // lmax is count-2.
    for (int col = count - 1; col >= fixed; --col) {
        const int w = ColWidths(col);
        if (w <= 0)
            continue;
        room -= w + L.Horz.LineWidth;
        if (room < 0)
            break;
        lmax = col;
    }
    // LeftCol is scaled onto 0 to 127: the first non-fixed column gives 0 and lmax gives 127.
    const int nPos = lmax > fixed ? MulDiv(LeftCol() - fixed, 127, lmax - fixed) : 0;
    const int nMin = std::min(0, nMax);
    if (ext->minimum() != nMin || ext->maximum() != nMax || ext->value() != nPos) {
        QSignalBlocker block(ext);
        ext->setRange(nMin, nMax);
        ext->setValue(nPos);
    }
}
