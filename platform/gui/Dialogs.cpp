/*
 * Shows the program's message, input, file and font dialogs, either as real Qt dialogs or, while
 * the dialog script is active, answered from a queue of scripted answers with a TShownDialog entry
 * logged instead. MessageDlg, ShowMessageBox, ShowErrorDisplay and plain messages all pass through
 * ask, which maps buttons to modal results and picks the default and escape buttons. The script's
 * state lives in one function-local ScriptState. DialogScript::Start clears it, marks it active
 * and installs the message sink; Push and the Answer methods queue answers that Take hands out
 * first in, first out; Stop clears it again, log included.
 */
#include "Dialogs.h"

#include "Application.h"

#include "platform/rtl/MessageSink.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QSortFilterProxyModel>
#include <QLocale>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

// Shared by every dialog here: answers are consumed from the front, log grows with each scripted
// dialog, and unanswered counts the times Take found the queue empty.
struct ScriptState {
    bool active = false;
    std::deque<TScriptedAnswer> answers;
    QList<TShownDialog> log;
    int unanswered = 0;
};

ScriptState& script()
{
    static ScriptState s;
    return s;
}

// Caption for each message type; any other type is captioned with the application's title.
QString typeCaption(TMsgDlgType t)
{
    switch (t) {
    case mtWarning: return QStringLiteral("警告");
    case mtError: return QStringLiteral("错误");
    case mtInformation: return QStringLiteral("信息");
    case mtConfirmation: return QStringLiteral("确认");
    default: return Application->Title();
    }
}

QMessageBox::Icon qtIcon(int t)
{
    switch (t) {
    case mtWarning: return QMessageBox::Warning;
    case mtError: return QMessageBox::Critical;
    case mtInformation: return QMessageBox::Information;
    case mtConfirmation: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

// Button captions by modal result; a result not listed gets the help caption.
QString buttonText(TModalResult r)
{
    switch (r) {
    case mrOk: return QStringLiteral("确定");
    case mrCancel: return QStringLiteral("取消");
    case mrAbort: return QStringLiteral("中止(&A)");
    case mrRetry: return QStringLiteral("重试(&R)");
    case mrIgnore: return QStringLiteral("忽略(&I)");
    case mrYes: return QStringLiteral("是(&Y)");
    case mrNo: return QStringLiteral("否(&N)");
    case mrAll: return QStringLiteral("全部(&A)");
    case mrNoToAll: return QStringLiteral("全部否(&O)");
    case mrYesToAll: return QStringLiteral("全部是(&L)");
    default: return QStringLiteral("帮助(&H)");
    }
}

// One question with buttons (modal results), a default and an escape button.
// Scripted: logged and answered from the script; otherwise a real box.
int shownMessages = 0;

// Every call, scripted or shown, is counted in shownMessages. A scripted question with at most one
// button takes no scripted answer and returns that button, or mrOk when there is none. With more
// buttons it takes the next answer; if the queue is empty it returns defResult and is logged as
// unanswered. A real box returns the result of the clicked button.
int ask(const QString& kind, const QString& caption, const QString& text, int icon,
        const QList<int>& buttons, int defResult, int escResult)
{
    ++shownMessages;
    TShownDialog d{kind, caption, text, icon, buttons, 0, QString(), false, {}};
    if (DialogScript::Active()) {
        if (buttons.size() <= 1) {
            d.Result = buttons.isEmpty() ? mrOk : buttons.first();
        } else {
            TScriptedAnswer a;
            if (DialogScript::Take(a)) {
                d.Result = a.Result;
            } else {
                d.Result = defResult;
                d.Unanswered = true;
            }
        }
        DialogScript::Record(d);
        return d.Result;
    }
    QMessageBox box(qtIcon(icon), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    // Each button is kept with its result in map, since the box itself knows only the button
    // objects.
    QList<QPair<QAbstractButton*, int>> map;
    for (int r : buttons) {
        QPushButton* b = box.addButton(buttonText(r), QMessageBox::ActionRole);
        map.append({b, r});
        if (r == defResult) box.setDefaultButton(b);
        if (r == escResult) box.setEscapeButton(b);
    }
    box.exec();
    for (const auto& [b, r] : map)
        if (box.clickedButton() == b) return r;
    // No clicked button matched, so the box was closed some other way and the escape result is
    // returned.
    return escResult;
}

} // namespace

// ---------------------------------------------------------------- buttons

QList<TMsgDlgBtn> TMsgDlgButtons::list() const
{
    // Walks the button enum from mbYes to mbHelp, so the list comes out in enum order whatever
    // order the set was built in.
    QList<TMsgDlgBtn> out;
    for (int b = mbYes; b <= mbHelp; ++b)
        if (contains(TMsgDlgBtn(b))) out.append(TMsgDlgBtn(b));
    return out;
}

// mbHelp and every other unlisted button map to mrNone.
TModalResult ModalResultOf(TMsgDlgBtn b)
{
    switch (b) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    default: return mrNone;
    }
}

// ---------------------------------------------------------------- message dialogs

int MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int)
{
    // mbHelp is left out of the buttons shown.
    QList<int> results;
    for (TMsgDlgBtn b : Buttons.list())
        if (b != mbHelp) results.append(ModalResultOf(b));
    // Default: OK, else Yes, else Retry; escape: Cancel, else No, else OK.
    int def = Buttons.contains(mbOK) ? mrOk : Buttons.contains(mbYes) ? mrYes
            : Buttons.contains(mbRetry) ? mrRetry : (results.isEmpty() ? mrOk : results.first());
    // Example: mbYesNo gives results {mrYes, mrNo}, default mrYes and escape mrNo;
    // mbAbortRetryIgnore gives default mrRetry and escape mrCancel.
    int esc = Buttons.contains(mbCancel) ? mrCancel : Buttons.contains(mbNo) ? mrNo
            : Buttons.contains(mbOK) ? mrOk : mrCancel;
    return ask(QStringLiteral("MessageDlg"), typeCaption(DlgType), Msg, DlgType, results, def, esc);
}

