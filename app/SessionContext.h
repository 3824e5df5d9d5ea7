#pragma once
// The part of the login context that the logged-in account set itself decides: its parameters
// (price layout, stock-in layout, month number, decimals, default currency), its open period
// and its print templates. A login reads them; so does a restore, which replaces the set under
// the running session.
#include <QString>

// Reads the parameters of systemset and the open period (IDlist counter "pid") of the account
// set dbname. A failing read raises the data module's error; values read so far stay written.
void readaccountsetparameters();

// Whether the open period in the database is no longer the session's (curpid): another
// workstation has closed the period since. Then the open period and the month of new bill numbers
// (monthid) are read again; the close changes nothing else of the session. A failing read raises.
bool followopenperiod();

// Reads the print templates chosen for dbname in log/printsetting.ini (empty when missing).
void readprinttemplates();

// The templates of the program folder's dpxprt that fit the layouts of the logged-in account
// set (systype, imbilltype): stock-in first, then stock-out.
struct TFittingTemplates {
    QString imbill;
    QString exbill;
};
TFittingTemplates fittingtemplates();

// After the logged-in account set dbname was replaced by a restore: reads the logged-in user,
// the parameters, the open period and the print templates again, so that the next form works
// with the restored set's settings. A kind of template the folder has not chosen for the set gets
// the fitting one (written to printsetting.ini as the system settings would). When the user no
// longer exists in the restored set, or the settings cannot be read, the session ends
// (loggedin False) and the clerk is told why and asked to log in again. True when the session
// goes on.
bool restartsession();
