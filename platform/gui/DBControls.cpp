/*
 * Binds widgets to one field of a dataset. TFieldDataLink finds the field by name, keeps a
 * modified flag and passes data, editing and active changes to callbacks. TDBTextBinding serves
 * line edits and memos: DataChange loads the field's text into the widget, BeforeKey and
 * BeforeInput put the record in edit state before a change and keep a memo within the field's
 * size, AfterUserEdit marks the link modified, and FocusOut writes the text back, keeping the
 * focus when the field refuses it. TDBCheckBox maps field values to check states through
 * semicolon-separated lists, and TDBLookupComboBox fills its items from a second dataset and
 * writes the chosen key into the field.
 */
#include "DBControls.h"

#include "Application.h"

#include "platform/db/Field.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMimeData>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

// ---------------------------------------------------------------- field link

void TFieldDataLink::SetFieldName(const QString& name)
{
    // Setting the same name again does nothing: the field is not looked up and OnDataChange does
    // not fire.
    if (name == m_fieldName) return;
    m_fieldName = name;
    updateField();
}

void TFieldDataLink::updateField()
{
    // The field stays null while the link is inactive, the name is empty or no dataset is
    // attached; clearing m_modified drops any pending edit made for the old field.
    TField* f = nullptr;
    if (Active() && !m_fieldName.isEmpty() && DataSet()) f = DataSet()->FindField(m_fieldName);
    m_field = f;
    m_modified = false;
    if (OnDataChange) OnDataChange();
}

bool TFieldDataLink::CanModify() const
{
    // Editing needs a writable link, a linked field and a field that can itself be modified.
    return !ReadOnly() && m_field && m_field->CanModify();
}

bool TFieldDataLink::Edit()
{
    // Returns Editing() afterwards, so it answers true for a dataset already in edit state even
    // when CanModify refused here.
    if (CanModify()) TDataLink::Edit();
    return Editing();
}

void TFieldDataLink::Reset()
{
    // Drops the user's pending change; OnDataChange makes the control show the field's value
    // again.
    m_modified = false;
    if (OnDataChange) OnDataChange();
}

void TFieldDataLink::ActiveChanged()
{
    updateField();
    if (OnActiveChange) OnActiveChange();
}

void TFieldDataLink::EditingChanged()
{
    if (OnEditingChange) OnEditingChange();
}

// A layout change can replace or remove fields, so the field is looked up again by name.
void TFieldDataLink::LayoutChanged() { updateField(); }

void TFieldDataLink::RecordChanged(TField* field)
{
    // A notice for another field is ignored; a null field means the whole record changed, so the
    // control reloads and its unsaved edit is dropped.
    if (field && field != m_field) return;
    m_modified = false;
    if (OnDataChange) OnDataChange();
}

void TFieldDataLink::UpdateData()
{
    // If OnUpdateData throws, the line clearing m_modified is skipped and the edit stays pending.
    if (!m_modified) return;
    if (m_field && OnUpdateData) OnUpdateData();
    m_modified = false;
}

void TFieldDataLink::FocusControl(TField*& field)
{
    // Serves only a request for its own field, and only when the control can take the focus;
    // clearing field tells the caller the request was served.
    if (!field || field != m_field || !m_control) return;
    if (m_control->isVisible() && m_control->isEnabled()) {
        field = nullptr;
        m_control->setFocus(Qt::OtherFocusReason);
    }
}

// ---------------------------------------------------------------- text binding

