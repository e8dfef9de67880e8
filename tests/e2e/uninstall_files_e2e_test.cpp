// make install and make uninstall: make install builds only the programs;
// what cmake --install puts under DESTDIR
// is recorded (scripts/uninstall.sh --record, as make install calls it), and
// make uninstall removes exactly those files under the same DESTDIR, says
// which, and touches nothing at the unstaged paths nor under another
// DESTDIR.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

const std::string kSource = KALDORNS_SOURCE_DIR;
const std::string kBuild = std::string(KALDORNS_BIN_DIR) + "/..";

e2e::Result Shell(const std::string& dir, const std::string& command) {
  return e2e::Run(dir, "/bin/sh", {"-c", command});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(MakeUninstall, RemovesWhatInstallPutUnderTheSameDestdirAndNothingElse) {
  for (const bool tempPrefix : {true, false}) {
    SCOPED_TRACE(tempPrefix ? "PREFIX in the test's directory" : "PREFIX=/usr");
    e2e::TempDir work;
    const std::string prefix = tempPrefix ? work / "prefix" : "/usr";
    const std::string stage = work / "stage";
    const std::string uninstall = "sh '" + kSource + "/scripts/uninstall.sh' ";
    // make install DESTDIR=stage PREFIX=...: a relative DESTDIR, as a sysop types it.
    ASSERT_EQ(Shell(work.path(), "mkdir record && DESTDIR=stage cmake --install '" + kBuild + "' --prefix '" + prefix +
                                     "' >/dev/null && cp '" + kBuild + "/install_manifest.txt' record/ && " +
                                     uninstall + "--record record stage")
                  .code,
              0);
    const std::vector<std::string> installed = Lines(e2e::ReadFile(work / "record/install_manifest.txt"));
    ASSERT_GE(installed.size(), 14u);
    for (const std::string& path : installed) EXPECT_TRUE(e2e::FileExists(stage + path)) << path;
    // A file of the same name at the unstaged path, and one in the staging
    // root that make install did not put there.
    if (tempPrefix) ASSERT_EQ(Shell(work.path(), "mkdir -p prefix/bin && echo keep > prefix/bin/kaldorns").code, 0);
    ASSERT_EQ(Shell(work.path(), "echo mine > '" + stage + prefix + "/bin/other'").code, 0);

    // Another DESTDIR: nothing of it was installed, so nothing goes.
    e2e::Result other = Shell(work.path(), uninstall + "record elsewhere");
    EXPECT_EQ(other.code, 0);
    EXPECT_NE(other.out.find("nothing removed"), std::string::npos) << other.out;
    EXPECT_TRUE(e2e::FileExists(stage + prefix + "/bin/kaldorns"));

    e2e::Result removed = Shell(work.path(), uninstall + "record stage");
    ASSERT_EQ(removed.code, 0) << removed.out << removed.err;
    std::size_t files = 0;
    for (const std::string& line : Lines(removed.out)) {
      if (line.rfind("removed ", 0) != 0) continue;
      const std::string path = line.substr(line.find('/'));
      EXPECT_EQ(path.rfind(stage + "/", 0), 0u) << "outside the staging root: " << line;
      files += line.rfind("removed directory ", 0) != 0;
    }
    EXPECT_EQ(files, installed.size()) << removed.out;
    EXPECT_NE(removed.out.find(std::to_string(installed.size()) + " files removed under " + stage), std::string::npos)
        << removed.out;
    for (const std::string& path : installed) EXPECT_FALSE(e2e::FileExists(stage + path)) << path;
    // What is left under the staging root is the file make install did not
    // put there, and the directories that lead to it.
    EXPECT_EQ(Shell(stage, "find . -type f").out, "." + prefix + "/bin/other\n");
    EXPECT_FALSE(e2e::FileExists(stage + prefix + "/share/kaldorns"));
    if (tempPrefix) EXPECT_EQ(e2e::ReadFile(work / "prefix/bin/kaldorns"), "keep\n");

    // Once removed, removed: a second uninstall has nothing to do.
    e2e::Result again = Shell(work.path(), uninstall + "record stage");
    EXPECT_NE(again.out.find("nothing removed"), std::string::npos) << again.out;
  }
}

// make install builds what it installs, the six programs, and not the tests
// or the benchmarks: the build step it runs (taken from make -n) asks a
// freshly configured tree for nothing more.
TEST(MakeInstall, BuildsOnlyThePrograms) {
  e2e::TempDir work;
  const std::string build = work / "build";
  const e2e::Result configured =
      Shell(work.path(), "cmake -S '" + kSource + "' -B '" + build + "' -G Ninja -DKALDORNS_WERROR=ON 2>&1");
  ASSERT_EQ(configured.code, 0) << configured.out;
  const e2e::Result plan =
      Shell(kSource, "make -n install BUILD='" + build + "' DESTDIR='" + work.path() + "/stage' 2>&1");
  ASSERT_EQ(plan.code, 0) << plan.out;
  std::string target;
  int builds = 0;
  for (const std::string& line : Lines(plan.out)) {
    if (line.rfind("cmake --build ", 0) != 0) continue;
    ++builds;
    const std::size_t at = line.find("--target ");
    ASSERT_NE(at, std::string::npos) << "a build of everything: " << line;
    target = line.substr(at + 9, line.find(' ', at + 9) - at - 9);
  }
  ASSERT_EQ(builds, 1) << plan.out;
  const e2e::Result direct = Shell(build, "ninja -t query '" + target + "'");
  ASSERT_EQ(direct.code, 0) << direct.out;
  for (const char* program : {"kaldorns", "kaldinst", "kaldunin", "kaldrset", "kaldcfg", "twverse"})
    EXPECT_NE(direct.out.find(std::string("bin/") + program + "\n"), std::string::npos) << program << direct.out;
  const e2e::Result inputs = Shell(build, "ninja -t inputs '" + target + "'");
  ASSERT_EQ(inputs.code, 0) << inputs.out;
  for (const std::string& input : Lines(inputs.out))
    for (const char* part : {"/tests/", "gtest", "gmock", "benchmark", "/bench/", "/fuzz/", "mangen"})
      EXPECT_EQ(input.find(part), std::string::npos) << input;
}

// Plain make and make install only check the build's packages: a missing
// one is named with the command that installs it, and nothing is installed,
// even as root.
TEST(BuildPackages, TheCheckNamesWhatIsMissingAndInstallsNothing) {
  e2e::TempDir work;
  // Stand-ins: every package is missing; apt-get and sudo note that they ran.
  ASSERT_EQ(Shell(work.path(),
                  "mkdir bin && "
                  "printf '#!/bin/sh\\nexit 1\\n' > bin/dpkg-query && "
                  "printf '#!/bin/sh\\necho ran >> \"$(dirname \"$0\")/../ran\"\\n' > bin/apt-get && "
                  "cp bin/apt-get bin/sudo && chmod +x bin/*")
                .code,
            0);
  const e2e::Result r = e2e::Run(work.path(), "/bin/sh", {kSource + "/scripts/deps.sh", "--check"}, "",
                                 {{"PATH", work / "bin" + ":/usr/bin:/bin"}});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("The build needs these packages: cmake ninja-build g++"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Install them with: sudo apt-get install cmake ninja-build g++"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("tmux"), std::string::npos) << "a test-only package is not the build's: " << r.err;
  EXPECT_FALSE(e2e::FileExists(work / "ran")) << "something was installed";
}

}  // namespace
