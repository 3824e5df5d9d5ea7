/*
 * Builds and runs the settings dialog of the logged-in account set on three tabs: parameters,
 * bill-number categories beside a material-category tree, and currencies. FormShow copies the
 * session globals into the controls. Once a close has written a period above 0, it locks the start
 * date and both layout choices. Button1Click first checks the currency list, then writes each
 * changed setting on its own, changing its session global only after that write succeeds. It then
 * saves the currency and category rows, rebuilds the bill-number pool after a category save,
 * writes the templates to the ini, and keeps the dialog open listing whatever failed.
 */
#include "SysSetForm.h"

#include "data/DM.h"
#include "data/DataProcess.h"
#include "data/frmconst.h"
#include "data/rsnodeprocess.h"
#include "grid/control/DBGridGxColumns.h"
#include "platform/db/EngineMessages.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FontScale.h"
#include "platform/gui/RadioGroup.h"
#include "platform/gui/TreeView.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFile.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QGroupBox* group(QWidget* parent, const QString& caption)
{
    auto* g = new QGroupBox(caption, parent);
    new QFormLayout(g);
    return g;
}

QFormLayout* formOf(QGroupBox* g)
{
    // Valid only for boxes made by group, whose layout is always a QFormLayout; the static_cast
    // depends on that.
    return static_cast<QFormLayout*>(g->layout());
}

QSpinBox* spin(QWidget* parent, const char* name)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    // Decimals range from 1 to 4. QSpinBox clamps a stored value outside that range when FormShow
    // sets it, and Button1Click then sees a change and writes the clamped value.
    s->setRange(1, 4);
    return s;
}

// An editing grid over a data source with the given columns.
TDBGridGx* editgrid(QWidget* parent, const char* name, TDataSource* source, std::initializer_list<TGridColumnDef> columns)
{
    auto* grid = new TDBGridGx(parent);
    grid->setObjectName(QString::fromLatin1(name));
    AddGridColumns(grid, columns);
    grid->SetDataSource(source);
    return grid;
}

} // namespace

int Tfrmsystemset::imbilllayout(int value)
{
    // Maps the stored imbilltype onto RadioGroup1's index. For example, a stored 2 shows as 0, and
    // Button1Click compares the choice against this mapped value, so choosing 0 writes nothing.
    return value == 1 ? 1 : 0;
}

