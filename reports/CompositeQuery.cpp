/*
 * Query-condition dialogs that turn form controls into SQL fragments. Tfrmquerybase lays out the
 * settlement-period grid, the material name and type edits and a clear button. Tfrmquerydetail
 * adds bill number, date range, reversal, totals and the posted choice. Its two subclasses add
 * three tree-picked code conditions and build the SQL. Each condition helper appends " and ..."
 * pieces with their values bound as parameters, after a join term such as a.fid=b.iid.
 * Button1Click leaves querysql, querycondition, querytotal and queryok for the caller; closing
 * writes every control to this dialog's section of QueryCon.ini, and FormShow reads it back.
 */
#include "CompositeQuery.h"

#include "QueryBills.h"
#include "app/DropDownPicker.h"
#include "data/DM.h"
#include "data/DataProcess.h"
#include "data/KeyConditions.h"
#include "data/frmconst.h"
#include "platform/gui/Application.h"
#include "platform/gui/FontScale.h"
#include "platform/rtl/IniFile.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace {

QLabel* label(QWidget* parent, const QString& text)
{
    // The parent widget owns the label, so it needs no deletion here.
    return new QLabel(text, parent);
}

// A date condition: the day from, or the whole day to (everything before the next day).
DbStatement datecondition(const QString& column, const QString& from, const QString& to)
{
    // Each bound is added only when its text is not empty, so either side may be open. The upper
    // bound is the day after the to-date with <, so times during the to-date itself still match.
    // Example: a to-date of day 45000 gives column < 45001.
    DbStatement s;
    if (!from.isEmpty())
        s += DbStatement(QStringLiteral(" and ") + column + QStringLiteral(">=?"), {sqlvalue(Variant(StrToDate(from)))});
    if (!to.isEmpty())
        s += DbStatement(QStringLiteral(" and ") + column + QStringLiteral("<?"), {sqlvalue(Variant(TDateTime(StrToDate(to).Value + 1)))});
    return s;
}

} // namespace

DbStatement codecondition(const QString& column, const TTreeCondition& c)
{
    // No fragment unless the box is ticked and a code has been picked. The fragment is a prefix
    // match (likestart) on the picked code.
    if (!c.box->Checked() || c.code.isEmpty())
        return {};
    return QStringLiteral(" and ") + likestart(column, c.code);
}

// ---------------------------------------------------------------- date dialog

Tfrmdateform::Tfrmdateform(QWidget* AOwner) : TfrmBaseform(AOwner)
{
    SetCaption(QStringLiteral("日期选择"));
    auto* box = new QVBoxLayout(Panel3);
    TitleLabel = new QLabel(Panel3);
    box->addWidget(TitleLabel);
    Calendar1 = new QCalendarWidget(Panel3);
    Calendar1->setFirstDayOfWeek(Qt::Sunday);
    box->addWidget(Calendar1);
    auto* line = new QHBoxLayout;
    PrevMonthBtn = new TButton(QStringLiteral("<"), Panel3);
    NextMonthBtn = new TButton(QStringLiteral(">"), Panel3);
    line->addWidget(PrevMonthBtn);
    line->addWidget(NextMonthBtn);
    box->addLayout(line);
    // The label follows every selection change; PrevMonthBtn and NextMonthBtn move by a month, and
    // addMonths clamps the day to the shorter month's end.
    auto title = [this] { TitleLabel->setText(Calendar1->selectedDate().toString(QStringLiteral("yyyy年MM月dd日"))); };
    QObject::connect(Calendar1, &QCalendarWidget::selectionChanged, Calendar1, title);
    PrevMonthBtn->OnClick = [this](QObject*) { Calendar1->setSelectedDate(Calendar1->selectedDate().addMonths(-1)); };
    NextMonthBtn->OnClick = [this](QObject*) { Calendar1->setSelectedDate(Calendar1->selectedDate().addMonths(1)); };
    Button1->SetModalResult(mrOk);
    Button2->SetModalResult(mrCancel);
    // Today of the client's clock until a date is set.
    setdate(Date());
    // Called directly so the label is filled even when setdate leaves the selection unchanged and
    // no selectionChanged signal arrives.
    title();
}

