#pragma once
// The desktop's opener of workbooks in the test programs that export them: excel_opener.cpp
// gives ExcelDesktop::Open() in place of the program's (platform/rtl/Replaceable.h), so that a
// test sees the files handed over instead of a spreadsheet program starting.
#include <QString>
#include <functional>

namespace dpxtest {

// Opens a file; false when no program could take it.
using ExcelOpener = std::function<bool(const QString& path)>;
// Replaces the opener and returns the one it replaces; an empty function gives back the
// desktop's (ExcelDesktop::DefaultOpener).
ExcelOpener SetExcelOpener(ExcelOpener opener);

} // namespace dpxtest
