// The drop-down pickers and the stock-in material picker on a real account set.
#include "master_support.h"

#include "app/DropDownPicker.h"
#include "app/ImPicker.h"
#include "grid/support/DBCtrlsGxDateTime.h"
#include "platform/db/Field.h"
#include "platform/gui/DBControls.h"

#include <QClipboard>
#include <QFormLayout>
#include <QInputMethodEvent>

namespace {

// A bill stand-in: a form with the line data set the pickers append to, found as "dsdetail".
class LineHost : public TForm {
public:
    // Defines an integer mID and three string fields of length 50, creates the in-memory set, then
    // registers its data source on this form under the name "dsDetail". The test on picker states
    // checks that a picker owned by the host reports this very source as its detail source.
    LineHost()
    {
        TFieldDefs& defs = lines.FieldDefs();
        defs.Add(QStringLiteral("mID"), ftInteger);
        for (const char* f : {"mname", "mtype", "munit"})
            defs.Add(QString::fromLatin1(f), ftString, 50);
        lines.CreateDataSet();
        source.SetDataSet(&lines);
        new TDataSourceRef(this, QStringLiteral("dsDetail"), &source);
    }
    QStringList Lines()
    {
        QStringList out;
        // Posts a row still in insert or edit first, so that a line being appended is counted and
        // its values are read as posted rather than as pending edits.
        if (lines.State() == dsInsert || lines.State() == dsEdit)
            lines.Post();
        // Walks from First to Eof and gives one "mID|mname" entry per row, for example "7|圆钢" for
        // material 7, and leaves the cursor at Eof.
        for (lines.First(); !lines.Eof(); lines.Next())
            out << lines.FieldByName(QStringLiteral("mID"))->AsString() + QLatin1Char('|')
                       + lines.FieldByName(QStringLiteral("mname"))->AsString();
        return out;
    }
    TClientDataSet lines;
    TDataSource source;
};

// Types Chinese text into an edit as the input method commits it.
void Type(QWidget* edit, const QString& text)
{
    // Focus is set first so the edit holds focus when the commit arrives. The event carries only a
    // commit string, so the text arrives whole rather than as key presses.
    edit->setFocus();
    QInputMethodEvent e;
    e.setCommitString(text);
    QApplication::sendEvent(edit, &e);
}

} // namespace

class PickerTest : public MasterTest {
protected:
    void SetUp() override
    {
        // Builds a two-level category tree under node 1. 钢材 (FID 100) has the child 圆钢 (FID 101),
        // and bparent is 1 on the nodes that have a child here and 0 on the leaf. Both materials
        // sit under 101 only. The doubled quote in the SQL stores the name O'Neil钢, which the
        // search tests rely on.
        MasterTest::SetUp();
        X(QStringLiteral("insert into breedlist (FID,Pfid,code,tlevel,bparent,prtname,pricemodal,breedtype,adminrate) values (100,1,'000100',1,1,'钢材',0,0,0)"));
        X(QStringLiteral("insert into breedlist (FID,Pfid,code,tlevel,bparent,prtname,pricemodal,breedtype,adminrate) values (101,100,'000100101',2,0,'圆钢',0,0,0)"));
        X(QStringLiteral("update breedlist set bparent=1 where fid=1"));
        X(QStringLiteral("insert into mtrlist (FID,bID,code,mname,mtype,munit) values (7,101,'000100101','圆钢','Φ12','吨')"));
        X(QStringLiteral("insert into mtrlist (FID,bID,code,mname,mtype,munit) values (8,101,'000100101','O''Neil钢','Φ14','吨')"));
    }

    // Shows a material picker owned by the host and chooses a category by its name.
    void ChooseCategory(Tfrmimdetail& p, const QString& name)
    {
        // Showing first fills the tree. A failing ASSERT here leaves only this helper, so the
        // calling test carries on after it.
        apptest::showActive(&p);
        TTreeNode* n = NodeNamed(p.TreeView1, name);
        ASSERT_NE(n, nullptr) << name.toStdString();
        ClickNode(p.TreeView1, n);
    }
};

