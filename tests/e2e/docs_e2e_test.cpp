// The sysop's documents and package: every program's --help names --dir,
// the manual pages format without warnings, kaldorns.ini(5) is what the
// generator makes from the key table, and the Debian package installs,
// runs and goes away again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <iostream>

#include <string>
#include <vector>

#include "config/settings.h"
#include "console/exit_codes.h"
#include "support/e2e.h"

namespace {

const std::string kSource = KALDORNS_SOURCE_DIR;
const std::string kBuild = std::string(KALDORNS_BIN_DIR) + "/..";

e2e::Result Shell(const std::string& dir, const std::string& command) {
  return e2e::Run(dir, "/bin/sh", {"-c", command});
}

bool Have(const std::string& tool) { return Shell("/", "command -v " + tool + " >/dev/null 2>&1").code == 0; }

const char* const kPrograms[] = {"kaldorns", "kaldinst", "kaldunin", "kaldrset", "kaldcfg", "twverse"};

TEST(Docs, EveryProgramsHelpNamesDir) {
  e2e::TempDir dir;
  for (const char* program : kPrograms) {
    if (!e2e::FileExists(e2e::BinPath(program))) {
      ADD_FAILURE() << program << " was not built";
      continue;
    }
    e2e::Result r = e2e::Run(dir.path(), program, {"--help"});
    EXPECT_EQ(r.code, 0) << program << "\n" << r.err;
    EXPECT_NE(r.out.find("--dir DIR"), std::string::npos) << program << " --help:\n" << r.out;
  }
}

// Each long option that a program's --help names is described in its
// manual page (where options are written "\-\-name").
TEST(Docs, EveryOptionOfTheHelpIsInTheManualPage) {
  e2e::TempDir dir;
  for (const char* program : kPrograms) {
    const std::string help = e2e::Run(dir.path(), program, {"--help"}).out;
    const std::string page = e2e::ReadFile(kSource + "/docs/man/" + program + ".1");
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
      std::size_t end = at + 2;
      while (end < help.size() && (std::islower(static_cast<unsigned char>(help[end])) || help[end] == '-')) ++end;
      if (end == at + 2) continue;
      std::string escaped;
      for (char c : help.substr(at, end - at)) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
      EXPECT_NE(page.find(escaped), std::string::npos) << program << ": " << help.substr(at, end - at);
    }
  }
}

TEST(Docs, EveryProgramHasItsManualPage) {
  for (const char* program : kPrograms)
    EXPECT_TRUE(e2e::FileExists(kSource + "/docs/man/" + program + ".1")) << program;
  EXPECT_TRUE(e2e::FileExists(kSource + "/docs/man/kaldorns.ini.5"));
  EXPECT_TRUE(e2e::FileExists(kSource + "/docs/sysop-guide.md"));
}

// Each page's SEE ALSO names every other page, so a sysop who finds one
// finds them all; twverse --help names every exit status of twverse(1),
// which lists them in ascending order.
TEST(Docs, ManualPagesNameEachOtherAndTwverseItsExitCodes) {
  const std::vector<std::string> pages = {"kaldorns.1", "kaldinst.1", "kaldunin.1", "kaldrset.1",
                                          "kaldcfg.1",  "twverse.1",  "kaldorns.ini.5"};
  for (const std::string& page : pages) {
    const std::string text = e2e::ReadFile(kSource + "/docs/man/" + page);
    const std::size_t seeAlso = text.find(".SH SEE ALSO\n");
    ASSERT_NE(seeAlso, std::string::npos) << page;
    const std::string list = text.substr(seeAlso);
    for (const std::string& other : pages) {
      if (other == page) continue;
      const std::string name = other.substr(0, other.rfind('.'));
      const std::string reference = ".BR " + name + " (" + other.substr(other.rfind('.') + 1) + ")";
      EXPECT_NE(list.find(reference), std::string::npos) << page << " does not name " << other;
    }
  }
  const std::string page = e2e::ReadFile(kSource + "/docs/man/twverse.1");
  const std::size_t from = page.find(".SH EXIT STATUS\n");
  ASSERT_NE(from, std::string::npos);
  const std::string status = page.substr(from, page.find("\n.SH ", from + 1) - from);
  e2e::TempDir dir;
  const std::string help = e2e::Run(dir.path(), "twverse", {"--help"}).out;
  const std::string summary = help.substr(help.find("Exit codes:"));
  int previous = -1;
  for (std::size_t at = status.find(".TP\n.B "); at != std::string::npos; at = status.find(".TP\n.B ", at + 1)) {
    const int code = std::atoi(status.c_str() + at + 7);
    EXPECT_GT(code, previous) << "twverse(1) lists exit status " << code << " after " << previous;
    previous = code;
    EXPECT_NE(summary.find(" " + std::to_string(code) + " "), std::string::npos)
        << "twverse --help does not name exit code " << code << "\n" << summary;
  }
  EXPECT_GE(previous, 75);
}

