#pragma once
// The processor time of a server session's process (the server runs on this machine): a
// benchmark of server work adds it to its own, since the server's share of the work runs there.
#include <QFile>
#include <QList>
#include <unistd.h>

namespace sessioncpu {

// The session's processor time so far, in seconds (0 when it cannot be read): the scheduler's
// count of the time it ran, in nanoseconds (/proc/PID/schedstat), where the system keeps one;
// else its user and system time in clock ticks (/proc/PID/stat), whose step of 10 ms is a large
// part of a short statement's time.
inline double seconds(qint64 pid)
{
    if (pid <= 0)
        return 0;
    QFile sched(QStringLiteral("/proc/%1/schedstat").arg(pid));
    if (sched.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const qint64 ns = sched.readLine().split(' ').value(0).trimmed().toLongLong(&ok);
        if (ok)
            return double(ns) / 1e9;
    }
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // After the command name in parentheses: state is field 3, utime and stime fields 14 and 15.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The machine's load average over the last minute (/proc/loadavg), shown beside a figure.
inline double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readLine().split(' ').value(0).toDouble() : -1;
}

} // namespace sessioncpu
