/*
 * Turns clock readings into milliseconds, yields the processor and reads two switches from the
 * command line; the three functions share no state.
 */
#include "console/runtime.h"

#include <sched.h>

#include <string>

#include "console/text.h"

namespace console {

double ElapsedMilliseconds(std::int64_t startUs, std::int64_t stopUs) {
  if (stopUs <= startUs) return 0.0;
  return static_cast<double>(stopUs - startUs) / 1000.0;
}

void YieldTimeSlice() { ::sched_yield(); }

Switches ParseSwitches(int argc, char** argv) {
  Switches switches;
  for (int i = 1; i < argc; ++i) {
    if (!argv[i]) continue;
    std::string a = argv[i];
    if (a.empty() || (a[0] != '-' && a[0] != '/')) continue;
    // Only one leading character goes, so "--k" becomes "-K" and matches nothing.
    std::string name = UpperText(a.substr(1));
    if (name == "K") switches.enhancedKeyboard = false;
    if (name == "NOIDLE") switches.idleCall = false;
  }
  return switches;
}

}  // namespace console
