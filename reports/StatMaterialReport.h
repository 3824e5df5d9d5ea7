#pragma once
// Tfrmmaterialreport: the stock and in/out/stock report of a period. The summary by category
// (opening, receipts, issues, closing; quantity and amount each), the detail by category and
// material, and the closing stock list.
#include "ReportBase.h"
#include "data/DM.h"

class Tfrmmaterialreport : public Tfrmbasicreport {
public:
    explicit Tfrmmaterialreport(QWidget* AOwner = nullptr);

    void calsbillExecute(QObject* Sender) override;
    void Calsdata();
    void printbillExecute(QObject* Sender) override;

private:
    class Texts;
    // The rows of a leaf category's materials, in key order, with their figures of the period.
    void materialrows(const QString& code, const TrmtDM::TPeriodFigures& figures, Texts& texts, int& row2, int& row3,
                      int& stockno);
};