Tfrmsystemset::Tfrmsystemset(QWidget* AOwner) : TfrmBaseform(AOwner), dsbilltype(&cdsbilltype), dscurrency(&cdscurrency)
{
    SetCaption(QStringLiteral("系统参数设置"));
    resize(Scaled(QSize(680, 490)));
    Button2->SetCaption(QStringLiteral("放弃"));
    auto* outer = new QVBoxLayout(panel3);
    outer->setContentsMargins(4, 4, 4, 4);
    PageControl1 = new QTabWidget(panel3);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    outer->addWidget(PageControl1);

    // ---- 系统参数
    TabSheet1 = new QWidget(PageControl1);
    auto* grid = new QGridLayout(TabSheet1);
    QGroupBox* dots = group(TabSheet1, QStringLiteral("票据小数位数"));
    SpinEdit1 = spin(dots, "SpinEdit1");
    SpinEdit2 = spin(dots, "SpinEdit2");
    formOf(dots)->addRow(QStringLiteral("单价小数点位数"), SpinEdit1);
    formOf(dots)->addRow(QStringLiteral("复价小数点位数"), SpinEdit2);
    QGroupBox* start = group(TabSheet1, QStringLiteral("初始票据日期设置"));
    DateTimePicker1 = new TDateTimePicker(start);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    ComboBox1 = new QComboBox(start);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Index m-1 holds month m, so FormShow selects index monthid-1 and Button1Click stores the
    // index plus 1.
    for (int m = 1; m <= 12; ++m)
        ComboBox1->addItem(QString::number(m));
    formOf(start)->addRow(QStringLiteral("系统启用初始日期"), DateTimePicker1);
    formOf(start)->addRow(QStringLiteral("本期票据月份"), ComboBox1);
    QGroupBox* print = group(TabSheet1, QStringLiteral("票据打印样式"));
    // Creates the edit and its browse button inside the print box and hands them back through the
    // reference parameters, so the members are set before the connects below use them.
    auto fileRow = [&](const char* editName, const char* buttonName, QLineEdit*& edit, QPushButton*& button) {
        auto* row = new QHBoxLayout;
        edit = new QLineEdit(print);
        edit->setObjectName(QString::fromLatin1(editName));
        button = new QPushButton(QStringLiteral("..."), print);
        button->setObjectName(QString::fromLatin1(buttonName));
        button->setFixedWidth(Scaled(28));
        // Keeps the browse button from becoming the dialog's default button when it has focus, so
        // Enter does not open the file dialog.
        button->setAutoDefault(false);
        row->addWidget(edit, 1);
        row->addWidget(button);
        return row;
    };
    formOf(print)->addRow(QStringLiteral("入库单打印样式"), fileRow("Edit2", "Button3", Edit2, Button3));
    formOf(print)->addRow(QStringLiteral("出库单打印样式"), fileRow("Edit3", "Button4", Edit3, Button4));
    QGroupBox* account = group(TabSheet1, QStringLiteral("帐套信息"));
    Edit1 = new QLineEdit(account);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit4 = new QLineEdit(account);
    Edit4->setObjectName(QStringLiteral("Edit4"));
    formOf(account)->addRow(QStringLiteral("公司名称"), Edit1);
    formOf(account)->addRow(QStringLiteral("帐套说明"), Edit4);
    RadioGroup2 = new TRadioGroup(QStringLiteral("系统用于"), TabSheet1);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    // Index 0 is domestic and 1 overseas: FormShow, Button1Click and currencyfault cast between
    // this index and TSystype directly.
    RadioGroup2->SetItems({QStringLiteral("国内工程项目使用 "), QStringLiteral("海外工程项目使用")});
    RadioGroup1 = new TRadioGroup(QStringLiteral("国内工程项目用入库单样式"), TabSheet1);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    // Index 1 is the raw-material layout, the one stored imbilltype value that imbilllayout maps
    // to 1.
    RadioGroup1->SetItems({QStringLiteral("成品型入库单"), QStringLiteral("原材料入库单")});
    grid->addWidget(dots, 0, 0);
    grid->addWidget(start, 0, 1);
    grid->addWidget(print, 1, 0);
    grid->addWidget(account, 1, 1);
    grid->addWidget(RadioGroup2, 2, 0);
    grid->addWidget(RadioGroup1, 2, 1);
    grid->setRowStretch(3, 1);
    PageControl1->addTab(TabSheet1, QStringLiteral("系统参数"));

    // ---- 票据编号分类设置
    TabSheet2 = new QWidget(PageControl1);
    auto* split = new QHBoxLayout(TabSheet2);
    TreeView1 = new TTreeView(TabSheet2);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->SetReadOnly(true);
    DBGridGx2 = editgrid(TabSheet2, "DBGridGx2", &dsbilltype,
                         {{"typename", "编号分类", 117}, {"ibnum", "入库起始编号", 89}, {"ebnum", "出库起始编号", 91}});
    // The category is the tree node's name; only the start numbers are typed.
    DBGridGx2->Columns()->GetColumn(0)->SetReadOnly(true);
    DBGridGx2->OnDblClick = [this](QObject* s) { DBGridGx2DblClick(s); };
    split->addWidget(TreeView1, 2);
    split->addWidget(DBGridGx2, 3);
    PageControl1->addTab(TabSheet2, QStringLiteral("票据编号分类设置"));

    // ---- 汇率设置
    TabSheet3 = new QWidget(PageControl1);
    DBGridGx1 = editgrid(TabSheet3, "DBGridGx1", &dscurrency,
                         {{"cryname", "币种名", 100}, {"tobalance", "1美元折本币种数", 112}, {"isbalance", "是否为结算货种", 114},
                          {"visibled", "是否显示", 99}});
    (new QVBoxLayout(TabSheet3))->addWidget(DBGridGx1);
    PageControl1->addTab(TabSheet3, QStringLiteral("汇率设置"));

    RadioGroup2->OnClick = [this](QObject* s) { RadioGroup2Click(s); };
    // Both groups share one handler, which reads only RadioGroup2; a click on RadioGroup1 just
    // reapplies the current state.
    RadioGroup1->OnClick = [this](QObject* s) { RadioGroup2Click(s); };
    connect(Button3, &QPushButton::clicked, this, Application->Guarded([this] { Button3Click(Button3); }));
    connect(Button4, &QPushButton::clicked, this, Application->Guarded([this] { Button4Click(Button4); }));
    TreeView1->OnDblClick = [this](QObject* s) { TreeView1DblClick(s); };
    Button1->OnClick = [this](QObject* s) { Button1Click(s); };

    // Creation: the category tree model and the three lists.
    frsnodes = std::make_unique<TRSNodes>(TreeView1, QStringLiteral("breedlist"));
    TreeView1->OnChange = [this](QObject* s, TTreeNode* n) { frsnodes->onTreeViewChange(s, n); };
    // A new currency shows what its row will be stored with: no settlement currency, shown.
    cdscurrency.OnNewRecord = [](TDataSet* ds) {
        ds->FieldByName(QStringLiteral("isbalance"))->SetAsBoolean(false);
        ds->FieldByName(QStringLiteral("visibled"))->SetAsBoolean(true);
    };
    cdscurrency.SetData(rmtDM->gettabledata(QStringLiteral("currencyset"), QStringLiteral("fid"), QStringLiteral("1=1"), 20));
    cdsbilltype.SetData(rmtDM->gettabledata(QStringLiteral("billtype"), QStringLiteral("fid"), QStringLiteral("1=1"), 20));
    // FormShow treats the last of these period rows as the open period.
    ClientDataSet1.SetData(rmtDM->gettabledata(QStringLiteral("currentpid"), QStringLiteral("periodid"),
                                               QStringLiteral("periodid>=0"), 20));
}