TEST_F(PickerTest, BillTypeListHandsOverTheClickedRowAndItsCode)
{
    // Two rows are listed, A before B, so the picker opens on A and one Next moves it to B.
    X(QStringLiteral("insert into billtype (typename,code,ibnum,ebnum) values ('A','11',1,1)"));
    X(QStringLiteral("insert into billtype (typename,code,ibnum,ebnum) values ('B','12',5,1)"));
    TForm owner;
    auto* f = new Tfrmbilltypelistbox(&owner, QStringLiteral("billtype"), QStringLiteral("fid"),
                                      QStringLiteral("typename"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("项目选择"));
    EXPECT_EQ(f->DBGridGx1->Columns()->Count(), 1);
    ASSERT_EQ(f->CDSlist.RecordCount(), 2);
    EXPECT_EQ(f->CDSlist.FieldByName(QStringLiteral("typename"))->AsString(), QStringLiteral("A"));
    f->CDSlist.Next();
    // The column passed is null, and the test still expects the hand-over of row B: the click
    // takes the current record, not the clicked column.
    f->DBGridGx1CellClick(nullptr);
    EXPECT_EQ(f->ModalResult(), mrOk);
    EXPECT_EQ(listboxname, QStringLiteral("B"));
    EXPECT_EQ(listboxid, f->CDSlist.FieldByName(QStringLiteral("fid"))->AsInteger());
    EXPECT_EQ(f->code(), QStringLiteral("12"));
}

// Each drop-down picker on OK and on Cancel: OK hands over the choice; Cancel leaves the list
// values as they were and the tree values on the node selected last.
TEST_F(PickerTest, DropDownPickersOnOkAndOnCancel)
{
    // The fid is given by the database, so it is read back to build the expected id of the list
    // case.
    X(QStringLiteral("insert into currencyset (cryname,tobalance,isbalance,visibled) values ('美元',7,0,1)"));
    const int usd = Q(QStringLiteral("select fid from currencyset where cryname='美元'")).value(0).toInt();
    enum Kind { List, Tree, LeafTree };
    enum Act { ClickIt, ClickThenClose, DownThenClose, DownThenEscape };
    // An id of -1 and the text "untouched" are the values the loop sets before each case, so
    // either one means the picker never wrote that hand-over value.
    struct Case {
        const char* what;
        Kind kind;
        const char* name;   // the row or node acted on
        Act act;
        int result;
        int id;             // the hand-over values afterwards (-1 = untouched)
        const char* code;
        const char* text;
    };
    const Case cases[] = {
        {"list OK", List, "美元", ClickIt, mrOk, usd, "", "美元"},
        {"list 关闭 on a row", List, "美元", ClickThenClose, mrCancel, -1, "", "untouched"},
        {"tree OK on a branch", Tree, "来源", ClickIt, mrOk, 1, "000", "来源"},
        {"tree OK on a leaf", Tree, "自购", ClickIt, mrOk, 3, "000003", "自购"},
        {"tree 关闭 after moving down", Tree, "", DownThenClose, mrCancel, 2, "000002", "甲供"},
        {"tree Escape after moving down", Tree, "", DownThenEscape, mrCancel, 2, "000002", "甲供"},
        {"leaf tree OK on a leaf", LeafTree, "自购", ClickIt, mrOk, 3, "000003", "自购"},
        {"leaf tree stays open on a branch", LeafTree, "来源", ClickIt, mrNone, 1, "000", "来源"},
        {"leaf tree 关闭 after a branch click", LeafTree, "来源", ClickThenClose, mrCancel, 1, "000", "来源"},
        {"leaf tree Escape after moving down", LeafTree, "", DownThenEscape, mrCancel, 2, "000002", "甲供"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The shared hand-over globals are reset before every case, so a value left by an earlier
        // case cannot make a later one pass.
        listboxid = -1;
        listboxname = QStringLiteral("untouched");
        treenodeid = -1;
        treenodecode = treenodename = QStringLiteral("untouched");
        TForm owner;
        TfrmBase_C* f = nullptr;
        TButton* close = nullptr;
        if (c.kind == List) {
            auto* l = new Tfrmbasiclistbox(&owner, QStringLiteral("currencyset"), QStringLiteral("fid"),
                                           QStringLiteral("cryname"));
            apptest::showActive(l);
            // Positions the list on the row. In the ClickThenClose case no click follows, so
            // Cancel must leave the globals at their reset values.
            ASSERT_TRUE(l->CDSlist.Locate(QStringLiteral("cryname"), Variant(QString::fromUtf8(c.name)), {}));
            if (c.act == ClickIt)
                l->DBGridGx1CellClick(l->DBGridGx1->Columns()->Items(0));
            f = l;
            close = l->Button2;
        } else {
            // Tfrmbilltreeshow is held through a TfrmBasictreeshow pointer, and both are built on
            // the same cflist table; the leaf tree differs in staying open on a branch click.
            TfrmBasictreeshow* t = c.kind == Tree ? new TfrmBasictreeshow(&owner, QStringLiteral("cflist"))
                                                  : new Tfrmbilltreeshow(&owner, QStringLiteral("cflist"));
            apptest::showActive(t);
            // Showing already writes node 1, which is why the Cancel cases expect the last
            // selected node rather than -1.
            EXPECT_EQ(treenodeid, 1);   // the node with id 1 is selected on showing
            if (c.act == ClickIt || c.act == ClickThenClose) {
                TTreeNode* n = NodeNamed(t->treelist, QString::fromUtf8(c.name));
                ASSERT_NE(n, nullptr);
                ClickNode(t->treelist, n);
            } else {
                // One Down key moves the selection from node 1 to the next node, which the table
                // expects as id 2, code 000002, 甲供.
                QTest::keyClick(t->treelist, Qt::Key_Down);
            }
            f = t;
            close = t->Button2;
        }
        if (c.act == ClickThenClose || c.act == DownThenClose)
            close->Click();
        else if (c.act == DownThenEscape)
            QTest::keyClick(f->focusWidget() ? f->focusWidget() : f, Qt::Key_Escape);
        EXPECT_EQ(f->ModalResult(), c.result);
        if (c.kind == List) {
            EXPECT_EQ(listboxid, c.id);
            EXPECT_EQ(listboxname, QString::fromUtf8(c.text));
        } else {
            EXPECT_EQ(treenodeid, c.id);
            EXPECT_EQ(treenodecode, QString::fromUtf8(c.code));
            EXPECT_EQ(treenodename, QString::fromUtf8(c.text));
        }
    }
}

TEST_F(PickerTest, PickerStatesCategoriesAndSearch)
{
    LineHost host;
    Tfrmimdetail p(&host);
    ASSERT_EQ(p.detailsource(), &host.source);
    apptest::showActive(&p);
    // After showing and before any category is chosen, the button state is 10, with insert off and
    // query on.
    EXPECT_EQ(p.btnState(), 10);
    EXPECT_FALSE(p.sbinsert->isEnabled());
    EXPECT_TRUE(p.sbquery->isEnabled());

    ClickNode(p.TreeView1, NodeNamed(p.TreeView1, QStringLiteral("钢材")));
    EXPECT_EQ(p.btnState(), 10);
    // No rows are listed for 钢材, since both materials belong to 圆钢 (bID 101), and an insert there
    // is refused with a message.
    EXPECT_EQ(p.cdsbaseinfo.RecordCount(), 0);   // only materials directly under it
    p.acInsertExecute();
    EXPECT_EQ(Texts().takeLast(), QStringLiteral("只能选择子节点才能新增材料清单！"));

    ClickNode(p.TreeView1, NodeNamed(p.TreeView1, QStringLiteral("圆钢")));
    // A leaf category gives state 3, lists its two materials, and enables insert but not save.
    EXPECT_EQ(p.btnState(), 3);
    EXPECT_EQ(p.cdsbaseinfo.RecordCount(), 2);
    EXPECT_TRUE(p.sbinsert->isEnabled());
    EXPECT_FALSE(p.sbsave->isEnabled());

    // A search text with a quote finds the name with it; an empty answer clears the text.
    DialogScript::AnswerText(QStringLiteral("O'Neil"));
    p.acQueryExecute();
    EXPECT_EQ(p.inputstr, QStringLiteral("O'Neil"));
    ASSERT_EQ(p.cdsbaseinfo.RecordCount(), 1);
    EXPECT_EQ(p.cdsbaseinfo.FieldByName(QStringLiteral("mname"))->AsString(), QStringLiteral("O'Neil钢"));
    // Refresh after a search keeps the one found row, so it reapplies the stored text. Once the
    // empty answer clears that text, the same refresh lists both rows again.
    p.acRefrshExecute();
    EXPECT_EQ(p.cdsbaseinfo.RecordCount(), 1);
    EXPECT_EQ(p.btnState(), 9);
    DialogScript::AnswerText(QString());
    p.acQueryExecute();
    EXPECT_EQ(p.cdsbaseinfo.RecordCount(), 1);   // nothing loaded
    p.acRefrshExecute();
    EXPECT_EQ(p.cdsbaseinfo.RecordCount(), 2);
    // A typed '%' or '_' is a character of the name, not a wildcard: no name has one.
    for (const char* typed : {"%", "_", "O'Neil%"}) {
        DialogScript::AnswerText(QString::fromLatin1(typed));
        p.acQueryExecute();
        EXPECT_EQ(p.cdsbaseinfo.RecordCount(), 0) << typed;
    }
}

// A name typed in the other width (half-width parentheses, full-width letters) or case finds the
// material as its names compare.
TEST_F(PickerTest, SearchFindsANameTypedInTheOtherWidth)
{
    // Adds a name with full-width parentheses and one with ASCII capitals, both under 圆钢, so each
    // typed form below has exactly one intended match.
    X(QStringLiteral("insert into mtrlist (FID,bID,code,mname,mtype,munit) values (9,101,'000100101','钢管（Φ25）','Φ25','米')"));
    X(QStringLiteral("insert into mtrlist (FID,bID,code,mname,mtype,munit) values (10,101,'000100101','PVC管','Φ20','米')"));
    LineHost host;
    Tfrmimdetail p(&host);
    apptest::showActive(&p);
    ClickNode(p.TreeView1, NodeNamed(p.TreeView1, QStringLiteral("圆钢")));
    const struct {
        const char* typed;
        const char* found;
    } cases[] = {{"钢管(Φ25)", "钢管（Φ25）"}, {"管(φ25", "钢管（Φ25）"}, {"ＰＶＣ", "PVC管"}, {"ｐｖｃ管", "PVC管"}, {"pvc", "PVC管"}};
    for (const auto& c : cases) {
        DialogScript::AnswerText(QString::fromUtf8(c.typed));
        p.acQueryExecute();
        // Exactly one row is required. The query must match on width and case folding without also
        // catching 圆钢 or O'Neil钢. The second case also types a lower-case phi against the stored
        // capital.
        ASSERT_EQ(p.cdsbaseinfo.RecordCount(), 1) << c.typed;
        EXPECT_EQ(p.cdsbaseinfo.FieldByName(QStringLiteral("mname"))->AsString(), QString::fromUtf8(c.found)) << c.typed;
    }
}

TEST_F(PickerTest, NewMaterialsMustBeSavedBeforeTheyBecomeLines)
{
    LineHost host;
    Tfrmimdetail p(&host);
    ChooseCategory(p, QStringLiteral("圆钢"));
    // A new material typed in the item dialog, then "返回" (kept, posted).
    DialogScript::AnswerForm([](TForm& f) {
        // The dialog is cast to the new-material form. Name and unit are typed into DBEdit1 and
        // DBEdit3, then Button3 closes it; mrNo is the scripted modal result.
        auto& m = dynamic_cast<Tfrmimdetail_m&>(f);
        Type(m.DBEdit1, QStringLiteral("螺纹钢"));
        Type(m.DBEdit3, QStringLiteral("吨"));
        m.Button3->Click();
        return mrNo;
    });
    p.acInsertExecute();
    // The new row is current and already has a positive fid, yet it is not saved. State 1 marks
    // the pending change, and double-clicking it only shows the reminder and appends no line.
    EXPECT_EQ(p.btnState(), 1);
    ASSERT_EQ(p.cdsbaseinfo.RecordCount(), 3);
    EXPECT_EQ(p.cdsbaseinfo.FieldByName(QStringLiteral("mname"))->AsString(), QStringLiteral("螺纹钢"));
    const int newid = p.cdsbaseinfo.FieldByName(QStringLiteral("fid"))->AsInteger();
    EXPECT_GT(newid, 0);
    DialogScript::ClearLog();
    p.DBGridGx1DblClick();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("养成好习惯，在新添加的材料清单后一定记住要保存！")});
    EXPECT_TRUE(host.Lines().isEmpty());

    // Several rows of which one is unsaved: the saved ones come, the unsaved one is reported.
    DialogScript::ClearLog();
    // Selects every listed row. Button2 then appends the saved materials 7 and 8 in record order
    // and reports the unsaved one with a single message.
    p.DBGridGx1->SelectedRows()->Clear();
    for (p.cdsbaseinfo.First(); !p.cdsbaseinfo.Eof(); p.cdsbaseinfo.Next())
        p.DBGridGx1->SelectedRows()->SetCurrentRowSelected(true);
    p.Button2Click();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("在新添加的材料清单后一定记住先保存！")});
    EXPECT_EQ(host.Lines(), (QStringList{QStringLiteral("7|圆钢"), QStringLiteral("8|O'Neil钢")}));

    DialogScript::ClearLog();
    p.acSaveExecute();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("保存成功啊！")});
    EXPECT_EQ(p.btnState(), 9);
    // Saving writes the row with the chosen category's bID 101 and its code 000100101, and the
    // state turns to 9.
    EXPECT_EQ(Q(QStringLiteral("select bid,code,mname,munit from mtrlist where fid=%1").arg(newid)),
              QStringList{QStringLiteral("101|000100101|螺纹钢|吨")});
    ASSERT_TRUE(p.cdsbaseinfo.Locate(QStringLiteral("fid"), Variant(newid), {}));
    p.DBGridGx1DblClick();
    EXPECT_EQ(host.Lines().last(), QStringLiteral("%1|螺纹钢").arg(newid));
    // "取消添加" takes back the line just appended.
    p.DBGridGx1DblClick();
    p.Button1Click();
    EXPECT_EQ(host.Lines().size(), 3);
}

