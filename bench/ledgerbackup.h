#pragma once
// A backup of an account set with many ledger rows, for the backup and restore benchmarks: the
// program's account-set template with rows ledger rows written by SQLite itself.
#include "platform/db/sqlite/BackupRows.h"
#include "platform/rtl/Program.h"
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <sqlite3.h>

namespace ledgerbackup {

// A program folder of the benchmark's own, holding the program's account-set template (which
// every restore takes its schema from), that is the program's folder while it lives.
class ProgramFolder {
public:
    ProgramFolder()
    {
        SetProgramDir(m_dir.path());
        QDir(m_dir.path()).mkpath(QStringLiteral("dpxdata"));
        QFile::copy(QStringLiteral(DPX_PROGRAM_DIR "/dpxdata/materialdb"), m_dir.path() + QStringLiteral("/dpxdata/materialdb"));
    }
    ~ProgramFolder() { SetProgramDir(QString()); }
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

inline bool make(const QString& file, int rows)
{
    if (!QFile::copy(QStringLiteral(DPX_PROGRAM_DIR "/dpxdata/materialdb"), file)) return false;
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(file).constData(), &db) != SQLITE_OK) return false;
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);   // the rows are written as the columns hold them
    const QByteArray fill = QStringLiteral(
        "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN; "
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < %1) "
        "INSERT INTO imexsrglist (fid, pid, Mid, iid, eid, bdate, comment, dptprj, bnum, iqty, isprice, idprice, eqty, esprice, "
        "edprice, srgqty, srgcost, remark, printed) "
        "SELECT x, 1 + x % 24, 1 + x % 8000, x / 10, 0, printf('2023-%02d-%02d', 1 + x % 12, 1 + x % 28), '入库', '一工区', "
        "'RK' || (x / 10), x % 50 * 0.5, 12.25, x % 50 * 6.125, 0, 0, 0, x % 50 * 0.5, x % 50 * 6.125, '', 0 FROM n; "
        "INSERT INTO sqlite_sequence (name, seq) VALUES ('imexsrglist', %1); COMMIT;").arg(rows).toUtf8();
    int rc = sqlite3_exec(db, fill.constData(), nullptr, nullptr, nullptr);
    // marked whole with the rows it now holds, as a backup's last write marks it
    try {
        if (rc == SQLITE_OK) sqlitedb::MarkBackupWhole(db);
    } catch (...) {
        rc = SQLITE_ERROR;
    }
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

} // namespace ledgerbackup
