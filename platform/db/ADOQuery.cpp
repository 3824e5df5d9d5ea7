#include "ADOQuery.h"
#include "platform/rtl/Exceptions.h"
#include <numeric>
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

void TADOQuery::SetStatement(const DbStatement& s)
{
    m_sql = QStringList{s.text};
    m_statement = s;
}

DbStatement TADOQuery::Statement() const
{
    if (m_statement.values.isEmpty() || m_sql.size() != 1 || m_sql.first() != m_statement.text)
        return DbStatement(SQLText());
    return m_statement;
}

int TADOQuery::ExecSQL()
{
    DbEngine& e = engine();
    const DbStatement statement = Statement();
    // The switch to the current database that runners send before their statements.
    if (statement.values.isEmpty() && m_connection->usesCurrentDatabase(statement.text)) {
        m_rowsAffected = -1;
        return m_rowsAffected;
    }
    DbResult r;
    ExecuteStatement(e, statement, r);
    m_rowsAffected = int(r.rowsAffected);
    return m_rowsAffected;
}

bool TADOQuery::ExecOrOpen()
{
    if (Active()) Close();
    DbEngine& e = engine();
    const DbStatement statement = Statement();
    if (statement.values.isEmpty() && m_connection->usesCurrentDatabase(statement.text)) {
        m_rowsAffected = -1;
        return false;
    }
    auto r = std::make_unique<DbResult>();
    r->intoStore = true;
    ExecuteStatement(e, statement, *r, m_maxRecords);
    m_rowsAffected = int(r->rowsAffected);
    if (!r->hasResultSet) return false;
    m_ranResult = std::move(r);
    try {
        Open();
    } catch (...) {
        m_ranResult.reset();
        throw;
    }
    return true;
}

TFieldType TADOQuery::FieldTypeOf(DbColumnType t)
{
    switch (t) {
    case DbColumnType::String: return ftString;
    case DbColumnType::FixedChar: return ftFixedChar;
    case DbColumnType::Integer: return ftInteger;
    case DbColumnType::LargeInt: return ftLargeint;
    case DbColumnType::SmallInt: return ftSmallint;
    case DbColumnType::Boolean: return ftBoolean;
    case DbColumnType::Bcd: return ftBCD;
    case DbColumnType::DateTime: return ftDateTime;
    case DbColumnType::Float: return ftFloat;
    }
    return ftString;
}

namespace {

// The field name of result column i: the column's own name, or "COLUMN<i+1>" for one without;
// a name an earlier column took (used(name)) gets "_1", "_2", ... ("name", "name_1").
template <class Used>
QString fieldNameOf(const QList<DbColumn>& columns, int i, const Used& used)
{
    const QString& own = columns[i].name;
    if (!own.isEmpty() && !used(own))
        return own;   // the usual case: a named column, not taken
    const QString base = own.isEmpty() ? QStringLiteral("COLUMN%1").arg(i + 1) : own;
    QString n = base;
    for (int k = 1; used(n); ++k) n = base + u'_' + QString::number(k);
    return n;
}

} // namespace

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
    for (int i = 0; i < columns.size(); ++i)
        names << fieldNameOf(columns, i, used);
    return names;
}

DbResult TADOQuery::runQuery()
{
    DbResult r;
    r.intoStore = true;
    ExecuteStatement(engine(), Statement(), r, m_maxRecords);
    if (!r.hasResultSet)
        throw EOleException(QStringLiteral("CommandText does not return a result set"));
    return r;
}

void TADOQuery::defineFields(DbResult& r, qsizetype from, TFieldDefs& defs)
{
    defs.Clear();
    // The columns are read through a constant list: the result shares them with the engine's
    // statement, and a writable access would copy them.
    const QList<DbColumn>& columns = r.columns;
    // The definitions made so far hold the names of the columns before (FieldNamesOf's names).
    const auto used = [&defs](const QString& n) { return defs.IndexOf(n) >= 0; };
    for (int i = 0; i < columns.size(); ++i) {
        const DbColumn& c = columns[i];
        int size = 0;
        if (c.type == DbColumnType::String || c.type == DbColumnType::FixedChar) {
            size = c.size;
            if (size <= 0) {
                // A text expression: wide enough for every value it yields.
                size = 50;
                r.ForColumn(i, from, [&size](const Variant& v) {
                    if (v.Type() == VarType::String) size = std::max<int>(size, int(v.AsStringView().size()));
                });
            }
        }
        // a computed decimal's field shows the decimals of its T-SQL scale
        if (c.type == DbColumnType::Float && c.scale > 0) size = c.scale;
        defs.Add(fieldNameOf(columns, i, used), FieldTypeOf(c.type), size);
    }
}

void TADOQuery::LoadData()
{
    DbResult r = m_ranResult ? std::move(*m_ranResult) : runQuery();
    m_ranResult.reset();
    defineFields(r, 0, FieldDefs());
    m_declaredScales.resize(r.columns.size());
    for (qsizetype i = 0; i < r.columns.size(); ++i) m_declaredScales[i] = r.columns.at(i).declaredScale;
    AddLoadedValues(std::move(r.values));
}

TPacketContentPtr TADOQuery::ReadContent(int count)
{
    if (Active())
        DatabaseError(QString::fromUtf8(DBText::DataSetOpen));
    DbResult r = runQuery();
    auto c = std::make_shared<TPacketContent>();
    addRows(r, 0, count, *c);
    return c;
}

void TADOQuery::OpenCursor(int firstRows)
{
    if (Active())
        DatabaseError(QString::fromUtf8(DBText::DataSetOpen));
    m_cursor.reset();
    m_contentColumns.clear();   // the fields of the last result read are another statement's
    m_cursor = OpenStatementCursor(engine(), Statement(), firstRows);
}