int ShowMessageBox(const QString& Text, const QString& Caption, UINT Flags)
{
    QList<int> ids;
    // The low four bits choose the button set; any value not listed shows OK alone.
    switch (Flags & 0x0F) {
    case MB_OKCANCEL: ids = {IDOK, IDCANCEL}; break;
    case MB_ABORTRETRYIGNORE: ids = {IDABORT, IDRETRY, IDIGNORE}; break;
    case MB_YESNOCANCEL: ids = {IDYES, IDNO, IDCANCEL}; break;
    case MB_YESNO: ids = {IDYES, IDNO}; break;
    case MB_RETRYCANCEL: ids = {IDRETRY, IDCANCEL}; break;
    default: ids = {IDOK}; break;
    }
    int icon = -1;
    // The next four bits choose the icon; any other value leaves icon at -1, which qtIcon shows as
    // no icon.
    switch (Flags & 0xF0) {
    case MB_ICONSTOP: icon = mtError; break;
    case MB_ICONQUESTION: icon = mtConfirmation; break;
    case MB_ICONWARNING: icon = mtWarning; break;
    case MB_ICONINFORMATION: icon = mtInformation; break;
    default: break;
    }
    // Bits 8 to 11 give the default button's index: 1 with MB_YESNO picks IDNO, and an index past
    // the list falls back to the first button.
    int defIndex = int((Flags >> 8) & 0x0F);
    int def = ids.value(defIndex, ids.first());
    // Escape is Cancel when it is offered and OK for a lone OK; otherwise, as with MB_YESNO,
    // escape falls back to the default button.
    int esc = ids.contains(IDCANCEL) ? IDCANCEL : ids.size() == 1 ? IDOK : -1;
    // The ids of the message box equal the modal results of the same buttons.
    return ask(QStringLiteral("MessageBox"), Caption.isNull() ? typeCaption(mtError) : Caption, Text,
               icon, ids, def, esc == -1 ? def : esc);
}

