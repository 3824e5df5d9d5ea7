/*
 * Maps a database file to the text the dpx_databases registry keeps for it, and back. A file under
 * the program folder (the data folder's parent) is stored relative to the data folder; any other
 * file keeps its absolute path. RelativizeRegistry rewrites a registry's absolute rows in one
 * transaction.
 */
#include "RegistryPaths.h"
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <sqlite3.h>
#include <utility>

namespace sqlitedb {

QString RegistryPath(const QString& dataFolder, const QString& file)
{
    const QString data = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    const QString target = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    // Example: with dataFolder /app/data, /app/data/x.db gives "x.db", /app/other/y.db gives
    // "../other/y.db", and /srv/z.db stays absolute.
    const QString program = QFileInfo(data).absolutePath();
    // The root folder as program folder would make every path relative: kept absolute then.
    if (program == QDir::rootPath() || !target.startsWith(program + u'/'))
        return target;
    return QDir(data).relativeFilePath(target);
}

QString RegistryFile(const QString& dataFolder, const QString& stored)
{
    // An empty text stays empty rather than naming dataFolder itself.
    if (stored.isEmpty() || QDir::isAbsolutePath(stored))
        return stored;
    return QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath() + u'/' + stored);
}

void RelativizeRegistry(sqlite3* db, const QString& dataFolder)
{
    QList<std::pair<QString, QString>> moves;   // stored text -> relative text
    sqlite3_stmt* st = nullptr;
    // Where the table cannot be read, such as a missing table, nothing changes.
    if (sqlite3_prepare_v2(db, "select file from dpx_databases", -1, &st, nullptr) != SQLITE_OK)
        return;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString stored = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        if (!QDir::isAbsolutePath(stored))
            continue;
        const QString relative = RegistryPath(dataFolder, stored);
        if (relative != stored)
            moves.push_back({stored, relative});
    }
    sqlite3_finalize(st);
    // The rewrites are gathered first and applied after the select is finalized, so no row changes
    // during the scan.
    if (moves.isEmpty())
        return;
    if (sqlite3_prepare_v2(db, "update dpx_databases set file = ?1 where file = ?2", -1, &st, nullptr) != SQLITE_OK)
        return;
    // Once a step fails, the rest are skipped and the rollback leaves every path absolute, and
    // absolute paths still resolve.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    bool ok = true;
    for (const auto& [stored, relative] : moves) {
        const QByteArray to = relative.toUtf8();
        const QByteArray from = stored.toUtf8();
        sqlite3_bind_text(st, 1, to.constData(), int(to.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, from.constData(), int(from.size()), SQLITE_TRANSIENT);
        ok = ok && sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, ok ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace sqlitedb