TEST(Docs, ManualPagesFormatWithoutWarnings) {
  if (!Have("groff")) GTEST_SKIP() << "groff is not installed";
  for (const char* page :
       {"kaldorns.1", "kaldinst.1", "kaldunin.1", "kaldrset.1", "kaldcfg.1", "twverse.1", "kaldorns.ini.5"}) {
    const std::string path = kSource + "/docs/man/" + page;
    e2e::Result r = Shell("/", "groff -man -ww -z '" + path + "' 2>&1");
    EXPECT_EQ(r.code, 0) << page;
    EXPECT_EQ(r.out, "") << page;
  }
}

TEST(Docs, TheSettingsPageIsWhatTheKeyTableMakes) {
  const std::string checkedIn = e2e::ReadFile(kSource + "/docs/man/kaldorns.ini.5");
  e2e::Result r = e2e::Run("/", e2e::BinPath("mangen"), {});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out == checkedIn)
      << "docs/man/kaldorns.ini.5 differs from the key table; run: cmake --build BUILD --target man-pages";
  // Every key, with its editor default and built-in value.
  for (const config::KeyInfo& k : config::Keys()) {
    std::string key = ".B " + std::string(k.key) + "\n";
    std::size_t at = r.out.find(key);
    ASSERT_NE(at, std::string::npos) << k.key;
    std::size_t end = r.out.find(".TP", at);
    std::string entry = r.out.substr(at, end - at);
    EXPECT_NE(entry.find("Editor default: "), std::string::npos) << entry;
    EXPECT_NE(entry.find("built\\-in: "), std::string::npos) << entry;
    if (k.type == config::KeyType::kInt32 || k.type == config::KeyType::kUint8 || k.type == config::KeyType::kUint16) {
      EXPECT_NE(entry.find(std::to_string(k.min) + " to " + std::to_string(k.max)), std::string::npos) << entry;
    }
  }
}

TEST(Docs, TheGuidesExitCodesAreWhatTheTableMakes) {
  const std::string guide = e2e::ReadFile(kSource + "/docs/sysop-guide.md");
  e2e::Result r = e2e::Run("/", e2e::BinPath("mangen"), {"--exit-codes"});
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_FALSE(r.out.empty());
  EXPECT_NE(guide.find("## Exit codes\n"), std::string::npos);
  EXPECT_NE(guide.find("\n" + r.out + "\n"), std::string::npos)
      << "the guide's table of exit codes differs from the exit-code table; run: cmake --build BUILD --target "
         "man-pages";
}

// Each program's EXIT STATUS section is what mangen makes of the exit-code
// table: an entry for every code the table gives the program, none for a
// code it does not.
TEST(Docs, TheManualPagesExitStatusIsWhatTheTableMakes) {
  for (const console::ProgramInfo& program : console::Programs()) {
    const std::string name(program.name);
    const std::string page = e2e::ReadFile(kSource + "/docs/man/" + name + ".1");
    const std::size_t from = page.find(".SH EXIT STATUS\n");
    ASSERT_NE(from, std::string::npos) << name;
    const std::string section = page.substr(from, page.find("\n.SH ", from) + 1 - from);
    e2e::Result r = e2e::Run("/", e2e::BinPath("mangen"), {"--exit-status", name});
    ASSERT_EQ(r.code, 0) << name << ": " << r.err;
    EXPECT_TRUE(r.out == section) << name << "(1)'s EXIT STATUS differs from the exit-code table; run: cmake --build "
                                  << "BUILD --target man-pages\n" << r.out;
    for (const console::ExitCodeInfo& e : console::ExitCodes()) {
      const std::string first(e.codes.substr(0, e.codes.find(',')));
      const bool listed = section.find("\n.B " + first + "\n") != std::string::npos ||
                          section.find("\n.BR " + first + " ") != std::string::npos ||
                          section.find(" \", \" " + first + "\n") != std::string::npos ||
                          section.find(" \", \" " + first + " ") != std::string::npos;
      EXPECT_EQ(listed, (e.programs & program.bit) != 0) << name << ", exit code " << e.codes;
    }
  }
}