TDBTextBinding::TDBTextBinding(QWidget* control, std::function<QString()> get,
                               std::function<void(const QString&)> set, bool multiLine)
    : m_control(control), m_get(std::move(get)), m_set(std::move(set)), m_multiLine(multiLine), m_link(control)
{
    m_link.OnDataChange = [this] { DataChange(); };
    m_link.OnEditingChange = [this] { editingChange(); };
    m_link.OnUpdateData = [this] {
        // A text the field refused is not written again by itself: only a new edit is.
        const QString typed = m_get();
        // m_rejected holds the last text the field refused; leaving again with that same text
        // writes nothing, so the error is not shown twice.
        if (m_rejected.Holds(typed)) return;
        TField* f = m_link.Field();
        try {
            // A memo stores the text with SetAsString, a line edit through the field's SetText.
            WriteTypedText(f, f->DisplayName(), typed, [&] {
                if (m_multiLine) f->SetAsString(typed);
                else f->SetText(typed);
            });
        } catch (const EFieldInputError&) {
            // The field's value put back has been shown: the typed text comes back.
            if (m_get() != typed) m_set(typed);
            // The refused text is remembered and the error rethrown so that FocusOut keeps the
            // focus and shows it.
            m_rejected.Set(typed);
            throw;
        }
    };
}

void TDBTextBinding::SetReadOnly(bool v)
{
    m_readOnly = v;
    m_link.SetReadOnly(v);
    editingChange();
}

void TDBTextBinding::editingChange()
{
    // The widget is read-only when the binding asks for it, when no field is linked or when the
    // field cannot be modified.
    const bool ro = m_readOnly || !m_link.Field() || !m_link.Field()->CanModify();
    if (auto* e = qobject_cast<QLineEdit*>(m_control)) e->setReadOnly(ro);
    if (auto* m = qobject_cast<QPlainTextEdit*>(m_control)) m->setReadOnly(ro);
}

void TDBTextBinding::DataChange()
{
    // m_loading tells AfterUserEdit that this text change is a load, so it neither enters edit
    // state nor marks the link modified.
    m_loading = true;
    TField* f = m_link.Field();
    QString text;
    if (f) {
        // A focused, editable line edit shows Text, the editing form; otherwise DisplayText. A
        // memo always shows AsString.
        if (m_multiLine) text = f->AsString();
        else text = m_focused && m_link.CanModify() ? f->Text() : f->DisplayText();
        if (auto* e = qobject_cast<QLineEdit*>(m_control)) {
            e->setAlignment(f->Alignment() == taRightJustify ? Qt::AlignRight
                            : f->Alignment() == taCenter    ? Qt::AlignHCenter
                                                            : Qt::AlignLeft);
            // The limit is lifted first so the old maximum length cannot cut the new text.
            e->setMaxLength(32767);   // set below, once the text is in
        }
    }
    // The widget's text, and with it the cursor, is replaced only when it differs from the
    // field's.
    if (m_get() != text) m_set(text);
    fitMaxLength();
    editingChange();
    m_loading = false;
}

static bool changesText(QKeyEvent* e)
{
    const auto mods = e->modifiers();
    // Clipboard and undo shortcuts, Backspace and Delete change the text whatever modifiers they
    // carry.
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Undo)
        || e->matches(QKeySequence::Redo))
        return true;
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        break;
    }
    if (mods & (Qt::ControlModifier | Qt::AltModifier)) return false;
    // Shift+A (text "A", 65) counts; Tab (text "\t", 9) and Ctrl+C do not.
    return !e->text().isEmpty() && e->text().at(0).unicode() >= 32;
}

bool TDBTextBinding::BeforeKey(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Esc with nothing modified and no refused text is left to the form; otherwise it undoes
        // the edit and is consumed.
        if (!m_link.IsModified() && !m_rejected.Active()) return true;    // left to the form
        m_rejected.Clear();
        // Guard shows any error from Reset; the text is selected only when the reset worked.
        bool ok = Application->Guard([&] { m_link.Reset(); });
        if (ok) {
            if (auto* le = qobject_cast<QLineEdit*>(m_control)) le->selectAll();
            if (auto* m = qobject_cast<QPlainTextEdit*>(m_control)) m->selectAll();
        }
        e->accept();
        return false;
    }
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Enter in a line edit is passed on to the dialog; in a memo it inserts a line break and is
    // checked like typed text.
    if (enter && !m_multiLine) return true;
    // Keys that change nothing, such as arrows and shortcuts, pass without putting the record in
    // edit state.
    if (!changesText(e) && !enter) return true;
    // A line edit stops at its maximum length itself; a memo at the field's length here (and a
    // paste in insertFromMimeData).
    const bool typing = enter || (!e->text().isEmpty() && e->text().at(0).unicode() >= 32
                                  && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
    // Fitting returns empty when no character fits, so the key is refused with a beep.
    if (m_multiLine && typing && Fitting(enter ? QStringLiteral("\n") : e->text()).isEmpty()) {
        QApplication::beep();
        e->accept();
        return false;
    }
    bool editing = false;
    // A text-changing key first puts the record in edit state; when that is refused the key is
    // swallowed with a beep, so the widget does not take text the field cannot receive.
    Application->Guard([&] { editing = m_link.Edit(); });
    if (!editing) {
        QApplication::beep();
        e->accept();
        return false;
    }
    return true;
}

