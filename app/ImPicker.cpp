// The stock-in material picker and its item dialog.
#include "ImPicker.h"

#include "data/DM.h"
#include "data/DataProcess.h"
#include "platform/db/Field.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FontScale.h"
#include "platform/office/Excel.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MessageSink.h"

#include <QFormLayout>
#include <QLabel>

Tfrmimdetail::Tfrmimdetail(QWidget* AOwner) : TfrmBasicdetail(AOwner)
{
    SetCaption(QStringLiteral("选择材料入库列表"));
    MainTable = QStringLiteral("mtrlist");
    KeyField = QStringLiteral("fid");
    ModifyForm = [](QWidget* owner) -> TForm* { return new Tfrmimdetail_m(owner); };
    constSQL = QStringLiteral("select d.code,d.prtname,a.fid,a.bid,a.mname,a.mtype,a.munit,a.remark from  mtrlist a,breedlist d");
    constcon = QStringLiteral("a.bid=d.fid ");
    fnkeyfield = QStringLiteral("fid");
    Ordkeyfield = QStringLiteral("a.fid");

    Button1->SetCaption(QStringLiteral("取消添加"));
    Button2->SetCaption(QStringLiteral("多项添加"));
    // With mrNone the multi-add button leaves the dialog open, so the clerk can add several
    // batches of lines without reopening the picker.
    Button2->SetModalResult(mrNone);
    ToolButton2->setVisible(true);
    sbrefrsh->setEnabled(false);

    // dgMultiSelect is what gives Button2Click a list of selected rows to walk.
    DBGridGx1->SetOptions(TDBGridOptions{dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
                                         dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit,
                                         dgMultiSelect});
    DBGridGx1->SetReadOnly(true);
    struct Col {
        const char* field;
        const char* title;
        int width;
        bool centred;
    };
    for (const Col& c : {Col{"prtname", "分类", 64, true}, Col{"mname", "材料名称", 113, false},
                         Col{"mtype", "规格型号", 91, false}, Col{"Munit", "计量单位", 74, true},
                         Col{"remark", "备注", 148, false}}) {
        TColumnGx* column = DBGridGx1->Columns()->Add();
        column->SetFieldName(QString::fromLatin1(c.field));
        // The form's widths are its own, even one that matches the default before a field is attached.
        column->AssignedValuesRef().Include(cvWidth);
        // Widths are given at the base scale and scaled here, so the layout follows the display's
        // font scale.
        column->SetWidth(Scaled(c.width));
        column->Title()->SetCaption(QString::fromUtf8(c.title));
        column->Title()->SetAlignment(taCenter);
        if (c.centred)
            column->SetAlignment(taCenter);
    }
}

void Tfrmimdetail::TreeView1Change(QObject* Sender, TTreeNode* Node)
{
    TfrmBasicdetail::TreeView1Change(Sender, Node);
    if (!TreeView1->Selected())
        return;
    // constcon already holds the join condition, so the category filter is appended as a further
    // bound condition on the selected node's bfid.
    loadrows(constcon + DbStatement(QStringLiteral(" and a.bid =?"), {Variant(bfid)}));
    // The button state depends on whether the selected node is a parent (bparent).
    SetbtnState(bparent ? 10 : 3);
}

void Tfrmimdetail::cdsbaseinfoAfterInsert()
{
    TfrmBasicdetail::cdsbaseinfoAfterInsert();
    // New materials take their key from the "mid" id series, not from the list's own key name.
    cdsbaseinfo.FieldByName(QStringLiteral("fid"))->SetAsInteger(rmtDM->GetnewID(QStringLiteral("mid")));
}

void Tfrmimdetail::cdsbaseinfoAfterPost()
{
    // A posted material without a name or unit is deleted at once. The type and remark may stay
    // empty.
    if (cdsbaseinfo.FieldByName(QStringLiteral("mname"))->AsString().isEmpty()
        || cdsbaseinfo.FieldByName(QStringLiteral("munit"))->AsString().isEmpty()) {
        cdsbaseinfo.Delete();
        ShowMessage(QStringLiteral("输入材料项不完整"));
    }
}

void Tfrmimdetail::acSaveExecute()
{
    TfrmBasicdetail::acSaveExecute();
    // After saving, the rows are reloaded by the category code. This reload also brings the joined
    // prtname to the new rows, which saved() looks for.
    loadrows(constcon + DbStatement(QStringLiteral(" and d.code=?"), {sqlvalue(Variant(code))}));
    SetbtnState(9);
}

bool Tfrmimdetail::saved() const
{
    TField* id = cdsbaseinfo.FieldByName(QStringLiteral("fid"));
    // A row only appended here has no prtname until it is reloaded through the join with
    // breedlist. So a key alone does not count as saved.
    return !id->IsNull() && id->AsInteger() != 0
           && !cdsbaseinfo.FieldByName(QStringLiteral("prtname"))->AsString().isEmpty();
}

