/*
 * Resolves the program folder. It uses an in-process override when one is set, otherwise the
 * running application's folder, and without a QCoreApplication the folder of /proc/self/exe. Every
 * result has its trailing slashes and backslashes stripped.
 */
#include "Program.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <mutex>

namespace {
std::mutex dirMutex;
QString& overrideDir()
{
    static QString dir;
    return dir;
}

QString withoutTrailingSeparator(QString dir)
{
    // The size() > 1 test keeps a lone root "/" intact.
    while (dir.size() > 1 && (dir.endsWith(QLatin1Char('/')) || dir.endsWith(QLatin1Char('\\'))))
        dir.chop(1);
    return dir;
}
} // namespace

QString ProgramDir()
{
    {
        std::lock_guard<std::mutex> lock(dirMutex);
        if (!overrideDir().isEmpty())
            return overrideDir();
    }
    if (QCoreApplication::instance())
        return withoutTrailingSeparator(QCoreApplication::applicationDirPath());
    return withoutTrailingSeparator(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath());
}

void SetProgramDir(const QString& dir)
{
    std::lock_guard<std::mutex> lock(dirMutex);
    overrideDir() = dir.isEmpty() ? QString() : withoutTrailingSeparator(QDir::cleanPath(dir));
}
