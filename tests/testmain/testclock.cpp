// The test programs' clock: ClockNow() in place of the system's (testclock.h).
#include "testmain/testclock.h"
#include <QDateTime>
#include <mutex>

namespace {

std::mutex clockMutex;
std::function<TDateTime()> clockSet;

} // namespace

void dpxtest::SetClock(std::function<TDateTime()> clock)
{
    std::lock_guard<std::mutex> lock(clockMutex);
    clockSet = std::move(clock);
}

TDateTime ClockNow()
{
    std::function<TDateTime()> f;
    {
        std::lock_guard<std::mutex> lock(clockMutex);
        f = clockSet;
    }
    return f ? f() : FromQDateTime(QDateTime::currentDateTime());
}