TDateTime Tfrmdateform::date() const
{
    // Counts days from 1899-12-30, TDateTime's day zero, so 1900-01-01 gives 2.0 with no time
    // part.
    return TDateTime(double(QDate(1899, 12, 30).daysTo(Calendar1->selectedDate())));
}

void Tfrmdateform::setdate(TDateTime d)
{
    // The cast drops the time part: 2.75 selects 1900-01-01.
    Calendar1->setSelectedDate(QDate(1899, 12, 30).addDays(qint64(d.Value)));
}

// ---------------------------------------------------------------- common dialog

Tfrmquerybase::Tfrmquerybase(QWidget* AOwner, const QString& section) : TfrmNormalForm(AOwner), m_section(section)
{
    // With no default button, Enter in an edit presses neither OK nor Cancel.
    Button1->setDefault(false);
    Button1->setAutoDefault(false);
    Button2->setDefault(false);
    Button2->setAutoDefault(false);
    grid = new QGridLayout(panel3);
    CheckBox1 = new TCheckBox(QStringLiteral("   结算周期"), panel3);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    grid->addWidget(CheckBox1, 0, 0, 1, 2);
    DBGridGx2 = new TDBGridGx(panel3);
    DBGridGx2->setObjectName(QStringLiteral("DBGridGx2"));
    // The period grid shows ClientDataSet1 through dsperiod and stays disabled until CheckBox1
    // fills the dataset.
    dsperiod.SetDataSet(&ClientDataSet1);
    DBGridGx2->SetDataSource(&dsperiod);
    DBGridGx2->SetReadOnly(true);
    for (const auto& [f, t] : {std::pair{"crtdate", "起始日期"}, std::pair{"enddate", "终止日期"}}) {
        TColumnGx* c = DBGridGx2->Columns()->Add();
        c->SetFieldName(QString::fromLatin1(f));
        c->Title()->SetCaption(QString::fromUtf8(t));
        c->SetWidth(Scaled(100));
    }
    DBGridGx2->setEnabled(false);
    DBGridGx2->setMinimumHeight(90);
    grid->addWidget(DBGridGx2, 1, 0, 1, 4);
    grid->addWidget(label(panel3, QStringLiteral("材料名称")), 2, 0);
    Edit1 = new QLineEdit(panel3);
    grid->addWidget(Edit1, 2, 1);
    grid->addWidget(label(panel3, QStringLiteral("规格型号")), 2, 2);
    Edit2 = new QLineEdit(panel3);
    grid->addWidget(Edit2, 2, 3);
    Button3 = new TButton(QStringLiteral("清除"), Panel2);
    Button3->setObjectName(QStringLiteral("Button3"));
    // The clear button is inserted first in Panel2's vertical layout, ahead of the buttons already
    // there.
    static_cast<QVBoxLayout*>(Panel2->layout())->insertWidget(0, Button3);

    // CheckBox1Click, Button1Click and clearcondition are overridden in the subclasses, so these
    // lambdas reach each dialog's own handlers.
    CheckBox1->OnClick = [this](QObject* s) { Application->Guard([this, s] { CheckBox1Click(s); }); };
    Button1->OnClick = [this](QObject* s) { Application->Guard([this, s] { Button1Click(s); }); };
    Button2->OnClick = [this](QObject* s) { Application->Guard([this, s] { Button2Click(s); }); };
    Button3->OnClick = [this](QObject*) { Application->Guard([this] { clearcondition(); }); };
    OnClose = [this](QObject* s, TCloseAction&) { FormClose(s); };
    querysql = DbStatement();
    querycondition = DbStatement();
    querytotal = false;
}

Tfrmquerybase::~Tfrmquerybase()
{
    // The grid is a child widget destroyed after this class's members, so it is detached from
    // dsperiod before dsperiod goes away.
    DBGridGx2->SetDataSource(nullptr);
}

QString Tfrmquerybase::conditionfile()
{
    // Every dialog shares this file; m_section keeps their keys apart.
    return getappsubdir(QStringLiteral("log")) + QStringLiteral("QueryCon.ini");
}

void Tfrmquerybase::FormShow(QObject* Sender)
{
    TfrmBase_C::FormShow(Sender);
    const TIniFile ini(conditionfile());
    loadcondition(ini);
}

void Tfrmquerybase::FormClose(QObject*)
{
    TIniFile ini(conditionfile());
    savecondition(ini);
}

