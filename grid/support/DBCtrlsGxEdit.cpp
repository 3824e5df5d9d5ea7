// The data-aware edit: its edit window, the edit mask, the exchange of text and
// value with the field, the read-only rules, keys and focus.
#include "DBCtrlsGx.h"
#include "FormatSettings.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/gui/Application.h"
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScopedValueRollback>

// ---------------------------------------------------------------------------
// The edit mask

namespace {

// One position of a mask: a literal character or a place for input.
struct TMaskPos {
    // True for a fixed character of the mask, false for a place the user fills.
    bool Literal = false;
    QChar Ch;            // the literal, or the mask character
};

// Defaults hold when a section is missing: literals are saved and the blank is '_'.
struct TParsedMask {
    QString Body;        // the first section, escapes kept
    bool SaveLiterals = true;
    QChar Blank = QLatin1Char('_');
};

// Splits at semicolons that are not escaped, keeping escapes in the body: "!99/99;0;_" gives body
// "!99/99", SaveLiterals false and blank '_'.
TParsedMask ParseMask(const QString& mask)
{
    TParsedMask r;
    QStringList sections;
    QString current;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char('\\') && i + 1 < mask.size()) {
            current += c;
            current += mask.at(++i);
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    // Only the last two sections are settings; further separators belong to the body.
    if (sections.size() > 3) {
        const QString blank = sections.takeLast();
        const QString save = sections.takeLast();
        sections = QStringList{sections.join(QLatin1Char(';')), save, blank};
    }
    r.Body = sections.value(0);
    // Literals are saved unless the second section starts with '0'.
    if (sections.size() > 1 && !sections.at(1).isEmpty())
        r.SaveLiterals = sections.at(1).at(0) != QLatin1Char('0');
    if (sections.size() > 2 && !sections.at(2).isEmpty())
        r.Blank = sections.at(2).at(0);
    return r;
}

bool IsMaskChar(QChar c)
{
    switch (c.unicode()) {
    case 'L': case 'l': case 'A': case 'a': case 'C': case 'c': case '0': case '9': case '#':
        return true;
    default:
        return false;
    }
}

// One entry per shown character: '!', '>' and '<' take no place, '/' and ':' become the current
// date and time separators, '_' a space, and an escaped character a literal; "00/00" gives two
// inputs, a separator and two inputs.
std::vector<TMaskPos> MaskPositions(const QString& body)
{
    std::vector<TMaskPos> r;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == QLatin1Char('\\') && i + 1 < body.size()) {
            r.push_back({true, body.at(++i)});
        } else if (c == QLatin1Char('!') || c == QLatin1Char('>') || c == QLatin1Char('<')) {
            continue;
        } else if (IsMaskChar(c)) {
            r.push_back({false, c});
        } else if (c == QLatin1Char('/')) {
            r.push_back({true, FormatSettings::DateSeparator});
        } else if (c == QLatin1Char(':')) {
            r.push_back({true, FormatSettings::TimeSeparator});
        } else if (c == QLatin1Char('_')) {
            r.push_back({true, QLatin1Char(' ')});
        } else {
            r.push_back({true, c});
        }
    }
    return r;
}

// Maps to QLineEdit input-mask characters of the same kind, e.g. '0' (required digit) to Qt's '9'
// and '9' (optional digit) to Qt's '0'; '#' stays '#'.
QChar QtMaskChar(QChar c)
{
    switch (c.unicode()) {
    case 'L': return QLatin1Char('A');
    case 'l': return QLatin1Char('a');
    case 'A': return QLatin1Char('N');
    case 'a': return QLatin1Char('n');
    case 'C': return QLatin1Char('X');
    case 'c': return QLatin1Char('x');
    case '0': return QLatin1Char('9');
    case '9': return QLatin1Char('0');
    default: return QLatin1Char('#');
    }
}

bool IsQtMaskSpecial(QChar c)
{
    // Characters with a meaning in a Qt input mask; a literal among them needs a backslash.
    static const QString special = QStringLiteral("AaNnXx90DdHhBb#><![]{}\\;");
    return special.contains(c);
}

} // namespace

// Translates a mask's body into a QLineEdit input mask with the blank appended: "000-00;1;_" gives
// "999-99;_"; no mask, or a body with nothing to show, gives an empty string, which means no mask.
QString EditMaskToInputMask(const QString& EditMask)
{
    if (EditMask.isEmpty())
        return QString();
    const TParsedMask parsed = ParseMask(EditMask);
    QString out;
    const QString& body = parsed.Body;
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == QLatin1Char('\\') && i + 1 < body.size()) {
            const QChar lit = body.at(++i);
            if (IsQtMaskSpecial(lit))
                out += QLatin1Char('\\');
            out += lit;
        } else if (c == QLatin1Char('!')) {
            continue;   // blanks trimmed at the start: no counterpart, the text is kept as typed
        } else if (c == QLatin1Char('<') && i + 1 < body.size() && body.at(i + 1) == QLatin1Char('>')) {
            out += QLatin1Char('!');
            ++i;
        } else if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
            out += c;
        } else if (IsMaskChar(c)) {
            out += QtMaskChar(c);
        } else {
            QChar lit = c;
            if (c == QLatin1Char('/'))
                lit = FormatSettings::DateSeparator;
            else if (c == QLatin1Char(':'))
                lit = FormatSettings::TimeSeparator;
            else if (c == QLatin1Char('_'))
                lit = QLatin1Char(' ');
            if (IsQtMaskSpecial(lit))
                out += QLatin1Char('\\');
            out += lit;
        }
    }
    if (out.isEmpty())
        return QString();
    return out + QLatin1Char(';') + parsed.Blank;
}

bool EditMaskSavesLiterals(const QString& EditMask) { return ParseMask(EditMask).SaveLiterals; }

QChar EditMaskBlank(const QString& EditMask) { return ParseMask(EditMask).Blank; }

// ---------------------------------------------------------------------------
// The field's character check

