#pragma once
// The SQL engine interface under TADOConnection and TADOQuery. Statements arrive as the
// SQL Server text the program composes; each engine runs them on its own database system.
// Every error is raised as EOleException carrying the engine's message.
//
// The way of a statement, from the data module to an engine:
//  1. The data module (TrmtDM) composes T-SQL text and hands it to a TADOQuery or to
//     TADOConnection::Execute, which call DbEngine::Execute (or OpenCursor for a paged read).
//  2. Lexing. Every reader of the text takes its tokens from one scanner, tsql::SqlLexer
//     (platform/db/tsql/SqlLexer.h): words, strings, quoted names, numbers, comments.
//  3. Plain or translated. tsql::PlainCheck decides in one scan whether the text runs as it is
//     written (a single SELECT, INSERT or UPDATE with nothing a rule rewrites and none of the
//     constructs of tsql/Meanings.h). Anything else goes through tsql::TranslateBatch
//     (Translator.cpp): the batch is split into statements; USE, BACKUP, RESTORE, ALTER
//     DATABASE and the like become administration steps (EngineBase.cpp); the others are
//     rewritten token by token into SQLite text by a table of rules (owner prefixes, TOP, table
//     hints, DELETE without FROM, ISNULL, date units, the object catalogue, CREATE TABLE with
//     its normalising triggers, + with a text, CONVERT, LIKE's classes, date literals).
//     What cannot keep T-SQL's meaning is refused there with a Chinese message. Translations are
//     cached per text (TranslationCache), one cache per engine.
//  4. The embedded engine (sqlite/SqliteEngine.cpp) runs the SQLite text; its functions and
//     collations (SqliteFunctions.cpp) give dates, exact numerics and case-insensitive text the
//     server's meaning. The server engine (postgres/PgEngine.cpp) turns each translated statement
//     into its own dialect (PgDialect.cpp) first.
//  5. Shaping. A statement whose values come apart from its text (EngineBound.h) binds them to
//     the prepared statement of its text on both engines; where the embedded engine's translation
//     reads a value (a date-shaped text against a column), the text is translated once for that
//     kind of value, its mark kept (tsql::TranslateReadingMarks). A text given whole, its values
//     written in, runs as it is written on both engines (prepared by its text).
//  6. Fallback. A shape the engine refuses to prepare runs as the text it came from, and is
//     remembered so that it is not tried again, until the connection changes database or runs
//     DDL; a failing statement raises EOleException, and inside a transaction fails alone.
#include "RowStore.h"
#include "platform/rtl/Variant.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <type_traits>

// The field type a result column gets, as SQL Server's provider would hand it over.
enum class DbColumnType {
    String,      // varchar, nvarchar, text columns and text expressions
    FixedChar,   // nchar / char: fixed width, trailing blanks kept
    Integer,     // int and integer expressions
    LargeInt,    // bigint, and integer expressions with a value past int's range
    SmallInt,    // smallint
    Boolean,     // bit
    Bcd,         // numeric(18,4): exact, 4 decimals (values arrive as Currency)
    DateTime,    // datetime (values arrive as TDateTime)
    Float,       // floating-point expressions
};

struct DbColumn {
    QString name;          // as the statement names it; empty for an unnamed expression
    DbColumnType type = DbColumnType::String;
    int size = 0;          // characters for text columns, 0 when unknown
    int scale = -1;        // the decimals T-SQL shows of a computed decimal (ShownScales); -1 when not known
    // A decimal column shown as it is (of a table or a view, through a derived table or a UNION
    // of such columns alike): the scale of its declared type (money's 4), which T-SQL's text of
    // its values shows; -1 for any other column. The fields do not take it: a tool that prints
    // the values as T-SQL writes them does (TADOQuery::DeclaredScales).
    int declaredScale = -1;
};

using DbRow = QVector<Variant>;

// Result of one Execute: the rows of the last statement that produced a result set (all of
// them, or at most maxRows), and the rows affected by the last writing statement.
//
// The rows come as one list a row, or, when the caller sets intoStore before the statement runs,
// in values instead (rows stays empty): the rows a dataset keeps (a query's, a paged load's)
// are read so, each value made once in the place where it stays, a store as wide as the columns
// that the dataset takes over whole.
struct DbResult {
    bool hasResultSet = false;
    QList<DbColumn> columns;
    QList<DbRow> rows;
    qint64 rowsAffected = -1;
    bool intoStore = false;
    TRowStore values;

    qsizetype RowCount() const { return intoStore ? values.Rows() : rows.size(); }
    // Empty again, as before a statement; intoStore stays.
    void Clear()
    {
        const bool store = intoStore;
        *this = DbResult();
        intoStore = store;
    }
    // Calls f(value) for the value of column c of each row from row `from` on; a value that f
    // takes to change is put back in the store.
    template <class F>
    void ForColumn(int c, qsizetype from, F&& f)
    {
        if (intoStore) {
            for (qsizetype r = from; r < values.Rows(); ++r) {
                if constexpr (std::is_invocable_v<F&, const Variant&>) {
                    f(values.Value(r, c));
                } else {
                    const Variant was = values.Value(r, c);
                    Variant v = was;
                    f(v);
                    if (v.Type() != was.Type() || v != was)
                        values.Set(r, c, std::move(v));
                }
            }
        } else
            for (qsizetype r = from; r < rows.size(); ++r) f(rows[r][c]);
    }
    // Types the computed integer column c (the server's COUNT, a bigint there; an integer
    // expression of the embedded engine) as T-SQL's int, or as a bigint where a value from row
    // `from` on is past int's range.
    void TypeComputedInteger(int c, qsizetype from)
    {
        bool wide = false;
        ForColumn(c, from, [&wide](const Variant& v) {
            wide = wide || (v.Type() == VarType::Integer && (v.AsIntRaw() < INT32_MIN || v.AsIntRaw() > INT32_MAX));
        });
        columns[c].type = wide ? DbColumnType::LargeInt : DbColumnType::Integer;
    }
};

