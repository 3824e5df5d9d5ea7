// Backups on the server are in the portable format, the embedded engine's: the account-set
// template and the sample that the build makes, account sets backed up on a single machine and
// those backed up on the server. Restoring one, the embedded engine's reading of a backup makes a
// work file (only the rows of the template's tables and columns, each value checked against its
// column, in the template's schema); the server gets the tables, indexes and views of that file,
// which are the template's, and every row, streamed through COPY a chunk at a time. Backing up,
// the embedded engine makes the template in a work folder; the server database's rows of its
// tables and columns come out through COPY, all in one snapshot, are converted by a thread that
// reads the stream while the rows before them are written, and go into the work file with one
// prepared insert a table, bound values in the form the embedded engine keeps, all in one
// transaction; the embedded engine then writes its backup of that file.
#include "PgDialect.h"
#include "PgEngine.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/sqlite/BackupRows.h"
#include "platform/db/sqlite/FileHead.h"
#include "platform/db/sqlite/FileRefusals.h"
#include "platform/db/sqlite/SqliteEngine.h"
#include "platform/db/sqlite/SqliteFunctions.h"
#include "platform/db/sqlite/SqliteValues.h"
#include "platform/db/tsql/Translator.h"
#include "platform/rtl/Exceptions.h"
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <cstring>
#include <libpq-fe.h>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace pgdb {