TEST_F(PickerTest, ClipboardImportWarnsOnlyAboutAnIncompleteRow)
{
    struct Case {
        const char* text;
        int added;
        bool warned;
    };
    // Each clipboard line holds name, type and unit, separated by tabs. The first case shows that
    // an empty type is accepted. In the second, the middle row lacks its unit: one warning is
    // shown and only one of the three rows is added.
    for (const Case& c : {Case{"角钢\tL50\t吨\n扁钢\t\t吨\n", 2, false},
                          Case{"角钢\tL50\t吨\n扁钢\t-40\t\n槽钢\t10#\t吨\n", 1, true}}) {
        LineHost host;
        Tfrmimdetail p(&host);
        ChooseCategory(p, QStringLiteral("圆钢"));
        QApplication::clipboard()->setText(QString::fromUtf8(c.text));
        DialogScript::ClearLog();
        p.ToolButton1Click();
        EXPECT_EQ(p.cdsbaseinfo.RecordCount(), 2 + c.added) << c.text;
        EXPECT_EQ(Texts().contains(QStringLiteral("倒入的材料项有至少有一项不完整，核对后再倒入")), c.warned) << c.text;
        EXPECT_EQ(p.btnState(), 1);
        // Imported rows stay in the picker's data set, with state 1. The table still holds the two
        // materials from SetUp.
        EXPECT_EQ(Q(QStringLiteral("select count(*) from mtrlist")), QStringList{QStringLiteral("2")});
    }
}

