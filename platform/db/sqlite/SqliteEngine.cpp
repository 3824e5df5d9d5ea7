#include "SqliteEngine.h"
#include "TextIndexes.h"
#include "SqliteRowidUpdate.h"
#include "BackupRows.h"
#include "FileHead.h"
#include "FileRefusals.h"
#include "Leftovers.h"
#include "LogInUse.h"
#include "LogFiles.h"
#include "LogOwner.h"
#include "NameWatch.h"
#include "RegistryPaths.h"
#include "SqliteFunctions.h"
#include "SqliteBoundValues.h"
#include "BareColumns.h"
#include "TextSums.h"
#include "ColumnShapes.h"
#include "platform/db/tsql/QueryRefusals.h"
#include "platform/db/tsql/ColumnRefusals.h"
#include "KeptTextLiterals.h"
#include "TextOperands.h"
#include "SyncNotice.h"
#include "SqliteValues.h"
#include "TextComparisons.h"
#include "platform/db/EngineMessages.h"
#include "platform/db/EngineNotice.h"
#include "platform/db/tsql/Meanings.h"
#include "platform/db/tsql/RowLimit.h"
#include "platform/rtl/Exceptions.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <atomic>
#include <cstring>
#include <malloc.h>
#include <optional>
#include <sqlite3.h>

namespace sqlitedb {

namespace {

const char* const kMaster = "master";
// Statements that start a write transaction on one database and write nothing (with the
// database's automatic vacuum off, which open() checks).
const char* const kLockMain = "PRAGMA main.incremental_vacuum";
const char* const kLockMaster = "PRAGMA master.incremental_vacuum";

// The log of database schema of the connection as the file layer knows it; empty when the
// database has no file.
std::string logPathOf(sqlite3* db, const char* schema)
{
    const char* file = db ? sqlite3_db_filename(db, schema) : nullptr;
    return file && *file ? std::string(file) + "-wal" : std::string();
}

QString notDurableText(const QString& db, const std::string& log)
{
    if (DatabaseSyncFailed(log))
        return QStringLiteral("数据库“%1”的数据文件未能写入磁盘：刚才提交的更改可能不在磁盘上，无法确定是否已保存。"
                              "请检查磁盘，再核对这次的数据。").arg(db);
    return QStringLiteral("数据库“%1”的日志未能写入磁盘：刚才提交的更改可能不在磁盘上，无法确定是否已保存。"
                          "请检查磁盘，然后重新启动程序，再核对这次的数据。").arg(db);
}

// The refusals of a database whose file was removed or replaced while the program had it open:
// before a write, and after a commit that went into the file no longer under that name.
QString replacedText(const QString& db, const QString& file)
{
    return QStringLiteral("数据库“%1”的数据文件“%2”已被移走或被另一个文件替换（例如有人手工复制文件覆盖了它），"
                          "本程序打开的仍是原来的文件。为免把更改写进以后没有人会打开的文件，本程序已停止向该数据库写入，"
                          "这次的更改没有保存（查询的仍是原来的文件）。请关闭程序后重新启动。").arg(db, file);
}

QString replacedInCommitText(const QString& db, const QString& file)
{
    return QStringLiteral("数据库“%1”的数据文件“%2”在这次保存期间被移走或被另一个文件替换（例如有人手工复制文件覆盖了它）："
                          "刚才的更改写进了原来的文件，现在的数据文件里没有这些更改。请关闭程序后重新启动，再核对这次的数据。")
        .arg(db, file);
}

EngineFailure errFailure(sqlite3* db)
{
    const int code = sqlite3_errcode(db);
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)   // another client kept its write lock too long
        return LockWaitFailure(QString(), QString::fromUtf8(sqlite3_errmsg(db)));
    // A state of the machine, or a failure of the statement the engine classes by its code: in
    // the clerk's words, with its class.
    const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
    if (EngineFailure classed = ClassedFailure(sqlite3_extended_errcode(db), msg); classed.condition) return classed;
    if (EngineFailure refused = RefusedFile(db); refused.condition) return refused;
    // A statement's failure the engine classes by its code: a column without a value that needs
    // one ("NOT NULL constraint failed: t.a"), a value past the engine's size, a statement
    // interrupted.
    const int extended = sqlite3_extended_errcode(db);
    if (extended == SQLITE_CONSTRAINT_NOTNULL) {
        const qsizetype at = msg.lastIndexOf(QLatin1String(": "));
        return {tsql::NotNullError(at < 0 ? QString() : msg.mid(at + 2).trimmed()), {}};
    }
    if ((extended & 0xff) == SQLITE_TOOBIG) return {tsql::TooBigError(), {}};
    if ((extended & 0xff) == SQLITE_INTERRUPT) return {tsql::CancelledError(), {}};
    const QString truncation = tsql::TruncationMessage(msg);
    return {truncation.isEmpty() ? msg : truncation, {}};
}

QString errText(sqlite3* db) { return errFailure(db).text; }

// A copy of log into its database (SqliteEngine::copyLogIn) that could not be done, SQLite's
// code rc, needed for reason: the log is left to be copied, and a full disk is raised as what
// stopped the write; the next write copies the log in once there is room.
void mustCopy(const std::string& log, int rc, LogCopyReason reason)
{
    LogMustCopy(log, reason);
    if ((rc & 0xff) == SQLITE_FULL) EngineFailure::Of(EngineCondition::DiskFull).Raise();
}

// Whether a database of the connection vacuums itself (PRAGMA auto_vacuum not NONE); true
// when that cannot be read.
bool automaticVacuum(sqlite3* db, const char* schema)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QByteArray("PRAGMA ") + schema + ".auto_vacuum";
    bool on = true;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        on = sqlite3_column_int(st, 0) != 0;
    sqlite3_finalize(st);
    return on;
}

void removeDbFiles(const QString& file)
{
    for (const char* suffix : {"", "-wal", "-shm", "-journal", "-queue"})
        QFile::remove(file + QLatin1String(suffix));
    QFile::remove(file + LogRecordSuffix());
}

bool looksLikeDatabaseFile(const QString& file)
{
    return IsDatabaseHead(HeadOf(file, 16).bytes);
}

// Copies database "main" of src into "main" of dst, waiting for other clients' locks. A copy that
// fails is refused in the clerk's words: what (the operation, in Chinese) was not done, and why.
void copyDatabase(sqlite3* dst, sqlite3* src, int timeoutMs, const QString& what)
{
    const auto refuse = [&what](const QString& why) {
        throw EOleException(QStringLiteral("%1没有完成：%2").arg(what, ClerkErrorText(why)));
    };
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) refuse(errText(dst));
    QElapsedTimer timer;
    timer.start();
    int rc;
    for (;;) {
        rc = sqlite3_backup_step(b, -1);
        if (rc == SQLITE_DONE) break;
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && timer.elapsed() < timeoutMs) {
            QThread::msleep(5);
            continue;
        }
        break;
    }
    sqlite3_backup_finish(b);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)   // another client kept its write lock too long
        EngineFailure{QStringLiteral("%1没有完成：%2")
                          .arg(what, LockWaitFailure(QString(), QString::fromUtf8(sqlite3_errstr(rc))).text),
                      EngineCondition::LockTimedOut, QString::fromUtf8(sqlite3_errstr(rc))}
            .Raise();
    if ((rc & 0xff) == SQLITE_FULL) {   // the disk of the file written, which the text names
        const QString folder = QFileInfo(QString::fromUtf8(sqlite3_db_filename(dst, "main"))).absolutePath();
        throw EEngineFailure(EngineCondition::DiskFull, QStringLiteral("%1没有完成：%2").arg(what, FullFolderText(folder)));
    }
    if (rc != SQLITE_DONE) {
        const QString classed = FailureText(rc, QString());
        refuse(classed.isEmpty() ? QString::fromUtf8(sqlite3_errstr(rc)) : classed);
    }
}