bool TADOQuery::takesPages(const TPacketContent& content) const
{
    // Its fields are the cursor's columns in their order, as the fields of the page before.
    if (m_contentColumns.isEmpty() || content.Columns() != m_contentDefs.Count()
        || content.values.Columns() != m_contentColumns.size() || content.isDelta)
        return false;
    for (int i = 0; i < content.Columns(); ++i)
        if (content.fieldDefs[i].Name() != m_contentDefs[i].Name())
            return false;
    return true;
}

int TADOQuery::ReadNext(int count, TPacketContent& content)
{
    if (!m_cursor)
        DatabaseError(QString::fromUtf8(DBText::DataSetClosed));
    // A content that holds the cursor's columns lends its rows: the page's rows are read onto
    // them, each value once, and it takes them back with the new ones.
    DbResult r;
    r.intoStore = true;
    const bool lent = takesPages(content);
    if (lent)
        r.values = std::move(content.values);
    const qsizetype from = r.values.Rows();
    try {
        m_cursor->Fetch(count, r);
        if (!r.hasResultSet)
            throw EOleException(QStringLiteral("CommandText does not return a result set"));
    } catch (...) {
        m_cursor.reset();   // a failed read ends the cursor
        if (lent) {
            r.values.Truncate(from);
            content.values = std::move(r.values);
        }
        throw;
    }
    return addRows(r, from, -1, content, lent);
}

const TFieldDefs& TADOQuery::resultFields(DbResult& r, qsizetype from)
{
    // The pages of a cursor have the columns of the page before: their fields are those of the
    // page before, unless a text column takes its width from its values.
    bool same = r.columns.size() == m_contentColumns.size();
    for (qsizetype i = 0; same && i < r.columns.size(); ++i) {
        const DbColumn& a = r.columns.at(i);
        const DbColumn& b = m_contentColumns.at(i);
        same = a.name == b.name && a.type == b.type && a.size == b.size && a.scale == b.scale
               && (a.size > 0 || (a.type != DbColumnType::String && a.type != DbColumnType::FixedChar));
    }
    m_sameFields = same;
    if (!same) {
        TFieldDefs defs;
        defineFields(r, from, defs);
        m_contentColumns = r.columns;
        if (!(m_contentDefs == defs)) {
            m_contentConverters = ValueConverters(defs);
            m_contentDefs = std::move(defs);
        }
    }
    return m_contentDefs;
}

int TADOQuery::addRows(DbResult& r, qsizetype from, int count, TPacketContent& content, bool lent)
{
    const TFieldDefs& fields = resultFields(r, from);
    // Whether the rows the content holds already are converted for its fields (it lent them as
    // the rows before `from`).
    const bool before = content.converted || (lent ? from == 0 : content.RowCount() == 0);
    if (content.Columns() == 0 && content.RowCount() == 0)
        content = TPacketContent(fields);
    const qsizetype n = count < 0 ? r.values.Rows() - from : std::min<qsizetype>(count, r.values.Rows() - from);
    // A content that lent its rows for the fields of the page before, which this page has
    // too, takes the page's columns as they are.
    std::vector<int> source;
    bool inOrder = lent && m_sameFields;
    if (inOrder) {
        source.resize(size_t(fields.Count()));   // one block a page, not one a doubling
        std::iota(source.begin(), source.end(), 0);
    } else {
        source = content.MatchColumns(fields);
        inOrder = source.size() == size_t(fields.Count());
        for (size_t c = 0; inOrder && c < source.size(); ++c)
            inOrder = source[c] == int(c);
    }
    // The rows added here are converted for the page's fields: the content's rows stay all
    // converted where each of its fields has the type of the page's field it takes.
    const auto keepconverted = [&] {
        bool same = before && source.size() == size_t(content.Columns());
        for (size_t c = 0; same && c < source.size(); ++c)
            same = source[c] < 0
                   || (source[c] < fields.Count() && content.fieldDefs[int(c)].DataType() == fields[source[c]].DataType());
        content.converted = same;
    };
    const auto convert = [this](Variant& v, int column) {
        if (v.IsUnassigned())
            v = Variant::Null();   // as a field reads it
        else if (column >= 0)
            ConvertValue(*m_contentConverters[size_t(column)], v);
    };
    if (inOrder && (lent || content.RowCount() == 0)) {
        // The result's columns are the content's: its rows are converted where they are, and
        // the content takes the store. A value that cannot be converted leaves the content with
        // the rows it lent.
        try {
            ConvertRows(m_contentConverters, r.values, from, from + n);
        } catch (...) {
            if (lent) {
                r.values.Truncate(from);
                content.values = std::move(r.values);
            }
            throw;
        }
        r.values.Truncate(from + n);
        content.values = std::move(r.values);
        keepconverted();
        return int(n);
    }
    TRowStore page(r.values.Columns());
    if (lent) {
        // The content's own rows go back to it; the page's are added by their names.
        page.AppendFrom(r.values, from, n);
        r.values.Truncate(from);
        content.values = std::move(r.values);
    } else {
        page = std::move(r.values);
        page.Truncate(from + n);
    }
    for (qsizetype i = lent ? 0 : from; i < page.Rows(); ++i) {
        TRowStore::NewRow to(content.values);
        for (const int s : source) {
            Variant v = s >= 0 && s < page.Columns() ? page.Value(i, s) : Variant::Null();
            convert(v, s);
            to.Put(std::move(v));
        }
        to.Done();
    }
    keepconverted();
    return int(n);
}
