/*
 * Creates, backs up, restores and deletes account sets, the databases listed in the materialdblist
 * table of the master database. Creation checks the input, makes sure that registry table exists,
 * refuses a name already registered, restores the template under the new name and only then
 * inserts the registry row. Backup and restore share one dialog that takes a bare file name,
 * resolves it inside the backdata folder and hands it to rmtDM; a successful restore restarts the
 * session. Deletion is for the administrator only: it drops a registered database other than the
 * logged-in one, then removes its registry row. Failures end in message boxes, while EAbort is
 * rethrown to the caller.
 */
#include "AccountSetForm.h"
#include "SessionContext.h"

#include "data/DM.h"
#include "data/DataProcess.h"
#include "data/Executesql.h"
#include "data/frmconst.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/sqlite/BackupRows.h"
#include "platform/db/sqlite/Leftovers.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/MessageSink.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Program.h"
#include "platform/gui/FontScale.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// Joins a message's own text to the exception text or database reason appended after it in the
// dialogs below.
const QString LineBreak = QStringLiteral("\n\r");

// Runs an action of a dialog: its exception is shown with the dialog's prefix; the result is
// false then.
template <class F>
bool reported(const QString& prefix, TMsgDlgType type, F&& action)
{
    // Whatever the action returns is passed on unchanged; only a thrown exception turns into
    // false.
    try {
        return action();
    } catch (const EAbort&) {
        // An abort is not reported as a failure: it passes up to the caller with no message.
        throw;
    } catch (const std::exception&) {
        MessageDlg(prefix + LineBreak + ClerkErrorText(std::current_exception()), type, {mbOK});
        return false;
    }
}

// A failure's text followed by the database's own message, when the statement left one.
QString withreason(const QString& text)
{
    // Example: text "A" with reason "B" gives "A", LineBreak, "B"; an empty reason gives "A"
    // alone.
    const QString& reason = lastexecsqlerror();
    return reason.isEmpty() ? text : text + LineBreak + reason;
}

// The edit belongs to parent, carries the given object name and becomes a captioned row of the
// form.
QLineEdit* labelledEdit(QFormLayout* form, QWidget* parent, const QString& caption, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    form->addRow(caption, e);
    return e;
}

} // namespace

bool isvalidaccountsetname(const QString& name)
{
    // The pattern is compiled once. One letter plus at most 49 more makes the 50-character limit:
    // "a1" and "A_b" match, while "1a", "_x" and "" do not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_]{0,49}$"));
    return re.match(name).hasMatch();
}

bool isbarefilename(const QString& name)
{
    // Rejects both kinds of separator and a drive colon, as well as "." and "..". For example,
    // "acc.bak" passes, while "..\\acc.bak" and "c:acc.bak" are refused.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1Char(':')) && name != QLatin1String(".") && name != QLatin1String("..");
}

QString registeredaccountset(const QString& name)
{
    TClientDataSet list;
    list.SetData(rmtDM->gettabledata(QStringLiteral("master..materialdblist"), QStringLiteral("fid"),
                                     QStringLiteral("fid>0"), 10));
    // Each registered name is trimmed and compared ignoring case. The registry's own spelling is
    // returned, so typing "ACC1" gives back "acc1" when that is how it was stored.
    for (list.First(); !list.Eof(); list.Next()) {
        const QString db = list.FieldByName(QStringLiteral("dbname"))->AsString().trimmed();
        if (db.compare(name, Qt::CaseInsensitive) == 0)
            return db;
    }
    // An empty result means no registered database has that name, and callers treat it that way.
    return QString();
}

// ---------------------------------------------------------------- creation

