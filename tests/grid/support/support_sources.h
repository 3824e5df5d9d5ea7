#pragma once
// What the grid support's tests set in place of the screen and the clock: support_sources.cpp
// gives WorkAreaForRectGx() and the pop-up list's TickCount() in place of the program's
// (platform/rtl/Replaceable.h), read from what is set here.
#include "grid/support/SizeGripGx.h"
#include <QtGlobal>
#include <functional>

namespace dpxtest {

// The work area the drop-downs are placed in; an empty function gives back the screen's.
void SetWorkArea(std::function<TRect(const TRect& screenRect)> area);
// The milliseconds of the pop-up list's incremental search; empty: a monotonic clock. Returns
// the clock it replaces.
std::function<qint64()> SetListboxClock(std::function<qint64()> clock);

} // namespace dpxtest
