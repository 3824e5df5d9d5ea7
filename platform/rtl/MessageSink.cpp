/*
 * Routes user messages to one process-wide handler, or to a stderr printer when no handler is set.
 * Show copies the handler while holding the mutex and calls it after releasing the lock, so a
 * handler may itself call Set or Show without deadlocking.
 */
#include "MessageSink.h"
#include <QTextStream>
#include <mutex>

namespace {
std::mutex sinkMutex;

MessageSink::Handler& handler()
{
    static MessageSink::Handler h;
    return h;
}

bool defaultHandler(MsgKind kind, const QString& text, const QString& caption)
{
    // Indexed by int(kind), so the order must follow MsgKind's enumerators.
    static const char* const names[] = {"information", "warning", "error", "confirmation"};
    QTextStream err(stderr);
    err << names[int(kind)] << ": ";
    if (!caption.isEmpty())
        err << caption << ": ";
    err << text << Qt::endl;
    return true;
}
} // namespace

void MessageSink::Set(Handler h)
{
    std::lock_guard<std::mutex> lock(sinkMutex);
    handler() = std::move(h);
}

bool MessageSink::Show(MsgKind kind, const QString& text, const QString& caption)
{
    Handler h;
    {
        std::lock_guard<std::mutex> lock(sinkMutex);
        h = handler();
    }
    return h ? h(kind, text, caption) : defaultHandler(kind, text, caption);
}
