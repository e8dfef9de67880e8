// twverse's inspections on a universe the real installer planted an empire
// into, and after the uninstaller took it out again.
#include <gtest/gtest.h>

#include <string>

#include "support/e2e.h"

namespace {

// Runs twverse's inspections against a game directory that kaldinst has just changed, and checks
// exit codes and printed text. The fixture builds a fresh universe for each test, installs into it
// and keeps the first line of KALDORNS.DAT as the home sector. The tests then look for that sector
// in the report and the map, and the last one runs kaldunin first to check the emptied state.
std::string Line(const std::string& text, int n) {
  std::size_t start = 0;
  for (int k = 0; k < n; ++k) start = text.find('\n', start) + 1;
  // Stopping at either character keeps the carriage return of a CRLF line out of the result; a
  // last line without an ending runs to the end of the text.
  return text.substr(start, text.find_first_of("\r\n", start) - start);
}

class TwverseOnAnEmpire : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::MakeUniverse(dir.path(), 1000, 2026);
    e2e::WriteSettings(dir.path(), {});
    e2e::Result r = e2e::Run(dir.path(), "kaldinst", {}, "45\n");
    // A fatal failure here makes gtest skip the test body, so no test inspects a half-installed
    // universe.
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    home = Line(e2e::ReadFile(dir / "KALDORNS.DAT"), 0);
    ASSERT_FALSE(home.empty());
  }
  e2e::Result Twverse(std::vector<std::string> args) {
    args.push_back("--dir");
    args.push_back(dir.path());
    // The run starts in the root directory, so the game is found through --dir and not through the
    // working directory.
    return e2e::Run("/", "twverse", args);
  }
  e2e::TempDir dir;
  std::string home;
};

TEST_F(TwverseOnAnEmpire, EmpireReportsWhatTheInstallerMade) {
  e2e::Result r = Twverse({"empire"});
  ASSERT_EQ(r.code, 0) << r.err;
  for (std::string want :
       {"Home sector    " + home + "\n", std::string("THE KALDORN STAR EMPIRE\n"), std::string("Planets        2\n"),
        std::string("VESSARA"), std::string("THARNE"), std::string("Commanders     6\n"), std::string("Vemar"),
        std::string("Melin"), std::string("K'vastor-")})
    EXPECT_NE(r.out.find(want), std::string::npos) << want << "\n" << r.out;
  // The blank after the zero belongs to the match: a count such as 10 passes, and only a lone 0
  // fails.
  EXPECT_EQ(r.out.find("Territory      0 "), std::string::npos) << r.out;
}

TEST_F(TwverseOnAnEmpire, JournalShowsTheAnnouncementPlainOrInColour) {
  e2e::Result plain = Twverse({"journal", "--last", "2"});
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_NE(plain.out.find("THE KALDORNS have been unleashed in this universe...\n"), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("Traders Beware...\n"), std::string::npos) << plain.out;
  EXPECT_EQ(plain.out.find('~'), std::string::npos) << "codes left in:\n" << plain.out;
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << "colours in a pipe:\n" << plain.out;

  e2e::Result colour = Twverse({"journal", "--last", "2", "--colour", "always"});
  ASSERT_EQ(colour.code, 0);
  EXPECT_NE(colour.out.find("\x1b[91m\x1b[40mTHE KALDORNS\x1b[31m\x1b[40m have been unleashed"), std::string::npos)
      << colour.out;

  EXPECT_EQ(Twverse({"messages"}).code, 0);
}

TEST_F(TwverseOnAnEmpire, MapIsValidSvgWithTheHomeSector) {
  const std::string svg = dir / "empire.svg";
  e2e::Result r = Twverse({"map", "--svg", svg});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string text = e2e::ReadFile(svg);
  // The quote after the number closes the id, so home 12 is not satisfied by sector-123. The class
  // is left open for further names.
  EXPECT_NE(text.find("<g id=\"sector-" + home + "\" class=\"sector home"), std::string::npos);
  EXPECT_NE(text.find("class=\"sector neutral"), std::string::npos);
  EXPECT_NE(text.find("class=\"warp territory\""), std::string::npos);
  // The skip leaves the test at once, so the checks that need no xmllint come before it.
  if (e2e::Run("/", "/bin/sh", {"-c", "command -v xmllint"}).code != 0) GTEST_SKIP() << "xmllint is not installed";
  e2e::Result lint = e2e::Run("/", "/bin/sh", {"-c", "xmllint --noout '" + svg + "' 2>&1"});
  EXPECT_EQ(lint.code, 0) << lint.out;
  EXPECT_EQ(lint.out, "");
}

TEST_F(TwverseOnAnEmpire, AfterTheUninstallThereIsNothingToShow) {
  e2e::Result un = e2e::Run(dir.path(), "kaldunin", {});
  ASSERT_EQ(un.code, 0) << un.out << un.err;
  e2e::Result empire = Twverse({"empire"});
  // An absent empire is a valid answer for the report, whereas the map fails and must leave no
  // file.
  EXPECT_EQ(empire.code, 0);
  EXPECT_NE(empire.out.find("not installed"), std::string::npos) << empire.out;
  EXPECT_NE(empire.out.find("Commanders     0\n"), std::string::npos) << empire.out;
  EXPECT_NE(empire.out.find("Territory      0 sectors\n"), std::string::npos) << empire.out;
  e2e::Result map = Twverse({"map", "--svg", dir / "gone.svg"});
  EXPECT_EQ(map.code, 1);
  EXPECT_FALSE(e2e::FileExists(dir / "gone.svg"));
}

}  // namespace