Tfrmsystemset::~Tfrmsystemset()
{
    // Members are destroyed before the QWidget base deletes the child grids, so each grid is
    // detached here while its source still exists.
    DBGridGx2->SetDataSource(nullptr);
    DBGridGx1->SetDataSource(nullptr);
}

void Tfrmsystemset::FormShow(QObject* Sender)
{
    TfrmBaseform::FormShow(Sender);
    SpinEdit1->setValue(spricedots);
    SpinEdit2->setValue(dpricedots);
    // monthid 1 to 12 selects items 0 to 11.
    ComboBox1->setCurrentIndex(monthid - 1);
    Edit2->setText(imbillprintfile);
    Edit3->setText(exbillprintfile);
    Edit1->setText(accname);
    Edit4->setText(accremark);
    RadioGroup2->SetItemIndex(int(systype));
    RadioGroup1->SetItemIndex(imbilllayout(imbilltype));
    frsnodes->showrschildren(frsnodes->showboot());

    // The rows of the open period: one a close wrote (its start is then fixed), or before the
    // first close period 0's, with the start the clerk chose here.
    ClientDataSet1.Last();
    // The last row's periodid decides the lock: rows 0, 1 and 2 give 2, so the start locks, while
    // a lone row 0 leaves it editable.
    m_startlocked = ClientDataSet1.Active() && !ClientDataSet1.IsEmpty()
                    && ClientDataSet1.FieldByName(QStringLiteral("periodid"))->AsInteger() != 0;
    ClientDataSet1.First();
    if (m_startlocked) {
        // When locked, the picker shows the start recorded on period 1's row; without that row the
        // picker is left as it was.
        if (ClientDataSet1.Locate(QStringLiteral("periodid"), Variant(1)))
            DateTimePicker1->setDateTime(ToQDateTime(ClientDataSet1.FieldByName(QStringLiteral("crtdate"))->AsDateTime()));
        ClientDataSet1.First();
        DateTimePicker1->setEnabled(false);
        RadioGroup2->setEnabled(false);
        RadioGroup1->setEnabled(false);
    } else if (ClientDataSet1.Active() && !ClientDataSet1.IsEmpty()
               && !ClientDataSet1.FieldByName(QStringLiteral("crtdate"))->IsNull()) {
        // Before the first close, the first row belongs to period 0, and its crtdate, when set, is
        // the start chosen earlier.
        DateTimePicker1->setDateTime(ToQDateTime(ClientDataSet1.FieldByName(QStringLiteral("crtdate"))->AsDateTime()));
    } else {
        // With no period row or no date yet, today's date is offered.
        DateTimePicker1->setDateTime(QDateTime::currentDateTime());
    }
    // Button1Click writes the start only when the picker differs from this value.
    m_startshown = DateTimePicker1->dateTime();
    // Tab 2 holds the currencies, which are shown only for an overseas set.
    PageControl1->setTabVisible(2, systype == TSystype::overseas);
    RadioGroup1->setEnabled(!m_startlocked && RadioGroup2->ItemIndex() == 0);
}