bool TDBTextBinding::BeforeInput(QInputMethodEvent* e)
{
    const QString commit = e->commitString();
    // Composition without committed text changes nothing in the field and passes.
    if (commit.isEmpty()) return true;
    if (m_multiLine) {
        const QString fitting = Fitting(commit);
        if (fitting.isEmpty()) {
            QApplication::beep();
            return false;
        }
        // Committed text longer than the room left is cut to the part that fits, keeping the
        // replacement range.
        if (fitting != commit) e->setCommitString(fitting, e->replacementStart(), e->replacementLength());
    }
    bool editing = false;
    Application->Guard([&] { editing = m_link.Edit(); });
    // Returning false drops the input when the record cannot be edited.
    return editing;
}

QString TDBTextBinding::Fitting(const QString& inserted) const
{
    const TField* f = m_link.Field();
    const auto* memo = qobject_cast<const QPlainTextEdit*>(m_control);
    // Only a memo bound to a sized string field is limited here; every other case gets the text
    // unchanged.
    if (!f || !memo || f->Size() <= 0) return inserted;
    switch (f->DataType()) {
    case ftString:
    case ftWideString:
    case ftFixedChar:
    case ftFixedWideChar:
        break;
    default:
        return inserted;
    }
    // kept counts what stays after the insertion replaces the selection. Size 10, memo holding 8
    // characters with 2 selected: kept 6, room 4, so inserting "abcdef" gives "abcd".
    const qsizetype kept = TStringField::TextLength(memo->toPlainText())
                           - TStringField::TextLength(memo->textCursor().selectedText());
    qsizetype room = std::max<qsizetype>(0, f->Size() - kept);
    // As many whole characters as there is room for; a pair of UTF-16 units stays together.
    qsizetype end = 0;
    while (end < inserted.size() && room > 0) {
        // A surrogate pair takes one unit of room but two UTF-16 units, so the cut never splits
        // it.
        end += inserted[end].isHighSurrogate() && end + 1 < inserted.size() && inserted[end + 1].isLowSurrogate() ? 2 : 1;
        --room;
    }
    return inserted.left(end);
}

// A line edit of a text field stops typing at the field's size; a text the field holds that is
// longer (kept whole for the save to refuse) is shown whole and can only be shortened.
void TDBTextBinding::fitMaxLength()
{
    auto* e = qobject_cast<QLineEdit*>(m_control);
    const TField* f = m_link.Field();
    if (!e || !f) return;
    const bool stringField = f->DataType() == ftString || f->DataType() == ftWideString
        || f->DataType() == ftFixedChar || f->DataType() == ftFixedWideChar;
    // Size 20 with a loaded text of 25 gives 25: the text shows whole and can be shortened but not
    // lengthened. Non-string or unsized fields get 32767.
    const int length = stringField && f->Size() > 0 ? std::max(f->Size(), int(e->text().size())) : 32767;
    if (e->maxLength() != length) e->setMaxLength(length);
}