namespace {

bool FieldAcceptsChar(const TField* field, QChar key)
{
    // Only single characters are checked, not where they stand in the text.
    const ushort c = key.unicode();
    const bool digit = c >= '0' && c <= '9';
    switch (field->DataType()) {
    // Integer types take digits and signs.
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
        return digit || c == '+' || c == '-';
    // Float, currency and BCD types also take exponent letters and the current decimal separator;
    // every other type takes anything.
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        return digit || c == '+' || c == '-' || c == 'E' || c == 'e' || key == FormatSettings::DecimalSeparator;
    default:
        return true;
    }
}

bool IsStringField(const TField* field)
{
    return field && (field->DataType() == ftString || field->DataType() == ftWideString);
}

bool IsMemoField(const TField* field)
{
    return field && (field->DataType() == ftMemo || field->DataType() == ftWideMemo);
}

} // namespace

// ---------------------------------------------------------------------------
// TDBEditWindowGx

TDBEditWindowGx::TDBEditWindowGx(TCustomDBEditGx* editor) : QLineEdit(editor), FEditor(editor)
{
    setFrame(false);
    setAcceptDrops(false);
    setAutoFillBackground(false);
}

bool TDBEditWindowGx::event(QEvent* e)
{
    // Without an editor (after DetachEditor) the window behaves as a plain line edit.
    if (!FEditor)
        return QLineEdit::event(e);
    switch (e->type()) {
    case QEvent::KeyPress:
        // Key presses go whole to the editor, which decides whether the line edit sees them
        // (DefaultKeyPress).
        FEditor->EditWindowKeyPress(static_cast<QKeyEvent*>(e));
        e->accept();
        return true;
    case QEvent::KeyRelease:
        FEditor->EditWindowKeyRelease(static_cast<QKeyEvent*>(e));
        QLineEdit::keyReleaseEvent(static_cast<QKeyEvent*>(e));
        e->accept();
        return true;
    case QEvent::ShortcutOverride: {
        // Keys the editor claims are not taken by the window's shortcuts.
        QCoreApplication::sendEvent(FEditor, e);
        if (e->isAccepted())
            return true;
        return QLineEdit::event(e);
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // Handling focus may delete the window, so the editor is only told while it still exists.
        QPointer<TDBEditWindowGx> self(this);
        const bool r = QLineEdit::event(e);
        if (self)
            FEditor->EditWindowFocus(static_cast<QFocusEvent*>(e));
        return r;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        QPointer<TDBEditWindowGx> self(this);
        bool allowed = true;
        bool doubleClick = false;
        // The editor can keep a mouse event from the line edit; it is still told of every event
        // afterwards.
        Application->Guard([&] {
            allowed = FEditor->EditWindowMouseAllowed(m);
            // In place, a press that completes the host's press is a double click.
            doubleClick = allowed && FEditor->IsInplaceDoubleClick(m);
        });
        if (doubleClick) {
            // In place, a press the host counts as completing a double click reaches the line edit
            // as a double click.
            QMouseEvent dbl(QEvent::MouseButtonDblClick, m->position(), m->scenePosition(), m->globalPosition(),
                            m->button(), m->buttons(), m->modifiers());
            QLineEdit::event(&dbl);
            if (self)
                FEditor->EditWindowMouse(&dbl);
            e->accept();
            return true;
        }
        if (allowed)
            QLineEdit::event(e);
        if (self)
            FEditor->EditWindowMouse(m);
        e->accept();
        return true;
    }
    case QEvent::ToolTip: {
        auto* h = static_cast<QHelpEvent*>(e);
        // Hints come from the editor, at the point in its own coordinates.
        FEditor->ShowHintFor(mapTo(FEditor, h->pos()), h->globalPos());
        return true;
    }
    default:
        return QLineEdit::event(e);
    }
}

void TDBEditWindowGx::inputMethodEvent(QInputMethodEvent* e)
{
    if (!FEditor) {
        QLineEdit::inputMethodEvent(e);
        return;
    }
    // A committed string the editor refuses is accepted and dropped, so nothing is inserted.
    if (!e->commitString().isEmpty() && !FEditor->EditWindowInputMethod(e->commitString())) {
        e->accept();
        return;
    }
    // The flag is cleared around the event, so only a change made by this event runs
    // UpdateMRUListOnChange; the caller's value is put back after.
    const bool before = FEditor->FUserTextChanged;
    FEditor->FUserTextChanged = false;
    QLineEdit::inputMethodEvent(e);
    if (FEditor->FUserTextChanged)
        Application->Guard([&] { FEditor->UpdateMRUListOnChange(); });
    FEditor->FUserTextChanged = before;
}

void TDBEditWindowGx::paintEvent(QPaintEvent* e)
{
    // The editor paints over what the line edit drew.
    QLineEdit::paintEvent(e);
    if (!FEditor)
        return;
    QPainter p(this);
    FEditor->EditWindowPainted(&p);
}

