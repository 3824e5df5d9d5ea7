// The indicator column (record glyphs, record numbers, selected rows, the
// record count) and the footer cells with their values.
#include "DBGridGx.h"
#include "DBGridGxPaint.h"
#include "DBGridGxPaintIndicatorTitle.h"
#include "DBGridGxPaintText.h"
#include "DBGridGxRoutines.h"
#include "DBGridGxStyle.h"
#include "DBGridGxTextRoutines.h"
#include "grid/support/ToolCtrlsGxDraw.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/gui/DrawUtils.h"
#include <cmath>

// ---------------------------------------------------------------- footer values

namespace {

// Only these five types count as integer fields here. A sum on any of them with no format string
// is rounded to a whole number instead of being shown with decimals.
bool IsIntegerFieldType(TFieldType t)
{
    return t == ftSmallint || t == ftInteger || t == ftWord || t == ftAutoInc || t == ftLargeint;
}

// A field that is not a TNumericField fails the cast and gives an empty format. An empty format
// makes the callers fall through to the type's default text.
QString NumericDisplayFormat(TField* field)
{
    auto* numeric = dynamic_cast<TNumericField*>(field);
    return numeric ? numeric->DisplayFormat() : QString();
}

// The number of decimals FloatToStrF gets for float fields flagged as currency. Other float fields
// pass 0.
constexpr int CurrencyDecimalsGx = 2;

} // namespace

// The format is chosen in this order: the footer's own format, then the field's display format,
// then a default for the type. Field must not be null, since its type is read first. Types outside
// the three handled groups always give "0".
QString FormatFooterSumGx(TField* Field, const QString& FooterFormat, Currency Value)
{
    const TFieldType type = Field->DataType();
    const QString fieldFormat = NumericDisplayFormat(Field);
    if (IsIntegerFieldType(type)) {
        if (!FooterFormat.isEmpty())
            return FormatFloat(FooterFormat, Value.ToDouble());
        if (!fieldFormat.isEmpty())
            return FormatFloat(fieldFormat, Value.ToDouble());
        // The whole 64-bit value, rounded to an integer (ties to even).
        const qint64 raw = Value.Raw();
        // Division truncates toward zero, so for a negative raw value rest is negative too. For
        // example, -2.5 units gives whole -2 and rest -half. That case is what the else-if branch
        // rounds.
        qint64 whole = raw / Currency::Scale;
        const qint64 rest = raw % Currency::Scale;
        const qint64 half = Currency::Scale / 2;
        // Halves round to the even neighbour. 2.5 gives whole 2, which is even, so it stays 2. 3.5
        // gives 3, which is odd, so it becomes 4. -3.5 gives -3, which becomes -4. Anything past
        // the half always moves away from zero.
        if (rest > half || (rest == half && (whole % 2) != 0))
            ++whole;
        else if (rest < -half || (rest == -half && (whole % 2) != 0))
            --whole;
        return IntToStr(whole);
    }
    if (type == ftFloat || type == ftCurrency) {
        if (!FooterFormat.isEmpty())
            return FormatFloat(FooterFormat, Value.ToDouble());
        if (!fieldFormat.isEmpty())
            return FormatFloat(fieldFormat, Value.ToDouble());
        // If the field is not a TFloatField, f is null. The value is then formatted as general
        // with precision 15 and 0 decimals.
        auto* f = dynamic_cast<TFloatField*>(Field);
        const bool currency = f && f->Currency_();
        return FloatToStrF(Value.ToDouble(), currency ? ffCurrency : ffGeneral, f ? f->Precision() : 15,
                           currency ? CurrencyDecimalsGx : 0);
    }
    // BCD values go through the currency formatters with the Currency value itself, not a double,
    // so no binary rounding is added.
    if (type == ftBCD || type == ftFMTBcd) {
        // Exact decimals: the value is formatted as the decimal it is.
        if (!FooterFormat.isEmpty())
            return FormatCurr(FooterFormat, Value);
        if (!fieldFormat.isEmpty())
            return FormatCurr(fieldFormat, Value);
        return CurrToStr(Value);
    }
    return QStringLiteral("0");
}

