// What a program must do when one file operation fails: the rule for each
// file and operation, as the programs document it.
#pragma once

#include <string>
#include <vector>

#include "fault/fault_harness.h"

namespace faulttest {

struct Expectation {
  enum Kind {
    kFatal,          // the two-line report, then exit with code
    kIgnored,        // exit 0, and every file as after a clean run (but the ones named)
    kAsWithoutFile,  // as a run where the file is missing (the settings file)
    kStopped,        // a line of its own (context), then exit with code
  };
  Kind kind = kIgnored;
  int code = 0;
  // Fatal: text the report's second line must hold (the file's name);
  // stopped: the line the run ends with.
  std::string context;
  // Ignored: files that may end up otherwise than after a clean run.
  std::vector<std::string> mayDiffer;
  // Ignored: the sector the clean run annexes may stay as it was, and the
  // rest of the day go otherwise; it is annexed exactly when its line is in
  // KALDORNS.UI.
  bool annexation = false;
};

// The rule for a failure of op in a run of program.
Expectation Expect(Program program, const Operation& op);

// Faults found by the sweep whose mend lies with another part of the
// system: the failure, and what goes wrong. The sweep passes over these
// cases (and says so) until the mend is in and the entry removed.
struct KnownFinding {
  Program program;
  OpKind kind;
  const char* file;  // base name
  int occurrence;    // the n-th such operation of the run (0: every one)
  bool shortOnly;    // only when the operation is cut short
  const char* what;
};
// The finding for operation n (from 1) of a clean run failing so, or nullptr.
const KnownFinding* FindKnown(Program program, const std::vector<Operation>& ops, std::size_t n, bool cutShort);

// The file a temporary file of an atomic write stands for ("X.new~ab12CD" -> "X").
std::string TargetOf(const std::string& path);

}  // namespace faulttest
