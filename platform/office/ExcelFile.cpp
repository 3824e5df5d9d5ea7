// Writing a workbook as an .xlsx file, and handing finished workbooks to the desktop.
#include "Excel.h"

#include "platform/gui/Dialogs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Replaceable.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>
#include <xlsxwriter.h>

#include <algorithm>
#include <vector>

namespace {

// Turns a writer error code into EOleException whose message is the caller's label followed by the
// writer's own error text; LXW_NO_ERROR returns without effect.
void check(lxw_error e, const QString& what)
{
    if (e != LXW_NO_ERROR)
        throw EOleException(what + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(e)));
}

// Maps a stored line style to the writer's border type. 0 means no border; any value not listed,
// xlContinuous included, gives a thin line.
uint8_t borderOf(int lineStyle)
{
    switch (lineStyle) {
    case 0: return LXW_BORDER_NONE;
    case xlDash: return LXW_BORDER_DASHED;
    case xlDot: return LXW_BORDER_DOTTED;
    case xlDashDot: return LXW_BORDER_DASH_DOT;
    case xlDashDotDot: return LXW_BORDER_DASH_DOT_DOT;
    case xlDouble: return LXW_BORDER_DOUBLE;
    case xlSlantDashDot: return LXW_BORDER_SLANT_DASH_DOT;
    default: return LXW_BORDER_THIN;   // xlContinuous in the default (thin) weight
    }
}

// The writer's formats of one sheet, made on first use: [sheet format index][date flag].
class FormatCache {
public:
    FormatCache(lxw_workbook* wb, const TExcelWorksheet* sheet) : m_wb(wb), m_sheet(sheet) {}
    // The slot is index * 2 plus the date flag, so format 3 used for a date lands in slot 7. The
    // vector first grows with nulls to cover the slot.
    lxw_format* get(quint16 index, bool date)
    {
        const size_t slot = size_t(index) * 2 + (date ? 1 : 0);
        if (slot >= m_made.size())
            m_made.resize(slot + 1, nullptr);
        if (!m_made[slot]) {
            const TExcelCellFormat& f = m_sheet->Format(index);
            // A format with no field set needs no writer format unless it is for a date. Null is
            // returned and nothing is cached, so each such call checks again.
            if (!date && f == TExcelCellFormat{})
                return nullptr;
            lxw_format* x = workbook_add_format(m_wb);
            if (f.fontSize > 0)
                format_set_font_size(x, f.fontSize);
            if (f.bold)
                format_set_bold(x);
            // Stored codes count general as 1, so codes 2 and up shift down by one to the writer's
            // alignment values (2, left, gives 1). General leaves the alignment unset.
            if (f.halign >= 2)
                format_set_align(x, uint8_t(f.halign - 1));
            if (f.lineStyle != 0)
                format_set_border(x, borderOf(f.lineStyle));
            // Dates are written as serial numbers, so this number format is what makes them show
            // as dates.
            if (date)
                format_set_num_format(x, "yyyy-mm-dd");
            m_made[slot] = x;
        }
        return m_made[slot];
    }
private:
    lxw_workbook* m_wb;
    const TExcelWorksheet* m_sheet;
    std::vector<lxw_format*> m_made;
};

