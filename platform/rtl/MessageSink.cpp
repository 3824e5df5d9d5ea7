#include "MessageSink.h"
#include <QTextStream>
#include <mutex>
#include <vector>

namespace {
std::mutex sinkMutex;

struct HeldMessage {
    MsgKind kind;
    QString text, caption;
};
int holds = 0;                    // Hold calls not yet released
std::vector<HeldMessage> held;    // shown while held, in order

MessageSink::Handler& handler()
{
    static MessageSink::Handler h;
    return h;
}

bool defaultHandler(MsgKind kind, const QString& text, const QString& caption)
{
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
        if (holds > 0 && kind != MsgKind::Confirmation) {
            held.push_back({kind, text, caption});
            return true;
        }
        h = handler();
    }
    return h ? h(kind, text, caption) : defaultHandler(kind, text, caption);
}

void MessageSink::Hold()
{
    std::lock_guard<std::mutex> lock(sinkMutex);
    ++holds;
}

QStringList MessageSink::Release()
{
    std::vector<HeldMessage> out;
    {
        std::lock_guard<std::mutex> lock(sinkMutex);
        if (holds == 0 || --holds > 0)
            return {};
        out.swap(held);
    }
    QStringList texts;
    for (const HeldMessage& m : out) {
        Show(m.kind, m.text, m.caption);
        texts << m.text;
    }
    return texts;
}
