#pragma once
// The server engine: every database of the program is one PostgreSQL database on a server
// reached as postgres://[user[:password]@]host[:port][/prefix]. The registry database "master"
// is the server database "<prefix>master"; an account set "acc" is "<prefix>acc" (names in
// lower case). The prefix lets several installations, or test runs, share one server.
// Statements arrive as T-SQL, go through the shared translation and then through the
// server's own answers to the same rules (PgDialect).
#include "platform/db/EngineBase.h"
#include "platform/db/EngineExchanges.h"
#include "platform/db/EngineKeyLocks.h"
#include "platform/db/EngineMessages.h"
#include "PgDialect.h"
#include "PgBoundStatement.h"
#include "platform/db/tsql/ShownScales.h"
#include <QHash>
#include <QSet>
#include <QVector>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;
struct pg_cancel;

namespace pgdb {

struct PgAddress {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString user;        // empty: the operating-system user
    QString password;
    QString prefix;      // prepended to every database name
};

// Parses "postgres://user:pw@host:port/prefix" (user, port and prefix optional).
PgAddress ParseAddress(const QString& address);

// True for a PostgreSQL address.
bool IsPgAddress(const QString& dataSource);

// The message of a server error as the engine raises it (r: the failed result; null: the
// connection's own error): T-SQL's where an error has T-SQL's meaning (a text that is no number
// or no date, a value past its type's range, ...), else the server's.
QString ServerErrorText(pg_conn* c, const pg_result* r);
// The same with the class the server gave it by its SQLSTATE (or a lost session), to be raised.
EngineFailure ServerFailure(pg_conn* c, const pg_result* r);

// True for a backup in the portable format: the embedded engine's, which the server writes too.
bool IsEmbeddedBackup(const QString& file);
// The bytes of rows the last restore on the server held at once (its largest chunk).
qint64 LargestRestoreChunk();

class PgEngine final : public DbEngineBase, public DbExchanges, public DbKeyLocks, public DbBoundStatements {
public:
    PgEngine(const PgAddress& address, int timeoutSeconds);
    ~PgEngine() override;

    void Execute(const QString& tsql, DbResult& result, int maxRows = 0) override;
    // A cancel request for the session's running statement (PgCancel.cpp).
    bool CancelRunning() override;
    // A single SELECT is a server cursor read ahead in growing chunks (PgCursor.cpp).
    std::unique_ptr<DbCursor> OpenCursor(const QString& tsql, int firstRows) override;
    // The same declared with the values bound to its parameters, as ExecuteBound binds them.
    std::unique_ptr<DbCursor> OpenBoundCursor(const QString& tsql, const QVector<Variant>& values, int firstRows) override;
    void ExecuteHeld(const QString& tsql) override;
    // Statements with their values apart (PgBound.cpp): the translated text with $n for the
    // values, prepared once per session, the values bound with the types the server gives the
    // literals they stand for; a held write goes as that statement too.
    DbBoundStatements* BoundStatements() override { return this; }
    void ExecuteBound(const QString& tsql, const QVector<Variant>& values, DbResult& result, int maxRows = 0) override;
    void ExecuteHeldBound(const QString& tsql, const QVector<Variant>& values) override;
    void SendHeld() override;
    QString HeldFailure() const override { return m_heldFailure; }
    void ExecuteEach(const QStringList& texts, QList<DbResult>& results) override;
    void ExecuteEach(const QList<DbStatement>& statements, QList<DbResult>& results) override;
    qint64 Exchanges() const override { return m_exchanges; }
    void UseDatabase(const QString& name) override;
    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;
    void KeyNextTransaction(const DbLockKey& first) override;
    bool KeyedTransaction() const override { return m_inTrans && m_keyed; }
    void LockKeys(QList<DbLockKey> keys) override;

    QList<DbDatabaseInfo> Databases() override;
    void RestoreDatabase(const QString& name, const QString& backupFile, const QString& dataFile, bool replace) override;
    // The statement that takes, in the registry's database, the lock a restore into the server's
    // database serverDb holds until it ends (true when taken, false when another session holds
    // it): one restore of a database at a time, whichever workstation runs it.
    static QString RestoreLockSql(const QString& serverDb);
    QString DataFolder() const override { return QString(); }