void TDBEditWindowGx::contextMenuEvent(QContextMenuEvent* e)
{
    if (!FEditor) {
        QLineEdit::contextMenuEvent(e);
        return;
    }
    // Cut, paste, delete, undo and redo put the data into edit state first.
    QMenu* menu = createStandardContextMenu();
    const QStringList editing{QStringLiteral("edit-cut"), QStringLiteral("edit-paste"),
                              QStringLiteral("edit-delete"), QStringLiteral("edit-undo"),
                              QStringLiteral("edit-redo")};
    for (QAction* a : menu->actions()) {
        if (!editing.contains(a->objectName()))
            continue;
        // The standard handlers are replaced, so these actions first try to start the edit and do
        // nothing when it cannot start.
        QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
        const QString name = a->objectName();
        QObject::connect(a, &QAction::triggered, this, [this, name] {
            Application->Guard([&] {
                if (!FEditor->EditCanModify())
                    return;
                if (name == QLatin1String("edit-cut"))
                    cut();
                else if (name == QLatin1String("edit-paste"))
                    paste();
                else if (name == QLatin1String("edit-delete"))
                    del();
                else if (name == QLatin1String("edit-undo"))
                    undo();
                else
                    redo();
            });
        });
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

// ---------------------------------------------------------------------------
// Construction

TCustomDBEditGx::TCustomDBEditGx(QWidget* parent) : TCustomControl(parent)
{
    // The editor takes no input-method events itself; the edit window, as focus proxy, gets focus
    // and text input.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    FEditWindow = new TDBEditWindowGx(this);
    setFocusProxy(FEditWindow);
    QObject::connect(FEditWindow, &QLineEdit::textChanged, this, [this] {
        // The window's limit is widened to the shown text before Change runs.
        fitWindowMaxLength(int(FEditWindow->text().size()));
        Application->Guard([&] { Change(); });
    });

    FDataLink = CreateDataLink();
    FDataLink->SetControl(this);
    FDataLink->OnDataChange = [this](TFieldDataLinkGx*) { DataLinkDataChange(); };
    FDataLink->OnEditingChange = [this](TFieldDataLinkGx*) { EditingChanged(); };
    FDataLink->OnUpdateData = [this](TFieldDataLinkGx*) { UpdateData(); };
    FDataLink->OnActiveChange = [this](TFieldDataLinkGx*) { ActiveChanged(); };
    RecreateEditButton();
    RecreateEditButtons();
    FEditImage = CreateEditImage();
    FMRUList = std::make_unique<TMRUListGx>(this);
    FMRUList->OnSetDropDown = [this](TMRUListGx*) { MRUListDropDown(); };
    FMRUList->OnSetCloseUp = [this](TMRUListGx*, bool accept) { MRUListCloseUp(accept); };
    UpdateReadOnly();
    UpdateImageIndex();
    resize(121, height());
    RecreateWnd();
}

TCustomDBEditGx::~TCustomDBEditGx()
{
    // The link first: its notifications must not reach a half-destroyed editor.
    FDataLink->OnDataChange = nullptr;
    FDataLink->OnEditingChange = nullptr;
    FDataLink->OnUpdateData = nullptr;
    FDataLink->OnActiveChange = nullptr;
    FDataLink.reset();
    // Disconnected so texts set while members are destroyed no longer call Change.
    QObject::disconnect(FEditWindow, nullptr, this, nullptr);
    // The window outlives this part of the editor by a little: it must not call back.
    FEditWindow->DetachEditor();
    if (FEditButtons)
        FEditButtons->OnChanged = nullptr;
    if (FEditButton)
        FEditButton->OnChanged = nullptr;
}

void TCustomDBEditGx::RecreateEditButton()
{
    // Any change to the button rebuilds the window around it.
    FEditButton = CreateEditButton();
    FEditButton->OnChanged = [this](TEditButtonGx*) { RecreateWnd(); };
    RecreateWnd();
}

void TCustomDBEditGx::RecreateEditButtons()
{
    FEditButtons = CreateEditButtons();
    FEditButtons->OnChanged = [this](TEditButtonGx*) { RecreateWnd(); };
    RecreateWnd();
}

std::unique_ptr<TFieldDataLinkGx> TCustomDBEditGx::CreateDataLink() { return std::make_unique<TFieldDataLinkGx>(); }

std::unique_ptr<TEditButtonGx> TCustomDBEditGx::CreateEditButton() { return std::make_unique<TEditButtonGx>(this); }

std::unique_ptr<TEditButtonsGx> TCustomDBEditGx::CreateEditButtons()
{
    return std::make_unique<TEditButtonsGx>(this, TEditButtonsGx::ItemClass<TVisibleEditButtonGx>());
}

std::unique_ptr<TEditImageGx> TCustomDBEditGx::CreateEditImage() { return std::make_unique<TEditImageGx>(this); }

void TCustomDBEditGx::SetEditButtons(const TEditButtonsGx& Value)
{
    // Buttons are copied one by one into new items; the old ones are cleared first.
    FEditButtons->Clear();
    for (int i = 0; i < Value.Count(); ++i)
        FEditButtons->Add()->Assign(*Value.ButtonAt(i));
}

// ---------------------------------------------------------------------------
// Data binding

bool TCustomDBEditGx::IsDataBound() { return isEnabled() && FDataLink && FDataLink->Active(); }

bool TCustomDBEditGx::IsDataIndependent() { return FDataLink->DataIndepended(); }

QString TCustomDBEditGx::GetDataField() const { return FDataLink->FieldName(); }

TDataSource* TCustomDBEditGx::GetDataSource() const { return FDataLink->DataSource(); }

void TCustomDBEditGx::SetDataSource(TDataSource* Value)
{
    FDataLink->SetDataSource(Value);
    // The editor shows the new source's data at once.
    DataLinkDataChange();
    Invalidate();
}

void TCustomDBEditGx::SetDataField(const QString& Value)
{
    // ResetMaxLength runs while the old field is still named, so a limit taken from the old
    // field's size is dropped.
    ResetMaxLength();
    FDataLink->SetFieldName(Value);
    UpdateEditButtonsState();
    Invalidate();
}

void TCustomDBEditGx::DataLinkDataChange()
{
    DataChanged();
    UpdateEditButtonsState();
}

TAlignment TCustomDBEditGx::GetDefaultAlignment()
{
    if (TField* f = Field())
        return f->Alignment();
    return taLeftJustify;
}

QString TCustomDBEditGx::GetDefaultEditMask()
{
    if (TField* f = Field())
        return f->EditMask();
    return QString();
}

int TCustomDBEditGx::GetImageIndexByValue() { return -1; }

// The value is Text(), i.e. after the mask's rules, not the shown text.
void TCustomDBEditGx::GetVariantValue(Variant& Value) { Value = Variant(Text()); }

bool TCustomDBEditGx::IsValidChar(QChar Key)
{
    if (TField* f = Field())
        return FieldAcceptsChar(f, Key);
    return true;
}

void TCustomDBEditGx::ActiveChanged()
{
    ResetMaxLength();
    UpdateEditButtonsState();
}

void TCustomDBEditGx::ResetMaxLength()
{
    // Only a limit equal to the string field's size is cleared, as that is the one DataChanged
    // copies from the field; any other limit stays.
    if (FMaxLength <= 0 || !DataSource() || !DataSource()->DataSet())
        return;
    TField* f = DataSource()->DataSet()->FindField(DataField());
    if (IsStringField(f) && f->Size() == FMaxLength)
        SetMaxLength(0);
}

void TCustomDBEditGx::EditingChanged() { UpdateReadOnly(); }

void TCustomDBEditGx::DataChanged()
{
    if (TField* f = Field()) {
        if (f->Alignment() != FAlignment)
            ApplyWindowAlignment();
        // The field's edit mask is followed unless a mask was set explicitly (evEditMaskGx).
        if (!(FAssignedValues & evEditMaskGx) && FEditMask != f->EditMask()) {
            FEditMask = f->EditMask();
            ApplyEditMaskToWindow();
        }
        // A string field gives its size as limit only when none is set.
        if (IsStringField(f) && FMaxLength == 0)
            SetMaxLength(f->Size());
        // A focused, modifiable editor shows the field's edit text; otherwise its display text;
        // memos show their full string.
        if (FFocused && FDataLink->CanModify())
            InternalSetText(IsMemoField(f) ? f->AsString() : f->Text());
        else
            InternalSetText(IsMemoField(f) ? f->AsString() : f->DisplayText());
    } else {
        // Without a field a mask taken from the field is removed; an explicit one stays.
        if (!(FAssignedValues & evEditMaskGx) && !FEditMask.isEmpty()) {
            FEditMask.clear();
            ApplyEditMaskToWindow();
        }
        if (FDataLink->DataIndepended())
            InternalSetText(VarToStr(FDataLink->DataIndependentValue));
        else
            InternalSetText(QString());
    }
    UpdateReadOnly();
    SetModified(false);
}

void TCustomDBEditGx::InternalSetText(const QString& Text) { SetEditWindowText(Text); }

void TCustomDBEditGx::InternalSetValue(const Variant& Value)
{
    QString text;
    // Array values, and values VarToStr fails on, show an empty text.
    if (!Value.IsArray()) {
        try {
            text = VarToStr(Value);
        } catch (const Exception&) {
            text.clear();
        }
    }
    InternalSetText(text);
}

void TCustomDBEditGx::InternalUpdatePostData()
{
    // A data-independent editor stores the shown text, blanks and literals included; a bound one
    // posts Text().
    if (FDataLink->DataIndepended())
        FDataLink->SetText(EditText());
    else
        FDataLink->SetText(Text());
}

// Value, Text and Undo from code: a bound dataset goes into edit state, the
// change is shown and written at once; a failing write shows the field again.
void TCustomDBEditGx::WriteFromCode(const std::function<void()>& Show)
{
    if (!IsDataIndependent() && DataSource() && DataSource()->DataSet())
        DataSource()->DataSet()->Edit();
    Show();
    // While OnUpdateData is running FDataPosting is set, so a write from inside that handler is
    // shown but does not call UpdateData again.
    if (FDataPosting)
        return;
    try {
        UpdateData();
    } catch (...) {
        FDataLink->Reset();
        throw;
    }
}

void TCustomDBEditGx::ApplyUserValue(const Variant& Value)
{
    WriteFromCode([&] { InternalSetValue(Value); });
}

void TCustomDBEditGx::SetText(const QString& Value)
{
    WriteFromCode([&] { InternalSetText(Value); });
}

void TCustomDBEditGx::Undo()
{
    WriteFromCode([&] { FEditWindow->undo(); });
}

void TCustomDBEditGx::UpdateData()
{
    // A text the field refused is not written again by itself: only a new edit is.
    if (FRejected.Holds(EditText()))
        return;
    // Only a focused editor checks its mask; ValidateEdit throws when it is incomplete.
    if (Focused())
        ValidateEdit();
    bool handled = false;
    if (OnUpdateData) {
        const QScopedValueRollback<bool> posting(FDataPosting, true);
        // The handler may set handled to skip the default write below.
        OnUpdateData(this, handled);
    }
    if (!handled) {
        const QString typed = EditText();
        TField* field = Field();
        try {
            // WriteTypedText gets the field, its name for messages, the text, and
            // InternalUpdatePostData to do the write.
            WriteTypedText(field, field ? field->DisplayName() : QString(), Text(), [&] { InternalUpdatePostData(); });
        } catch (const EFieldInputError&) {
            // The field's value put back has been shown: the typed text comes back, selected.
            if (EditText() != typed)
                FEditWindow->setText(typed);
            // The typed text stays modified, selected and remembered as refused, then the error
            // goes on.
            SetModified(true);
            FRejected.Set(typed);
            SelectAll();
            throw;
        }
    }
    SetModified(false);
    // With auto-add on, a visible editor adds each written text to its MRU list.
    if (FMRUList->AutoAdd() && FMRUList->Active() && isVisible())
        FMRUList->Add(Text());
}

void TCustomDBEditGx::Reset()
{
    FDataLink->Reset();
    SelectAll();
}

// ---------------------------------------------------------------------------
// Read-only state

void TCustomDBEditGx::SetReadOnly(bool Value)
{
    FReadOnly = Value;
    // EditingChanged reapplies the read-only rules.
    EditingChanged();
}

void TCustomDBEditGx::UpdateReadOnly()
{
    // An explicit read-only flag always wins; a link that is not editing leaves the window
    // writable only when OnUpdateData is set and the dataset is in edit state.
    bool readOnly = FReadOnly;
    if (!readOnly && !FDataLink->Editing()) {
        const TDataSet* ds = FDataLink->DataSet();
        readOnly = !(OnUpdateData && ds && ds->State() == dsEdit);
    }
    // In place, the host may also forbid changes.
    if (!readOnly && FInplaceMode && FIntfInplaceEditHolder)
        readOnly = !FIntfInplaceEditHolder->InplaceEditCanModify(this);
    SetEditWindowReadOnly(readOnly);
    // The required mark follows the dataset's state and the field's value.
    if (FHighlightRequired || OnCheckDrawRequiredState) {
        Invalidate();
        FEditWindow->update();
    }
}

void TCustomDBEditGx::SetEditWindowReadOnly(bool Value) { FEditWindow->setReadOnly(Value); }

bool TCustomDBEditGx::EditWindowReadOnly() const { return FEditWindow->isReadOnly(); }

// Tries to put the link into edit state; the result tells whether it could.
bool TCustomDBEditGx::EditCanModify() { return FDataLink->Edit(); }

// ---------------------------------------------------------------------------
// Text, mask and selection

QString TCustomDBEditGx::Text() const
{
    if (!IsMasked())
        return FEditWindow->text();
    const TParsedMask parsed = ParseMask(FEditMask);
    const QString shown = EditText();
    const std::vector<TMaskPos> positions = MaskPositions(parsed.Body);
    QString r;
    for (int i = 0; i < shown.size(); ++i) {
        // Literals are dropped when the mask does not save them and blanks in input places become
        // spaces: "00/00;0;_" showing "12/3_" gives "123 " (with '/' as date separator).
        const bool literal = i < int(positions.size()) && positions[size_t(i)].Literal;
        if (literal && !parsed.SaveLiterals)
            continue;
        const QChar c = shown.at(i);
        r += !literal && c == parsed.Blank ? QChar(QLatin1Char(' ')) : c;
    }
    return r;
}

QString TCustomDBEditGx::EditText() const
{
    // With a mask and normal echo, the text as shown, blanks and literals included.
    if (IsMasked() && FEditWindow->echoMode() == QLineEdit::Normal)
        return FEditWindow->displayText();
    return FEditWindow->text();
}

void TCustomDBEditGx::SetEditText(const QString& Value) { SetEditWindowText(Value); }

void TCustomDBEditGx::SetEditWindowText(const QString& Value)
{
    // A masked window is always set, since the mask may turn the same value into a different text.
    if (FEditWindow->text() == Value && !IsMasked())
        return;
    // Reading the field again when an edit starts must keep the user's selection and caret
    // when the text comes out the same (a masked window rewrites it through the mask).
    const QString before = FEditWindow->text();
    const int cursor = FEditWindow->cursorPosition();
    const int selStart = FEditWindow->selectionStart();
    const int selLength = FEditWindow->selectionLength();
    // QLineEdit would cut a text longer than its limit; the limit is raised first: limit 5 and 8
    // characters gives 8.
    if (Value.size() > FEditWindow->maxLength())
        FEditWindow->setMaxLength(int(Value.size()));   // shown whole; fitted again once shown
    FEditWindow->setText(Value);
    if (FEditWindow->text() != before) {
        // A new text shows from its start, as the window system's edit does; only an
        // editor with the focus keeps the caret at the end where the user goes on typing.
        if (!FEditWindow->hasFocus())
            FEditWindow->setCursorPosition(0);
        return;
    }
    if (selStart < 0) {
        FEditWindow->setCursorPosition(cursor);
    } else {
        // The caret returns to where it was: selection 2..5 with the caret at 2 gives anchor 5 and
        // setSelection(5, -3).
        const int anchor = cursor == selStart ? selStart + selLength : selStart;
        FEditWindow->setSelection(anchor, cursor - anchor);
    }
}

// One blank for each input place and each literal as is: "00/00;1;_" gives "__/__".
QString TCustomDBEditGx::EmptyMaskText() const
{
    if (!IsMasked())
        return QString();
    const TParsedMask parsed = ParseMask(FEditMask);
    QString r;
    for (const TMaskPos& p : MaskPositions(parsed.Body))
        r += p.Literal ? p.Ch : parsed.Blank;
    return r;
}

void TCustomDBEditGx::SetEditMask(const QString& Value)
{
    // Only a repeat of an explicitly set mask is skipped; a mask taken from the field is replaced
    // and marked explicit.
    if ((FAssignedValues & evEditMaskGx) && Value == FEditMask)
        return;
    FEditMask = Value;
    FAssignedValues |= evEditMaskGx;
    ApplyEditMaskToWindow();
    // A data-independent editor stores the text as now shown; a bound one resets the link to
    // re-read the field through the new mask.
    if (IsDataIndependent())
        FDataLink->SetText(EditText());
    else
        FDataLink->Reset();
}

void TCustomDBEditGx::SetInternalEditMask(const QString& Value)
{
    // Unlike SetEditMask this does not mark the mask explicit, so a field's mask can still replace
    // it.
    if (Value == FEditMask)
        return;
    FEditMask = Value;
    ApplyEditMaskToWindow();
}

void TCustomDBEditGx::ApplyEditMaskToWindow()
{
    // The text is put back after the mask changes, so it is shown through the new mask.
    const QString text = FEditWindow->text();
    FEditWindow->setInputMask(EditMaskToInputMask(FEditMask));
    FEditWindow->setText(text);
    SetModified(false);
}

void TCustomDBEditGx::ValidateEdit()
{
    if (!IsMasked() || !Modified())
        return;
    // Qt reports whether all required places are filled; a text already refused passes, so its
    // message is not shown twice.
    if (FEditWindow->hasAcceptableInput() || FRejected.Holds(EditText()))
        return;
    // The caret goes to the first place that is still blank.
    const QString shown = EditText();
    const QChar blank = EditMaskBlank(FEditMask);
    const int pos = shown.indexOf(blank);
    if (pos >= 0)
        FEditWindow->setCursorPosition(pos);
    // Remembered as refused before throwing, so leaving the editor does not raise the same error
    // again.
    FRejected.Set(shown);
    throw EDBEditError(QStringLiteral("输入的“%1”不完整或无效，请改正，或按 Esc 键放弃修改").arg(shown));
}

bool TCustomDBEditGx::Modified() const { return FEditWindow->isModified(); }

void TCustomDBEditGx::SetModified(bool Value) { FEditWindow->setModified(Value); }

int TCustomDBEditGx::MaxLength() const { return FMaxLength; }

void TCustomDBEditGx::SetMaxLength(int Value)
{
    // Negative values become 0, which means no limit of the editor's own.
    FMaxLength = std::max(0, Value);
    fitWindowMaxLength(int(FEditWindow->text().size()));
}

void TCustomDBEditGx::fitWindowMaxLength(int shownLength)
{
    // The window's limit never drops below the shown length, so a longer text from the field stays
    // whole: limit 10 with 14 shown gives 14.
    const int length = FMaxLength > 0 ? std::max(FMaxLength, shownLength) : 32767;
    if (FEditWindow->maxLength() != length)
        FEditWindow->setMaxLength(length);
}

int TCustomDBEditGx::SelStart() const
{
    // The caret position when nothing is selected.
    return FEditWindow->hasSelectedText() ? FEditWindow->selectionStart() : FEditWindow->cursorPosition();
}

void TCustomDBEditGx::SetSelStart(int Value)
{
    FEditWindow->deselect();
    FEditWindow->setCursorPosition(Value);
}

int TCustomDBEditGx::SelLength() const { return FEditWindow->selectionLength(); }

// The selection runs from SelStart for Value characters.
void TCustomDBEditGx::SetSelLength(int Value) { FEditWindow->setSelection(SelStart(), Value); }

QString TCustomDBEditGx::SelText() const { return FEditWindow->selectedText(); }

void TCustomDBEditGx::SelectAll() { FEditWindow->selectAll(); }

void TCustomDBEditGx::Deselect()
{
    FEditWindow->deselect();
    // Clearing the selection puts the caret at the end.
    FEditWindow->end(false);
}

void TCustomDBEditGx::CutToClipboard()
{
    // Cut and paste happen only when the edit can start.
    if (EditCanModify())
        FEditWindow->cut();
}

void TCustomDBEditGx::PasteFromClipboard()
{
    if (EditCanModify())
        FEditWindow->paste();
}

void TCustomDBEditGx::SetCharCase(TEditCharCase Value)
{
    if (Value == FCharCase)
        return;
    FCharCase = Value;
    ApplyCharCase();
}

void TCustomDBEditGx::ApplyCharCase()
{
    const QString t = FEditWindow->text();
    // setText runs only when the case differs; the textChanged it causes calls Change, and the
    // second pass finds the text already converted and stops.
    if (FCharCase == ecUpperCase && t != t.toUpper())
        FEditWindow->setText(t.toUpper());
    else if (FCharCase == ecLowerCase && t != t.toLower())
        FEditWindow->setText(t.toLower());
}

void TCustomDBEditGx::Change()
{
    if (FCharCase != ecNormal)
        ApplyCharCase();
    // FUserTextChanged tells the key handlers the text changed; FRejected is cleared because this
    // is a new edit.
    FUserTextChanged = true;
    FRejected.Clear();
    if (FDataLink)
        FDataLink->Modified();
    UpdateImageIndex();
    if (OnChange)
        OnChange(this);
}

bool TCustomDBEditGx::UseRightToLeftAlignment() const
{
    return layoutDirection() == Qt::RightToLeft;
}

QString TCustomDBEditGx::GetDisplayTextForPaintCopy()
{
    // A painted copy shows the field's display text in the editor's case.
    if (FPaintCopy && Field()) {
        const QString t = Field()->DisplayText();
        if (FCharCase == ecUpperCase)
            return t.toUpper();
        if (FCharCase == ecLowerCase)
            return t.toLower();
        return t;
    }
    return EditText();
}

TAlignment TCustomDBEditGx::Alignment() const
{
    if (FAssignedValues & evAlignmentGx)
        return FAlignment;
    // Without an explicit alignment the default is used; the base takes the field's.
    return const_cast<TCustomDBEditGx*>(this)->GetDefaultAlignment();
}

void TCustomDBEditGx::SetAlignment(TAlignment Value)
{
    FAlignment = Value;
    FAssignedValues |= evAlignmentGx;
    RecreateWnd();
}

// ---------------------------------------------------------------------------
// Keys

UINT TCustomDBEditGx::GetDlgCode()
{
    UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
    if (FWantTabs)
        code |= DLGC_WANTTAB;
    if (FWantReturns)
        code |= DLGC_WANTALLKEYS;
    // In place, Tab is wanted whenever the host wants it.
    if (FInplaceMode) {
        if (auto* host = qobject_cast<TCustomControl*>(FInplaceEditHolder.data()))
            if (host->Perform(WM_GETDLGCODE) & DLGC_WANTTAB)
                code |= DLGC_WANTTAB;
    }
    return code;
}

bool TCustomDBEditGx::WantSpecialKey(WORD Key, TShiftState Shift)
{
    // Enter and Escape are claimed while the MRU list is open with an item selected, Escape also
    // when the text is modified, and Enter always in place.
    if ((Key == VK_RETURN || Key == VK_ESCAPE) && FMRUList->DroppedDown() && MRUListItemIndex() >= 0)
        return true;
    if (Key == VK_ESCAPE && Modified())
        return true;
    if (Key == VK_RETURN && FInplaceMode)
        return true;
    return TCustomControl::WantSpecialKey(Key, Shift);
}

void TCustomDBEditGx::KeyDown(WORD& Key, TShiftState Shift)
{
    // In place, the host gets the key first and may zero it.
    if (FInplaceMode && FIntfInplaceEditHolder) {
        FIntfInplaceEditHolder->InplaceEditKeyDown(this, Key, Shift);
        if (Key == 0)
            return;
    }
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0)
        return;
    // A key that presses a button's shortcut is consumed.
    if (PressShortCut(Key, Shift)) {
        Key = 0;
        return;
    }
    if (Key == 'A' && Shift == TShiftState(ssCtrl))
        SelectAll();
    // Delete, Shift+Insert, and Enter or Tab when wanted change the text, so they start the edit
    // first.
    const bool editing = Key == VK_DELETE || (Key == VK_INSERT && Shift == TShiftState(ssShift)) ||
                         (Key == VK_RETURN && FWantReturns) || (Key == VK_TAB && FWantTabs);
    if (editing && !FReadOnly)
        FDataLink->Edit();
}

void TCustomDBEditGx::KeyPress(QChar& Key)
{
    // In place, the host gets the character first and may zero it.
    if (FInplaceMode && FIntfInplaceEditHolder) {
        FIntfInplaceEditHolder->InplaceEditKeyPress(this, Key);
        if (Key == QChar(0))
            return;
    }
    TCustomControl::KeyPress(Key);
    if (Key == QChar(0))
        return;
    const ushort c = Key.unicode();
    // Characters 3, 22 and 24 (Ctrl+C, Ctrl+V, Ctrl+X) skip this branch and take the unmasked
    // path.
    if (IsMasked() && c != 3 && c != 22 && c != 24) {
        // The masked edit takes the character into the text itself.
        if (c == 27) {
            // 27 (Escape) resets to the field's value; 13 (Enter) checks the mask and is consumed.
            Reset();
            Key = QChar(0);
        } else if (c == 13) {
            Key = QChar(0);
            ValidateEdit();
        } else if (c == 8 || c >= 32) {
            // Backspace and printable characters need the edit to start; other control characters
            // are dropped.
            if (FReadOnly || !EditCanModify())
                Key = QChar(0);
        } else {
            Key = QChar(0);
        }
        return;
    }
    // A printable character the field refuses beeps and is dropped.
    if (Field() && c > 31 && !IsValidChar(Key)) {
        MessageBeep(0);
        Key = QChar(0);
        return;
    }
    if (c == 27) {
        FDataLink->Reset();
        SelectAll();
        Key = QChar(0);
        return;
    }
    // Control characters except 8, 22, 24 and 27 pass on without starting the edit.
    if (c <= 7 || (c >= 9 && c <= 21) || c == 23 || c == 25 || c == 26 || (c >= 28 && c <= 31))
        return;
    if (!FReadOnly)
        FDataLink->Edit();
    // Backspace on an empty, visible editor opens the MRU list, unless a list is already down.
    if (c == 8 && EditText().isEmpty() && FMRUList->Active() && isVisible() && !FDroppedDown &&
        !FMRUList->DroppedDown())
        FMRUList->DropDown();
}

void TCustomDBEditGx::KeyUp(WORD& Key, TShiftState Shift)
{
    if (FInplaceMode && FIntfInplaceEditHolder) {
        FIntfInplaceEditHolder->InplaceEditKeyUp(this, Key, Shift);
        if (Key == 0)
            return;
    }
    TCustomControl::KeyUp(Key, Shift);
}

void TCustomDBEditGx::EditWindowKeyPress(QKeyEvent* e)
{
    const WORD vk = VirtualKeyFromQt(e->key());
    const TShiftState shift = ShiftStateFromQt(e->modifiers());
    QPointer<TCustomDBEditGx> self(this);
    bool consumed = false;
    Application->Guard([&] {
        if (FInplaceMode && FIntfInplaceEditHolder) {
            // In place, the host's window procedure sees the key first; a non-zero result consumes
            // it.
            TMessage m{WM_KEYDOWN, vk, 0, 0};
            FIntfInplaceEditHolder->InplaceEditWndProc(this, m);
            if (m.Result != 0) {
                consumed = true;
                return;
            }
        }
        if (vk != 0 && DropDownKey(vk, shift))
            consumed = true;
    });
    if (consumed || !self)
        return;
    const QChar original = KeyPressCharFromQt(e->key(), e->modifiers(), e->text());
    // FCompleteKeyPress holds the key's full text while ProcessChildKey runs.
    FCompleteKeyPress = original == QChar(0) ? QString() : e->text().isEmpty() ? QString(original) : e->text();
    FUserTextChanged = false;
    WORD key = 0;
    QChar ch;
    ProcessChildKey(e, key, ch);
    if (!self)
        return;
    FCompleteKeyPress.clear();
    // A character key goes on when its character is not zeroed, another key when its key code is
    // not zeroed.
    const bool forward = original != QChar(0) ? ch != QChar(0) : key != 0;
    if (forward) {
        // A handler that changed the character gets the line edit to insert the new one.
        if (ch != original && ch.unicode() >= 32) {
            QKeyEvent changed(e->type(), e->key(), e->modifiers(), QString(ch), e->isAutoRepeat());
            FEditWindow->DefaultKeyPress(&changed);
        } else {
            FEditWindow->DefaultKeyPress(e);
        }
    }
    // Only a text change made by this key runs UpdateMRUListOnChange.
    if (self && FUserTextChanged) {
        FUserTextChanged = false;
        Application->Guard([&] { UpdateMRUListOnChange(); });
    }
}

void TCustomDBEditGx::EditWindowKeyRelease(QKeyEvent* e)
{
    QCoreApplication::sendEvent(this, e);
}

bool TCustomDBEditGx::EditWindowInputMethod(const QString& Commit)
{
    bool ok = false;
    Application->Guard([&] {
        // Read-only, or any refused character (with a beep), drops the whole commit; otherwise it
        // passes when the edit can start.
        if (FReadOnly)
            return;
        for (QChar c : Commit) {
            if (Field() && c.unicode() > 31 && !IsValidChar(c)) {
                MessageBeep(0);
                return;
            }
        }
        ok = EditCanModify();
    });
    return ok;
}

bool TCustomDBEditGx::DropDownKey(WORD Key, TShiftState Shift)
{
    // Only an open MRU list takes keys: Enter accepts, Escape cancels, paging, arrows without Alt
    // and Ctrl+Home/End move in it.
    if (!FMRUList->DroppedDown())
        return false;
    switch (Key) {
    case VK_RETURN:
        FMRUList->CloseUp(true);
        return true;
    case VK_ESCAPE:
        FMRUList->CloseUp(false);
        return true;
    case VK_PRIOR: case VK_NEXT:
        break;
    case VK_UP: case VK_DOWN:
        if (Shift.contains(ssAlt))
            return false;
        break;
    case VK_HOME: case VK_END:
        if (!Shift.contains(ssCtrl))
            return false;
        break;
    default:
        return false;
    }
    SendKeyToWindow(MRUListWidget(), Key, Shift);
    return true;
}

void TCustomDBEditGx::SendKeyToWindow(QWidget* Window, WORD Key, TShiftState Shift)
{
    if (!Window)
        return;
    // A TCustomControl gets a key message, WM_SYSKEYDOWN when Alt is held; other widgets get a Qt
    // key event.
    if (auto* control = qobject_cast<TCustomControl*>(Window)) {
        control->Perform(Shift.contains(ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN, Key);
        return;
    }
    Qt::KeyboardModifiers mods;
    if (Shift.contains(ssShift))
        mods |= Qt::ShiftModifier;
    if (Shift.contains(ssCtrl))
        mods |= Qt::ControlModifier;
    if (Shift.contains(ssAlt))
        mods |= Qt::AltModifier;
    QKeyEvent press(QEvent::KeyPress, QtKeyFromVirtualKey(Key), mods);
    QCoreApplication::sendEvent(Window, &press);
}

// ---------------------------------------------------------------------------
// Focus

void TCustomDBEditGx::SetFocused(bool Value)
{
    if (FFocused == Value)
        return;
    FFocused = Value;
    // Alignment is reapplied when focus changes, except for left alignment or a mask.
    if (Alignment() != taLeftJustify && !IsMasked())
        ApplyWindowAlignment();
    // Resetting re-reads the field, so a focused editor shows edit text and an unfocused one
    // display text (see DataChanged).
    FDataLink->Reset();
}

void TCustomDBEditGx::DoEnter()
{
    // In place the host stays the form's focused control: no entering here.
    if (FInplaceMode)
        return;
    SetFocused(true);
    TCustomControl::DoEnter();
    // A left button that is down (GetKeyState negative) means a click placed the caret, so nothing
    // is selected.
    if (FAutoSelect && GetKeyState(VK_LBUTTON) >= 0)
        SelectAll();
    // Input-method composition must work before the data is in edit state.
    if (FDataLink->CanModify())
        SetEditWindowReadOnly(FReadOnly);
}

void TCustomDBEditGx::DoExit()
{
    if (FInplaceMode)
        return;
    // A text refused once is neither checked nor written again on leaving (that would only bring
    // the same message back): the editor leaves it and shows the field's value again.
    const bool refused = FRejected.Holds(EditText());
    // A masked editor checks its text before leaving; an error keeps the focus here.
    if (IsMasked() && !refused) {
        ValidateEdit();
        FEditWindow->setCursorPosition(FEditWindow->cursorPosition());
    }
    TCustomControl::DoExit();
    try {
        // A refused text is dropped for the field's value; otherwise the record is updated, and a
        // failure selects the text, refocuses and rethrows.
        if (refused)
            FDataLink->Reset();
        else
            FDataLink->UpdateRecord();
    } catch (...) {
        SelectAll();
        SetFocus();
        throw;
    }
    SetFocused(false);
}

void TCustomDBEditGx::EditWindowFocus(QFocusEvent* e)
{
    QCoreApplication::sendEvent(this, e);
}

void TCustomDBEditGx::FocusSet()
{
    UpdateBorderActive();
    Invalidate();
}

void TCustomDBEditGx::FocusKilled()
{
    UpdateBorderActive();
    Invalidate();
    // The MRU list stays open only when the focus went into it.
    if (FMRUList->DroppedDown()) {
        QWidget* focus = QApplication::focusWidget();
        auto* list = MRUListWidget();
        if (!(list && focus && (focus == list || list->isAncestorOf(focus))))
            FMRUList->CloseUp(false);
    }
    CancelChildCapture();
}

void TCustomDBEditGx::CancelMode() {}

void TCustomDBEditGx::CancelChildCapture()
{
    // Every child holding the mouse releases it and gets WM_CANCELMODE.
    for (QObject* child : children())
        if (auto* c = qobject_cast<TCustomControl*>(child); c && c->MouseCapture()) {
            c->SetMouseCapture(false);
            c->Perform(WM_CANCELMODE);
        }
}

void TCustomDBEditGx::CMCancelMode(QWidget* Sender)
{
    CancelChildCapture();
    auto* list = MRUListWidget();
    // A cancel from the editor, its children or its MRU list keeps the list open.
    const bool own = Sender && (Sender == this || isAncestorOf(Sender) ||
                                (list && (Sender == list || list->isAncestorOf(Sender))));
    if (!own && FMRUList->DroppedDown())
        FMRUList->CloseUp(false);
}

void TCustomDBEditGx::WndProc(TMessage& Message)
{
    // In place, the host sees every message first; a non-zero result ends it.
    if (FInplaceMode && FIntfInplaceEditHolder) {
        FIntfInplaceEditHolder->InplaceEditWndProc(this, Message);
        if (Message.Result != 0)
            return;
    }
    switch (Message.Msg) {
    case CM_CANCELMODE:
        // The message's LParam carries the sending widget.
        CMCancelMode(reinterpret_cast<QWidget*>(Message.LParam));
        break;
    case CM_CLOSEUPREQUESTGX:
        // The edit image changed: the window is set up again.
        RecreateWnd();
        break;
    default:
        TCustomControl::WndProc(Message);
        break;
    }
}