namespace {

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

// A backup that could not be written in full (step says what it was doing): refused in the
// clerk's words, the reason's own when its class is a state of the machine, with the engine's
// words after it; the class goes with it.
EngineFailure backupFailed(const QString& step, const EngineFailure& why, sqlite3* file = nullptr)
{
    QString text = QStringLiteral("备份帐套时%1没有完成，备份已取消。").arg(step);
    const bool machine = why.condition && IsMachineClass(*why.condition);
    if (machine && why.condition == EngineCondition::DiskFull && file)   // the backup file's disk, by its folder
        text += sqlitedb::FullFolderText(QFileInfo(QString::fromUtf8(sqlite3_db_filename(file, "main"))).absolutePath());
    else if (machine)
        text += why.text;
    else
        text += QStringLiteral("请确认备份文件所在的磁盘有足够的空间、文件夹可以写入，数据库服务器在运行，然后再备份一次；"
                               "仍不成功时，请把括号中的原文告诉系统管理员。");
    return {text + QStringLiteral("（%1）").arg(why.Words()), why.condition, why.words};
}

// The backup file could not be made or written.
EOleException unwritable(const QString& backupFile)
{
    return EOleException(QStringLiteral("不能写入备份文件 '%1'，备份已取消。请确认备份文件所在的文件夹存在、可以写入，然后再备份一次。")
                             .arg(backupFile));
}

// The work file of a restore or a backup, read and written with SQLite itself.
struct WorkFile {
    sqlite3* db;
    ~WorkFile() { sqlite3_close(db); }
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
    void exec(const QString& sql) const { exec(sql.toUtf8().constData()); }
    void exec(const char* sql) const
    {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            backupFailed(QStringLiteral("写备份文件"), sqlitedb::FailureOf(db), db).Raise();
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
// the server's reason why; said in the clerk's words, the reason's too when its class is a state
// of the server's machine (its disk full, its memory short, the connection lost), which goes
// with it; the engine's words in （）.
[[noreturn]] void restoreAborted(const QString& table, const EngineFailure& why)
{
    QString text = EngineConditionText(EngineCondition::RestoreAborted, table);
    const bool machine = why.condition && IsMachineClass(*why.condition);
    if (machine)
        text += why.text;
    else if (!why.text.isEmpty())
        text += QStringLiteral("仍不成功时，请把括号中的原文告诉系统管理员。");
    if (!why.Words().isEmpty()) text += QStringLiteral("（%1）").arg(why.Words());
    EngineFailure{text, machine ? why.condition : EngineCondition::RestoreAborted, why.words}.Raise();
}

// The server's failure of a COPY (r, or the connection's when none) with its class and words.
EngineFailure copyError(pg_conn* c, PGresult* r)
{
    EngineFailure failure = ServerFailure(c, r);
    if (failure.words.isEmpty())
        failure.words = QString::fromUtf8(r ? PQresultErrorMessage(r) : PQerrorMessage(c)).trimmed();
    return failure;
}

// The rows of a table of the work file into the server's table of that name, through COPY in
// chunks.
void copyRows(pg_conn* c, sqlite3* source, const QString& table)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray select = (QStringLiteral("select * from main.") + tsql::QuoteAlways(table)).toUtf8();
    if (sqlite3_prepare_v2(source, select.constData(), -1, &st, nullptr) != SQLITE_OK) {
        const EngineFailure why = sqlitedb::FailureOf(source);
        sqlite3_finalize(st);
        restoreAborted(table, why);
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(st, sqlite3_finalize);
    const int n = sqlite3_column_count(st);
    QStringList columns;
    for (int i = 0; i < n; ++i) columns << quoted(QString::fromUtf8(sqlite3_column_name(st, i)));
    const QByteArray copy = QStringLiteral("copy %1 (%2) from stdin").arg(quoted(table), columns.join(u',')).toUtf8();
    PGresult* started = PQexec(c, copy.constData());
    if (PQresultStatus(started) != PGRES_COPY_IN) {
        const EngineFailure why = copyError(c, started);
        PQclear(started);
        restoreAborted(table, why);
    }
    PQclear(started);
    QByteArray chunk;
    chunk.reserve(kChunkBytes + 4096);
    EngineFailure failure;
    const auto send = [&] {
        s_largestChunk = std::max<qint64>(s_largestChunk, chunk.size());
        if (failure.text.isEmpty() && PQputCopyData(c, chunk.constData(), int(chunk.size())) != 1) failure = copyError(c, nullptr);
        chunk.resize(0);
    };
    int rc = SQLITE_DONE;
    while (failure.text.isEmpty() && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int i = 0; i < n; ++i) {
            if (i > 0) chunk.append('\t');
            appendCopyValue(chunk, st, i);
        }
        chunk.append('\n');
        if (chunk.size() >= kChunkBytes) send();
    }
    if (failure.text.isEmpty() && rc != SQLITE_DONE) failure = sqlitedb::FailureOf(source);
    if (failure.text.isEmpty() && !chunk.isEmpty()) send();
    // The server answers for the whole table once the copy ends; a failure cancels it.
    PQputCopyEnd(c, failure.text.isEmpty() ? nullptr : failure.Words().toUtf8().constData());
    while (PGresult* r = PQgetResult(c)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && failure.text.isEmpty()) failure = copyError(c, r);
        PQclear(r);
    }
    if (!failure.text.isEmpty())
        restoreAborted(table, failure);
}

// How a column of the work file keeps the server's text of a value: as the embedded engine's
// own statements store it (its triggers would otherwise rewrite each row once more).
struct OutColumn {
    enum Kind { Text, Integer, Decimal, Float, Date } kind = Text;
    int scale = 0;
};

OutColumn outColumn(const QString& declared)
{
    OutColumn c;
    DbColumnType type;
    int size;
    if (!sqlitedb::DeclaredType(declared, type, size)) return c;
    switch (type) {
    case DbColumnType::Integer:
    case DbColumnType::LargeInt:
    case DbColumnType::SmallInt:
    case DbColumnType::Boolean: c.kind = OutColumn::Integer; break;
    case DbColumnType::Float: c.kind = OutColumn::Float; break;
    case DbColumnType::DateTime: c.kind = OutColumn::Date; break;
    case DbColumnType::Bcd: {
        c.kind = OutColumn::Decimal;
        static const QRegularExpression scale(QStringLiteral("\\(\\s*\\d+\\s*,\\s*(\\d+)\\s*\\)"));
        const auto m = scale.match(declared);
        const bool money = declared.trimmed().startsWith(QLatin1String("money"), Qt::CaseInsensitive)
                           || declared.trimmed().startsWith(QLatin1String("smallmoney"), Qt::CaseInsensitive);
        c.scale = std::clamp(money ? 4 : m.hasMatch() ? m.captured(1).toInt() : 0, 0, 9);
        break;
    }
    default: break;
    }
    return c;
}

// A field of a row in COPY's text form with its escapes undone into out.
void unescapeCopyField(const char* s, qsizetype n, QByteArray& out)
{
    out.resize(0);
    for (qsizetype k = 0; k < n; ++k) {
        if (s[k] != '\\' || k + 1 == n) {
            out.append(s[k]);
            continue;
        }
        const char e = s[++k];
        switch (e) {
        case 'b': out.append('\b'); break;
        case 'f': out.append('\f'); break;
        case 'n': out.append('\n'); break;
        case 'r': out.append('\r'); break;
        case 't': out.append('\t'); break;
        case 'v': out.append('\v'); break;
        case 'x': {
            int v = 0, digits = 0;
            while (digits < 2 && k + 1 < n && std::isxdigit(static_cast<unsigned char>(s[k + 1]))) {
                const char h = s[++k];
                v = v * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                ++digits;
            }
            if (digits == 0) out.append('x');
            else out.append(char(v));
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                int v = e - '0', digits = 1;
                while (digits < 3 && k + 1 < n && s[k + 1] >= '0' && s[k + 1] <= '7') {
                    v = v * 8 + (s[++k] - '0');
                    ++digits;
                }
                out.append(char(v));
            } else {
                out.append(e);   // "\\" and any other escaped character stand for themselves
            }
        }
    }
}

// A value of a row as the work file keeps it, converted from the server's text.
struct OutValue {
    enum Type : quint8 { Null, Integer, Real, Text } type = Null;
    int bytes = 0;        // Text: its length
    qint64 integer = 0;   // Integer; Text: where its bytes start in the batch's text
    double real = 0;      // Real
};

// Rows read from the server's COPY stream and converted, handed as one from the thread that
// reads the stream to the one that writes the work file.
struct RowBatch {
    std::vector<OutValue> values;   // row after row, a value for every column
    QByteArray text;                // the bytes of the batch's text values
    int rows = 0;
};
constexpr int kBatchRows = 1024;

// The batches between the reader and the writer: at most a few wait, so the client holds a
// bounded part of the rows whatever the size of the table. The writer stops the queue when it
// can write no more; the reader then reads the rest of the stream and drops it. The writer hands
// the batches it has written back, and the reader fills them again: their memory is taken once
// a table, not once a batch.
class BatchQueue {
public:
    // A written batch, emptied, or a new one holding room for rows of columns values.
    RowBatch spare(int columns)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_spare.empty()) {
                RowBatch b = std::move(m_spare.back());
                m_spare.pop_back();
                b.values.clear();
                b.text.resize(0);
                b.rows = 0;
                return b;
            }
        }
        RowBatch b;
        b.values.reserve(size_t(kBatchRows) * size_t(columns));
        b.text.reserve(kBatchRows * 64);
        return b;
    }
    // The writer has written batch.
    void giveBack(RowBatch&& batch)
    {
        const std::lock_guard lock(m_mutex);
        if (m_spare.size() < kDepth) m_spare.push_back(std::move(batch));
    }
    // Waits for room; false once the writer has stopped.
    bool push(RowBatch&& batch)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_waiting.size() < kDepth || m_stopped; });
        if (m_stopped) return false;
        m_waiting.push_back(std::move(batch));
        m_changed.notify_all();
        return true;
    }
    // The reader has read the whole stream.
    void finish()
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
        m_changed.notify_all();
    }
    // Waits for the next batch; false once the reader has finished and every batch is taken.
    bool pop(RowBatch& batch)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_waiting.empty() || m_finished; });
        if (m_waiting.empty()) return false;
        batch = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_changed.notify_all();
        return true;
    }
    void stop()
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_waiting.clear();
        m_changed.notify_all();
    }

