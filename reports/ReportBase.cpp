/*
 * Base window for the material reports. It has a toolbar with three actions and a "show history
 * reports" check box, a hidden side panel listing closed periods, and three tabs that each hold a
 * string grid. Derived reports fill the grids through setupgrid, putrow, putpair, ensurerow and
 * fitrows, and read the chosen period through reportperiod. Ticking the check box loads cdsperiod
 * and shows the panel; unticking empties it. Both clear every grid. Export helpers write a grid
 * onto a numbered Excel sheet under a head supplied by the caller.
 */
#include "ReportBase.h"

#include "data/DM.h"
#include "data/ReportGrid.h"
#include "data/frmconst.h"
#include "platform/gui/Application.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/FontScale.h"
#include "platform/rtl/Format.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// setupgrid puts this family ahead of the grid's own family, which remains the fallback.
const QString kReportFont = QStringLiteral("微软雅黑");

TStringGrid* newgrid(QWidget* parent, const char* name)
{
    auto* grid = new TStringGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    return grid;
}

// The grid is returned through the reference argument. Tabs are appended in call order, so
// TabSheet1 is at index 0.
QWidget* newsheet(QTabWidget* pages, const char* name, const QString& caption, TStringGrid*& grid, const char* gridname)
{
    auto* sheet = new QWidget(pages);
    sheet->setObjectName(QString::fromLatin1(name));
    auto* box = new QVBoxLayout(sheet);
    box->setContentsMargins(0, 0, 0, 0);
    grid = newgrid(sheet, gridname);
    box->addWidget(grid);
    pages->addTab(sheet, caption);
    return sheet;
}

} // namespace

