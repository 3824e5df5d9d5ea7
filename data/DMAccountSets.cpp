// Creating an account set from the template, backing one up and restoring it: the batches the
// engine runs as its administration operations.
#include "DM.h"
#include "DataProcess.h"

bool TrmtDM::restoretemplate(const QString& name)
{
    const QString database = getappsubdir(QStringLiteral("Database"));
    return execsql(QStringLiteral("Use Master ") + QStringLiteral(" RESTORE DATABASE ") + name
                   + QStringLiteral(" FROM DISK =") + quotedsqltext(getappsubdir(QStringLiteral("dpxdata")) + QStringLiteral("materialdb"))
                   + QStringLiteral(" with file=1,replace,") + QStringLiteral("MOVE ")
                   + quotedsqltext(QStringLiteral("materialdb_data")) + QStringLiteral(" TO ")
                   + quotedsqltext(database + name + QStringLiteral("_data.mdf")) + QStringLiteral(",")
                   + QStringLiteral("MOVE ") + quotedsqltext(QStringLiteral("materialdB_Log")) + QStringLiteral(" TO ")
                   + quotedsqltext(database + name + QStringLiteral("_log.ldf")));
}

bool TrmtDM::backupaccountset(const QString& db, const QString& backupfile)
{
    return execsql(QStringLiteral("BACKUP DATABASE ") + db + QStringLiteral(" TO DISK =") + vartosqlvalue(backupfile)
                   + QStringLiteral(" with init"));
}

bool TrmtDM::restoreaccountset(const QString& db, const QString& backupfile)
{
    // The set is replaced only while no other workstation has it open: the engine refuses the
    // restore otherwise, saying how many have it open (a workstation working on under a restore
    // would hand out keys and bill numbers the restored rows hold, and one put off the set would
    // lose the bill on its screen). A refused restore leaves the set online as it was.
    return execsql(QStringLiteral("use Master RESTORE DATABASE ") + db + QStringLiteral(" FROM DISK =") + quotedsqltext(backupfile)
                   + QStringLiteral(" with file=1,replace ") + QStringLiteral(" Use ") + db);
}
