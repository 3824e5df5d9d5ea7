#include "SyncNotice.h"
#include "platform/db/EngineNotice.h"
#include <QDir>

namespace sqlitedb {

QString RepairedSyncText(const QString& db, const QString& file)
{
    return QStringLiteral("数据库“%1”的数据文件“%2”所在的磁盘报告了一次写入失败（写入的数据没能同步到磁盘）。"
                          "本程序已把日志重新完整地并入数据文件，已保存的数据没有丢失。但磁盘可能有故障："
                          "请让系统管理员检查这个磁盘（剩余空间、连接线或网络、硬盘的健康状况和系统日志中的磁盘错误），"
                          "并尽快备份帐套。")
        .arg(db, QDir::toNativeSeparators(file));
}

void TellRepairedSync(const QString& db, const QString& file)
{
    // The program's log, for the administrator: every time; the clerk: once, after the work
    // that met it.
    WriteProgramLog(QStringLiteral("数据库“%1”的数据文件“%2”同步到磁盘失败（fsync），日志已重新并入该文件。")
                        .arg(db, QDir::toNativeSeparators(file)));
    TellOnce(file, RepairedSyncText(db, file));
}

} // namespace sqlitedb