void Tfrmsystemset::RadioGroup2Click(QObject* Sender)
{
    const bool overseas = RadioGroup2->ItemIndex() != 0;
    // While locked, RadioGroup1 stays disabled whatever RadioGroup2 shows.
    if (!m_startlocked)
        RadioGroup1->setEnabled(!overseas);
    PageControl1->setTabVisible(2, overseas);
}

void Tfrmsystemset::browse(QLineEdit* edit, const QString& title)
{
    TOpenDialog dialog;
    dialog.Title = title;
    dialog.InitialDir = getappsubdir(QStringLiteral("dpxprt"));
    dialog.Filter = QStringLiteral("票据打印样式(*.prt)|*.prt|") + AllFilesFilter();
    dialog.FilterIndex = 0;
    if (dialog.Execute())
        edit->setText(QFileInfo(dialog.FileName).fileName());
}

void Tfrmsystemset::Button3Click(QObject* Sender)
{
    browse(Edit2, QStringLiteral("选择入库单打印样式"));
}

void Tfrmsystemset::Button4Click(QObject* Sender)
{
    browse(Edit3, QStringLiteral("选择出库单打印样式"));
}

void Tfrmsystemset::TreeView1DblClick(QObject* Sender)
{
    TTreeNode* node = TreeView1->Selected();
    if (!node || !node->Data())
        return;
    const auto* rs = static_cast<const Trsnode*>(node->Data());
    // The new category's code is "A" followed by a fresh scid id: id 17 gives A17.
    const int id = rmtDM->GetnewID(QStringLiteral("scid"));
    cdsbilltype.Append();
    cdsbilltype.FieldByName(QStringLiteral("typename"))->SetAsString(rs->prtname);
    cdsbilltype.FieldByName(QStringLiteral("ibnum"))->SetValue(1);
    cdsbilltype.FieldByName(QStringLiteral("ebnum"))->SetValue(1);
    cdsbilltype.FieldByName(QStringLiteral("code"))->SetAsString(QStringLiteral("A") + QString::number(id));
    // Posting at once puts the row in the change log, so Button1Click sees ChangeCount above 0 and
    // saves it.
    cdsbilltype.Post();
}

void Tfrmsystemset::DBGridGx2DblClick(QObject* Sender)
{
    if (cdsbilltype.IsEmpty())
        return;
    if (MessageDlg(QStringLiteral("要删除你双击的该项吗？"), mtConfirmation, mbYesNo) == mrYes)
        cdsbilltype.Delete();
}