private:
    static constexpr size_t kDepth = 4;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<RowBatch> m_waiting;
    std::vector<RowBatch> m_spare;
    bool m_finished = false, m_stopped = false;
};

// The server's text of a value (not NULL) into batch as column c keeps it.
void convertOut(RowBatch& batch, const OutColumn& c, const char* s, int n)
{
    OutValue& v = batch.values.emplace_back();
    switch (c.kind) {
    case OutColumn::Integer: {
        const auto r = std::from_chars(s, s + n, v.integer);
        if (r.ec == std::errc() && r.ptr == s + n) {
            v.type = OutValue::Integer;
            return;
        }
        break;
    }
    case OutColumn::Decimal: {
        // A whole number is an integer, any other the double nearest the decimal.
        qint64 scaled;
        if (sqlitedb::DecimalTextToScaled(s, n, c.scale, scaled)) {
            qint64 p = 1;
            for (int k = 0; k < c.scale; ++k) p *= 10;
            if (scaled % p == 0) {
                v.type = OutValue::Integer;
                v.integer = scaled / p;
            } else {
                v.type = OutValue::Real;
                v.real = double(scaled) / double(p);
            }
            return;
        }
        break;
    }
    case OutColumn::Float: {
        const auto r = std::from_chars(s, s + n, v.real);
        if (r.ec == std::errc() && r.ptr == s + n) {
            v.type = OutValue::Real;
            return;
        }
        break;
    }
    case OutColumn::Date: {
        qint64 ms;
        if (sqlitedb::ParseDateTime(s, n, ms)) {
            char canonical[40];
            v.type = OutValue::Text;
            v.integer = batch.text.size();
            v.bytes = sqlitedb::CanonicalDateTime(ms, canonical);
            batch.text.append(canonical, v.bytes);
            return;
        }
        break;
    }
    case OutColumn::Text: break;
    }
    // Text, and what the kind does not read: as the server wrote it, for the column's own
    // rules to take or refuse.
    v.type = OutValue::Text;
    v.integer = batch.text.size();
    v.bytes = n;
    batch.text.append(s, n);
}

