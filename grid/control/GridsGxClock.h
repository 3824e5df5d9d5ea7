#pragma once
// The clock behind GridMessageTime (GridsGx.h), which tells a double click on a cell editor from
// two clicks. Tests set the time between two clicks instead of waiting for it.
#include <functional>

// Replaces the clock; an empty function gives back the monotonic clock.
void SetGridMessageClockForTesting(std::function<int()> clock);
