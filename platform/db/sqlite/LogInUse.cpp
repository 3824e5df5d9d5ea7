/*
 * Tells whether the log beside a database file is still in use, by other programs through the
 * write queue or by this program's own connections, and raises the clerk's refusal where it is.
 */
#include "LogInUse.h"
#include "LogFiles.h"
#include "WriteQueue.h"
#include "platform/rtl/Exceptions.h"
#include <QDir>
#include <QFileInfo>

namespace sqlitedb {

bool LogInUse(const QString& file)
{
    if (WriteQueue::OtherProgramsOpen(file) > 0) return true;
    // This program's connections know the log by the full name SQLite made of the file's.
    const QFileInfo fi(file);
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    // Both names are tried: the absolute path as given, and the path through the folder's
    // canonical form. The second is skipped when the folder cannot be resolved and its canonical
    // path comes back empty.
    for (const QString& path : {fi.absoluteFilePath(), folder.isEmpty() ? QString() : folder + u'/' + fi.fileName()})
        if (!path.isEmpty() && LogOpenings((path + QStringLiteral("-wal")).toStdString()) > 0) return true;
    return false;
}

void RefuseLogInUse(const QString& name, const QString& file)
{
    // Returns quietly where no program holds the log.
    if (!LogInUse(file)) return;
    throw EOleException(QStringLiteral("帐套数据库“%1”的数据文件“%2”旁边的日志文件还有程序在使用：那个程序打开帐套以后，数据文件被移走、"
                                       "删除或换成了别的文件，它保存的更改还在这个日志里。这项操作没有完成，数据未作改动。"
                                       "请让所有工作站退出这个帐套（关闭程序）后再试。")
                            .arg(name, QDir::toNativeSeparators(file)));
}

} // namespace sqlitedb