void Tfrmquerybase::Button2Click(QObject*)
{
    // Cancelling clears queryok so the caller ignores the unchanged query members.
    queryok = false;
    Close();
}

TTreeCondition* Tfrmquerybase::addtree(TTreeCondition& c, const char* box, const QString& caption, const QString& table,
                                       int row)
{
    // The picker button, edit and box share one grid row; the edit and button stay disabled until
    // treeclick enables them. The lambda keeps a reference to c, so c must live as long as the
    // button does; c3, c5 and c7 are members.
    c.table = table;
    c.box = new TCheckBox(caption, panel3);
    c.box->setObjectName(QString::fromLatin1(box));
    c.edit = new QLineEdit(panel3);
    c.edit->setReadOnly(true);
    c.edit->setEnabled(false);
    c.button = new QToolButton(panel3);
    c.button->setText(QStringLiteral("…"));
    c.button->setEnabled(false);
    grid->addWidget(c.box, row, 0, 1, 2);
    grid->addWidget(c.edit, row, 2);
    grid->addWidget(c.button, row, 3);
    QObject::connect(c.button, &QToolButton::clicked, this, Application->Guarded([this, &c] { pick(c); }));
    return &c;
}

void Tfrmquerybase::treeclick(TTreeCondition& c)
{
    // Unticking also clears the name and code, so codecondition then adds nothing.
    const bool on = c.box->Checked();
    c.button->setEnabled(on);
    c.edit->setEnabled(on);
    if (!on) {
        c.edit->clear();
        c.code.clear();
    }
}

void Tfrmquerybase::pick(TTreeCondition& c)
{
    TfrmBasictreeshow picker(this, c.table);
    const QPoint at = c.edit->mapToGlobal(QPoint(0, 0));
    // The picker opens just above the edit, at least 184 px wide or as wide as the edit and button
    // together.
    picker.resize(std::max(184, c.edit->width() + c.button->width()), picker.height());
    picker.move(at.x(), at.y() - picker.height() - 1);
    picker.ShowModal();
    // Whatever treenodecode and treenodename hold after the modal picker closes become this
    // condition's code and shown name.
    c.code = treenodecode;
    c.edit->setText(treenodename);
}

void Tfrmquerybase::loadtree(const TIniFile& ini, TTreeCondition& c, const char* box, const char* edit, const char* code,
                             const QString& codedefault)
{
    // treeclick runs after the checkbox is set so the enabled state matches it. The name and code
    // are read only when the box is ticked; codedefault is used when the code key is missing.
    c.box->SetChecked(ini.ReadBool(m_section, QString::fromLatin1(box), false));
    treeclick(c);
    if (c.box->Checked()) {
        c.edit->setText(ini.ReadString(m_section, QString::fromLatin1(edit), QString()));
        c.code = ini.ReadString(m_section, QString::fromLatin1(code).toLower(), codedefault);
    }
}

void Tfrmquerybase::savetree(TIniFile& ini, const TTreeCondition& c, const char* box, const char* edit,
                             const char* code) const
{
    // The name and code are written even when unticked; by then treeclick has cleared them.
    ini.WriteBool(m_section, QString::fromLatin1(box), c.box->Checked());
    ini.WriteString(m_section, QString::fromLatin1(edit), c.edit->text());
    ini.WriteString(m_section, QString::fromLatin1(code), c.code);
}

DbStatement Tfrmquerybase::namecond(const QString& column, const QString& text) const
{
    // An empty text adds no condition.
    return text.isEmpty() ? DbStatement() : likecontains(column, text);
}

// ---------------------------------------------------------------- bill dialogs