void Tfrmimdetail::DBGridGx1DblClick()
{
    if (!hasrows())
        return;
    // Unsaved materials are refused rather than added, since their line would point at a row the
    // database does not hold.
    if (!saved()) {
        ShowMessage(QStringLiteral("养成好习惯，在新添加的材料清单后一定记住要保存！"));
        return;
    }
    TfrmBasicdetail::DBGridGx1DblClick();
}

void Tfrmimdetail::Button1Click()
{
    TfrmBasicdetail::Button1Click();
    // A pending insert is dropped after the base handler runs, so cancelling leaves no
    // half-entered material behind.
    if (cdsbaseinfo.Active() && cdsbaseinfo.State() == dsInsert)
        cdsbaseinfo.Cancel();
}

void Tfrmimdetail::Button2Click()
{
    // The dialog needs rows and a bill dataset to append to; without either it does nothing.
    if (!hasrows() || !dsdetail || !dsdetail->DataSet())
        return;
    TBookmarkListGx* selected = DBGridGx1->SelectedRows();
    const int n = selected->Count();
    for (int i = 0; i < n; ++i) {
        // Each selected bookmark is visited in turn. Every unsaved one gives its own message, and
        // the rest are still added.
        cdsbaseinfo.GotoBookmark(selected->GetItem(i));
        if (saved())
            appendline();
        else
            ShowMessage(QStringLiteral("在新添加的材料清单后一定记住先保存！"));
    }
}

bool Tfrmimdetail::readsheet(TExcelWorksheet* sheet)
{
    // Rows are read from row 1 down. For example, if rows 1 and 2 are full and row 3 is blank, two
    // materials are added and the result is false. If row 3 holds a name but no unit, the result
    // is true.
    for (int row = 1;; ++row) {
        const QString name = sheet->Cells(row, 1).Text();
        const QString type = sheet->Cells(row, 2).Text();
        const QString unit = sheet->Cells(row, 3).Text();
        if (name.isEmpty() || unit.isEmpty())
            return !(name.isEmpty() && type.isEmpty() && unit.isEmpty());
        cdsbaseinfo.Append();
        cdsbaseinfo.FieldByName(QStringLiteral("mname"))->SetAsString(name);
        cdsbaseinfo.FieldByName(QStringLiteral("mtype"))->SetAsString(type);
        cdsbaseinfo.FieldByName(QStringLiteral("munit"))->SetAsString(unit);
        // Each row is posted on its own, so cdsbaseinfoAfterPost checks every imported row. Rows
        // that reach it always have a name and unit.
        cdsbaseinfo.Post();
        SetbtnState(1);
    }
}

void Tfrmimdetail::ToolButton1Click()
{
    if (!cdsbaseinfo.Active()) {
        ShowMessage(QStringLiteral("先选择材料分类项！"));
        return;
    }
    // Excel runs hidden with a new workbook, and the clipboard is pasted into its first sheet.
    ExcelApp excel = CreateExcelApplication();
    excel->SetVisible(false);
    excel->WorkbooksAdd();
    TExcelWorksheet* sheet = excel->Workbooks(1)->Worksheets(1);
    sheet->Paste();
    // The list ends at its first row without a name or unit; only a row that held something
    // there was incomplete.
    if (readsheet(sheet))
        ShowMessage(QStringLiteral("倒入的材料项有至少有一项不完整，核对后再倒入"));
    // The workbook is marked saved so quitting closes it without asking to save.
    excel->ActiveWorkbook()->SetSaved(true);
    excel->Quit();
}

// ---------------------------------------------------------------- Tfrmimdetail_m

Tfrmimdetail_m::Tfrmimdetail_m(QWidget* AOwner) : Tfrmbasedetail_m(AOwner)
{
    SetCaption(QStringLiteral("编辑入库材料细表"));
    Maintable = QStringLiteral("mtrlist");
    MasterField = QStringLiteral("fid");
    // With mrNo, the 返回 button closes the dialog with a result distinct from the confirm button's.
    Button3->SetModalResult(mrNo);
    auto* form = new QFormLayout(pnedit);
    auto edit = [this, form](const char* field, const char* label) { return addfieldedit(form, field, label); };
    DBEdit1 = edit("mname", "材料名称");
    DBEdit2 = edit("mtype", "规格型号");
    DBEdit3 = edit("munit", "计量单位");
    DBEdit4 = edit("remark", "备    注");
}

void Tfrmimdetail_m::Button1Click(QObject* Sender)
{
    Tfrmbasedetail_m::Button1Click(Sender);
    // Focus returns to the name field after the base handler, ready for the next material.
    DBEdit1->setFocus();
}

void Tfrmimdetail_m::Button3Click(QObject* Sender)
{
    TClientDataSet* ds = DataSet();
    bool empty = true;
    for (const TDBEdit* e : {DBEdit1, DBEdit2, DBEdit3, DBEdit4})
        empty = empty && e->text().trimmed().isEmpty();
    // When all four edits are blank and the dataset is inserting or editing, the change is
    // cancelled and the base handler is skipped.
    if (empty && ds && ds->Active() && (ds->State() == dsInsert || ds->State() == dsEdit)) {
        ds->Cancel();
        return;
    }
    Tfrmbasedetail_m::Button3Click(Sender);
}
