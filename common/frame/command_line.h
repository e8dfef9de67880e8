// The command line of every program, on getopt_long: GNU long options
// ("--dir DIR", "--dir=DIR", a unique abbreviation such as "--di"), short
// ones ("-h"), "--" ending the options, and the operands in order. The
// keyboard switches K and NOIDLE, written after "-" or "/" in any letter
// case, are taken out first, wherever they stand before "--".
//
// One rule for every program, as the DOS programs had: a switch no option
// names ("-Z", and for the batch programs "/Z") and a word a program does
// not take ("hello") are ignored, with one warning line each on standard
// error ("kaldrset: warning: ignoring argument 'hello'"), so that a stray
// word in a board's batch line never stops a night. A usage error (an
// unknown --long option, a known option without its value or with a value
// it takes none of, an ambiguous abbreviation) is one line on standard
// error naming --help, and exit code 64; the warnings are then not shown.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/program_exit.h"
#include "console/runtime.h"

namespace frame {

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
  // What was ignored, in order, each for one warning line:
  // "unknown switch '-Z'", "argument 'hello'".
  std::vector<std::string> ignored;
  // Where each operand and each ignored argument stood (an index of args),
  // so that the warnings keep the command line's order.
  std::vector<std::size_t> operandAt, ignoredAt;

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

// Ignores the operands `taken` refuses, each with a warning in line.ignored.
void IgnoreOperands(ParsedLine& line, const std::function<bool(const std::string&)>& taken);
// Ignores the operands after the first `keep`.
void IgnoreOperandsFrom(ParsedLine& line, std::size_t keep);
// "kaldrset: warning: ignoring argument 'hello'" for an entry of ignored.
std::string IgnoredLine(std::string_view program, std::string_view what);

// "kaldrset: unrecognized option '--dri'; see 'kaldrset --help'"; the error
// may quote the command line: its control bytes are shown as "?".
std::string UsageErrorLine(std::string_view program, std::string_view error);

// The --version text: "kaldorns 2.0.0", then the copyright and the licence.
std::string VersionText(std::string_view program);

}  // namespace frame
