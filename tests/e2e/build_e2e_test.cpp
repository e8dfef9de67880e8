// The build as a new sysop or packager meets it: debian/control names every
// package CMakeLists.txt requires, the guide's apt-get line installs them
// all, and `make install PREFIX=...` after a build for another prefix
// configures the build again, so that the programs name the example
// settings where that install puts them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"

namespace {

const std::string kSource = KALDORNS_SOURCE_DIR;

e2e::Result Shell(const std::string& dir, const std::string& command) {
  return e2e::Run(dir, "/bin/sh", {"-c", command});
}

bool Have(const std::string& tool) { return Shell("/", "command -v " + tool + " >/dev/null 2>&1").code == 0; }

std::string Trim(const std::string& s) {
  const std::size_t b = s.find_first_not_of(" \t\n");
  return b == std::string::npos ? "" : s.substr(b, s.find_last_not_of(" \t\n") - b + 1);
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The build's CMake files without their comments.
std::string CMakeText() {
  std::string text;
  std::vector<std::string> files{kSource + "/CMakeLists.txt"};
  for (const auto& entry : std::filesystem::directory_iterator(kSource + "/cmake"))
    if (entry.path().extension() == ".cmake") files.push_back(entry.path().string());
  for (const std::string& file : files) {
    std::istringstream in(e2e::ReadFile(file));
    for (std::string line; std::getline(in, line);) text += line.substr(0, line.find('#')) + "\n";
  }
  return text;
}

// The arguments of every call of a CMake command, one list per call.
std::vector<std::vector<std::string>> Calls(const std::string& text, const std::string& command) {
  std::vector<std::vector<std::string>> calls;
  for (std::size_t at = text.find(command + "("); at != std::string::npos; at = text.find(command + "(", at + 1)) {
    if (at > 0 && (std::isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '_')) continue;
    const std::size_t open = at + command.size() + 1;
    calls.push_back(Words(text.substr(open, text.find(')', open) - open)));
  }
  return calls;
}

struct Dependency {
  std::string package;
  bool nocheck = false;  // only for the tests (<!nocheck>)
  std::string version;   // "(>= 3.20)", or empty
};

// Build-Depends of debian/control, its continuation lines joined.
std::vector<Dependency> BuildDepends() {
  std::istringstream in(e2e::ReadFile(kSource + "/debian/control"));
  std::string field;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Build-Depends:", 0) == 0) {
      inside = true;
      field = line.substr(14);
    } else if (inside && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      field += line;
    } else {
      inside = false;
    }
  }
  std::vector<Dependency> deps;
  std::istringstream items(field);
  for (std::string item; std::getline(items, item, ',');) {
    Dependency d;
    item = Trim(item);
    d.package = item.substr(0, item.find_first_of(" (<"));
    d.nocheck = item.find("<!nocheck>") != std::string::npos;
    if (const std::size_t v = item.find('('); v != std::string::npos) d.version = item.substr(v, item.find(')') - v + 1);
    if (!d.package.empty()) deps.push_back(d);
  }
  return deps;
}

const Dependency* Find(const std::vector<Dependency>& deps, const std::string& package) {
  for (const Dependency& d : deps)
    if (d.package == package) return &d;
  return nullptr;
}

// Every package that a REQUIRED find_package or pkg_check_modules of the
// build needs is among the Build-Depends, and the CMake version the build
// asks for is the one they ask for: dpkg-checkbuilddeps then passes only
// where the configuration passes too. The pkg-config modules are traced to
// their packages through the machine's own dpkg database, as are the
// headers the build finds itself.
TEST(Packaging, BuildDependsNameEveryPackageTheBuildRequires) {
  for (const char* tool : {"pkg-config", "dpkg-query"})
    if (!Have(tool)) GTEST_SKIP() << tool << " is not installed: not a Debian build machine";
  const std::string cmake = CMakeText();
  const std::vector<Dependency> deps = BuildDepends();
  ASSERT_NE(Find(deps, "debhelper-compat"), nullptr) << "no Build-Depends read from debian/control";

  // The packages of CMake's own find modules; a new find_package must be
  // added here and to debian/control.
  const std::map<std::string, std::string> kFindPackages = {
      {"PkgConfig", "pkg-config"}, {"GTest", "libgtest-dev"}, {"Threads", ""}};  // Threads: the C library
  std::set<std::string> required;
  for (const auto& args : Calls(cmake, "find_package")) {
    ASSERT_FALSE(args.empty());
    bool isRequired = false;
    for (const std::string& a : args) isRequired = isRequired || a == "REQUIRED";
    if (!isRequired) continue;
    const auto known = kFindPackages.find(args[0]);
    ASSERT_NE(known, kFindPackages.end()) << "find_package(" << args[0] << " REQUIRED): which Debian package?";
    if (!known->second.empty()) required.insert(known->second);
  }
  int modules = 0;
  for (const auto& args : Calls(cmake, "pkg_check_modules")) {
    bool isRequired = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
      const std::string& a = args[i];
      if (a == "REQUIRED") isRequired = true;
      if (a == "REQUIRED" || a == "QUIET" || a == "IMPORTED_TARGET" || a == "GLOBAL" || a == "NO_CMAKE_PATH" ||
          a == "NO_CMAKE_ENVIRONMENT_PATH")
        continue;
      if (!isRequired) continue;
      const std::string module = a.substr(0, a.find_first_of("<>="));
      ++modules;
      const e2e::Result owner =
          Shell("/", "dpkg-query -S \"$(pkg-config --variable=pcfiledir " + module + ")/" + module + ".pc\"");
      ASSERT_EQ(owner.code, 0) << "no package holds " << module << ".pc\n" << owner.err;
      std::string package = owner.out.substr(0, owner.out.find(':'));
      required.insert(package);
    }
  }
  EXPECT_GE(modules, 4) << "the pkg-config modules of CMakeLists.txt were not found";
  // A header the build looks for itself (find_path; the configuration
  // stops without it), traced to the package that holds it.
  int headers = 0;
  for (const auto& args : Calls(cmake, "find_path")) {
    ASSERT_GE(args.size(), 2u);
    ++headers;
    const e2e::Result owner = Shell("/", "dpkg-query -S '*/include/" + args[1] + "'");
    ASSERT_EQ(owner.code, 0) << "no package holds the header " << args[1] << "\n" << owner.err;
    required.insert(owner.out.substr(0, owner.out.find(':')));
  }
  EXPECT_GE(headers, 1) << "the find_path calls of CMakeLists.txt were not found";
  for (const std::string& package : required) {
    const Dependency* d = Find(deps, package);
    EXPECT_NE(d, nullptr) << package << " is required by the build but missing from debian/control's Build-Depends";
  }

  const auto minimum = Calls(cmake, "cmake_minimum_required");
  ASSERT_FALSE(minimum.empty());
  ASSERT_GE(minimum[0].size(), 2u);
  const Dependency* c = Find(deps, "cmake");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->version, "(>= " + minimum[0][1] + ")");
}

