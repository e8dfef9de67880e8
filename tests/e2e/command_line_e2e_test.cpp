// The one command line of the six programs, run for real: GNU long options
// with --opt=value, abbreviations and "--", usage errors as one line naming
// --help with exit code 64, switches and words a program does not take
// ignored with a warning line each, one --version and one Usage: form, the
// keyboard switches and the @FILE parameter files; and what the batch
// programs show in a directory without KALDORNS.INI and in a locale that is
// not UTF-8.
#include <gtest/gtest.h>

#include <locale.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

// Runs the built programs as child processes and compares exit code, standard output and standard
// error with tables of cases. RunCases does this for the command-line tests: it fills the
// placeholders in, runs each case in new temporary directories and holds exit code 64 to a
// stricter form. The later tests call e2e::Run themselves, because they need a run without
// arguments or a chosen locale. Exit code 64 stands for a refused command line, 1 for a run that
// began and could not go on.
const char* const kAll[] = {"kaldorns", "kaldinst", "kaldunin", "kaldrset", "kaldcfg", "twverse"};
const char* const kBatch[] = {"kaldorns", "kaldinst", "kaldunin", "kaldrset"};

// Replaces every "{p}", then every "{dir}". The search starts again from the front after each
// replacement, so a value that contained its own placeholder would loop forever; program names and
// temporary paths must not hold one.
std::string Fill(std::string text, const std::string& program, const std::string& dir) {
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"{p}", program}, {"{dir}", dir}})
    for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  return text;
}

struct Case {
  std::vector<std::string> args;  // "{dir}": an empty directory, "{p}": the program
  int code;
  char stream;       // 'o' standard output, 'e' standard error
  const char* text;  // found there
};

// Every program runs every case. The expected text is looked for as a part of the chosen stream,
// so a case may give just the words that matter, and it goes through Fill as the arguments do.
void RunCases(const std::vector<const char*>& programs, const std::vector<Case>& cases) {
  for (const char* program : programs) {
    for (const Case& c : cases) {
      // The program runs in work, while "{dir}" names the other directory. A message with "{dir}"
      // in it therefore shows that the option was followed and not the current directory, and
      // relative names such as "-u" are made in work. Both are new for each case, so no case finds
      // files of an earlier one.
      e2e::TempDir work, dir;
      std::vector<std::string> args;
      std::string shown = program;
      for (const std::string& a : c.args) {
        args.push_back(Fill(a, program, dir.path()));
        shown += " " + a;
      }
      // The trace shows the arguments with their placeholders unfilled, as they stand in the
      // table.
      SCOPED_TRACE(shown);
      const e2e::Result r = e2e::Run(work.path(), program, args);
      EXPECT_EQ(r.code, c.code) << r.out << r.err;
      const std::string& where = c.stream == 'o' ? r.out : r.err;
      EXPECT_NE(where.find(Fill(c.text, program, dir.path())), std::string::npos) << "out:\n"
                                                                                  << r.out << "err:\n"
                                                                                  << r.err;
      // The first line feed must be the last byte. With empty output both sides of that comparison
      // are npos and it holds, so it is the search for the --help hint that demands a message.
      if (c.code == 64) {
        // One line, naming --help.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_NE(r.err.find("see '" + std::string(program) + " --help'"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
      }
    }
  }
}

TEST(CommandLine, EveryProgramTakesTheSameOptionsTheSameWay) {
  RunCases(std::vector<const char*>(std::begin(kAll), std::end(kAll)),
           {
               {{"--bogus"}, 64, 'e', "{p}: unrecognized option '--bogus'; see '{p} --help'\n"},
               {{"--help=yes"}, 64, 'e', "option '--help' takes no value"},
               {{"--version"},
                0,
                'o',
                "{p} 2.0.0\nCopyright (C) 2026 The Kaldorns for Linux developers.\n"
                "License MIT: <https://opensource.org/licenses/MIT>.\n"},
               {{"--help"}, 0, 'o', "Usage: {p} "},
               {{"-h"}, 0, 'o', "Usage: {p} "},
           });
}