void TDBTextBinding::AfterUserEdit()
{
    // The limit is refitted after every change so that shortening an over-long text lowers it too.
    fitMaxLength();
    if (m_loading || !m_link.Field()) return;
    // A new edit clears the refused text, so the next FocusOut writes again.
    m_rejected.Clear();
    if (!m_link.Editing()) {
        // A change that came without a key (paste from the menu): enter edit
        // state, keeping the text the user made.
        const QString text = m_get();
        // The cursor is saved because m_set below would move it.
        int cursor = 0;
        if (auto* line = qobject_cast<QLineEdit*>(m_control)) cursor = line->cursorPosition();
        if (auto* memo = qobject_cast<QPlainTextEdit*>(m_control)) cursor = memo->textCursor().position();
        bool editing = false;
        Application->Guard([&] { editing = m_link.Edit(); });
        if (!editing) {
            // Editing refused: the user's change is dropped and the field's value shown again.
            DataChange();
            return;
        }
        if (m_get() != text) {
            // Entering edit state showed the field's text again; the user's text comes back with
            // the cursor where the change left it.
            auto* line = qobject_cast<QLineEdit*>(m_control);
            auto* memo = qobject_cast<QPlainTextEdit*>(m_control);
            m_set(text);
            if (line) line->setCursorPosition(cursor);
            if (memo) {
                QTextCursor c = memo->textCursor();
                // Clamped because QTextDocument's characterCount includes a final paragraph
                // separator the cursor cannot pass.
                c.setPosition(std::min<int>(cursor, memo->document()->characterCount() - 1));
                memo->setTextCursor(c);
            }
        }
    }
    // Marks the link modified so that the text is written when the focus leaves.
    m_link.Modified();
}

void TDBTextBinding::FocusIn()
{
    if (m_focused) return;
    m_focused = true;
    // The reload switches a line edit to the editable Text; a pending change is kept.
    if (!m_link.IsModified()) DataChange();
}

// Leaving writes the text to the field; when that fails the control keeps
// the focus, its text selected, and the error is shown. Left again unchanged, the refused text
// is not written again: the field's value shows.
void TDBTextBinding::FocusOut()
{
    if (!m_focused) return;
    std::exception_ptr failure;
    try {
        m_link.UpdateRecord();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // The refused text stays pending; m_focused stays true, so the next focus-in does not
        // reload over it.
        m_link.Modified();
        m_control->setFocus(Qt::OtherFocusReason);
        if (auto* le = qobject_cast<QLineEdit*>(m_control)) le->selectAll();
        Application->HandleException(failure, m_control);
        return;
    }
    m_focused = false;
    // After a successful write the control reloads, showing DisplayText again.
    if (!m_link.IsModified()) DataChange();
}

bool DBFocusFromWindowSwitch(QFocusEvent* e)
{
    // Focus lost to another window or to a popup is not a real leave; callers use this to skip the
    // write.
    return e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason;
}

void DBGuardedNotify(const TNotifyEvent& event, QObject* sender)
{
    // The handler runs under Guard, so an exception is shown rather than passed to Qt.
    if (event) Application->Guard([&] { event(sender); });
}

// ---------------------------------------------------------------- edit

TDBEdit::TDBEdit(QWidget* parent)
    : TDBTextControl(parent, [this] { return text(); }, [this](const QString& s) { setText(s); }, false)
{
    // textEdited fires only for the user's changes, not for setText.
    connect(this, &QLineEdit::textEdited, this, [this] { m_bind.AfterUserEdit(); });
}

// ---------------------------------------------------------------- memo

TDBMemo::TDBMemo(QWidget* parent)
    : TDBTextControl(parent, [this] { return toPlainText(); }, [this](const QString& s) { setPlainText(s); }, true)
{
    // contentsChange also fires for loads, which AfterUserEdit skips through m_loading; notices
    // with no characters removed or added are ignored.
    connect(document(), &QTextDocument::contentsChange, this, [this](int, int removed, int added) {
        if (removed || added) m_bind.AfterUserEdit();
    });
}