// The guide's apt-get line, run before dpkg-buildpackage, installs every
// Build-Depends (the tests' too, since a plain dpkg-buildpackage runs
// them), and the project's own scripts/deps.sh installs them all as well.
TEST(Packaging, TheGuideAndDepsScriptInstallEveryBuildDependency) {
  const std::vector<Dependency> deps = BuildDepends();
  ASSERT_GT(deps.size(), 5u);

  std::string guide = e2e::ReadFile(kSource + "/docs/sysop-guide.md");
  for (std::size_t at; (at = guide.find("\\\n")) != std::string::npos;) guide.replace(at, 2, " ");
  const std::size_t line = guide.find("sudo apt-get install ");
  ASSERT_NE(line, std::string::npos) << "the guide has no apt-get line";
  const std::vector<std::string> guideWords = Words(guide.substr(line, guide.find('\n', line) - line));
  const std::set<std::string> guideSet(guideWords.begin(), guideWords.end());

  const std::string script = e2e::ReadFile(kSource + "/scripts/deps.sh");
  std::set<std::string> scriptSet;
  for (const char* var : {"\npackages=\"", "\ntest_packages=\""}) {
    const std::size_t at = script.find(var);
    ASSERT_NE(at, std::string::npos) << var;
    const std::size_t open = at + std::string(var).size();
    for (const std::string& w : Words(script.substr(open, script.find('"', open) - open))) scriptSet.insert(w);
  }

  for (const Dependency& d : deps) {
    const std::string package = d.package == "debhelper-compat" ? "debhelper" : d.package;
    EXPECT_EQ(guideSet.count(package), 1u) << package << " is missing from the guide's apt-get line";
    EXPECT_EQ(scriptSet.count(package), 1u) << package << " is not installed by scripts/deps.sh";
  }
}

// make install runs the Makefile's configure step first: given another
// PREFIX than the build was configured for, it configures the build again,
// and the game-file library then names the example settings under the new
// prefix. Without a PREFIX the build keeps the one it has. (The step and
// one object are built here, not the whole install.)
TEST(Build, AnotherPrefixConfiguresTheBuildAgain) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the normal build checks the Makefile";
#endif
  if (const char* inside = std::getenv("KALDORNS_IN_PACKAGE_BUILD"); inside && *inside)
    GTEST_SKIP() << "running inside a package build";
  for (const char* tool : {"make", "cmake", "ninja"})
    if (!Have(tool)) GTEST_SKIP() << tool << " is not installed";
  e2e::TempDir work;
  const std::string build = work / "build";
  // A make of its own: nothing of a make check around this test reaches it.
  const std::string make = "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u PREFIX make -s -C '" + kSource +
                           "' configure BUILD='" + build + "'";
  const std::string example = "/share/kaldorns/kaldorns.ini.example";
  auto configuredPrefix = [&] {
    const e2e::Result r = Shell("/", "sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' '" + build + "/CMakeCache.txt'");
    return Trim(r.out);
  };

  e2e::Result r = Shell("/", make + " PREFIX='" + work.path() + "/first' 2>&1");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(configuredPrefix(), work.path() + "/first");
  r = Shell("/", make + " PREFIX='" + work.path() + "/second' 2>&1");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(configuredPrefix(), work.path() + "/second");
  r = Shell("/", make + " 2>&1");
  ASSERT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(configuredPrefix(), work.path() + "/second") << "a make without PREFIX changed the build's prefix";

  // The object that holds the message naming the example settings.
  r = Shell(build,
            "obj=$(ninja -t targets all | sed -n 's#^\\(.*/game_files\\.cpp\\.o\\): .*#\\1#p' | head -n 1) && "
            "[ -n \"$obj\" ] && ninja \"$obj\" >/dev/null && strings \"$obj\" | grep -F 'kaldorns.ini.example'");
  ASSERT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(work.path() + "/second" + example), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(work.path() + "/first"), std::string::npos) << r.out;
}

}  // namespace