void ShowErrorDisplay(const QString& Text, const QString& Caption)
{
    // Always a single OK button, so a scripted run never takes an answer for it.
    ask(QStringLiteral("Error"), Caption, Text, mtError, {mrOk}, mrOk, mrOk);
}

// A plain message is captioned with the program's own word for it, not the program's name.
static void showPlainMessage(const QString& text)
{
    ask(QStringLiteral("ShowMessage"), QStringLiteral("提示"), text, -1, {mrOk}, mrOk, mrOk);
}

// ---------------------------------------------------------------- input

static bool inputDialog(const QString& kind, const QString& caption, const QString& prompt, QString& value)
{
    // Scripted: the result starts as mrCancel, so an empty queue or an answer other than mrOk
    // returns false and leaves value as it was. Only an mrOk answer writes its text into value and
    // into the log.
    if (DialogScript::Active()) {
        TShownDialog d{kind, caption, prompt, -1, {mrOk, mrCancel}, mrCancel, QString(), false, {}};
        TScriptedAnswer a;
        if (!DialogScript::Take(a)) {
            d.Unanswered = true;
        } else {
            d.Result = a.Result;
            if (a.Result == mrOk) {
                value = a.Text;
                d.Answer = a.Text;
            }
        }
        DialogScript::Record(d);
        return d.Result == mrOk;
    }
    bool ok = false;
    // The real dialog starts from the current value; Cancel leaves value untouched.
    QString s = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok) value = s;
    return ok;
}

QString InputBox(const QString& ACaption, const QString& APrompt, const QString& ADefault)
{
    QString v = ADefault;
    // Cancel gives back the default; OK gives the entered text, even an empty one.
    if (!inputDialog(QStringLiteral("InputBox"), ACaption, APrompt, v)) return ADefault;
    return v;
}

bool InputQuery(const QString& ACaption, const QString& APrompt, QString& Value)
{
    // Value is changed only when the query is accepted.
    return inputDialog(QStringLiteral("InputQuery"), ACaption, APrompt, Value);
}

// Message boxes asked so far, scripted or shown; input, file and font dialogs are not counted.
int ShownMessageCount() { return shownMessages; }

// The filter is in the '|'-separated form that QtFileFilter reads.
QString AllFilesFilter() { return QStringLiteral("所有文件 (*)|*"); }

// ---------------------------------------------------------------- message sink

void InstallDialogMessageSink()
{
    // Information, warning and error messages return true once shown; a confirmation returns
    // whether Yes was chosen. An empty caption takes the MessageDlg path with the type's caption,
    // and any other caption goes through ShowMessageBox.
    MessageSink::Set([](MsgKind kind, const QString& text, const QString& caption) -> bool {
        switch (kind) {
        case MsgKind::Information:
            if (caption.isEmpty())
                showPlainMessage(text);
            else
                ShowMessageBox(text, caption, MB_OK | MB_ICONINFORMATION);
            return true;
        case MsgKind::Warning:
            if (caption.isEmpty())
                MessageDlg(text, mtWarning, {mbOK});
            else
                ShowMessageBox(text, caption, MB_OK | MB_ICONWARNING);
            return true;
        case MsgKind::Error:
            if (caption.isEmpty())
                MessageDlg(text, mtError, {mbOK});
            else
                ShowMessageBox(text, caption, MB_OK | MB_ICONSTOP);
            return true;
        case MsgKind::Confirmation:
            if (caption.isEmpty()) return MessageDlg(text, mtConfirmation, mbYesNo) == mrYes;
            return ShowMessageBox(text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
        }
        // A kind outside the switch is taken as handled.
        return true;
    });
}

// ---------------------------------------------------------------- file dialogs

QString QtFileFilter(const QString& filter)
{
    // Example: 'Text|*.txt;*.log|All (*.*)|*.*' becomes 'Text (*.txt *.log);;All (*.*)'.
    // Descriptions and patterns come in pairs, and a last part with no pattern after it is
    // dropped.
    if (filter.isEmpty()) return QString();
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the last parentheses of the description.
        if (!desc.contains(QLatin1Char('(')) || !desc.endsWith(QLatin1Char(')')))
            desc += QStringLiteral(" (") + patterns + QLatin1Char(')');
        else
            desc = desc.left(desc.lastIndexOf(QLatin1Char('('))) + QLatin1Char('(') + patterns + QLatin1Char(')');
        out.append(desc);
    }
    return out.join(QStringLiteral(";;"));
}