// The footer is resolved per footer row, so one column can show different values in each footer
// row. A column with no footer for Row shows an empty string.
QString TCustomDBGridGx::GetFooterValue(int Row, TColumnGx* Column)
{
    TColumnFooterGx* footer = Column->UsedFooter(Row);
    if (!footer)
        return QString();
    switch (footer->ValueType()) {
    case fvtSum:
    case fvtAvg: {
        TDataSet* ds = DataSet();
        if (!ds)
            return QStringLiteral("0");
        // A field name on the footer overrides the column's own field. This lets a footer total a
        // different field than the column shows.
        TField* field = ds->FindField(footer->FieldName().isEmpty() ? Column->FieldName() : footer->FieldName());
        if (!field)
            return QStringLiteral("0");
        // The aggregate is looked up by operation and the resolved field's name. A missing
        // dataset, field or aggregate shows "0" rather than blank.
        TDBSum* sum = FSumList->SumCollection()->GetSumByOpAndFName(footer->ValueType() == fvtSum ? goSum : goAvg,
                                                                    field->FieldName());
        if (!sum)
            return QStringLiteral("0");
        return FormatFooterSumGx(field, footer->DisplayFormat(), FSumList->ShownValue(*sum));
    }
    case fvtCount: {
        // The record count is registered with an empty field name. When it is missing, the cell is
        // blank, unlike sum and average, which show "0".
        TDBSum* sum = FSumList->SumCollection()->GetSumByOpAndFName(goCount, QString());
        if (!sum)
            return QString();
        const double count = FSumList->ShownValue(*sum).ToDouble();
        // The count goes through double so the footer's float format string can apply. With no
        // format, FloatToStr prints it plainly.
        return footer->DisplayFormat().isEmpty() ? FloatToStr(count) : FormatFloat(footer->DisplayFormat(), count);
    }
    case fvtFieldValue: {
        TDataSet* ds = DataSet();
        // A field-value footer needs an active dataset and an explicit footer field name. The
        // column's field is not used as a fallback here.
        if (!ds || !ds->Active() || footer->FieldName().isEmpty())
            return QString();
        // A field the dataset lacks shows nothing rather than failing the paint.
        TField* field = ds->FindField(footer->FieldName());
        return field ? FormatFieldValueGx(field, footer->DisplayFormat()) : QString();
    }
    case fvtStaticText: return footer->Value();
    default: return QString();
    }
}

// All arguments after Row are passed by reference to the handler, so it may change the font,
// colour, alignment and text. With no handler assigned, the values come back unchanged.
void TCustomDBGridGx::GetFooterParams(int DataCol, int Row, TColumnGx* Column, TFont* AFont, TColor& Background,
                                      TAlignment& Alignment, TGridDrawState State, QString& Text)
{
    if (OnGetFooterParams)
        OnGetFooterParams(this, DataCol, Row, Column, AFont, Background, Alignment, State, Text);
}

void TCustomDBGridGx::InvalidateFooter()
{
    // Footer rows are the last FFooterRowCount grid rows. For example, with FullRowCount 20 and
    // two footer rows, rows 19 and 18 are invalidated.
    const int full = FullRowCount();
    for (int i = 0; i < FFooterRowCount; ++i)
        TCustomGridGx::InvalidateRow(full - 1 - i);
}

void TCustomDBGridGx::InvalidateTitle()
{
    // Every row above the first data row is a title row: 0 to TopDataOffset()-1.
    for (int i = 0; i < TopDataOffset(); ++i)
        TCustomGridGx::InvalidateRow(i);
}