// Reads the rows of a COPY to the client into batches for queue, converted as kinds say, until
// the stream ends; then the server's answer: its reason when the copy failed, else none.
EngineFailure readCopyOut(pg_conn* c, const QList<OutColumn>& kinds, BatchQueue& queue)
{
    const int n = int(kinds.size());
    RowBatch batch = queue.spare(n);
    QByteArray value;
    bool writing = true;
    for (;;) {
        char* line = nullptr;
        const int bytes = PQgetCopyData(c, &line, 0);
        if (bytes < 0) break;
        const std::unique_ptr<char, void (*)(void*)> held(line, PQfreemem);
        if (!writing) continue;   // the rest of the copy is read and dropped
        qsizetype from = 0, end = bytes;
        if (end > 0 && line[end - 1] == '\n') --end;
        for (int i = 0; i < n; ++i) {
            qsizetype to = from;
            while (to < end && line[to] != '\t') ++to;
            const char* field = line + from;
            const qsizetype length = to - from;
            if (length == 2 && field[0] == '\\' && field[1] == 'N') {
                batch.values.emplace_back();
            } else if (memchr(field, '\\', size_t(length))) {
                unescapeCopyField(field, length, value);
                convertOut(batch, kinds[i], value.constData(), int(value.size()));
            } else {
                convertOut(batch, kinds[i], field, int(length));
            }
            from = to + 1;
        }
        if (++batch.rows == kBatchRows) {
            writing = queue.push(std::move(batch));
            batch = queue.spare(n);
        }
    }
    if (writing && batch.rows > 0) queue.push(std::move(batch));
    EngineFailure failure;
    while (PGresult* r = PQgetResult(c)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK && failure.text.isEmpty()) failure = copyError(c, r);
        PQclear(r);
    }
    return failure;
}

