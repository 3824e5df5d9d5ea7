// Backups on the server are in the portable format, the embedded engine's: the account-set
// template and the sample that the build makes, account sets backed up on a single machine and
// those backed up on the server. Restoring one, the embedded engine's reading of a backup makes a
// work file (only the rows of the template's tables and columns, each value checked against its
// column, in the template's schema); the server gets the tables, indexes and views of that file,
// which are the template's, and every row, streamed through COPY a chunk at a time. Backing up, the embedded engine makes the template in a work folder, takes the
// server database's rows of its tables and columns, and writes its backup.
#include "PgDialect.h"
#include "PgEngine.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/sqlite/BackupRows.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/rtl/Currency.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <charconv>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace pgdb {

namespace {

QString literal(const Variant& v)
{
    switch (v.Type()) {
    case VarType::Unassigned:
    case VarType::Null: return QStringLiteral("NULL");
    case VarType::Boolean: return v.AsBoolRaw() ? QStringLiteral("1") : QStringLiteral("0");   // bit: a smallint
    case VarType::Integer: return QString::number(v.AsIntRaw());
    case VarType::Double: return QString::number(v.AsDoubleRaw(), 'g', 17);
    case VarType::Currency: return v.AsCurrencyRaw().ToString();
    case VarType::Date: return tsql::QuoteString(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), v.AsDateRaw()));
    default: return tsql::QuoteString(v.ToString());
    }
}

QString quoted(const QString& name)
{
    return tsql::QuoteAlways(name.toLower());
}

const QRegularExpression& identityColumn()
{
    static const QRegularExpression re(QStringLiteral("\"([^\"]+)\"\\s+integer\\s+primary\\s+key\\s+autoincrement"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

// The rows of a restore travel in chunks of about this many bytes: what the client holds of
// them at any time, whatever the size of the backup.
constexpr int kChunkBytes = 1 << 20;
qint64 s_largestChunk = 0;

// The work file of a restore, read with SQLite itself.
struct SourceFile {
    sqlite3* db;
    ~SourceFile() { sqlite3_close(db); }
    QList<QStringList> rows(const char* sql) const
    {
        QList<QStringList> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList row;
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
                out << row;
            }
        sqlite3_finalize(st);
        return out;
    }
};

// One value in the text form of COPY: \N for NULL, numbers as their shortest exact text,
// text with its backslashes and line breaks escaped.
void appendCopyValue(QByteArray& out, sqlite3_stmt* st, int i)
{
    char buf[40];
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        out.append("\\N", 2);
        return;
    case SQLITE_INTEGER: {
        const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_int64(st, i));
        out.append(buf, r.ptr - buf);
        return;
    }
    case SQLITE_FLOAT: {
        const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_double(st, i));
        out.append(buf, r.ptr - buf);
        return;
    }
    default: {
        const char* s = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        const int n = sqlite3_column_bytes(st, i);
        int from = 0;
        for (int k = 0; k < n; ++k) {
            const char ch = s[k];
            const char* escaped = ch == '\\' ? "\\\\" : ch == '\n' ? "\\n" : ch == '\r' ? "\\r" : ch == '\t' ? "\\t" : nullptr;
            if (!escaped) continue;
            out.append(s + from, k - from);
            out.append(escaped, 2);
            from = k + 1;
        }
        out.append(s + from, n - from);
    }
    }
}

// The restore broke off while the server took the rows of table (none: before any table), for
// the server's reason why; said in the clerk's words, the reason's too when it names a state of
// the server's machine (its disk full, its memory short).
[[noreturn]] void restoreAborted(const QString& table, const QString& why)
{
    QString text = EngineConditionText(EngineCondition::RestoreAborted, table);
    if (EngineCondition condition; EngineConditionOf(why, condition))
        text += EngineConditionText(condition);
    throw EOleException(text);
}

QString copyError(pg_conn* c, PGresult* r)
{
    return QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(c)).trimmed();
}