TEST(CommandLine, TheFiveProgramsOfTheBoardShareDirAndTheKeyboardSwitches) {
  std::vector<const char*> five(std::begin(kBatch), std::end(kBatch));
  five.push_back("kaldcfg");
  RunCases(five, {
                     {{"--dir"}, 64, 'e', "option '--dir' needs a value (DIR)"},
                     {{"--dir="}, 64, 'e', "option '--dir' needs a value (DIR)"},
                     {{"--dir={dir}/none"}, 64, 'e', "{p}: cannot work in {dir}/none: No such file or directory"},
                     {{"--di", "{dir}/none"}, 64, 'e', "cannot work in {dir}/none"},
                     // A switch in the place of a value is the value.
                     {{"--dir", "-K"}, 64, 'e', "cannot work in -K"},
                     {{"--help", "-K", "/noidle", "-NOIDLE", "/k"}, 0, 'o', "Usage: {p} [OPTION]..."},
                     {{"--help", "-Kx"}, 0, 'e', "{p}: warning: ignoring unknown switch '-Kx'\n"},
                 });
  // kaldorns, kaldinst and kaldcfg take no operands, before "--" or after:
  // they are ignored.
  RunCases({"kaldorns", "kaldinst", "kaldcfg"},
           {
               {{"--help", "extra"}, 0, 'e', "{p}: warning: ignoring argument 'extra'\n"},
               {{"--help", "--", "--dir={dir}"}, 0, 'e', "{p}: warning: ignoring argument '--dir={dir}'\n"},
               {{"--help", "@params"}, 0, 'e', "{p}: warning: ignoring argument '@params'\n"},
           });
  // The engine's own usage errors are one line too, with no warning before.
  RunCases({"kaldorns"}, {
                             {{"hello", "--force"}, 64, 'e', "kaldorns: --force goes with --undo; see"},
                             {{"-Z", "--undo", "x"}, 64, 'e', "option '--undo' wants a whole number from 1 to 999, not 'x'"},
                         });
}