// '*.*' becomes '*', so names without a dot are listed as Windows lists them; other patterns pass
// through unchanged.
QStringList WindowsFilePatterns(const QStringList& patterns)
{
    QStringList out;
    for (const QString& p : patterns)
        out << (p == QLatin1String("*.*") ? QStringLiteral("*") : p);
    return out;
}

namespace {

// The file list of a dialog takes the patterns of the chosen filter as Windows reads them; the
// filters keep their captions as given ("All files(*.*)").
void readPatternsAsWindows(QFileDialog& dlg)
{
    // Rewrites the patterns the file model holds at this moment; without a QFileSystemModel child
    // the dialog is left as it is.
    if (auto* files = dlg.findChild<QFileSystemModel*>())
        files->setNameFilters(WindowsFilePatterns(files->nameFilters()));
}

// Qt's file list writes the modification dates by the system's locale, whatever the program's,
// and names a folder's type with a text its Chinese translation lacks: the dialogs write both
// in the program's locale (Chinese once the application is initialised), the folder's type with
// the file dialog's own word for a folder.
template <class Base>
class FileListInLocaleOf : public Base {
public:
    using Base::Base;
    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(this->sourceModel());
        // Only the display text of a file model's rows is changed; other roles, and a source that
        // is not a QFileSystemModel, pass through.
        if (role != Qt::DisplayRole || !files || !index.isValid()) return Base::data(index, role);
        const QModelIndex source = this->mapToSource(index);
        // Columns 2 and 3 of QFileSystemModel are the type and the modification date.
        if (index.column() == kTypeColumn && files->isDir(source))
            return QCoreApplication::translate("QFileDialog", "Folder");
        if (index.column() == kDateColumn) return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        return Base::data(index, role);
    }

private:
    static constexpr int kTypeColumn = 2;
    static constexpr int kDateColumn = 3;
};
using FileListInLocale = FileListInLocaleOf<QIdentityProxyModel>;

// The list without the files whose names end with one of the hidden suffixes (and, given a
// folder, without the folders inside it); in the order the file list sorts itself in, as the
// plain list.
class FileListWithout : public FileListInLocaleOf<QSortFilterProxyModel> {
public:
    // nofoldersin is compared as a cleaned path; an empty one keeps every folder.
    FileListWithout(const QStringList& hidden, const QString& nofoldersin, QObject* parent)
        : FileListInLocaleOf(parent), m_hidden(hidden), m_nofoldersin(nofoldersin)
    {
    }
    // Sorting is left to the file model, so rows keep the order of the unfiltered list instead of
    // a proxy-side order.
    void sort(int column, Qt::SortOrder order) override
    {
        if (sourceModel()) sourceModel()->sort(column, order);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!files) return true;
        const QModelIndex source = files->index(row, 0, parent);
        // A folder is hidden only when its parent is nofoldersin, so the dialog shows that
        // folder's files but offers none of its subfolders.
        if (files->isDir(source))
            return m_nofoldersin.isEmpty() || QDir::cleanPath(files->filePath(parent)) != m_nofoldersin;
        const QString name = files->fileName(source);
        // Suffixes are compared case-insensitively: '.bak' hides 'A.BAK'.
        for (const QString& suffix : m_hidden)
            if (name.endsWith(suffix, Qt::CaseInsensitive)) return false;
        return true;
    }