Tfrmquerydetail::Tfrmquerydetail(QWidget* AOwner, const QString& section) : Tfrmquerybase(AOwner, section)
{
    // Multi-select lets several periods be chosen at once; periodcondition reads the selected
    // rows.
    DBGridGx2->SetOptions(TDBGridOptions{dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgRowSelect,
                                         dgAlwaysShowSelection, dgMultiSelect});
    grid->addWidget(label(panel3, QStringLiteral("票据编号")), 3, 0);
    Edit3 = new QLineEdit(panel3);
    grid->addWidget(Edit3, 3, 1);
    CheckBox4 = new TCheckBox(QStringLiteral("选择日期"), panel3);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    grid->addWidget(CheckBox4, 4, 0);
    Edit6 = new QLineEdit(panel3);
    Edit7 = new QLineEdit(panel3);
    SpeedButton3 = new QToolButton(panel3);
    SpeedButton4 = new QToolButton(panel3);
    for (QLineEdit* e : {Edit6, Edit7}) {
        e->setReadOnly(true);
        e->setEnabled(false);
    }
    for (QToolButton* b : {SpeedButton3, SpeedButton4}) {
        b->setText(QStringLiteral("…"));
        b->setEnabled(false);
    }
    auto* dates = new QHBoxLayout;
    dates->addWidget(label(panel3, QStringLiteral("从")));
    dates->addWidget(Edit6);
    dates->addWidget(SpeedButton3);
    dates->addWidget(label(panel3, QStringLiteral("到")));
    dates->addWidget(Edit7);
    dates->addWidget(SpeedButton4);
    grid->addLayout(dates, 4, 1, 1, 3);
    CheckBox6 = new TCheckBox(QStringLiteral("反冲帐处理"), panel3);
    CheckBox2 = new TCheckBox(QStringLiteral("汇总统计"), panel3);
    grid->addWidget(CheckBox6, 5, 0);
    grid->addWidget(CheckBox2, 5, 1);
    RadioGroup1 = new TRadioGroup(panel3);
    RadioGroup1->SetItems({QStringLiteral(" 未记帐"), QStringLiteral(" 已记帐")});
    // Item 1 (posted) is the default; commonconditions turns the index into brecorded=1 or 0.
    RadioGroup1->SetItemIndex(1);
    grid->addWidget(RadioGroup1, 5, 2, 1, 2);
    CheckBox4->OnClick = [this](QObject* s) { CheckBox4Click(s); };
    // querytotal follows the box at once.
    CheckBox2->OnClick = [this](QObject*) { querytotal = CheckBox2->Checked(); };
    QObject::connect(SpeedButton3, &QToolButton::clicked, this, Application->Guarded([this] { datebutton(Edit6); }));
    QObject::connect(SpeedButton4, &QToolButton::clicked, this, Application->Guarded([this] { datebutton(Edit7); }));
}

void Tfrmquerydetail::CheckBox1Click(QObject*)
{
    // Unticking empties and closes the period list, so periodcondition then adds nothing.
    const bool on = CheckBox1->Checked();
    DBGridGx2->setEnabled(on);
    if (!on) {
        if (ClientDataSet1.Active())
            ClientDataSet1.EmptyDataSet();
        ClientDataSet1.Close();
        return;
    }
    // The open period as the last close that went through opened it.
    ClientDataSet2.SetData(rmtDM->gettabledata(QStringLiteral("currentpid"), QStringLiteral("periodid"), QStringLiteral("periodid>0"), 20));
    // Every closed period, the first one (0) too, then the open period.
    ClientDataSet1.SetData(rmtDM->gettabledata(QStringLiteral("periodlist"), QStringLiteral("fid"), QStringLiteral("1=1"), 20));
    // The open period is appended as one more row: its pid and start date come from currentpid,
    // and its end date is today. No row is appended when that lookup is empty.
    if (ClientDataSet2.Active() && !ClientDataSet2.IsEmpty()) {
        ClientDataSet1.Append();
        ClientDataSet1.FieldByName(QStringLiteral("pid"))->SetValue(ClientDataSet2.FieldValue(QStringLiteral("periodid")));
        ClientDataSet1.FieldByName(QStringLiteral("crtdate"))->SetValue(ClientDataSet2.FieldValue(QStringLiteral("crtdate")));
        ClientDataSet1.FieldByName(QStringLiteral("enddate"))->SetValue(Variant(Date()));
        ClientDataSet1.Post();
    }
    // The grid starts on the first period, and the lookup dataset is closed because its row has
    // been copied.
    ClientDataSet1.First();
    ClientDataSet2.Close();
}

void Tfrmquerydetail::CheckBox4Click(QObject*)
{
    const bool on = CheckBox4->Checked();
    for (QWidget* w : std::initializer_list<QWidget*>{Edit6, Edit7, SpeedButton3, SpeedButton4})
        w->setEnabled(on);
    // Unticking clears both dates, so a stale range is never saved or queried.
    if (!on) {
        Edit6->clear();
        Edit7->clear();
    }
}