void TDBMemo::insertFromMimeData(const QMimeData* source)
{
    // Data without text takes the base path, unlimited.
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    const QString fitting = m_bind.Fitting(source->text());
    if (fitting.isEmpty()) {
        QApplication::beep();
        return;
    }
    // Only the fitting text is pasted, as plain text.
    QMimeData part;
    part.setText(fitting);
    QPlainTextEdit::insertFromMimeData(&part);
}

// ---------------------------------------------------------------- check box

static bool valueMatch(const QString& list, const QString& value)
{
    // Entries are separated by semicolons and compared case-insensitively: "Y;Yes" matches "yes".
    for (const QString& v : list.split(QLatin1Char(';')))
        if (v.compare(value, Qt::CaseInsensitive) == 0) return true;
    return false;
}

TDBCheckBox::TDBCheckBox(QWidget* parent) : TCheckBox(parent)
{
    m_link.OnDataChange = [this] { dataChange(); };
    m_link.OnUpdateData = [this] { updateData(); };
}

void TDBCheckBox::SetDataSource(TDataSource* ds) { m_link.SetDataSource(ds); }
void TDBCheckBox::SetDataField(const QString& name) { m_link.SetFieldName(name); }

void TDBCheckBox::SetValueChecked(const QString& v)
{
    m_valueChecked = v;
    dataChange();
}

void TDBCheckBox::SetValueUnchecked(const QString& v)
{
    m_valueUnchecked = v;
    dataChange();
}

TCheckBoxState TDBCheckBox::fieldState() const
{
    TField* f = m_link.Field();
    if (!f) return cbUnchecked;
    // A null field shows grayed; boolean fields use their value; other text matching neither list
    // also shows grayed.
    if (f->IsNull()) return cbGrayed;
    if (f->DataType() == ftBoolean) return f->AsBoolean() ? cbChecked : cbUnchecked;
    const QString text = f->Text();
    if (valueMatch(m_valueChecked, text)) return cbChecked;
    if (valueMatch(m_valueUnchecked, text)) return cbUnchecked;
    return cbGrayed;
}

void TDBCheckBox::dataChange() { SetState(fieldState()); }

void TDBCheckBox::updateData()
{
    TField* f = m_link.Field();
    // Grayed clears the field; otherwise the list's first entry is written, so "Y;Yes" writes "Y".
    if (State() == cbGrayed) {
        f->Clear();
        return;
    }
    const QString& list = State() == cbChecked ? m_valueChecked : m_valueUnchecked;
    f->SetText(list.section(QLatin1Char(';'), 0, 0));
}

// The user's toggle edits the record first; refused when it cannot.
void TDBCheckBox::Toggle()
{
    // When the record cannot be edited the box keeps its state.
    if (!m_link.Edit()) return;
    TCheckBox::Toggle();
    m_link.Modified();
}

void TDBCheckBox::focusOutEvent(QFocusEvent* e)
{
    TCheckBox::focusOutEvent(e);
    // Leaving for another window or a popup writes nothing.
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
    std::exception_ptr failure;
    try {
        m_link.UpdateRecord();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        setFocus(Qt::OtherFocusReason);
        Application->HandleException(failure, this);
    }
}

// ---------------------------------------------------------------- lookup combo box

class TDBLookupComboBox::ListLink : public TDataLink {
public:
    explicit ListLink(TDBLookupComboBox* owner) : m_owner(owner) {}
protected:
    // Items depend on the whole list, not the current record, so scrolling does not reload.
    void ActiveChanged() override { m_owner->ReloadList(); }
    void DataSetChanged() override { m_owner->ReloadList(); }
    void LayoutChanged() override { m_owner->ReloadList(); }
    void DataSetScrolled(int) override {}
    void RecordChanged(TField* f) override
    {
        if (f) m_owner->ReloadList();
    }
private:
    TDBLookupComboBox* m_owner;
};

TDBLookupComboBox::TDBLookupComboBox(QWidget* parent) : QComboBox(parent), m_list(std::make_unique<ListLink>(this))
{
    setEditable(false);
    m_keyValue = Variant::Null();
    m_link.OnDataChange = [this] { dataChange(); };
    connect(this, &QComboBox::activated, this, [this](int index) { SelectIndex(index); });
}