TfrmCreateDB::TfrmCreateDB(QWidget* AOwner) : TfrmNormalForm(AOwner)
{
    SetCaption(QStringLiteral("创建新帐套"));
    resize(Scaled(QSize(460, 320)));
    // The group box and the reminder go into panel3 of the base form; the stretch keeps them at
    // the top.
    auto* box = new QVBoxLayout(panel3);
    GroupBox1 = new QGroupBox(QStringLiteral("帐套信息"), panel3);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* form = new QFormLayout(GroupBox1);
    Edit4 = labelledEdit(form, GroupBox1, QStringLiteral("公司名称"), "Edit4");
    Edit5 = labelledEdit(form, GroupBox1, QStringLiteral("数据库名"), "Edit5");
    form->addRow(QString(), new QLabel(QStringLiteral("（推荐为英文字母）"), GroupBox1));
    Edit6 = labelledEdit(form, GroupBox1, QStringLiteral("帐套说明"), "Edit6");
    // Each of the three edits gets the form's highlight behaviour.
    for (QLineEdit* e : {Edit4, Edit5, Edit6})
        BindHighlight(e);
    box->addWidget(GroupBox1);
    auto* reminder = new QLabel(QStringLiteral("提醒：每个新帐套都带有一个默认的帐套管理员，用户名和密码已预先设定。"
                                               "下次请以这位管理员登录；管理员可以修改用户名和密码，并添加其他用户。"),
                                panel3);
    reminder->setWordWrap(true);
    box->addWidget(reminder);
    box->addStretch(1);
    // The base form's Button1 runs the creation.
    Button1->OnClick = [this](QObject* s) { Button1Click(s); };
}

bool TfrmCreateDB::checkinput(const QString& company, const QString& name, const QString& remark)
{
    // The checks stop at the first failure, and each failure shows its own message.
    if (company.isEmpty()) {
        MessageDlg(QStringLiteral("公司名称没有输入！"), mtError, {mbOK});
        return false;
    }
    // The registry's columns hold 50 and 100 characters; a longer text is refused before the
    // template is restored, so no database is left without its registry row.
    if (company.length() > 50) {
        MessageDlg(QStringLiteral("公司名称最多50个字符！"), mtError, {mbOK});
        return false;
    }
    if (remark.length() > 100) {
        MessageDlg(QStringLiteral("帐套说明最多100个字符！"), mtError, {mbOK});
        return false;
    }
    if (name.isEmpty()) {
        MessageDlg(QStringLiteral("帐套名称没有输入！"), mtError, {mbOK});
        return false;
    }
    // "as" fits the name pattern, so it needs its own check.
    if (name.compare(QLatin1String("as"), Qt::CaseInsensitive) == 0) {
        MessageDlg(QStringLiteral("帐套名称不能为“as”！"), mtError, {mbOK});
        return false;
    }
    if (!isvalidaccountsetname(name)) {
        MessageDlg(QStringLiteral("帐套名称只能以英文字母开头，由英文字母、数字和下划线组成，最多50个字符！"), mtError, {mbOK});
        return false;
    }
    // Creation needs the connection settings file in the log subfolder. The message builds its
    // path from ProgramDir with "\\Log\\".
    if (!QFile::exists(getappsubdir(QStringLiteral("log")) + QStringLiteral("adolinksetting.ini"))) {
        MessageDlg(QStringLiteral("\"") + QDir::toNativeSeparators(ProgramDir()) + QStringLiteral("\\Log\\adolinksetting.ini\"")
                       + QStringLiteral("文件不存在，先进行连接设置！"),
                   mtError, {mbOK});
        return false;
    }
    return true;
}

// True when the registry table already exists or has just been created; false when switching to
// master fails.
bool TfrmCreateDB::createregistry()
{
    // The registry lives in master, whatever account set is logged in.
    if (!rmtDM->execsql(QStringLiteral(" Use Master ")))
        return false;
    // A positive count means sysobjects already lists the table, so nothing is created.
    if (rmtDM->getrecordcount(QStringLiteral("select * from dbo.sysobjects where id = object_id(N'[dbo].[materialdblist]')")) > 0)
        return true;
    // The column widths, 50 for accname and dbname and 100 for remark, are the limits that
    // checkinput enforces.
    return rmtDM->execsql(QStringLiteral(" Use Master ") + QStringLiteral("CREATE TABLE [dbo].[materialdblist] (")
                          + QStringLiteral("[fid] [int] IDENTITY (1, 1) NOT NULL ,")
                          + QStringLiteral("[accname] [varchar] (50) COLLATE Chinese_PRC_CI_AS NOT NULL ,")
                          + QStringLiteral("[dbname] [varchar] (50) COLLATE Chinese_PRC_CI_AS NULL ,")
                          + QStringLiteral("[remark] [varchar] (100) COLLATE Chinese_PRC_CI_AS NULL ")
                          + QStringLiteral(") ON [PRIMARY]"));
}