// The rows of a table of the work file into the server's table of that name, through COPY in
// chunks.
void copyRows(pg_conn* c, sqlite3* source, const QString& table)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray select = (QStringLiteral("select * from main.") + tsql::QuoteAlways(table)).toUtf8();
    if (sqlite3_prepare_v2(source, select.constData(), -1, &st, nullptr) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(source));
        sqlite3_finalize(st);
        restoreAborted(table, msg);
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(st, sqlite3_finalize);
    const int n = sqlite3_column_count(st);
    QStringList columns;
    for (int i = 0; i < n; ++i) columns << quoted(QString::fromUtf8(sqlite3_column_name(st, i)));
    const QByteArray copy = QStringLiteral("copy %1 (%2) from stdin").arg(quoted(table), columns.join(u',')).toUtf8();
    PGresult* started = PQexec(c, copy.constData());
    if (PQresultStatus(started) != PGRES_COPY_IN) {
        const QString msg = copyError(c, started);
        PQclear(started);
        restoreAborted(table, msg);
    }
    PQclear(started);
    QByteArray chunk;
    chunk.reserve(kChunkBytes + 4096);
    QString failure;
    const auto send = [&] {
        s_largestChunk = std::max<qint64>(s_largestChunk, chunk.size());
        if (failure.isEmpty() && PQputCopyData(c, chunk.constData(), int(chunk.size())) != 1) failure = copyError(c, nullptr);
        chunk.resize(0);
    };
    int rc;
    while (failure.isEmpty() && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            if (i > 0) chunk.append('\t');
            appendCopyValue(chunk, st, i);
        }
        chunk.append('\n');
        if (chunk.size() >= kChunkBytes) send();
    }
    if (failure.isEmpty() && rc != SQLITE_DONE) failure = QString::fromUtf8(sqlite3_errmsg(source));
    if (failure.isEmpty() && !chunk.isEmpty()) send();
    // The server answers for the whole table once the copy ends; a failure cancels it.
    PQputCopyEnd(c, failure.isEmpty() ? nullptr : failure.toUtf8().constData());
    while (PGresult* r = PQgetResult(c)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && failure.isEmpty()) failure = copyError(c, r);
        PQclear(r);
    }
    if (!failure.isEmpty())
        restoreAborted(table, failure);
}

} // namespace

qint64 LargestRestoreChunk()
{
    return s_largestChunk;
}

bool IsEmbeddedBackup(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3", 16);
}

void PgEngine::importEmbedded(pg_conn* c, const QString& backupFile)
{
    QTemporaryDir work;
    if (!work.isValid()) restoreAborted(QString(), QString());
    // The backup's rows, each value checked against its template column, in a work file of the
    // template's schema: the same reading and the same refusals as a restore on the embedded engine.
    const QString file = work.filePath(QStringLiteral("dpx_import.mdf"));
    sqlitedb::BuildFromBackup(SchemaTemplateFile(), backupFile, file, m_timeoutSeconds * 1000);
    const SourceFile source{sqlitedb::SqliteEngine::OpenFile(file, m_timeoutSeconds * 1000, false)};
    const QList<QStringList> objects =
        source.rows("select type, name, sql from main.sqlite_master where sql is not null and name not like 'sqlite%' order by rowid");
    QHash<QString, qint64> lastKey;
    for (const QStringList& row : source.rows("select name, seq from main.sqlite_sequence")) lastKey.insert(row[0].toLower(), row[1].toLongLong());

    // Tables with their rows first, then the indexes, then the views in the order they were made.
    s_largestChunk = 0;
    for (const QStringList& o : objects) {
        if (o[0] != QLatin1String("table")) continue;
        const QString& table = o[1];
        exec(c, PgDialect(o[2]));
        copyRows(c, source.db, table);
        // The key counter goes on after the highest key handed out, as on the embedded engine.
        const auto m = identityColumn().match(o[2]);
        if (m.hasMatch()) {
            const QString key = quoted(m.captured(1));
            exec(c, QStringLiteral("select setval(pg_get_serial_sequence(%1, %2), greatest(k, 1), k > 0) from "
                                   "(select greatest(coalesce(max(%3), 0), %4) as k from %5) as last")
                        .arg(tsql::QuoteString(quoted(table)), tsql::QuoteString(m.captured(1).toLower()), key)
                        .arg(lastKey.value(table.toLower()))
                        .arg(quoted(table)));
        }
    }
    for (const QStringList& o : objects)
        if (o[0] == QLatin1String("index")) exec(c, PgDialect(o[2]));
    for (const QStringList& o : objects) {
        if (o[0] != QLatin1String("view")) continue;
        const QString pg = PgDialect(o[2]);
        exec(c, pg);
        declareView(c, o[2], pg);
    }
}

