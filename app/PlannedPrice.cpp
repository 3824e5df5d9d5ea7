// The planned-price list and its picker of materials without a planned price.
#include "PlannedPrice.h"

#include "data/DM.h"
#include "data/DataProcess.h"
#include "data/KeyConditions.h"
#include "grid/control/DBGridGxColumns.h"
#include "platform/db/Field.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/FontScale.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// ------------------------------------------------------------------ Tfrmplanlist_m

Tfrmplanlist_m::Tfrmplanlist_m(QWidget* AOwner) : TfrmBase_C(AOwner)
{
    // The picker shows a banner, a read-only grid over cdsmtrlist and OK/Cancel buttons. The
    // buttons' modal results end ShowModal.
    SetCaption(QStringLiteral("未定价材料清单"));
    resize(Scaled(QSize(520, 400)));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 6);
    Image1 = new QLabel(QStringLiteral("  未定价材料清单"), this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedHeight(31);
    Image1->setStyleSheet(QStringLiteral("QLabel { background: #5b8fd0; color: white; font-weight: bold; }"));
    outer->addWidget(Image1);
    DBGridGx1 = new TDBGridGx(this);
    DBGridGx1->setObjectName(QStringLiteral("DBGridGx1"));
    DBGridGx1->SetReadOnly(true);
    // Row selection with multi-select makes SelectedRows hold a bookmark for each picked material,
    // which acInsertExecute walks.
    DBGridGx1->SetOptions(DBGridGx1->Options() + TDBGridOptions{dgRowSelect, dgMultiSelect});
    AddGridColumns(DBGridGx1, {{"mname", "材料名称", 120}, {"mtype", "规格型号", 100}, {"munit", "单位", 48}, {"remark", "备注", 120}});
    dsmtrlist.SetDataSet(&cdsmtrlist);
    DBGridGx1->SetDataSource(&dsmtrlist);
    outer->addWidget(DBGridGx1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new TButton(QStringLiteral("确定"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->SetModalResult(mrOk);
    Button2 = new TButton(QStringLiteral("取消"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->SetModalResult(mrCancel);
    for (TButton* b : {Button1, Button2}) {
        b->setFixedSize(Scaled(QSize(75, 21)));
        buttons->addWidget(b);
    }
    buttons->addSpacing(8);
    outer->addLayout(buttons);
}

Tfrmplanlist_m::~Tfrmplanlist_m()
{
    // The grid is a child widget, and the base class deletes it after the members dsmtrlist and
    // cdsmtrlist are already gone. Detaching it here keeps it from referring to a destroyed data
    // source.
    DBGridGx1->SetDataSource(nullptr);
}

void Tfrmplanlist_m::setbcode(const QString& v)
{
    Fbcode = v;
    // Selects materials of category v that have no row in mpplist yet. The query is built here, so
    // setadded must be called before this.
    DbStatement where(QStringLiteral("code=? and not(fid in (select mid  from mpplist ))"), {sqlvalue(Variant(v))});
    // The materials added here (without any, every material is offered).
    if (!Fadded.isEmpty())
        where += DbStatement(QStringLiteral(" and not(")) + keysin(QStringLiteral("fid"), Fadded) + DbStatement(QStringLiteral(")"));
    cdsmtrlist.SetData(rmtDM->getsqldata(QStringLiteral("select * from mtrlist"), QStringLiteral("fid"), QStringLiteral("fid"), where, 20));
}

// ------------------------------------------------------------------ Tfrmplanlist

Tfrmplanlist::Tfrmplanlist(QWidget* AOwner) : Tfrmbaselist(AOwner)
{
    FormCaption = QStringLiteral("定义材料计划成本价");
    MainTable = QStringLiteral("mpplist");
    KeyField = QStringLiteral("FID");
    // 1<>1 matches no row.
    settiao(QStringLiteral("1<>1"));
    // The tree goes into the splitter at position 0, left of the base list's grid.
    TreeView1 = new TTreeView(Splitter1);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->SetReadOnly(true);
    TreeView1->setExpandsOnDoubleClick(false);
    TbreedNodes::setimages(TreeView1);
    Splitter1->insertWidget(0, TreeView1);
    Splitter1->setSizes({Scaled(180), Scaled(500)});
    Fbreednodes = std::make_unique<TbreedNodes>(TreeView1, QStringLiteral("breedlist"));
    // Prices are typed into the grid.
    acEdit->setVisible(false);
    // The edit action is hidden and the grid itself is made writable.
    DBGridGx1->SetReadOnly(false);
    AddGridColumns(DBGridGx1, {{"mname", "材料名称", 110}, {"mtype", "规格型号", 90}, {"munit", "单位", 48},
                           {"pprice", "计划成本价", 79}, {"remark", "备注", 93}});
    // No new-record handler runs for the rows that acInsertExecute appends.
    CDSbaseinfo.OnNewRecord = nullptr;
    // After any scroll that finds the set in insert or edit state, setbtnstate(2) is called.
    CDSbaseinfo.AfterScroll = [this](TDataSet* ds) {
        if (ds->State() == dsInsert || ds->State() == dsEdit)
            setbtnstate(2);
    };
    TreeView1->OnChange = [this](QObject* s, TTreeNode* n) { TreeView1Change(s, n); };
    TreeView1->OnDblClick = [this](QObject* s) { TreeView1DblClick(s); };
}

Tfrmplanlist::~Tfrmplanlist()
{
    TreeView1->Items()->Clear();
}

void Tfrmplanlist::FormShow(QObject* Sender)
{
    // The list stays empty until a category is chosen.
    TfrmBase_C::FormShow(Sender);
    resize(Scaled(QSize(680, 490)));
    SetCaption(FormCaption);
    Fbreednodes->showrschildren(Fbreednodes->showboot());
    // A set written before a material was held to one planned price may hold more.
    const QStringList twice = rmtDM->plannedpriceduplicates();
    if (!twice.isEmpty())
        MessageDlg(QStringLiteral("下列材料的计划成本价不止一个（入库只取其一），请删除多余的，每种材料只留一个：\n")
                       + twice.join(QLatin1Char('\n')),
                   mtWarning, {mbOK});
}

QList<int> Tfrmplanlist::listedmaterials() const
{
    QList<int> mids;
    // Reads the data packet instead of moving the cursor, so the current row and any pending edit
    // stay as they are. Without content or a mid column the list is empty.
    const TDataPacket rows = CDSbaseinfo.Data();
    const TPacketContent* content = rows.Content();
    const int column = content ? content->fieldDefs.IndexOf(QStringLiteral("mid")) : -1;
    if (column < 0)
        return mids;
    for (int r = 0; r < content->RowCount(); ++r)
        if (content->Status(r) != usDeleted && !content->Value(r, column).IsNull())
            mids << content->Value(r, column).ToInt();
    return mids;
}

void Tfrmplanlist::loadprices()
{
    // Replaces the list's data with vplanlist rows of the chosen code and price model 2,
    // discarding unsaved edits.
    CDSbaseinfo.SetData(rmtDM->getsqldata(QStringLiteral("select * from vplanlist"), QStringLiteral("fid"), QStringLiteral("fid"),
                                          DbStatement(QStringLiteral("code=? and pricemodal=2"), {sqlvalue(Variant(FBcode))}),
                                          20));
}

void Tfrmplanlist::TreeView1Change(QObject* Sender, TTreeNode* Node)
{
    const TbreedNode* r = TbreedNodes::breedof(Node);
    // FBcode is set before the tree model handles the change. A node without a category keeps the
    // old code, and the list is reloaded with it.
    if (r)
        FBcode = r->code;
    Fbreednodes->onTreeViewChange(Sender, Node);
    loadprices();
}

void Tfrmplanlist::TreeView1DblClick(QObject* Sender) { Fbreednodes->onTreeViewDbClick(Sender); }

void Tfrmplanlist::acInsertExecute(QObject*)
{
    const TbreedNode* r = TbreedNodes::breedof(TreeView1->Selected());
    // Only a category whose price model is the planned price, with the list loaded, can take new
    // materials.
    if (!r || r->pricemodal != pmPlanned || !CDSbaseinfo.Active())
        return;
    // The picker lives until the list closes.
    auto* picker = new Tfrmplanlist_m(this);
    // The materials already in the list must reach the picker before setbcode runs its query.
    picker->setadded(listedmaterials());
    picker->setbcode(r->code);
    if (picker->ShowModal() != mrOk)
        return;
    TClientDataSet& materials = picker->cdsmtrlist;
    TBMListGx* selected = picker->DBGridGx1->SelectedRows();
    // Each picked material becomes a new unsaved row with its id as mid and its four texts copied;
    // the planned price is left for typing.
    for (int i = 0; i < selected->Count(); ++i) {
        materials.GotoBookmark(selected->GetItem(i));
        CDSbaseinfo.Append();
        CDSbaseinfo.FieldByName(QStringLiteral("mid"))->SetAsInteger(materials.FieldByName(QStringLiteral("fid"))->AsInteger());
        for (const char* f : {"mname", "mtype", "munit", "remark"})
            CDSbaseinfo.FieldByName(QString::fromLatin1(f))->SetAsString(materials.FieldByName(QString::fromLatin1(f))->AsString());
        CDSbaseinfo.Post();
    }
}

void Tfrmplanlist::acSaveExecute(QObject*)
{
    // Reloads only after a successful save, so a failed save keeps the clerk's edits.
    if (savechanges())
        loadprices();
}
