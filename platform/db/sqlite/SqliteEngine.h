#pragma once
// The embedded engine: every database is one SQLite file in the data folder; the registry
// database "master" (master_data.mdf) also holds the catalogue of databases. The connection's
// current database is SQLite's main database; master is attached as "master" beside it.
#include "LogFiles.h"
#include "SqliteBoundValues.h"
#include "platform/db/tsql/Translator.h"
#include "WriteQueue.h"
#include "platform/db/EngineBase.h"
#include "platform/db/EngineBound.h"
#include "platform/db/EngineMessages.h"
#include <QHash>
#include <QSet>
#include <array>
#include <memory>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlitedb {

struct BoundStatement;
struct CachedStatement;   // a prepared statement as the engine keeps it (SqliteEngine.cpp)
namespace testfs {
struct EngineProbe;
}

class SqliteEngine final : public DbEngineBase, public DbBoundStatements {
public:
    SqliteEngine(const QString& dataFolder, int timeoutSeconds);
    ~SqliteEngine() override;

    void Execute(const QString& tsql, DbResult& result, int maxRows = 0) override;
    // A statement that runs as it is written binds its values to its prepared statement as they
    // come, without writing them into a text and lifting them out again (SqliteBound.cpp).
    void ExecuteBound(const QString& tsql, const QVector<Variant>& values, DbResult& result, int maxRows = 0) override;
    DbBoundStatements* BoundStatements() override { return this; }
    // A single SELECT is a prepared statement stepped in place, page by page (SqliteCursor.cpp).
    std::unique_ptr<DbCursor> OpenCursor(const QString& tsql, int firstRows) override;
    // The same with the values bound to the prepared statement of the text's translation.
    std::unique_ptr<DbCursor> OpenBoundCursor(const QString& tsql, const QVector<Variant>& values, int firstRows) override;
    void UseDatabase(const QString& name) override;
    void CommitTransaction() override;
    void RollbackTransaction() override;

    QList<DbDatabaseInfo> Databases() override;
    void RestoreDatabase(const QString& name, const QString& backupFile, const QString& dataFile, bool replace) override;
    QString DataFolder() const override { return m_dataFolder; }

    // Runs SQLite text as it stands (no translation); for tools and comparisons.
    void ExecuteNative(const QString& sql, DbResult& result, int maxRows = 0);
    sqlite3* Handle() const { return m_db; }
    QString MasterFile() const;

