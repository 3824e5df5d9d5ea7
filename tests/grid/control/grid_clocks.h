#pragma once
// The clocks of the grid's tests: grid_clocks.cpp gives GridMessageTime() and the lookup grid's
// TickCount() in place of the program's (platform/rtl/Replaceable.h), read from the clocks set
// here, so that a test sets the time between two clicks or two keys instead of waiting for it.
#include <QtGlobal>
#include <functional>

namespace dpxtest {

// The time of a mouse message; an empty function gives back a monotonic clock.
void SetGridMessageClock(std::function<int()> clock);
// The milliseconds of the lookup grid's incremental search; empty: the system's time.
void SetLookupGridClock(std::function<qint64()> clock);

} // namespace dpxtest