void TCustomDBGridGx::DefaultDrawFooterCell(const TRect& Rect, int DataCol, int Row, TColumnGx* Column,
                                            TGridDrawState State)
{
    TCanvas* canvas = Canvas();
    TRect r = Rect;
    int margin = 2;
    // The 3D footer option shrinks the text box by one pixel on each side and cuts the margin from
    // 2 to 1. Flat grids then take one more pixel off the vertical margin.
    if (FOptionsGx.Contains(dghFooter3D)) {
        InflateRect(r, -1, -1);
        margin = 1;
    }
    const int vertMargin = Flat() ? margin - 1 : margin;
    TColumnFooterGx* footer = Column->UsedFooter(Row);
    QString text = GetFooterValue(Row, Column);
    TColor background = canvas->Brush()->Color();
    TAlignment alignment = footer->Alignment();
    // The brush colour at entry is the starting background. The handler sees the already computed
    // footer text and may replace it.
    GetFooterParams(DataCol, Row, Column, canvas->Font(), background, alignment, State, text);
    canvas->Brush()->SetColor(background);
    WriteCellText(Column, r, true, margin, vertMargin, text, alignment, Column->Layout(),
                  footer->WordWrap() && FAllowWordWrap, footer->EndEllipsis(), 0, 0);
}

// ---------------------------------------------------------------- footer cells

int TCustomDBGridGx::FooterGridRow(int Row) const
{
    // Maps a footer index to a grid row. For example, with FullRowCount 20 and FFooterRowCount 2,
    // footer row 0 is grid row 18 and row 1 is grid row 19.
    return FullRowCount() - FFooterRowCount + Row;
}

void TCustomDBGridGx::DrawFooterCell(int DataCol, int Row, TRect ARect, TGridDrawState AState)
{
    // An out-of-range data column paints nothing at all, and OnDrawFooterCell is not raised
    // either.
    if (DataCol < 0 || DataCol >= FColumns->Count())
        return;
    TCanvas* canvas = Canvas();
    TColumnGx* column = FColumns->GetColumn(DataCol);
    TColumnFooterGx* footer = column->UsedFooter(Row);
    canvas->SetFont(*footer->Font());
    canvas->Brush()->SetColor(footer->Color());
    // The 3D and selection checks work in raw grid coordinates, so the data column and footer row
    // are converted first.
    const int aCol = DataToRawColumn(DataCol), aRow = FooterGridRow(Row);
    const bool is3D = IsCell3D(aCol, aRow, AState, ARect);
    const bool themed = IsThemedCell(is3D);
    TRect p = ARect;
    int offset = 2;
    if (is3D) {
        // The text inset is 3 in themed cells, 1 in plain 3D cells and 2 otherwise. Flat grids
        // take one more pixel off the top.
        offset = themed ? 3 : 1;
        Adjust3DPaintRect(p, themed);
    }
    const int topOffset = Flat() ? offset - 1 : offset;
    // The parameters go into the shared member FColCellParamsGx, which each footer cell
    // overwrites. The values are only valid during this call.
    TColCellParamsGx& params = FColCellParamsGx;
    params.Background = canvas->Brush()->Color();
    params.Alignment = footer->Alignment();
    params.Text = GetFooterValue(Row, column);
    GetFooterParams(DataCol, Row, column, canvas->Font(), params.Background, params.Alignment, AState, params.Text);
    // The footer row is not a record, so selection is tested with an empty bookmark.
    const bool selected = IsCellSelected(aCol, aRow, TBookmark(), DataCol);
    const bool highlight = CalcHighlightColorsGx(selected, false, params.Background, canvas->Font());
    canvas->Brush()->SetColor(params.Background);
    // With default drawing off, no background or text is painted. The 3D frame and
    // OnDrawFooterCell still run.
    if (FDefaultDrawing) {
        bool filled = false;
        // When the themed background has already been painted, WriteCellText is told not to fill,
        // so the theme is not covered by a flat brush.
        if (is3D && (themed || (Flat() && IsThemingActive()))) {
            PaintCellBackground(themed, p, true, nullptr, highlight, false);
            filled = true;
        }
        WriteCellText(column, p, !filled, offset, topOffset, params.Text, params.Alignment, column->Layout(),
                      footer->WordWrap() && FAllowWordWrap, footer->EndEllipsis(), 0, 0);
    }
    // The frame is drawn after the text, and only for unthemed 3D cells, because themed painting
    // already includes the edges.
    if (is3D && !themed) {
        canvas->Brush()->SetColor(params.Background);
        DrawCellFrame(canvas, ARect, !(Flat() && IsThemingActive()), true, highlight, false);
    }
    // The event comes last with the unadjusted rectangle, so a handler draws on top of the default
    // output.
    if (OnDrawFooterCell)
        OnDrawFooterCell(this, DataCol, Row, column, ARect, AState);
}

