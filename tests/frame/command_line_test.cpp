// The parser under every program's command line, case by case: what each
// argument becomes (an option with its value, an operand, a keyboard switch)
// and the one-line error of each kind of usage error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/command_line.h"

namespace {

constexpr frame::Option kOptions[] = {
    {"dir", 0, "DIR"},  {"dump", 0, nullptr},    {"help", 'h', nullptr},
    {"last", 'n', "N"}, {"version", 0, nullptr}, {"undo", 0, "[N]"},
};

// The parse as one text: options "--name=value", operands "[x]", switches
// "K" and "NOIDLE" when given, or "error: ...".
std::string Parsed(const std::vector<std::string>& args, bool switches = true) {
  const frame::ParsedLine line = frame::ParseArguments(args, kOptions, switches);
  if (!line.error.empty()) return "error: " + line.error;
  std::string text;
  for (const auto& [name, value] : line.options) text += "--" + name + "=" + value + " ";
  for (const std::string& operand : line.operands) text += "[" + operand + "] ";
  if (!line.switches.enhancedKeyboard) text += "K ";
  if (!line.switches.idleCall) text += "NOIDLE ";
  return text;
}

TEST(ParseArguments, EachArgumentBecomesWhatItSays) {
  struct Case {
    std::vector<std::string> args;
    const char* parsed;
  };
  const Case cases[] = {
      {{}, ""},
      {{"--dir", "a", "--dir=b"}, "--dir=a --dir=b "},
      {{"--dir="}, "--dir= "},
      {{"--di", "a"}, "--dir=a "},  // a unique abbreviation
      {{"-h", "--vers"}, "--help= --version= "},
      {{"-n5", "-n", "6", "--last=7"}, "--last=5 --last=6 --last=7 "},
      {{"x", "--help", "y"}, "--help= [x] [y] "},  // options after operands
      {{"--", "--help", "-K"}, "[--help] [-K] "},  // nothing after -- is an option
      {{"@params", "node7"}, "[@params] [node7] "},
      {{"-K", "/noidle", "-k", "/K"}, "K NOIDLE "},
      {{"--dir", "-K"}, "--dir=-K "},  // the value of --dir, not a switch
      {{"--di", "/NOIDLE"}, "--dir=/NOIDLE "},
      {{"-n", "-NOIDLE"}, "--last=-NOIDLE "},
      {{"/X", "/tmp"}, "[/X] [/tmp] "},  // other words after a slash are operands
      {{"-"}, "[-] "},
      {{"--undo"}, "--undo= "},  // a value that may be left out
      {{"--undo", "3"}, "--undo=3 "},
      {{"--un", "2", "-K"}, "--undo=2 K "},
      {{"--undo=4", "5"}, "--undo=4 [5] "},
      {{"--undo", "x"}, "--undo= [x] "},  // only digits are its value
      {{"--undo", "-K"}, "--undo= K "},
      {{"--", "--undo", "2"}, "[--undo] [2] "},
      {{"--bogus"}, "error: unrecognized option '--bogus'"},
      {{"--bogus=1"}, "error: unrecognized option '--bogus'"},
      {{"-x"}, "error: unrecognized option '-x'"},
      {{"-hx"}, "error: unrecognized option '-x'"},
      {{"--d", "a"}, "error: option '--d' is ambiguous; it may be '--dir' or '--dump'"},
      {{"--dir"}, "error: option '--dir' needs a value (DIR)"},
      {{"-n"}, "error: option '-n' needs a value (N)"},
      {{"--help=yes"}, "error: option '--help' takes no value"},
      {{"--hel=yes"}, "error: option '--help' takes no value"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    EXPECT_EQ(Parsed(c.args), c.parsed) << shown;
  }
}

TEST(ParseArguments, WithoutKeyboardSwitchesTheyAreOptionsLikeAnyOther) {
  EXPECT_EQ(Parsed({"-K"}, false), "error: unrecognized option '-K'");
  EXPECT_EQ(Parsed({"/K", "a"}, false), "[/K] [a] ");
}

TEST(ParseArguments, EachParseStartsAfresh) {
  // getopt keeps its place between calls; every parse must begin at the start.
  EXPECT_EQ(Parsed({"a", "--help"}), "--help= [a] ");
  EXPECT_EQ(Parsed({"--bogus", "b"}), "error: unrecognized option '--bogus'");
  EXPECT_EQ(Parsed({"--dir", "c"}), "--dir=c ");
}

TEST(CommandLineTexts, UsageErrorAndVersion) {
  EXPECT_EQ(frame::UsageErrorLine("kaldrset", "unrecognized option '--dri'"),
            "kaldrset: unrecognized option '--dri'; see 'kaldrset --help'");
  const std::string version = frame::VersionText("kaldunin");
  EXPECT_EQ(version.rfind("kaldunin 2.0.0\n", 0), 0u) << version;
  EXPECT_NE(version.find("\nLicense MIT: <https://opensource.org/licenses/MIT>.\n"), std::string::npos) << version;
  EXPECT_EQ(version.back(), '\n');
}

}  // namespace