// Writes one sheet in this order: page and default-row settings, column and row sizes, merged
// areas, then the cells row by row.
void writeSheet(lxw_workbook* wb, lxw_worksheet* ws, const TExcelWorksheet& sheet)
{
    FormatCache formats(wb, &sheet);
    if (sheet.PageSetup().Orientation() == xlLandscape)
        worksheet_set_landscape(ws);
    // Only a default height that differs from the standard 15 points is written.
    if (sheet.DefaultRowHeight() != TExcelWorksheet::kStandardHeight)
        worksheet_set_default_row(ws, sheet.DefaultRowHeight(), LXW_FALSE);

    // Columns: width and the column's own format.
    QMap<int, bool> columns;
    // Gathers every column that has a width or a format of its own, so each column is set by a
    // single call carrying both. A missing width falls back to the writer's default, and a missing
    // format to index 0.
    for (auto it = sheet.ColumnWidths().begin(); it != sheet.ColumnWidths().end(); ++it)
        columns[it.key()] = true;
    for (auto it = sheet.ColumnFormats().begin(); it != sheet.ColumnFormats().end(); ++it)
        columns[it.key()] = true;
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        const int c = it.key();
        const double width = sheet.ColumnWidths().value(c, LXW_DEF_COL_WIDTH);
        lxw_format* f = formats.get(sheet.ColumnFormats().value(c, 0), false);
        check(worksheet_set_column(ws, lxw_col_t(c - 1), lxw_col_t(c - 1), width, f),
              QStringLiteral("column width"));
    }
    // Row heights are written without a format.
    for (auto it = sheet.RowHeights().begin(); it != sheet.RowHeights().end(); ++it)
        check(worksheet_set_row(ws, lxw_row_t(it.key() - 1), it.value(), nullptr), QStringLiteral("row height"));

    // Merged areas first: the writer fills them with blanks, which the cells below replace.
    for (const TExcelArea& m : sheet.MergedAreas()) {
        // The merged area takes its top-left cell's format when that cell exists, so the borders
        // and alignment cover the whole area.
        const TExcelCell* first = sheet.CellAt(m.top, m.left);
        lxw_format* f = first ? formats.get(first->format, false) : nullptr;
        check(worksheet_merge_range(ws, lxw_row_t(m.top - 1), lxw_col_t(m.left - 1), lxw_row_t(m.bottom - 1),
                                    lxw_col_t(m.right - 1), "", f),
              QStringLiteral("merged cells"));
    }

    // A single buffer is reused for the UTF-8 form of every text cell.
    QByteArray utf8;
    // Walks rows 1 to the last row held and, in each row, the columns up to that row's own count,
    // so every cell the sheet holds is visited.
    for (int r = 1; r <= sheet.RowCount(); ++r) {
        const int cols = sheet.ColumnCountOf(r);
        for (int c = 1; c <= cols; ++c) {
            const TExcelCell& cell = *sheet.CellAt(r, c);
            const lxw_row_t row = lxw_row_t(r - 1);
            const lxw_col_t col = lxw_col_t(c - 1);
            lxw_error e = LXW_NO_ERROR;
            switch (cell.value.Type()) {
            case VarType::Unassigned:
            case VarType::Null:
                // An empty cell is written only when it carries a format, which keeps the borders
                // on blank cells. Empty cells without a format are skipped.
                if (lxw_format* f = formats.get(cell.format, false))
                    e = worksheet_write_blank(ws, row, col, f);
                break;
            case VarType::Boolean:
                e = worksheet_write_boolean(ws, row, col, cell.value.ToBool() ? 1 : 0,
                                            formats.get(cell.format, false));
                break;
            case VarType::Integer:
            case VarType::Double:
            case VarType::Currency:
                e = worksheet_write_number(ws, row, col, cell.value.ToDouble(), formats.get(cell.format, false));
                break;
            // A date goes out as its numeric Value, with the date variant of the cell's format.
            case VarType::Date:
                e = worksheet_write_number(ws, row, col, cell.value.ToDateTime().Value,
                                           formats.get(cell.format, true));
                break;
            // Strings and every other variant type are written as UTF-8 text.
            default:
                utf8 = cell.value.ToString().toUtf8();
                e = worksheet_write_string(ws, row, col, utf8.constData(), formats.get(cell.format, false));
                break;
            }
            // The error names the cell; for example, column 3 of row 5 gives "cell C5".
            if (e != LXW_NO_ERROR)
                check(e, QStringLiteral("cell %1%2").arg(ExcelColumnLetters(c)).arg(r));
        }
    }
}

} // namespace

