/*
 * Appends time-stamped lines to log/depotrix.log under the program folder, and shows each keyed
 * warning at most once per process, queued onto the application's event loop when one exists. It
 * also joins one unique index's clashing groups into a single line. The log and the set of told
 * keys each have their own mutex.
 */
#include "EngineNotice.h"
#include "platform/rtl/MessageSink.h"
#include "platform/rtl/Program.h"
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSet>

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
        // The key is recorded before the warning is shown, so a warning that fails to appear is
        // not tried again.
        told.insert(key);
    }
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [text] { MessageSink::Show(MsgKind::Warning, text); }, Qt::QueuedConnection);
    else
        MessageSink::Show(MsgKind::Warning, text);
}

QString UniqueTextClashLine(const QString& table, const QString& index, const QStringList& columns, const QStringList& groups)
{
    return QStringLiteral("表 %1 的唯一索引 %2（%3）中：%4").arg(table, index, columns.join(u'、'), groups.join(u'；'));
}
