#pragma once
// What the engines share above their own database system: the current database, the caller's
// transaction (started on the server only with its first statement), the dispatch of translated
// statements, and the checks an administration statement makes before the engine acts.
#include "platform/db/CursorSide.h"
#include "platform/db/Engine.h"
#include "platform/db/tsql/Translator.h"
#include <QSet>
#include <functional>
#include <utility>

class DbEngineBase : public DbEngine {
public:
    const QString& CurrentDatabase() const override { return m_current; }
    void BeginTransaction() override;
    bool InTransaction() const override { return m_inTrans; }
    bool DatabaseExists(const QString& name) override;
    void BackupDatabase(const QString& name, const QString& backupFile) override;
    void SetDatabaseOnline(const QString& name, bool online) override;
    void DropDatabase(const QString& name) override;
    bool IndexExists(const QString& table, const QString& name) override;

protected:
    static bool isMaster(const QString& name);
    // Raises for a name no database may have: empty, a path, or with control characters.
    static void checkDatabaseName(const QString& name);
    // The refusals of the administration operations and of a switch of database, in the words a
    // clerk reads: what happened and what to do.
    [[noreturn]] static void refuseNoSuchDatabase(const QString& name);
    [[noreturn]] static void refuseOffline(const QString& name);
    [[noreturn]] static void refuseExisting(const QString& name);
    [[noreturn]] static void refuseMaster();
    [[noreturn]] static void refuseInUse(const QString& name);
    // A backup file that could not be written in place (the backup's own file, complete, could
    // not take its name).
    [[noreturn]] static void refuseBackupFile(const QString& backupFile);
    // A backup into a file that another workstation's backup is writing now (its unfinished
    // file held by that writer, Leftovers.h).
    [[noreturn]] static void refuseBackupInProgress(const QString& backupFile);
    // Gives the finished, synced backup in `part` the name `backupFile`: the rename replaces an
    // older backup of that name in one step (there is never a moment with neither file), and the
    // folder is synced so that the new name outlives a power cut. Refuses as refuseBackupFile
    // (removing `part`) when the name cannot be given.
    static void placeBackupFile(const QString& part, const QString& backupFile);
    // While a batch runs: the databases it takes offline only to restore them right after.
    // Those are not marked offline (the other clients are sent away all the same), so a failed
    // or interrupted restore leaves the database as it was, online.
    class BatchScope {
    public:
        BatchScope(DbEngineBase& engine, const tsql::Batch& batch);
        ~BatchScope();
    private:
        DbEngineBase& m_engine;
        QStringList m_saved;
    };
    // Raises once the caller's transaction has done work: what must not run inside one.
    void requireNoWork(const char* what) const;
    // Runs one translated statement: SQL through the engine, the others by their kind.
    void runStatement(const tsql::Statement& s, DbResult& result, int maxRows);
    // ExecuteBound (EngineBound.h) of a batch that backs a database up or restores one (BACKUP
    // or RESTORE DATABASE, with the USE and ALTER DATABASE statements around it), each of its
    // files and logical file names a text value: each value taken where its mark stands, as the
    // literal written there would be taken, never written into a text. False, nothing run, for
    // any other statement or values: the caller runs the text with the values written in, which
    // runs or is refused the same.
    bool executeBoundAdministration(const QString& tsql, const QVector<Variant>& values, DbResult& result,
                                    int maxRows, tsql::Target target);

    // The engine's own parts.
    virtual void runSqlStatement(const tsql::Statement& s, DbResult& result, int maxRows) = 0;
    // Whether the query condition, values bound to its "?" marks, gives a row.
    virtual bool queryExists(const QString& condition, const QVector<Variant>& values = {}) = 0;
    virtual bool lookup(const QString& name, DbDatabaseInfo& info) = 0;
    virtual DbDatabaseInfo masterInfo() const = 0;
    // The checked operations: the database exists (and for a backup, is online), is not master
    // (but for a backup) and, for going offline or dropping, is not the current one.
    virtual void createDatabase(const QString& name) = 0;
    virtual void backup(const DbDatabaseInfo& db, const QString& backupFile) = 0;
    virtual void setOnline(const DbDatabaseInfo& db, bool online) = 0;
    // Ends the other clients' use of a database without taking it offline.
    virtual void disconnectOthers(const DbDatabaseInfo& db) { Q_UNUSED(db); }
    // How many other programs (workstations, program instances) have database db open; this
    // program's own connections, of any client, are not others.
    virtual int othersOpen(const DbDatabaseInfo& db) { Q_UNUSED(db); return 0; }
    // A restore replaces a database only while no other program has it open, as T-SQL's RESTORE
    // needs exclusive access: a client working on under a restore would hand out keys and bill
    // numbers the restored rows already hold. Refuses, saying how many have it open and what
    // to do, when any other does.
    void refuseRestoreInUse(const DbDatabaseInfo& db);
public:
    // Tests only: run by a restore over an existing database between its two looks for other
    // programs (the backup read, the set not yet replaced), with the database's name; a test
    // opens the set there from another program.
    static inline std::function<void(const QString& name)> BetweenRestoreLooks;
protected:
    virtual void drop(const DbDatabaseInfo& db) = 0;

    // The first thing of every use of the connection: the open cursor, if any, reads its rest
    // into memory and lets go of the connection. abandonCursor: the engine is closing.
    void settleCursor() noexcept
    {
        if (m_cursor) std::exchange(m_cursor, {})->Settle();
    }
    void abandonCursor() noexcept
    {
        if (m_cursor) std::exchange(m_cursor, {})->Abandon();
    }

    QString m_current;
    std::shared_ptr<DbCursorSide> m_cursor;   // the side of the open cursor (OpenCursor)
    bool m_inTrans = false;    // BeginTransaction called
    bool m_physical = false;   // the engine's own transaction started
    QStringList m_restoring;   // see BatchScope
private:
    // Texts with marks whose translation holds a statement that is neither a backup, a restore
    // nor one of the switches around them (executeBoundAdministration), at most so many.
    static constexpr qsizetype kNotAdministrationTexts = 256;
    QSet<QString> m_notAdministration;
};