// The steps run in this order: checks, registry, duplicate test, template restore, registry row.
// Through && each step runs only when every earlier one succeeded.
void TfrmCreateDB::Button1Click(QObject* Sender)
{
    TBusyCursor busy;
    const QString company = Edit4->text().trimmed();
    const QString name = Edit5->text().trimmed();
    const QString remark = Edit6->text().trimmed();
    bool ok = false;
    try {
        ok = checkinput(company, name, remark) && createregistry();
        // The duplicate test comes before restoretemplate, so a name that is already registered
        // never reaches it.
        if (ok && !registeredaccountset(name).isEmpty()) {
            MessageDlg(QStringLiteral("帐套数据库“") + name + QStringLiteral("”已经存在，请换一个数据库名！"), mtError, {mbOK});
            ok = false;
        }
        // The registry row is written only after the restore succeeded, and the three values are
        // bound as statement parameters.
        ok = ok && rmtDM->restoretemplate(name)
             && rmtDM->execsql(DbStatement(QStringLiteral(" insert into Master..materialdblist(accname,dbname,remark) values(?,?,?)"),
                                                 {sqlvalue(Variant(company)), sqlvalue(Variant(name)), sqlvalue(Variant(remark))}));
    } catch (const EAbort&) {
        // mrNone keeps the dialog open on every failure path.
        SetModalResult(mrNone);
        throw;
    } catch (const std::exception&) {
        SetModalResult(mrNone);
        MessageDlg(QStringLiteral("创建新帐套失失败！") + LineBreak + ClerkErrorText(std::current_exception()), mtError, {mbOK});
        return;
    }
    // Only the failure paths reset the modal result; success leaves it as it was.
    if (ok) {
        MessageDlg(QStringLiteral("新套帐创建成功！"), mtInformation, {mbOK});
        return;
    }
    SetModalResult(mrNone);
    MessageDlg(QStringLiteral("创建新帐套失败！"), mtError, {mbOK});
}

// ---------------------------------------------------------------- backup and restore