// ---------------------------------------------------------------- indicator cells

bool TCustomDBGridGx::IsIndicatorRowSelected(int)
{
    // The row argument is ignored. The answer comes from the dataset's current record, so the
    // caller must select the draw record first, as DrawIndicatorCell does. With gstAll, every row
    // counts as selected.
    if (!FOptions.Contains(dgMultiSelect) || !FDataLink->Active())
        return false;
    const TDBGridGxSelectionType type = SelectionType();
    if (type == gstAll)
        return true;
    if (type != gstRecordBookmarks)
        return false;
    return FBookmarks->IndexOf(DataSet()->GetBookmark()) >= 0;
}

void TCustomDBGridGx::PaintRecNoText(const TRect& Box, int Number)
{
    // Record numbers below 1 are not drawn.
    if (Number < 1)
        return;
    TCanvas* canvas = Canvas();
    TFont saved;
    saved.Assign(*canvas->Font());
    // The number is drawn one point smaller than the canvas font. The saved copy is restored
    // afterwards so later text is not affected.
    canvas->Font()->SetSize(canvas->Font()->Size() - 1);
    WriteCellText(nullptr, Box, false, 0, 0, QString::number(Number), taCenter, tlCenter, true, false, 0, 0);
    canvas->SetFont(saved);
}