bool Tfrmsystemset::savechanges(TClientDataSet& cds, const QString& table)
{
    // An edit still open in the grid is posted first so that its row is in the delta.
    if (cds.State() == dsInsert || cds.State() == dsEdit)
        cds.Post();
    if (cds.ChangeCount() == 0)
        return true;
    // A commit not known to be on disk is saved all the same (its rows are in the table): it is
    // not sent again, and the user is told about the disk; a refusal is listed with the others.
    const UnitOutcome saved = rmtDM->applymasterdelta(cds.Delta(), table, QStringLiteral("fid"));
    // A commit that fails keeps the change log, so the rows stay pending for the next save.
    if (!saved.committed())
        return false;
    // Merging empties the change log, so the same delta is not sent twice.
    cds.MergeChangeLog();
    saved.tell(QString());
    return true;
}

UnitOutcome Tfrmsystemset::rebuildpool()
{
    QStringList codes;
    // Every row's trimmed code goes into the list, in dataset order.
    for (cdsbilltype.First(); !cdsbilltype.Eof(); cdsbilltype.Next())
        codes << cdsbilltype.FieldByName(QStringLiteral("code"))->AsString().trimmed();
    // Returning to the first row keeps the grid from being left past the end.
    cdsbilltype.First();
    return rmtDM->rebuildbillpool(codes, curpid);
}

QString Tfrmsystemset::currencyfault()
{
    // Only an overseas set converts between currencies.
    if (RadioGroup2->ItemIndex() != int(TSystype::overseas))
        return QString();
    // An edit still open is posted so the check sees what the grid shows.
    if (cdscurrency.State() == dsInsert || cdscurrency.State() == dsEdit)
        cdscurrency.Post();
    QList<CurrencyRow> rows;
    // A null flag counts as false.
    const auto flag = [](const TField* f) { return !f->IsNull() && f->AsBoolean(); };
    // The bookmark brings the clerk back to the row they were on. It is used only when rows exist,
    // since an empty set has no row to return to.
    const TBookmark here = cdscurrency.GetBookmark();
    for (cdscurrency.First(); !cdscurrency.Eof(); cdscurrency.Next())
        rows.push_back({cdscurrency.FieldByName(QStringLiteral("cryname"))->AsString(),
                        cdscurrency.FieldByName(QStringLiteral("tobalance"))->Value(),
                        flag(cdscurrency.FieldByName(QStringLiteral("isbalance"))),
                        flag(cdscurrency.FieldByName(QStringLiteral("visibled")))});
    if (!rows.isEmpty())
        cdscurrency.GotoBookmark(here);
    return currencylistfault(rows);
}

