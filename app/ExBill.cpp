// The stock-out bill.
#include "ExBill.h"

#include "DropDownPicker.h"
#include "ExPicker.h"
#include "ExReturnPicker.h"
#include "ImPicker.h"

#include "data/DM.h"
#include "data/DataProcess.h"
#include "data/frmconst.h"
#include "platform/db/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"
#include "platform/rtl/Format.h"

#include <algorithm>
#include <cmath>

// Names the bill's tables and keys, builds the head's controls on headpanel in two rows plus a row
// of kind boxes, wires the pickers and kind boxes, and builds the line grid. The grid's layout
// follows systype: overseas gets the two-currency columns, anything else the local ones.
Tfrmbasicexbill::Tfrmbasicexbill(QWidget* AOwner) : Tfrmbasicbill(AOwner)
{
    SetCaption(QStringLiteral("材料出库单"));
    fmastertable = QStringLiteral("ebmaster");
    fdetailtable = QStringLiteral("ebdetail");
    vmastertable = QStringLiteral("vebmaster");
    vdetailtable = QStringLiteral("vebdetail");
    Fmkey = Fdkey = Fmfkey = QStringLiteral("fid");
    fdfkey = QStringLiteral("eid");
    billtype = true;
    printfile = exbillprintfile;
    DBCheckBox1->setText(QStringLiteral("退库或冲帐"));

    // Each kind box built here is bound to dsMaster and stores its field as the strings "True" and
    // "False".
    auto box = [this](const char* name, const char* field, const char* caption) {
        auto* b = new TDBCheckBox(headpanel);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(QString::fromUtf8(caption));
        b->SetDataSource(&dsMaster);
        b->SetDataField(QString::fromLatin1(field));
        b->SetValueChecked(QStringLiteral("True"));
        b->SetValueUnchecked(QStringLiteral("False"));
        return b;
    };
    DBEdit3 = headedit("DBEdit3", "dptname");
    DBEdit3->SetReadOnly(true);
    SpeedButton2 = headbutton("SpeedButton2");
    DBEdit5 = headedit("DBEdit5", "Pjtname");
    DBEdit5->SetReadOnly(true);
    SpeedButton3 = headbutton("SpeedButton3");
    DBEdit1 = headedit("DBEdit1", "billnum");
    DBEdit1->setMaxLength(20);
    SpeedButton1->setParent(headpanel);
    DBDateTimeEditGx1 = headdate("DBDateTimeEditGx1", "bdate");
    // The employee lookup reads cdsemy, which FormShow fills, so the combo offers no names before
    // the form is shown.
    dsemy.SetDataSet(&cdsemy);
    DBLookupComboBox3 = headlookup(headpanel, "DBLookupComboBox3", 12, &dsemy, "emyname", "rcid");
    DBEdit4 = headedit("DBEdit4", "remark");
    DBCheckBox3 = box("DBCheckBox3", "breb", "为转帐暂办退库用");
    DBCheckBox2 = box("DBCheckBox2", "bcylm", "周转材料按消耗性材料处理");

    placeheadrow(0, {{"领用单位", DBEdit3, SpeedButton2}, {"使用项目", DBEdit5, SpeedButton3},
                     {"票据编号", DBEdit1, SpeedButton1}});
    placeheadrow(1, {{"领用日期", DBDateTimeEditGx1}, {"领用经办", DBLookupComboBox3}, {"备         注", DBEdit4}});
    headgrid->addWidget(DBCheckBox3, 2, 1, 1, 2);
    headgrid->addWidget(DBCheckBox2, 2, 4, 1, 3);
    DBbilltype = DBEdit1;

    connect(SpeedButton2, &QToolButton::clicked, this, Application->Guarded([this] { SpeedButton2Click(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, Application->Guarded([this] { SpeedButton3Click(); }));
    DBCheckBox1->OnClick = [this](QObject*) { DBCheckBox1Click(); };
    DBCheckBox3->OnClick = [this](QObject*) { DBCheckBox3Click(); };
    // Tfrmbasicrebill calls buildgrid again with Layout::ret after this constructor has run,
    // replacing these columns.
    buildgrid(systype == TSystype::overseas ? Layout::overseas : Layout::local);
}

Tfrmbasicexbill::~Tfrmbasicexbill()
{
    // The handlers capture this form; they are cleared so the boxes keep no handler pointing at a
    // form that is being destroyed.
    DBCheckBox1->OnClick = nullptr;
    DBCheckBox3->OnClick = nullptr;
}

void Tfrmbasicexbill::buildgrid(Layout layout)
{
    // Only the local layout makes the purchase-currency figures copy the settlement ones. A second
    // call resets the flag, so the return layout ends with rsprice and rdprice independent.
    m_follows = layout == Layout::local;
    initbillgrid();
    constexpr TFoot none = TFoot::none, sum = TFoot::sum, total = TFoot::total;
    switch (layout) {
    case Layout::local:
        addbillcolumns(1, 5,
                       {{"mname", "材料名称", 130, true, total}, {"mtype", "规格型号", 100, true, none},
                        {"munit", "计量单位", 80, true, none},   {"qty", "数量", 80, false, sum},
                        {"sprice", "单价", 80, false, none},     {"dprice", "复价", 100, false, sum},
                        {"remark", "备注", 200, false, none}});
        break;
    case Layout::overseas:
        addbillcolumns(2, 4,
                       {{"mname", "材料名称", 110, true, total},
                        {"mtype", "规格型号", 80, true, none},
                        {"munit", "计量单位", 60, true, none},
                        {"qty", "数量", 60, false, sum},
                        {"currency", "采购币种价|币种", 60, false, none},
                        {"rsprice", "采购币种价|单价", 60, false, none},
                        {"rdprice", "采购币种价|复价", 70, false, sum},
                        {"sprice", "折结算币种价|单价", 60, false, none},
                        {"dprice", "折结算币种价|复价", 70, false, sum},
                        {"remark", "备注", 150, false, none}});
        break;
    case Layout::ret:
        addbillcolumns(2, 4,
                       {{"mname", "材料名称", 110, true, total},  {"mtype", "规格型号", 80, true, none},
                        {"munit", "计量单位", 60, true, none},    {"qty", "数量", 60, false, sum},
                        {"sprice", "出库价格|单价", 60, false, none}, {"dprice", "出库价格|复价", 70, false, sum},
                        {"rsprice", "价让价格|单价", 60, false, none}, {"rdprice", "价让价格|复价", 70, false, sum},
                        {"remark", "备注", 150, false, none}});
        break;
    }
}

void Tfrmbasicexbill::FormShow(QObject* Sender)
{
    Tfrmbasicbill::FormShow(Sender);
    // Reloaded at each show, so employees added or hidden since the last show are picked up. Only
    // rows with visibled=1 are listed.
    cdsemy.SetData(rmtDM->gettabledata(QStringLiteral("emylist"), QStringLiteral("fid"), QStringLiteral("visibled=1"), 20));
}

// Records which batches the stored lines drew from, for recordbill to free. It then attaches the
// change handlers of the detail's money and quantity fields.
void Tfrmbasicexbill::dataloaded()
{
    // Cleared first, so an inactive detail set or a reload leaves no batches of an earlier bill
    // behind.
    Floadedbatches.clear();
    if (!CDSdetail.Active())
        return;
    // drawnbatch gives 0 for return lines and for lines without a batch, so those are not
    // recorded. A line with qty -2 and rpid 7 is skipped.
    for (CDSdetail.First(); !CDSdetail.Eof(); CDSdetail.Next())
        if (const int rpid = drawnbatch())
            Floadedbatches.insert(rpid);
    // The scan leaves the cursor at the end; it is put back on the first line.
    CDSdetail.First();
    const std::pair<const char*, void (Tfrmbasicexbill::*)()> handlers[] = {
        {"qty", &Tfrmbasicexbill::CDSdetailqtyChange},
        {"sprice", &Tfrmbasicexbill::CDSdetailspriceChange},
        {"dprice", &Tfrmbasicexbill::CDSdetaildpriceChange},
        {"rsprice", &Tfrmbasicexbill::CDSdetailrspriceChange},
        {"rdprice", &Tfrmbasicexbill::CDSdetailrdpriceChange},
    };
    // FindField is used, so a field the detail set lacks simply gets no handler.
    for (const auto& [name, handler] : handlers)
        if (TField* field = CDSdetail.FindField(QString::fromLatin1(name)))
            field->OnChange = [this, h = handler](TField*) { (this->*h)(); };
}

// A new head takes a fresh id from the "eid" sequence, the data module's new-bill date and the
// current user as lister. All of its flags start false.
void Tfrmbasicexbill::cdsmasterAfterInsert()
{
    BillID = rmtDM->GetnewID(QStringLiteral("eid"));
    auto f = [this](const char* name) { return cdsmaster.FieldByName(QString::fromLatin1(name)); };
    f("fid")->SetAsInteger(BillID);
    f("bdate")->SetAsDateTime(rmtDM->newbilldate());
    f("lister")->SetAsString(username);
    f("brecorded")->SetAsBoolean(false);
    f("pid")->SetAsInteger(rmtDM->GetID(QStringLiteral("pid")));
    f("breverse")->SetAsBoolean(false);
    f("breb")->SetAsBoolean(false);
    f("bcylm")->SetAsBoolean(false);
}

void Tfrmbasicexbill::SpeedButton2Click()
{
    picktree(QStringLiteral("dptlist"), DBEdit3, SpeedButton2, QStringLiteral("dptid"), QStringLiteral("dptname"),
             QStringLiteral("dptcode"));
}

void Tfrmbasicexbill::SpeedButton3Click()
{
    picktree(QStringLiteral("pjtlist"), DBEdit5, SpeedButton3, QStringLiteral("pjtid"), QStringLiteral("pjtname"),
             QStringLiteral("pjtcode"));
}

// Keeps the return box (breverse) and the transfer-return box (breb) from both being on. Example:
// breb is true and the clerk ticks DBCheckBox1, so exclusive(DBCheckBox1, "breverse", "breb")
// unticks it and, outside browse state, sets breverse false.
void Tfrmbasicexbill::exclusive(TDBCheckBox* clicked, const char* field, const char* other)
{
    // Unticking can never conflict, and nothing is checked without an active head.
    if (!clicked->Checked() || !cdsmaster.Active())
        return;
    TDBCheckBox* otherbox = clicked == DBCheckBox1 ? DBCheckBox3 : DBCheckBox1;
    // Either the other box's tick or its stored field counts as the other kind being set.
    if (!otherbox->Checked() && !cdsmaster.FieldByName(QString::fromLatin1(other))->AsBoolean())
        return;
    clicked->SetChecked(false);
    // The field is only written while the head is being edited or inserted.
    if (cdsmaster.State() != dsBrowse)
        cdsmaster.FieldByName(QString::fromLatin1(field))->SetAsBoolean(false);
}

void Tfrmbasicexbill::DBCheckBox1Click()
{
    exclusive(DBCheckBox1, "breverse", "breb");
}

void Tfrmbasicexbill::DBCheckBox3Click()
{
    exclusive(DBCheckBox3, "breb", "breverse");
}

// ---------------------------------------------------------------- lines

double Tfrmbasicexbill::amount(double v) const
{
    // Amounts are kept with dpricedots decimals.
    return roundtodigits(qint8(dpricedots), v);
}

QString Tfrmbasicexbill::fnum(const char* name) const
{
    // FieldByName is not const here, hence the cast in this const helper.
    return FloatToStr(const_cast<TClientDataSet&>(CDSdetail).FieldByName(QString::fromLatin1(name))->AsFloat());
}

void Tfrmbasicexbill::CDSdetailqtyChange()
{
    auto f = [this](const char* name) { return CDSdetail.FieldByName(QString::fromLatin1(name)); };
    // The snapshot quantity caps the issue. Example: tempqty 10 and a typed qty of 12 give a
    // warning, and qty is set back to 10.
    if (f("tempqty")->AsFloat() < f("qty")->AsFloat()) {
        MessageDlg(QStringLiteral("出库量(") + fnum("qty") + QStringLiteral(")>制单时的库存量(") + fnum("tempqty")
                       + QStringLiteral(")！"),
                   mtWarning, {mbYes});
        f("qty")->SetAsFloat(f("tempqty")->AsFloat());
    }
    // The whole snapshot takes its amounts whole, as the stock keeps them: a price times the
    // quantity, or the amount rounded to the decimals shown, may miss them, which would leave the
    // emptied stock money and no quantity.
    const double qty = f("qty")->AsFloat();
    // A return gives back its share of the line it returns, the last part what is left of it.
    if (qty < 0 && f("edid")->AsInteger() > 0) {
        // A return line that names the issue line it returns (edid) asks the data module for its
        // share of that line for the returned quantity. Example: qty -3 asks for 3. The settlement
        // part (part[0]) and the purchase-currency part (part[1]) are stored negative.
        const std::array<double, 2> part = rmtDM->returnedpart(false, f("edid")->AsInteger(), f("fid")->AsInteger(), -qty);
        f("dprice")->SetAsFloat(-part[0]);
        if (m_follows)
            followsettlement();
        else
            f("rdprice")->SetAsFloat(-part[1]);
        // Return lines skip the snapshot arithmetic below.
        return;
    }
    // Example: tempqty 10 and tempdprice 33.3333 with qty 10 give dprice 33.3333 exactly, not a
    // product of price and quantity.
    const bool whole = qty == f("tempqty")->AsFloat();
    f("dprice")->SetAsFloat(whole ? f("tempdprice")->AsFloat() : drawnamount(f("tempdprice")->AsFloat(), f("sprice")->AsFloat()));
    if (m_follows)
        followsettlement();
    else
        f("rdprice")->SetAsFloat(whole ? f("temprdprice")->AsFloat()
                                       : drawnamount(f("temprdprice")->AsFloat(), f("rsprice")->AsFloat()));
}

// A line counts as drawing on a batch only with a batch id, a non-negative quantity and a snapshot
// quantity above zero. The last condition keeps drawnamount's and batchpriced's division by
// tempqty away from zero.
bool Tfrmbasicexbill::drawsonbatch() const
{
    TClientDataSet& d = const_cast<TClientDataSet&>(CDSdetail);
    return d.FieldByName(QStringLiteral("rpid"))->AsInteger() > 0 && d.FieldByName(QStringLiteral("qty"))->AsFloat() >= 0
           && d.FieldByName(QStringLiteral("tempqty"))->AsFloat() > 0;
}

double Tfrmbasicexbill::drawnamount(double snapshot, double price) const
{
    TClientDataSet& d = const_cast<TClientDataSet&>(CDSdetail);
    const double qty = d.FieldByName(QStringLiteral("qty"))->AsFloat();
    // A line on a price batch takes the share of the batch's money its quantity carries.
    if (drawsonbatch())
        return amount(snapshot * qty / d.FieldByName(QStringLiteral("tempqty"))->AsFloat());
    // Example: a batch line with snapshot 100, tempqty 3 and qty 1 (dpricedots 2) gives 33.33. A
    // line off a batch with qty 4 at price 2.5 gives 10.
    return amount(qty * price);
}

// Example with spricedots 2: a snapshot of 100 for 3 units gives a batch price of 33.33. A typed
// 33.334 is within half of 0.01 and is accepted. A typed 35 is warned about, reset to 33.33, and
// false is returned.
bool Tfrmbasicexbill::batchpriced(const char* pricefield, const char* snapshotfield)
{
    // Average-priced and return lines accept any typed price.
    if (!drawsonbatch())
        return true;
    TField* price = CDSdetail.FieldByName(QString::fromLatin1(pricefield));
    const double own = roundtodigits(qint8(spricedots), CDSdetail.FieldByName(QString::fromLatin1(snapshotfield))->AsFloat()
                                                            / CDSdetail.FieldByName(QStringLiteral("tempqty"))->AsFloat());
    if (std::abs(price->AsFloat() - own) < 0.5 * std::pow(10.0, -qint8(spricedots)))
        return true;
    MessageDlg(QStringLiteral("按批次计价的材料出库单价就是价格批次的单价(") + FloatToStr(own)
                   + QStringLiteral(")，不能修改：材料的价格只能通过入库单或退库单改变！"),
               mtWarning, {mbYes});
    price->SetAsFloat(own);
    return false;
}

void Tfrmbasicexbill::CDSdetailspriceChange()
{
    // A price put back to the batch's has set the amount again.
    if (!batchpriced("sprice", "tempdprice"))
        return;
    auto f = [this](const char* name) { return CDSdetail.FieldByName(QString::fromLatin1(name)); };
    const double qty = f("qty")->AsFloat();
    // A part quantity takes its share by drawnamount. The snapshot's whole quantity takes the
    // snapshot's money unchanged.
    f("dprice")->SetAsFloat(qty != f("tempqty")->AsFloat() ? drawnamount(f("tempdprice")->AsFloat(), f("sprice")->AsFloat())
                                                           : f("tempdprice")->AsFloat());
    followsettlement();
}

void Tfrmbasicexbill::CDSdetailrspriceChange()
{
    // In a following layout the typed purchase-currency price is overwritten by the settlement
    // price.
    if (m_follows) {
        followsettlement();
        return;
    }
    if (!batchpriced("rsprice", "temprdprice"))
        return;
    auto f = [this](const char* name) { return CDSdetail.FieldByName(QString::fromLatin1(name)); };
    const double qty = f("qty")->AsFloat();
    f("rdprice")->SetAsFloat(qty != f("tempqty")->AsFloat() ? drawnamount(f("temprdprice")->AsFloat(), f("rsprice")->AsFloat())
                                                            : f("temprdprice")->AsFloat());
}

void Tfrmbasicexbill::CDSdetaildpriceChange()
{
    TField* dprice = CDSdetail.FieldByName(QStringLiteral("dprice"));
    TField* temp = CDSdetail.FieldByName(QStringLiteral("tempdprice"));
    // An amount above the snapshot's money is cut back. Example: qty 5 of tempqty 10 with
    // tempdprice 100 and a typed 120 is cut to 50.
    if (temp->AsFloat() < dprice->AsFloat()) {
        MessageDlg(QStringLiteral("出库金额(") + fnum("dprice") + QStringLiteral(")>库存金额(") + fnum("tempdprice")
                       + QStringLiteral(")！"),
                   mtWarning, {mbYes});
        dprice->SetAsFloat(snapshotshare(temp->AsFloat()));
    }
    followsettlement();
}

void Tfrmbasicexbill::CDSdetailrdpriceChange()
{
    // In a following layout a typed purchase-currency amount is overwritten by the settlement
    // amount.
    if (m_follows) {
        followsettlement();
        return;
    }
    TField* rdprice = CDSdetail.FieldByName(QStringLiteral("rdprice"));
    TField* temp = CDSdetail.FieldByName(QStringLiteral("temprdprice"));
    if (temp->AsFloat() < rdprice->AsFloat()) {
        MessageDlg(QStringLiteral("实价金额(") + fnum("rdprice") + QStringLiteral(")>库存实价金额(")
                       + fnum("temprdprice") + QStringLiteral(")！"),
                   mtWarning, {mbYes});
        rdprice->SetAsFloat(snapshotshare(temp->AsFloat()));
    }
}

// Example: value 100, qty 5 and whole 10 give 50. With value 0.01, qty 9, whole 10 and dpricedots
// 2, the share rounds to 0.01, which equals value, so 0.01 - 0.01 = 0 is returned and the
// remaining unit keeps the cent.
double Tfrmbasicexbill::snapshotshare(double value) const
{
    TClientDataSet& d = const_cast<TClientDataSet&>(CDSdetail);
    const double qty = d.FieldByName(QStringLiteral("qty"))->AsFloat();
    const double whole = d.FieldByName(QStringLiteral("tempqty"))->AsFloat();
    // The whole quantity, a return line, no snapshot or no money all take the value unchanged.
    if (whole <= 0 || qty <= 0 || qty >= whole || value <= 0)
        return value;
    // The share of the quantity; what is left of the snapshot keeps at least the amount's last
    // decimal, for the quantity left with it is never without money.
    const double share = amount(value * qty / whole);
    return share < value ? share : amount(value - std::pow(10.0, -qint8(dpricedots)));
}

// Copies sprice into rsprice and dprice into rdprice, only when the layout follows.
void Tfrmbasicexbill::followsettlement()
{
    // A single-currency bill shows no purchase-currency figures: they are the settlement ones.
    if (m_follows)
        followfields({{"rsprice", "sprice"}, {"rdprice", "dprice"}});
}

// Chooses the line picker by the bill's kind. A return picks from issues and passes the head's
// unit in returndptid. A transfer-return uses Tfrmimdetail. Any other bill uses the batch picker
// Tfrmexdetail. The base then opens the chosen picker.
void Tfrmbasicexbill::btlistaddClick()
{
    if (DBCheckBox1->Checked()) {
        returndptid = cdsmaster.FieldByName(QStringLiteral("dptid"))->AsInteger();
        modifyform = [](QWidget* owner) -> TForm* { return new Tfrmexdetail_R(owner); };
    } else if (DBCheckBox3->Checked()) {
        modifyform = [](QWidget* owner) -> TForm* { return new Tfrmimdetail(owner); };
    } else {
        modifyform = [](QWidget* owner) -> TForm* { return new Tfrmexdetail(owner); };
    }
    Tfrmbasicbill::btlistaddClick();
}

// ---------------------------------------------------------------- saving, deleting, auditing

int Tfrmbasicexbill::drawnbatch()
{
    // A return line names the batch it gives back to and holds nothing.
    return CDSdetail.FieldByName(QStringLiteral("qty"))->AsFloat() >= 0
               ? CDSdetail.FieldByName(QStringLiteral("rpid"))->AsInteger()
               : 0;
}

TDataPacket Tfrmbasicexbill::shownlines(const TDataPacket& loaded, int id)
{
    // What each issue line may draw now: a new quantity is checked against the stock as it
    // stands, not against a snapshot taken when the line was first entered (or none at all).
    return rmtDM->issuesnapshots(loaded, id);
}

// Floadedbatches holds the lines as last loaded, not as edited since, so the batches of deleted
// lines are among those offered to be freed.
UnitOutcome Tfrmbasicexbill::recordbill()
{
    // Posted lines have drawn their quantities: what is left of each batch the bill held is
    // free, with the posting or not at all.
    return rmtDM->exbillrecord(&cdsmaster, &CDSdetail,
                               TrmtDM::freebatches(BillID, QList<int>(Floadedbatches.begin(), Floadedbatches.end())));
}

UnitOutcome Tfrmbasicexbill::reversebill()
{
    return rmtDM->exbillreverse(&cdsmaster, &CDSdetail);
}

// ---------------------------------------------------------------- the return layout

Tfrmbasicrebill::Tfrmbasicrebill(QWidget* AOwner) : Tfrmbasicexbill(AOwner)
{
    // The return layout shows the issue price beside a second price pair. Since buildgrid resets
    // m_follows, that pair is typed independently.
    buildgrid(Layout::ret);
}