// The statement that takes the write lock of the connection's main database and writes
// nothing: a delete of no row from one of its tables (one without triggers where there is
// one); empty when the database has no table.
QByteArray lockMainSql(sqlite3* db)
{
    sqlite3_stmt* st = nullptr;
    QByteArray sql;
    if (sqlite3_prepare_v2(db, "select name from main.sqlite_master t where type = 'table' and name not like 'sqlite\\_%' escape '\\' "
                               "and sql not like 'create virtual%' order by exists (select 1 from main.sqlite_master g "
                               "where g.type = 'trigger' and g.tbl_name = t.name), rowid limit 1", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW) {
        const QByteArray name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sql = "delete from main.\"" + QByteArray(name).replace('"', "\"\"") + "\" where 0";
    }
    sqlite3_finalize(st);
    return sql;
}

} // namespace

struct CachedStatement {
    sqlite3_stmt* stmt = nullptr;
    ColumnReader reader;
    bool readOnly = true;
    quint64 lastUse = 0;
    std::optional<TextComparisons> texts;   // read at the statement's first run
    // An UPDATE whose rows SQLite would gather first, run by the row's id where it finds one
    // (looked at at the statement's first run).
    std::unique_ptr<RowidUpdate> byRowid;
    bool rowidLookedAt = false;
    // Values were bound that referred to a shape's texts (which may be gone since): a run
    // without values of its own clears them first. A run with values binds every parameter.
    bool bound = false;
    int params = 0;    // the statement's parameters
    int longest = 0;   // the longest text SQLite binds, in bytes
    bool marked = false;   // prepared for values bound to its marks (not a text given whole)
    ~CachedStatement() { sqlite3_finalize(stmt); }
};

sqlite3* SqliteEngine::OpenFile(const QString& file, int timeoutMs, bool create, bool* notDatabase)
{
    // SQLite frees a statement's journal after every write inside a transaction. Where that
    // leaves more than the trim threshold free at the top of the heap, the C library hands the
    // memory back to the system each time (a system call and a flush of every processor's
    // address cache); a few MiB kept at the top spare that.
    // Setting the trim threshold also ends the C library's own raising of its threshold for
    // mapping a block of its own (from 128 KiB, as freed mapped blocks show the program's sizes),
    // so every block of 128 KiB or more would be mapped fresh and unmapped again: a paged load
    // of 100,000 rows, whose dataset keeps arrays of a few bytes a record (order, view,
    // positions: 0.4 to 1.6 MiB, and their doublings while it grows), would fault in new pages
    // at every load. At 4 MiB those arrays, like the 64 KiB row-store blocks and the page
    // buffers, come from the heap that the next load reuses; larger blocks (the arrays of a
    // million rows) still get a mapping of their own, which grows without copying and goes
    // back to the system as soon as it is freed.
    static const bool heapKept = [] {
        return mallopt(M_TRIM_THRESHOLD, 16 << 20) == 1 && mallopt(M_MMAP_THRESHOLD, 4 << 20) == 1;
    }();
    Q_UNUSED(heapKept);
    // A file with a second name would have a log and a queue under each name.
    if (const QString linked = LinkedFileText(file); !linked.isEmpty()) throw EOleException(linked);
    MendSideFiles(file);
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, LogFilesName());
    if (rc != SQLITE_OK) {
        const EngineFailure msg = db ? errFailure(db) : EngineFailure{QString::fromUtf8(sqlite3_errstr(rc)), {}};
        sqlite3_close(db);
        if (msg.condition && IsMachineClass(*msg.condition)) msg.Raise();
        throw EOleException(QStringLiteral("数据库文件“%1”不能打开或建立，这项操作没有完成，数据未作改动。请确认这个文件和它所在的"
                                           "文件夹存在、本程序可以读写，然后再试；仍不成功时，请把括号中的原文告诉系统管理员。（%2）")
                                .arg(QDir::toNativeSeparators(file), msg.text));
    }
    if (notDatabase) {
        *notDatabase = !IsDatabaseHead(HeadOf(db, "main", 16).bytes);
        if (*notDatabase) {
            sqlite3_close(db);
            return nullptr;
        }
    }
    sqlite3_busy_timeout(db, timeoutMs);
    RegisterFunctions(db);
    // A commit that has returned is on disk: with synchronous FULL every commit syncs the log
    // before it returns, not only the checkpoints.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA recursive_triggers=OFF;",
                 nullptr, nullptr, nullptr);
    // A page cache of 32 MiB (SQLite's own is 2 MiB), and the pages a transaction changes kept in
    // memory until its commit writes them to the log, up to 64 MiB of them: a posted bill of
    // 20,000 lines changes about 8 MiB, and reads index pages all over a set with a long
    // history. With less, SQLite writes changed pages to the log in the middle of the
    // transaction and reads them back, and reads the same index pages again and again. The
    // pages held beyond the cache's size are given back at the transaction's end.
    sqlite3_exec(db, "PRAGMA main.cache_size=-32768; PRAGMA main.cache_spill=-65536", nullptr, nullptr, nullptr);
    return db;
}

sqlite3* SqliteEngine::openOwnLog(const QString& name, const QString& file, bool create, bool* notDatabase)
{
    const LogClaim claim = ClaimLog(name, file);
    sqlite3* db = OpenFile(file, m_timeoutMs, create, notDatabase);
    if (db && claim.mayGiveIdentity) GiveIdentity(db, file);
    return db;
}

SqliteEngine::SqliteEngine(const QString& dataFolder, int timeoutSeconds)
    : m_dataFolder(QDir::cleanPath(dataFolder)),
      m_timeoutMs(std::max(1, timeoutSeconds > 0 ? timeoutSeconds : 15) * 1000)
{
    if (!QDir().mkpath(m_dataFolder))
        throw EOleException(QStringLiteral("不能建立数据库文件夹“%1”，不能打开数据库。请让系统管理员给程序所在的文件夹加上写入权限，"
                                           "然后重新启动程序。").arg(QDir::toNativeSeparators(m_dataFolder)));
    sqlite3* db = openOwnLog(QLatin1String(kMaster), MasterFile(), true);
    const int rc = sqlite3_exec(db,
        "create table if not exists dpx_databases (name text primary key collate nocase, "
        "file text not null, online integer not null default 1)", nullptr, nullptr, nullptr);
    const EngineFailure msg = errFailure(db);
    if (rc == SQLITE_OK) RelativizeRegistry(db, m_dataFolder);
    sqlite3_close(db);
    if (rc != SQLITE_OK) msg.Raise();
    open(QLatin1String(kMaster), QString());
    RemoveLeftovers(m_dataFolder, QStringLiteral(".restore"));   // of restores that were stopped
}

SqliteEngine::~SqliteEngine()
{
    abandonCursor();
    if (m_physical && m_db) endWrite("ROLLBACK");
    closeDb();
}

QString SqliteEngine::MasterFile() const
{
    return m_dataFolder + QStringLiteral("/master_data.mdf");
}

void SqliteEngine::closeDb()
{
    m_queue.Close();
    for (sqlite3_stmt*& st : m_txnStmts) {
        sqlite3_finalize(st);
        st = nullptr;
    }
    sqlite3_finalize(m_lockMain);
    m_lockMain = nullptr;
    m_lockMainSql.clear();
    qDeleteAll(m_stmts);
    m_stmts.clear();
    ++m_stmtsGeneration;
    m_refusedTexts.clear();   // another database's tables may take them
    m_cursorTextsPassed.clear();
    // A file moved or replaced since it was opened is not written at closing (LogFiles.h): its
    // log goes out of the way of the file now under its name, or of the next one put there.
    if (m_db)
        for (const char* schema : {"main", kMaster})
            if (FileReplaced(m_db, schema)) setAsideOldLog(schema);
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
}

