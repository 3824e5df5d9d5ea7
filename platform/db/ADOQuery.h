#pragma once
// TADOQuery: a query component over TADOConnection. SQL holds the statement as lines; Open
// fetches the whole result into memory (a static cursor; MaxRecords limits the rows) and
// releases the engine statement; ExecSQL runs a statement without a result.
// Field types follow the result's columns: varchar/nvarchar -> ftString, nchar -> ftFixedChar
// (blanks kept), int -> ftInteger, smallint -> ftSmallint, bit -> ftBoolean, numeric(18,4) ->
// ftBCD (exact), datetime -> ftDateTime, expressions by their values (ftInteger, ftFloat,
// ftString). A column without a name is "COLUMN<n>" (n counting from 1); a repeated name gets
// "_1", "_2", ... ("name", "name_1").
#include "ADOConnection.h"
#include "ClientDataSet.h"
#include "MemDataSet.h"
#include "Statement.h"
#include <QStringList>
#include <memory>

enum TCursorType { ctUnspecified, ctOpenForwardOnly, ctKeyset, ctDynamic, ctStatic };
enum TADOLockType { ltUnspecified, ltReadOnly, ltPessimistic, ltOptimistic, ltBatchOptimistic };

class TADOQuery : public TMemDataSet {
public:
    TADOQuery();
    explicit TADOQuery(TADOConnection* connection);
    ~TADOQuery() override;

    TADOConnection* Connection() const { return m_connection; }
    void SetConnection(TADOConnection* c);

    // The statement text, one line per item; the lines are joined with line breaks.
    QStringList& SQL() { return m_sql; }
    const QStringList& SQL() const { return m_sql; }
    QString SQLText() const { return m_sql.size() == 1 ? m_sql.first() : m_sql.join(u'\n'); }
    // The statement to run: its text as the one line of SQL, its values bound to the text's "?"
    // marks whenever the query runs (Open, ExecSQL, ExecOrOpen, ReadContent). A text put into SQL
    // afterwards runs without them.
    void SetStatement(const DbStatement& s);
    // What the query runs: SQL with the values of SetStatement while SQL is still its text.
    DbStatement Statement() const;

    // At most this many rows are fetched; 0 fetches all.
    int MaxRecords() const { return m_maxRecords; }
    void SetMaxRecords(int v) { m_maxRecords = v; }
    // Rows changed by the last ExecSQL (-1 for a statement that changes none).
    int RowsAffected() const { return m_rowsAffected; }
    // Runs the statement; returns RowsAffected.
    int ExecSQL();
    // Runs the statement once and opens the query on its rows when the engine says it returns a
    // result set, whatever it begins with (SELECT, WITH ...); otherwise as ExecSQL. True when open.
    bool ExecOrOpen();

    // For each column of the result the query last loaded (Open, ExecOrOpen): the scale its
    // declared decimal type gives (DbColumn::declaredScale), -1 for any other column.
    const QVector<int>& DeclaredScales() const { return m_declaredScales; }

    // Settings kept for the program's code; every query fetches a static client-side copy.
    int CacheSize() const { return m_cacheSize; }
    void SetCacheSize(int v) { m_cacheSize = v; }
    TCursorType CursorType() const { return m_cursorType; }
    void SetCursorType(TCursorType v) { m_cursorType = v; }
    TADOLockType LockType() const { return m_lockType; }
    void SetLockType(TADOLockType v) { m_lockType = v; SetReadOnly(v == ltReadOnly); }
    bool AutoCalcFields() const { return m_autoCalcFields; }
    void SetAutoCalcFields(bool v) { m_autoCalcFields = v; }

    // The field type of an engine column.
    static TFieldType FieldTypeOf(DbColumnType t);
    // Unique field names for result columns, as the query names its fields.
    static QStringList FieldNamesOf(const QList<DbColumn>& columns);

    // Runs the statement of a closed query and gives its first count rows (count < 0: all)
    // as packet content: the fields and values the open query would hold, without loading
    // them into the query.
    TPacketContentPtr ReadContent(int count);

    // A forward-only cursor over the statement of a closed query (DbEngine::OpenCursor):
    // OpenCursor runs the statement, firstRows being what the first ReadNext takes; ReadNext
    // adds the next count rows (count < 0: all that are left) to the rows of content, as
    // ReadContent gives a whole result's, and returns how many it added, fewer than count only
    // at the end. Content without fields takes the result's; otherwise each of its fields takes
    // the result's column of its name (Null when there is none; TPacketContent::MatchColumns).
    // CloseCursor, a new connection or destroying the query closes the cursor; so does closing
    // the connection.
    void OpenCursor(int firstRows);
    int ReadNext(int count, TPacketContent& content);
    void CloseCursor() { m_cursor.reset(); }
    bool CursorOpen() const { return m_cursor != nullptr; }

protected:
    void LoadData() override;

private:
    friend class TADOConnection;
    DbEngine& engine();
    // The statement's result, its rows in a store, and the field definitions of its columns
    // (a text expression as wide as its widest value in the rows from row `from` on).
    DbResult runQuery();
    static void defineFields(DbResult& r, qsizetype from, TFieldDefs& defs);
    // Whether content holds the fields of the cursor's last page in their order, so that the
    // next page is read straight onto its rows.
    bool takesPages(const TPacketContent& content) const;
    // Adds the first count rows (count < 0: all) of r's store from row `from` on to content;
    // returns how many. lent: the rows of r's store before `from` are content's own.
    int addRows(DbResult& r, qsizetype from, int count, TPacketContent& content, bool lent = false);
    // The fields of r's columns, with the converters of their values.
    const TFieldDefs& resultFields(DbResult& r, qsizetype from);

    // The fields and converters of the last result read into content, kept while its columns
    // stay the same (the pages of a paged load).
    QList<DbColumn> m_contentColumns;
    TFieldDefs m_contentDefs;
    TValueConverters m_contentConverters;
    bool m_sameFields = false;   // the last result had the columns of the one before it

    std::unique_ptr<DbCursor> m_cursor;
    std::unique_ptr<DbResult> m_ranResult;   // ExecOrOpen's rows, which the Open it calls loads
    TADOConnection* m_connection = nullptr;
    QStringList m_sql;
    QVector<int> m_declaredScales;
    DbStatement m_statement;   // SetStatement's, its values bound while SQL holds its text
    int m_maxRecords = 0;
    int m_rowsAffected = -1;
    int m_cacheSize = 1;
    TCursorType m_cursorType = ctStatic;
    TADOLockType m_lockType = ltOptimistic;
    bool m_autoCalcFields = true;
};