TDBLookupComboBox::~TDBLookupComboBox()
{
    // m_loading makes ReloadList return at once for any notice that comes while the list link is
    // destroyed.
    m_loading = true;
    m_list.reset();
}

void TDBLookupComboBox::SetDataSource(TDataSource* ds) { m_link.SetDataSource(ds); }
void TDBLookupComboBox::SetDataField(const QString& name) { m_link.SetFieldName(name); }
TDataSource* TDBLookupComboBox::ListSource() const { return m_list->DataSource(); }

void TDBLookupComboBox::SetListSource(TDataSource* ds)
{
    m_list->SetDataSource(ds);
    ReloadList();
}

void TDBLookupComboBox::SetKeyField(const QString& f)
{
    m_keyField = f;
    ReloadList();
}

void TDBLookupComboBox::SetListField(const QString& f)
{
    m_listField = f;
    ReloadList();
}

void TDBLookupComboBox::ReloadList()
{
    // A list record being edited is read once it is posted.
    if (m_loading || (m_list->DataSet() && m_list->DataSet()->State() != dsBrowse && m_list->Active())) return;
    m_loading = true;
    QStringList texts;
    m_keys.clear();
    TDataSet* ds = m_list->DataSet();
    // Only the first of several semicolon-separated list fields is shown.
    const QString listField = m_listField.section(QLatin1Char(';'), 0, 0);
    if (m_list->Active() && ds && !m_keyField.isEmpty() && !listField.isEmpty()) {
        TField* key = ds->FindField(m_keyField);
        TField* text = ds->FindField(listField);
        if (key && text) {
            // Controls are disabled during the walk, and the bookmark brings the dataset back to
            // its record afterwards.
            ds->DisableControls();
            try {
                const TBookmark mark = ds->GetBookmark();
                for (ds->First(); !ds->Eof(); ds->Next()) {
                    m_keys.append(key->Value());
                    texts.append(text->DisplayText());
                }
                if (!ds->IsEmpty()) ds->GotoBookmark(mark);
            } catch (...) {
                // On failure the controls are enabled and the flag cleared before rethrowing, so
                // later reloads still run.
                ds->EnableControls();
                m_loading = false;
                throw;
            }
            ds->EnableControls();
        }
    }
    {
        // Signals are blocked so refilling the items fires no activated or index-change signals.
        QSignalBlocker block(this);
        clear();
        addItems(texts);
    }
    m_loading = false;
    // The remembered key is selected again in the new list.
    SetKeyValue(m_keyValue);
}

void TDBLookupComboBox::SetKeyValue(const Variant& v)
{
    m_keyValue = v;
    int index = -1;
    // A null or empty key, or one not in the list, selects index -1: no item.
    if (!v.IsEmptyOrNull())
        for (int i = 0; i < m_keys.size(); ++i)
            if (m_keys[i] == v) {
                index = i;
                break;
            }
    QSignalBlocker block(this);
    setCurrentIndex(index);
}

void TDBLookupComboBox::dataChange()
{
    TField* f = m_link.Field();
    SetKeyValue(f ? f->Value() : Variant::Null());
}

// The chosen record's key goes into the field at once; when the record
// cannot be edited the box shows the field's value again.
void TDBLookupComboBox::SelectIndex(int index)
{
    // An index outside the loaded keys is ignored.
    if (index < 0 || index >= m_keys.size()) return;
    const Variant key = m_keys[index];
    Application->Guard([&] {
        if (m_link.Field()) {
            // When the record cannot be edited the box shows the field again and OnClick does not
            // fire.
            if (!m_link.Edit()) {
                dataChange();
                return;
            }
            m_link.Field()->SetValue(key);
        }
        SetKeyValue(key);
        if (OnClick) OnClick(this);
    });
    // If Guard caught an error before SetKeyValue ran, m_keyValue still differs from key and the
    // box shows the field's value again.
    if (m_link.Field() && !(m_keyValue == key)) dataChange();
}