void SqliteEngine::open(const QString& name, const QString& file)
{
    // The current database stays open until the new one has opened: a failed switch changes nothing.
    if (isMaster(name)) {
        sqlite3* db = openOwnLog(QLatin1String(kMaster), MasterFile(), true);
        closeDb();
        m_db = db;
        m_lockMainOnly = false;   // no other database: BEGIN IMMEDIATE locks master alone
        watchLog();
        m_current = QLatin1String(kMaster);
        m_queue.Open(MasterFile());
        m_masterMarks.Close();
        addLengthChecks(MasterFile());
        return;
    }
    if (!QFileInfo::exists(file)) {
        const QStringList aside = SetAsideLogs(file);
        if (!aside.isEmpty())
            throw EOleException(QStringLiteral("帐套数据库“%1”的数据文件“%2”不存在，不能打开：它是在程序使用它的时候被移走或删除的。"
                                               "那个程序没有把它保存的更改写进被移走的文件，这些更改原样留在日志文件“%3”中。"
                                               "请系统管理员找回移走时的数据文件（移走以后没有在别处改动过的），放回原处，"
                                               "并把这个日志文件改名为“%4”放在它旁边，再打开帐套即可取回这些更改；"
                                               "或用该帐套的备份还原它（“还原帐套”）。")
                                    .arg(name, QDir::toNativeSeparators(file), QDir::toNativeSeparators(aside.last()),
                                         QFileInfo(file).fileName() + QStringLiteral("-wal")));
        throw EOleException(QStringLiteral("帐套数据库“%1”的数据文件“%2”不存在，不能打开。请用该帐套的备份还原它（“还原帐套”），"
                                           "或请系统管理员找回这个文件。").arg(name, QDir::toNativeSeparators(file)));
    }
    bool notDatabase = false;
    sqlite3* db = openOwnLog(name, file, false, &notDatabase);
    if (notDatabase) throw EOleException(EngineConditionText(EngineCondition::Damaged, file + u'\n' + name));
    // Reading the catalogue finds a damaged file now, not at the first statement.
    // The attached master commits as durably as the account set: the engine syncs its log after
    // each commit too (watchLog).
    const QByteArray attach =
        "ATTACH DATABASE " + tsql::QuoteString(MasterFile()).toUtf8() + " AS master; PRAGMA master.synchronous=NORMAL";
    if (sqlite3_exec(db, "select count(*) from main.sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK
        || sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
        const EngineFailure msg = errFailure(db);
        sqlite3_close(db);
        if (msg.condition && IsMachineClass(*msg.condition)) msg.Raise();   // the clerk's words alone
        throw EOleException(QStringLiteral("帐套数据库“%1”不能打开，这项操作没有完成。请重新启动程序再试；仍不成功时，"
                                           "请把括号中的原文告诉系统管理员。（%2）").arg(name, msg.text));
    }
    // A damaged page is found before the account set is used, once per file and client.
    if (!m_filesChecked.contains(file)) {
        sqlite3_stmt* st = nullptr;
        QString verdict;
        if (sqlite3_prepare_v2(db, "PRAGMA main.quick_check(1)", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            verdict = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        else
            verdict = errText(db);
        sqlite3_finalize(st);
        if (verdict != QLatin1String("ok")) {
            sqlite3_close(db);
            throw EOleException(EngineConditionText(EngineCondition::Damaged, file + u'\n' + name));
        }
        m_filesChecked.insert(file);
    }
    closeDb();
    m_db = db;
    m_lockMainOnly = !automaticVacuum(db, "main") && !automaticVacuum(db, "master");
    m_lockMainSql = lockMainSql(db);
    watchLog();
    m_current = name;
    m_queue.Open(file);
    try {
        m_masterMarks.Open(MasterFile(), false);
    } catch (const EOleException&) {
        // master's own queue file is refused where master is opened; here its log has no marks
    }
    addLengthChecks(file);
}

void SqliteEngine::watchLog()
{
    // The engine checkpoints the log itself (leaveQueue), in place of SQLite's checkpoint at
    // the end of a commit, which would run while this client still holds the write queue.
    // For the same reason it syncs each commit's log itself: SQLite appends the commit's frames
    // to the log without syncing them (synchronous NORMAL; its checkpoints still sync the log
    // before they copy it and the database after), and the engine syncs the log once the next
    // writer has its turn, before the commit returns. The next writer's statements then run
    // while this client waits for the disk, and one sync may carry the commits of several
    // clients; a commit that has returned is on disk all the same.
    m_walFrames = 0;
    m_logsToSync.clear();
    sqlite3_exec(m_db, "PRAGMA main.synchronous=NORMAL", nullptr, nullptr, nullptr);
    sqlite3_wal_hook(m_db, &SqliteEngine::walCommitted, this);
}

void SqliteEngine::addLengthChecks(const QString& file)
{
    if (m_lengthsChecked.contains(file)) return;
    m_lengthsChecked.insert(file);
    static const QRegularExpression sized(QStringLiteral("^\\s*n?(var)?char\\s*\\(\\s*(\\d+)\\s*\\)\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const auto rows = [this](const char* sql, const QString& arg = QString()) {
        QList<QStringList> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray a = arg.toUtf8();
            if (!arg.isNull()) sqlite3_bind_text(st, 1, a.constData(), a.size(), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList row;
                for (int i = 0; i < sqlite3_column_count(st); ++i)
                    row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                out << row;
            }
        }
        sqlite3_finalize(st);
        return out;
    };
    QSet<QString> present;   // the triggers of earlier runs
    for (const QStringList& t : rows("select lower(name) from main.sqlite_master where type='trigger'")) present.insert(t[0]);
    const TextIndexMend mend = TextIndexMendOf(m_db);   // text indexes of an earlier release's order, first
    QStringList triggers = mend.statements;
    for (const QStringList& t : rows("select name, sql from main.sqlite_master where type='table' and name not like 'sqlite%'")) {
        const QString& table = t[0];
        for (const QStringList& c : rows("select name, type from pragma_table_info(?1, 'main')", table)) {
            const auto m = sized.match(c[1]);
            const QString check = QLatin1String(tsql::kLengthCheck) + c[0];
            // A table made with its checks has them as constraints.
            if (!m.hasMatch() || t[1].contains(check, Qt::CaseInsensitive)) continue;
            const QString when = QStringLiteral(" ON %1 WHEN length(NEW.%2) > %3 BEGIN SELECT RAISE(ABORT, %4); END")
                                     .arg(tsql::QuoteAlways(table), tsql::QuoteAlways(c[0]), m.captured(2), tsql::QuoteString(check));
            const QString name = QLatin1String(tsql::kLengthCheck) + table + u'$' + c[0];
            if (!present.contains((name + QStringLiteral("$i")).toLower()))
                triggers << QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT").arg(tsql::QuoteAlways(name + QStringLiteral("$i"))) + when;
            if (!present.contains((name + QStringLiteral("$u")).toLower()))
                triggers << QStringLiteral("CREATE TRIGGER %1 BEFORE UPDATE OF %2")
                                    .arg(tsql::QuoteAlways(name + QStringLiteral("$u")), tsql::QuoteAlways(c[0])) + when;
        }
    }
    if (triggers.isEmpty()) return;
    // All or none; a database another client keeps busy, or one that cannot be written, is
    // looked at again by the next client that opens it.
    try {
        beginWrite();
    } catch (const EOleException&) {
        return;
    }
    for (const QString& sql : triggers) {
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            endWrite("ROLLBACK");
            return;
        }
    }
    if (!RebuildUniqueTextIndexes(m_db, mend.unique)) {
        endWrite("ROLLBACK");
        return;
    }
    try {
        endWrite("COMMIT");
    } catch (const ENotDurable&) {
        throw;   // not known whether the checks are on disk: the caller is told
    } catch (const EOleException&) {
        return;
    }
    // Texts a unique index holds that are equal in the present order: the administrator's log
    // and the clerk are told.
    if (const QString clashes = UniqueTextClashes(m_db, mend.unique, m_current); !clashes.isEmpty()) {
        WriteProgramLog(clashes);
        TellOnce(QStringLiteral("unique texts ") + file, clashes);
    }
}

QString SqliteEngine::catalog() const
{
    return isMaster(m_current) ? QStringLiteral("main") : QStringLiteral("master");
}

EngineFailure SqliteEngine::lastError() const
{
    return errFailure(m_db);
}

void SqliteEngine::fail(const QString& context)
{
    EngineFailure msg = errFailure(m_db);
    if (!context.isEmpty()) msg.text = context + QStringLiteral(": ") + msg.text;
    msg.Raise();
}

void SqliteEngine::execSimple(const char* sql)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail();
}

int SqliteEngine::execTxn(const char* sql)
{
    // The statements that start and end every write are prepared once per connection.
    static const char* const kTexts[] = {"BEGIN IMMEDIATE", "COMMIT", "ROLLBACK", "BEGIN", kLockMain, kLockMaster};
    static_assert(std::size(kTexts) == std::tuple_size_v<decltype(m_txnStmts)>);
    for (size_t i = 0; i < std::size(kTexts); ++i) {
        if (qstrcmp(sql, kTexts[i]) != 0) continue;
        sqlite3_stmt*& st = m_txnStmts[i];
        if (!st && sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK) break;
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
}

void SqliteEngine::beginWrite()
{
    // The system is asked once what happened to the files' names, for all the looks below (a
    // wait for the turn asks again all the while, and once more when it ends).
    const NameWatch::Glance glance;
    if (LogStopped(logPath("main"))) {
        for (const char* schema : {"main", kMaster}) refuseReplacedFile(schema);
        requireWritable("main");
    }
    m_failedSyncsAtBegin = FailedLogSyncs();
    // The queues' files are looked at once for the entry and all the marks this reads (a wait
    // for the turn looks at the file all the while, and once more when it ends).
    const WriteQueue::Look lookMain(m_queue);
    // Writers take turns in the order they came; then the engine's own lock.
    if (!m_queue.Enter(m_timeoutMs))
        LockWaitFailure(QString()).Raise();
    // The logs are copied in, where they must be, inside this client's turn. Master's log,
    // beside an account set, is looked at as well: a statement may write it, and a log left to
    // be copied refuses the write (requireWritable, lockMaster).
    const WriteQueue::Look lookMaster(m_masterMarks);
    try {
        // The databases' files are looked at once the turn has come, so a file replaced while
        // this client waited is caught too; that look serves the copy's check as well.
        for (const char* schema : {"main", kMaster}) refuseReplacedFile(schema);
        makeWritable("main", true);
        copyLogIn(kMaster);
    } catch (...) {
        m_queue.Leave();
        throw;
    }
    m_masterLocked = false;
    if (!m_lockMainOnly) {
        if (execTxn("BEGIN IMMEDIATE") != SQLITE_OK) {
            const EngineFailure msg = errFailure(m_db);
            m_queue.Leave();
            msg.Raise();
        }
        return;
    }
    // BEGIN IMMEDIATE would take the write lock of every database of the connection, the
    // attached master's as well (a lock on its log, taken and given back by every write, and
    // one that every client's writes would queue for, whatever their account set). The write
    // lock of the current database alone is what the transaction needs: a statement that
    // writes nothing but starts a write on it takes that lock, waiting for it as BEGIN
    // IMMEDIATE does; master is locked when a statement names it (lockMaster).
    if (execTxn("BEGIN") != SQLITE_OK || lockMain() != SQLITE_OK) {
        const EngineFailure msg = errFailure(m_db);
        if (!sqlite3_get_autocommit(m_db)) execTxn("ROLLBACK");
        m_queue.Leave();
        msg.Raise();
    }
}

int SqliteEngine::lockMain()
{
    // The pragma that takes the lock is prepared again every time it runs; a delete that matches
    // no row of a table of the database takes the same lock and stays prepared.
    if (!m_lockMain && !m_lockMainSql.isEmpty()
        && sqlite3_prepare_v3(m_db, m_lockMainSql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &m_lockMain, nullptr) != SQLITE_OK)
        m_lockMainSql.clear();
    if (!m_lockMain) return execTxn(kLockMain);
    const int rc = sqlite3_step(m_lockMain);
    sqlite3_reset(m_lockMain);
    if (rc == SQLITE_DONE) return SQLITE_OK;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return rc;
    // The table is gone or changed beyond use: the pragma from now on.
    sqlite3_finalize(m_lockMain);
    m_lockMain = nullptr;
    m_lockMainSql.clear();
    return execTxn(kLockMain);
}

void SqliteEngine::lockMaster()
{
    // The write lock of master for the rest of the transaction, as BEGIN IMMEDIATE took it: a
    // statement that reads master and one that writes it later in the transaction see the same.
    if (!m_physical || m_masterLocked) return;
    requireWritable(kMaster);
    if (m_lockMainOnly && execTxn(kLockMaster) != SQLITE_OK) fail();
    m_masterLocked = true;
}

void SqliteEngine::endWrite(const char* sql)
{
    const int rc = execTxn(sql);
    const EngineFailure msg = rc == SQLITE_OK ? EngineFailure() : errFailure(m_db);
    if (rc != SQLITE_OK && qstrcmp(sql, "COMMIT") == 0) {
        // A commit that cannot finish leaves nothing half done.
        execTxn("ROLLBACK");
        leaveQueue();
        commitFailed(msg);
    }
    leaveQueue();
}

QString SqliteEngine::nameOf(const QByteArray& schema) const
{
    return schema == "main" ? m_current : QString::fromUtf8(schema);
}

void SqliteEngine::requireSameFile(const char* schema) const
{
    if (FileReplaced(m_db, schema))
        throw ENotDurable(replacedText(nameOf(schema), QString::fromUtf8(sqlite3_db_filename(m_db, schema))));
}

void SqliteEngine::refuseReplacedFile(const char* schema)
{
    if (!FileReplaced(m_db, schema)) return;
    setAsideOldLog(schema);
    requireSameFile(schema);
}

void SqliteEngine::setAsideOldLog(const char* schema)
{
    SetAsideLog(m_db, schema);
}

void SqliteEngine::requireWritable(const char* schema, bool fileLookedAt, const LogState* known) const
{
    if (!fileLookedAt) requireSameFile(schema);
    const std::string& log = logPath(schema);
    const LogState state = known ? *known : LogStateOf(log);
    if (state.stopped)
        throw ENotDurable(QStringLiteral("数据库“%1”的日志曾经未能写入磁盘。为免数据丢失或损坏，本程序已停止向该数据库写入，"
                                         "这次的更改没有保存（查询不受影响）。请检查磁盘，然后重新启动程序。")
                              .arg(nameOf(schema)));
    if (state.databaseFailed)
        throw ENotDurable(QStringLiteral("数据库“%1”的数据文件曾经未能写入磁盘，必须先把日志完整地再次并入数据库文件，"
                                         "才能继续向该数据库写入，但这一步没有完成。为免数据丢失或损坏，这次的更改没有保存"
                                         "（查询不受影响）。请检查磁盘，等其他工作站结束正在进行的查询后再试；仍然不行时请重新启动程序。")
                              .arg(nameOf(schema)));
    if (state.uncopied) {
        QString why;
        switch (LogUncopiedReason(log)) {
        case LogCopyReason::Failure: why = QStringLiteral("数据库“%1”的日志曾经未能写入磁盘").arg(nameOf(schema)); break;
        case LogCopyReason::MarksLost:
            why = QStringLiteral("数据库“%1”记录日志写盘情况的文件“%2”丢失或损坏，无法确定日志都已写入磁盘")
                      .arg(nameOf(schema), QString::fromStdString(log.substr(0, log.size() - 4)) + QStringLiteral("-queue"));
            break;
        case LogCopyReason::LeftOver: why = QStringLiteral("数据库“%1”留有此前的程序没有并入数据库文件的日志").arg(nameOf(schema)); break;
        }
        throw ENotDurable(why + QStringLiteral("，必须先把日志完整并入数据库文件，才能继续向该数据库写入，"
                                               "但这一步没有完成。为免数据丢失或损坏，这次的更改没有保存（查询不受影响）。"
                                               "请检查磁盘，等其他工作站结束正在进行的查询后再试；仍然不行时请重新启动程序。"));
    }
}

void SqliteEngine::makeWritable(const char* schema, bool fileLookedAt)
{
    const std::optional<LogState> state = copyLogIn(schema);
    requireWritable(schema, fileLookedAt, state ? &*state : nullptr);
}

WriteQueue& SqliteEngine::marksOf(QByteArrayView schema)
{
    return marksOf(schemaIndex(schema));
}

WriteQueue& SqliteEngine::marksOf(int index)
{
    return index == 0 ? m_queue : m_masterMarks;
}

const std::string& SqliteEngine::logPath(const char* schema) const
{
    const int i = schemaIndex(schema);
    std::string& log = m_logPaths[i];
    const char* file = m_db ? sqlite3_db_filename(m_db, schema) : nullptr;
    const size_t length = file ? std::strlen(file) : 0;
    if (length == 0) {
        log.clear();
        m_logPathTexts[i].clear();
    } else if (log.size() != length + 4 || log.compare(0, length, file) != 0) {
        log.assign(file, length);
        log += "-wal";
        m_logPathTexts[i] = QString::fromStdString(log);
    }
    return log;
}

std::optional<LogState> SqliteEngine::copyLogIn(const char* schema)
{
    // The answer: the state read below while the log stays as it was found (no copy was tried),
    // nothing once a copy was tried, whether it was done, refused or gave way (the state may
    // have changed).
    const std::optional<LogState> copyTried;
    const std::string& log = logPath(schema);
    if (log.empty()) return LogState{};   // no file: nothing to copy
    const LogState state = LogStateOf(log);
    if (state.stopped) return state;
    // A database SQLite opened for reading only (its file is read-only) takes no write, the
    // copy's included: the write is refused for that, and the log is left as it is.
    if (sqlite3_db_readonly(m_db, schema) == 1) return state;
    const int index = schemaIndex(schema);
    WriteQueue& marks = marksOf(index);
    bool counted = false;
    const quint64 failures = marks.LogFailures(&counted);
    const bool kept = marks.MarksKept();
    const bool failed = counted || state.uncopied;
    const QString& path = m_logPathTexts[index];
    // The log's size, looked at where it is needed.
    const auto isEmpty = [&path] { return QFileInfo(path).size() == 0; };
    m_logFailuresAtBegin[index] = failures;
    m_marksLostAtBegin[index] = marks.MarksLost();
    // The marks may have lost a failure (the queue's page lost or made anew), of the log or of
    // the database file: a log that holds frames is copied in whole before anything is written
    // after them, waiting for the clients reading it. Making the log whole on disk would not do:
    // pages a copy wrote into the database and a failed sync lost are in the log alone, which
    // starts again once they count as copied. A copy that cannot be finished leaves the log to
    // be copied, and the writes refused, until one is.
    if (!failed && !kept) {
        const bool empty = isEmpty();
        const int rc = empty ? SQLITE_OK : CopyLogIn(m_db, schema);
        if (rc != SQLITE_OK) {
            mustCopy(log, rc, LogCopyReason::MarksLost);
            return copyTried;
        }
        marks.LogCopied(failures);
        lookedAt(index, path);
        return empty ? std::optional<LogState>(state) : copyTried;   // an empty log needs no copy
    }
    // The first write to the current database, which nobody else has open: a log left by
    // clients that ended. Where others have it open, they write and sync the log themselves
    // and would count a failure.
    const bool first = index == 0 && m_lookedAtLast[0] != path && !m_logsLookedAt.contains(path);
    if (!failed && (!first || isEmpty() || LogOpenings(log) > 1 || marks.OthersOpen())) {
        lookedAt(index, path);
        return state;   // nothing to copy
    }
    if (!failed) sqlite3_busy_timeout(m_db, 0);
    const int rc = CopyLogIn(m_db, schema);
    if (!failed) sqlite3_busy_timeout(m_db, m_timeoutMs);
    if (rc == SQLITE_OK) {
        // A failed sync of the database file, mended: the administrator is to look at the disk.
        if (state.databaseFailed) TellRepairedSync(nameOf(schema), QString::fromUtf8(sqlite3_db_filename(m_db, schema)));
        marks.LogCopied(failures);
        lookedAt(index, path);
        return copyTried;
    }
    if (!failed && (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)) {   // given way to the others
        lookedAt(index, path);
        return copyTried;
    }
    mustCopy(log, rc, !kept ? LogCopyReason::MarksLost : failed ? LogCopyReason::Failure : LogCopyReason::LeftOver);
    return copyTried;
}

void SqliteEngine::lookedAt(int index, const QString& path)
{
    // The path in the set already (the log of the last write of this slot): no second look.
    if (m_lookedAtLast[index] == path) return;
    m_logsLookedAt.insert(path);
    m_lookedAtLast[index] = path;
}

void SqliteEngine::commitFailed(const EngineFailure& msg) const
{
    const char* const schemas[] = {"main", kMaster};
    // A sync that failed during the commit (SQLite's own, of a log it started): the commit's
    // frames may be in the log all the same.
    if (FailedLogSyncs() != m_failedSyncsAtBegin)
        for (const char* schema : schemas)
            if (LogStopped(logPathOf(m_db, schema))) throw ENotDurable(notDurableText(nameOf(schema), logPathOf(m_db, schema)));
    for (const char* schema : schemas) requireWritable(schema);
    msg.Raise();
}

int SqliteEngine::walCommitted(void* engine, sqlite3*, const char* name, int frames)
{
    auto* self = static_cast<SqliteEngine*>(engine);
    self->m_walFrames = std::max(self->m_walFrames, frames);
    if (!self->m_logsToSync.contains(name)) self->m_logsToSync << QByteArray(name);
    return SQLITE_OK;
}

void SqliteEngine::syncLogs()
{
    QByteArrayList logs;
    logs.swap(m_logsToSync);
    for (const QByteArray& name : std::as_const(logs)) {
        // The commit is visible to the other clients already; what fails here is its place on disk.
        sqlite3_file* log = nullptr;
        int rc = m_db ? sqlite3_file_control(m_db, name.constData(), SQLITE_FCNTL_JOURNAL_POINTER, &log) : SQLITE_MISUSE;
        if (rc == SQLITE_OK) rc = log && log->pMethods ? log->pMethods->xSync(log, SQLITE_SYNC_NORMAL) : SQLITE_IOERR_FSYNC;
        // The file layer stops the log (requireWritable): the database is not written again
        // before it is opened anew.
        const std::string& walPath = logPath(name.constData());
        if (rc != SQLITE_OK) throw ENotDurable(notDurableText(nameOf(name), walPath));
        // A sync of the log that failed in another client since this write began: the commit's
        // frames may lie past the hole it left. So may they where the count of such failures was
        // lost meanwhile.
        const NameWatch::Glance glance;
        WriteQueue& marks = marksOf(name);
        if (marks.LogFailures() != m_logFailuresAtBegin[schemaIndex(name)]
            || marks.MarksLost() != m_marksLostAtBegin[schemaIndex(name)])
            throw ENotDurable(notDurableText(nameOf(name), walPath));
        // The commit went into a file that is no longer the database's.
        if (FileReplaced(m_db, name.constData())) {
            setAsideOldLog(name.constData());
            throw ENotDurable(replacedInCommitText(nameOf(name), QString::fromUtf8(sqlite3_db_filename(m_db, name.constData()))));
        }
    }
}

void SqliteEngine::leaveQueue()
{
    // SQLite starts the log again at a writer that finds all of it copied into the database.
    // The copies made after the turns (below) never get that far while writers follow each
    // other without a pause, as the next one appends to the log during the copy, and the log
    // would grow for as long as they keep coming. Past kLongestLogFrames the writer copies the
    // log before it ends its turn, so that the next writer starts it again.
    checkpointFrom(kLongestLogFrames);
    m_queue.Leave();
    syncLogs();
    // The log goes into the database file once the next client has its turn: the copy and its
    // flushes to disk do not hold up the writers queued behind this one. A passive checkpoint
    // takes no write lock and waits for nobody; one that finds another client checkpointing
    // leaves the log to it, or to the next commit here.
    checkpointFrom(kCheckpointFrames);
}

void SqliteEngine::checkpointFrom(int frames)
{
    if (m_walFrames < frames || !m_db || !sqlite3_get_autocommit(m_db)) return;
    // A stopped log is not copied: what the system holds of it may not be what the file holds.
    if (LogStopped(logPath("main"))) return;
    m_walFrames = 0;
    sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

void SqliteEngine::ensurePhysicalTransaction()
{
    if (m_inTrans && !m_physical) {
        beginWrite();
        m_physical = true;
    }
}

// ----- statements -----

void SqliteEngine::Execute(const QString& text, DbResult& result, int maxRows)
{
    settleCursor();
    result.Clear();
    // Most statements run as they are written, without the translation: prepared by their text.
    if (PlainText(text)) {
        // A page of a query: as runSqlStatement limits it.
        runSql(maxRows > 0 ? tsql::WithRowLimit(text, maxRows) : text, result, maxRows);
        return;
    }
    const int cached = m_cache.Size();
    auto batch = m_cache.Get(text, isMaster(m_current));
    if (m_cache.Size() != cached) ++m_translations;
    const BatchScope scope(*this, *batch);
    const bool translatedForMaster = isMaster(m_current);
    for (const tsql::Statement& s : *batch) {
        // A "Use" earlier in the batch may have changed what "master..t" means.
        if (s.kind == tsql::StmtKind::Sql && s.mentionsMaster && translatedForMaster != isMaster(m_current)) {
            const tsql::Batch again = tsql::TranslateBatch(s.source, isMaster(m_current));
            for (const tsql::Statement& a : again) runStatement(a, result, maxRows);
            continue;
        }
        runStatement(s, result, maxRows);
    }
}

void SqliteEngine::ExecuteNative(const QString& sql, DbResult& result, int maxRows)
{
    settleCursor();
    result.Clear();
    runSql(sql, result, maxRows);
}

void SqliteEngine::runSqlStatement(const tsql::Statement& s, DbResult& result, int maxRows)
{
    if (!s.into.isEmpty()) {
        selectInto(s, result);
        return;
    }
    if (!s.sql.isEmpty() && ChangesSchema(s.sql.first())) {
        m_refusedTexts.clear();   // the tables may take them now
        m_cursorTextsPassed.clear();   // or refuse them now
        // Every statement was checked, rewritten and typed by the columns as they were: a
        // column that became a float (or a text) must refuse or convert otherwise, so each is
        // prepared again. The program itself changes the schema only when it makes a set.
        if (!m_stmts.isEmpty()) {
            qDeleteAll(m_stmts);
            m_stmts.clear();
            ++m_stmtsGeneration;
        }
    }
    if (s.mentionsMaster && m_inTrans) {
        ensurePhysicalTransaction();
        lockMaster();
    }
    if (s.sql.size() == 1) {
        // A query for a few rows (a page) says so: the engine then stops after them even where
        // the order needs a sort, which would otherwise take every row.
        runSql(tsql::WithRowLimit(s.sql.first(), maxRows), result, maxRows);
        return;
    }
    // Several SQLite statements for one T-SQL statement (a table with its triggers): one unit.
    ensurePhysicalTransaction();
    if (m_physical) execSimple("SAVEPOINT dpx_stmt");
    else beginWrite();
    try {
        for (const QString& q : s.sql) runSql(q, result, maxRows);
    } catch (...) {
        if (m_physical) sqlite3_exec(m_db, "ROLLBACK TO dpx_stmt; RELEASE dpx_stmt", nullptr, nullptr, nullptr);
        else endWrite("ROLLBACK");
        throw;
    }
    if (m_physical) execSimple("RELEASE dpx_stmt");
    else endWrite("COMMIT");
}

void SqliteEngine::createDatabase(const QString& name)
{
    const QString file = m_dataFolder + u'/' + name + QStringLiteral("_data.mdf");
    RefuseLogInUse(name, file);
    removeDbFiles(file);
    // A new file of its own identity: a log another file left under the name is never read into it.
    sqlite3* db = OpenFile(file, m_timeoutMs, true);
    PutFileIdentity(db, NewFileIdentity());
    sqlite3_close(db);
    DbResult r;
    runSql(QStringLiteral("insert into %1.dpx_databases (name, file, online) values (?, ?, 1)").arg(catalog()), r, 0, true,
           {Variant(name), Variant(RegistryPath(m_dataFolder, file))});
}

bool SqliteEngine::queryExists(const QString& sql, const QVector<Variant>& values)
{
    DbResult r;
    runSql(QStringLiteral("select exists (") + sql + u')', r, 1, false, values);
    return !r.rows.isEmpty() && r.rows.first().value(0).Type() == VarType::Integer &&
           r.rows.first().value(0).AsIntRaw() != 0;
}

SqliteEngine::Cached* SqliteEngine::prepared(const QString& text, bool marked)
{
    if (Cached* c = m_stmts.value(text)) return c;
    // As T-SQL and the server refuse it, before SQLite answers it with some row's value.
    RefuseByColumns(m_db, text);
    if (const QString type = SummedTextColumn(m_db, text); !type.isEmpty()) throw EOleException(tsql::SumOfTextError());
    tsql::RefuseEngineText(text);
    const QByteArray utf8 = WithTextOperands(m_db, KeepTextLiterals(m_db, WithIntWrites(m_db, WithWholeGroup(text)))).toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    ++m_prepares;
    if (sqlite3_prepare_v3(m_db, utf8.constData(), utf8.size(), SQLITE_PREPARE_PERSISTENT, &st, &tail) != SQLITE_OK)
        fail();
    if (!st) return nullptr;   // nothing but blanks
    auto* c = new Cached;
    c->stmt = st;
    c->readOnly = sqlite3_stmt_readonly(st) != 0;
    c->params = sqlite3_bind_parameter_count(st);
    c->longest = sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, -1);
    c->reader.Init(st);
    c->marked = marked;
    // Statements are kept by their text; the least recently used goes first. Texts given whole
    // (their values written in: a tool's or a test's, each run once mostly) and texts whose values
    // are bound each have their own room, so that a run of the former never pushes out the
    // statements the program runs again and again.
    int ofKind = 0;
    auto oldest = m_stmts.end();
    for (auto it = m_stmts.begin(); it != m_stmts.end(); ++it) {
        if (it.value()->marked != marked) continue;
        ++ofKind;
        if (oldest == m_stmts.end() || it.value()->lastUse < oldest.value()->lastUse) oldest = it;
    }
    if (ofKind >= kCachedStatements) {
        delete oldest.value();
        m_stmts.erase(oldest);
        // Only a statement for bound values is remembered elsewhere (ExecuteBound's).
        if (marked) ++m_stmtsGeneration;
    }
    m_stmts.insert(text, c);
    return c;
}

SqliteEngine::Cached* SqliteEngine::markedStatement(const QString& text) const
{
    Cached* const c = m_stmts.value(text);
    return c && c->marked ? c : nullptr;   // a text given whole may go without notice
}

void SqliteEngine::runSql(const QString& sql, DbResult& result, int maxRows, bool catalogOnly, const QVector<Variant>& values)
{
    if (values.isEmpty()) {
        runBound(sql, BoundStatement{sql, {}, {}}, result, maxRows, catalogOnly);
        return;
    }
    BoundStatement shape;
    if (!BoundStatementOf(sql, values, shape)) shape = BoundStatement{sql, {}, {}};   // runs as written
    runBound(sql, std::move(shape), result, maxRows, catalogOnly, &values);
}

void SqliteEngine::runBound(const QString& sql, BoundStatement shape, DbResult& result, int maxRows, bool catalogOnly,
                             const QVector<Variant>* bound)
{
    Cached* c = nullptr;
    if (!shape.values.isEmpty() && !m_refusedTexts.contains(shape.text)) {
        // A shape SQLite does not take as it stands runs as written, and is remembered so that
        // it is not tried again.
        try {
            c = prepared(shape.text, true);
        } catch (const EOleException&) {
            c = nullptr;
        }
        if (c && !StatementBinds(m_db, c->stmt, shape)) c = nullptr;
        if (!c) {
            if (m_refusedTexts.size() >= kCachedStatements) m_refusedTexts.clear();
            m_refusedTexts.insert(shape.text);
            ++m_stmtsGeneration;
        }
    }
    if (!c && bound) ++m_boundAsWritten;
    if (!c) shape = BoundStatement{bound ? BoundStatementText(sql, *bound) : sql, {}, {}};
    if (!c) c = prepared(shape.text);
    if (!c) return;
    runPrepared(c, shape, result, maxRows, catalogOnly);
}

bool SqliteEngine::runTaken(Cached* c, const BoundStatement& shape, DbResult& result, int maxRows)
{
    // StatementBinds, from what the statement's preparation read.
    if (c->params != shape.values.size()) return false;
    for (const BoundValue& v : shape.values)
        if (v.kind == BoundValue::Text && v.text.size() > c->longest) return false;
    runPrepared(c, shape, result, maxRows, false);
    return true;
}

void SqliteEngine::runPrepared(Cached* c, const BoundStatement& shape, DbResult& result, int maxRows, bool catalogOnly)
{
    c->lastUse = ++m_useCounter;
    sqlite3_stmt* st = c->stmt;
    // The values are bound when the statement itself runs (an update by the row's id binds them
    // to its own statements); they refer to the shape's texts, so the statement is reset
    // whichever way this ends, and its bindings are not read again before the next values
    // replace them (or Cached::bound has them cleared).
    struct Reset {
        sqlite3_stmt* st = nullptr;
        ~Reset()
        {
            if (st) sqlite3_reset(st);
        }
    } reset;
    // A text that is no number against a number column (no date against a datetime column) is
    // refused, as T-SQL's conversion fails, before anything runs.
    if (!c->texts) c->texts.emplace(m_db, shape.text);
    c->texts->Check(shape);
    // The catalogue steps of "Use" and the administration do not start the caller's transaction.
    if (!catalogOnly) ensurePhysicalTransaction();
    // A writing statement outside a transaction takes the write lock first, so that it waits
    // for another client's transaction instead of failing on a stale snapshot.
    const bool ownTrans = !c->readOnly && !m_physical && sqlite3_get_autocommit(m_db);
    if (ownTrans) beginWrite();
    const int ncol = sqlite3_column_count(st);
    if (ncol != c->reader.Columns().size()) c->reader.Init(st);   // recompiled after a schema change
    if (ncol > 0) {
        result.hasResultSet = true;
        result.rows.clear();
        result.values = TRowStore(ncol);
        if (maxRows > 0 && !result.intoStore)
            result.rows.reserve(std::min(maxRows, 1024));   // a page's rows, in one piece
        result.columns = c->reader.Columns();
    }
    if (!c->readOnly && ncol == 0 && !c->rowidLookedAt) {
        c->rowidLookedAt = true;
        c->byRowid = RowidUpdate::For(m_db, WithIntWrites(m_db, shape.text));   // as prepared (prepared())
    }
    const RowidUpdate::Outcome byRowid = c->byRowid ? c->byRowid->Run(shape, result.rowsAffected) : RowidUpdate::Outcome::AsWritten;
    int rc = byRowid == RowidUpdate::Outcome::Failed ? SQLITE_ERROR : SQLITE_DONE;
    if (byRowid == RowidUpdate::Outcome::AsWritten) {
        reset.st = st;
        if (!shape.values.isEmpty()) {
            c->bound = true;
            // StatementBinds found every value taken.
            if (!BindStatement(st, shape, TextBinding::Referenced)) rc = SQLITE_ERROR;
        } else if (c->bound) {
            sqlite3_clear_bindings(st);
            c->bound = false;
        }
        if (rc == SQLITE_DONE)
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                if (maxRows > 0 && result.RowCount() >= maxRows) break;
                c->reader.Read(st, result);
            }
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        const EngineFailure msg = errFailure(m_db);
        sqlite3_reset(st);
        if (ownTrans) endWrite("ROLLBACK");
        msg.Raise();
    }
    if (!c->readOnly && byRowid == RowidUpdate::Outcome::AsWritten) result.rowsAffected = sqlite3_changes64(m_db);
    if (reset.st) sqlite3_reset(st);
    reset.st = nullptr;
    if (ncol > 0) c->reader.Finish(result, 0);
    if (ownTrans) endWrite("COMMIT");
}

// ----- transactions and the current database -----

void SqliteEngine::CommitTransaction()
{
    settleCursor();
    if (!m_inTrans) throw EOleException(QStringLiteral("The COMMIT TRANSACTION request has no corresponding BEGIN TRANSACTION."));
    if (m_physical && execTxn("COMMIT") != SQLITE_OK) {
        const EngineFailure msg = errFailure(m_db);
        // A commit that cannot finish leaves nothing half done.
        endWrite("ROLLBACK");
        m_inTrans = m_physical = false;
        commitFailed(msg);
    }
    m_inTrans = m_physical = false;
    leaveQueue();
}

void SqliteEngine::RollbackTransaction()
{
    settleCursor();
    if (!m_inTrans) throw EOleException(QStringLiteral("The ROLLBACK TRANSACTION request has no corresponding BEGIN TRANSACTION."));
    if (m_physical) endWrite("ROLLBACK");
    m_inTrans = m_physical = false;
}

void SqliteEngine::UseDatabase(const QString& name)
{
    settleCursor();
    if (name.compare(m_current, Qt::CaseInsensitive) == 0) return;
    if (m_physical)
        throw EOleException(QStringLiteral("Cannot switch to database '%1' inside a transaction.").arg(name));
    if (isMaster(name)) {
        open(name, QString());
        return;
    }
    DbDatabaseInfo info;
    if (!lookup(name, info)) refuseNoSuchDatabase(name);
    if (!info.online) refuseOffline(info.name);
    open(info.name, info.file);
}

// ----- administration -----

bool SqliteEngine::lookup(const QString& name, DbDatabaseInfo& info)
{
    DbResult r;
    runSql(QStringLiteral("select name, file, online from %1.dpx_databases where name = ?").arg(catalog()), r, 1, true,
           {Variant(name)});
    if (r.rows.isEmpty()) return false;
    info.name = r.rows[0][0].AsStringRaw();
    info.file = RegistryFile(m_dataFolder, r.rows[0][1].AsStringRaw());
    info.online = r.rows[0][2].AsIntRaw() != 0;
    return true;
}

QList<DbDatabaseInfo> SqliteEngine::Databases()
{
    settleCursor();
    QList<DbDatabaseInfo> out;
    out.push_back({QLatin1String(kMaster), MasterFile(), true});
    DbResult r;
    runSql(QStringLiteral("select name, file, online from %1.dpx_databases order by name").arg(catalog()), r, 0, true);
    for (const DbRow& row : r.rows)
        out.push_back({row[0].AsStringRaw(), RegistryFile(m_dataFolder, row[1].AsStringRaw()), row[2].AsIntRaw() != 0});
    return out;
}

DbDatabaseInfo SqliteEngine::masterInfo() const
{
    return {QLatin1String(kMaster), MasterFile(), true};
}

void SqliteEngine::RestoreDatabase(const QString& name, const QString& backupFile, const QString& dataFile, bool replace)
{
    settleCursor();
    requireNoWork("RESTORE DATABASE");
    if (isMaster(name)) refuseMaster();
    checkDatabaseName(name);
    if (!QFileInfo(backupFile).isFile())
        throw EOleException(NoBackupFileText(QDir::toNativeSeparators(backupFile)));
    if (const QString longer = LongBackupPathText(backupFile, false); !longer.isEmpty()) throw EOleException(longer);
    if (!looksLikeDatabaseFile(backupFile))
        throw EOleException(NotABackupText(backupFile));
    DbDatabaseInfo info;
    const bool exists = lookup(name, info);
    // Restoring to new files (MOVE) makes a new database; it never overwrites an existing one.
    if (exists && !dataFile.isEmpty()) refuseExisting(info.name);
    if (exists) refuseRestoreInUse(info);
    const QString target = exists ? info.file
                                  : (dataFile.isEmpty() ? m_dataFolder + u'/' + name + QStringLiteral("_data.mdf") : dataFile);
    if (!exists) {
        if (QFileInfo::exists(target) && !replace)
            throw EOleException(QStringLiteral("数据库文件“%1”已经存在，还原不会覆盖它，数据未作改动。请换一个数据库名，"
                                               "或请系统管理员移走这个文件后再试。").arg(QDir::toNativeSeparators(target)));
        QDir().mkpath(QFileInfo(target).absolutePath());
        RefuseLogInUse(name, target);
        removeDbFiles(target);
    }
    // The backup's rows go into a work file made from the template; the target is replaced only
    // once that is complete, in one write transaction of the target: a failure or a killed
    // process leaves the old data.
    const QString work = target + QStringLiteral(".restore");
    const WriterHold hold(work, QStringLiteral(".restore"));
    if (hold.Busy())
        throw EOleException(QStringLiteral("另一个工作站正在还原帐套“%1”，这次还原已取消，帐套未作改动。请等那边的还原做完，"
                                           "再看是否还要还原。").arg(name));
    const bool intoCurrent = exists && info.name.compare(m_current, Qt::CaseInsensitive) == 0;
    if (intoCurrent) makeWritable("main");
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    try {
        BuildFromBackup(SchemaTemplateFile(), backupFile, work, m_timeoutMs);
        if (exists && BetweenRestoreLooks) BetweenRestoreLooks(info.name);
        if (exists) refuseRestoreInUse(info);   // nobody came in while the rows were read
        src = OpenFile(work, m_timeoutMs, false);
        // A set restored over keeps the identity its log is written for; a new one gets its own.
        const quint32 identity = exists ? FileIdentityOf(intoCurrent ? HeadOf(m_db, "main", 100).bytes : HeadOf(target, 100).bytes) : 0;
        if (PutFileIdentity(src, identity != 0 ? identity : NewFileIdentity()) != SQLITE_OK)
            throw EOleException(QStringLiteral("还原帐套没有完成：%1").arg(ClerkErrorText(errText(src))));
        if (exists && !intoCurrent) ClaimLog(info.name, target);
        dst = intoCurrent ? m_db : OpenFile(target, m_timeoutMs, true);
        copyDatabase(dst, src, m_timeoutMs, QStringLiteral("还原帐套"));
        // The copy commits on this client's connection without a statement: its log is synced here.
        if (dst == m_db) {
            m_logsToSync << QByteArrayLiteral("main");
            syncLogs();
        }
    } catch (...) {
        if (src) sqlite3_close(src);
        if (dst && dst != m_db) sqlite3_close(dst);
        removeDbFiles(work);
        if (!exists) removeDbFiles(target);
        throw;
    }
    sqlite3_close(src);
    removeDbFiles(work);
    if (dst != m_db) {
        sqlite3_exec(dst, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_close(dst);
    }
    // The backup may come from an older build.
    m_lengthsChecked.remove(exists ? info.file : target);
    if (intoCurrent) addLengthChecks(info.file);
    if (!exists) {
        DbResult r;
        runSql(QStringLiteral("insert into %1.dpx_databases (name, file, online) values (?, ?, 1)").arg(catalog()), r, 0, true,
               {Variant(name), Variant(RegistryPath(m_dataFolder, target))});
    } else if (!info.online) {
        setOnline(info, true);   // a restored database is online
    }
}

void SqliteEngine::backup(const DbDatabaseInfo& info, const QString& backupFile)
{
    const QString tmp = backupFile + UnfinishedBackupSuffix();
    const WriterHold hold(tmp, UnfinishedBackupSuffix());
    if (hold.Busy()) refuseBackupInProgress(backupFile);
    const bool fromCurrent = info.name.compare(m_current, Qt::CaseInsensitive) == 0;
    sqlite3* src = nullptr;
    sqlite3* dst = nullptr;
    try {
        src = fromCurrent ? m_db : openOwnLog(info.name, info.file, false);
        // The file is marked as a backup being written from its first write (the copy brings
        // the account set's header: the mark goes in again before the copy reaches the file).
        const bool started = StartUnfinishedBackup(tmp);
        dst = OpenFile(tmp, m_timeoutMs, !started);   // a file that could not be made: the engine's words
        if (!started) MarkBackupUnfinished(dst);
        copyDatabase(dst, src, m_timeoutMs, QStringLiteral("备份帐套"));
        MarkBackupUnfinished(dst);
        BackupStep(tmp);
        // A backup is one self-contained file.
        sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
        BackupStep(tmp);
        MarkBackupWhole(dst);
    } catch (...) {
        if (src && src != m_db) sqlite3_close(src);
        if (dst) sqlite3_close(dst);
        removeDbFiles(tmp);
        throw;
    }
    if (src != m_db) sqlite3_close(src);
    sqlite3_close(dst);
    placeBackupFile(tmp, backupFile);   // WITH INIT: the file holds this backup only
}

void SqliteEngine::setOnline(const DbDatabaseInfo& info, bool online)
{
    DbResult r;
    runSql(QStringLiteral("update %1.dpx_databases set online = ? where name = ?").arg(catalog()), r, 0, true,
           {Variant(qint64(online ? 1 : 0)), Variant(info.name)});
}

void SqliteEngine::drop(const DbDatabaseInfo& info)
{
    // The file under the name may be gone, or be another than the one the log's users opened:
    // their log is theirs all the same.
    if (LogInUse(info.file)) {
        if (QFileInfo::exists(info.file)) refuseInUse(info.name);
        RefuseLogInUse(info.name, info.file);
    }
    if (info.online && QFileInfo::exists(info.file)) {
        // Every client that has the database open holds a shared lock on its file; an exclusive
        // lock is granted only when no other client uses it.
        sqlite3* db = OpenFile(info.file, 0, false);
        const int rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        if (rc != SQLITE_OK) refuseInUse(info.name);
    }
    DbResult r;
    runSql(QStringLiteral("delete from %1.dpx_databases where name = ?").arg(catalog()), r, 0, true, {Variant(info.name)});
    removeDbFiles(info.file);
}

} // namespace sqlitedb
