// The grid's clocks in the test program (grid_clocks.h).
#include "grid_clocks.h"
#include "grid/control/DBLookupGridGx.h"
#include "grid/control/GridsGx.h"
#include <QDateTime>
#include <QElapsedTimer>

namespace {

// Both are empty until a test sets them; while empty, the real clocks below answer.
std::function<int()> gridMessageClock;
std::function<qint64()> lookupGridClock;

} // namespace

void dpxtest::SetGridMessageClock(std::function<int()> clock) { gridMessageClock = std::move(clock); }
void dpxtest::SetLookupGridClock(std::function<qint64()> clock) { lookupGridClock = std::move(clock); }

int GridMessageTime()
{
    if (gridMessageClock) return gridMessageClock();
    static QElapsedTimer clock;
    if (!clock.isValid()) clock.start();
    // Only the low 30 bits of the elapsed milliseconds are kept, so the int stays positive; the +1
    // makes the first reading 1, not 0.
    return int(clock.elapsed() & 0x3FFFFFFF) + 1;
}

qint64 TDBLookupGridGx::TickCount()
{
    return lookupGridClock ? lookupGridClock() : QDateTime::currentMSecsSinceEpoch();
}
