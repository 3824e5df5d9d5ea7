// The data grid's in-place editor: edit style, cell contents, buttons, keys,
// characters, pasting and the required-field mark.
#include "DBGridGxEdit.h"

#include "DBGridGx.h"
#include "DBGridGxRoutines.h"
#include "DBGridGxUnit.h"
#include "grid/support/DropDownEditGx.h"
#include "grid/support/EditButtonControlGx.h"
#include "grid/support/MRUListGx.h"
#include "grid/support/SpecRowGx.h"
#include "grid/support/EditButtonPaintGx.h"
#include "platform/gui/Application.h"
#include "platform/gui/Clipboard.h"
#include "platform/db/DataSource.h"
#include "platform/gui/ImageList.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <cmath>

namespace {

// Only ftDate and ftDateTime count here; a field of any other type gets no calendar style from
// ColumnEditStyle.
bool IsDateField(TField* f)
{
    const TFieldType t = f->DataType();
    return t == ftDate || t == ftDateTime;
}

// Maps an editor style to the shape of the main button. Ellipsis, up-down and alternate up-down
// keep their own shapes, and both alternate drop-down styles (list and calendar) share the
// alternate drop-down shape. Every other style falls back to the plain drop-down arrow; for
// esSimple that shape never shows, because LayoutEditButtons hides the main button.
TEditButtonStyleGx MainButtonStyle(TEditStyle style)
{
    switch (style) {
    case esEllipsis: return ebsEllipsisGx;
    case esUpDown: return ebsUpDownGx;
    case esAltUpDown: return ebsAltUpDownGx;
    case esAltDropDown:
    case esAltCalendar: return ebsAltDropDownGx;
    default: return ebsDropDownGx;
    }
}

// Flat buttons take the grid's flat default width; raised buttons take the scroll bar's width.
int DefaultButtonWidth(bool flat)
{
    return flat ? GetDefaultFlatButtonWidth() : TCustomControl::ScrollBarExtent();
}

} // namespace

// The lookup data source is owned through unique_ptr. Only edits made by the user (textEdited, not
// setText) reach UserChangedText, and each one runs inside the application's guard.
TDBGridInplaceEdit::TDBGridInplaceEdit(TCustomDBGridGx* Owner)
    : TInplaceEdit(Owner), FDBGrid(Owner), FLookupSource(std::make_unique<TDataSource>())
{
    connect(this, &QLineEdit::textEdited, this, [this] { Application->Guard([&] { UserChangedText(); }); });
}

TDBGridInplaceEdit::~TDBGridInplaceEdit()
{
    // FDestroying is set before the data list is released, so it is already true while
    // ReleaseDataList runs.
    FDestroying = true;
    ReleaseDataList();
}

// True for the integer, float, currency, BCD and auto-increment types. KeyPress uses it to turn a
// typed '.' or ',' into the locale's decimal point.
bool TDBGridInplaceEdit::IsNumericField(TField* Field)
{
    switch (Field->DataType()) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD: case ftLargeint:
    case ftAutoInc: case ftFMTBcd:
        return true;
    default:
        return false;
    }
}

// Returns the column at the grid's selected index, or null when there is no grid, no columns, or
// an index outside 0..Count-1, such as -1 with nothing selected.
TColumnGx* TDBGridInplaceEdit::EditColumn() const
{
    if (!FDBGrid)
        return nullptr;
    const int index = FDBGrid->SelectedIndex();
    TDBGridColumnsGx* columns = FDBGrid->Columns();
    return columns->Count() > 0 && index >= 0 && index < columns->Count() ? columns->GetColumn(index) : nullptr;
}