// The package as a distribution builds it: dpkg-buildpackage from a copy of
// the source tree (without the tests, which this run already is), lintian
// --pedantic with no error and no warning, then dpkg -i and -r in a scratch
// root with a database of its own, so the machine running the test is left
// alone. A sanitizer build leaves it to the normal one.
TEST(Packaging, TheDebianPackageBuildsPassesLintianInstallsAndIsRemoved) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the normal build checks the package";
#endif
  if (const char* inside = std::getenv("KALDORNS_IN_PACKAGE_BUILD"); inside && *inside)
    GTEST_SKIP() << "running inside a package build";
  for (const char* tool : {"dpkg-buildpackage", "dh", "lintian", "dpkg-deb", "dpkg"})
    if (!Have(tool)) GTEST_SKIP() << tool << " is not installed (make deps installs it)";
  e2e::TempDir work;
  // The tree as it would be checked out: git's files when there is a git
  // checkout, else the source directory without its build directories.
  e2e::Result copy =
      Shell(work.path(), "mkdir src && cd '" + kSource +
                             "' && "
                             "if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then "
                             "  git ls-files -co --exclude-standard | while IFS= read -r f; do [ -e \"$f\" ] && printf "
                             "'%s\\n' \"$f\"; done"
                             "  | tar -cf - -T - ; "
                             "else tar --exclude='./build*' --exclude=./demo --exclude=./.git -cf - . ; fi"
                             " | tar -xf - -C '" +
                             work.path() + "/src' 2>&1");
  ASSERT_EQ(copy.code, 0) << copy.out;
  // The copy as a checkout of its own, to see what the build leaves in it.
  const bool git = Have("git") && Shell(work.path() + "/src",
                                        "git init -q && git add -A && git -c user.name=test "
                                        "-c user.email=test@example.org commit -qm tree 2>&1")
                                          .code == 0;
  e2e::Result build =
      Shell(work.path() + "/src",
            "DEB_BUILD_OPTIONS=\"nocheck noautodbgsym parallel=$(nproc)\" dpkg-buildpackage -us -uc -b -Pnocheck 2>&1");
  ASSERT_EQ(build.code, 0) << build.out.substr(build.out.size() > 6000 ? build.out.size() - 6000 : 0);
  if (git) {
    e2e::Result status = Shell(work.path() + "/src", "git status --porcelain --untracked-files=all 2>&1");
    EXPECT_EQ(status.out, "") << "the package build leaves files that .gitignore does not name";
  }
  e2e::Result found = Shell(work.path(), "ls kaldorns_*.deb");
  ASSERT_EQ(found.code, 0) << found.out;
  const std::string deb = work.path() + "/" + found.out.substr(0, found.out.find('\n'));

  e2e::Result lintian = Shell(work.path(), "lintian --pedantic --info --display-info '" + deb + "' 2>&1");
  for (const std::string& line : {std::string("\nE: "), std::string("\nW: ")})
    EXPECT_EQ(("\n" + lintian.out).find(line), std::string::npos) << lintian.out;
  std::cout << "lintian --pedantic:\n" << lintian.out;

  e2e::Result contents = Shell(work.path(), "dpkg-deb -c '" + deb + "'");
  ASSERT_EQ(contents.code, 0) << contents.err;
  for (const char* file :
       {"./usr/bin/kaldorns", "./usr/bin/kaldinst", "./usr/bin/kaldunin", "./usr/bin/kaldrset", "./usr/bin/kaldcfg",
        "./usr/bin/twverse", "./usr/share/man/man1/kaldorns.1.gz", "./usr/share/man/man5/kaldorns.ini.5.gz",
        "./usr/share/kaldorns/kaldorns.ini.example", "./usr/share/doc/kaldorns/examples/kaldorns.ini.example",
        "./usr/share/doc/kaldorns/copyright", "./usr/share/doc/kaldorns/changelog.gz",
        "./usr/share/doc/kaldorns/sysop-guide.md.gz"})
    EXPECT_NE(contents.out.find(std::string(file) + "\n"), std::string::npos) << file << "\n" << contents.out;
  EXPECT_EQ(contents.out.find("LICENSE"), std::string::npos) << "the licence is in the copyright file";

  const std::string root = work.path() + "/root";
  ASSERT_EQ(Shell(work.path(),
                  "mkdir -p root/var/lib/dpkg/info root/var/lib/dpkg/updates && "
                  ": > root/var/lib/dpkg/status && : > root/var/lib/dpkg/available")
                .code,
            0);
  const std::string dpkg = "dpkg --root='" + root +
                           "' --force-not-root --force-depends --force-script-chrootless "
                           "--log=/dev/null ";
  e2e::Result install = Shell(work.path(), dpkg + "-i '" + deb + "' 2>&1");
  ASSERT_EQ(install.code, 0) << install.out;
  e2e::Result version = e2e::Run(work.path(), root + "/usr/bin/kaldorns", {"--version"});
  EXPECT_EQ(version.code, 0) << version.err;
  EXPECT_EQ(version.out.rfind("kaldorns 2.0.0\n", 0), 0u) << version.out;
  e2e::Result remove = Shell(work.path(), dpkg + "-r kaldorns 2>&1");
  ASSERT_EQ(remove.code, 0) << remove.out;
  // Nothing of the package is left: only dpkg's own database.
  e2e::Result left = Shell(root, "find . -path ./var/lib/dpkg -prune -o -type f -print");
  EXPECT_EQ(left.out, "") << left.out;
}

}  // namespace