    // The server database that holds database name.
    QString ServerName(const QString& name) const;
    // Runs server SQL as it stands (no translation).
    void ExecuteNative(const QString& sql, DbResult& result, int maxRows = 0);
    // The bytes of result values the server has sent this client so far (every row of every
    // result, whether the caller kept it or not).
    qint64 BytesReceived() const { return m_bytesReceived; }
    // How many shapes the engine has prepared on the server so far.
    qint64 PreparedStatements() const { return m_preparedCount; }
    // How many statement texts the engine keeps translated now.
    int Translations() const { return m_cache.Size(); }

private:
    friend class PgCursor;
    void runSqlStatement(const tsql::Statement& s, DbResult& result, int maxRows) override;
    bool queryExists(const QString& condition, const QVector<Variant>& values) override;
    bool lookup(const QString& name, DbDatabaseInfo& info) override;
    DbDatabaseInfo masterInfo() const override;
    void createDatabase(const QString& name) override;
    void backup(const DbDatabaseInfo& db, const QString& backupFile) override;
    void setOnline(const DbDatabaseInfo& db, bool online) override;
    void drop(const DbDatabaseInfo& db) override;
    // Other programs' sessions on the database (this program's own, of every engine, are known by
    // their SessionName), each program counted once.
    int othersOpen(const DbDatabaseInfo& db) override;   // PgImport.cpp
    // The application name every session of this program gives the server.
    static const QByteArray& SessionName();
    void disconnectOthers(const DbDatabaseInfo& db) override;
    // The server's name of a new database; raises for a name the server would cut or refuse.
    QString newServerName(const QString& name) const;
    pg_conn* connect(const QString& serverDb) const;
    // A session on serverDb, or null with the server's or the connection's reason in failure.
    pg_conn* open(const QString& serverDb, QString* failure) const;
    // Makes the registry database master where no client has made it yet.
    void makeRegistry(const QString& master);
    static void withClientClock(QString& sql);
    // A statement that may change the schema ran: forgets what depends on it.
    void schemaMayChange();
    // before: statements sent ahead of sql in the same round trip (their results are skipped).
    void runSql(pg_conn* c, const QString& sql, DbResult& result, int maxRows, const QStringList& before = {});
    // Statements (one each) in one round trip, results[i] taking the result of sqls[i]. A
    // failing held statement (before[heldFrom .. heldFrom + heldCount)) raises HeldError.
    void runSqls(pg_conn* c, const QStringList& sqls, QList<DbResult>& results, int maxRows,
                 const QStringList& before = {}, int heldFrom = -1, int heldCount = 0);
    struct HeldError {
        int index;
        EngineFailure message;
        bool grouped = false;     // a group of held writes failed (PgBatch): which one is not known
        bool emptyDate = false;   // the server refused an empty text as a date
        qsizetype dateAt = -1;    // ... at this place of the write's text (sent as its text)
        bool refused = false;     // the server refused to prepare its shape (sent as written next time)
    };
    // Statements with held writes among them (before[heldFrom .. heldFrom + heldCount), just
    // after before sets the savepoint dpx_held). When the held writes fail in a group, the server
    // refuses a shape of theirs, or one fails on an empty date, they go again from that savepoint one by one, each as its text,
    // as it would run alone: a failing one is named with its own error, and an empty date is
    // 1900-01-01 (put in the write where the server names it, and the writes go again).
    void runHeld(const QStringList& sqls, QList<DbResult>& results, int maxRows, QStringList before, int heldFrom,
                 int heldCount);

