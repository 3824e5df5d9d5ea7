// The test programs' opener of workbooks (excel_opener.h).
#include "hooks/excel_opener.h"
#include "platform/office/Excel.h"

namespace {

dpxtest::ExcelOpener workbookOpener;

} // namespace

dpxtest::ExcelOpener dpxtest::SetExcelOpener(ExcelOpener o)
{
    std::swap(workbookOpener, o);
    return o;
}

bool ExcelDesktop::Open(const QString& path) { return workbookOpener ? workbookOpener(path) : DefaultOpener(path); }
