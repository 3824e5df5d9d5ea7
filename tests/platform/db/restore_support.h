#pragma once
// Restores of backups edited into what the account set's schema would refuse: an account set acc
// with two bills, one material and one employee, backed up to backdata/good, then left with one
// bill, so that a restore over it shows.
#include "engine_support.h"
#include "platform/db/sqlite/SqliteFunctions.h"
#include <QDir>
#include <QFile>
#include <sqlite3.h>

// Runs SQLite text on a backup file as it stands, with the schema writable and the file's
// triggers and checks left out.
inline void Edit(const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    sqlitedb::RegisterFunctions(db);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    char* err = nullptr;
    const int rc = sqlite3_exec(db, ("PRAGMA ignore_check_constraints=ON; PRAGMA writable_schema=ON; " + sql
                                     + "; PRAGMA writable_schema=OFF;").toUtf8().constData(),
                                nullptr, nullptr, &err);
    const QString msg = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg.toStdString();
}

// An account set acc of the mini schema holding what rows write, backed up to backdata/good, then
// changed by after so that a restore over it shows.
class EngineBackedUp : public EngineTest {
protected:
    void BackUp(const QStringList& rows, const QStringList& after)
    {
        MakeTemplate();
        CreateDatabase(QStringLiteral("acc"), MiniSchema());
        for (const QString& sql : rows) Run(sql);
        QDir().mkpath(Folder() + QStringLiteral("/backdata"));
        Run(QStringLiteral("Use Master"));
        Run(QStringLiteral("BACKUP DATABASE acc TO DISK ='%1' with init").arg(Backup(QStringLiteral("good"))));
        Run(QStringLiteral("Use acc"));
        for (const QString& sql : after) Run(sql);
        Run(QStringLiteral("Use Master"));
    }
    QString Backup(const QString& name) const { return Folder() + QStringLiteral("/backdata/") + name; }
};

class EngineHostileBackup : public EngineBackedUp {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (HasFatalFailure()) return;
        // what the good backup restores is the two bills; acc holds one when the test starts
        BackUp({QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (1, N'入库 11-1', '2024/1/5')"),
                QStringLiteral("insert into ibmaster (fid, billnum, bdate) values (2, N'入库 11-2', '2024/1/6')"),
                QStringLiteral("insert into msrglist (mid, qty, cost) values (1, 1.5, 10.25)"),
                QStringLiteral("insert into emylist (emyname) values (N'王五')")},
               {QStringLiteral("delete ibmaster where fid=2")});
    }
    // The server database of acc: what a payload would take offline.
    QString ServerDb() const { return m_prefix + QStringLiteral("acc"); }
    QStringList Contents(const QString& db)
    {
        auto client = OpenClient();
        DbResult r;
        client->Execute(QStringLiteral("Use ") + db, r);
        QStringList out;
        for (const char* sql : {"select fid, billnum from ibmaster order by fid", "select mid, qty from msrglist order by mid"}) {
            client->Execute(QString::fromLatin1(sql), r);
            for (const DbRow& row : r.rows) out << row[0].ToString() + u'|' + row[1].ToString();
        }
        return out;
    }
    bool Online(const QString& name)
    {
        for (const DbDatabaseInfo& d : engine->Databases())
            if (d.name.compare(name, Qt::CaseInsensitive) == 0) return d.online;
        return false;
    }
    // Whether db exists and has table (the one a payload would make).
    bool HasTable(const QString& db, const QString& table)
    {
        auto client = OpenClient();
        DbResult r;
        try {
            client->Execute(QStringLiteral("Use ") + db, r);
            client->Execute(QStringLiteral("select count(*) from ") + table, r);
            return true;
        } catch (const EOleException&) {
            return false;
        }
    }
};