void PgEngine::exportEmbedded(const DbDatabaseInfo& db, const QString& backupFile)
{
    QTemporaryDir work;
    if (!work.isValid()) throw EOleException(QStringLiteral("BACKUP DATABASE is terminating abnormally (no work folder)."));
    sqlitedb::SqliteEngine target(work.path(), m_timeoutSeconds);
    const QString name = QStringLiteral("dpx_export");
    target.RestoreDatabase(name, SchemaTemplateFile(), work.filePath(name + QStringLiteral("_data.mdf")), false);
    target.UseDatabase(name);
    DbResult tables;
    target.ExecuteNative(QStringLiteral("select name, sql from sqlite_master where type = 'table' and name not like 'sqlite%' "
                                        "order by rowid"), tables);
    pg_conn* c = connect(db.file);
    auto finish = [&] {
        forgetDecls(c);
        PQfinish(c);
    };
    try {
        // One snapshot of every table.
        exec(c, QStringLiteral("begin isolation level repeatable read read only"));
        target.BeginTransaction();
        for (const DbRow& t : tables.rows) {
            const QString table = t[0].ToString();
            if (sqlitedb::IsPoolTable(table)) {
                // The pool keeps the account set's own flag columns.
                DbResult shape;
                runSql(c, QStringLiteral("select * from %1 where false").arg(quoted(table)), shape, 0);
                QStringList serverColumns;
                for (const DbColumn& col : shape.columns) serverColumns << col.name;
                DbResult recreated;
                target.Execute(QStringLiteral("drop table ") + tsql::QuoteAlways(table), recreated);
                target.Execute(sqlitedb::PoolCreateStatement(serverColumns), recreated);
            }
            DbResult columns;
            target.ExecuteNative(QStringLiteral("select name from pragma_table_info(%1)").arg(tsql::QuoteString(table)), columns);
            QStringList names, serverNames;
            for (const DbRow& col : columns.rows) {
                names << tsql::QuoteAlways(col[0].ToString());
                serverNames << quoted(col[0].ToString());
            }
            DbResult cleared;
            target.ExecuteNative(QStringLiteral("delete from ") + tsql::QuoteAlways(table), cleared);
            DbResult rows;
            runSql(c, QStringLiteral("select %1 from %2").arg(serverNames.join(u','), quoted(table)), rows, 0);
            const QString head = QStringLiteral("insert into %1 (%2) values (").arg(tsql::QuoteAlways(table), names.join(u','));
            for (const DbRow& row : rows.rows) {
                QStringList cells;
                for (const Variant& v : row) cells << literal(v);
                DbResult inserted;
                target.Execute(head + cells.join(u',') + u')', inserted);
            }
            // The key counter: the last key the server handed out.
            const auto m = identityColumn().match(t[1].ToString());
            if (!m.hasMatch()) continue;
            DbResult sequence;
            runSql(c, QStringLiteral("select pg_get_serial_sequence(%1, %2)")
                          .arg(tsql::QuoteString(quoted(table)), tsql::QuoteString(m.captured(1).toLower())), sequence, 1);
            const QString seqName = sequence.rows.value(0).value(0).ToString();
            qint64 seq = 0;
            if (!seqName.isEmpty()) {
                DbResult last;
                runSql(c, QStringLiteral("select case when is_called then last_value else last_value - 1 end from ") + seqName, last, 1);
                seq = last.rows.value(0).value(0).ToString().toLongLong();
            }
            DbResult counter;
            target.ExecuteNative(QStringLiteral("delete from sqlite_sequence where name = %1").arg(tsql::QuoteString(table)), counter);
            target.ExecuteNative(QStringLiteral("insert into sqlite_sequence (name, seq) select %1, max(%2, coalesce(max(%3), 0)) from %4")
                                     .arg(tsql::QuoteString(table)).arg(seq).arg(tsql::QuoteAlways(m.captured(1)), tsql::QuoteAlways(table)),
                                 counter);
        }
        target.CommitTransaction();
        exec(c, QStringLiteral("commit"));
    } catch (...) {
        if (target.InTransaction()) target.RollbackTransaction();
        finish();
        throw;
    }
    finish();
    target.UseDatabase(QStringLiteral("master"));
    target.BackupDatabase(name, backupFile);
}

} // namespace pgdb
