// Creating an account set from the template, backing one up and restoring it: the batches the
// engine runs as its administration operations. Each file goes as a value apart from the text,
// exactly as it is named; the database's name is part of the text, as every name is.
#include "DM.h"
#include "DataProcess.h"

bool TrmtDM::restoretemplate(const QString& name)
{
    const QString database = getappsubdir(QStringLiteral("Database"));
    return execsql(DbStatement(QStringLiteral("Use Master ") + QStringLiteral(" RESTORE DATABASE ") + name
                                   + QStringLiteral(" FROM DISK =?") + QStringLiteral(" with file=1,replace,")
                                   + QStringLiteral("MOVE ? TO ?,") + QStringLiteral("MOVE ? TO ?"),
                               {Variant(getappsubdir(QStringLiteral("dpxdata")) + QStringLiteral("materialdb")),
                                Variant(QStringLiteral("materialdb_data")), Variant(database + name + QStringLiteral("_data.mdf")),
                                Variant(QStringLiteral("materialdB_Log")), Variant(database + name + QStringLiteral("_log.ldf"))}));
}

bool TrmtDM::backupaccountset(const QString& db, const QString& backupfile)
{
    return execsql(DbStatement(QStringLiteral("BACKUP DATABASE ") + db + QStringLiteral(" TO DISK =?") + QStringLiteral(" with init"),
                               {Variant(backupfile)}));
}

bool TrmtDM::restoreaccountset(const QString& db, const QString& backupfile)
{
    // The set is replaced only while no other workstation has it open: the engine refuses the
    // restore otherwise, saying how many have it open (a workstation working on under a restore
    // would hand out keys and bill numbers the restored rows hold, and one put off the set would
    // lose the bill on its screen). A refused restore leaves the set online as it was.
    return execsql(DbStatement(QStringLiteral("use Master RESTORE DATABASE ") + db + QStringLiteral(" FROM DISK =?")
                                   + QStringLiteral(" with file=1,replace ") + QStringLiteral(" Use ") + db,
                               {Variant(backupfile)}));
}