// The rule every program follows: a switch no option names (-Z, /Q) and a
// word it does not take are ignored with one warning line each on standard
// error, in the command line's order, and the run goes on as without them;
// an unknown --long option, or a known one given wrongly, is refused with
// 64 and one line naming --help. The same rows for all six programs, each
// after a command line that does its ordinary work.
TEST(CommandLine, OneRuleForEveryProgramIgnoresWhatItDoesNotTake) {
  struct Program {
    const char* name;
    std::vector<std::string> base;  // "{dir}": an empty directory
    int code;
    char stream;
    const char* text;  // what the base run shows
  };
  const Program programs[] = {
      {"kaldorns", {"--dir={dir}"}, 1, 'o', "No KALDORNS.INI in {dir}"},
      {"kaldinst", {"--dir={dir}"}, 1, 'o', "No KALDORNS.INI in {dir}"},
      {"kaldunin", {"--dir={dir}"}, 1, 'o', "No KALDORNS.INI in {dir}"},
      {"kaldrset", {"--dir={dir}"}, 1, 'o', "No KALDORNS.INI in {dir}"},
      {"kaldcfg", {"--dir={dir}"}, 1, 'e', "kaldcfg: standard input and output must be a terminal."},
      {"twverse", {"make", "{dir}/u", "--sectors=50"}, 0, 'o', "50 sectors (seed 1) in {dir}/u"},
  };
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> warned;  // the ignored arguments, in order ("" : refused with 64)
  };
  const Row rows[] = {
      {{"hello"}, {"'hello'"}},
      {{"-Z"}, {"'-Z'"}},
      {{"/Q"}, {"'/Q'"}},
      {{"noidle"}, {"'noidle'"}},  // a board's "kaldorns noidle"
      {{"-Z", "node7", "/Q", "-xy"}, {"'-Z'", "'node7'", "'/Q'", "'-xy'"}},
      {{"--no-such"}, {""}},
      {{"hello", "--no-such", "-Z"}, {""}},
      {{"--version=1"}, {""}},
  };
  for (const Program& p : programs) {
    for (const Row& row : rows) {
      e2e::TempDir work, dir;
      std::vector<std::string> args;
      std::string shown = p.name;
      for (const std::string& a : p.base) args.push_back(Fill(a, p.name, dir.path()));
      for (const std::string& a : row.args) {
        args.push_back(a);
        shown += " " + a;
      }
      SCOPED_TRACE(shown);
      const e2e::Result r = e2e::Run(work.path(), p.name, args);
      if (row.warned.front().empty()) {
        EXPECT_EQ(r.code, 64) << r.out << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line:\n" << r.err;
        EXPECT_NE(r.err.find("see '" + std::string(p.name) + " --help'"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        continue;
      }
      EXPECT_EQ(r.code, p.code) << r.out << r.err;
      const std::string& where = p.stream == 'o' ? r.out : r.err;
      EXPECT_NE(where.find(Fill(p.text, p.name, dir.path())), std::string::npos) << r.out << r.err;
      std::size_t at = 0;
      for (const std::string& w : row.warned) {
        const std::string line = std::string(p.name) + ": warning: ignoring ";
        at = r.err.find(line, at);
        ASSERT_NE(at, std::string::npos) << w << " not warned of, in order:\n" << r.err;
        const std::size_t end = r.err.find('\n', at);
        EXPECT_NE(r.err.substr(at, end - at).find(w), std::string::npos) << r.err;
        at = end;
      }
      EXPECT_EQ(r.err.find(std::string(p.name) + ": warning: ", at), std::string::npos) << "one line each:\n" << r.err;
    }
  }
}

// The same rule on a real board: each batch program warns once of what it
// does not take and then does its whole work, leaving the game files as the
// same run without it leaves them on a copy of the board; an unknown --long
// option changes nothing.
TEST(CommandLine, OnABoardWhatIsIgnoredLeavesTheRealWorkDone) {
  e2e::TempDir dir, twin;
  e2e::MakeUniverse(dir.path(), 300, 5);
  e2e::WriteSettings(dir.path(), {{"TurnsPerDay", "200"}});
  e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");
  const std::map<std::string, std::string> run = {{"KALDORNS_SEED", "3"}, {"KALDORNS_CLOCK", "1989-03-07 23:45:10.20"}};
  ASSERT_EQ(e2e::Run(dir.path(), "kaldinst", {}, "", run).code, 0);
  struct Step {
    const char* program;
    std::string ignored;  // "" : refused
    const char* done;     // on standard output when the work is done
  } steps[] = {
      {"kaldorns", "", ""},
      {"kaldorns", "-Z", "» Finished... "},
      {"kaldrset", "hello", "turns left have been reset to 200"},
      {"kaldrset", "/X", "turns left have been reset to 200"},
      {"kaldunin", "/Q", "has been removed from this universe"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.program) + " " + (s.ignored.empty() ? "--no-such" : s.ignored));
    if (s.ignored.empty()) {
      const auto before = e2e::Listing(dir.path());
      const e2e::Result r = e2e::Run(dir.path(), s.program, {"--no-such"}, "", run);
      EXPECT_EQ(r.code, 64) << r.out << r.err;
      EXPECT_EQ(r.err, std::string(s.program) + ": unrecognized option '--no-such'; see '" + s.program + " --help'\n");
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(e2e::Differences(before, e2e::Listing(dir.path())), "");
      continue;
    }
    e2e::CopyDir(dir.path(), twin.path());
    e2e::CopyDir(dir / "tw", twin / "tw");
    const auto game = e2e::Snapshot(dir / "tw");
    const e2e::Result r = e2e::Run(dir.path(), s.program, {s.ignored}, "", run);
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.err, std::string(s.program) + ": warning: ignoring " +
                         (s.ignored[0] == '-' || s.ignored[0] == '/' ? "unknown switch '" : "argument '") + s.ignored +
                         "'\n");
    EXPECT_NE(r.out.find(s.done), std::string::npos) << r.out;
    const e2e::Result without = e2e::Run(twin.path(), s.program, {}, "", run);
    EXPECT_EQ(without.code, 0) << without.out << without.err;
    EXPECT_TRUE(e2e::Snapshot(dir / "tw") == e2e::Snapshot(twin / "tw")) << "not the run without " << s.ignored;
    if (std::string(s.program) != "kaldrset") EXPECT_FALSE(e2e::Snapshot(dir / "tw") == game) << "no work done";
  }
  EXPECT_FALSE(e2e::FileExists(dir / "KALDORNS.UI")) << "the empire is uninstalled";
}