// The rows of the server's table into the work file's table of that name: read through COPY and
// converted by a thread of their own while this one writes the rows before them with one
// prepared insert, so that the server's sending, the conversion and the writing overlap.
void copyOut(pg_conn* c, sqlite3* out, const QString& table)
{
    const auto fail = [&](const EngineFailure& why) { return backupFailed(QStringLiteral("读出表 %1 的行").arg(table), why, out); };
    QStringList names, serverNames, marks;
    QList<OutColumn> kinds;
    {
        sqlite3_stmt* info = nullptr;
        sqlite3_prepare_v2(out, "select name, type from pragma_table_info(?1, 'main')", -1, &info, nullptr);
        const QByteArray t = table.toUtf8();
        sqlite3_bind_text(info, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(info) == SQLITE_ROW) {
            const QString col = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
            names << tsql::QuoteAlways(col);
            serverNames << quoted(col);
            marks << QStringLiteral("?");
            kinds << outColumn(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info, 1))));
        }
        sqlite3_finalize(info);
    }
    if (names.isEmpty()) return;
    const int n = int(kinds.size());
    // The rows go in groups, many rows to one run of a prepared insert (what a run costs besides
    // its rows, such as keeping the key counter of a table whose keys count up, is paid once a
    // group), and those of a last group too small for it one at a time.
    const int groupRows = std::clamp(sqlite3_limit(out, SQLITE_LIMIT_VARIABLE_NUMBER, -1) / n, 1, 64);
    const auto prepare = [&](int rows) {
        QStringList tuples;
        for (int r = 0; r < rows; ++r) tuples << u'(' + marks.join(u',') + u')';
        const QByteArray sql = QStringLiteral("insert into main.%1 (%2) values %3")
                                   .arg(tsql::QuoteAlways(table), names.join(u','), tuples.join(u',')).toUtf8();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v3(out, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            fail(sqlitedb::FailureOf(out)).Raise();
        }
        return std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>(st, sqlite3_finalize);
    };
    const auto one = prepare(1);
    const auto group = prepare(groupRows);
    const QByteArray copy = QStringLiteral("copy %1 (%2) to stdout").arg(quoted(table), serverNames.join(u',')).toUtf8();
    PGresult* started = PQexec(c, copy.constData());
    if (PQresultStatus(started) != PGRES_COPY_OUT) {
        const EngineFailure why = copyError(c, started);
        PQclear(started);
        fail(why).Raise();
    }
    PQclear(started);
    BatchQueue queue;
    EngineFailure serverFailure, failure;
    {
        // The reader has the connection to itself until it is joined, on every way out.
        struct Reader {
            BatchQueue& queue;
            std::thread thread;
            ~Reader()
            {
                queue.stop();
                if (thread.joinable()) thread.join();
            }
        } reader{queue, {}};
        try {
            reader.thread = std::thread([&] {
                try {
                    serverFailure = readCopyOut(c, kinds, queue);
                } catch (...) {
                    serverFailure = EngineFailure::From(std::current_exception());
                }
                queue.finish();
            });
        } catch (const std::system_error& e) {
            fail({QString::fromUtf8(e.what()), {}}).Raise();   // the connection, in the midst of the copy, is closed
        }
        RowBatch batch;
        while (failure.text.isEmpty() && queue.pop(batch)) {
            const OutValue* v = batch.values.data();
            for (int row = 0; row < batch.rows && failure.text.isEmpty();) {
                const int rows = batch.rows - row >= groupRows ? groupRows : 1;
                sqlite3_stmt* insert = rows > 1 ? group.get() : one.get();
                for (int i = 1; i <= rows * n; ++i, ++v) {
                    switch (v->type) {
                    case OutValue::Null: sqlite3_bind_null(insert, i); break;
                    case OutValue::Integer: sqlite3_bind_int64(insert, i, v->integer); break;
                    case OutValue::Real: sqlite3_bind_double(insert, i, v->real); break;
                    case OutValue::Text:
                        sqlite3_bind_text(insert, i, batch.text.constData() + v->integer, v->bytes, SQLITE_STATIC);
                        break;
                    }
                }
                if (sqlite3_step(insert) != SQLITE_DONE) failure = sqlitedb::FailureOf(out);
                sqlite3_reset(insert);
                row += rows;
            }
            queue.giveBack(std::move(batch));
        }
        // The bindings point into the batch.
        sqlite3_clear_bindings(one.get());
        sqlite3_clear_bindings(group.get());
    }
    if (failure.text.isEmpty()) failure = serverFailure;
    if (!failure.text.isEmpty()) fail(failure).Raise();
}

// The page size of a large account set's backup file, and the bytes of rows from which a set is
// large: where the template's pages (each table and index has one at least) are a small part of
// the file.
constexpr int kLargePage = 65536;
constexpr qint64 kLargeSet = 16ll << 20;

} // namespace

bool PgEngine::largePages(pg_conn* c)
{
    DbResult r;
    runSql(c, QStringLiteral("select coalesce(sum(pg_relation_size(c.oid)), 0) from pg_class c join pg_namespace n on n.oid = c.relnamespace "
                             "where c.relkind = 'r' and n.nspname = current_schema()"), r, 1);
    return !r.rows.isEmpty() && r.rows[0][0].ToString().toLongLong() >= kLargeSet;
}

