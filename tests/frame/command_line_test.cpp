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
// "K" and "NOIDLE" when given, what was ignored "{...}", or "error: ...".
std::string Parsed(const std::vector<std::string>& args, bool switches = true) {
  const frame::ParsedLine line = frame::ParseArguments(args, kOptions, switches);
  if (!line.error.empty()) return "error: " + line.error;
  std::string text;
  for (const auto& [name, value] : line.options) text += "--" + name + "=" + value + " ";
  for (const std::string& operand : line.operands) text += "[" + operand + "] ";
  if (!line.switches.enhancedKeyboard) text += "K ";
  if (!line.switches.idleCall) text += "NOIDLE ";
  for (const std::string& what : line.ignored) text += "{" + what + "} ";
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
      {{"/X", "/tmp", "/K"}, "K {unknown switch '/X'} {unknown switch '/tmp'} "},  // DOS switches
      {{"-x", "a", "-Kx", "-NOIDLEX"},  // switches no option names are ignored, one by one
       "[a] {unknown switch '-x'} {unknown switch '-Kx'} {unknown switch '-NOIDLEX'} "},
      {{"-hx", "-nh"}, "--last=h {unknown switch '-hx'} "},  // a cluster with an unknown letter, whole
      {{"-x@par", "/Q@par", "@par"}, "[-x@par] [/Q@par] [@par] "},  // a parameter file's word
      {{"--dir", "-Z", "-n", "/Q"}, "--dir=-Z --last=/Q "},         // values, not switches
      {{"-"}, "[-] "},
      {{"--undo"}, "--undo= "},  // a value that may be left out
      {{"--undo", "3"}, "--undo=3 "},
      {{"--un", "2", "-K"}, "--undo=2 K "},
      {{"--undo=4", "5"}, "--undo=4 [5] "},
      {{"--undo", "x"}, "--undo=x "},  // any word is its value, to be checked
      {{"--undo", "/K"}, "--undo= K "},
      {{"--undo", "-K"}, "--undo= K "},
      {{"--", "--undo", "2"}, "[--undo] [2] "},
      {{"--bogus"}, "error: unrecognized option '--bogus'"},
      {{"--bogus=1"}, "error: unrecognized option '--bogus'"},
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

TEST(ParseArguments, WithoutKeyboardSwitchesASlashStartsAWord) {
  // twverse: "/" starts a path; "-K" is a switch no option names.
  EXPECT_EQ(Parsed({"-K"}, false), "{unknown switch '-K'} ");
  EXPECT_EQ(Parsed({"/K", "a", "/tmp/u"}, false), "[/K] [a] [/tmp/u] ");
  // A bad long option still ends the parse with its error.
  EXPECT_EQ(Parsed({"-Z", "--no-such"}, false), "error: unrecognized option '--no-such'");
}

TEST(IgnoreOperands, WarnsOfEachWordAProgramDoesNotTake) {
  frame::ParsedLine line = frame::ParseArguments({"node7", "@door.par", "@other", "x"}, kOptions, true);
  bool first = true;
  frame::IgnoreOperands(line, [&first](const std::string& w) {
    const bool take = first && w.find('@') != std::string::npos;
    first = first && !take;
    return take;
  });
  EXPECT_EQ(line.operands, std::vector<std::string>{"@door.par"});
  EXPECT_EQ(line.ignored, (std::vector<std::string>{"argument 'node7'", "argument '@other'", "argument 'x'"}));
  frame::IgnoreOperandsFrom(line, 0);
  EXPECT_TRUE(line.operands.empty());
  // In the command line's order.
  EXPECT_EQ(line.ignored.at(1), "argument '@door.par'");
  EXPECT_EQ(frame::IgnoredLine("kaldrset", line.ignored.at(1)), "kaldrset: warning: ignoring argument '@door.par'");
  EXPECT_EQ(frame::IgnoredLine("kaldrset", "argument 'a\x1B[2Jb'"), "kaldrset: warning: ignoring argument 'a?[2Jb'");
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