void TCustomDBGridGx::DrawIndicatorCell(int ACol, int ARow, TRect ARect, TGridDrawState AState)
{
    TCanvas* canvas = Canvas();
    int dataCol = 0, dataRow = 0;
    const TCellKindGx kind = GetCellType(ACol, ARow, dataCol, dataRow);
    canvas->SetFont(*Font());
    canvas->Brush()->SetColor(FixedColor());
    const bool is3D = IsCell3D(ACol, ARow, AState, ARect);
    const bool themed = IsThemedCell(is3D);
    TRect p = ARect;
    if (is3D)
        Adjust3DPaintRect(p, themed);
    const bool showRecNo = FOptionsGx.Contains(dghShowRecNo);
    // The glyph strip is 11 pixels wide, or 9 when record numbers share the cell. Without
    // dgIndicator it is 0, so the numbers take the full width.
    int glyphWidth = FOptions.Contains(dgIndicator) ? 11 : 0;
    if (showRecNo && glyphWidth != 0)
        glyphWidth -= 2;
    // Without record numbers, the glyph is drawn one pixel lower.
    const int glyphY = showRecNo ? 0 : 1;
    bool allSelected = SelectionType() == gstAll;
    bool highlighted = false;
    const bool titlePressed = FIndicatorTitle->Down() && FPressed;

    if (kind.RowKind == crkTitleGx) {
        TColor back = FixedColor();
        if (allSelected)
            highlighted = CalcHighlightColorsGx(true, true, back, canvas->Font());
        canvas->Brush()->SetColor(back);
        PaintCellBackground(themed, p, is3D, nullptr, false, allSelected);
        if (FIndicatorTitle->ShowDropDownSign()) {
            const int d = titlePressed ? 2 : 0;
            // The drop-down sign takes the rightmost 12 pixels and moves 2 pixels right and down
            // while the indicator title is pressed.
            DrawIndicatorDropDownSign(TRect(p.Right + d - 12, p.Top + d, p.Right, p.Bottom));
        }
    } else if (kind.RowKind == crkDataGx && FDataLink->Active()) {
        int recNo = 0;
        bool current = false;
        TDataSetState dsState = dsBrowse;
        // Rows below the last drawn record get only a background, with no glyph or number.
        const bool inside = dataRow >= 0 && dataRow < DrawRecordCount();
        if (inside) {
            SelectDrawRecord(dataRow);
            // The guard restores the draw record when this block ends. Every per-record value is
            // read while dataRow is selected, and painting afterwards uses only the copies.
            struct Restore {
                TCustomDBGridGx* g;
                ~Restore() { g->RestoreDrawRecord(); }
            } restore{this};
            allSelected = IsIndicatorRowSelected(ARow);
            recNo = DataSet()->RecNo();
            current = FOldActiveRecord == dataRow;
            dsState = DataSet()->State();
        }
        TColor back = FixedColor();
        // With theming on, the current record's indicator is darkened 25/255 toward black.
        if (current && IsThemingActive())
            back = MixColorBy255(back, clBlack, 25);
        if (allSelected)
            highlighted = CalcHighlightColorsGx(true, true, back, canvas->Font());
        canvas->Brush()->SetColor(back);
        PaintCellBackground(themed, p, is3D, nullptr, false, highlighted);
        if (FOptions.Contains(dgIndicator) && current) {
            int glyph = 0;
            // Glyph index by state: 1 for a selected browsing row, 4 during in-place search, 0 for
            // other browsing, 2 for edit, 3 for insert, and 0 for any other state.
            switch (dsState) {
            case dsBrowse: glyph = allSelected ? 1 : (FInplaceSearching ? 4 : 0); break;
            case dsEdit: glyph = 2; break;
            case dsInsert: glyph = 3; break;
            default: glyph = 0; break;
            }
            TRect box(p.Right - glyphWidth, p.Top, p.Right, p.Bottom);
            OffsetRect(box, 0, glyphY);
            DrawIndicatorGlyph(box, glyph);
            // FSelRow keeps the grid row of the current record's glyph. For example, with
            // TopDataOffset 1 and dataRow 3 it is 4.
            FSelRow = TopDataOffset() + dataRow;
        }
        // The row being inserted shows no record number, while other visible records show RecNo.
        if (showRecNo && inside && !(dsState == dsInsert && current))
            PaintRecNoText(TRect(p.Left, p.Top, p.Right - glyphWidth, p.Bottom), recNo);
    } else {
        TColor back = FixedColor();
        if (allSelected)
            highlighted = CalcHighlightColorsGx(true, true, back, canvas->Font());
        canvas->Brush()->SetColor(back);
        PaintCellBackground(themed, p, is3D, nullptr, false, highlighted);
        // The first footer row's indicator shows the dataset's RecordCount. This is skipped while
        // inserting with active record 0.
        if (showRecNo && kind.RowKind == crkFooterGx && dataRow == 0 && FDataLink->Active()) {
            TDataSet* ds = DataSet();
            const bool insertingFirst = ds->State() == dsInsert && FDataLink->ActiveRecord() == 0;
            if (!insertingFirst)
                PaintRecNoText(TRect(p.Left, p.Top, p.Right - glyphWidth, p.Bottom), ds->RecordCount());
        }
    }
    if (is3D && !themed) {
        canvas->Brush()->SetColor(FixedColor());
        // Only the title indicator cell gets the pressed frame, and only while its title is down
        // and the mouse is pressed.
        DrawCellFrame(canvas, ARect, !(Flat() && IsThemingActive()), true, highlighted,
                      kind.RowKind == crkTitleGx && titlePressed);
    }
}
