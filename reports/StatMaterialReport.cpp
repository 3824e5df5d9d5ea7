#include "StatMaterialReport.h"

#include "data/DM.h"
#include "data/DataProcess.h"
#include "data/ReportGrid.h"
#include "data/frmconst.h"
#include "platform/gui/FontScale.h"
#include "platform/rtl/Format.h"

#include <charconv>
#include <cstring>
#include <vector>

namespace {

void setwidths(TStringGrid* grid, std::initializer_list<int> widths)
{
    int c = 0;
    for (int w : widths)
        grid->SetColWidths(c++, Scaled(w));
}

// Makes cells the row at row (added when it is the grid's end) and moves row on.
void putcells(TStringGrid* grid, int& row, QVector<QString>&& cells)
{
    Tfrmbasicreport::ensurerow(grid, row);
    grid->SetRow(row++, std::move(cells));
}

} // namespace

// The texts of one computation: a figure's general number text (FloatToStr) and a running
// number's, made once for equal values met close together (quantities and prices repeat from
// material to material) and shared by the cells that show them. The figures' texts are kept in
// a small table by value, each value in one place, the text of another value taking it over.
class Tfrmmaterialreport::Texts {
public:
    Texts() : m_figures(kPlaces) {}
    const QString& figure(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        Place& place = m_figures[size_t((bits * 0x9E3779B97F4A7C15ull) >> (64 - kPlaceBits))];
        if (place.text.isNull() || place.bits != bits) {
            place.bits = bits;
            place.text = FloatToStr(v);
        }
        return place.text;
    }
    const QString& number(int n)
    {
        while (m_numbers.size() <= n) {
            char digits[16];
            const char* end = std::to_chars(digits, digits + sizeof digits, m_numbers.size()).ptr;
            m_numbers.append(QString::fromLatin1(digits, end - digits));
        }
        return m_numbers[n];
    }
    // The texts of the figures from..to-1 (pairs of quantity and amount) into out, each only
    // when not zero, as putpair writes them.
    void figures(const TrmtDM::TNumCosts& x, int from, int to, QString* out)
    {
        for (int i = from; i < to; ++i)
            if (x[i] != 0)
                out[i - from] = figure(x[i]);
    }

private:
    static constexpr int kPlaceBits = 9;
    static constexpr size_t kPlaces = size_t(1) << kPlaceBits;
    struct Place {
        quint64 bits = 0;
        QString text;
    };
    std::vector<Place> m_figures;
    QList<QString> m_numbers;
};

Tfrmmaterialreport::Tfrmmaterialreport(QWidget* AOwner) : Tfrmbasicreport(AOwner)
{
    setObjectName(QStringLiteral("frmmaterialreport"));
    SetCaption(QStringLiteral("材料库存、进出存报表"));
    PageControl1->setTabText(0, QStringLiteral("材料进出存汇总报表"));
    PageControl1->setTabText(1, QStringLiteral("材料进出存明细表"));
    PageControl1->setTabText(2, QStringLiteral("材料库存情况报表"));
    setupgrid(StringGrid1, 2, 10, drawbreedsumhead);
    setwidths(StringGrid1, {46, 110, 69, 86, 68, 83, 59, 79, 64, 95});
    setupgrid(StringGrid2, 2, 12, drawmtrsumhead);
    setwidths(StringGrid2, {42, 83, 93, 55, 64, 90, 64, 92, 69, 79, 69, 84});
    setupgrid(StringGrid3, 1, 7, drawmtrlisthead);
    setwidths(StringGrid3, {64, 108, 85, 64, 82, 99, 148});
}

void Tfrmmaterialreport::calsbillExecute(QObject* Sender)
{
    busy([this] { Calsdata(); });
}

