// A fatal end of a program is a value: the code that reports the failure
// throws ProgramExit after printing its report, and each main() catches it
// once, so destructors still close the log and restore the terminal. The
// codes are named in exit_codes.h.
#pragma once

#include "console/exit_codes.h"

namespace console {

struct ProgramExit {
  int code;
};

}  // namespace console
