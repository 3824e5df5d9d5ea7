// Filling report string grids: cross-tabs of categories against column items, turnover
// materials per using unit, dataset copies, and emptying.
#include "ReportGrid.h"

#include "DM.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/gui/StringGrid.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"

#include <algorithm>

namespace {

// Only ever enlarges the grid, so columns or rows beyond what this fill needs keep whatever an
// earlier fill left in them.
void grow(TStringGrid* grid, int cols, int rows)
{
    if (grid->ColCount() < cols)
        grid->SetColCount(cols);
    if (grid->RowCount() < rows)
        grid->SetRowCount(rows);
}

// A figure pair into two cells; zeros stay blank unless `always`.
void writepair(TStringGrid* grid, int col, int row, double num, double cost, bool always = false)
{
    // Quantity and amount are tested one by one, so a line with a cost but no quantity shows the
    // cost beside a blank quantity cell.
    if (always || num != 0)
        grid->SetCells(col, row, FloatToStr(num));
    if (always || cost != 0)
        grid->SetCells(col + 1, row, FloatToStr(cost));
}

} // namespace

QString chinesedigit(int n)
{
    static const char16_t digits[] = u"一二三四五六七八九";
    // The range check comes first, so n - 1 indexes only 0..8 of the nine digits.
    return n >= 1 && n <= 9 ? QString(QChar(digits[n - 1])) : QString();
}

QString chinesenumber(int n)
{
    // For example, 35 gives digit(3) + 十 + digit(5); 10 gives 十 with nothing after it, since
    // digit(0) is empty; 15 gives 十五, with no leading one.
    if (n >= 100 || n < 1)
        return QString();
    if (n < 10)
        return chinesedigit(n);
    const QString ten = QStringLiteral("十");
    if (n < 20)
        return ten + chinesedigit(n % 10);
    return chinesedigit(n / 10) + ten + chinesedigit(n % 10);
}

void fillcrosstab(TStringGrid* grid, const TNodeList& nodes, const TNodeList& items, const TRowFigure& rowfigure,
                  const TItemFigure& itemfigure)
{
    const int n = int(nodes.size());
    const int m = int(items.size());
    const int F = grid->FixedRows();
    // Column 0 holds the number, 1 the text, 2 and 3 the row's own pair, and item j holds 4 + 2j
    // and 5 + 2j, which makes 2m + 4 columns. Nodes 1..n-1 take rows F..F+n-2, and the total takes
    // F+n-1, which makes F + n rows.
    grow(grid, 2 * m + 4, F + n);
    if (n == 0)
        return;   // no top node: no total row either
    // These count the nodes seen at levels 1, 2, 3 and 4 or deeper, and a shallower level resets
    // every deeper counter. For example, levels 1,2,2,1,2 are numbered 一, 1.1, 1.2, 二, 2.1; level
    // 1 shows a Chinese numeral, while deeper numbers repeat a in digits.
    int a = 0, b = 0, c = 0, d = 0;
    for (int i = 1; i < n; ++i) {
        const tnodelist& node = nodes[i];
        const int row = F + i - 1;
        QString number;
        switch (node.level) {
        case 1:
            ++a; b = c = d = 0;
            number = chinesenumber(a);
            break;
        case 2:
            ++b; c = d = 0;
            number = QStringLiteral("%1.%2").arg(a).arg(b);
            break;
        case 3:
            ++c; d = 0;
            number = QStringLiteral("%1.%2.%3").arg(a).arg(b).arg(c);
            break;
        // Any level other than 1..3, including 0, is numbered as a fourth level.
        default:
            ++d;
            number = QStringLiteral("%1.%2.%3.%4").arg(a).arg(b).arg(c).arg(d);
            break;
        }
        grid->SetCells(0, row, number);
        grid->SetCells(1, row, node.text);
        // Both figures are zeroed before each callback, so a callback that sets nothing leaves
        // blank cells instead of the previous pair.
        double num = 0, cost = 0;
        rowfigure(num, cost, node.code);
        writepair(grid, 2, row, num, cost);
        for (int j = 0; j < m; ++j) {
            num = cost = 0;
            itemfigure(num, cost, node.code, items[j]);
            writepair(grid, 4 + 2 * j, row, num, cost);
        }
    }
    const int total = F + n - 1;
    grid->SetCells(1, total, QStringLiteral("合计"));
    double num = 0, cost = 0;
    rowfigure(num, cost, nodes[0].code);
    // Only the total's own pair is written even when it is zero; its item pairs stay blank at zero
    // like every other row.
    writepair(grid, 2, total, num, cost, true);
    for (int j = 0; j < m; ++j) {
        num = cost = 0;
        itemfigure(num, cost, nodes[0].code, items[j]);
        writepair(grid, 4 + 2 * j, total, num, cost);
    }
}