// A forward-only cursor over the rows of one query, open on its engine (DbEngine::OpenCursor).
// Rows come in the query's order, as many at a time as the caller asks; the engine reads ahead
// as it sees fit. Destroying the cursor closes it, wherever it stands.
class DbCursor {
public:
    virtual ~DbCursor() = default;
    // The next rows, at most n (n < 0: all that are left), with their columns, into page (which
    // it replaces; hasResultSet is set). With page.intoStore, the rows are added at the end of
    // page.values instead, which the caller may lend with the rows of earlier pages (a store of
    // another width than the result's is replaced). Fewer than n rows come only at the end, and
    // none after it. A failing read raises the engine's error; the cursor gives nothing more then.
    virtual void Fetch(int n, DbResult& page) = 0;
};

// One database as the server lists it.
struct DbDatabaseInfo {
    QString name;
    QString file;          // the data file
    bool online = true;
};

class DbBoundStatements;

class DbEngine {
public:
    virtual ~DbEngine() = default;

    // The engine's statements with their values apart (EngineBound.h), when it has them: asked
    // for every write of a posting, so answered without a look at the engine's type.
    virtual DbBoundStatements* BoundStatements() { return nullptr; }

    // Runs a batch of T-SQL text (one or several statements, separated or not). maxRows <= 0
    // fetches every row. A failing statement raises; statements before it keep their effect.
    virtual void Execute(const QString& tsql, DbResult& result, int maxRows = 0) = 0;

    // Opens a forward-only cursor over the rows of tsql, a single SELECT; firstRows is what the
    // caller takes first (a page), so that the engine reads no further ahead at the start
    // (<= 0: no hint). A failing statement raises here. One cursor is open at a time: any other
    // use of the engine while it is open (a statement, a transaction's begin or end, a database
    // switch, another cursor) first reads the cursor's remaining rows into memory and closes it
    // on the engine's side, so that nothing interleaves with it; the cursor then gives those
    // rows. A text that is not a single SELECT runs at once, the cursor giving its rows.
    virtual std::unique_ptr<DbCursor> OpenCursor(const QString& tsql, int firstRows);

    // Asks the engine to stop the statement that runs now on another thread (a person's Ctrl-C):
    // the statement then fails as cancelled. Callable from any thread at any time; true when the
    // engine passed the request on, false when it cannot stop a statement that way (the caller
    // then ends the work itself; the embedded engine's statements end with its process).
    virtual bool CancelRunning() { return false; }

    // The current database ("master" after opening).
    virtual const QString& CurrentDatabase() const = 0;
    // "Use name": a no-op for the current database; raises for an unknown or offline database
    // and, for another database, inside a transaction that has done work.
    virtual void UseDatabase(const QString& name) = 0;

    // Transactions. Begin takes the write lock of the current database before the first
    // statement runs, so two clients never read the same counter value. A failing statement
    // inside a transaction fails alone; the caller decides about the transaction.
    virtual void BeginTransaction() = 0;
    virtual void CommitTransaction() = 0;
    virtual void RollbackTransaction() = 0;
    virtual bool InTransaction() const = 0;

    // Administration, as BACKUP / RESTORE / ALTER DATABASE / DROP DATABASE run them.
    virtual QList<DbDatabaseInfo> Databases() = 0;
    virtual bool DatabaseExists(const QString& name) = 0;
    // Creates (or, with replace, overwrites) database name from a backup file. dataFile names the
    // data file for a new database (the MOVE target); empty keeps the existing file or takes the
    // default "<data folder>/<name>_data.mdf".
    virtual void RestoreDatabase(const QString& name, const QString& backupFile,
                                 const QString& dataFile, bool replace) = 0;
    virtual void BackupDatabase(const QString& name, const QString& backupFile) = 0;
    virtual void SetDatabaseOnline(const QString& name, bool online) = 0;
    virtual void DropDatabase(const QString& name) = 0;

    // The folder where new database files go.
    virtual QString DataFolder() const = 0;
    // Whether the current database has the index that "CREATE INDEX name ON table" made; reads
    // the catalogue only, without waiting for other clients' locks.
    virtual bool IndexExists(const QString& table, const QString& name) = 0;
};

// Opens the engine that a connection string's "Data Source" names: an instance name such as
// "\sqlexpress" or ".\sqlexpress" (anything that is not an address) is the embedded engine with
// its data folder dataFolder (by default ProgramDir()/Database); "postgres://..." is reserved for
// the PostgreSQL engine. The connection starts in "master". timeoutSeconds bounds the wait for
// another client's write lock. Raises EOleException when the engine cannot open.
std::unique_ptr<DbEngine> OpenDbEngine(const QString& dataSource, int timeoutSeconds,
                                       const QString& dataFolder = QString());
// True for the instance names that mean the embedded engine ("\sqlexpress", ".\sqlexpress", ...).
bool IsEmbeddedInstance(const QString& dataSource);
// True for the address of a PostgreSQL server ("postgres://host:port").
bool IsServerAddress(const QString& dataSource);