private:
    QStringList m_hidden;
    QString m_nofoldersin;
};

} // namespace

bool TOpenDialog::Execute()
{
    const QString kind = IsSave() ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog");
    // Scripted: the answer's text becomes the file name, logged with the title, filter and hidden
    // suffixes. A save adds DefaultExt when the name has no suffix, so 'report' with 'xls' gives
    // 'report.xls'. Files then holds just that name.
    if (DialogScript::Active()) {
        TScriptedAnswer a;
        if (!DialogScript::TakeText(kind, Title, Filter, a, HiddenSuffixes)) return false;
        FileName = a.Text;
        if (IsSave() && !DefaultExt.isEmpty() && QFileInfo(FileName).suffix().isEmpty())
            FileName += QLatin1Char('.') + DefaultExt;
        Files = QStringList{FileName};
        return true;
    }
    QFileDialog dlg(QApplication::activeWindow(), Title);
    // Qt's own dialog on every desktop: its file list reads the patterns as Windows does and it
    // speaks the program's language.
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    // home is set only when the dialog must stay in InitialDir. With home or with hidden suffixes
    // the filtering proxy is used; otherwise only the locale proxy is used.
    const QString home = StayInInitialDir && !InitialDir.isEmpty() ? QDir::cleanPath(InitialDir) : QString();
    if (HiddenSuffixes.isEmpty() && home.isEmpty())
        dlg.setProxyModel(new FileListInLocale(&dlg));
    else
        dlg.setProxyModel(new FileListWithout(HiddenSuffixes, home, &dlg));
    dlg.setAcceptMode(IsSave() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    const QString qf = QtFileFilter(Filter);
    QStringList filters = qf.isEmpty() ? QStringList() : qf.split(QStringLiteral(";;"));
    if (!filters.isEmpty()) {
        dlg.setNameFilters(filters);
        // FilterIndex counts from 1; both 0 and 1 select the first filter.
        dlg.selectNameFilter(filters.value(std::max(0, FilterIndex - 1)));
        readPatternsAsWindows(dlg);
        // A filter chosen in the dialog is read the same way once the dialog has applied it.
        QObject::connect(&dlg, &QFileDialog::filterSelected, &dlg, [&dlg] { readPatternsAsWindows(dlg); });
    }
    QString dir = InitialDir;
    if (!FileName.isEmpty()) {
        QFileInfo fi(FileName);
        // With no InitialDir, an absolute FileName supplies the folder; only its name part is
        // preselected.
        if (dir.isEmpty() && fi.isAbsolute()) dir = fi.absolutePath();
        dlg.selectFile(fi.fileName());
    }
    if (!dir.isEmpty()) dlg.setDirectory(dir);
    if (!home.isEmpty()) {
        // To keep the dialog in home, the sidebar holds only home, the history is cleared, and any
        // other folder entered is left again for home.
        dlg.setSidebarUrls({QUrl::fromLocalFile(home)});
        dlg.setHistory({});
        const auto back = [&dlg, home](const QString& entered) {
            if (QDir::cleanPath(entered) != home) dlg.setDirectory(home);
        };
        // A folder typed into the name box is entered without the dialog's signal.
        QObject::connect(&dlg, &QFileDialog::directoryEntered, &dlg, back);
        if (auto* files = dlg.findChild<QFileSystemModel*>())
            QObject::connect(files, &QFileSystemModel::rootPathChanged, &dlg, back);
    }
    if (!DefaultExt.isEmpty()) dlg.setDefaultSuffix(DefaultExt);
    // For opening: multi-select allows several existing files, ofFileMustExist allows one existing
    // file, and otherwise any name is accepted.
    if (!IsSave())
        dlg.setFileMode((Options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                        : (Options & ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Overwriting is confirmed only with ofOverwritePrompt.
    if (!(Options & ofOverwritePrompt)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    Files = dlg.selectedFiles();
    FileName = Files.first();
    // A selected filter not found in the list (indexOf gives -1) is reported as 1.
    FilterIndex = std::max(1, int(filters.indexOf(dlg.selectedNameFilter())) + 1);
    return true;
}

bool TFontDialog::Execute()
{
    // Scripted: the current font name is logged as the text. An empty answer text keeps the name,
    // and a size of 0 or less keeps the size.
    if (DialogScript::Active()) {
        TScriptedAnswer a;
        if (!DialogScript::TakeText(QStringLiteral("FontDialog"), QString(), Font.Name(), a)) return false;
        if (!a.Text.isEmpty()) Font.SetName(a.Text);
        if (a.Number > 0) Font.SetSize(a.Number);
        return true;
    }
    bool ok = false;
    QFont f = QFontDialog::getFont(&ok, Font.toQFont(), QApplication::activeWindow());
    if (!ok) return false;
    // A QFont carries no colour, so the old colour is read first and set back after the chosen
    // font is assigned.
    TColor color = Font.Color();
    Font.AssignQFont(f);
    Font.SetColor(color);
    return true;
}

// ---------------------------------------------------------------- script

void DialogScript::Start()
{
    // Starting drops the queued answers, the log and the unanswered count left from an earlier
    // run.
    ScriptState& s = script();
    s = ScriptState();
    s.active = true;
    InstallDialogMessageSink();
}

void DialogScript::Stop()
{
    // Stopping clears the log too, and Active then returns false.
    ScriptState& s = script();
    s = ScriptState();
}

bool DialogScript::Active() { return script().active; }

void DialogScript::Push(const TScriptedAnswer& a) { script().answers.push_back(a); }

void DialogScript::Answer(TModalResult r)
{
    TScriptedAnswer a;
    a.Result = r;
    Push(a);
}

void DialogScript::AnswerText(const QString& text, TModalResult r)
{
    TScriptedAnswer a;
    a.Result = r;
    a.Text = text;
    Push(a);
}

void DialogScript::AnswerFont(const QString& name, int size)
{
    TScriptedAnswer a;
    a.Result = mrOk;
    a.Text = name;
    a.Number = size;
    Push(a);
}

void DialogScript::AnswerForm(std::function<TModalResult(TForm&)> actor)
{
    TScriptedAnswer a;
    a.Actor = std::move(actor);
    Push(a);
}

const QList<TShownDialog>& DialogScript::Log() { return script().log; }

QStringList DialogScript::Texts()
{
    QStringList out;
    for (const auto& d : script().log) out.append(d.Text);
    return out;
}

void DialogScript::ClearLog() { script().log.clear(); }

int DialogScript::PendingAnswers() { return int(script().answers.size()); }

int DialogScript::Unanswered() { return script().unanswered; }

bool DialogScript::TakeText(const QString& kind, const QString& caption, const QString& text, TScriptedAnswer& out,
                            const QStringList& hidden)
{
    // The entry starts with result mrCancel, so an empty queue logs the dialog as unanswered and
    // returns false.
    TShownDialog d{kind, caption, text, -1, {mrOk, mrCancel}, mrCancel, QString(), false, hidden};
    if (!Take(out)) {
        d.Unanswered = true;
    } else {
        d.Result = out.Result;
        d.Answer = out.Text;
    }
    Record(d);
    return d.Result == mrOk;
}

bool DialogScript::Take(TScriptedAnswer& out)
{
    ScriptState& s = script();
    // An empty queue counts one unanswered dialog.
    if (s.answers.empty()) {
        ++s.unanswered;
        return false;
    }
    out = std::move(s.answers.front());
    s.answers.pop_front();
    return true;
}

// Returns the log index of the new entry, the index that SetResult takes.
int DialogScript::Record(const TShownDialog& d)
{
    script().log.append(d);
    return int(script().log.size()) - 1;
}

void DialogScript::SetResult(int index, int result, bool unanswered)
{
    auto& log = script().log;
    // An index outside the log is ignored.
    if (index < 0 || index >= log.size()) return;
    log[index].Result = result;
    log[index].Unanswered = unanswered;
}