    // Opens an SQLite connection on a file with the engine's functions and settings. With
    // notDatabase, the file's header is read first, through the connection's own file (FileHead.h):
    // a file that is not a database (an empty one included, which SQLite would make one) is left
    // as it is, *notDatabase set and null returned.
    static sqlite3* OpenFile(const QString& file, int timeoutMs, bool create, bool* notDatabase = nullptr);
    // The longest a database's log grows (in pages) under writers that follow each other
    // without a pause, before one of them starts it again (leaveQueue); a single commit may
    // write more.
    static constexpr int kLongestLogFrames = 4000;

private:
    friend class SqliteCursor;
    // OpenCursor of tsql, with values (when given) bound to its "?" marks.
    std::unique_ptr<DbCursor> openCursor(const QString& tsql, const QVector<Variant>* values, int firstRows);
    friend struct testfs::EngineProbe;   // the test file system's count of prepares (testfs/Probes.h)
    EngineFailure lastError() const;   // the connection's last error as the engine raises it
    using Cached = CachedStatement;
    void open(const QString& name, const QString& file);
    // OpenFile of the file of database name, after the log under its name was taken for it
    // (ClaimLog: a log written for another file is set aside); a file without an identity gets
    // one where nobody else uses it (GiveIdentity).
    sqlite3* openOwnLog(const QString& name, const QString& file, bool create, bool* notDatabase = nullptr);
    // The text columns of tables made before lengths were checked (an older build's database
    // or backup) get the check now, as triggers that refuse an over-long value the way the
    // column's own check would, and its text indexes take the present order of texts
    // (TextIndexMend); once per file and client, never failing the switch.
    void addLengthChecks(const QString& file);
    void closeDb();
    int lockMain();
    void runSqlStatement(const tsql::Statement& s, DbResult& result, int maxRows) override;
    // SELECT … INTO: the new table of the query's columns, and its rows (SelectInto.cpp).
    void selectInto(const tsql::Statement& s, DbResult& result);
    bool queryExists(const QString& sql, const QVector<Variant>& values) override;
    bool lookup(const QString& name, DbDatabaseInfo& info) override;
    DbDatabaseInfo masterInfo() const override;
    void createDatabase(const QString& name) override;
    void backup(const DbDatabaseInfo& db, const QString& backupFile) override;
    void setOnline(const DbDatabaseInfo& db, bool online) override;
    void drop(const DbDatabaseInfo& db) override;
    int othersOpen(const DbDatabaseInfo& db) override;   // OpenElsewhere.cpp
    // sql as it stands, or with values bound to its "?" marks (the catalogue's own statements).
    void runSql(const QString& sql, DbResult& result, int maxRows, bool catalogOnly = false, const QVector<Variant>& values = {});
    // runSql of shape's text with its values bound (sql: the text it stands for, run as it stands
    // when SQLite does not take the shape). With bound, sql is the text of an ExecuteBound and the
    // text it stands for has those values.
    void runBound(const QString& sql, BoundStatement shape, DbResult& result, int maxRows, bool catalogOnly,
                   const QVector<Variant>* bound = nullptr);
    // runBound's run of the prepared statement c of shape's text (bound to shape's values as
    // it needs them).
    void runPrepared(Cached* c, const BoundStatement& shape, DbResult& result, int maxRows, bool catalogOnly);
    // runPrepared of ExecuteBound where c takes shape's values (StatementBinds); false, nothing run, where not.
    bool runTaken(Cached* c, const BoundStatement& shape, DbResult& result, int maxRows = 0);
    // How ExecuteBound runs a statement with values of given kinds.
    enum class BoundRoute : unsigned char {
        Written,      // as the text with the values written in
        Plain,        // the text as it stands, the values bound to its marks
        Translated    // the text's translation (another database than master), the values bound to its marks
    };
    struct BoundForm {
        QByteArray kinds;   // of the values: sign of a number, what the plain check reads of a text
        BoundRoute route = BoundRoute::Written;
        // Translated: the translation the values go into where it is not the text's own (a mark
        // read as a date, as its value would be: tsql::MarkValues); empty: BoundText::translated.
        QString translated;
    };
    // What ExecuteBound remembers of a statement text, whatever its values.
    struct BoundText {
        QString tsql;   // the caller's text
        QString text;   // what the values go into: the text, a blank after each "?" glued to a word
        QVector<BoundForm> forms;
        Cached* stmt = nullptr;   // the prepared statement of text, while m_stmtsGeneration is stmtGeneration
        quint64 stmtGeneration = 0;
        // The translation of text with its marks, for another database than master: one SQLite
        // statement with as many marks; empty where the translation is no such statement.
        QString translated;
        bool translatedKnown = false;
        Cached* translatedStmt = nullptr;   // its prepared statement, as stmt
        quint64 translatedGeneration = 0;
        // The character the text's LIKEs escape with (none: a null one); nothing where they
        // escape with a mark or with more than one character.
        std::optional<QChar> escape;
        bool escapeKnown = false;
    };
    // entry's BoundText::escape, found the first time it is asked for.
    static std::optional<QChar> likeEscape(BoundText& entry);
    BoundText& boundText(const QString& tsql);
    // ExecuteBound's shape: tsql's values, and how the statement runs with them (found once for
    // every kind of values and remembered per text): as it stands where the text with the values
    // written in runs as it stands and lifts exactly those values; by its translation where the
    // text with the values written in translates to it with those values written in.
    // form: the form of the values found.
    BoundRoute boundRoute(BoundText& entry, const QVector<Variant>& values, BoundStatement& shape,
                          const BoundForm** form);
    // The one SQLite statement text translates to with each mark read as the value of values it
    // stands for where the translation reads a literal (a date against a column); empty where it
    // is no such statement or is refused.
    static QString markTranslation(const QString& text, const QVector<Variant>& values, bool master);
    // entry's translation (BoundText::translated), found the first time it is asked for.
    const QString& boundTranslation(BoundText& entry);
    std::vector<std::unique_ptr<BoundText>> m_boundTexts;
    QHash<QString, BoundText*> m_boundByText;
    // The entries last found, by where the caller's text stands: a posting sends the same few
    // texts (static strings) many times, and comparing them is cheaper than hashing them anew.
    struct BoundSeen {
        const QChar* at = nullptr;
        BoundText* entry = nullptr;
    };
    static constexpr size_t kBoundSeen = 64;
    std::array<BoundSeen, kBoundSeen> m_boundSeen{};
    StatementRoom m_boundRoom;   // reused by ExecuteBound
    // ----- statements with key lists (SqliteKeyLists.cpp) -----
    struct KeyListForm {
        QByteArray kinds;   // of the values (a number's sign, a text, a key list's kind)
        QString sql;        // what they go into, each key list read from its JSON array; empty: the written text runs
    };
    struct KeyListEntry {
        bool master = false;   // translated for master
        QString sql;           // the translation, its marks kept; empty: no statement the marks stand in
        QVector<KeyListForm> forms;
    };
    QHash<QString, KeyListEntry> m_keyListTexts;
    // ExecuteBound of values of which one or more are key lists: false, nothing run, where the
    // statement runs as its text with the values written in.
    bool executeKeyLists(const QString& tsql, const QVector<Variant>& values, DbResult& result, int maxRows);
    // sql (a translation, its marks kept) with each key list's "in (?)" reading the JSON array
    // bound to its mark, the keys between "[" and "]"; empty where a key list's mark does not stand so.
    static QString keyListsFromJson(const QString& sql, const QVector<Variant>& values);
    // Counts the prepared statements let go and the shapes refused, so that a prepared statement
    // remembered elsewhere is known to still stand for its text.
    quint64 m_stmtsGeneration = 0;
    // The prepared statement of text from the cache, prepared now when missing; null for a
    // text of blanks only.
    // marked: for values bound to its marks (kept apart from the texts given whole).
    Cached* prepared(const QString& text, bool marked = false);
    // The prepared statement for bound values of text; null where there is none (one of a text
    // given whole is let go without m_stmtsGeneration counting it).
    Cached* markedStatement(const QString& text) const;
    static constexpr int kCachedStatements = 64;
    void ensurePhysicalTransaction();
    // BEGIN IMMEDIATE after this client's turn in the queue; the end of the write lets the
    // next one go (a failing COMMIT rolls back and raises).
    void beginWrite();
    void endWrite(const char* sql);
    // In a transaction: the write lock of the attached master, taken before the first statement
    // that names it.
    void lockMaster();
    // Runs BEGIN IMMEDIATE, COMMIT or ROLLBACK (any other text as it stands); SQLite's code.
    int execTxn(const char* sql);
    // Ends this client's turn in the write queue, syncs the logs its commit wrote, then
    // checkpoints the log when it has grown. Raises when a log cannot be synced.
    void leaveQueue();
    // Syncs the logs that commits wrote since the last sync (m_logsToSync). A log that cannot
    // be synced raises ENotDurable: whether the commit is on disk is not known.
    void syncLogs();
    // Raises ENotDurable when the database's file was replaced (requireSameFile), or when the
    // log of database schema ("main", "master") is stopped (a sync of it failed, LogFiles.h): nothing more is written to that database in this process until
    // it is opened again from its files; or when it is still to be copied into the database
    // (copyLogIn could not do it). Reads go on. fileLookedAt: requireSameFile was just done;
    // known: the log's state, just read.
    void requireWritable(const char* schema, bool fileLookedAt = false, const LogState* known = nullptr) const;
    // Raises ENotDurable when the path of database schema no longer names the file the
    // connection has open (removed, or another file put in its place): a write would go into a
    // file nobody opens again. The program has to be started again.
    void requireSameFile(const char* schema) const;
    // requireSameFile, where a replaced file's log is set aside first (setAsideOldLog).
    void refuseReplacedFile(const char* schema);
    // The log under the name of database schema, whose file is no longer under that name, holds
    // frames of the file this connection has open. Nothing is copied into that file (moved
    // elsewhere, it may be another program's database by now); the log is set aside under a name
    // of its own beside the old one (SetAsideLog), so that the next program to open the database
    // does not read the frames into the file now under the name, and is told where they are
    // when no file is.
    void setAsideOldLog(const char* schema);
    // Before a write to database schema: copyLogIn, then requireWritable.
    void makeWritable(const char* schema, bool fileLookedAt = false);
    // A log that may hold a hole is copied into its database before anybody writes it again
    // (CopyLogIn): when a sync of it (or of its database file) failed in this process or, as its
    // write queue's page tells, in any other, and it has not been copied since; when that page
    // may have lost such a failure (WriteQueue::MarksKept), the copy waiting for the clients
    // that read the log; or when this client is about to write the current database for the
    // first time, nobody else has it open and its log is not empty (left by clients that ended,
    // one of them perhaps before it could count a failure). A copy that cannot be done leaves the
    // log to be copied: nothing is written to it (requireWritable). At the first write the copy
    // gives way at once to clients that turn up and use the log. Nothing for a stopped log, or a
    // database not open.
    // Returns the log's state as it read it where it left the log as it found it (no copy tried).
    std::optional<LogState> copyLogIn(const char* schema);
    // Puts path, the log of slot index (schemaIndex), in m_logsLookedAt.
    void lookedAt(int index, const QString& path);
    // The path of the log of database schema of the connection (empty where it has no file),
    // kept from one write to the next while the database's file name stays the same.
    const std::string& logPath(const char* schema) const;
    // The write queue page holding the marks of the log of database schema.
    WriteQueue& marksOf(QByteArrayView schema);
    WriteQueue& marksOf(int index);   // of slot index (schemaIndex)
    static int schemaIndex(QByteArrayView schema) { return schema == QByteArrayView("main") ? 0 : 1; }
    // Raises the error of a COMMIT that SQLite could not finish, msg being SQLite's own:
    // ENotDurable when a log failed to sync since the write began, or when a stopped log
    // refused the commit's writes.
    [[noreturn]] void commitFailed(const EngineFailure& msg) const;
    // The name of database schema ("main", "master") of the connection.
    QString nameOf(const QByteArray& schema) const;
    // Copies the log into the database (a passive checkpoint) when it holds at least frames
    // frames and no transaction is open.
    void checkpointFrom(int frames);
    void watchLog();
    static int walCommitted(void* engine, sqlite3* db, const char* name, int frames);
    // SQLite's own threshold for its automatic checkpoint.
    static constexpr int kCheckpointFrames = 1000;
    QString catalog() const;   // the schema that holds the catalogue table on this connection
    void execSimple(const char* sql);
    [[noreturn]] void fail(const QString& context = QString());