// Code 1 instead of 64 shows that the command line was accepted and the run itself stopped. Both
// ways of giving the value, "--dir=X" and "--dir X", must lead to the same directory.
TEST(CommandLine, TheBatchProgramsRunInDirWithTheSwitchesGiven) {
  // The switches change nothing a test can see: the run is the same run.
  RunCases(std::vector<const char*>(std::begin(kBatch), std::end(kBatch)),
           {
               {{"--dir={dir}"}, 1, 'o', "No KALDORNS.INI in {dir}"},
               {{"-K", "/NOIDLE", "--dir", "{dir}", "-noidle"}, 1, 'o', "No KALDORNS.INI in {dir}"},
           });
}

TEST(CommandLine, KalduninAndKaldrsetReadTheirParameterFile) {
  RunCases({"kaldunin", "kaldrset"},
           {
               {{"--dir", "{dir}", "@gone.par"}, 1, 'o', "Error opening parameter file: gone.par."},
               {{"--dir", "{dir}", "--", "-x@gone.par"}, 1, 'o', "Error opening parameter file: gone.par."},
               {{"node7", "--dir={dir}", "/K", "@gone.par"}, 1, 'o', "Error opening parameter file: gone.par."},
           });
}

// The values of the batch programs' own options, in the words twverse uses.
TEST(CommandLine, BadValuesOfTheBatchOptionsAreWordedAlike) {
  RunCases({"kaldorns"}, {
                             {{"--undo=x"}, 64, 'e', "kaldorns: option '--undo' wants a whole number from 1 to 999, not 'x'; see"},
                             {{"--undo=0"}, 64, 'e', "option '--undo' wants a whole number from 1 to 999, not '0'"},
                             {{"--report="}, 64, 'e', "kaldorns: option '--report' needs a value (FILE); see"},
                         });
  RunCases(std::vector<const char*>(std::begin(kBatch), std::end(kBatch)),
           {
               {{"--keep-undo=x"}, 64, 'e', "{p}: option '--keep-undo' wants a whole number from 0 to 999, not 'x'; see"},
           });
}

TEST(CommandLine, TwverseCommandsTakeTheirOptionsTheSameWay) {
  RunCases({"twverse"}, {
                            {{"make", "{dir}/u", "--sectors"}, 64, 'e', "option '--sectors' needs a value (N)"},
                            {{"make", "{dir}/u", "--sectors=50", "--seed=3"}, 0, 'o', "50 sectors (seed 3) in {dir}/u"},
                            {{"make", "--sect", "50", "--", "-u"}, 0, 'o', "50 sectors (seed 1) in -u"},
                            {{"make", "{dir}/u", "--force=yes"}, 64, 'e', "option '--force' takes no value"},
                            {{"make", "{dir}/u", "-K"}, 0, 'e', "twverse: warning: ignoring unknown switch '-K'\n"},
                            {{"dump", "{dir}", "sector", "1", "--all"}, 64, 'e', "unrecognized option '--all'"},
                            {{"log", "--night"}, 64, 'e', "option '--night' needs a value (N)"},
                            {{"log", "--dir={dir}", "--last=2", "--night=1"}, 64, 'e', "do not go together"},
                            {{"empire", "--dri={dir}"}, 64, 'e', "unrecognized option '--dri'"},
                            // One wording for each kind of bad value, in every program.
                            {{"log", "--dir="}, 64, 'e', "twverse: option '--dir' needs a value (DIR); see"},
                            {{"empire", "--dir="}, 64, 'e', "twverse: option '--dir' needs a value (DIR); see"},
                            {{"log", "--last", "x"}, 64, 'e', "option '--last' wants a whole number from 1 up, not 'x'"},
                            {{"journal", "--last", "x"}, 64, 'e', "option '--last' wants a whole number from 0 up, not 'x'"},
                            {{"make", "{dir}/u", "--seed", "x"}, 64, 'e',
                             "option '--seed' wants a whole number from 0 to 18446744073709551615, not 'x'"},
                            {{"log", "--colour", "x"}, 64, 'e', "option '--colour' wants auto, always or never, not 'x'"},
                            {{"frobnicate"}, 64, 'e', "unknown command 'frobnicate'"},
                        });
}

// --- a directory without KALDORNS.INI ------------------------------------------

