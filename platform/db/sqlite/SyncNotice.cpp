#include "SyncNotice.h"
#include "platform/rtl/MessageSink.h"
#include "platform/rtl/Program.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>

namespace sqlitedb {

QString RepairedSyncText(const QString& db, const QString& file)
{
    return QStringLiteral("数据库“%1”的数据文件“%2”所在的磁盘报告了一次写入失败（写入的数据没能同步到磁盘）。"
                          "本程序已把日志重新完整地并入数据文件，已保存的数据没有丢失。但磁盘可能有故障："
                          "请让系统管理员检查这个磁盘（剩余空间、连接线或网络、硬盘的健康状况和系统日志中的磁盘错误），"
                          "并尽快备份帐套。")
        .arg(db, QDir::toNativeSeparators(file));
}

void WriteProgramLog(const QString& line)
{
    static QMutex mutex;
    const QMutexLocker lock(&mutex);
    const QString folder = ProgramDir();
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder + QStringLiteral("/log"));
    QFile log(folder + QStringLiteral("/log/depotrix.log"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        log.write((QDateTime::currentDateTime().toString(Qt::ISODate) + u' ' + line + u'\n').toUtf8());
}

void TellOnce(const QString& key, const QString& text)
{
    static QMutex mutex;
    static QSet<QString> told;
    {
        const QMutexLocker lock(&mutex);
        if (told.contains(key))
            return;
        told.insert(key);
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [text] { MessageSink::Show(MsgKind::Warning, text); }, Qt::QueuedConnection);
    else
        MessageSink::Show(MsgKind::Warning, text);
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