void Tfrmquerydetail::datebutton(QLineEdit* edit)
{
    Tfrmdateform dialog(this);
    // The calendar starts on the edit's date when there is one, otherwise on today; the edit
    // changes only when OK is pressed.
    if (!edit->text().isEmpty())
        dialog.setdate(StrToDate(edit->text()));
    if (dialog.ShowModal() == mrOk)
        edit->setText(DateToStr(dialog.date()));
}

DbStatement Tfrmquerydetail::periodcondition(const QString& prefix) const
{
    // Adds a condition only when periods are shown and at least one row is selected.
    if (!CheckBox1->Checked() || !ClientDataSet1.Active())
        return {};
    TBookmarkListGx* sel = DBGridGx2->SelectedRows();
    if (!sel || sel->Count() == 0)
        return {};
    // Moving to each bookmark changes the cursor even in this const method, so the position is
    // saved and restored afterwards.
    auto& ds = const_cast<TClientDataSet&>(ClientDataSet1);
    const TBookmark here = ds.GetBookmark();
    QList<int> pids;
    for (int i = 0; i < sel->Count(); ++i) {
        ds.GotoBookmark((*sel)[i]);
        pids << ds.FieldByName(QStringLiteral("pid"))->AsInteger();
    }
    ds.GotoBookmark(here);
    return DbStatement(QStringLiteral(" and ")) + keysin(prefix + QStringLiteral("pid"), pids);
}

DbStatement Tfrmquerydetail::commonconditions(const QString& master, const QString& detail, bool trim) const
{
    // master and detail are column prefixes ("a." and "b.", or empty). trim decides whether the
    // edit texts are trimmed before matching; the emptiness tests use the untrimmed text.
    auto text = [trim](const QLineEdit* e) { return trim ? e->text().trimmed() : e->text(); };
    DbStatement s;
    if (!Edit1->text().isEmpty())
        s += likecontains(detail + QStringLiteral("mname"), text(Edit1));
    if (!Edit2->text().isEmpty())
        s += likecontains(detail + QStringLiteral("mtype"), text(Edit2));
    if (!Edit3->text().isEmpty())
        s += likecontains(master + QStringLiteral("billnum"), text(Edit3));
    // The periods chosen.
    s += periodcondition(master);
    if (CheckBox4->Checked())
        s += datecondition(master + QStringLiteral("bdate"), Edit6->text(), Edit7->text());
    // A brecorded term is always added, matching exactly one of the two states: index 1 gives 1
    // and index 0 gives 0.
    s += DbStatement(QStringLiteral(" and ") + master + QStringLiteral("brecorded=?"), {Variant(RadioGroup1->ItemIndex() == 1 ? 1 : 0)});
    return s;
}

void Tfrmquerydetail::Button1Click(QObject*)
{
    // The results are stored for the caller before the dialog closes; closing also saves the
    // conditions.
    querytotal = CheckBox2->Checked();
    querysql = getSQLstr();
    querycondition = getsqlcondition();
    queryok = true;
    Close();
}

void Tfrmquerydetail::loadcondition(const TIniFile& ini)
{
    const QString& s = m_section;
    // Each checkbox is set and then its handler is called directly, so the period list and the
    // enabled edits follow the loaded value.
    CheckBox1->SetChecked(ini.ReadBool(s, QStringLiteral("bcheckcycle"), false));
    CheckBox1Click(CheckBox1);
    Edit1->setText(ini.ReadString(s, QStringLiteral("mname"), QString()));
    Edit2->setText(ini.ReadString(s, QStringLiteral("mtype"), QString()));
    Edit3->setText(ini.ReadString(s, QStringLiteral("billnum"), QString()));
    CheckBox4->SetChecked(ini.ReadBool(s, QStringLiteral("bcheckdate"), false));
    CheckBox4Click(CheckBox4);
    if (CheckBox4->Checked()) {
        // The dates are read only when the date box is ticked; otherwise CheckBox4Click has just
        // cleared them.
        Edit6->setText(ini.ReadString(s, QStringLiteral("bdate"), QString()));
        Edit7->setText(ini.ReadString(s, QStringLiteral("edate"), QString()));
    }
    // A hand-edited index outside the two items is taken as the default, posted bills.
    const int recorded = ini.ReadInteger(s, QStringLiteral("brecorded"), 1);
    RadioGroup1->SetItemIndex(recorded == 0 ? 0 : 1);
    CheckBox6->SetChecked(ini.ReadBool(s, QStringLiteral("bcheckrevese"), false));
    CheckBox2->SetChecked(ini.ReadBool(s, QStringLiteral("bchecktotal"), false));
    querytotal = CheckBox2->Checked();
    // Each tree condition reads its own keys and default from treekeys.
    for (const TTreeKeys& k : treekeys)
        loadtree(ini, *k.c, k.box, k.edit, k.code, QString::fromLatin1(k.codedefault));
}

