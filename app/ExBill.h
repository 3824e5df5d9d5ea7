#pragma once
// Tfrmbasicexbill: the stock-out bill. Materials issued to a using unit for a project; each
// ordinary line is drawn from a price batch or from the moving-average stock and keeps a
// snapshot of what it was drawn from, against which quantities and amounts are checked as
// they are typed. The head's kind boxes turn it into a return (lines picked from the unit's
// earlier issues) or a temporary return for a transfer (lines picked from the material list).
// The batches a saved bill draws from are marked taken, with the save that stores its lines,
// until the bill is posted or deleted; a deleted line's batch is freed by the save.
//   Tfrmbasicexbill   the bill (dispatch code 12)
//   Tfrmbasicrebill   the same bill with the return layout of its lines (dispatch code 14)
#include "BillBase.h"

#include "grid/support/DBCtrlsGxDateTime.h"

#include <QSet>

class Tfrmbasicexbill : public Tfrmbasicbill {
    Q_OBJECT
public:
    explicit Tfrmbasicexbill(QWidget* AOwner = nullptr);
    ~Tfrmbasicexbill() override;

    TDBEdit* DBEdit3;          // dptname
    QToolButton* SpeedButton2;
    TDBEdit* DBEdit5;          // pjtname
    QToolButton* SpeedButton3;
    TDBEdit* DBEdit1;          // billnum
    TDBDateTimeEditGx* DBDateTimeEditGx1;   // bdate
    TDBLookupComboBox* DBLookupComboBox3;   // rcid
    TDBEdit* DBEdit4;          // remark
    TDBCheckBox* DBCheckBox3;  // breb
    TDBCheckBox* DBCheckBox2;  // bcylm
    TClientDataSet cdsemy;
    TDataSource dsemy;

    void FormShow(QObject* Sender) override;
    void btlistaddClick() override;
    void cdsmasterAfterInsert() override;
    bool holdsbatches() const override { return true; }
    void CDSdetailqtyChange();
    void CDSdetailspriceChange();
    void CDSdetaildpriceChange();
    void CDSdetailrspriceChange();
    void CDSdetailrdpriceChange();
    void DBCheckBox1Click();
    void DBCheckBox3Click();
    void SpeedButton2Click();
    void SpeedButton3Click();

protected:
    void dataloaded() override;
    TDataPacket shownlines(const TDataPacket& loaded, int id) override;
    UnitOutcome recordbill() override;
    UnitOutcome reversebill() override;
    enum class Layout { local, overseas, ret };
    void buildgrid(Layout layout);

private:
    // Ticks off a kind box again when the other one is ticked.
    void exclusive(TDBCheckBox* clicked, const char* field, const char* other);
    // The batch the current line draws on and holds; 0 for none.
    int drawnbatch();
    double amount(double v) const;
    QString fnum(const char* name) const;
    // What the current line may take of an amount value of its snapshot, as an amount typed over
    // it is cut back: all of it for the snapshot's whole quantity, else the quantity's share of
    // it, which leaves money for the quantity left.
    double snapshotshare(double value) const;
    // The line draws on a price batch (an issue line with a batch and a snapshot of it).
    bool drawsonbatch() const;
    // What the line's quantity takes: on a batch its share of the snapshot's money, else the
    // quantity at price.
    double drawnamount(double snapshot, double price) const;
    // A line on a batch has the batch's unit price (its snapshot's money over its quantity): a
    // price typed over it is refused, put back and False returned.
    bool batchpriced(const char* pricefield, const char* snapshotfield);
    // The purchase-currency price and amount := the settlement ones, where they follow them.
    void followsettlement();
    // The lines' purchase-currency figures follow the settlement ones: a single-currency layout.
    bool m_follows = false;
    // The batches the stored lines drew from when the bill was loaded.
    QSet<int> Floadedbatches;
};

class Tfrmbasicrebill : public Tfrmbasicexbill {
    Q_OBJECT
public:
    explicit Tfrmbasicrebill(QWidget* AOwner = nullptr);
};
