// The grid support's screen and clock in the test program (support_sources.h).
#include "support_sources.h"
#include "grid/support/PopupListboxGx.h"
#include <QElapsedTimer>

namespace {

// While empty, WorkAreaForRectGx falls back to DefaultWorkAreaForRect.
std::function<TRect(const TRect&)> workArea;
std::function<qint64()> listboxClock;

} // namespace

void dpxtest::SetWorkArea(std::function<TRect(const TRect& screenRect)> area) { workArea = std::move(area); }

std::function<qint64()> dpxtest::SetListboxClock(std::function<qint64()> clock)
{
    // The swap installs the new clock and leaves the previous one in the parameter, which is
    // returned so the caller can put it back.
    std::swap(listboxClock, clock);
    return clock;
}

TRect WorkAreaForRectGx(const TRect& screenRect)
{
    return workArea ? workArea(screenRect) : DefaultWorkAreaForRect(screenRect);
}

qint64 TPopupListboxGx::TickCount()
{
    if (listboxClock) return listboxClock();
    // Without a set clock, TickCount gives milliseconds since its first call.
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    return clock.elapsed();
}
