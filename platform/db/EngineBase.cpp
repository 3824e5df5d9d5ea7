/*
 * Checks the administration statements (create, back up, go online or offline, drop) and a switch
 * of transaction, then hands each to the engine's own virtual operation, raising EOleException in
 * Chinese when a check fails. runStatement sends each translated statement by its kind, and each
 * public entry settles an open cursor first. Administration statements are refused once the
 * caller's transaction has started the engine's own (m_physical). BatchScope holds, for one batch,
 * the databases taken offline only to be restored next, so that going offline then only sends
 * other clients away. placeBackupFile renames a finished backup into place and syncs its folder.
 */
#include "EngineBase.h"
#include "sqlite/BackupRows.h"
#include "sqlite/Leftovers.h"
#include "platform/rtl/Exceptions.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Names are compared without regard to case, so "Acct" is the current database when m_current is
// "ACCT".
bool isCurrent(const DbDatabaseInfo& db, const QString& current)
{
    return db.name.compare(current, Qt::CaseInsensitive) == 0;
}

} // namespace

bool DbEngineBase::isMaster(const QString& name)
{
    return name.compare(QLatin1String("master"), Qt::CaseInsensitive) == 0;
}

void DbEngineBase::checkDatabaseName(const QString& name)
{
    // Separators, a colon, "." and ".." are refused so that a database name cannot be read as a
    // path.
    const bool path = name.contains(u'/') || name.contains(u'\\') || name.contains(u':') || name == QLatin1String(".")
                      || name == QLatin1String("..");
    bool control = false;
    // Any character below 0x20 (tab, newline, other control codes) refuses the name; once set,
    // control stays true for the rest of the loop.
    for (const QChar c : name) control = control || c.unicode() < 0x20;
    // Trimming first also refuses a name made only of spaces.
    if (name.trimmed().isEmpty() || path || control)
        throw EOleException(QStringLiteral("“%1”不能用作数据库名：数据库名不能为空，也不能含有 / \\ : 这样表示文件夹的符号或控制字符。"
                                           "这项操作没有完成，数据未作改动。请换一个数据库名再试。").arg(name));
}

void DbEngineBase::refuseNoSuchDatabase(const QString& name)
{
    throw EOleException(QStringLiteral("数据库“%1”不存在，这项操作没有完成，数据未作改动。请确认帐套数据库名无误；"
                                       "帐套已被删除时，请新建帐套或用它的备份还原。").arg(name));
}

void DbEngineBase::refuseOffline(const QString& name)
{
    throw EOleException(QStringLiteral("帐套数据库“%1”已脱机（例如另一台工作站正在还原它），现在不能使用，这项操作没有完成。"
                                       "请稍后再试；一直如此时，请系统管理员把它设为联机。").arg(name));
}

void DbEngineBase::refuseExisting(const QString& name)
{
    throw EOleException(QStringLiteral("数据库“%1”已经存在，不能再用这个名字建立帐套，数据未作改动。请换一个数据库名再试。").arg(name));
}

void DbEngineBase::refuseMaster()
{
    throw EOleException(QStringLiteral("“master”是数据库系统自己的数据库，不能用作帐套，也不能还原、脱机或删除，"
                                       "这项操作没有完成，数据未作改动。请换一个数据库名再试。"));
}

void DbEngineBase::refuseInUse(const QString& name)
{
    throw EOleException(QStringLiteral("帐套数据库“%1”正在使用中（有工作站登录着这个帐套），不能删除，数据未作改动。"
                                       "请让所有工作站退出这个帐套后再删除。").arg(name));
}

void DbEngineBase::refuseRestoreInUse(const DbDatabaseInfo& db)
{
    // The base othersOpen gives 0, so an engine that does not override it never refuses here.
    const int others = othersOpen(db);
    if (others == 0) return;
    throw EOleException(QStringLiteral("因为数据库正在使用，所以无法获得对帐套数据库“%1”的独占访问权：另有 %2 个程序（其他工作站）"
                                       "打开着这个帐套。还原会替换它们正在录入的票据所依据的数据，所以还原已取消，帐套未作改动。"
                                       "请让其他工作站保存或放弃正在录入的票据、退出这个帐套（关闭程序或登录别的帐套）后再还原。")
                            .arg(db.name).arg(others));
}

void DbEngineBase::refuseBackupFile(const QString& backupFile)
{
    throw EOleException(QStringLiteral("备份文件“%1”不能写入，备份没有完成。请确认备份文件夹可以写入、没有同名的文件夹，"
                                       "然后再备份一次。").arg(QDir::toNativeSeparators(backupFile)));
}

