#pragma once
// Column descriptions and typed values of an SQLite result, as the server's provider would
// hand them over: declared column types give the field types; expression columns take the
// type of the values they yield.
#include "platform/db/Engine.h"
#include <vector>

struct sqlite3_stmt;

namespace sqlitedb {

// Field type of a declared column type ("varchar(50)", "numeric(18,4)", "int", ...); false when
// the text names no type the program uses.
bool DeclaredType(const QString& decl, DbColumnType& type, int& size);

// The scale of a declared decimal type ("numeric(18,4)" 4, "decimal(10)" and "numeric" 0, "money"
// 4); -1 for any other type.
int DeclaredScale(QStringView decl);

class ColumnReader {
public:
    void Init(sqlite3_stmt* st);
    const QList<DbColumn>& Columns() const { return m_cols; }
    // The statement's current row, added to the rows of into (to its values with intoStore).
    void Read(sqlite3_stmt* st, DbResult& into) const;
    // Settles the types of expression columns from the values of the rows of r from row `from`
    // on (those read for the result or the page), and of r's columns.
    void Finish(DbResult& r, qsizetype from) const;
private:
    template <class Put>
    void read(sqlite3_stmt* st, int i, Put&& put) const;
    QList<DbColumn> m_cols;
    // How each column's values are read: its declared type, or Undeclared (an expression's
    // values keep the type each has). One byte a column, read for every value.
    static constexpr quint8 Undeclared = 0xff;
    std::vector<quint8> m_kinds;
};

// Exact decimal text to a scaled integer (value * 10^scale, rounded half away from zero).
bool DecimalTextToScaled(const char* s, int len, int scale, qint64& out);

} // namespace sqlitedb