    // ----- bound statements (PgBound.cpp) -----
    // What a T-SQL text with "?" marks is on the server, whatever its values.
    struct BoundForm {
        QByteArray kinds;   // of the values, as boundKinds gives them
        bool same = false;  // the translation of the text with such values written in is the text's with them
        QString listed;     // with key lists: the shaped text, each list's "in ($n)" as "= any($n)"
    };
    struct BoundText {
        bool bindable = false;   // one statement that reads or writes rows, its marks kept by the translation
        bool write = false;      // an insert, update or delete
        bool lockRows = false;   // a read with the lock hint
        QString server;          // the server's text, the marks as they are
        QString shaped;          // ... with $1, $2, ... in their place
        qsizetype marks = 0;     // how many
        QByteArray writeMarks;   // of each mark, 'i' or 'd' where it is the value of an integer or a datetime column written (BoundWriteTargets)
        QVector<BoundForm> forms;
    };
    // The remembered entry of tsql (translated on first use; forgotten with the database or the schema).
    const BoundText& boundText(const QString& tsql);
    // The statement the values go into and its written text (the server's text with the values
    // written in), when the values bind as their literals would; false otherwise.
    bool boundStatement(const QString& tsql, const QVector<Variant>& values, int maxRows, PgBoundStatement& shape, QString& written);
    // The server text the translation gives a T-SQL text of one statement (empty: several, or none).
    QString serverText(const QString& tsql, bool cached);
    static constexpr int kBoundTexts = 512;
    QHash<QString, BoundText> m_bound;
    const PgBoundStatement* m_boundNext = nullptr;    // the shape the next statement sent goes as
    bool m_blankDateBound = false;           // a statement sent bound failed on a blank text as a date
    // The shapes the statements being run go as, one a statement (ExecuteEach; text empty: the
    // statement goes as its text).
    const std::vector<PgBoundStatement>* m_boundReads = nullptr;
    std::vector<PgBoundStatement> m_heldBound;       // of m_held: a bound write's statement (text empty: none)
    std::vector<PgBoundStatement> m_sendingBound;    // of the held writes being sent
    bool m_deallocate = false;               // the session's prepared statements go with the next pipeline
    // Whether the statements can go in the server's pipeline, each on its own.
    static bool pipelines(const QStringList& before, const QStringList& sqls);
    // The pipeline of m_conn (see pipeOpen). statement: the index of sql among those whose
    // answers pipeClose gives; held: its index among the held statements (-1: neither).
    void pipeOpen(pg_conn* c, qsizetype statements);
    void pipeSend(pg_conn* c, const QString& sql, qsizetype statement, int held);
    // shape: what goes to the server (text empty: sql as it stands); held -2 for a group.
    void pipeSendBound(pg_conn* c, const PgBoundStatement& shape, const QString& sql, qsizetype statement, int held);
    struct PipeEnd {
        pg_result* failed = nullptr;
        qsizetype failedAt = -1;
        int failedHeld = -1;
        bool refused = false;   // what failed is the preparation of a shape
    };
    void pipeClose(pg_conn* c, std::vector<pg_result*>& answers, PipeEnd& end);
    // Hands the statements queued to the connection as it takes them, taking the answers that
    // come meanwhile, until it has taken them all; false when the session is gone.
    bool pipePump(pg_conn* c);
    // Takes the answers that have come (wait: every answer still to come) in the order sent.
    void pipeTake(pg_conn* c, bool wait);
    // r: what the server gave for the first statement whose answers are not all taken.
    void pipeAnswer(pg_conn* c, pg_result* r);
    void pipeLeave(pg_conn* c, qsizetype unread);
    void pipeAbandon(pg_conn* c);
    void readResult(pg_conn* c, pg_result* r, const QString& sql, DbResult& result, int maxRows);
    // The first n rows of r, of the given columns, into store; asks the server nothing.
    // allDigits: a computed number keeps every digit where a double would lose one (a statement
    // of such a literal), as its text.
    void readRows(pg_result* r, const QList<DbColumn>& columns, int n, TRowStore& store, bool allDigits = false);
    // The select list of sql as m_selectShapes keeps it, read the first time it is asked for.
    const tsql::SelectShape& selectShape(const QString& sql);
    void runSqlInTrans(const QString& sql, DbResult& result, int maxRows);
    void runSqlsInTrans(const QStringList& sqls, QList<DbResult>& results, int maxRows);
    // BEGIN and the write lock, once per transaction.
    void beginPhysical();
    void takeWriteLock();
    // Sends text (statements that take locks, with the lock time-out off) and waits for its
    // answer, looking every 100 ms at the transactions that hold the lock this session waits
    // for: when they have not changed for the whole time-out the wait is cancelled, and the
    // error says so, naming what waited on them (in Chinese; empty: the account set). Raises
    // with the server's error otherwise.
    void waitForLocks(const QString& text, const QString& what);
    // One statement that takes the advisory locks of keys, in the order given.
    static QString keyLockSql(const QList<DbLockKey>& keys);
    // A statement sent to the server and its answer: one round trip.
    pg_result* ask(pg_conn* c, const char* sql) const;
    void exec(pg_conn* c, const QString& sql) const;
    pg_conn* masterConn();
    void prepareDatabase(pg_conn* c) const;
    // The text columns of tables made before lengths were checked (an older build's database or
    // backup) get the check now, for new rows and changes; what they hold stays as it is. Once
    // per database and client, never failing the switch. nchar columns made before they had the
    // program's collation get it too (NcharCollationMend), and varchar and nvarchar columns made
    // before they ignored trailing blanks take the type that does (VaryingTextMend).
    void addLengthChecks();
    // Where the varchar and nvarchar columns of an earlier release could not take the present
    // comparison because a unique index holds texts it takes as equal: tells the clerk which, and
    // the program's log, once a database (again only when the clashes are others).
    void tellUnmendedClashes();
    void endOtherSessions(const QString& serverDb);