    QString m_dataFolder;
    int m_timeoutMs;
    sqlite3* m_db = nullptr;   // m_physical: BEGIN IMMEDIATE issued
    tsql::TranslationCache m_cache;
    quint64 m_translations = 0;   // statements translated (not found in m_cache)
    quint64 m_boundAsWritten = 0;   // statements of ExecuteBound run as their written texts
    QHash<QString, Cached*> m_stmts;
    QSet<QString> m_refusedTexts;   // shapes SQLite did not take: their statements run as written
    // Cursor texts (SQLite's) the checks of their columns let through (RefuseByColumns) and that
    // prepared: checked again once the schema changes, as m_refusedTexts is tried again.
    QSet<QString> m_cursorTextsPassed;
    quint64 m_prepares = 0;   // statements prepared (a statement's shape or its text)
    quint64 m_useCounter = 0;
    QSet<QString> m_lengthsChecked;   // files addLengthChecks has looked at
    QSet<QString> m_filesChecked;     // files open() found whole
    WriteQueue m_queue;        // of the current database's file
    WriteQueue m_masterMarks;  // beside an account set: master's queue page, for its log's marks only
    mutable std::array<std::string, 2> m_logPaths;   // of main and master: see logPath
    mutable std::array<QString, 2> m_logPathTexts;   // the same paths as text
    QSet<QString> m_logsLookedAt;    // logs copyLogIn has looked at before this client's first write
    std::array<QString, 2> m_lookedAtLast;   // of main and master: the last path put in m_logsLookedAt
    std::array<quint64, 2> m_logFailuresAtBegin{};   // of main and master: failures counted (WriteQueue::LogFailures) when copyLogIn last found the log whole
    std::array<quint64, 2> m_marksLostAtBegin{};     // and how often the page had been found lost then (WriteQueue::MarksLost)
    std::array<sqlite3_stmt*, 6> m_txnStmts{};   // see execTxn
    bool m_lockMainOnly = false;   // see beginWrite
    QByteArray m_lockMainSql;      // see lockMain
    sqlite3_stmt* m_lockMain = nullptr;
    bool m_masterLocked = false;   // lockMaster called in this transaction
    int m_walFrames = 0;       // the longest log a commit since the last checkpoint left
    QByteArrayList m_logsToSync;   // the databases ("main", "master") whose log a commit wrote, not yet synced
    long m_failedSyncsAtBegin = 0; // FailedLogSyncs() when the current write began
};

} // namespace sqlitedb