namespace {

// Marks the backup file whole, through a connection of its own.
void markWhole(const QString& backupFile)
{
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(backupFile).constData(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    const WorkFile file{opened};
    if (rc != SQLITE_OK) throw unwritable(backupFile);
    sqlitedb::RegisterFunctions(file.db);   // the indexes' collations
    sqlitedb::MarkBackupWhole(file.db);
}

} // namespace

qint64 LargestRestoreChunk()
{
    return s_largestChunk;
}

int PgEngine::othersOpen(const DbDatabaseInfo& info)
{
    // Each other program once: this program's sessions share their name, and so do another's.
    DbResult r;
    runSql(m_conn, QStringLiteral("select count(distinct case when application_name like 'depotrix %' then application_name "
                                  "else pid::text end) from pg_stat_activity where datname = %1 and backend_type = 'client backend' "
                                  "and application_name is distinct from %2")
                       .arg(tsql::QuoteString(info.file), tsql::QuoteString(QString::fromUtf8(SessionName()))),
           r, 1);
    return r.rows.isEmpty() ? 0 : int(r.rows[0][0].ToString().toLongLong());
}

bool IsEmbeddedBackup(const QString& file)
{
    // Through SQLite's layer: the file may be an account set this process has open (FileHead.h).
    return sqlitedb::IsDatabaseHead(sqlitedb::HeadOf(file, 16).bytes);
}

void PgEngine::importEmbedded(pg_conn* c, const QString& backupFile)
{
    QTemporaryDir work;
    if (!work.isValid()) restoreAborted(QString(), EngineFailure());
    // The backup's rows, each value checked against its template column, in a work file of the
    // template's schema: the same reading and the same refusals as a restore on the embedded engine.
    const QString file = work.filePath(QStringLiteral("dpx_import.mdf"));
    sqlitedb::BuildFromBackup(SchemaTemplateFile(), backupFile, file, m_timeoutSeconds * 1000);
    const WorkFile source{sqlitedb::SqliteEngine::OpenFile(file, m_timeoutSeconds * 1000, false)};
    const QList<QStringList> objects =
        source.rows("select type, name, sql from main.sqlite_master where sql is not null and name not like 'sqlite%' order by rowid");
    QHash<QString, qint64> lastKey;
    for (const QStringList& row : source.rows("select name, seq from main.sqlite_sequence")) lastKey.insert(row[0].toLower(), row[1].toLongLong());

    // Tables with their rows first, then the indexes, then the views in the order they were made.
    s_largestChunk = 0;
    for (const QStringList& o : objects) {
        if (o[0] != QLatin1String("table")) continue;
        const QString& table = o[1];
        restoreStep(c, PgDialect(o[2]), QStringLiteral("建立表 %1 ").arg(table));
        copyRows(c, source.db, table);
        // The key counter goes on after the highest key handed out, as on the embedded engine.
        const auto m = identityColumn().match(o[2]);
        if (m.hasMatch()) {
            const QString key = quoted(m.captured(1));
            restoreStep(c, QStringLiteral("select setval(pg_get_serial_sequence(%1, %2), greatest(k, 1), k > 0) from "
                                   "(select greatest(coalesce(max(%3), 0), %4) as k from %5) as last")
                        .arg(tsql::QuoteString(quoted(table)), tsql::QuoteString(m.captured(1).toLower()), key)
                        .arg(lastKey.value(table.toLower()))
                        .arg(quoted(table)), QStringLiteral("设定表 %1 的编号").arg(table));
        }
    }
    for (const QStringList& o : objects) {
        if (o[0] != QLatin1String("index")) continue;
        const QString& index = o[1];   // "table$index"
        const QString step = index.contains(u'$') ? QStringLiteral("建立表 %1 的索引 %2 ").arg(index.section(u'$', 0, 0), index.section(u'$', 1))
                                                  : QStringLiteral("建立索引 %1 ").arg(index);
        restoreStep(c, PgDialect(o[2]), step);
    }
    for (const QStringList& o : objects) {
        if (o[0] != QLatin1String("view")) continue;
        const QString pg = PgDialect(o[2]);
        restoreStep(c, pg, QStringLiteral("建立视图 %1 ").arg(o[1]));
        declareView(c, o[2], pg);
    }
}

void PgEngine::exportEmbedded(const DbDatabaseInfo& db, const QString& backupFile)
{
    // The backup file starts as a copy of the template's file (its schema), whose first write
    // already marks it as a backup being written in place of the template's mark of a whole
    // one: only the backup's last write puts that back, with this file's count of rows.
    const QString templateFile = SchemaTemplateFile();
    if (!QFile::exists(templateFile))
        throw EOleException(QStringLiteral("帐套模板 '%1' 不存在，没有它不能备份，备份已取消。").arg(templateFile));
    if (!sqlitedb::StartUnfinishedBackup(backupFile, templateFile)) throw unwritable(backupFile);
    sqlitedb::BackupStep(backupFile);
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(backupFile).constData(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    const WorkFile out{opened};
    if (rc != SQLITE_OK) throw unwritable(backupFile);
    sqlitedb::RegisterFunctions(out.db);   // the schema's collations and functions
    // The file is new and removed on any failure: it needs no journal until it is complete. The
    // rows are written as the embedded engine keeps them, so its normalizing triggers do not run,
    // and the checks of its columns (lengths, ranges), which the server's columns of the same
    // types have held the values to, are not run once more: a restore checks every value again.
    sqlite3_db_config(out.db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    out.exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
    pg_conn* c = connect(db.file);
    try {
        // One snapshot of every table.
        exec(c, QStringLiteral("begin isolation level repeatable read read only"));
        // The rows of a large account set go into pages of the largest size (the template's few
        // pages are written anew in them): they fill a sixteenth of the pages, each written with
        // one call, and their cache takes memory a sixteenth as often. A small set keeps the
        // template's pages, most of which hold an empty table. A cache of up to 64 MiB keeps the
        // pages the rows are written to for the indexes built after them; those it cannot keep
        // are read back through a mapping of the file, without a copy. Helper threads sort the
        // keys of an index too large for the cache.
        if (largePages(c)) out.exec(QStringLiteral("PRAGMA page_size=%1; VACUUM").arg(kLargePage));
        out.exec("PRAGMA cache_size=-65536; PRAGMA mmap_size=2147418112; PRAGMA threads=4; PRAGMA ignore_check_constraints=ON; "
                 "BEGIN IMMEDIATE");
        for (const QStringList& t : out.rows("select name from main.sqlite_master where type = 'table' and name not like 'sqlite%'")) {
            const QString& table = t[0];
            out.exec(QStringLiteral("delete from main.") + tsql::QuoteAlways(table));
            if (!sqlitedb::IsPoolTable(table)) continue;
            // The pool keeps the account set's own flag columns: it is made anew with the
            // server's, as the data module makes it.
            DbResult shape;
            runSql(c, QStringLiteral("select * from %1 where false").arg(quoted(table)), shape, 0);
            QStringList serverColumns;
            for (const DbColumn& col : shape.columns) serverColumns << col.name;
            out.exec(QStringLiteral("drop table main.") + tsql::QuoteAlways(table));
            for (const tsql::Statement& st : tsql::TranslateBatch(sqlitedb::PoolCreateStatement(serverColumns), false))
                for (const QString& sql : st.sql) out.exec(sql);
        }
        // The rows, streamed from the server table by table and written with one prepared
        // insert each.
        for (const QStringList& t : out.rows("select name, sql from main.sqlite_master where type = 'table' "
                                             "and name not like 'sqlite%' order by rowid")) {
            const QString& table = t[0];
            // The table's indexes are made after its rows, each in one sorted pass, instead of
            // growing with every row.
            const QByteArray indexes = QStringLiteral("select name, sql from main.sqlite_master where type = 'index' "
                                                      "and sql is not null and tbl_name = %1").arg(tsql::QuoteString(table)).toUtf8();
            const QList<QStringList> made = out.rows(indexes.constData());
            for (const QStringList& index : made) out.exec(QStringLiteral("drop index main.") + tsql::QuoteAlways(index[0]));
            copyOut(c, out.db, table);
            for (const QStringList& index : made) out.exec(index[1]);
            sqlitedb::BackupStep(backupFile);
            // The key counter: the last key the server handed out.
            const auto m = identityColumn().match(t[1]);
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
            // (Writing the rows made the table's counter; it is replaced.)
            out.exec(QStringLiteral("delete from main.sqlite_sequence where name = %1").arg(tsql::QuoteString(table)));
            out.exec(QStringLiteral("insert into main.sqlite_sequence (name, seq) select %1, max(%2, coalesce(max(%3), 0)) from main.%4")
                         .arg(tsql::QuoteString(table)).arg(seq).arg(tsql::QuoteAlways(m.captured(1)), tsql::QuoteAlways(table)));
        }
        exec(c, QStringLiteral("commit"));
    } catch (...) {
        forgetDecls(c);
        PQfinish(c);
        throw;
    }
    forgetDecls(c);
    PQfinish(c);
    // A backup is one self-contained file, on disk when the backup ends.
    out.exec("COMMIT; PRAGMA journal_mode=DELETE");
    sqlitedb::BackupStep(backupFile);
    markWhole(backupFile);
    QFile written(backupFile);
    if (!written.open(QIODevice::ReadWrite) || ::fsync(written.handle()) != 0)
        throw unwritable(backupFile);
}

} // namespace pgdb