TfrmDBFileDialog::TfrmDBFileDialog(QWidget* AOwner, const QString& caption, const QString& group,
                                   const QString& dbcaption, const QString& filecaption)
    : TfrmNormalForm(AOwner)
{
    // The caption, group title and label captions are passed in by the subclass, which is how
    // backup and restore differ.
    SetCaption(caption);
    resize(Scaled(QSize(460, 260)));
    auto* box = new QVBoxLayout(panel3);
    GroupBox1 = new QGroupBox(group, panel3);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* form = new QFormLayout(GroupBox1);
    Label2 = new QLabel(GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label6 = new QLabel(GroupBox1);
    Label6->setObjectName(QStringLiteral("Label6"));
    form->addRow(dbcaption, Label2);
    form->addRow(QStringLiteral("帐套名："), Label6);
    auto* row = new QHBoxLayout;
    Edit4 = new QLineEdit(GroupBox1);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    BrowseButton = new QPushButton(QStringLiteral("..."), GroupBox1);
    BrowseButton->setObjectName(QStringLiteral("BrowseButton"));
    BrowseButton->setFixedWidth(Scaled(28));
    // With autoDefault off, the browse button does not become the dialog's default button when it
    // takes focus.
    BrowseButton->setAutoDefault(false);
    row->addWidget(Edit4, 1);
    row->addWidget(BrowseButton);
    form->addRow(filecaption, row);
    box->addWidget(GroupBox1);
    box->addStretch(1);
    // Browse runs through Application->Guarded like the form's other handlers.
    connect(BrowseButton, &QPushButton::clicked, this, Application->Guarded([this] { BrowseClick(BrowseButton); }));
}

void TfrmDBFileDialog::FormShow(QObject* Sender)
{
    TfrmNormalForm::FormShow(Sender);
    // dbname and accname are shown again every time the dialog opens.
    Label2->setText(dbname);
    Label6->setText(accname);
    // Clears any name typed in an earlier showing.
    Edit4->clear();
}

void TfrmDBFileDialog::BrowseClick(QObject* Sender)
{
    TOpenDialog dialog;
    dialog.Title = QStringLiteral("选择备份文件");
    dialog.InitialDir = getappsubdir(QStringLiteral("backdata"));
    dialog.StayInInitialDir = true;
    dialog.Filter = AllFilesFilter();
    // A backup still being written (or left by one that never finished) is no backup to restore,
    // nor are the files SQLite keeps beside it while it is written.
    dialog.HiddenSuffixes = {sqlitedb::UnfinishedBackupSuffix()};
    // Each of SQLite's side-file suffixes, appended to the unfinished-backup suffix, is hidden as
    // well.
    for (const QString& side : sqlitedb::SideFileSuffixes()) dialog.HiddenSuffixes << sqlitedb::UnfinishedBackupSuffix() + side;
    if (!dialog.Execute())
        return;
    // Backups are written to and read from the backup folder only: a file elsewhere is not taken
    // for the file of the same name there.
    const QFileInfo chosen(dialog.FileName);
    // Only an absolute path is compared with the backup folder, as QDir values.
    if (chosen.isAbsolute() && QDir(chosen.absolutePath()) != QDir(dialog.InitialDir)) {
        MessageDlg(QStringLiteral("备份文件都在 backdata 文件夹（%1）里，请选这个文件夹里的文件！")
                       .arg(QDir::toNativeSeparators(QDir::cleanPath(dialog.InitialDir))),
                   mtWarning, {mbOK});
        return;
    }
    // Only the file name is kept, and backuppath rebuilds the full path inside backdata.
    Edit4->setText(chosen.fileName());
}

// Example: "acc.bak" becomes getappsubdir("backdata") followed by "acc.bak". An empty name shows
// emptytext, and a name with any folder part is refused.
QString TfrmDBFileDialog::backuppath(const QString& emptytext)
{
    const QString file = Edit4->text().trimmed();
    if (file.isEmpty()) {
        MessageDlg(emptytext, mtWarning, {mbOK});
        return QString();
    }
    if (!isbarefilename(file)) {
        MessageDlg(QStringLiteral("只能输入文件名，不能带文件夹：备份文件都在 backdata 文件夹里！"), mtWarning, {mbOK});
        return QString();
    }
    return getappsubdir(QStringLiteral("backdata")) + file;
}

TfrmDBBackup::TfrmDBBackup(QWidget* AOwner)
    : TfrmDBFileDialog(AOwner, QStringLiteral("备份帐套"), QStringLiteral("备份帐套信息"), QStringLiteral("数据库名："),
                       QStringLiteral("备份到文件："))
{
    BindHighlight(Edit4);
    Button1->OnClick = [this](QObject* s) { Button1Click(s); };
}

void TfrmDBBackup::Button1Click(QObject* Sender)
{
    // Set first so every early return keeps the dialog open; only a successful backup sets mrOk.
    SetModalResult(mrNone);
    // A backup needs a logged-in account set.
    if (!dbconnected) {
        MessageDlg(QStringLiteral("登陆吧，第几次啦！"), mtWarning, {mbOK});
        return;
    }
    const QString path = backuppath(QStringLiteral("把备份文件名输入了再说！"));
    if (path.isEmpty())
        return;
    TBusyCursor busy;
    // When the action throws, reported shows the exception and returns false, and the general
    // failure message below follows it.
    const bool ok = reported(QStringLiteral("帐套备份失败！"), mtWarning, [&] {
        return rmtDM->backupaccountset(dbname.trimmed(), path);
    });
    if (ok) {
        MessageDlg(QStringLiteral("备份成功，心里踏实了") + QStringLiteral("\n备份文件：")
                       + QDir::toNativeSeparators(path),
                   mtInformation, {mbOK});
        SetModalResult(mrOk);
    } else {
        MessageDlg(QStringLiteral("出了点差错，备份失败！"), mtWarning, {mbOK});
    }
}

TfrmDBRestore::TfrmDBRestore(QWidget* AOwner)
    : TfrmDBFileDialog(AOwner, QStringLiteral("还原帐套"), QStringLiteral("还原帐套信息"), QStringLiteral("帐套数据库名："),
                       QStringLiteral("还原备份文件"))
{
    Button1->OnClick = [this](QObject* s) { Button1Click(s); };
}

void TfrmDBRestore::Button1Click(QObject* Sender)
{
    // As with backup, only success changes the modal result.
    SetModalResult(mrNone);
    // An empty name gets the same text as a missing file.
    const QString path = backuppath(QStringLiteral("还原文件不存在！,帐套还原没法进行！"));
    if (path.isEmpty())
        return;
    // The file must already exist in backdata before the busy cursor appears and the restore
    // starts.
    if (!QFile::exists(path)) {
        MessageDlg(QStringLiteral("还原文件不存在！,帐套还原没法进行！"), mtError, {mbOK});
        return;
    }
    TBusyCursor busy;
    const QString db = dbname.trimmed();
    const bool ok = reported(QStringLiteral("帐套还原失败! "), mtError, [&] {
        return rmtDM->restoreaccountset(db, path);
    });
    if (ok) {
        MessageDlg(QStringLiteral("帐套还原成功！"), mtInformation, {mbOK});
        SetModalResult(mrOk);
        // The restore replaced the set the session works on: its settings are those of the backup.
        restartsession();
    } else {
        // The database's own message, if the last statement left one, is appended.
        MessageDlg(withreason(QStringLiteral("帐套还原失败！")), mtError, {mbOK});
    }
}

// ---------------------------------------------------------------- deletion

void deleteaccountset()
{
    // Only the administrator may delete an account set.
    if (!userisadmin) {
        ShowMessage(QStringLiteral("你是帐套管理员吗?只有那位帅哥才有这个权限？"));
        return;
    }
    // Asks for a confirmation first, then for the name typed again.
    if (MessageDlg(QStringLiteral("你真的要删除帐套吗？"), mtWarning, mbYesNo) != mrYes)
        return;
    const QString typed = InputBox(QStringLiteral("删除帐套"), QStringLiteral("输入要删除帐套数据库名："), QString()).trimmed();
    // An empty or cancelled input ends here with nothing changed.
    if (typed.isEmpty())
        return;
    TBusyCursor busy;
    try {
        // The logged-in account set is compared ignoring case and is never dropped.
        if (typed.compare(dbname.trimmed(), Qt::CaseInsensitive) == 0) {
            MessageDlg(QStringLiteral("不能删除已经登陆的帐套！"), mtWarning, {mbOK});
            return;
        }
        // The typed name is resolved against the registry, and the registry's spelling is the one
        // that gets dropped and unregistered.
        const QString name = registeredaccountset(typed);
        // A registered name must also pass TrmtDM::isvaliddbname before it goes into the
        // statement.
        if (name.isEmpty() || !TrmtDM::isvaliddbname(name)) {
            MessageDlg(QStringLiteral("没有登记名为“") + typed + QStringLiteral("”的帐套数据库，请输入帐套列表里的数据库名！"),
                       mtWarning, {mbOK});
            return;
        }
        // The three statements run in order and stop at the first failure, so the registry row is
        // deleted only after the drop succeeded.
        const bool ok = rmtDM->execsql(QStringLiteral(" Use Master "))
                        && rmtDM->execsql(QStringLiteral(" drop database ") + name + QStringLiteral(" select 1"))
                        && rmtDM->execsql(DbStatement(QStringLiteral("Delete from Master..materialdblist where dbname=?"), {sqlvalue(Variant(name))}));
        if (ok)
            MessageDlg(QStringLiteral("数据库***") + name + QStringLiteral("***总算把干掉了，呵呵！"), mtWarning, {mbOK});
        else
            MessageDlg(QStringLiteral("帐套数据库***") + name + QStringLiteral("***没有删除成功！"), mtError, {mbOK});
    } catch (const EAbort&) {
        // An abort passes up without a message; any other exception is shown below.
        throw;
    } catch (const std::exception&) {
        MessageDlg(QStringLiteral("唉，没有按你的意思做，真没办法，原因是：") + LineBreak + ClerkErrorText(std::current_exception()),
                   mtError, {mbOK});
    }
}