void DbEngineBase::refuseBackupInProgress(const QString& backupFile)
{
    throw EOleException(QStringLiteral("另一个工作站正在备份到文件“%1”，这次备份已取消。请等那边的备份做完，或换一个备份文件名再备份。")
                            .arg(QDir::toNativeSeparators(backupFile)));
}

void DbEngineBase::placeBackupFile(const QString& part, const QString& backupFile)
{
    // A folder of that name is refused before the rename is tried; on any failure the unfinished
    // part is removed and refuseBackupFile throws, so nothing below runs.
    if (QFileInfo(backupFile).isDir() || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(backupFile).constData()) != 0) {
        QFile::remove(part);
        refuseBackupFile(backupFile);
    }
    // The rename is a change to the folder, so the folder itself is opened and fsynced to keep the
    // new name on disk.
    const QByteArray folder = QFile::encodeName(QFileInfo(backupFile).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    // A failed open or fsync raises even though the backup file already carries its name.
    if (!synced)
        throw EOleException(QStringLiteral("备份文件“%1”已经写好，但它所在的文件夹未能存入磁盘，断电后这份备份可能丢失。"
                                           "请确认备份文件夹所在的磁盘正常，然后再备份一次。").arg(QDir::toNativeSeparators(backupFile)));
}

// Saves the list first so the destructor can put it back. For each SetOffline, later statements
// are searched for a Restore of the same name, ignoring case: in [SetOffline A, Use master,
// Restore a], "A" is added. A SetOffline with no later restore of that name is not added.
DbEngineBase::BatchScope::BatchScope(DbEngineBase& engine, const tsql::Batch& batch)
    : m_engine(engine), m_saved(engine.m_restoring)
{
    using tsql::StmtKind;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        if (batch[i].kind != StmtKind::SetOffline) continue;
        for (qsizetype j = i + 1; j < batch.size(); ++j)
            if (batch[j].kind == StmtKind::Restore && batch[j].name.compare(batch[i].name, Qt::CaseInsensitive) == 0) {
                m_engine.m_restoring << batch[i].name;
                break;
            }
    }
}

// Restores the list even when the batch throws, so names never carry over into the next batch.
DbEngineBase::BatchScope::~BatchScope() { m_engine.m_restoring = m_saved; }

void DbEngineBase::requireNoWork(const char* what) const
{
    // Only m_physical counts: a BeginTransaction with no statement run yet does not refuse.
    if (m_physical)
        throw EOleException(QStringLiteral("%1 statement not allowed within multi-statement transaction.")
                                .arg(QLatin1String(what)));
}

void DbEngineBase::BeginTransaction()
{
    settleCursor();
    // Transactions do not nest: a second BeginTransaction raises.
    if (m_inTrans) throw EOleException(QStringLiteral("Cannot start more transactions on this session."));
    m_inTrans = true;
    // The engine's own transaction starts only with the first statement, so m_physical stays false
    // until then.
    m_physical = false;
}

void DbEngineBase::runStatement(const tsql::Statement& s, DbResult& result, int maxRows)
{
    using tsql::StmtKind;
    switch (s.kind) {
    case StmtKind::Nothing:
        return;
    case StmtKind::Use:
        UseDatabase(s.name);
        return;
    case StmtKind::Sql:
        runSqlStatement(s, result, maxRows);
        return;
    case StmtKind::IfExists:
        // The body runs when existence differs from negate: IF EXISTS runs it when a row is found,
        // IF NOT EXISTS when none is. The body may itself be another IF.
        if (queryExists(s.condition) != s.negate) runStatement(*s.body, result, maxRows);
        return;
    case StmtKind::CreateDatabase: {
        // Checks in order: no transaction work, a usable name, not master, not already there; the
        // refusal names the database as the lookup stored it.
        requireNoWork("CREATE DATABASE");
        checkDatabaseName(s.name);
        DbDatabaseInfo info;
        if (isMaster(s.name)) refuseMaster();
        if (lookup(s.name, info)) refuseExisting(info.name);
        createDatabase(s.name);
        return;
    }
    case StmtKind::Restore:
        RestoreDatabase(s.name, s.path, s.dataFile, s.replace);
        return;
    case StmtKind::Backup:
        BackupDatabase(s.name, s.path);
        return;
    case StmtKind::SetOnline:
    case StmtKind::SetOffline:
        SetDatabaseOnline(s.name, s.kind == StmtKind::SetOnline);
        return;
    case StmtKind::DropDatabase:
        // Names are dropped one by one in order; a refusal stops the rest, and those dropped
        // before it stay dropped.
        for (const QString& n : s.names) DropDatabase(n);
        return;
    }
}

