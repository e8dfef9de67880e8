// A fatal end of a program is a value: the code that reports the failure
// throws ProgramExit after printing its report, and each main() catches it
// once, so destructors still close the log and restore the terminal.
#pragma once

namespace console {

struct ProgramExit {
  int code;
};

}  // namespace console
