// The command line of every program, on getopt_long: GNU long options
// ("--dir DIR", "--dir=DIR", a unique abbreviation such as "--di"), short
// ones ("-h"), "--" ending the options, and the operands in order. The
// keyboard switches K and NOIDLE, written after "-" or "/" in any letter
// case, are taken out first, wherever they stand before "--".
//
// A usage error (an unknown option, a missing value, a value given to an
// option that takes none, an operand a program does not take) is one line
// on standard error naming --help, and exit code 64.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/program_exit.h"
#include "console/runtime.h"

namespace frame {

// The exit code of a usage error (as in sysexits.h); 2 already means an
// I/O error on TWCORP.DAT.
inline constexpr int kUsageError = console::kExitUsage;

struct Option {
  const char* name;   // "dir" for --dir
  char shortName;     // 'h' for -h, or 0
  const char* value;  // "DIR" when the option takes a value, else nullptr;
                      // "[N]": a value that may be left out, given as
                      // "--undo=N" or as a next argument of digits only
};

struct ParsedLine {
  // The options given, in order: long name and value ("" for a flag).
  std::vector<std::pair<std::string, std::string>> options;
  std::vector<std::string> operands;
  console::Switches switches;
  std::string error;  // a usage error, without the program's name

  bool Has(std::string_view name) const;
  // The value of the last --name given, or nothing.
  std::optional<std::string> Value(std::string_view name) const;
};

// Parses args (without the program's name). With keyboardSwitches the
// switches K and NOIDLE are taken out and recorded; without, they are
// options like any other.
ParsedLine ParseArguments(const std::vector<std::string>& args, std::span<const Option> options, bool keyboardSwitches);

// The one wording of each kind of bad value, for every program's options
// (an option given as "--name" or "-n"):
//   "option '--dir' needs a value (DIR)"
//   "option '--last' wants a whole number from 1 up, not 'x'"
//   "option '--undo' wants a whole number from 1 to 999, not '0'"
//   "option '--colour' wants auto, always or never, not 'x'"
std::string NeedsValue(std::string_view option, std::string_view value);
std::string WantsWholeNumber(std::string_view option, std::uint64_t min, std::optional<std::uint64_t> max,
                             std::string_view given);
std::string WantsOneOf(std::string_view option, std::string_view choices, std::string_view given);

// "kaldrset: unrecognized option '--dri'; see 'kaldrset --help'"; the error
// may quote the command line: its control bytes are shown as "?".
std::string UsageErrorLine(std::string_view program, std::string_view error);

// The --version text: "kaldorns 2.0.0", then the copyright and the licence.
std::string VersionText(std::string_view program);

}  // namespace frame
