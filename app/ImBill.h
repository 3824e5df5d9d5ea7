#pragma once
// Tfrmbasicimbill: the stock-in bill. Materials received from a supplier with their source,
// quantities and prices; three line layouts by the account set's settings, the price rules
// that turn entered prices into stock prices, and auditing through the stock engine. With the
// reversal box ticked its line picker offers earlier receipts of the supplier to return.
#include "BillBase.h"

#include "grid/support/DBCtrlsGxDateTime.h"

#include <QGroupBox>

class Tfrmbasicimbill : public Tfrmbasicbill {
    Q_OBJECT
public:
    explicit Tfrmbasicimbill(QWidget* AOwner = nullptr);

    TDBEdit* DBEdit3;          // supname
    QToolButton* SpeedButton3;
    TDBEdit* DBEdit1;          // cfname
    QToolButton* SpeedButton2;
    TDBEdit* DBEdit2;          // billnum
    TDBDateTimeEditGx* DBDateTimeEditGx1;   // bdate
    TDBLookupComboBox* DBLookupComboBox2;   // ckid
    TDBEdit* DBEdit5;          // remark
    QGroupBox* GroupBox1;      // 选择采购币种
    TDBLookupComboBox* DBLookupComboBox1;   // cid
    TClientDataSet cdsemply;
    TDataSource dsemply;
    TClientDataSet cdscurrency;
    TDataSource dscurrency;

    void FormShow(QObject* Sender) override;
    void btlistaddClick() override;
    void cdsmasterAfterInsert() override;
    // The price rules of a line (quantity, actual price or expense changed).
    void CDSdetailrpriceChange();
    // Quantity changed: the price rules, then the amount at the line's unit price.
    void CDSdetailqtyChange();
    // The line amount (unit price changed).
    void CDSdetailspriceChange();
    // Amount typed: the unit price it gives at the line's quantity, the amount left as typed.
    void CDSdetaildpriceChange();
    // The purchase currency changed: every line priced again at its rate.
    void cdscurrencyfidChange();
    void SpeedButton2Click();
    void SpeedButton3Click();

    double currencyrate() const { return curbalance; }
    double settlementrate() const { return defaultbalance; }

protected:
    void dataloaded() override;
    UnitOutcome recordbill() override;
    UnitOutcome reversebill() override;

private:
    void buildgrid();
    // On an account set of one currency: the purchase-currency price and amount := the line's
    // settlement ones.
    void followsettlement();
    // A return line (one that names a receipt line, with a negative quantity; other lines are
    // left alone) gives back its share of that line, the last part what is left of it: its
    // amounts (and on a set with actual prices its price and expenses) negated, at the unit price
    // the line came in at.
    void givebackshare();
    double defaultbalance = 0;
    double curbalance = 0;
    // Which of amount and unit price the form is deriving from the other: the derived one's
    // change does not derive back.
    bool m_amountfromprice = false;
    bool m_pricefromamount = false;
};