void Tfrmsystemset::Button1Click(QObject* Sender)
{
    if (const QString fault = currencyfault(); !fault.isEmpty()) {
        // mrNone keeps the modal dialog open so the clerk can correct the list.
        SetModalResult(mrNone);
        PageControl1->setCurrentWidget(TabSheet3);
        MessageDlg(QStringLiteral("汇率设置：") + fault + QStringLiteral("设置没有保存！"), mtError, {mbOK});
        return;
    }
    QStringList failed, reasons;
    // Records the setting's name on failure and passes ok through, so the result can gate the
    // global's update.
    auto step = [&](bool ok, const QString& what) {
        if (!ok)
            failed << what;
        return ok;
    };
    // Runs one write of the save; an error raised on the way counts as a failed write, its
    // reason kept to be told.
    const auto written = [&reasons](auto&& write) {
        try {
            return bool(write());
        } catch (const EAbort&) {
        } catch (...) {
            // An EAbort fails the write without a reason; any other error's clerk text is kept.
            reasons << ClerkErrorText(std::current_exception());
        }
        return false;
    };
    const int sys = RadioGroup2->ItemIndex();
    // A negative index, meaning nothing chosen, is skipped. systype changes only after setsystemid
    // succeeds, so a refused write leaves the session's layout as it was.
    if (sys >= 0 && sys != int(systype) && step(written([&] { return rmtDM->setsystemid(QStringLiteral("systype"), sys); }), QStringLiteral("系统用于")))
        systype = TSystype(sys);
    const int layout = RadioGroup1->ItemIndex();
    if (layout >= 0 && layout != imbilllayout(imbilltype)
        && step(written([&] { return rmtDM->setsystemid(QStringLiteral("imbilltype"), layout); }), QStringLiteral("入库单样式")))
        imbilltype = quint8(layout);
    // Company name and description are written together in one update keyed by accsetid, so a
    // single failure covers both.
    if (Edit1->text() != accname || Edit4->text() != accremark) {
        const bool ok = written([&] {
            return rmtDM->execsql(DbStatement(QStringLiteral("update master..materialdblist set accname=?,remark=? where fid=?"),
                                              {sqlvalue(Variant(Edit1->text())), sqlvalue(Variant(Edit4->text())), Variant(accsetid)}));
        });
        if (step(ok, QStringLiteral("帐套信息"))) {
            accname = Edit1->text();
            accremark = Edit4->text();
        }
    }
    if (SpinEdit1->value() != spricedots
        && step(written([&] { return rmtDM->setsystemid(QStringLiteral("spricedots"), SpinEdit1->value()); }), QStringLiteral("单价小数点位数")))
        spricedots = SpinEdit1->value();
    if (SpinEdit2->value() != dpricedots
        && step(written([&] { return rmtDM->setsystemid(QStringLiteral("dpricedots"), SpinEdit2->value()); }), QStringLiteral("复价小数点位数")))
        dpricedots = SpinEdit2->value();
    const int month = ComboBox1->currentIndex() + 1;
    if (month != monthid && step(written([&] { return rmtDM->setsystemid(QStringLiteral("monthid"), month); }), QStringLiteral("本期票据月份")))
        monthid = month;
    // The start date of the books, when the user chose one while it may still change.
    if (!m_startlocked && DateTimePicker1->dateTime() != m_startshown)
        step(written([&] { return rmtDM->setsysemcrtdate(dateofdatetime(FromQDateTime(DateTimePicker1->dateTime()))); }),
             QStringLiteral("系统启用初始日期"));
    // The currencies are saved for a domestic set too, where currencyfault checked nothing.
    step(written([&] { return savechanges(cdscurrency, QStringLiteral("currencyset")); }), QStringLiteral("汇率设置"));
    // Open edits count as changes, since savechanges posts them first.
    const bool categories = cdsbilltype.ChangeCount() > 0 || cdsbilltype.State() == dsInsert || cdsbilltype.State() == dsEdit;
    // The pool is rebuilt only after the categories were written, so it follows the saved codes; a
    // failed category save skips the rebuild.
    if (categories && step(written([&] { return savechanges(cdsbilltype, QStringLiteral("billtype")); }), QStringLiteral("票据编号分类"))) {
        const UnitOutcome pool = rebuildpool();
        if (step(pool.committed(), QStringLiteral("票据编号池")))
            pool.tell(QString());   // saved, but perhaps not on the disk: the clerk is told
        else
            reasons << pool.reason;
    }
    // The ini write comes last and bypasses written: only Exception is caught here, and the
    // globals change only after both keys are written.
    try {
        TIniFile ini(getappsubdir(QStringLiteral("log")) + QStringLiteral("printsetting.ini"));
        ini.WriteString(dbname, QStringLiteral("imbillprint"), Edit2->text());
        ini.WriteString(dbname, QStringLiteral("exbillprint"), Edit3->text());
        imbillprintfile = Edit2->text();
        exbillprintfile = Edit3->text();
    } catch (const Exception&) {
        failed << QStringLiteral("票据打印样式");
    }
    // Any failure keeps the dialog open; blank and repeated reasons are dropped before the list is
    // shown.
    if (!failed.isEmpty()) {
        SetModalResult(mrNone);
        reasons.removeAll(QString());
        reasons.removeDuplicates();
        MessageDlg(QStringLiteral("数据保存失败！没有保存的设置：") + failed.join(QStringLiteral("、"))
                       + (reasons.isEmpty() ? QString() : u'\n' + reasons.join(u'\n')),
                   mtError, {mbOK});
    }
}