TEST(MissingSettings, TheBatchProgramsSayWhereTheyLookedAndHowToMakeOne) {
  for (const char* program : kBatch) {
    SCOPED_TRACE(program);
    e2e::TempDir dir;
    // No --dir is given, so the directory named in the message must be the current one.
    const e2e::Result r = e2e::Run(dir.path(), program, {});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("No KALDORNS.INI in " + dir.path()), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("kaldcfg"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("kaldorns.ini.example"), std::string::npos) << r.out;
    // Nothing is said about a file that is not there, nor about the root.
    EXPECT_EQ(r.out.find("PathToTW in KALDORNS.INI is empty"), std::string::npos) << r.out;
    // This also matches the end of a longer path, so no path to that file may appear in the output
    // at all.
    EXPECT_EQ(r.out.find("/TWCFIG.DAT"), std::string::npos) << r.out;
    // The message is expected on standard error as well as on standard output.
    EXPECT_NE(r.err.find("No KALDORNS.INI in " + dir.path()), std::string::npos) << r.err;
  }
}

// What the guide's troubleshooting says of the two path errors: a missing
// directory on the way is "[2] File not found", a file where a directory
// should be "[3] Path not found"; both end with 1.
TEST(MissingSettings, AGamePathThatLeadsNowhereIsTwoOrThree) {
  const struct {
    const char* path;  // under the test's directory
    const char* report;
  } cases[] = {{"/nodir/tw", "**ERROR** [2] - File not found."}, {"/KALDORNS.INI/tw", "**ERROR** [3] - Path not found."}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    e2e::TempDir dir;
    e2e::WriteFile(dir / "KALDORNS.INI", "[GLOBAL]\r\nPathToTW=" + dir.path() + c.path + "\r\n");
    const e2e::Result r = e2e::Run(dir.path(), "kaldrset", {});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find(c.report), std::string::npos) << r.out;
  }
}

// --- the terminal's character set ----------------------------------------------

bool LocaleInstalled(const char* name) {
  // newlocale returns null for a locale the system does not have. Unlike setlocale it leaves the
  // locale of the test process alone; the object it makes must be freed.
  locale_t loc = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
  if (!loc) return false;
  freelocale(loc);
  return true;
}

bool HoldsUtf8Sequence(const std::string& text) {
  // Looks for a lead byte, 0xC2 to 0xF4, followed by a continuation byte, 0x80 to 0xBF: C2 BB is
  // found, a BB alone is not. Writing the bound as i + 1 keeps empty text from underflowing.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    // Where char is signed, 0xC2 would be negative and the range test would never hold.
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0xC2 && c <= 0xF4 && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) return true;
  }
  return false;
}

TEST(ScreenCharacterSet, TheBatchProgramsWriteTheLocalesCharacters) {
  struct LocaleCase {
    const char* locale;
    const char* chevron;  // how "\xAF" shows
  };
  // One screen byte has three outward forms: two bytes in UTF-8, one byte in ISO-8859-1, and a
  // plain ">" where the locale has only ASCII.
  const LocaleCase cases[] = {{"C.UTF-8", "\xC2\xBB"}, {"C", ">"}, {"POSIX", ">"}, {"en_US.ISO-8859-1", "\xBB"}};
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.locale);
    if (!LocaleInstalled(c.locale)) {
      std::cout << "[ SKIPPED  ] locale " << c.locale << " is not installed (make deps generates it)\n";
      // Only this locale is passed over; GTEST_SKIP would leave the whole test and the locales
      // after it.
      continue;
    }
    for (const char* program : kBatch) {
      e2e::TempDir dir;
      // LC_ALL outranks LANG and the other LC_ variables, so the locale of whoever runs the tests
      // has no effect.
      const e2e::Result r = e2e::Run(dir.path(), program, {}, "", {{"LC_ALL", c.locale}});
      EXPECT_NE(r.out.find(std::string(c.chevron) + "  Error reading KALDORNS.INI"), std::string::npos)
          << program << r.out;
      EXPECT_NE(r.err.find("No KALDORNS.INI in " + dir.path()), std::string::npos) << program << r.err;
      if (std::string(c.locale) != "C.UTF-8") {
        EXPECT_FALSE(HoldsUtf8Sequence(r.out)) << program << r.out;
        EXPECT_FALSE(HoldsUtf8Sequence(r.err)) << program << r.err;
      }
      // The ">" marks the ASCII locales, where no byte of either stream may reach 0x80. The
      // ISO-8859-1 case is left out, since its chevron is 0xBB.
      if (std::string(c.chevron) == ">")
        for (char ch : r.out + r.err) EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << program;
    }
  }
}

}  // namespace
