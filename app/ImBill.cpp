// The stock-in bill.
#include "ImBill.h"

#include "DropDownPicker.h"
#include "ImPicker.h"
#include "ReturnPicker.h"
#include "SysSetForm.h"

#include "data/DM.h"
#include "data/DataProcess.h"
#include "data/frmconst.h"
#include "platform/db/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/Dialogs.h"

#include <QScopedValueRollback>
#include <QVBoxLayout>

namespace {

bool hasqty(TField* qty)
{
    return !qty->IsNull() && qty->AsFloat() != 0;
}

} // namespace

Tfrmbasicimbill::Tfrmbasicimbill(QWidget* AOwner) : Tfrmbasicbill(AOwner)
{
    SetCaption(QStringLiteral("材料入库单"));
    fmastertable = QStringLiteral("ibmaster");
    fdetailtable = QStringLiteral("ibdetail");
    vmastertable = QStringLiteral("vibmaster");
    vdetailtable = QStringLiteral("vibdetail");
    Fmkey = Fdkey = Fmfkey = QStringLiteral("fid");
    fdfkey = QStringLiteral("iid");
    billtype = false;
    modifyform = [](QWidget* owner) -> TForm* { return new Tfrmimdetail(owner); };
    printfile = imbillprintfile;
    DBCheckBox1->setText(QStringLiteral("冲帐或退货"));

    DBEdit3 = headedit("DBEdit3", "supname");
    DBEdit3->SetReadOnly(true);
    SpeedButton3 = headbutton("SpeedButton3");
    DBEdit1 = headedit("DBEdit1", "cfname");
    DBEdit1->SetReadOnly(true);
    SpeedButton2 = headbutton("SpeedButton2");
    DBEdit2 = headedit("DBEdit2", "billnum");
    DBEdit2->setMaxLength(20);
    SpeedButton1->setParent(headpanel);
    DBDateTimeEditGx1 = headdate("DBDateTimeEditGx1", "bdate");
    dsemply.SetDataSet(&cdsemply);
    dscurrency.SetDataSet(&cdscurrency);
    DBLookupComboBox2 = headlookup(headpanel, "DBLookupComboBox2", 10, &dsemply, "emyname", "ckid");
    DBEdit5 = headedit("DBEdit5", "remark");
    GroupBox1 = new QGroupBox(QStringLiteral("选择采购币种"), headpanel);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* gbox = new QVBoxLayout(GroupBox1);
    gbox->setContentsMargins(4, 2, 4, 2);
    DBLookupComboBox1 = headlookup(GroupBox1, "DBLookupComboBox1", 10, &dscurrency, "cryname", "cid");
    gbox->addWidget(DBLookupComboBox1);

    placeheadrow(0, {{"供应厂商", DBEdit3, SpeedButton3}, {"材料来源", DBEdit1, SpeedButton2},
                     {"票据编号", DBEdit2, SpeedButton1}});
    placeheadrow(1, {{"入库日期", DBDateTimeEditGx1}, {"交验员", DBLookupComboBox2}, {"备         注", DBEdit5}});
    headgrid->addWidget(GroupBox1, 0, 9, 2, 1);
    DBbilltype = DBEdit2;

    connect(SpeedButton2, &QToolButton::clicked, this, Application->Guarded([this] { SpeedButton2Click(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, Application->Guarded([this] { SpeedButton3Click(); }));
    buildgrid();
}

void Tfrmbasicimbill::buildgrid()
{
    initbillgrid();
    DBGridGx1->SetFooterColor(clSilver);
    TFont footerfont = *DBGridGx1->FooterFont();
    footerfont.SetName(QStringLiteral("楷体"));
    footerfont.SetStyle(fsBold);
    DBGridGx1->SetFooterFont(footerfont);
    const bool overseas = systype == TSystype::overseas;
    // A stored layout other than 1 is the finished-goods one, as the settings form shows it.
    const bool layoutA = !overseas && Tfrmsystemset::imbilllayout(imbilltype) == 0;
    constexpr TFoot none = TFoot::none, sum = TFoot::sum, total = TFoot::total;
    if (layoutA) {
        addbillcolumns(0, 5,
                       {{"mname", "材料名称", 130, true, total}, {"mtype", "规格型号", 100, true, none},
                        {"munit", "单位", 80, true, none},       {"qty", "数量", 80, false, sum},
                        {"sprice", "单价", 80, false, none},     {"dprice", "复价", 100, false, sum},
                        {"remark", "备注", 200, false, none}});
    } else {
        const char* g1 = overseas ? "采购币种价格" : "实际价格";
        const char* g2 = overseas ? "折结算币种价格" : "计划价格";
        const QByteArray t[5] = {QByteArray(g1) + "|实价", QByteArray(g1) + "|运什费", QByteArray(g1) + "|合计",
                                 QByteArray(g2) + "|单价", QByteArray(g2) + "|复价"};
        addbillcolumns(2, 4,
                       {{"mname", "材料名称", 110, true, total}, {"mtype", "规格型号", 80, true, none},
                        {"munit", "单位", 60, true, none},       {"qty", "数量", 60, false, sum},
                        {"rprice", t[0].constData(), 60, false, none}, {"expense", t[1].constData(), 60, false, sum},
                        {"amount", t[2].constData(), 70, false, sum},  {"sprice", t[3].constData(), 60, false, none},
                        {"dprice", t[4].constData(), 70, false, sum},  {"remark", "备注", 150, false, none}},
                       overseas);
    }
    GroupBox1->setVisible(overseas);
}

void Tfrmbasicimbill::FormShow(QObject* Sender)
{
    Tfrmbasicbill::FormShow(Sender);
    cdsemply.SetData(rmtDM->gettabledata(QStringLiteral("emylist"), QStringLiteral("fid"), QStringLiteral("visibled=1"), 20));
    if (systype == TSystype::overseas) {
        cdscurrency.SetData(rmtDM->gettabledata(QStringLiteral("currencyset"), QStringLiteral("fid"),
                                                QStringLiteral("visibled=1"), 20));
        // Without a usable list (told when the bill was shown) nothing converts: its lines keep
        // no settlement figures, which the save refuses.
        defaultbalance = currencylistfault(rmtDM->currencylist()).isEmpty() ? rmtDM->getdefaultbalance() : 0;
    }
}

void Tfrmbasicimbill::dataloaded()
{
    if (CDSdetail.Active()) {
        for (const char* f : {"rprice", "expense"})
            if (TField* field = CDSdetail.FindField(QString::fromLatin1(f)))
                field->OnChange = [this](TField*) { CDSdetailrpriceChange(); };
        if (TField* field = CDSdetail.FindField(QStringLiteral("qty")))
            field->OnChange = [this](TField*) { CDSdetailqtyChange(); };
        if (TField* field = CDSdetail.FindField(QStringLiteral("sprice")))
            field->OnChange = [this](TField*) { CDSdetailspriceChange(); };
        if (TField* field = CDSdetail.FindField(QStringLiteral("dprice")))
            field->OnChange = [this](TField*) { CDSdetaildpriceChange(); };
    }
    // Only the purchase currency re-prices the lines, and only where there is one.
    if (cdsmaster.Active() && systype == TSystype::overseas)
        if (TField* field = cdsmaster.FindField(QStringLiteral("cid")))
            field->OnChange = [this](TField*) { cdscurrencyfidChange(); };
}

void Tfrmbasicimbill::cdsmasterAfterInsert()
{
    BillID = rmtDM->GetnewID(QStringLiteral("iid"));
    cdsmaster.FieldByName(QStringLiteral("fid"))->SetAsInteger(BillID);
    cdsmaster.FieldByName(QStringLiteral("bdate"))->SetAsDateTime(rmtDM->newbilldate());
    cdsmaster.FieldByName(QStringLiteral("lister"))->SetAsString(username);
    cdsmaster.FieldByName(QStringLiteral("brecorded"))->SetAsBoolean(false);
    cdsmaster.FieldByName(QStringLiteral("pid"))->SetAsInteger(rmtDM->GetID(QStringLiteral("pid")));
    cdsmaster.FieldByName(QStringLiteral("breverse"))->SetAsBoolean(false);
    cdsmaster.FieldByName(QStringLiteral("billnum"))->SetAsString(QString());
}

void Tfrmbasicimbill::SpeedButton2Click()
{
    picktree(QStringLiteral("cflist"), DBEdit1, SpeedButton2, QStringLiteral("cfid"), QStringLiteral("cfname"),
             QStringLiteral("cfcode"));
}

void Tfrmbasicimbill::SpeedButton3Click()
{
    picktree(QStringLiteral("suplist"), DBEdit3, SpeedButton3, QStringLiteral("supid"), QStringLiteral("supname"),
             QStringLiteral("supcode"));
}

void Tfrmbasicimbill::CDSdetailrpriceChange()
{
    TField* qty = CDSdetail.FieldByName(QStringLiteral("qty"));
    const int mid = CDSdetail.FieldByName(QStringLiteral("mid"))->AsInteger();
    auto fld = [this](const char* name) { return CDSdetail.FieldByName(QString::fromLatin1(name)); };
    const int pm = rmtDM->getpricemodal(mid);
    const double rate = rmtDM->GetAdmiRate(mid) / 100.0 + 1;
    // A planned-price material is received at its planned price; before it has one, at the price
    // the line gives (its posting makes that the planned price).
    const std::optional<double> plannedprice = pm == 2 ? rmtDM->plannedprice(mid) : std::nullopt;
    const bool planned = plannedprice.has_value();
    const double plannedvalue = plannedprice.value_or(0);
    if (systype == TSystype::overseas) {
        const double f = fld("rprice")->AsFloat() + fld("expense")->AsFloat();
        fld("amount")->SetAsFloat(roundtodigits(qint8(dpricedots), f));
        if (hasqty(qty))
            fld("rsprice")->SetAsFloat(roundtodigits(qint8(spricedots), f / qty->AsFloat()));
        fld("rdprice")->SetAsFloat(f);
        // Into the settlement currency at the two rates; with either missing there is no
        // settlement value, and none is made up from the purchase amount.
        const double value =
            curbalance > 0 && defaultbalance > 0 ? fld("amount")->AsFloat() * rate / curbalance * defaultbalance : 0;
        if (planned)
            fld("sprice")->SetAsFloat(plannedvalue);
        else if (hasqty(qty))
            fld("sprice")->SetAsFloat(roundtodigits(qint8(spricedots), value / qty->AsFloat()));
    } else if (Tfrmsystemset::imbilllayout(imbilltype) == 0) {
        if (planned)
            fld("sprice")->SetAsFloat(roundtodigits(qint8(spricedots), plannedvalue));
    } else {
        fld("amount")->SetAsFloat(roundtodigits(qint8(dpricedots), fld("rprice")->AsFloat() + fld("expense")->AsFloat()));
        if (!hasqty(qty))
            return;
        if (planned)
            fld("sprice")->SetAsFloat(plannedvalue);
        else
            fld("sprice")->SetAsFloat(
                roundtodigits(qint8(spricedots), fld("amount")->AsFloat() * rate / qty->AsFloat()));
    }
}

void Tfrmbasicimbill::CDSdetailqtyChange()
{
    CDSdetailrpriceChange();
    // The amount follows the new quantity at the line's unit price, when it has one.
    if (!CDSdetail.FieldByName(QStringLiteral("sprice"))->IsNull())
        CDSdetailspriceChange();
    givebackshare();
}

void Tfrmbasicimbill::givebackshare()
{
    auto fld = [this](const char* name) { return CDSdetail.FieldByName(QString::fromLatin1(name)); };
    const int idid = fld("idid")->AsInteger();
    const double qty = -fld("qty")->AsFloat();
    if (qty <= 0 || idid <= 0)
        return;
    const std::array<double, 2> part = rmtDM->returnedpart(true, idid, fld("fid")->AsInteger(), qty);
    const TrmtDM::TableValues line = rmtDM->gettablevalues(QStringLiteral("ibdetail"), {QStringLiteral("fid")}, {idid},
                                                           {QStringLiteral("qty"), QStringLiteral("rprice"),
                                                            QStringLiteral("expense"), QStringLiteral("sprice")});
    if (systype == TSystype::overseas || Tfrmsystemset::imbilllayout(imbilltype) != 0) {
        // The actual price and the expenses go back negated, each its share; on an overseas set
        // the two together are the purchase-currency amount, so the price takes what of it the
        // expenses leave. The price rules then give the purchase unit price from them.
        const double expense = returnedamount(line[2], qty, line[0], dpricedots);
        fld("expense")->SetAsFloat(-expense);
        fld("rprice")->SetAsFloat(-(systype == TSystype::overseas ? roundtodigits(qint8(dpricedots), part[1] - expense)
                                                                   : returnedamount(line[1], qty, line[0], dpricedots)));
    }
    fld("sprice")->SetAsFloat(line[3]);
    fld("dprice")->SetAsFloat(-part[0]);
    if (systype == TSystype::overseas)
        fld("rdprice")->SetAsFloat(-part[1]);
}

void Tfrmbasicimbill::CDSdetailspriceChange()
{
    // A price derived from a typed amount leaves that amount as typed.
    if (!m_pricefromamount) {
        const QScopedValueRollback<bool> deriving(m_amountfromprice, true);
        CDSdetail.FieldByName(QStringLiteral("dprice"))
            ->SetAsFloat(roundtodigits(qint8(dpricedots), CDSdetail.FieldByName(QStringLiteral("qty"))->AsFloat()
                                                              * CDSdetail.FieldByName(QStringLiteral("sprice"))->AsFloat()));
    }
    followsettlement();
}

void Tfrmbasicimbill::CDSdetaildpriceChange()
{
    // Only an amount the clerk typed gives the unit price; without a quantity there is none to give.
    // A line that gives back an earlier receipt's keeps that receipt's price.
    TField* qty = CDSdetail.FieldByName(QStringLiteral("qty"));
    if (!m_amountfromprice && hasqty(qty) && CDSdetail.FieldByName(QStringLiteral("idid"))->AsInteger() == 0) {
        const QScopedValueRollback<bool> deriving(m_pricefromamount, true);
        CDSdetail.FieldByName(QStringLiteral("sprice"))
            ->SetAsFloat(roundtodigits(qint8(spricedots),
                                       CDSdetail.FieldByName(QStringLiteral("dprice"))->AsFloat() / qty->AsFloat()));
    }
    followsettlement();
}

void Tfrmbasicimbill::followsettlement()
{
    // With one currency the purchase-currency price and amount are the settlement ones; the grid
    // does not show them, so they follow every change of the shown ones. (With a purchase
    // currency they follow the actual price and expenses: see CDSdetailrpriceChange.) The layout
    // without actual prices has no total of its own either: it is the line's amount.
    if (systype == TSystype::overseas)
        return;
    followfields({{"rsprice", "sprice"}, {"rdprice", "dprice"}});
    if (Tfrmsystemset::imbilllayout(imbilltype) == 0)
        followfields({{"amount", "dprice"}});
}

void Tfrmbasicimbill::cdscurrencyfidChange()
{
    if (systype != TSystype::overseas)
        return;
    const int cid = cdsmaster.FieldByName(QStringLiteral("cid"))->AsInteger();
    curbalance = rmtDM->gettablevalue(QStringLiteral("currencyset"), QStringLiteral("fid"), cid, QStringLiteral("tobalance"));
    if (!CDSdetail.Active() || CDSdetail.ReadOnly())
        return;
    if (CDSdetail.State() == dsEdit || CDSdetail.State() == dsInsert)
        CDSdetail.Post();
    for (CDSdetail.First(); !CDSdetail.Eof(); CDSdetail.Next()) {
        CDSdetail.Edit();
        CDSdetailrpriceChange();
        // A return keeps what it gives back, whatever the rate is now.
        givebackshare();
        CDSdetail.Post();
    }
}

void Tfrmbasicimbill::btlistaddClick()
{
    if (systype == TSystype::overseas && cdsmaster.FieldByName(QStringLiteral("cid"))->AsInteger() == 0) {
        MessageDlg(QStringLiteral("别猴急，先选择采购币种!"), mtConfirmation, {mbYes});
        return;
    }
    if (cdsmaster.FieldByName(QStringLiteral("breverse"))->AsBoolean()) {
        returnsupid = cdsmaster.FieldByName(QStringLiteral("supid"))->AsInteger();
        modifyform = [](QWidget* owner) -> TForm* { return new Tfrmimdetail_R(owner); };
    } else {
        modifyform = [](QWidget* owner) -> TForm* { return new Tfrmimdetail(owner); };
    }
    Tfrmbasicbill::btlistaddClick();
}

UnitOutcome Tfrmbasicimbill::recordbill()
{
    return rmtDM->imbillrecord(&cdsmaster, &CDSdetail);
}

UnitOutcome Tfrmbasicimbill::reversebill()
{
    return rmtDM->imbillreverse(&cdsmaster, &CDSdetail);
}
