#pragma once
// Every form the program opens by name, registered once at start-up: the shell's, the print
// designer's, the statistics' and the queries', with the grid library's units before them. The
// executable and the screenshot program start alike through this.
#include "app/FormRegistry.h"
#include "grid/control/DBGridGxUnit.h"
#include "reports/DesignerForm.h"
#include "reports/QueryRegistry.h"
#include "reports/StatRegistry.h"

inline void RegisterProgramForms()
{
    InitDBGridGxUnits();
    RegisterAppForms();
    RegisterDesignerForms();
    RegisterStatForms();
    RegisterQueryForms();
}
