#pragma once
// Tfrmexdetail: the stock-out price-batch picker. The materials of the chosen category (and its
// sub-categories) that have stock; a batch-priced or planned-price material opens the panel of
// its open price batches, a moving-average material becomes a line at once with its whole
// stock. A chosen batch becomes a bill line with a snapshot of the batch; a batch that a line
// of the bill already draws from, or that a saved bill holds, is refused.
#include "MaterialPicker.h"

#include "platform/gui/DBControls.h"

#include <QSet>

#include <utility>

class Tfrmexdetail : public TfrmBasicdetail {
    Q_OBJECT
public:
    explicit Tfrmexdetail(QWidget* AOwner = nullptr);
    ~Tfrmexdetail() override;

    TClientDataSet ClientDataSet1;   // the materials
    TDataSource DataSource1;
    QFrame* Panel6;                  // the batch panel
    TDBEdit* DBEdit1;                // mname
    TDBEdit* DBEdit2;                // mtype
    TDBEdit* DBEdit3;                // munit
    TDBEdit* DBEdit4;                // remark
    TDBGridGx* DBGridGx2;            // the batches (on cdsbaseinfo)
    TButton* Button3;                // 上层

    void TreeView1Change(QObject* Sender, TTreeNode* Node) override;
    void ClientDataSet1AfterScroll();
    void DBGridGx1DblClick() override;
    void DBGridGx2DblClick();
    void Button2Click() override;
    // 取消 frees the batch of the line it takes out: it may be chosen again.
    void Button1Click() override;
    void Button3Click();
    void cdsbaseinfoAfterInsert() override;
    void cdsbaseinfoAfterPost() override;
    void acSaveExecute() override;
    void acRefrshExecute() override;
    void acQueryExecute() override;

    bool batchview() const { return !Panel6->isHidden(); }
    int materialid() const { return mid; }

private:
    // Reads the materials of a condition with the current statement.
    void loadmaterials(const DbStatement& condition);
    void materialgrid();
    void batchgrid();
    void loadbatches();
    // Shows the batches of the current material: the edits, the line a batch makes and the
    // batches all come from that one material.
    void showbatches();
    // Back to the material list.
    void materialview();
    // The quantity and value sums of the batch list, in units of the fourth decimal.
    std::pair<qint64, qint64> batchsums();
    // Shows what of the sums differs from the material's stock; whether anything did.
    bool sumsdisagree(std::pair<qint64, qint64> sums);
    // The current material is priced by moving average: it becomes a line at once.
    bool averaged();
    DbStatement categorycondition() const;
    // The current condition narrowed to material names that contain a text.
    DbStatement searchcondition(const QString& text) const;
    double FQty = 0;
    double Fcost = 0;
    int mid = 0;
    bool Fcategory = false;   // a category has been chosen
    QString Fsearch;          // the last search text
    QSet<int> Ftaken;         // batches drawn by the bill's lines
    int Fchosenbatch = 0;     // the batch of the last choice, 0 for none
    // Appends the bill's line of a choice of batch (0 for none).
    TDataSet* appendline(int batch);
    std::pair<qint64, qint64> Floaded;   // the batch list's sums as read
};