Tfrmbasicreport::Tfrmbasicreport(QWidget* AOwner) : TfrmBase_C(AOwner)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto action = [this](const char* name, const QString& caption, void (Tfrmbasicreport::*handler)(QObject*)) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        // Each action calls its handler through Application->Guarded, with the action itself as
        // the Sender. Handlers are given as member pointers.
        connect(a, &QAction::triggered, this, Application->Guarded([this, a, handler] { (this->*handler)(a); }));
        return a;
    };
    calsbill = action("calsbill", QStringLiteral("统计"), &Tfrmbasicreport::calsbillExecute);
    printbill = action("printbill", QStringLiteral("打印"), &Tfrmbasicreport::printbillExecute);
    exit = action("exit", QStringLiteral("退出"), &Tfrmbasicreport::exitExecute);
    auto button = [this](const char* name, QAction* a) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QString::fromLatin1(name));
        b->setDefaultAction(a);
        b->setMinimumWidth(Scaled(60));
        ToolBar1->addWidget(b);
        return b;
    };
    ToolButton1 = button("ToolButton1", calsbill);
    ToolButton2 = button("ToolButton2", printbill);
    ToolButton3 = button("ToolButton3", exit);
    // The expanding spacer pushes the history check box to the far end of the toolbar.
    auto* spacer = new QWidget(ToolBar1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(spacer);
    CheckBox1 = new TCheckBox(QStringLiteral("显示历史报表"), ToolBar1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    ToolBar1->addWidget(CheckBox1);
    CheckBox1->OnClick = [this](QObject* s) { Application->Guard([this, s] { CheckBox1Click(s); }); };
    outer->addWidget(ToolBar1);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Panel2 = new QFrame(Splitter1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* panelbox = new QVBoxLayout(Panel2);
    panelbox->setContentsMargins(2, 2, 2, 2);
    Label1 = new QLabel(QStringLiteral("请选择历史报表项"), Panel2);
    panelbox->addWidget(Label1);
    DBGridGx1 = new TDBGridGx(Panel2);
    DBGridGx1->setObjectName(QStringLiteral("DBGridGx1"));
    // The data source is bound to cdsperiod before setupperiodgrid hands it to the grid.
    DSperiod.SetDataSet(&cdsperiod);
    setupperiodgrid(DBGridGx1, &DSperiod);
    panelbox->addWidget(DBGridGx1, 1);
    Panel2->setMinimumWidth(Scaled(190));
    Splitter1->addWidget(Panel2);

    PageControl1 = new QTabWidget(Splitter1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = newsheet(PageControl1, "TabSheet1", QStringLiteral("材料进出存汇总报表"), StringGrid1, "StringGrid1");
    TabSheet2 = newsheet(PageControl1, "TabSheet2", QStringLiteral("材料进出存明细表"), StringGrid2, "StringGrid2");
    TabSheet3 = newsheet(PageControl1, "TabSheet3", QStringLiteral("材料使用情况分配表"), StringGrid3, "StringGrid3");
    Splitter1->addWidget(PageControl1);
    // Only the tab side stretches, so the period panel keeps its width when the window grows.
    Splitter1->setStretchFactor(1, 1);
    outer->addWidget(Splitter1, 1);

    // All three grids share one handler, which finds the grid to repaint from the Sender.
    for (TStringGrid* g : {StringGrid1, StringGrid2, StringGrid3})
        g->OnTopLeftChanged = [this](QObject* s) { StringGrid1TopLeftChanged(s); };

    // FormCreate runs last, once every widget exists, and hides Panel2 until history is ticked.
    FormCreate(this);
}

void Tfrmbasicreport::FormCreate(QObject* Sender)
{
    resize(Scaled(QSize(950, 600)));
    Panel2->hide();
}

void Tfrmbasicreport::setupgrid(TStringGrid* grid, int fixedrows, int cols,
                                std::function<void(TStringGrid*, int, int)> painter)
{
    QFont f = grid->font();
    f.setFamilies({kReportFont, f.family()});
    grid->setFont(f);
    grid->SetFixedCols(0);
    grid->SetDefaultColWidth(Scaled(64));
    grid->SetColCount(cols);
    // At least one body row stays below the header. With fixedrows 2 the grid keeps no fewer than
    // 3 rows.
    grid->SetRowCount(std::max(grid->RowCount(), fixedrows + 1));
    grid->SetFixedRows(fixedrows);
    grid->SetDefaultRowHeight(17);
    // The header rows are drawn as merged blocks over a plain face: no lines between the
    // fixed cells and no edge of their own, which would cross the blocks' captions.
    grid->SetOptions(goVertLine | goHorzLine | goRangeSelect | goRowSizing | goColSizing);
    // With default drawing off, OnDrawCell paints every cell. Body cells get their text 2 pixels
    // in, and fixed cells are filled and then handed to the painter. Without a painter the header
    // stays blank.
    grid->SetDefaultDrawing(false);
    grid->OnDrawCell = [grid, painter = std::move(painter)](QObject*, int ACol, int ARow, TRect Rect,
                                                            TGridDrawState State) {
        TCanvas* cv = grid->Canvas();
        cv->Font()->Assign(*grid->Font());
        const bool fixed = ARow < grid->FixedRows();
        // Only a selected cell without focus is highlighted, so the focused cell keeps the normal
        // colours.
        const bool highlight = !fixed && State.contains(gdSelected) && !State.contains(gdFocused);
        cv->Brush()->SetColor(fixed ? grid->FixedColor() : highlight ? clHighlight : grid->Color());
        if (highlight)
            cv->Font()->SetColor(clHighlightText);
        cv->FillRect(Rect);
        if (!fixed) {
            TRect text = Rect;
            cv->TextRect(text, Rect.Left + 2, Rect.Top + 2, grid->Cells(ACol, ARow));
        } else if (painter) {
            painter(grid, ACol, ARow);
        }
    };
}

void Tfrmbasicreport::ensurerow(TStringGrid* grid, int row)
{
    // The row count grows at least twofold, so filling row by row does not resize on every row.
    // Example: 10 rows and row 10 give max(11, 20) = 20 rows.
    if (grid->RowCount() < row + 1)
        grid->SetRowCount(std::max(row + 1, 2 * grid->RowCount()));
}

void Tfrmbasicreport::fitrows(TStringGrid* grid, int rows)
{
    // fitrows trims the extra rows left by ensurerow, but never below the header plus one body
    // row.
    grid->SetRowCount(std::max(rows, grid->FixedRows() + 1));
}

int Tfrmbasicreport::putrow(TStringGrid* grid, int& row, const QStringList& texts)
{
    // Texts are written from column 0. The row written is returned and the caller's counter moves
    // on: row 5 returns 5 and leaves 6.
    ensurerow(grid, row);
    grid->SetRowCells(0, row, texts);
    return row++;
}

void Tfrmbasicreport::putpair(TStringGrid* grid, int col, int row, double num, double cost)
{
    // A zero is not written, so that cell keeps its earlier text, which is blank after a clear.
    // The quantity goes in col and the cost in col + 1.
    if (num != 0)
        grid->SetCells(col, row, FloatToStr(num));
    if (cost != 0)
        grid->SetCells(col + 1, row, FloatToStr(cost));
}

void Tfrmbasicreport::CheckBox1Click(QObject* Sender)
{
    // Every grid is cleared, so no figures remain from the other period choice.
    for (TStringGrid* g : {StringGrid1, StringGrid2, StringGrid3})
        cleargridrows(g);
    if (CheckBox1->Checked()) {
        Panel2->show();
        // Every closed period: the close lists the period it closes, the first one (0) too.
        cdsperiod.SetData(rmtDM->gettabledata(QStringLiteral("periodlist"), QStringLiteral("fid"),
                                              QStringLiteral("pid>=0"), 20));
    } else {
        Panel2->hide();
        if (cdsperiod.Active())
            cdsperiod.EmptyDataSet();
        cdsperiod.Close();
    }
}

Tfrmbasicreport::~Tfrmbasicreport()
{
    // Members are destroyed before the QWidget base deletes its child grid, so the grid is
    // unlinked from DSperiod before DSperiod goes.
    DBGridGx1->SetDataSource(nullptr);
}

// Also used by Tfrmreportset, so both period lists look the same.
void Tfrmbasicreport::setupperiodgrid(TDBGridGx* grid, TDataSource* source)
{
    grid->SetReadOnly(true);
    grid->SetOptions(grid->Options() + TDBGridOptions{dgRowSelect});
    for (const auto& [field, title] : {std::pair{"crtdate", "期初日期"}, std::pair{"Enddate", "期末日期"}}) {
        TColumnGx* column = grid->Columns()->Add();
        column->SetFieldName(QString::fromLatin1(field));
        column->Title()->SetCaption(QString::fromUtf8(title));
        column->Title()->SetAlignment(taCenter);
        column->SetWidth(Scaled(80));
    }
    grid->SetDataSource(source);
}

int Tfrmbasicreport::reportperiod()
{
    // Without history, the open period curpid is used. With history but no loaded or non-empty
    // list, the result is 0. Otherwise it is the pid of the selected period row.
    if (!CheckBox1->Checked())
        return curpid;
    if (!cdsperiod.Active() || cdsperiod.IsEmpty())
        return 0;
    return cdsperiod.FieldByName(QStringLiteral("pid"))->AsInteger();
}

void Tfrmbasicreport::StringGrid1TopLeftChanged(QObject* Sender)
{
    // The whole grid is repainted after a scroll, because header painters draw blocks that span
    // cells.
    if (auto* grid = qobject_cast<TStringGrid*>(Sender))
        grid->update();
}

void Tfrmbasicreport::exitExecute(QObject* Sender)
{
    Close();
}

void Tfrmbasicreport::SetTabVisible(QWidget* sheet, bool visible)
{
    // Tabs are addressed by their page widget, so the calls hold whatever the tab indexes are.
    PageControl1->setTabVisible(PageControl1->indexOf(sheet), visible);
}

bool Tfrmbasicreport::TabVisible(QWidget* sheet) const
{
    return PageControl1->isTabVisible(PageControl1->indexOf(sheet));
}

void Tfrmbasicreport::busy(const std::function<void()>& work)
{
    // The busy cursor lasts for the whole work and is restored when the guard goes out of scope,
    // even if the work throws.
    TBusyCursor hourglass;
    work();
}

TExcelWorksheet* Tfrmbasicreport::reportsheet(const ExcelApp& app, int k)
{
    TExcelWorkbook* book = app->Workbooks(1);
    // k counts from 1. Sheets are added until the book has k: one sheet and k = 3 adds two.
    while (book->WorksheetCount() < k)
        book->AddWorksheet();
    return book->Worksheets(k);
}

void Tfrmbasicreport::exportsheet(const ExcelApp& app, int k, const std::function<void(TExcelWorksheet*)>& head,
                                  TStringGrid* grid, const QString& name)
{
    TExcelWorksheet* sheet = reportsheet(app, k);
    // The head is written before the grid so the grid lands under it. The sheet is named last.
    head(sheet);
    gridtoexcel(grid, sheet);
    sheet->SetName(name);
}
