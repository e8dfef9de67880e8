/*
 * Runs the navigator's space lane handling on a small in-memory universe and checks the files it
 * leaves, the lane set it holds and what it prints. LaneWorld prepares special ports and warps,
 * writes them as game files and only then creates the navigator. A test plants cache files or
 * prompt answers, calls LoadSpaceLanes, BuildSpaceLanes or CheckPortStamp, and compares the
 * outcome with courses worked out by hand. Later tests make files read-only or let single file
 * operations fail, to see that each failure is reported.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/program_exit.h"
#include "io/temporary.h"
#include "nav/navigator.h"
#include "nav/warp_array.h"
#include "support/game_fixture.h"

namespace navtest {
namespace {

using Slots = nav::WarpArray::Slots;

// A 1500-sector universe with special ports A = 7, B = 523, C = 1499 and
// the eight lane courses (ties and FedSpace on the way):
//   1 -> A  1 11 7          A -> 1  7 1000 2 1      A -> B  7 11 523 (7 1499 523 ties)
//   B -> A  523 13 7        A -> C  7 1499          C -> A  1499 14 7
//   B -> C  523 15 1499     C -> B  1499 523
// Lane sectors without FedSpace, once each, ascending: 11 13 14 15 1000.
// Keeps everything written, also what scrolls off the screen.
struct RecordingScreen : console::VirtualScreen {
  // Carriage returns are left out, so expected texts spanning several lines are written with \n
  // alone.
  std::string transcript;
  void Put(std::uint8_t ch) override {
    console::VirtualScreen::Put(ch);
    if (ch != '\r') transcript += static_cast<char>(ch);
  }
};

// The pieces of fixture::GameHarness, on a recording screen.
struct Harness {
  // The declaration order matters: the console is built on the screen and io, and the game files
  // on io, console and clock, so those must be constructed first.
  io::MemoryFileIo io;
  RecordingScreen screen;
  console::FixedClock clock;
  console::Console console{screen, io};
  gamedb::GameFiles files{io, console, clock};
  // The universe has to be written before the configuration can be opened from it. False means the
  // configuration did not open, and the game files are then left unopened.
  bool Start(const fixture::Universe& u) {
    fixture::WriteUniverse(io, u);
    if (!files.OpenGameConfig(fixture::kGameDir)) return false;
    files.OpenGameFiles();
    return true;
  }
  std::string ScreenText() const { return screen.transcript; }
};

// The navigator works on warps, the game files and enablePathCalculations of this object, so it is
// declared after them and destroyed before them.
struct LaneWorld {
  Harness h;
  fixture::Universe u = fixture::MakeUniverse({.sectors = 1500});
  std::unique_ptr<nav::WarpArray> warps = nav::AllocateWarpArray(h.console);
  bool enablePathCalculations = false;
  std::unique_ptr<nav::Navigator> nav;
  std::vector<std::string> answers;  // prompt input; exhausted = end of input
  // Counts every request for a line, including those answered with end of input.
  int prompts = 0;

  // Pass false to change warps or choose a base directory first; the test must then call Start
  // itself before using nav. The line source captures this, so the object has to stay where it was
  // constructed.
  explicit LaneWorld(bool start = true) {
    u.config.Set(gamedb::GameConfig::specialPortSectors, 0, 7);
    u.config.Set(gamedb::GameConfig::specialPortSectors, 1, 523);
    u.config.Set(gamedb::GameConfig::specialPortSectors, 2, 1499);
    Warp(1, {11});
    Warp(11, {7, 523});
    Warp(7, {1000, 11, 1499});
    Warp(1000, {2});
    Warp(2, {1});
    Warp(523, {13, 15});
    Warp(13, {7});
    Warp(15, {1499});
    Warp(1499, {14, 523});
    Warp(14, {7});
    h.console.SetLineSource([this](std::string& line) {
      ++prompts;
      if (answers.empty()) return false;
      line = answers.front();
      answers.erase(answers.begin());
      return true;
    });
    if (start) Start();
  }
  // Sets all six slots, so a second call for a sector replaces its warps and {} removes them.
  void Warp(int s, Slots slots) {
    for (int k = 0; k < 6; ++k)
      u.sectors[static_cast<std::size_t>(s)].Set(gamedb::Sector::warps, k, slots[static_cast<std::size_t>(k)]);
  }
  // Writes u as it stands now; later changes to u do not reach the files. A failed assertion only
  // leaves this function, with nav still null. The assertion needs a void function, which is why
  // the constructor calls this one instead of asserting itself.
  void Start(const std::string& baseDir = "") {
    ASSERT_TRUE(h.Start(u));
    nav = std::make_unique<nav::Navigator>(*warps, h.files, enablePathCalculations, baseDir);
  }
  std::string File(const std::string& name) const { return h.io.FileText(name); }
};

// Lane sectors are written without padding, while the stamp holds ports A, B and C right-aligned
// in four columns, in that order and not sorted.
const char* const kLanes = "11\r\n13\r\n14\r\n15\r\n1000\r\n";
const char* const kStamp = "   7\r\n 523\r\n1499\r\n";

// With no cache file present, the load has to ask for the hop limit, find the eight courses and
// write all three files.
TEST(SpaceLanes, FirstRunBuildsAllThreeFilesAndLoadsTheLanes) {
  LaneWorld w;
  w.answers = {"45"};
  EXPECT_TRUE(w.nav->LoadSpaceLanes());
  EXPECT_EQ(w.File("FEDSPACE.DAT"), kLanes);
  EXPECT_EQ(w.File("0&9PORTS.DAT"), kStamp);
  EXPECT_EQ(w.File("MAXHOPS.DAT"), " 45\r\n");
  EXPECT_EQ(w.nav->MaxHops(), 45);
  EXPECT_TRUE(w.enablePathCalculations);  // switched on by the build
  EXPECT_EQ(w.nav->LaneSectors(), (std::vector<std::int16_t>{11, 13, 14, 15, 1000}));
  EXPECT_EQ(w.nav->LaneCount(), 5);
  for (int s : {11, 13, 14, 15, 1000}) EXPECT_TRUE(w.nav->InSpaceLane(s)) << s;
  // The ports 7, 523 and 1499 lie on the courses but are not lanes themselves, nor are the
  // FedSpace sectors 1 and 2. Numbers outside the valid range must answer false as well.
  for (int s : {0, 1, 2, 7, 12, 523, 1499, 5000, 5001, -1}) EXPECT_FALSE(w.nav->InSpaceLane(s)) << s;
  // The stamp just written matches: nothing is built again.
  w.h.io.SetFile("FEDSPACE.DAT", std::string("11\r\n"));
  // The shortened lane file acts as a marker: a rebuild would overwrite it with all five sectors
  // and, with it, fail the next check.
  EXPECT_TRUE(w.nav->CheckPortStamp());
  EXPECT_EQ(w.File("FEDSPACE.DAT"), "11\r\n");
  EXPECT_EQ(w.prompts, 1);
}

TEST(SpaceLanes, BuildPrintsTheCoursesAndItsSteps) {
  LaneWorld w;
  w.h.io.SetFile("MAXHOPS.DAT", std::string("45\r\n"));
  EXPECT_TRUE(w.nav->LoadSpaceLanes());
  const std::string screen = w.h.ScreenText();
  // The course is split into separate literals because a hex escape takes in every hex digit after
  // it: \xAF followed directly by 11 would be read as one number. Of the two courses of 2 hops,
  // the one through 11 is expected.
  for (const char* text :
       {"\xAF Finding the major space lanes...", "Transmission complete, ready for warp calculations.",
        "The shortest path (2 hops) from sector 7 to sector 523 is:",
        "7\xAF"
        "11\xAF"
        "523",
        "\xAF Removing Duplicate Sectors...", "\xAF Removing FedSpace Sectors...", "\xAF Sorting Space Lanes...",
        "\xAF Writing Spacelanes Data File (FEDSPACE.DAT)...", "\xAF Writing Port Data File (0&9PORTS.DAT)..."})
    EXPECT_NE(screen.find(text), std::string::npos) << text << "\n" << screen;
  // MAXHOPS.DAT was there: neither asked nor rewritten.
  EXPECT_EQ(screen.find("Writing Hops Data File"), std::string::npos);
  EXPECT_EQ(w.prompts, 0);
  EXPECT_EQ(w.File("MAXHOPS.DAT"), "45\r\n");
}

// The file text is compared byte for byte, with the number right-aligned in three columns: 7
// becomes two blanks and the digit.
struct PromptCase {
  std::vector<std::string> input;  // empty: end of input
  int maxHops;
  std::string file;
};

class MaxHopsPrompt : public ::testing::TestWithParam<PromptCase> {};

// An unusable answer is not asked for again: there is one prompt per build, and anything that
// gives no number from 1 to 255 counts as 255. So 300 and abc both give 255, while 7 with blanks
// around it is accepted as 7.
TEST_P(MaxHopsPrompt, AnswerBecomesMaxHopsAndItsFile) {
  LaneWorld w;
  w.answers = GetParam().input;
  w.nav->BuildSpaceLanes();
  EXPECT_EQ(w.prompts, 1);
  EXPECT_EQ(w.nav->MaxHops(), GetParam().maxHops);
  EXPECT_EQ(w.File("MAXHOPS.DAT"), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(Answers, MaxHopsPrompt,
                         ::testing::Values(PromptCase{{""}, 255, "255\r\n"}, PromptCase{{}, 255, "255\r\n"},
                                           PromptCase{{"0"}, 255, "255\r\n"}, PromptCase{{"-5"}, 255, "255\r\n"},
                                           PromptCase{{"300"}, 255, "255\r\n"}, PromptCase{{"abc"}, 255, "255\r\n"},
                                           PromptCase{{"45"}, 45, " 45\r\n"}, PromptCase{{" 7 "}, 7, "  7\r\n"},
                                           PromptCase{{"255"}, 255, "255\r\n"}, PromptCase{{"1"}, 1, "  1\r\n"}));

TEST(MaxHopsPrompt, ShowsItsLinesAndThePromptAtRow17) {
  LaneWorld w;
  bool asked = false;
  // Replaces the line source of LaneWorld, so the checks run while the prompt is waiting and see
  // the screen as the player would. The asked flag catches a build that never prompts, in which
  // case none of these checks would have run.
  w.h.console.SetLineSource([&](std::string& line) {
    asked = true;
    const std::string screen = w.h.ScreenText();
    EXPECT_NE(screen.find("\nEnter the value you used for the Maximum Course Length when you generated\n"
                          "the universe with BIGBANG.EXE.  The default used by BIGBANG.EXE is 45 hops.\n"
                          "If you do not remember, just enter 255 and it will be calcuated with 255\n"
                          "as the maximum course length.\n\nNOTE:\n"
                          "Setting this value larger than 45 will *EXPONENTIALLY* increase warp \n"
                          "calculation time...\n"),
              std::string::npos)
        << screen;
    EXPECT_EQ(w.h.screen.RowText(17), "Maximum Course Length (ENTER = 255):");
    // The prompt is drawn in attribute 2, and attribute 10 is already set for the text about to be
    // typed.
    EXPECT_EQ(w.h.screen.At(1, 17).attribute, 2);
    EXPECT_EQ(w.h.screen.Attribute(), 10);
    line = "45";
    return true;
  });
  w.nav->BuildSpaceLanes();
  EXPECT_TRUE(asked);
  EXPECT_EQ(w.nav->MaxHops(), 45);
}

struct HopsFileCase {
  std::string content;
  int maxHops;
};

class MaxHopsFile : public ::testing::TestWithParam<HopsFileCase> {};

// A file that exists settles the question even when its content is unusable: nothing is asked, the
// limit becomes 255, and the file keeps its bytes. Blanks inside a number are skipped, so 4 5 is
// read as 45, while 0, -3 and 300 are outside 1 to 255.
TEST_P(MaxHopsFile, ValueIsReadAndKeptWithinTheCourseArrays) {
  LaneWorld w;
  w.h.io.SetFile("MAXHOPS.DAT", GetParam().content);
  w.nav->BuildSpaceLanes();
  EXPECT_EQ(w.nav->MaxHops(), GetParam().maxHops);
  EXPECT_EQ(w.prompts, 0);
  EXPECT_EQ(w.File("MAXHOPS.DAT"), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(Contents, MaxHopsFile,
                         ::testing::Values(HopsFileCase{" 45\r\n", 45}, HopsFileCase{"45", 45},
                                           HopsFileCase{"  0\r\n", 255}, HopsFileCase{" -3\r\n", 255},
                                           HopsFileCase{"300\r\n", 255}, HopsFileCase{"", 255},
                                           HopsFileCase{"x\r\n", 255}, HopsFileCase{"4 5\r\n", 45}));

// With a limit of 2 only the course 7 1000 2 1 is too long; the other seven take one or two hops.
// The build goes on past the failure and returns false at the end.
TEST(SpaceLanes, CourseBeyondMaxHopsFailsTheBuildButTheFilesAreWritten) {
  LaneWorld w;
  w.h.io.SetFile("MAXHOPS.DAT", std::string("  2\r\n"));  // A -> 1 takes 3 hops
  EXPECT_FALSE(w.nav->BuildSpaceLanes());
  EXPECT_NE(w.h.ScreenText().find("No path available within 2 hops."), std::string::npos);
  // 1000 and 2 only lie on the missing course.
  EXPECT_EQ(w.File("FEDSPACE.DAT"), "11\r\n13\r\n14\r\n15\r\n");
  // The stamp is written despite the missing course.
  EXPECT_EQ(w.File("0&9PORTS.DAT"), kStamp);
  // From LoadSpaceLanes a failed course does not stop the run.
  io::Ignore(w.h.io.Remove("FEDSPACE.DAT"));
  // The lane file was removed so that this load has to build again, still under the limit of 2. It
  // returns true with the four sectors that were found.
  EXPECT_TRUE(w.nav->LoadSpaceLanes());
  EXPECT_EQ(w.nav->LaneCount(), 4);
}

TEST(SpaceLanes, ExistingFileIsLoadedLeniently) {
  LaneWorld w;
  std::string content = "11\r\n0\r\nabc\r\n 523 \r\n\r\n-4\r\n9999\r\n11\r\n";
  for (int s = 2000; s < 2400; ++s) content += std::to_string(s) + "\r\n";  // beyond 300 lines
  w.h.io.SetFile("FEDSPACE.DAT", content);
  EXPECT_TRUE(w.nav->LoadSpaceLanes());
  // 11 and 523 plus the 400 sectors from 2000 to 2399. The second 11 is not counted again, and 0,
  // abc, the blank line, -4 and 9999 are dropped. Sectors above the universe's 1500 are still
  // accepted, so the sector count is not the limit here.
  EXPECT_EQ(w.nav->LaneCount(), 402);
  EXPECT_TRUE(w.nav->InSpaceLane(11));
  EXPECT_TRUE(w.nav->InSpaceLane(523));
  EXPECT_TRUE(w.nav->InSpaceLane(2000));
  EXPECT_TRUE(w.nav->InSpaceLane(2399));
  EXPECT_FALSE(w.nav->InSpaceLane(2400));
  EXPECT_FALSE(w.nav->InSpaceLane(0));
  EXPECT_FALSE(w.h.io.HasFile("0&9PORTS.DAT"));  // nothing was built
  EXPECT_EQ(w.prompts, 0);
}

TEST(SpaceLanes, LaneFileOfTheWorkingDirectoryFollowsTheBaseDirectory) {
  // The base directory goes to the navigator's constructor, so the start is held back until it can
  // be passed.
  LaneWorld w(false);
  w.Start("work/");
  w.h.io.SetFile("work/MAXHOPS.DAT", std::string(" 45\r\n"));
  EXPECT_TRUE(w.nav->LoadSpaceLanes());
  EXPECT_EQ(w.File("work/FEDSPACE.DAT"), kLanes);
  EXPECT_EQ(w.File("work/0&9PORTS.DAT"), kStamp);
  EXPECT_FALSE(w.h.io.HasFile("FEDSPACE.DAT"));
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
struct StampCase {
  const char* name;
  std::optional<std::string> stamp;  // nullopt: missing
  bool rebuilt;
};

class PortStamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(PortStamp, MismatchRebuildsAndTheNewLanesServeTheRun) {
  LaneWorld w;
  w.h.io.SetFile("MAXHOPS.DAT", std::string(" 45\r\n"));
  // Sector 3000 is on no course, so its presence tells the old lane set from a rebuilt one, both
  // in the file and in memory.
  w.h.io.SetFile("FEDSPACE.DAT", std::string("3000\r\n"));
  if (GetParam().stamp) w.h.io.SetFile("0&9PORTS.DAT", *GetParam().stamp);
  // The old lanes are loaded first, because a rebuild must also replace the set already in memory
  // and not just add to it.
  ASSERT_TRUE(w.nav->LoadSpaceLanes());
  ASSERT_TRUE(w.nav->InSpaceLane(3000));
  EXPECT_TRUE(w.nav->CheckPortStamp());
  if (GetParam().rebuilt) {
    EXPECT_EQ(w.File("FEDSPACE.DAT"), kLanes);
    EXPECT_EQ(w.File("0&9PORTS.DAT"), kStamp);
    EXPECT_FALSE(w.nav->InSpaceLane(3000));
    EXPECT_TRUE(w.nav->InSpaceLane(1000));
    EXPECT_EQ(w.nav->LaneCount(), 5);
  } else {
    EXPECT_EQ(w.File("FEDSPACE.DAT"), "3000\r\n");
    EXPECT_TRUE(w.nav->InSpaceLane(3000));
  }
  EXPECT_EQ(w.File("MAXHOPS.DAT"), " 45\r\n");
  // Only a missing stamp prints an error. A stamp that is there but differs leads to the rebuild
  // without one.
  EXPECT_EQ(w.h.ScreenText().find("**ERROR**") != std::string::npos, !GetParam().stamp.has_value());
}

// The stamp is compared by value, line by line, with blanks ignored: 5 23 counts as 523 and a
// missing last line end does no harm. Swapped ports, text or a missing third line are a mismatch.
INSTANTIATE_TEST_SUITE_P(Stamps, PortStamp,
                         ::testing::Values(StampCase{"exact", std::string(kStamp), false},
                                           StampCase{"without_blanks", std::string("7\r\n523\r\n1499\r\n"), false},
                                           StampCase{"extra_blanks_no_last_line_end",
                                                     std::string("  7 \r\n 5 23\r\n  1499"), false},
                                           StampCase{"missing", std::nullopt, true},
                                           StampCase{"other_ports", std::string("   7\r\n 524\r\n1499\r\n"), true},
                                           StampCase{"order_matters", std::string(" 523\r\n   7\r\n1499\r\n"), true},
                                           StampCase{"text_line", std::string("   7\r\nabc\r\n1499\r\n"), true},
                                           StampCase{"short", std::string("   7\r\n 523\r\n"), true}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(PortStamp, FailedCourseInARebuildIsReportedFalse) {
  LaneWorld w(false);
  // Clearing 14 alone would not cut off port A: C could still reach it in 3 hops by 1499 523 13 7.
  // Taking 13 out of the warps of 523 closes that way too.
  w.Warp(14, {});  // C -> A and B -> A are gone
  w.Warp(523, {15});
  w.Start();
  w.h.io.SetFile("MAXHOPS.DAT", std::string(" 45\r\n"));
  EXPECT_FALSE(w.nav->CheckPortStamp());
  EXPECT_TRUE(w.h.io.HasFile("FEDSPACE.DAT"));  // written all the same
  EXPECT_EQ(w.File("0&9PORTS.DAT"), kStamp);
}

class CacheFileCreation : public ::testing::TestWithParam<const char*> {};

// Each file in turn cannot be created. The run must end with code 99 and name the file, leaving
// neither that file nor a temporary one behind.
TEST_P(CacheFileCreation, FailureIsReportedAndEndsWithCode99) {
  LaneWorld w;
  w.h.io.SetReadOnly(GetParam(), true);
  const int code = fixture::ExitCode([&] { w.nav->BuildSpaceLanes(); });
  EXPECT_EQ(code, 99);
  const std::string screen = w.h.ScreenText();
  EXPECT_NE(screen.find(std::string("This error occurred: creating ") + GetParam()), std::string::npos) << screen;
  EXPECT_NE(screen.find("Unable to continue..."), std::string::npos);
  EXPECT_FALSE(w.h.io.HasFile(GetParam()));
  for (const auto& [path, bytes] : w.h.io.files()) EXPECT_FALSE(io::IsTemporaryName(path)) << path;
}

INSTANTIATE_TEST_SUITE_P(Files, CacheFileCreation, ::testing::Values("FEDSPACE.DAT", "0&9PORTS.DAT", "MAXHOPS.DAT"));

// Whatever operation of the load fails, the lane set is either loaded as the
// file holds it or the run is given up with the report of the failure: a
// failure is never taken for an empty lane set, nor passed over in silence.
TEST(SpaceLanes, EveryFailingOperationOfTheLoadIsReported) {
  // A first run without a fault counts the file operations of the load; then the load is repeated
  // in a fresh world once per operation, with just that one failing.
  struct Case {
    const char* name;
    bool present;  // FEDSPACE.DAT there before the load (else built first)
  } const cases[] = {{"present", true}, {"built", false}};
  for (const Case& c : cases) {
    auto prepare = [&](LaneWorld& w) {
      w.h.io.SetFile("MAXHOPS.DAT", std::string(" 45\r\n"));
      if (c.present) w.h.io.SetFile("FEDSPACE.DAT", std::string("11\r\n13\r\n"));
      // Reset last, so that operation 1 is the first one of the load and not one from setting up
      // the universe and the planted files.
      w.h.io.ResetOperationCount();
    };
    std::uint64_t operations = 0;
    {
      LaneWorld w;
      prepare(w);
      ASSERT_TRUE(w.nav->LoadSpaceLanes());
      operations = w.h.io.OperationCount();
    }
    for (std::uint64_t n = 1; n <= operations; ++n) {
      SCOPED_TRACE(testing::Message() << c.name << ", operation " << n);
      LaneWorld w;
      prepare(w);
      w.h.io.InjectFault(n, io::MemoryFileIo::Fault::kOnce, 5);
      // Stays empty when the run exits before the load returns. That case and a returned false
      // both require a report.
      std::optional<bool> loaded;
      const int code = fixture::ExitCode([&] { loaded = w.nav->LoadSpaceLanes(); });
      w.h.io.ClearFault();
      const bool reported = w.h.ScreenText().find("**ERROR** [5]") != std::string::npos;
      if (loaded == true) {
        EXPECT_TRUE(w.nav->InSpaceLane(11));
        EXPECT_TRUE(w.nav->InSpaceLane(13));
        // With the lane file present, a load that succeeds must not have printed the error. When
        // the lanes are built first, an error may be reported and the load still succeed, so that
        // is allowed.
        EXPECT_FALSE(c.present && reported) << w.h.ScreenText();
      } else {
        EXPECT_TRUE(reported) << "given up without a report (exit " << code << "):\n" << w.h.ScreenText();
      }
    }
  }
}

TEST(SpaceLanes, UnreadableLaneFileIsReportedNotRebuilt) {
  LaneWorld w;
  w.h.io.SetFile("FEDSPACE.DAT", std::string("11\r\n"));
  w.h.io.ResetOperationCount();
  // Every operation from the first on fails, so trying again cannot hide the fault. The lane file
  // exists but cannot be opened, which must not be treated like a missing one: a rebuild would
  // overwrite it.
  w.h.io.InjectFault(1, io::MemoryFileIo::Fault::kFromThenOn, 5);
  EXPECT_FALSE(w.nav->LoadSpaceLanes());
  w.h.io.ClearFault();
  const std::string screen = w.h.ScreenText();
  EXPECT_NE(screen.find("This error occurred: opening FEDSPACE.DAT"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Finding the major space lanes"), std::string::npos) << screen;
  EXPECT_EQ(w.File("FEDSPACE.DAT"), "11\r\n");
  EXPECT_EQ(w.prompts, 0);
}

}  // namespace
}  // namespace navtest
