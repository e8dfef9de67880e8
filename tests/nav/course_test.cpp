/*
 * Runs the course search on small hand-made warp graphs and compares its text, length and sector
 * array with written expectations and with the result of ExhaustiveCourse on the same warps.
 * Further tests change the warps between searches on one navigator, and follow PlotCourse through
 * to the rows, colours and log lines it produces. Each test builds its own fixture or console, so
 * no state passes from one to the next. The last test covers the exit taken when the warp array
 * gets no memory.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "console/program_exit.h"
#include "exhaustive_search.h"
#include "nav_fixture.h"

namespace navtest {
namespace {

// A text without ">" passes through unchanged, so course texts and the "No path" message can both
// go through it.
std::string C(std::string text) {  // "1>2>9" with the chevron for ">"
  for (char& ch : text)
    if (ch == '>') ch = console::kChevron;
  return text;
}

// For a found course length is its hop count; when there is none it repeats maxHops, as
// CourseLength() does.
struct CourseCase {
  const char* name;
  int count;
  std::vector<std::pair<int, Slots>> warps;
  int maxHops, start, target;
  std::string text;  // ">" for the chevron
  int length;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// CourseCase. Failures then show the case name instead of raw bytes.
void PrintTo(const CourseCase& c, std::ostream* os) { *os << c.name; }

const std::vector<CourseCase>& CourseCases() {
  // Ties go by slot position, not by sector number: slots {2, 3} give 1>2>9, but {3, 2} give
  // 1>3>9. In "lower slot wins at every step" three courses have 3 hops; sector 1 has 2 in its
  // first slot and sector 2 has 5 in its first, hence 1>2>5>9.
  static const std::vector<CourseCase> cases{
      {"adjacent", 9, {{1, {4, 2}}, {2, {9}}}, 255, 1, 2, "1>2", 1},
      {"equal length: lower slot wins", 9, {{1, {2, 3}}, {2, {9}}, {3, {9}}}, 255, 1, 9, "1>2>9", 2},
      {"equal length, slots swapped", 9, {{1, {3, 2}}, {2, {9}}, {3, {9}}}, 255, 1, 9, "1>3>9", 2},
      {"lower slot wins at every step",
       9,
       {{1, {2, 3}}, {2, {5, 4}}, {3, {4}}, {4, {9}}, {5, {9}}},
       255,
       1,
       9,
       "1>2>5>9",
       3},
      {"shorter course beats lower slot", 9, {{1, {2, 3}}, {2, {4}}, {4, {9}}, {3, {9}}}, 255, 1, 9, "1>3>9", 2},
      {"empty slots between used ones", 9, {{1, {3, 0, 0, 2, 0, 0}}, {2, {0, 0, 0, 0, 0, 9}}}, 255, 1, 9, "1>2>9", 2},
      {"duplicate warps", 9, {{1, {3, 2, 2, 3}}, {2, {4}}, {3, {4}}}, 255, 1, 4, "1>3>4", 2},
      {"duplicate of the target", 9, {{1, {2, 4, 4}}, {2, {4}}}, 255, 1, 4, "1>4", 1},
      {"exactly MaxHops", 9, {{1, {2}}, {2, {3}}, {3, {4}}, {4, {5}}}, 4, 1, 5, "1>2>3>4>5", 4},
      {"MaxHops + 1", 9, {{1, {2}}, {2, {3}}, {3, {4}}, {4, {5}}}, 3, 1, 5, "No path available within 3 hops.", 3},
      {"MaxHops 1, adjacent", 9, {{1, {2}}}, 1, 1, 2, "1>2", 1},
      {"one-way: forward", 9, {{1, {2}}}, 255, 1, 2, "1>2", 1},
      {"one-way: back", 9, {{1, {2}}}, 255, 2, 1, "No path available within 255 hops.", 255},
      {"self-warp is skipped", 9, {{1, {1, 2}}, {2, {2, 3}}}, 255, 1, 3, "1>2>3", 2},
      {"start == target: shortest round trip",
       9,
       {{1, {2, 5}}, {2, {3}}, {3, {1}}, {5, {6}}, {6, {7}}, {7, {1}}},
       255,
       1,
       1,
       "1>2>3>1",
       3},
      {"start == target: self-warp", 9, {{1, {2, 1}}, {2, {1}}}, 255, 1, 1, "1>1", 1},
      {"start == target: no way back", 9, {{1, {2}}, {2, {3}}}, 255, 1, 1, "No path available within 255 hops.", 255},
      {"start == target: round trip longer than MaxHops",
       9,
       {{1, {2}}, {2, {3}}, {3, {1}}},
       2,
       1,
       1,
       "No path available within 2 hops.",
       2},
      {"out-of-range warps are empty", 5, {{1, {-3, 6, 32767, 0, -32768, 2}}, {2, {5}}}, 255, 1, 5, "1>2>5", 2},
      {"target above the sector count", 5, {{1, {6}}}, 255, 1, 6, "No path available within 255 hops.", 255},
      {"target 0 is no sector", 5, {{1, {0, 2}}}, 255, 1, 0, "No path available within 255 hops.", 255},
      {"negative target", 5, {{1, {-1}}}, 255, 1, -1, "No path available within 255 hops.", 255},
      {"start outside the universe", 5, {{1, {2}}}, 255, 7, 2, "No path available within 255 hops.", 255},
      {"unconnected", 9, {{1, {2}}, {3, {4}}}, 255, 1, 4, "No path available within 255 hops.", 255},
  };
  return cases;
}

class CourseCaseTest : public ::testing::TestWithParam<CourseCase> {};

TEST_P(CourseCaseTest, MatchesExpectedAndOracle) {
  const CourseCase& c = GetParam();
  NavFixture f;
  f.SetSectorCount(c.count);
  for (const auto& [s, slots] : c.warps) f.warps->Set(s, slots);
  f.nav.SetMaxHops(c.maxHops);
  f.nav.FindCourse(c.start, c.target);

  EXPECT_EQ(f.nav.CourseText(), C(c.text));
  EXPECT_EQ(f.nav.CourseLength(), c.length);
  // A course text starts with the digits of its start sector and the failure message with "N", so
  // the first character tells which result the case expects.
  const bool found = c.text[0] >= '1' && c.text[0] <= '9';
  EXPECT_EQ(f.nav.CourseFound(), found);
  if (found) {
    // The array counts from 1: "1>2>9" with length 2 has 1, 2, 9 at indexes 1 to 3 and the closing
    // 0 at index 4.
    EXPECT_EQ(f.nav.Course()[1], c.start);
    EXPECT_EQ(f.nav.Course()[static_cast<std::size_t>(c.length + 1)], c.target);
    EXPECT_EQ(f.nav.Course()[static_cast<std::size_t>(c.length + 2)], 0);
  } else {
    EXPECT_EQ(f.nav.Course(), nav::CourseArray{});
  }

  // No step budget is passed, so the oracle runs to its end. Comparing text and array as well as
  // length also catches a wrong choice among equally short courses.
  const ExhaustiveResult oracle = ExhaustiveCourse(*f.warps, c.count, c.maxHops, c.start, c.target);
  EXPECT_EQ(oracle.courseText, f.nav.CourseText());
  EXPECT_EQ(oracle.courseLength, f.nav.CourseLength());
  EXPECT_EQ(oracle.course, f.nav.Course());
}

// GoogleTest allows only letters, digits and underscores here and needs unique names, so two cases
// must differ in more than punctuation. "MaxHops + 1" becomes "MaxHops___1".
INSTANTIATE_TEST_SUITE_P(Courses, CourseCaseTest, ::testing::ValuesIn(CourseCases()), [](const auto& p) {
  std::string name;
  for (char ch : std::string(p.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return name;
});

TEST(Course, LongestCourseKeepsEverySectorInItsText) {
  // 255 hops through four-digit sectors: the text is far above 255 characters
  // and must still name every sector.
  NavFixture f;
  f.SetSectorCount(5000);
  // The last warp set is 4254 to 4255, which makes exactly 255 hops. SetMaxHops is not called, so
  // the test also relies on the navigator starting with a limit of 255.
  for (int i = 0; i < 255; ++i) f.warps->Set(4000 + i, {static_cast<std::int16_t>(4001 + i)});
  f.nav.FindCourse(4000, 4255);
  ASSERT_EQ(f.nav.CourseLength(), 255);
  std::string expected;
  for (int i = 0; i < 255; ++i) expected += std::to_string(4000 + i) + console::kChevron;
  expected += "4255";
  // The expected text has 255 * 5 + 4 = 1279 characters.
  EXPECT_EQ(f.nav.CourseText(), expected);
  EXPECT_EQ(f.nav.Course()[256], 4255);
  // Set replaces the direct warp to 4255, so the end of the chain becomes 4254>4256>4255, one hop
  // over the limit.
  f.warps->Set(4254, {4256});  // 256 hops needed now
  f.warps->Set(4256, {4255});
  f.nav.FindCourse(4000, 4255);
  EXPECT_FALSE(f.nav.CourseFound());
}

// The same navigator searches before and after each change, so anything it keeps from the earlier
// warps or sector count would show up as an outdated course.
TEST(Course, ResultFollowsChangedWarps) {
  NavFixture f;
  f.SetGraph(9, {{1, {2}}, {2, {3}}});
  f.nav.FindCourse(1, 3);
  EXPECT_EQ(f.nav.CourseText(), C("1>2>3"));
  f.warps->Set(1, {3});
  f.nav.FindCourse(1, 3);
  EXPECT_EQ(f.nav.CourseText(), C("1>3"));
  // The warp from 1 to 3 is still set, but a number above the sector count is treated as an empty
  // slot.
  f.SetSectorCount(2);  // sector 3 leaves the universe
  f.nav.FindCourse(1, 3);
  EXPECT_FALSE(f.nav.CourseFound());
}

TEST(Course, WithoutPathCalculationsEveryCourseIsTheDirectJumpAndNothingIsPrinted) {
  NavFixture f;
  f.SetGraph(9, {{1, {2}}});
  f.enablePathCalculations = false;
  EXPECT_TRUE(f.nav.PlotCourse(1, 7, 4));  // not linked at all
  EXPECT_EQ(f.nav.CourseText(), C("1>7"));
  EXPECT_EQ(f.nav.CourseLength(), 1);
  EXPECT_EQ(f.nav.Course()[1], 1);
  EXPECT_EQ(f.nav.Course()[2], 7);
  EXPECT_EQ(f.nav.Course()[3], 0);
  EXPECT_TRUE(f.ScreenBlank());
}

struct HeadingCase {
  int shipClass;
  std::string heading;
};

class PlotHeading : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(PlotHeading, ScreenShowsComputedHeadingCourseAndEmptyLine) {
  NavFixture f;
  f.SetGraph(9, {{1, {2, 3}}, {2, {9}}, {3, {9}}});
  // Both 1>2>9 and 1>3>9 have two hops; the lower slot decides for sector 2.
  EXPECT_TRUE(f.nav.PlotCourse(1, 9, GetParam().shipClass));
  // "Computing shortest path..." is overwritten in full by "Computed.".
  EXPECT_EQ(f.ScreenText().substr(0, f.ScreenText().find("||")), "Computed.|" + GetParam().heading + "|" + C("1>2>9"));
  EXPECT_EQ(f.screen.At(1, 1).attribute, 9);  // light blue
  EXPECT_EQ(f.screen.At(1, 2).attribute, 2);  // green "The shortest path "
  // RowText positions count from 0 and screen columns from 1, hence the + 1 below. The digit of
  // "sector 1" is 7 places after its "s", so its column is the found position + 8.
  const std::string row2 = f.screen.RowText(2);
  EXPECT_EQ(f.screen.At(static_cast<int>(row2.find('(')) + 1, 2).attribute, 5);  // magenta
  EXPECT_EQ(f.screen.At(static_cast<int>(row2.find("sector 1")) + 8, 2).attribute, 10);
  EXPECT_EQ(f.screen.At(static_cast<int>(row2.size()), 2).attribute, 10);  // the ":"
  EXPECT_EQ(f.screen.At(1, 3).attribute, 14);                              // yellow course
  EXPECT_EQ(f.screen.Row(), 5);                                            // after the empty line
}

// Two hops cost 8 turns in class 4 and 30 in class 16, that is 4 and 15 a hop. Classes 0 and 20
// expect a heading without turns.
INSTANTIATE_TEST_SUITE_P(
    Classes, PlotHeading,
    ::testing::Values(HeadingCase{0, "The shortest path (2 hops) from sector 1 to sector 9 is:"},
                      HeadingCase{4, "The shortest path (2 hops, 8 turns) from sector 1 to sector 9 is:"},
                      HeadingCase{16, "The shortest path (2 hops, 30 turns) from sector 1 to sector 9 is:"},
                      HeadingCase{20, "The shortest path (2 hops) from sector 1 to sector 9 is:"}));

// The chain needs 3 hops and the limit is 2. The "2 hops" in the heading is that limit, because
// the length holds MaxHops when no course is found.
TEST(PlotCourse, NoCourseBlinksRedAndReturnsFalse) {
  NavFixture f;
  f.SetGraph(9, {{1, {2}}, {2, {3}}, {3, {4}}});
  f.nav.SetMaxHops(2);
  EXPECT_FALSE(f.nav.PlotCourse(1, 4, 0));
  EXPECT_EQ(f.screen.RowText(2), "The shortest path (2 hops) from sector 1 to sector 4 is:");
  EXPECT_EQ(f.screen.RowText(3), "No path available within 2 hops.");
  // 0x80 is the blink bit of the text attribute, added to colour 12.
  EXPECT_EQ(f.screen.At(1, 3).attribute, 0x80 | 12);  // blinking light red
}

TEST(PlotCourse, OnlyTheCourseLineGoesToTheLog) {
  NavFixture f;
  f.SetGraph(9, {{1, {2}}});
  // Without colour codes in the log, the course and its line end can be searched for as one plain
  // string.
  f.out.log().SetAnsiInLog(false);
  f.out.log().Open("KALDORNS.LOG", true, "01/01/95", "00:00:00");
  f.out.SetLogging(true);
  f.nav.PlotCourse(1, 2, 0);
  // Closed before the file is read, so the check does not depend on when the log writes its lines.
  f.out.log().Close();
  const std::string log = f.io.FileText("KALDORNS.LOG");
  EXPECT_NE(log.find(C("1>2") + "\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("shortest"), std::string::npos) << log;
  // "Comput" matches both "Computing" and "Computed.".
  EXPECT_EQ(log.find("Comput"), std::string::npos) << log;
}

TEST(WarpArray, RefusedMemoryPrintsTwoPlainLinesAndEndsWithCode1) {
  io::MemoryFileIo io;
  console::VirtualScreen screen;
  console::Console out{screen, io};
  try {
    // The callback refuses the very first request, so no pointer is made and the message names #0.
    // The exit arrives as an exception, which lets the test check the code and the screen
    // afterwards.
    nav::AllocateWarpArray(out, [](std::size_t) { return false; });
    FAIL() << "no exit";
  } catch (const console::ProgramExit& e) {
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_EQ(screen.RowText(1), "Insufficient Memory to create all pointers for WarpArray...");
  EXPECT_EQ(screen.RowText(2), "Last pointer created was #0...");
}

}  // namespace
}  // namespace navtest