// Returns the index of the first entry that matches Text ignoring case, or -1. With bit 2 of
// Options set, only the entry's first Text.size() characters are compared, so "ap" finds "Apple";
// otherwise the whole entry must match. An empty Text with bit 2 matches entry 0 of a non-empty
// list.
int TDBGridInplaceEdit::FindListItem(const QStringList& List, const QString& Text, int Options)
{
    for (int i = 0; i < List.size(); ++i) {
        const QString& s = List.at(i);
        if ((Options & 2) != 0 ? s.left(Text.size()).compare(Text, Qt::CaseInsensitive) == 0
                               : s.compare(Text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Only cbsAuto looks at the field. A lookup field gets a data list only when its lookup set is
// open, its key fields are found and are all modifiable, the column is not explicitly read-only,
// and the grid is writable. Other fields get a pick list if the column has pick items, or a
// calendar if the field is a date; both require the column not to be read-only.
TEditStyle TDBGridInplaceEdit::ColumnEditStyle(TColumnGx* Column)
{
    switch (Column->ButtonStyle()) {
    case cbsAuto: {
        TField* field = Column->Field();
        if (!field)
            return esSimple;
        IDBGridGx* grid = Column->Grid();
        if (field->Lookup()) {
            if (!field->LookupDataSet || !field->LookupDataSet->Active())
                return esSimple;
            std::vector<TField*> keys = field->DataSet() ? field->DataSet()->GetFieldList(field->KeyFields)
                                                         : std::vector<TField*>();
            // Only a read-only flag actually assigned to the column blocks the list; a read-only
            // value the column merely reports without cvReadOnly assigned does not.
            const bool explicitReadOnly = Column->AssignedValues().Contains(cvReadOnly) && Column->ReadOnly();
            // With no grid attached, the lookup counts as writable.
            const bool gridWritable = !grid || (!grid->ReadOnly() && grid->DataLink()->Active() &&
                                                !grid->DataLink()->ReadOnly());
            if (!keys.empty() && AllFieldsCanModify(keys) && !explicitReadOnly && gridWritable)
                return esDataList;
            return esSimple;
        }
        if (Column->HasPickItems() && !Column->ReadOnly())
            return esPickList;
        if (IsDateField(field) && !Column->ReadOnly())
            return esDateCalendar;
        return esSimple;
    }
    case cbsEllipsis: return esEllipsis;
    case cbsNone: return esSimple;
    case cbsUpDown: return esUpDown;
    case cbsDropDown: return esDropDown;
    case cbsAltUpDown: return esAltUpDown;
    // A date field turns the alternate drop-down into the alternate calendar; a missing field
    // keeps the drop-down.
    case cbsAltDropDown: {
        TField* field = Column->Field();
        return field && IsDateField(field) ? esAltCalendar : esAltDropDown;
    }
    }
    // Reached only for a button style that none of the cases names.
    return esSimple;
}

void TDBGridInplaceEdit::SetEditStyle(TEditStyle Value)
{
    FEditStyle = Value;
    // The active list is chosen for the new style before read-only is set. LoadCellContents may
    // still override read-only afterwards from the cell parameters.
    ChooseActiveList();
    if (TColumnGx* column = EditColumn())
        setReadOnly(column->ReadOnly());
    update();
}

void TDBGridInplaceEdit::SetWordWrap(bool Value)
{
    // An unchanged value returns early, keeping the wrap scroll and anchor. A real change resets
    // them, the anchor to -1 (none), because positions from the other mode no longer apply.
    if (FWordWrap == Value)
        return;
    FWordWrap = Value;
    FWrapScroll = 0;
    FWrapAnchor = -1;
    update();
}

void TDBGridInplaceEdit::LoadCellContents()
{
    // Any text the grid kept from a refused commit is dropped before a new cell is loaded. Without
    // a column or a grid, the base class loads the cell.
    if (FDBGrid)
        FDBGrid->ForgetRejectedText();
    TColumnGx* column = EditColumn();
    if (!column || !FDBGrid) {
        TInplaceEdit::LoadCellContents();
        return;
    }
    // 1. Edit style; a lookup field needs a writable grid here, not an open list.
    TEditStyle style = ColumnEditStyle(column);
    // Unlike ColumnEditStyle, this repeat of the lookup test does not require the lookup data set
    // to be open, and it asks this editor's grid rather than the column's Grid().
    if (column->ButtonStyle() == cbsAuto && column->Field() && column->Field()->Lookup()) {
        TField* field = column->Field();
        std::vector<TField*> keys =
            field->DataSet() ? field->DataSet()->GetFieldList(field->KeyFields) : std::vector<TField*>();
        const bool explicitReadOnly = column->AssignedValues().Contains(cvReadOnly) && column->ReadOnly();
        const bool gridWritable = !FDBGrid->ReadOnly() && FDBGrid->DataLink()->Active() && !FDBGrid->DataLink()->ReadOnly();
        style = !keys.empty() && AllFieldsCanModify(keys) && !explicitReadOnly && gridWritable ? esDataList : esSimple;
    }
    SetEditStyle(style);
    // 2. Font.
    setFont(column->Font()->toQFont());
    // 3. Cell parameters.
    TColCellParamsGx params;
    // Parameters start from the column's defaults. The font is a local copy, so handlers may
    // change it without touching the column's own font; the pointer is only used inside this call.
    column->FillColCellParams(params);
    params.Background = column->Color();
    TFont font;
    font.Assign(*column->Font());
    params.Font = &font;
    params.State = gdsFocused;
    params.Text = column->GetCellEditText();
    // The column's own read-only state is kept so step 5 can tell whether a handler changed it.
    const bool readOnlyByColumn = !column->CanModify(false);
    params.ReadOnly = readOnlyByColumn;
    TColor background = params.Background;
    // The grid may adjust font and background for a focused cell; the background goes through a
    // local because the call takes it by reference.
    FDBGrid->GetCellParams(column, params.Font, background, TGridDrawState{gdFocused});
    params.Background = background;
    // The column's handler runs last, so it can override anything the grid set, text and read-only
    // included.
    if (column->OnGetCellParams)
        column->OnGetCellParams(column, true, params);
    // 4. Colour and image.
    QPalette pal = palette();
    pal.setColor(QPalette::Base, ToQColor(params.Background));
    setPalette(pal);
    FImageIndex = params.ImageIndex;
    // 5. Read-only state set by the parameters.
    if (params.ReadOnly == readOnlyByColumn) {
        FReadOnlyStored = false;
    } else {
        FReadOnlyStored = true;
        setReadOnly(params.ReadOnly);
    }
    // 6. Word wrap: in a row panel a column over more than one line wraps.
    if (FDBGrid->RowPanelActive())
        SetWordWrap(column->WordWrap() && column->InRowLineHeight() > 1);
    else
        SetWordWrap(column->WordWrap() && column->CurLineWordWrap(FDBGrid->RowHeights(FDBGrid->Row())));
    // 7. Text, mask, limit (the last cell's limit does not cut this cell's text).
    SetMaxLength(0);
    // The text is emptied before the new mask is applied, so the mask meets an empty editor rather
    // than the previous cell's text.
    setText(QString());
    SetEditMask(column->GetEditMaskText());
    setText(params.Text);
    SetMaxLength(FDBGrid->GetEditLimit());
    // UserTextHandled reads this MRU list to decide whether to show it.
    FMRUList = column->MRUList();
}

// ---------------------------------------------------------------- geometry and buttons

void TDBGridInplaceEdit::GetEditTextRect(TRect& Rect)
{
    // Text area: 2 px in from the left and right, 2 px from the top (1 px top and bottom when
    // flat), then narrowed by the buttons and by the image plus 5 px. Example: a 100x20 raised
    // editor with 17 px of buttons and no image gives (2,2,81,20). The one-pixel growth below can
    // only happen in the flat case, where the bottom is under height().
    const bool flat = FDBGrid && FDBGrid->Flat();
    Rect = TRect(2, flat ? 1 : 2, width() - 2, flat ? height() - 1 : height());
    const int fontHeight = fontMetrics().height();
    if (Rect.Bottom - Rect.Top < fontHeight && Rect.Bottom < height())
        Rect.Bottom += 1;
    if (FButtonsWidth > 0)
        Rect.Right -= FButtonsWidth;
    TColumnGx* column = EditColumn();
    if (column && column->ShowImageAndText() && column->ImageList())
        Rect.Left += column->ImageList()->Width() + 5;
}

TEditButtonControlGx* TDBGridInplaceEdit::CreateEditButtonControl()
{
    // Buttons never take focus, so typing stays in the editor. Down and click handlers pass the
    // button itself as the sender; mouse move and mouse up pass on the sender they receive.
    auto* button = new TEditButtonControlGx(this);
    button->resize(10, 17);
    button->setFocusPolicy(Qt::NoFocus);
    button->show();
    button->OnDown = [this, button](QObject*, bool top, bool& autoRepeat, bool& handled) {
        EditButtonControlDown(button, top, autoRepeat, handled);
    };
    button->OnClick = [this, button](QObject*) { EditButtonControlClick(button); };
    button->OnMouseMove = [this](QObject* Sender, TShiftState Shift, int X, int Y) {
        EditButtonControlMouseMove(Sender, Shift, X, Y);
    };
    button->OnMouseUp = [this](QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
        EditButtonControlMouseUp(Sender, Button, Shift, X, Y);
    };
    return button;
}

void TDBGridInplaceEdit::LayoutEditButtons()
{
    // Keeps one button-and-separator pair for the main button plus one per extra column button,
    // styles them, and packs them against the right edge. It updates FButtonsWidth and
    // FButtonHeight, which GetEditTextRect reads.
    TColumnGx* column = EditColumn();
    const int extra = column ? column->EditButtons()->Count() : 0;
    // 1. One pair per button.
    while (int(FEditButtonControlList.size()) > extra + 1) {
        TButtonPair p = FEditButtonControlList.back();
        FEditButtonControlList.pop_back();
        p.Button->hide();
        p.Line->hide();
        // deleteLater leaves the actual deletion to the event loop instead of destroying the
        // widgets inside this call.
        p.Button->deleteLater();
        p.Line->deleteLater();
    }
    while (int(FEditButtonControlList.size()) < extra + 1) {
        TButtonPair p;
        p.Button = CreateEditButtonControl();
        p.Line = new QFrame(this);
        p.Line->setFrameShape(QFrame::VLine);
        p.Line->hide();
        FEditButtonControlList.push_back(p);
    }
    const bool flat = FDBGrid && FDBGrid->Flat();
    // 2. Main button.
    TEditButtonControlGx* main = FEditButtonControlList[0].Button;
    // A width of 0 marks a hidden button; steps 4 to 6 skip it.
    std::vector<int> widths(size_t(extra + 1), 0);
    if (FEditStyle == esSimple) {
        main->hide();
    } else {
        main->SetStyle(MainButtonStyle(FEditStyle));
        main->SetFlat(flat);
        main->setToolTip(QString());
        main->show();
        widths[0] = DefaultButtonWidth(flat);
    }
    // 3. Extra buttons.
    for (int i = 0; i < extra; ++i) {
        TEditButtonGx* b = column->EditButtons()->ButtonAt(i);
        TEditButtonControlGx* c = FEditButtonControlList[size_t(i + 1)].Button;
        c->SetStyle(b->Style());
        c->SetFlat(flat);
        c->setToolTip(b->Hint());
        c->SetEnabledState(b->Enabled());
        if (b->Visible()) {
            c->show();
            // A button's own positive width wins; a width of 0 or less means the default width.
            widths[size_t(i + 1)] = b->Width() > 0 ? b->Width() : DefaultButtonWidth(flat);
        } else {
            c->hide();
        }
    }
    // 4. Heights: the smallest of the buttons' heights.
    int buttonHeight = height();
    for (size_t i = 0; i < widths.size(); ++i)
        if (widths[i] > 0) {
            // A control taller than 1.5 times a button's width takes CalcEditButtonHeight;
            // otherwise the button fills the height. Example: width 17 rounds to 26, so a 30 px
            // editor uses CalcEditButtonHeight(17) and a 20 px editor uses 20.
            const int h = height() > std::lround(widths[i] * 1.5) ? CalcEditButtonHeight(widths[i], flat) : height();
            buttonHeight = std::min(buttonHeight, h);
        }
    // 5 and 6. Placement from the right edge, last extra button first.
    int x = width();
    // x starts at the right edge and moves left. Example: width 100 with two visible 17 px
    // buttons: raised, the extra button sits at 83 and the main one at 66, so FButtonsWidth is 34;
    // flat, separators at 82 and 64 put the main button at 65 and make FButtonsWidth 36.
    for (int i = int(widths.size()) - 1; i >= 0; --i) {
        TButtonPair& p = FEditButtonControlList[size_t(i)];
        const int w = widths[size_t(i)];
        // Only visible buttons in flat mode show a separator; each other separator is hidden here.
        const bool line = w > 0 && flat;
        p.Line->setVisible(line);
        if (w <= 0)
            continue;
        x -= w;
        p.Button->setGeometry(x, 0, w, buttonHeight);
        if (line) {
            x -= 1;
            p.Line->setGeometry(x, 0, 1, buttonHeight);
        }
    }
    // The total includes the separators, and GetEditTextRect takes it off the text's right edge.
    FButtonsWidth = width() - x;
    FButtonHeight = buttonHeight;
}

void TDBGridInplaceEdit::ActivateEditButtons()
{
    // Every pair is activated, hidden ones included.
    for (TButtonPair& p : FEditButtonControlList) {
        p.Button->SetActive(true);
        p.Button->update();
    }
}

void TDBGridInplaceEdit::TextBoundsChanged()
{
    // Buttons are laid out first, because the text margins come from GetEditTextRect, which
    // depends on FButtonsWidth. This keeps text from running under the buttons or the image.
    LayoutEditButtons();
    ActivateEditButtons();
    TRect r;
    GetEditTextRect(r);
    setTextMargins(r.Left, r.Top, width() - r.Right, height() - r.Bottom);
    // Replaces the height LayoutEditButtons stored. Example: 34 px of buttons in a 20 px editor:
    // 20 is not above 51, so FButtonHeight becomes 20.
    FButtonHeight = height() > std::lround(FButtonsWidth * 1.5) ? FButtonsWidth : height();
}

void TDBGridInplaceEdit::resizeEvent(QResizeEvent* e)
{
    TInplaceEdit::resizeEvent(e);
    // Every resize recomputes the buttons and margins.
    TextBoundsChanged();
}

void TDBGridInplaceEdit::EditButtonControlDown(QObject* Sender, bool TopButton, bool& AutoRepeat, bool& Handled)
{
    // Focus moves to the editor first. Without a column, the press does nothing and Handled stays
    // false.
    setFocus();
    Handled = false;
    TColumnGx* column = EditColumn();
    if (!column)
        return;
    // The main button offers the press to the column's handler, then falls back to
    // EditButtonPressed, where a press on the top half counts as not the bottom.
    if (!FEditButtonControlList.empty() && Sender == FEditButtonControlList[0].Button) {
        if (column->OnEditButtonDown)
            column->OnEditButtonDown(Sender, TopButton, AutoRepeat, Handled);
        if (!Handled)
            EditButtonPressed(!TopButton);
        return;
    }
    // Pair i belongs to the column's extra button i-1. If its handler leaves the press unhandled,
    // its drop-down menu, if any, pops up at that button.
    for (size_t i = 1; i < FEditButtonControlList.size(); ++i)
        if (FEditButtonControlList[i].Button == Sender) {
            TEditButtonGx* b = column->EditButtons()->ButtonAt(int(i) - 1);
            if (b->OnDown)
                b->OnDown(Sender, TopButton, AutoRepeat, Handled);
            if (!Handled && b->DropdownMenu())
                PopupEditButtonMenu(b->DropdownMenu(), FEditButtonControlList[i].Button);
        }
}

void TDBGridInplaceEdit::EditButtonPressed(bool BottomButton)
{
    // Up-down styles step the value. Other styles drop the list if it is not already open, and
    // FNoClickCloseUp keeps the click that follows this press from closing it again.
    if (FEditStyle == esUpDown || FEditStyle == esAltUpDown) {
        StepByButton(BottomButton);
    } else if (!FDroppedDown) {
        DropDown();
        FNoClickCloseUp = true;
    }
}

void TDBGridInplaceEdit::EditButtonControlClick(QObject* Sender)
{
    TColumnGx* column = EditColumn();
    const bool isMain = !FEditButtonControlList.empty() && Sender == FEditButtonControlList[0].Button;
    // For these styles the grid's button click runs before, and regardless of, the column's
    // handlers.
    if (isMain && (FEditStyle == esEllipsis || FEditStyle == esDropDown || FEditStyle == esAltDropDown))
        FDBGrid->EditButtonClick();
    bool handled = false;
    if (column) {
        if (isMain) {
            if (column->OnEditButtonClick)
                column->OnEditButtonClick(Sender, handled);
        } else {
            for (size_t i = 1; i < FEditButtonControlList.size(); ++i)
                if (FEditButtonControlList[i].Button == Sender)
                    column->EditButtons()->ButtonAt(int(i) - 1)->Click(Sender, handled);
        }
    }
    // A click on the main button closes an open list unless a handler took the click or this same
    // press just opened the list. The flag is cleared on every click.
    if (!handled && FListVisible && !FNoClickCloseUp && isMain)
        CloseUp(false);
    FNoClickCloseUp = false;
}

void TDBGridInplaceEdit::StepByButton(bool BottomButton)
{
    TColumnGx* column = EditColumn();
    // Typed text that differs from the column's value is written and posted first, so the step
    // applies to what the user sees.
    if (!column || !column->CanModify(true))
        return;
    if (column->GetCellEditText() != text()) {
        column->SetCellEditText(text());
        FDBGrid->UpdateData();
    }
    // The bottom button steps down by Increment and the top button up, and the sign flips for any
    // column type other than ctCommon. Example: Increment 1, bottom button, lookup column gives
    // +1.
    double step = BottomButton ? -column->Increment() : column->Increment();
    if (column->GetColumnType() != ctCommon)
        step = -step;
    column->StepFieldValue(step);
}

// ---------------------------------------------------------------- keys

bool TDBGridInplaceEdit::ColumnIsLookupOrKeyPick(TColumnGx* Column)
{
    const TColumnGxType t = Column->GetColumnType();
    return t == ctLookupField || t == ctKeyPickList;
}

// A positive SelLength selects from SelStart; otherwise the caret just moves to SelStart.
void TDBGridInplaceEdit::SetTextCaret(const QString& Text, int SelStart, int SelLength)
{
    setText(Text);
    if (SelLength > 0)
        setSelection(SelStart, SelLength);
    else
        setCursorPosition(SelStart);
}

// Pushes the typed text to the grid. For a data list, the key is the row whose result field equals
// the text ignoring case, or Null when there is no match or the set is closed, and the open list
// then follows it. Otherwise a pick list selects the text. Nothing happens when the column cannot
// be modified.
void TDBGridInplaceEdit::ResolveTypedText(TColumnGx* Column)
{
    if (!Column->CanModify(true))
        return;
    FDBGrid->SetEditText(text());
    TField* field = Column->Field();
    if (FEditStyle == esDataList && field && field->LookupDataSet) {
        TDataSet* list = field->LookupDataSet;
        Variant key = Variant::Null();
        if (list->Active() && list->Locate(field->LookupResultField, Variant(text()), loCaseInsensitive))
            key = list->FieldValue(field->LookupKeyFields);
        FDBGrid->SetEditKeyValue(key);
        FollowDataList();
    } else if (FPickList) {
        SelectPickListText(FDBGrid->EditText());
    }
}

void TDBGridInplaceEdit::KeyDown(WORD& Key, TShiftState Shift)
{
    TColumnGx* column = EditColumn();
    if (!FDBGrid || !column) {
        TInplaceEdit::KeyDown(Key, Shift);
        return;
    }
    // Only Shift, Alt and Ctrl are kept, so the exact comparisons below ignore any other state in
    // Shift.
    const TShiftState mods = Shift * TShiftState{ssShift, ssAlt, ssCtrl};
    const TDBGridGxOptions optionsGx = FDBGrid->OptionsGx();
    // Ctrl+Enter on an ellipsis or drop-down button: the grid's button click.
    if (Key == VK_RETURN && mods == TShiftState(ssCtrl) && (FEditStyle == esEllipsis || FEditStyle == esDropDown)) {
        FDBGrid->EditButtonClick();
        Key = 0;
        return;
    }
    // Delete on a lookup or key pick-list column clears the value.
    if (Key == VK_DELETE && !Shift.contains(ssShift) && ColumnIsLookupOrKeyPick(column) && column->CanModify(false)) {
        // With the whole text selected, Delete clears the value. A data list puts the link in edit
        // mode and sets a Null key and empty text if every key field can change; a key pick list
        // just empties the text. The key is consumed even when nothing could be cleared.
        const bool whole = hasSelectedText() && selectedText().size() == text().size();
        if (whole) {
            if (column->CanModify(true)) {
                if (FEditStyle == esDataList) {
                    TField* field = column->Field();
                    std::vector<TField*> keys = field->DataSet()->GetFieldList(field->KeyFields);
                    if (AllFieldsCanModify(keys)) {
                        FDBGrid->DataLink()->Edit();
                        FDBGrid->DataLink()->SetModified();
                        FDBGrid->SetEditKeyValue(Variant::Null());
                        FDBGrid->SetEditText(QString());
                        setText(QString());
                        FollowDataList();
                    }
                } else if (FEditStyle == esPickList && column->GetColumnType() == ctKeyPickList) {
                    setText(QString());
                    FDBGrid->SetEditText(QString());
                }
            }
            Key = 0;
            return;
        }
        // With OnNotInList, a partial selection is removed here and the rest re-resolved, then
        // Delete still goes to the base class.
        if (column->OnNotInList && column->CanModify(true)) {
            const int start = hasSelectedText() ? selectionStart() : cursorPosition();
            const int length = hasSelectedText() ? int(selectedText().size()) : 0;
            if (length > 0) {
                QString t = text();
                t.remove(start, length);
                SetTextCaret(t, start, 0);
            }
            ResolveTypedText(column);
            TInplaceEdit::KeyDown(Key, Shift);
            return;
        }
        // Without OnNotInList, partial deletes are swallowed, so the text can only hold a list
        // entry.
        Key = 0;
        return;
    }
    if (Key == VK_BACK && ColumnIsLookupOrKeyPick(column)) {
        if (column->OnNotInList) {
            if (column->CanModify(true)) {
                // With no selection, the character before the caret goes: "abcd" with the caret at
                // 3 becomes "abd" with the caret at 2.
                QString t = text();
                int caret = hasSelectedText() ? selectionStart() : cursorPosition();
                if (hasSelectedText())
                    t.remove(selectionStart(), selectedText().size());
                if (caret > 0) {
                    t.remove(caret - 1, 1);
                    --caret;
                }
                SetTextCaret(t, caret, 0);
                ResolveTypedText(column);
            }
        } else {
            // The completed part of a typed prefix shrinks.
            const int start = hasSelectedText() ? selectionStart() : cursorPosition();
            if (start > 0)
                setSelection(text().size(), start - 1 - int(text().size()));
        }
        Key = 0;
        return;
    }
    // Up and Down move between wrapped lines only when WrappedUpDown takes them; otherwise they
    // fall through.
    if ((Key == VK_UP || Key == VK_DOWN) && FWordWrap && WrappedUpDown(Key, Shift)) {
        Key = 0;
        return;
    }
    // With dghEnterAsTab, Enter goes to the grid's KeyDown and is consumed here.
    if (Key == VK_RETURN && optionsGx.Contains(dghEnterAsTab)) {
        FDBGrid->KeyDown(Key, Shift);
        Key = 0;
        return;
    }
    // Ctrl with the quote key: the value of the record above.
    if (Key == 0xDE && Shift.contains(ssCtrl)) {
        FDBGrid->KeyDown(Key, Shift);
        Key = 0;
        return;
    }
    if (Key == 'F' && mods == TShiftState(ssCtrl)) {
        if (optionsGx.Contains(dghIncSearch)) {
            // During an incremental search with the find dialog allowed, a second Ctrl+F ends the
            // search and opens the dialog with the selection. Otherwise it starts a search from
            // the first row. With neither option, Ctrl+F falls through.
            if (FDBGrid->InplaceSearching() && optionsGx.Contains(dghDialogFind)) {
                FDBGrid->StopInplaceSearch();
                FDBGrid->OpenFindDialog(selectedText());
            } else {
                FDBGrid->StartInplaceSearch(QString(), -1, inpsFromFirstGx);
            }
            Key = 0;
            return;
        }
        if (optionsGx.Contains(dghDialogFind)) {
            FDBGrid->OpenFindDialog(selectedText());
            Key = 0;
            return;
        }
    }
    const TShortCut shortCut = ShortCutGx(Key, Shift.contains(ssShift), Shift.contains(ssCtrl), Shift.contains(ssAlt));
    // The special row's shortcut chooses its value.
    TSpecRowGx* specRow = column->DropDownSpecRow();
    // A zero shortcut never matches. Once CanModify(false) passes, the key is consumed even if
    // CanModify(true) then refuses the change.
    if (FEditStyle == esDataList && specRow->Visible() && specRow->ShortCut() != 0 && specRow->ShortCut() == shortCut &&
        column->CanModify(false)) {
        if (column->CanModify(true)) {
            const QString special = specRow->CellTextAt(0);
            setText(special);
            FDBGrid->SetEditText(special);
            FDBGrid->SetEditKeyValue(specRow->Value());
            FollowDataList();
            selectAll();
        }
        Key = 0;
        return;
    }
    // The shortcut of one of the column's extra buttons.
    if (TEditButtonControlGx* c = FindEditButtonByShortCut(shortCut)) {
        bool autoRepeat = false, handled = false;
        EditButtonControlDown(c, true, autoRepeat, handled);
        EditButtonControlClick(c);
        Key = 0;
        return;
    }
    TInplaceEdit::KeyDown(Key, Shift);
}

void TDBGridInplaceEdit::KeyUp(WORD& Key, TShiftState Shift)
{
    // Releasing Ctrl reaches an open data list too.
    if (Key == VK_CONTROL && FEditStyle == esDataList && FListVisible && DataListWidget()) {
        // The list gets a copy of Key, so nothing it does to the key changes what the base class
        // sees.
        WORD key = Key;
        static_cast<TCustomControl*>(DataListWidget())->KeyUp(key, Shift);
    }
    TInplaceEdit::KeyUp(Key, Shift);
}

bool TDBGridInplaceEdit::ProcessCharKey(QChar Key)
{
    TColumnGx* column = EditColumn();
    // Returns true when the character is consumed. Control characters other than backspace (8) are
    // never consumed; a data list has its own path.
    if (!column || (Key.unicode() != 8 && Key.unicode() < 32))
        return false;
    if (FEditStyle == esDataList)
        return ProcessDataListCharKey(column, Key);
    const bool keyPick = column->GetColumnType() == ctKeyPickList;
    if (!(keyPick || FEditStyle == esPickList) || !column->CanModify(false))
        return false;
    // Backspace is consumed only for key pick lists, where KeyDown already handled it.
    if (Key.unicode() == 8)
        return keyPick;
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    // The search text is everything before the caret or selection start, plus the new key.
    // Example: "Ap" with the caret at 2 and 'r' gives "Apr", which finds "April"; the text becomes
    // "April" with "il" selected.
    const QString typed = text().left(start) + Key;
    const QStringList& picks = column->PickList();
    const int found = FindListItem(picks, typed, 2);
    if (found >= 0) {
        if (column->CanModify(true)) {
            const QString entry = picks.at(found);
            setText(entry);
            setSelection(int(entry.size()), int(typed.size()) - int(entry.size()));
            FDBGrid->SetEditText(entry);
            SelectPickListText(entry);
            UpdateImageIndex();
        }
        return true;
    }
    // For a key pick list, unmatched text is consumed either way and kept as a new key only with
    // OnNotInList. A plain pick list returns false, so the base class types it freely.
    if (keyPick) {
        if (column->OnNotInList && column->CanModify(true)) {
            setText(typed);
            FDBGrid->SetEditKeyValue(Variant(typed));
            FDBGrid->SetEditText(typed);
        }
        return true;
    }
    return false;
}

void TDBGridInplaceEdit::KeyPress(QChar& Key)
{
    TColumnGx* column = EditColumn();
    // Either separator becomes the first character of the current locale's decimal point; in a
    // locale using ',', a typed '.' becomes ','.
    if (column && column->Field() && IsNumericField(column->Field()) && (Key == u'.' || Key == u',')) {
        const QString sep = QLocale().decimalPoint();
        if (!sep.isEmpty())
            Key = sep.at(0);
    }
    if (column && FDBGrid) {
        // The grid's own key press runs first (a form's OnKeyPress, Enter, Tab).
        FDBGrid->DataKeyPress(Key);
        if (Key.unicode() == 0)
            return;
        if (ProcessCharKey(Key)) {
            Key = QChar(0);
            return;
        }
        // Ctrl+Enter's line feed breaks the line of a word-wrapping editor only.
        if (Key.unicode() == 10) {
            if (FWordWrap)
                InsertLineBreak();
            Key = QChar(0);
            return;
        }
        // Remaining characters go through EditKeyPress rather than the base KeyPress.
        EditKeyPress(Key);
        return;
    }
    TInplaceEdit::KeyPress(Key);
}

// ---------------------------------------------------------------- pasting

void TDBGridInplaceEdit::PasteFromClipboard()
{
    TColumnGx* column = EditColumn();
    if (!column || !FDBGrid) {
        // Without a column or a grid, this is a plain paste. When the record or column refuses
        // editing, nothing is pasted.
        paste();
        return;
    }
    if (!FDBGrid->EditingAllowedForCurrentRecord() || !column->CanModify(false))
        return;
    const QString clip = Clipboard()->AsText();
    // List-style cells take pasted text only when it resolves to an entry, or when OnNotInList
    // allows free text.
    const bool listStyle = FEditStyle == esDataList || column->GetColumnType() == ctKeyPickList;
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = hasSelectedText() ? int(selectedText().size()) : 0;
    if (!listStyle) {
        if (!EditCanModify() || clip.isEmpty())
            return;
        // Characters the cell cannot take are dropped, but only from around the value (a line
        // break copied with a spreadsheet cell). A text that is no value of the field is not
        // cut down to one: it goes in whole, and committing it refuses it as typed text is
        // refused, the cell keeping its value.
        const QString pasted = clip.trimmed();
        // If the trimmed text passes GetAcceptableEditText unchanged, the filtered form of the
        // untrimmed clipboard text is used; otherwise the trimmed text goes in unfiltered.
        const QString accepted = column->GetAcceptableEditText(pasted) == pasted
                                     ? column->GetAcceptableEditText(clip)
                                     : pasted;
        FDBGrid->DataLink()->Edit();
        // If the link does not enter editing, the paste is dropped.
        if (!FDBGrid->DataLink()->Editing())
            return;
        FDBGrid->DataLink()->SetModified();
        QString t = text();
        // The pasted text replaces the selection or goes in at the caret, and the caret ends after
        // it.
        t.replace(start, length, accepted);
        setText(t);
        setCursorPosition(start + int(accepted.size()));
        FDBGrid->SetEditText(text());
        return;
    }
    QString candidate = text();
    candidate.replace(start, length, clip);
    QString result;
    bool take = false;
    TField* field = column->Field();
    if (FEditStyle == esDataList && field && field->LookupDataSet && field->LookupDataSet->Active()) {
        TDataSet* list = field->LookupDataSet;
        // The match is partial and ignores case, so "Lon" can locate "London". The full entry text
        // is shown, and the grid gets that row's key.
        if (list->Locate(field->LookupResultField, Variant(candidate), TLocateOptions(loCaseInsensitive | loPartialKey))) {
            result = list->FieldByName(field->LookupResultField)->Text();
            FDBGrid->SetEditKeyValue(list->FieldValue(field->LookupKeyFields));
            take = true;
        } else if (column->OnNotInList) {
            result = candidate;
            FDBGrid->SetEditKeyValue(Variant::Null());
            take = true;
        }
    } else if (column->GetColumnType() == ctKeyPickList) {
        const int found = FindListItem(column->PickList(), candidate, 2);
        // A key pick list matches by prefix and changes only the text; no key is set on this path.
        if (found >= 0 && column->CanModify(false)) {
            result = column->PickList().at(found);
            take = true;
        } else if (column->OnNotInList) {
            result = candidate;
            take = true;
        }
    }
    if (!take)
        return;
    FDBGrid->DataLink()->Edit();
    if (FDBGrid->DataLink()->Editing())
        FDBGrid->DataLink()->SetModified();
    setText(result);
    // The completed part stays selected, as in typing. Example: "Lon" resolved to "London" gives
    // setSelection(6, -3), which selects "don".
    setSelection(int(result.size()), int(candidate.size()) - int(result.size()));
    FDBGrid->SetEditText(result);
}

// ---------------------------------------------------------------- images and marks

void TDBGridInplaceEdit::UpdateImageIndex()
{
    TColumnGx* column = EditColumn();
    if (!column || !column->ImageList())
        return;
    int index;
    // Without pick items, the field's integer value is the image index (-1 without a field). With
    // pick items, it is the text's exact, case-sensitive position in the pick list. In both cases
    // -1 falls back to NotInKeyListIndex.
    if (!column->HasPickItems())
        index = column->Field() ? FieldIntegerValue(column->Field(), -1) : -1;
    else
        index = int(column->PickList().indexOf(text()));
    if (index == -1)
        index = column->NotInKeyListIndex();
    // The editor repaints only when the index actually changes.
    if (index != FImageIndex) {
        FImageIndex = index;
        update();
    }
}

void TDBGridInplaceEdit::UserChangedText()
{
    // The flag is acted on in UserTextHandled, after the event that changed the text has finished.
    FUserTextChanged = true;
    UpdateImageIndex();
}

void TDBGridInplaceEdit::DrawRequiredState(QPainter& Painter)
{
    TColumnGx* column = EditColumn();
    if (!column || !FDBGrid)
        return;
    TField* field = column->Field();
    TDataSet* ds = FDBGrid->DataSet();
    // The mark needs the option, an active link, a data set in edit or insert state, and a
    // required field that is still null.
    bool draw = column->HighlightRequired() && FDBGrid->DataLink()->Active() && ds &&
                (ds->State() == dsEdit || ds->State() == dsInsert) && field && field->Required() && field->IsNull();
    if (!draw)
        return;
    TRect r;
    GetEditTextRect(r);
    QPen pen(QColor(255, 0, 0));
    pen.setStyle(Qt::DotLine);
    Painter.setPen(pen);
    const int y = height() - 1;
    // Example: a text rect from 2 to 81 gives a dotted line from x 4 to 78 on the bottom row.
    Painter.drawLine(r.Left + 2, y, r.Right - 3, y);
}

void TDBGridInplaceEdit::paintEvent(QPaintEvent* e)
{
    // Unwrapped text is painted by the base class. Wrapped text skips the base class and is
    // painted here. The mark and the image are drawn on top, the image at x 2, centred vertically.
    if (!FWordWrap)
        TInplaceEdit::paintEvent(e);
    QPainter painter(this);
    if (FWordWrap)
        PaintWrappedText(painter);
    DrawRequiredState(painter);
    TColumnGx* column = EditColumn();
    if (column && column->ImageList() && FImageIndex >= 0 && isVisible()) {
        TRect r;
        GetEditTextRect(r);
        const QImage image = column->ImageList()->Image(FImageIndex);
        if (!image.isNull())
            painter.drawImage(2, (height() - image.height()) / 2, image);
    }
}

// ---------------------------------------------------------------- messages

bool TDBGridInplaceEdit::event(QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        bool taken = false;
        QPointer<TDBGridInplaceEdit> self(this);
        // Each key press is first offered to DropDownKeys. If a handler deleted the editor, the
        // QPointer is null and the event returns at once without touching members.
        Application->Guard([&] { taken = DropDownKeys(k); });
        if (!self)
            return true;
        if (taken) {
            e->accept();
            return true;
        }
        // The paste shortcut and Shift+Insert go through PasteFromClipboard, so the list rules
        // apply instead of the base paste.
        if (k->matches(QKeySequence::Paste) || (k->key() == Qt::Key_Insert && k->modifiers() == Qt::ShiftModifier)) {
            Application->Guard([&] { PasteFromClipboard(); });
            e->accept();
            return true;
        }
        // Backspace is noted before the base class handles it, so UserTextHandled can reopen the
        // MRU list once the text is empty.
        const bool backspace = k->key() == Qt::Key_Backspace;
        const bool result = TInplaceEdit::event(e);
        if (self)
            Application->Guard([&] { UserTextHandled(backspace); });
        return result;
    }
    QPointer<TDBGridInplaceEdit> self(this);
    const bool result = TInplaceEdit::event(e);
    // Other events trigger MRU handling only when a user edit was flagged during them.
    if (self && FUserTextChanged)
        Application->Guard([&] { UserTextHandled(false); });
    return result;
}

void TDBGridInplaceEdit::UserTextHandled(bool Backspace)
{
    const bool changed = FUserTextChanged;
    // The flag is cleared first. A backspace that leaves the text empty opens the MRU list even
    // without the flag. Otherwise, after a change, empty text closes a visible MRU list and
    // non-empty text opens it when it is active. Active here also requires a visible editor and no
    // open drop-down list.
    FUserTextChanged = false;
    const bool mruActive = FMRUList && FMRUList->Active() && isVisible() && !FListVisible;
    if (Backspace && text().isEmpty() && mruActive) {
        ShowMRUList();
        return;
    }
    if (!changed)
        return;
    if (MRUListVisible() && text().isEmpty())
        CloseMRUList(false);
    else if (mruActive && !text().isEmpty())
        ShowMRUList();
}

void TDBGridInplaceEdit::mousePressEvent(QMouseEvent* e)
{
    TRect r;
    GetEditTextRect(r);
    const QPoint p = e->position().toPoint();
    // A press on a button or image does not move the caret.
    if (!PtInRect(r, TPoint(p.x(), p.y())))
        return;
    if (!FWordWrap || e->button() != Qt::LeftButton) {
        TInplaceEdit::mousePressEvent(e);
        return;
    }
    // Wrapped text: the caret goes to the line under the mouse.
    const int pos = WrappedPosAt(p);
    int anchor = cursorPosition();
    if (hasSelectedText())
        anchor = anchor == selectionStart() ? selectionEnd() : selectionStart();
    // A click pending before the base handler, and cleared by it, marks this press as the second
    // half of a double click, whose selection is kept.
    const bool pendingClick = FClickTime != 0;
    QPointer<TDBGridInplaceEdit> self(this);
    TInplaceEdit::mousePressEvent(e);
    if (!self || (pendingClick && FClickTime == 0))
        return;   // taken as a double click
    // Shift extends the selection from the anchor; a plain click moves the caret and resets the
    // anchor. FWrapAnchor keeps it after the press.
    if (e->modifiers() & Qt::ShiftModifier) {
        setSelection(anchor, pos - anchor);
    } else {
        setCursorPosition(pos);
        anchor = pos;
    }
    FWrapAnchor = anchor;
    update();
}

void TDBGridInplaceEdit::mouseDoubleClickEvent(QMouseEvent* e)
{
    QPointer<TDBGridInplaceEdit> self(this);
    // The position is taken before the base handler runs. Then the caret goes there, and the word
    // around it is selected by moving back to its start and selecting forward.
    const int pos = FWordWrap ? WrappedPosAt(e->position().toPoint()) : -1;
    TInplaceEdit::mouseDoubleClickEvent(e);
    if (!self)
        return;
    if (FWordWrap && pos >= 0 && isVisible()) {
        // The word under the mouse in the wrapped text.
        setCursorPosition(pos);
        cursorWordBackward(false);
        cursorWordForward(true);
        FWrapAnchor = -1;
    }
    TColumnGx* column = EditColumn();
    // With DblClickNextVal, a double click steps the value by +1, or by -1 with Shift.
    if (column && column->DblClickNextVal())
        Application->Guard([&] { column->StepFieldValue(e->modifiers() & Qt::ShiftModifier ? -1 : 1); });
}

void TDBGridInplaceEdit::RepaintGridSelection()
{
    // The grid repaints its selection so it reflects the editor's focus change.
    if (FDBGrid)
        FDBGrid->InvalidateSelection();
}

void TDBGridInplaceEdit::focusInEvent(QFocusEvent* e)
{
    RepaintGridSelection();
    TInplaceEdit::focusInEvent(e);
}

void TDBGridInplaceEdit::focusOutEvent(QFocusEvent* e)
{
    // An open drop-down list closes unless focus went into it or it holds focus. Otherwise a
    // visible MRU list closes unless focus went into its control or a child of it.
    QWidget* to = QApplication::focusWidget();
    if (FListVisible && !FocusInDropDown(to) && !DropDownHoldsFocusGx(FActiveList))
        Application->Guard([&] { CloseUp(false); });
    else if (MRUListVisible() && !DropDownHoldsFocusGx(FMRUListControl) &&
             !(to && (to == FMRUListControl || FMRUListControl->isAncestorOf(to))))
        Application->Guard([&] { CloseMRUList(false); });
    RepaintGridSelection();
    TInplaceEdit::focusOutEvent(e);
}