    // What the schema declared of a column (ColumnDecl), read from the column comments per table.
    ColumnDecl declOf(pg_conn* c, unsigned table, int column);
    void nameColumn(pg_conn* c, const pg_result* r, int f, const QString& sql, DbColumn& col);
    void declareView(pg_conn* c, const QString& tsqlText, const QString& pgText);
    // The backup's rows (read as data into the template's schema) into the empty database of c.
    void importEmbedded(pg_conn* c, const QString& backupFile);
    // Runs sql, a step of a restore (step says what it does, in Chinese); a refusal of the server
    // is raised in the clerk's words (RaiseRestoreStopped), the server's own in （）.
    void restoreStep(pg_conn* c, const QString& sql, const QString& step) const;
    // A backup in the portable format: the template's schema with this database's rows.
    void exportEmbedded(const DbDatabaseInfo& db, const QString& backupFile);
    // Whether the account set on c holds enough rows for its backup file to take the largest pages.
    bool largePages(pg_conn* c);
    void forgetDecls(pg_conn* c) { m_decls.remove(c); }
    // A name in the server's quotes.
    static QString quoteIdent(const QString& name);

    PgAddress m_addr;
    int m_timeoutSeconds;          // the wait for a lock, and for a new session at the least
    int connectSeconds() const;    // the wait for a new session
    pg_conn* m_conn = nullptr;     // m_physical: BEGIN sent
    // The cancel request of m_conn's session, replaced with it (keepCancel), read by
    // CancelRunning from another thread under m_cancelLock.
    void keepCancel();
    std::mutex m_cancelLock;
    pg_cancel* m_cancel = nullptr;
    pg_conn* m_master = nullptr;   // a second session on master, for master..t from an account set
    pg_conn* m_watch = nullptr;    // a session on the current database that watches the write lock's holder
    // The session was found gone while a cursor's end was read, between two statements: the
    // statement that comes next meets the lost session (and says so) as it would have met it
    // itself; only the one after opens a new session.
    bool m_lostUnseen = false;
    bool m_lockRows = false;       // the statements being run asked for row locks
    bool m_keyNext = false;        // the next transaction is keyed, its first key m_firstKey
    bool m_keyed = false;          // the caller's transaction is keyed
    DbLockKey m_firstKey;
    bool m_stmtSavepoint = false;  // the last statement's savepoint is still open in the transaction
    QStringList m_ahead;           // statements that go out ahead of the next one in the transaction
    QStringList m_held;            // held writes (server text) and the text each came as
    QStringList m_heldSource;
    QString m_heldFailure;
    mutable qint64 m_exchanges = 0;
    qint64 m_bytesReceived = 0;
    tsql::TranslationCache m_cache{tsql::Target::Server};
    // The shapes of held writes prepared on m_conn (shape text and value types -> statement name).
    static constexpr int kMaxPrepared = 500;
    QHash<QString, QByteArray> m_prepared;
    // Statements prepared on m_conn that no shape stands for any more (one whose run failed):
    // freed on the server with the next pipeline.
    QList<QByteArray> m_unprepared;
    // The session's prepared statements are gone, or all go with the next pipeline.
    void forgetPrepared()
    {
        m_prepared.clear();
        m_unprepared.clear();
    }
    // A shape no longer stands for its prepared statement, which is freed on the server.
    void unprepare(const QString& shape);
    QSet<QString> m_preparing;     // shapes whose preparation is in the pipeline
    // Shapes the server refused to prepare though their statements may run as written (a
    // lifted literal can change what an expression matches): such statements go as written.
    static constexpr int kMaxRefused = 500;
    QSet<QString> m_refused;
    qint64 m_preparedCount = 0;
    // The pipeline: statements sent, in order, their answers taken up to m_taken.
    struct Sent {
        qsizetype statement;
        int held;
        QString prepared;   // a shape's preparation: the shape
        QString shape;      // a shape's execution: the shape
    };
    std::vector<Sent> m_sent;
    size_t m_taken = 0;
    bool m_headAnswered = false;         // m_sent[m_taken]'s answer is taken, the null after it not yet
    std::vector<pg_result*> m_answers;   // per statement (Sent::statement), as they come
    PipeEnd m_pipeEnd;
    static constexpr qint64 kPumpBytes = 64 * 1024;   // queued between two hand-overs at most (about)
    qint64 m_queued = 0;
    bool m_piping = false;
    bool m_oneByOne = false;       // held writes go one by one as their texts, not in groups (runHeld)
    // The server's type of each column of the tables whose updates grouped held writes cast
    // texts for (table -> column -> type without its length or precision), per session; a
    // statement that changes the schema forgets them.
    QHash<QString, QHash<QString, QString>> m_columnTypes;
    QString serverColumnType(const QString& table, const QString& column);
    // Whether each column of the database's tables and views is declared NOT NULL (a key's
    // columns are): table -> column -> NOT NULL, read in one exchange when an ORDER BY first
    // asks, per session; a statement that changes the schema forgets it (PgNullOrder.cpp).
    std::optional<QHash<QString, QHash<QString, bool>>> m_notNull;
    // pg with T-SQL's place of NULLs in its ORDER BY (TsqlNullOrder), by m_notNull; a grouping
    // T-SQL refuses (refuseGrouping) refused first.
    QString withNullOrder(const QString& pg);
    // Raises EOleException where pg groups by an alias of the list that is no column of the
    // tables (tsql/GroupedAliases.h), or lists a column it does not group by beside a table's
    // primary key (tsql/KeyGroupings.h); found once for a text (m_groupings: the refusal, or
    // empty), forgotten with the schema.
    void refuseGrouping(const QString& pg);
    QHash<QString, QString> m_groupings;
    // The columns of each table's primary key (table -> columns), read with m_notNull.
    QHash<QString, QStringList> m_keyColumns;
    // pg with the values it writes converted to their columns' types as T-SQL converts them
    // (TsqlWriteTypes, PgWriteTypes.cpp), by serverColumnType; and a bound statement's values.
    QString withWriteTypes(const QString& pg);
    // Reads m_notNull and m_writtenTypes where not read yet; false when the server did not answer.
    bool readColumns();
    // The server's type of each integer and timestamp column (table -> column -> type), read with m_notNull.
    QHash<QString, QHash<QString, QString>> m_writtenTypes;
    QString writtenType(const QString& table, const QString& column)
    {
        return readColumns() ? m_writtenTypes.value(table).value(column) : QString();
    }
    // The server's declared type of each column of the tables and views, with its precision and
    // scale (table -> column -> "numeric(18,4)"), read with m_notNull: the types a division's scale
    // follows from (PgTypedDivisions.h).
    QHash<QString, QHash<QString, QString>> m_declaredTypes;
    // pg with the scales of its divisions of columns written in (WithTypedDivisions), by the text:
    // found once for a statement the program runs again and again; forgotten with the schema.
    QString withTypedDivisions(const QString& pg);
    QHash<QString, QString> m_typedDivisions;
    // A text column among a CASE's or COALESCE's numbers converted to their type (PgTypedDivisions.h,
    // WithTextChoices), by the translation's text.
    QString withTextChoices(const QString& sql);
    QHash<QString, QString> m_textChoices;
    // The declared type of a column (m_declaredTypes); of a view's column that computes a number,
    // the type T-SQL gives what it computes (tsql::ShownColumnType), by the views' definitions
    // (view -> definition, read when first needed; forgotten with the schema).
    QString declaredType(const QString& table, const QString& column, int depth);
    std::optional<QHash<QString, QString>> m_viewTexts;
    // The columns of each table in their order (table -> columns), read with m_notNull: the
    // columns an INSERT without its column list writes.
    QHash<QString, QStringList> m_tableColumns;
    // For each "?" of a bound write: 'i' or 'd' where it is the whole value of an integer or a datetime column (BoundWriteTargets).
    QByteArray boundWriteMarks(const QString& pg);
    static QVector<Variant> boundWriteValues(const QByteArray& targets, const QVector<Variant>& values);
    // values as a bound statement that runs as its text writes them: cut where they are whole
    // values of integer columns (a money value's text would be no whole number there).
    QVector<Variant> writtenIntValues(const QString& tsql, const QVector<Variant>& values);
    QSet<QString> m_lengthsChecked;   // server databases addLengthChecks has looked at
    QHash<pg_conn*, QHash<unsigned, QVector<ColumnDecl>>> m_decls;   // per session: table -> columns
    // What a statement's select list says of its result's columns (its unnamed items, the scales
    // of the decimals it shows, found from the columns' declared types), by its text: read once
    // for a statement the program runs again and again; forgotten with the schema.
    QHash<QString, tsql::SelectShape> m_selectShapes;
};

// Opens the server engine on address; a non-empty user (the SQL login) replaces the address's
// own login, otherwise the address's user or the operating-system user connects.
std::unique_ptr<DbEngine> OpenPgEngine(const QString& address, int timeoutSeconds,
                                       const QString& user = QString(), const QString& password = QString());

} // namespace pgdb