bool DbEngineBase::IndexExists(const QString& table, const QString& name)
{
    settleCursor();
    // Index names are per database on both engines: the table's name goes before the index's.
    return queryExists(QStringLiteral("select * from sqlite_master where type='index' and lower(name)=lower(?)"),
                       {Variant(table + u'$' + name)});
}

bool DbEngineBase::DatabaseExists(const QString& name)
{
    settleCursor();
    DbDatabaseInfo info;
    // master always exists, with no lookup.
    return isMaster(name) || lookup(name, info);
}

void DbEngineBase::BackupDatabase(const QString& name, const QString& backupFile)
{
    settleCursor();
    requireNoWork("BACKUP DATABASE");
    DbDatabaseInfo info;
    // A backup is the only operation that takes master, through masterInfo.
    if (isMaster(name)) info = masterInfo();
    else if (!lookup(name, info)) refuseNoSuchDatabase(name);
    if (!info.online) refuseOffline(info.name);
    const QFileInfo fi(backupFile);
    if (backupFile.isEmpty() || !fi.absoluteDir().exists() || fi.isDir())
        throw EOleException(QStringLiteral("备份文件“%1”所在的文件夹不存在（或这个名字是一个文件夹），备份没有完成。"
                                           "请确认备份文件夹存在、备份文件名无误，然后再备份一次。")
                                .arg(QDir::toNativeSeparators(backupFile)));
    // Each helper gives an empty text when the name is acceptable, otherwise the refusal to raise.
    if (const QString reserved = sqlitedb::ReservedBackupNameText(backupFile); !reserved.isEmpty()) throw EOleException(reserved);
    if (const QString longer = sqlitedb::LongBackupPathText(backupFile, true); !longer.isEmpty()) throw EOleException(longer);
    // While it is written the backup is a file of a longer name (and that file's journal): a
    // name the folder cannot take with those endings is refused as too long, before anything
    // is written.
    long most = ::pathconf(QFile::encodeName(fi.absolutePath()).constData(), _PC_NAME_MAX);
    // pathconf gives -1 when the limit is unknown; 255 bytes is then assumed.
    if (most <= 0) most = 255;
    qsizetype added = 0;
    for (const QString& side : sqlitedb::SideFileSuffixes()) added = std::max(added, side.size());
    // The name must leave room for the unfinished-backup suffix plus the longest side-file suffix:
    // with a 255-byte limit, a 5-byte suffix and an 8-byte side suffix, 242 bytes remain.
    const qsizetype allowed = qsizetype(most) - sqlitedb::UnfinishedBackupSuffix().size() - added;
    // The length is counted in the encoded bytes of the file name, not in characters.
    if (QFile::encodeName(fi.fileName()).size() > allowed)
        throw EOleException(QStringLiteral("备份文件名“%1”太长：这个文件夹里的备份文件名最多 %2 个字节（一个汉字占 3 个字节），"
                                           "备份没有完成，数据未作改动。请换一个短一些的文件名再备份一次。")
                                .arg(fi.fileName())
                                .arg(allowed));
    backup(info, backupFile);
}

void DbEngineBase::SetDatabaseOnline(const QString& name, bool online)
{
    settleCursor();
    requireNoWork("ALTER DATABASE");
    DbDatabaseInfo info;
    if (isMaster(name)) refuseMaster();
    if (!lookup(name, info)) refuseNoSuchDatabase(name);
    // The current database cannot go offline; the refusal takes T-SQL's English wording.
    if (!online && isCurrent(info, m_current))
        throw EOleException(QStringLiteral("ALTER DATABASE failed because a lock could not be placed on database '%1'. Try again later.").arg(info.name));
    // A database the batch restores next is not marked offline: only the other clients are sent
    // away, so a failed restore leaves it online.
    if (!online && m_restoring.contains(info.name, Qt::CaseInsensitive)) {
        disconnectOthers(info);
        return;
    }
    setOnline(info, online);
}

void DbEngineBase::DropDatabase(const QString& name)
{
    settleCursor();
    requireNoWork("DROP DATABASE");
    if (isMaster(name)) refuseMaster();
    DbDatabaseInfo info;
    if (!lookup(name, info)) refuseNoSuchDatabase(name);
    // The session's own current database counts as in use and is not dropped.
    if (isCurrent(info, m_current)) refuseInUse(info.name);
    drop(info);
}
