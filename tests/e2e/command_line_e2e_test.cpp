// The one command line of the six programs, run for real: GNU long options
// with --opt=value, abbreviations and "--", usage errors as one line naming
// --help with exit code 64, one --version and one Usage: form, the keyboard
// switches and the @FILE parameter files; and what the batch programs show
// in a directory without KALDORNS.INI and in a locale that is not UTF-8.
#include <gtest/gtest.h>

#include <locale.h>

#include <iostream>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

const char* const kAll[] = {"kaldorns", "kaldinst", "kaldunin", "kaldrset", "kaldcfg", "twverse"};
const char* const kBatch[] = {"kaldorns", "kaldinst", "kaldunin", "kaldrset"};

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

void RunCases(const std::vector<const char*>& programs, const std::vector<Case>& cases) {
  for (const char* program : programs) {
    for (const Case& c : cases) {
      e2e::TempDir work, dir;
      std::vector<std::string> args;
      std::string shown = program;
      for (const std::string& a : c.args) {
        args.push_back(Fill(a, program, dir.path()));
        shown += " " + a;
      }
      SCOPED_TRACE(shown);
      const e2e::Result r = e2e::Run(work.path(), program, args);
      EXPECT_EQ(r.code, c.code) << r.out << r.err;
      const std::string& where = c.stream == 'o' ? r.out : r.err;
      EXPECT_NE(where.find(Fill(c.text, program, dir.path())), std::string::npos) << "out:\n"
                                                                                  << r.out << "err:\n"
                                                                                  << r.err;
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
               {{"-x"}, 64, 'e', "unrecognized option '-x'"},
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
                     {{"-Kx"}, 64, 'e', "unrecognized option '-K'"},
                 });
  // kaldorns, kaldinst and kaldcfg take no operands, before "--" or after.
  RunCases({"kaldorns", "kaldinst", "kaldcfg"},
           {
               {{"extra"}, 64, 'e', "unexpected argument 'extra': {p} takes options only"},
               {{"--", "--dir={dir}"}, 64, 'e', "unexpected argument '--dir={dir}'"},
               {{"@params"}, 64, 'e', "unexpected argument '@params'"},
           });
}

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
                            {{"make", "{dir}/u", "-K"}, 64, 'e', "unrecognized option '-K'"},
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
    const e2e::Result r = e2e::Run(dir.path(), program, {});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.out.find("No KALDORNS.INI in " + dir.path()), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("kaldcfg"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("kaldorns.ini.example"), std::string::npos) << r.out;
    // Nothing is said about a file that is not there, nor about the root.
    EXPECT_EQ(r.out.find("PathToTW in KALDORNS.INI is empty"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("/TWCFIG.DAT"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("No KALDORNS.INI in " + dir.path()), std::string::npos) << r.err;
  }
}

// --- the terminal's character set ----------------------------------------------

bool LocaleInstalled(const char* name) {
  locale_t loc = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
  if (!loc) return false;
  freelocale(loc);
  return true;
}

bool HoldsUtf8Sequence(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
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
  const LocaleCase cases[] = {{"C.UTF-8", "\xC2\xBB"}, {"C", ">"}, {"POSIX", ">"}, {"en_US.ISO-8859-1", "\xBB"}};
  for (const LocaleCase& c : cases) {
    SCOPED_TRACE(c.locale);
    if (!LocaleInstalled(c.locale)) {
      std::cout << "[ SKIPPED  ] locale " << c.locale << " is not installed (make deps generates it)\n";
      continue;
    }
    for (const char* program : kBatch) {
      e2e::TempDir dir;
      const e2e::Result r = e2e::Run(dir.path(), program, {}, "", {{"LC_ALL", c.locale}});
      EXPECT_NE(r.out.find(std::string(c.chevron) + "  Error reading KALDORNS.INI"), std::string::npos)
          << program << r.out;
      EXPECT_NE(r.err.find("No KALDORNS.INI in " + dir.path()), std::string::npos) << program << r.err;
      if (std::string(c.locale) != "C.UTF-8") {
        EXPECT_FALSE(HoldsUtf8Sequence(r.out)) << program << r.out;
        EXPECT_FALSE(HoldsUtf8Sequence(r.err)) << program << r.err;
      }
      if (std::string(c.chevron) == ">")
        for (char ch : r.out + r.err) EXPECT_LT(static_cast<unsigned char>(ch), 0x80) << program;
    }
  }
}

}  // namespace