// Creates the file through the writer and adds the chosen sheets. Closing the writer is what
// actually writes the file; only then is the workbook marked saved.
void TExcelWorkbook::SaveAs(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(name.constData());
    if (!wb)
        throw EOleException(QStringLiteral("Cannot create the file ") + path);
    try {
        // A new workbook comes with sheets the program may never write into: the file holds the
        // sheets that were written, and the first one when none was.
        auto written = [](const TExcelWorksheet& sheet) { return sheet.RowCount() > 0 || !sheet.MergedAreas().isEmpty(); };
        // Example: with sheets 1 and 3 of three written, kept is {0, 2}. With none written, kept
        // is {0}.
        std::vector<int> kept;
        for (int i = 0; i < int(m_sheets.size()); ++i)
            if (written(*m_sheets[size_t(i)]))
                kept.push_back(i);
        if (kept.empty() && !m_sheets.empty())
            kept.push_back(0);
        // m_active counts from 1, while kept holds zero-based indexes. When the active sheet is
        // not kept, the first kept sheet is activated instead.
        const bool activeKept = std::find(kept.begin(), kept.end(), m_active - 1) != kept.end();
        for (int i : kept) {
            const TExcelWorksheet& sheet = *m_sheets[size_t(i)];
            const QByteArray sheetName = sheet.Name().toUtf8();
            lxw_worksheet* ws = workbook_add_worksheet(wb, sheetName.constData());
            if (!ws)
                throw EOleException(QStringLiteral("Cannot add the worksheet ") + sheet.Name());
            writeSheet(wb, ws, sheet);
            if (activeKept ? i == m_active - 1 : i == kept.front())
                worksheet_activate(ws);
        }
    } catch (...) {
        // On any exception the writer workbook is closed and the file at path is removed before
        // rethrowing.
        workbook_close(wb);
        QFile::remove(path);
        throw;
    }
    // A close error raises, and m_saved then stays as it was.
    check(workbook_close(wb), QStringLiteral("Cannot write the file ") + path);
    m_saved = true;
}

// As shown, Open only forwards to DefaultOpener.
DPX_REPLACEABLE bool ExcelDesktop::Open(const QString& path) { return DefaultOpener(path); }

bool ExcelDesktop::DefaultOpener(const QString& path)
{
    // Without a screen (offscreen test runs) there is no desktop to show anything on: the
    // file stays where it was written and nothing is started.
    const QString platform = QGuiApplication::platformName();
    // On the offscreen and minimal platforms this reports success without starting anything, so
    // Present shows no message there.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return true;
    // Only when the desktop has a program for spreadsheets; otherwise the caller shows the path.
    const QString mime = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    // Without xdg-mime the default program cannot be queried, and false makes the caller show the
    // path instead.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        return false;
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime});
    // The query gets five seconds. A timeout, a non-zero exit or an empty answer all count as no
    // program registered.
    if (!query.waitForFinished(5000) || query.exitCode() != 0)
        return false;
    if (QString::fromUtf8(query.readAllStandardOutput()).trimmed().isEmpty())
        return false;
    // The result is whatever the desktop services report for opening the local file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString ExcelDesktop::Present(TExcelWorkbook* book)
{
    // The book's name goes into the template, and QTemporaryFile replaces the six X's with unique
    // characters, so repeated presentations get distinct files.
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/Depotrix-%1-XXXXXX.xlsx").arg(book->Name()));
    // The file has to outlive this object because the desktop program opens it afterwards.
    file.setAutoRemove(false);
    if (!file.open())
        throw EOleException(QStringLiteral("Cannot create a file in ") + QDir::tempPath());
    const QString path = file.fileName();
    // Only the path is needed; SaveAs creates and writes the file itself.
    file.close();
    book->SaveAs(path);
    // When no program takes the file, a message shows its native path. The path is returned either
    // way, and errors from SaveAs propagate to the caller.
    if (!Open(path))
        MessageDlg(QStringLiteral("没有找到可以打开电子表格的程序，报表已保存为：\n") + QDir::toNativeSeparators(path),
                   mtInformation, {mbOK});
    return path;
}