void Tfrmmaterialreport::Calsdata()
{
    for (TStringGrid* g : {StringGrid1, StringGrid2, StringGrid3})
        cleargridrows(g);
    StringGrid3->SetRowCount(4);
    breedlist.clear();
    rmtDM->gettreenodelistdef(QStringLiteral("breedlist"), breedlist, 0, 3);
    const int period = reportperiod();
    // The period's figures of every material, read once; a category's are the sums of its materials'.
    const TrmtDM::TPeriodFigures figures = rmtDM->getperiodfigures(period);

    Texts texts;
    int row1 = 2, row2 = 2, row3 = 1;
    int counter[4] = {0, 0, 0, 0};
    int stockno = 0;
    for (const tnodelist& node : breedlist) {
        QString number;
        switch (node.level) {
        case 1:
            ++counter[0];
            counter[1] = counter[2] = counter[3] = 0;
            number = chinesenumber(counter[0]) + QStringLiteral("、");
            break;
        case 2:
            ++counter[1];
            counter[2] = counter[3] = 0;
            number = QStringLiteral("%1.%2").arg(counter[0]).arg(counter[1]);
            break;
        case 3:
            ++counter[2];
            counter[3] = 0;
            number = QStringLiteral("%1.%2.%3").arg(counter[0]).arg(counter[1]).arg(counter[2]);
            break;
        default:
            ++counter[3];
            number = QStringLiteral("%1.%2.%3.%4").arg(counter[0]).arg(counter[1]).arg(counter[2]).arg(counter[3]);
            break;
        }
        const TrmtDM::TNumCosts x = rmtDM->getcategoryfigures(figures, node.code);

        // The summary (figures from column 2), the detail (from column 4), the stock (closing
        // pair at column 4): the same texts in each.
        QVector<QString> detail(12);
        detail[0] = number;
        detail[1] = node.text;
        texts.figures(x, 0, 8, &detail[4]);
        QVector<QString> summary(10);
        summary[0] = number;
        summary[1] = node.text;
        std::copy(detail.cbegin() + 4, detail.cend(), summary.begin() + 2);
        putcells(StringGrid3, row3, {number, node.text, QString(), QString(), detail[10], detail[11], QString()});
        putcells(StringGrid1, row1, std::move(summary));
        putcells(StringGrid2, row2, std::move(detail));

        if (!node.bparent)
            materialrows(node.code, figures, texts, row2, row3, stockno);
    }
    fitrows(StringGrid1, row1);
    fitrows(StringGrid2, row2);
    fitrows(StringGrid3, std::max(row3, 4));
}

void Tfrmmaterialreport::materialrows(const QString& code, const TrmtDM::TPeriodFigures& figures, Texts& texts,
                                      int& row2, int& row3, int& stockno)
{
    int materialno = 0;
    rmtDM->getleafmaterials(figures, code, [&](const TrmtDM::TPeriodFigures::Material& m) {
        const TrmtDM::TNumCosts& x = m.x;
        const double amounts = x[1] + x[3] + x[5] + x[7];
        const double quantities = x[0] + x[2] + x[4] + x[6];
        const bool listed = amounts != 0 || quantities != 0;
        const bool instock = x[6] != 0 || x[7] != 0;
        if (!listed && !instock)
            return;
        // Each text copied once into its cell (through the rows' own arrays: a list of them
        // would copy each twice more).
        QVector<QString> detail(12);
        QString* d = detail.data();
        texts.figures(x, 0, 8, d + 4);
        if (instock) {
            QVector<QString> stock(7);
            QString* s = stock.data();
            s[0] = texts.number(++stockno);
            s[1] = m.mname;
            s[2] = m.mtype;
            s[3] = m.munit;
            s[4] = d[10];
            s[5] = d[11];
            putcells(StringGrid3, row3, std::move(stock));
        }
        if (listed) {
            d[0] = texts.number(++materialno);
            d[1] = m.mname;
            d[2] = m.mtype;
            d[3] = m.munit;
            putcells(StringGrid2, row2, std::move(detail));
        }
    });
}

void Tfrmmaterialreport::printbillExecute(QObject* Sender)
{
    const ExcelApp app = createexcelapp();
    exportsheet(app, 1, [](TExcelWorksheet* s) { excelbreedsumhead(s); }, StringGrid1, QStringLiteral("进出存汇总表"));
    exportsheet(app, 2, [](TExcelWorksheet* s) { excelmtrdetailhead(s); }, StringGrid2, QStringLiteral("进出存明细表"));
    exportsheet(app, 3, [](TExcelWorksheet* s) { excelmtrlisthead(s, QStringLiteral("材料库存明细表")); }, StringGrid3,
                QStringLiteral("库存明细表"));
}