void Tfrmquerydetail::savecondition(TIniFile& ini)
{
    const QString& s = m_section;
    ini.WriteBool(s, QStringLiteral("bcheckcycle"), CheckBox1->Checked());
    ini.WriteString(s, QStringLiteral("mname"), Edit1->text());
    ini.WriteString(s, QStringLiteral("mtype"), Edit2->text());
    ini.WriteString(s, QStringLiteral("billnum"), Edit3->text());
    ini.WriteBool(s, QStringLiteral("bcheckdate"), CheckBox4->Checked());
    ini.WriteString(s, QStringLiteral("bdate"), Edit6->text());
    ini.WriteString(s, QStringLiteral("edate"), Edit7->text());
    ini.WriteInteger(s, QStringLiteral("brecorded"), RadioGroup1->ItemIndex());
    ini.WriteBool(s, QStringLiteral("bcheckrevese"), CheckBox6->Checked());
    ini.WriteBool(s, QStringLiteral("bchecktotal"), CheckBox2->Checked());
    for (const TTreeKeys& k : treekeys)
        savetree(ini, *k.c, k.box, k.edit, k.code);
}

void Tfrmquerydetail::clearcondition()
{
    // Returns every control to its default: no periods, no texts, no dates, posted bills, no
    // reversal or totals, and no tree codes.
    CheckBox1->SetChecked(false);
    CheckBox1Click(CheckBox1);
    for (QLineEdit* e : {Edit1, Edit2, Edit3})
        e->clear();
    CheckBox4->SetChecked(false);
    CheckBox4Click(CheckBox4);
    RadioGroup1->SetItemIndex(1);
    for (TCheckBox* b : {CheckBox6, CheckBox2})
        b->SetChecked(false);
    for (TTreeCondition* c : {&c3, &c5, &c7}) {
        c->box->SetChecked(false);
        treeclick(*c);
    }
}

Tfrmqueryexdetail::Tfrmqueryexdetail(QWidget* AOwner) : Tfrmquerydetail(AOwner, QStringLiteral("exbill"))
{
    SetCaption(QStringLiteral("查询组合条件"));
    // The three tree conditions take rows 6 to 8, below the rows the base classes lay out.
    addtree(c3, "CheckBox3", QStringLiteral("按领用单位查询"), QStringLiteral("dptlist"), 6);
    addtree(c5, "CheckBox5", QStringLiteral("按使用项目查询"), QStringLiteral("pjtlist"), 7);
    addtree(c7, "CheckBox7", QStringLiteral("按材料分类查询"), QStringLiteral("breedlist"), 8);
    // Each entry gives a condition's ini keys for its box, name and code, and the code's default.
    treekeys = {{&c3, "bcheckdpt", "dptname", "dLid", " "},
                {&c5, "bcheckpjt", "pjtname", "pLid", " "},
                {&c7, "bcheckbalance", "mbreed", "bid", "0"}};
    for (TTreeCondition* c : {&c3, &c5, &c7})
        c->box->OnClick = [this, c](QObject*) {
            treeclick(*c);
            if (!c->box->Checked() && c == &c3)
                dptid = 0;
            if (!c->box->Checked() && c == &c5)
                pjtid = 0;
        };
}

