// The sysop's documents and package: every program's --help names --dir,
// the manual pages format without warnings, kaldorns.ini(5) is what the
// generator makes from the key table, and the Debian package installs,
// runs and goes away again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "config/settings.h"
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

TEST(Docs, EveryProgramHasItsManualPage) {
  for (const char* program : kPrograms)
    EXPECT_TRUE(e2e::FileExists(kSource + "/docs/man/" + program + ".1")) << program;
  EXPECT_TRUE(e2e::FileExists(kSource + "/docs/man/kaldorns.ini.5"));
  EXPECT_TRUE(e2e::FileExists(kSource + "/docs/sysop-guide.md"));
}

TEST(Docs, ManualPagesFormatWithoutWarnings) {
  if (!Have("groff")) GTEST_SKIP() << "groff is not installed";
  for (const char* page : {"kaldorns.1", "kaldinst.1", "kaldunin.1", "kaldrset.1", "kaldcfg.1", "twverse.1",
                           "kaldorns.ini.5"}) {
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
    if (k.type == config::KeyType::kInt32 || k.type == config::KeyType::kUint8 ||
        k.type == config::KeyType::kUint16) {
      EXPECT_NE(entry.find(std::to_string(k.min) + " to " + std::to_string(k.max)), std::string::npos) << entry;
    }
  }
}

TEST(Packaging, TheDebianPackageInstallsRunsAndIsRemoved) {
  if (!Have("cpack") || !Have("dpkg-deb") || !Have("dpkg")) GTEST_SKIP() << "cpack or dpkg is not installed";
  if (!e2e::FileExists(kBuild + "/CPackConfig.cmake")) GTEST_SKIP() << "no CPackConfig.cmake in " << kBuild;
  e2e::TempDir work;
  e2e::Result pack = Shell(work.path(), "cpack -G DEB --config '" + kBuild + "/CPackConfig.cmake' -B out 2>&1");
  ASSERT_EQ(pack.code, 0) << pack.out;
  e2e::Result found = Shell(work.path(), "ls out/*.deb");
  ASSERT_EQ(found.code, 0) << pack.out;
  const std::string deb = work.path() + "/" + found.out.substr(0, found.out.find('\n'));

  e2e::Result contents = Shell(work.path(), "dpkg-deb -c '" + deb + "'");
  ASSERT_EQ(contents.code, 0) << contents.err;
  for (const char* file : {"./usr/bin/kaldorns", "./usr/bin/kaldinst", "./usr/bin/kaldunin", "./usr/bin/kaldrset",
                           "./usr/bin/kaldcfg", "./usr/bin/twverse", "./usr/share/man/man1/kaldorns.1",
                           "./usr/share/man/man5/kaldorns.ini.5", "./usr/share/doc/kaldorns/kaldorns.ini.example",
                           "./usr/share/doc/kaldorns/sysop-guide.md"})
    EXPECT_NE(contents.out.find(std::string(file) + "\n"), std::string::npos) << file << "\n" << contents.out;
  e2e::Result info = Shell(work.path(), "dpkg-deb -f '" + deb + "' Package Version");
  EXPECT_NE(info.out.find("Package: kaldorns"), std::string::npos) << info.out;

  // Unpacked, the programs run from where they landed.
  ASSERT_EQ(Shell(work.path(), "dpkg-deb -x '" + deb + "' unpacked").code, 0);
  e2e::Result version = e2e::Run(work.path(), work.path() + "/unpacked/usr/bin/kaldorns", {"--version"});
  EXPECT_EQ(version.code, 0) << version.err;
  EXPECT_EQ(version.out.rfind("kaldorns ", 0), 0u) << version.out;

  // Installed and removed with dpkg, into a scratch root with a database
  // of its own, so the machine running the test is left alone.
  const std::string root = work.path() + "/root";
  ASSERT_EQ(Shell(work.path(), "mkdir -p root/var/lib/dpkg/info root/var/lib/dpkg/updates && "
                               ": > root/var/lib/dpkg/status && : > root/var/lib/dpkg/available")
                .code,
            0);
  const std::string dpkg = "dpkg --root='" + root + "' --force-not-root --force-depends --force-script-chrootless "
                           "--log=/dev/null ";
  e2e::Result install = Shell(work.path(), dpkg + "-i '" + deb + "' 2>&1");
  ASSERT_EQ(install.code, 0) << install.out;
  EXPECT_TRUE(e2e::FileExists(root + "/usr/bin/kaldorns"));
  version = e2e::Run(work.path(), root + "/usr/bin/kaldorns", {"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out.rfind("kaldorns ", 0), 0u) << version.out;
  e2e::Result remove = Shell(work.path(), dpkg + "-r kaldorns 2>&1");
  ASSERT_EQ(remove.code, 0) << remove.out;
  EXPECT_FALSE(e2e::FileExists(root + "/usr/bin/kaldorns"));
  EXPECT_FALSE(e2e::FileExists(root + "/usr/share/man/man5/kaldorns.ini.5"));
}

}  // namespace