namespace {

// An item dialog whose controls name mtrlist columns in their hints, one of each bound kind.
class BindingDialog : public Tfrmbasedetail_m {
public:
    explicit BindingDialog(TfrmBasicdetail* picker) : Tfrmbasedetail_m(picker)
    {
        // The table and key field are set before the controls are made. The five hints test a
        // spaced, a lower-case, an upper-case, a date and an unknown column name.
        Maintable = QStringLiteral("mtrlist");
        MasterField = QStringLiteral("fid");
        auto* form = new QFormLayout(pnedit);
        auto add = [form](QWidget* w, const char* hint) {
            w->setToolTip(QString::fromLatin1(hint));
            form->addRow(w);
        };
        add(edit = new TDBEdit(pnedit), " MName ");
        add(memo = new TDBMemo(pnedit), "mtype");
        add(lookup = new TDBLookupComboBox(pnedit), "MUNIT");
        add(date = new TDBDateTimeEditGx(pnedit), "code");
        add(stray = new TDBEdit(pnedit), "nosuch");
    }
    TDBEdit* edit;
    TDBMemo* memo;
    TDBLookupComboBox* lookup;
    TDBDateTimeEditGx* date;
    TDBEdit* stray;
};

} // namespace

TEST_F(PickerTest, ItemDialogBindsItsControlsByHint)
{
    // code is not among the metadata rows of mtrlist until it is described
    X(QStringLiteral("insert into TableField (Ftablename,fieldname,Fdesc,Ftype,Flength,Fisvisible) values ('mtrlist','code','编码','datetime',20,1)"));
    LineHost host;
    Tfrmimdetail p(&host);
    ChooseCategory(p, QStringLiteral("圆钢"));
    BindingDialog d(&p);
    apptest::showActive(&d);
    TDataSource* rows = &p.dsbaseinfo;
    // The hint " MName " binds to "mname", so the hint is trimmed and lower-cased. The length of
    // 50 comes from the column, and the unknown hint leaves the stray edit unbound.
    EXPECT_EQ(d.edit->DataSource(), rows);
    EXPECT_EQ(d.edit->DataField(), QStringLiteral("mname"));
    EXPECT_EQ(d.edit->maxLength(), 50);
    EXPECT_EQ(d.memo->DataSource(), rows);
    EXPECT_EQ(d.memo->DataField(), QStringLiteral("mtype"));
    EXPECT_EQ(d.memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(d.lookup->DataSource(), rows);
    EXPECT_EQ(d.lookup->DataField(), QStringLiteral("munit"));
    EXPECT_EQ(d.date->DataSource(), rows);
    EXPECT_EQ(d.date->DataField(), QStringLiteral("code"));
    EXPECT_EQ(d.stray->DataSource(), nullptr);
    EXPECT_EQ(d.edit->Text(), p.cdsbaseinfo.FieldByName(QStringLiteral("mname"))->AsString());
    // Sixty copies of one character are typed into the memo, which holds "Φ12". At a limit of 50,
    // only 50 - 3 = 47 fit, and they go in ahead of the old text.
    Type(d.memo, QString(60, QChar(0x94a2)));
    // typing stops at the column's length: what fits goes in before the text the memo holds
    EXPECT_EQ(d.memo->Text(), QString(47, QChar(0x94a2)) + QStringLiteral("Φ12"));
}

TEST_F(PickerTest, PickerWithMaterialsArtefact)
{
    X(QStringLiteral("insert into mtrlist (FID,bID,code,mname,mtype,munit,remark) values (9,101,'000100101','热轧带肋钢筋','HRB400 Φ25','吨','二期主体结构用')"));
    LineHost host;
    Tfrmimdetail p(&host);
    ChooseCategory(p, QStringLiteral("圆钢"));
    ASSERT_EQ(p.cdsbaseinfo.RecordCount(), 3);
    // Pending events are handled before the grab, so the grid is laid out and painted when the
    // picture is saved.
    QApplication::processEvents();
    ASSERT_TRUE(p.grab().save(apptest::artifact(QStringLiteral("app_material_picker.png"))));
}

// "返回" on the new-material form left empty closes it without a word and adds nothing: untouched,
// after "确定" started the next material, and with what was typed cleared again.
TEST_F(PickerTest, AnEmptyMaterialFormClosesWithoutAWord)
{
    LineHost host;
    Tfrmimdetail p(&host);
    ChooseCategory(p, QStringLiteral("圆钢"));
    // The count is taken once. The 确定 case leaves a new row that stays for the next case, so the
    // expected total grows by the running sum in added.
    const int before = p.cdsbaseinfo.RecordCount();
    const struct {
        const char* how;
        std::function<void(Tfrmimdetail_m&)> fill;
        int added;
    } cases[] = {
        {"untouched", [](Tfrmimdetail_m&) {}, 0},
        {"after 确定",
         [](Tfrmimdetail_m& m) {
             Type(m.DBEdit1, QStringLiteral("螺纹钢"));
             Type(m.DBEdit3, QStringLiteral("吨"));
             // Button1 keeps the typed material and opens an empty one, which 返回 then closes
             // without a message.
             m.Button1->Click();
         },
         1},
        {"cleared again",
         [](Tfrmimdetail_m& m) {
             Type(m.DBEdit1, QStringLiteral("盘条"));
             // Selecting all and deleting empties the name again, so the form counts as untouched.
             m.DBEdit1->selectAll();
             QTest::keyClick(m.DBEdit1, Qt::Key_Backspace);
         },
         0},
    };
    int added = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        DialogScript::AnswerForm([&c](TForm& f) {
            auto& m = dynamic_cast<Tfrmimdetail_m&>(f);
            c.fill(m);
            m.Button3->Click();
            return mrNo;
        });
        DialogScript::ClearLog();
        p.acInsertExecute();
        added += c.added;
        // Only the form's class name is logged, meaning no message box was shown.
        EXPECT_EQ(Texts(), QStringList{QStringLiteral("Tfrmimdetail_m")});   // the form, no message
        EXPECT_EQ(p.cdsbaseinfo.State(), dsBrowse);
        EXPECT_EQ(p.cdsbaseinfo.RecordCount(), before + added);
    }
}
