#pragma once
// The clock of the test programs. A test program that sets it links testclock.cpp, whose
// ClockNow() takes the place of the system's (platform/rtl/Replaceable.h): Now(), Date() and
// Time() read the clock set here, the system's time when none is.
#include "platform/rtl/DateTime.h"
#include <functional>

namespace dpxtest {

// Replaces the clock; an empty function gives back the system's time.
void SetClock(std::function<TDateTime()> clock);

} // namespace dpxtest