DbStatement Tfrmqueryexdetail::getSQLstr()
{
    // Without totals, the detail query comes from exdetailselect. With totals, the inner select
    // sums qty and dprice for each b.mid, and the outer select joins those sums to mtrlist.
    if (!CheckBox2->Checked())
        return exdetailselect();
    return QStringLiteral("select b.mname,b.mtype,b.munit,a.qty,a.dprice,b.remark,a.mid from (select b.mid,sum(b.qty) as qty,"
                          "sum(b.dprice) as dprice  from vebmaster a,vebdetail b where ")
           + getsumcondition() + QStringLiteral(") a,mtrlist b");
}

DbStatement Tfrmqueryexdetail::getsqlcondition()
{
    // In totals mode the condition is only the outer join of the summed rows to mtrlist.
    if (CheckBox2->Checked())
        return QStringLiteral("a.mid=b.fid");
    // Detail mode uses unprefixed columns and untrimmed texts, and adds all three code conditions.
    DbStatement s = QStringLiteral("b.eid=a.fid") + commonconditions(QString(), QString(), false);
    s += codecondition(QStringLiteral("dptcode"), c3);
    s += codecondition(QStringLiteral("pjtcode"), c5);
    s += codecondition(QStringLiteral("code"), c7);
    if (CheckBox6->Checked())
        s += QStringLiteral(" and breverse=1");
    return s;
}

DbStatement Tfrmqueryexdetail::getsumcondition() const
{
    // The summed rows keep the common conditions, but of the tree conditions only c7's class code
    // applies here.
    DbStatement s = QStringLiteral("a.fid=b.eid") + commonconditions(QStringLiteral("a."), QStringLiteral("b."), false);
    s += codecondition(QStringLiteral("b.code"), c7);
    if (CheckBox6->Checked())
        s += QStringLiteral(" and a.breverse=1");
    return s + QStringLiteral(" group by b.mid");
}

Tfrmqueryimdetail::Tfrmqueryimdetail(QWidget* AOwner) : Tfrmquerydetail(AOwner, QStringLiteral("imbill"))
{
    SetCaption(QStringLiteral("组合查询条件"));
    addtree(c3, "CheckBox3", QStringLiteral("按材料来源查寻"), QStringLiteral("cflist"), 6);
    addtree(c5, "CheckBox5", QStringLiteral("按材料分类进查寻"), QStringLiteral("breedlist"), 7);
    addtree(c7, "CheckBox7", QStringLiteral("按供应厂商查寻"), QStringLiteral("suplist"), 8);
    // The empty defaults mean a missing code key loads as no code.
    treekeys = {{&c3, "bcheckcf", "mcf", "cfid", ""}, {&c7, "bchecksup", "msup", "supid", ""},
                {&c5, "bcheckbalance", "mbreed", "bid", ""}};
    for (TTreeCondition* c : {&c3, &c5, &c7})
        c->box->OnClick = [this, c](QObject*) { treeclick(*c); };
}

DbStatement Tfrmqueryimdetail::getSQLstr()
{
    // The totals query has the same shape as the issue dialog's, but over vibmaster and vibdetail.
    if (!CheckBox2->Checked())
        return imdetailselect();
    return QStringLiteral("select b.mname,b.mtype,b.munit,a.qty,a.dprice,b.remark,a.mid from (select b.mid,sum(b.qty) as qty,"
                          "sum(b.dprice) as dprice  from vibmaster a,vibdetail b where ")
           + getsumcondition() + QStringLiteral(") a,mtrlist b");
}

DbStatement Tfrmqueryimdetail::getsumcondition() const
{
    return detailcondition() + QStringLiteral(" group by b.mid");
}

DbStatement Tfrmqueryimdetail::detailcondition() const
{
    // The detail and totals queries share these conditions, with trimmed texts, joined on
    // a.fid=b.iid.
    DbStatement s = QStringLiteral("a.fid=b.iid") + commonconditions(QStringLiteral("a."), QStringLiteral("b."), true);
    s += codecondition(QStringLiteral("a.cfcode"), c3);
    s += codecondition(QStringLiteral("a.supcode"), c7);
    s += codecondition(QStringLiteral("b.code"), c5);
    if (CheckBox6->Checked())
        s += QStringLiteral(" and a.breverse=1");
    return s;
}

DbStatement Tfrmqueryimdetail::getsqlcondition()
{
    // The totals query takes only the join to mtrlist; the detail query takes every condition.
    if (CheckBox2->Checked())
        return QStringLiteral("a.mid=b.fid");
    return detailcondition();
}