namespace {

// A cross-tab of the kind (getcrossfigures) from its figures, read at once for the whole report.
void fillcrossfigures(TStringGrid* grid, const TNodeList& nodes, const TNodeList& items, quint8 kind, int periodno)
{
    // Every figure of the grid is read here once, and the lambdas only look into this result; they
    // hold it by reference, which works because fillcrosstab calls them before this function
    // returns.
    const TrmtDM::TCrossFigures figures = rmtDM->getcrossfigures(nodes, items, kind, periodno);
    fillcrosstab(
        grid, nodes, items,
        [&figures](double& num, double& cost, const QString& code) {
            // A code missing from rows gives a value-initialised array, which is zeros, so those
            // cells stay blank.
            const std::array<double, 2> f = figures.rows.value(code);
            num = f[0];
            cost = f[1];
        },
        [&figures, kind](double& num, double& cost, const QString& code, const tnodelist& item) {
            // A code or item missing at either level of the lookup gives zeros as well.
            const std::array<double, 2> f = figures.cells.value(code).value(TrmtDM::TCrossFigures::itemkey(kind, item));
            num = f[0];
            cost = f[1];
        });
}

} // namespace

// The five fills differ only in the kind they pass to getcrossfigures; the kind numbers do not
// follow the order of these functions (supplier is 3, source 2).
void fillinbycurrency(TStringGrid* grid, const TNodeList& nodes, const TNodeList& items, int periodno)
{
    fillcrossfigures(grid, nodes, items, 1, periodno);
}

void fillinbysupplier(TStringGrid* grid, const TNodeList& nodes, const TNodeList& items, int periodno)
{
    fillcrossfigures(grid, nodes, items, 3, periodno);
}

void fillinbysource(TStringGrid* grid, const TNodeList& nodes, const TNodeList& items, int periodno)
{
    fillcrossfigures(grid, nodes, items, 2, periodno);
}

void fillexbydepartment(TStringGrid* grid, const TNodeList& nodes, const TNodeList& items, int periodno)
{
    fillcrossfigures(grid, nodes, items, 4, periodno);
}

void fillexbyproject(TStringGrid* grid, const TNodeList& nodes, const TNodeList& items, int periodno)
{
    fillcrossfigures(grid, nodes, items, 5, periodno);
}

void fillcylgrid(TStringGrid* grid, int c, int r, const TCaptionLists& units, const TMtrLists& materials,
                 const TMaterialFigure& materialfigure, const TUnitFigure& unitfigure)
{
    const int u = int(units.size());
    const int k = int(materials.size());
    // The material's own pair sits in columns 4 and 5, and unit j sits in c + 2j - 1 and c + 2j.
    // For example, with c = 7 and two units, the pairs fill 6–7 and 8–9, and the grid is grown to
    // at least 11 columns.
    grow(grid, c + 2 * u, r + k);
    for (int i = 0; i < k; ++i) {
        const Tmtrlist& m = materials[i];
        const int row = r + i;
        // Columns 0..3 hold the running number from 1, then the material's name, type and unit.
        grid->SetCells(0, row, QString::number(i + 1));
        grid->SetCells(1, row, m.mname);
        grid->SetCells(2, row, m.mtype);
        grid->SetCells(3, row, m.munit);
        double num = 0, cost = 0;
        materialfigure(num, cost, m.mid);
        writepair(grid, 4, row, num, cost);
        for (int j = 0; j < u; ++j) {
            num = cost = 0;
            unitfigure(num, cost, m.mid, units[j].fid);
            writepair(grid, c + 2 * j - 1, row, num, cost);
        }
    }
}

void fillcylbydepartment(TStringGrid* grid, int c, int r, int pid, const TCaptionLists& units,
                         const TMtrLists& materials)
{
    // The same period pid goes to both reads, the material's total and each unit's share.
    fillcylgrid(grid, c, r, units, materials,
                [pid](double& num, double& cost, int mid) { rmtDM->getcylmuncostbymid(mid, pid, num, cost); },
                [pid](double& num, double& cost, int mid, int dptid) {
                    rmtDM->getcyldptmuncostbymid(mid, dptid, pid, num, cost);
                });
}

void datasettogrid(TStringGrid* grid, TDataSet* dataset, int r, int k, int c)
{
    if (!dataset->Active())
        return;
    // This moves the dataset's cursor, which is left at Eof once the copy ends.
    dataset->First();
    for (int p = 0; !dataset->Eof(); dataset->Next(), ++p) {
        const int row = r + p;
        // Rows are added one at a time as records arrive; the column count is never changed here.
        if (row >= grid->RowCount())
            grid->SetRowCount(row + 1);
        grid->SetCells(c, row, QString::number(p + 1));
        // Copies at most k fields, and never more than the dataset has.
        for (int i = 0; i < k && i < dataset->FieldCount(); ++i) {
            const TField* field = dataset->Fields()[i];
            QString text;
            switch (field->DataType()) {
            case ftString: case ftWideString: case ftFixedChar: case ftFixedWideChar: case ftMemo: case ftWideMemo:
                text = field->AsString();
                break;
            case ftSmallint: case ftInteger: case ftWord:
                text = IntToStr(field->AsInteger());
                break;
            case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
                text = FloatToStr(field->AsFloat());
                break;
            case ftDate: case ftTime: case ftDateTime:
                // An empty date stays blank instead of showing day zero.
                text = field->IsNull() ? QString() : DateTimeToStr(field->AsDateTime());
                break;
            default:
                continue;   // other types leave the cell as it was
            }
            grid->SetCells(c + i + 1, row, text);
        }
    }
}

void cleargridrows(TStringGrid* grid)
{
    // The rows cut off take their cells with them; the one left is emptied.
    const int F = grid->FixedRows();
    grid->SetRowCount(F + 1);
    // Without this, the data row that is kept would still show the first record of the earlier
    // fill.
    grid->SetRow(F, {});
}
