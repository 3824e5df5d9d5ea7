#include "ADOQuery.h"
#include "platform/rtl/Exceptions.h"
#include <QSet>

TADOQuery::TADOQuery() = default;

TADOQuery::TADOQuery(TADOConnection* connection)
{
    SetConnection(connection);
}

TADOQuery::~TADOQuery()
{
    CloseCursor();
    try { Close(); } catch (...) {}
    if (m_connection) m_connection->detach(this);
}

void TADOQuery::SetConnection(TADOConnection* c)
{
    if (c == m_connection) return;
    if (Active()) Close();
    CloseCursor();
    if (m_connection) m_connection->detach(this);
    m_connection = c;
    if (c) c->attach(this);
}

DbEngine& TADOQuery::engine()
{
    if (!m_connection)
        throw EOleException(QStringLiteral("Missing Connection or ConnectionString"));
    if (!m_connection->Connected()) m_connection->Open();
    return m_connection->Engine();
}

int TADOQuery::ExecSQL()
{
    DbEngine& e = engine();
    const QString sql = SQLText();
    // The switch to the current database that runners send before their statements.
    if (m_connection->usesCurrentDatabase(sql)) {
        m_rowsAffected = -1;
        return m_rowsAffected;
    }
    DbResult r;
    e.Execute(sql, r);
    m_rowsAffected = int(r.rowsAffected);
    return m_rowsAffected;
}

TFieldType TADOQuery::FieldTypeOf(DbColumnType t)
{
    switch (t) {
    case DbColumnType::String: return ftString;
    case DbColumnType::FixedChar: return ftFixedChar;
    case DbColumnType::Integer: return ftInteger;
    case DbColumnType::SmallInt: return ftSmallint;
    case DbColumnType::Boolean: return ftBoolean;
    case DbColumnType::Bcd: return ftBCD;
    case DbColumnType::DateTime: return ftDateTime;
    case DbColumnType::Float: return ftFloat;
    }
    return ftString;
}

QStringList TADOQuery::FieldNamesOf(const QList<DbColumn>& columns)
{
    // Results have few columns: each name is compared with those before it.
    QStringList names;
    names.reserve(columns.size());
    auto used = [&](const QString& n) {
        for (const QString& u : names)
            if (u.compare(n, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    for (int i = 0; i < columns.size(); ++i) {
        QString base = columns[i].name.isEmpty() ? QStringLiteral("COLUMN%1").arg(i + 1) : columns[i].name;
        QString n = base;
        for (int k = 1; used(n); ++k) n = base + u'_' + QString::number(k);
        names << n;
    }
    return names;
}

DbResult TADOQuery::runQuery()
{
    DbResult r;
    engine().Execute(SQLText(), r, m_maxRecords);
    if (!r.hasResultSet)
        throw EOleException(QStringLiteral("CommandText does not return a result set"));
    return r;
}

void TADOQuery::defineFields(const DbResult& r, TFieldDefs& defs)
{
    defs.Clear();
    const QStringList names = FieldNamesOf(r.columns);
    for (int i = 0; i < r.columns.size(); ++i) {
        const DbColumn& c = r.columns[i];
        int size = 0;
        if (c.type == DbColumnType::String || c.type == DbColumnType::FixedChar) {
            size = c.size;
            if (size <= 0) {
                // A text expression: wide enough for every value it yields.
                size = 50;
                for (const DbRow& row : r.rows)
                    if (row[i].Type() == VarType::String) size = std::max<int>(size, int(row[i].AsStringRaw().size()));
            }
        }
        defs.Add(names[i], FieldTypeOf(c.type), size);
    }
}

void TADOQuery::LoadData()
{
    DbResult r = runQuery();
    defineFields(r, FieldDefs());
    const int columns = FieldDefs().Count();
    TRowStore values(columns);
    for (DbRow& row : r.rows) {
        Variant* to = values.AddRow();
        for (int c = 0; c < columns; ++c)
            to[c] = c < row.size() ? std::move(row[c]) : Variant::Null();
    }
    AddLoadedValues(std::move(values));
}

TPacketContentPtr TADOQuery::ReadContent(int count)
{
    if (Active())
        DatabaseError(QString::fromUtf8(DBText::DataSetOpen));
    DbResult r = runQuery();
    auto c = std::make_shared<TPacketContent>();
    addRows(r, count, *c);
    return c;
}

void TADOQuery::OpenCursor(int firstRows)
{
    if (Active())
        DatabaseError(QString::fromUtf8(DBText::DataSetOpen));
    m_cursor.reset();
    m_cursor = engine().OpenCursor(SQLText(), firstRows);
}

int TADOQuery::ReadNext(int count, TPacketContent& content)
{
    if (!m_cursor)
        DatabaseError(QString::fromUtf8(DBText::DataSetClosed));
    DbResult r;
    try {
        m_cursor->Fetch(count, r);
    } catch (...) {
        m_cursor.reset();   // a failed read ends the cursor
        throw;
    }
    if (!r.hasResultSet) {
        m_cursor.reset();
        throw EOleException(QStringLiteral("CommandText does not return a result set"));
    }
    return addRows(r, -1, content);
}

const TFieldDefs& TADOQuery::resultFields(const DbResult& r)
{
    // The pages of a cursor have the columns of the page before: their fields are those of the
    // page before, unless a text column takes its width from its values.
    bool same = r.columns.size() == m_contentColumns.size();
    for (qsizetype i = 0; same && i < r.columns.size(); ++i) {
        const DbColumn& a = r.columns[i];
        const DbColumn& b = m_contentColumns[i];
        same = a.name == b.name && a.type == b.type && a.size == b.size
               && (a.size > 0 || (a.type != DbColumnType::String && a.type != DbColumnType::FixedChar));
    }
    if (!same) {
        TFieldDefs defs;
        defineFields(r, defs);
        m_contentColumns = r.columns;
        if (!(m_contentDefs == defs)) {
            m_contentConverters = ValueConverters(defs);
            m_contentDefs = std::move(defs);
        }
    }
    return m_contentDefs;
}

int TADOQuery::addRows(DbResult& r, int count, TPacketContent& content)
{
    const TFieldDefs& fields = resultFields(r);
    if (content.Columns() == 0 && content.RowCount() == 0)
        content = TPacketContent(fields);
    const std::vector<int> source = content.MatchColumns(fields);
    const qsizetype n = count < 0 ? r.rows.size() : std::min<qsizetype>(count, r.rows.size());
    for (qsizetype i = 0; i < n; ++i) {
        DbRow& row = r.rows[i];
        Variant* to = content.values.AddRow();
        for (const int s : source) {
            Variant& v = *to++;
            v = s >= 0 && s < row.size() ? std::move(row[s]) : Variant::Null();
            if (v.IsUnassigned())
                v = Variant::Null();   // as a field reads it
            else if (s >= 0)
                ConvertValue(*m_contentConverters[size_t(s)], v);
        }
    }
    return int(n);
}
