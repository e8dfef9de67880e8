// What the PC's timer, multitasker and keyboard switches stand in for on
// Linux: a microsecond steady clock, sched_yield, and the command-line
// switches that the programs still accept.
#pragma once

#include <cstdint>

namespace console {

// Milliseconds between two SteadyMicroseconds readings (0 when stop lies
// before start).
double ElapsedMilliseconds(std::int64_t startUs, std::int64_t stopUs);

// Gives the rest of the time slice back to the scheduler.
void YieldTimeSlice();
// YieldTimeSlice when the setting EnableTimeSlices is on; the long record
// loops call it for every record, so the test is inline.
inline void ReleaseTimeSlice(bool enableTimeSlices) {
  if (enableTimeSlices) YieldTimeSlice();
}

struct Switches {
  bool enhancedKeyboard = true;  // "K" turns it off
  bool idleCall = true;          // "NOIDLE" turns it off
};

// Every argument that begins with "-" or "/" is upper-cased without that
// character and compared with "K" and "NOIDLE"; anything else is ignored.
Switches ParseSwitches(int argc, char** argv);

}  // namespace console
