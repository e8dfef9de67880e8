// The one way into a program's work and back: whether the work returns its
// code or ends by throwing ProgramExit, the caller gets the code, the
// screen is restored once (light gray, the whole screen, the cursor on row
// 24), and a run that did not end with 0 writes nothing.
#include <gtest/gtest.h>

#include <string>

#include "console/clock.h"
#include "console/program_exit.h"
#include "console/screen.h"
#include "empire/own_files.h"
#include "frame/batch.h"
#include "support/memory_file_io.h"

namespace {

// Counts the restores: SetWindow of the whole screen.
class CountingScreen : public console::VirtualScreen {
 public:
  void SetWindow(int left, int top, int right, int bottom) override {
    if (left == 1 && top == 1 && right == kColumns && bottom == kRows) ++restores;
    VirtualScreen::SetWindow(left, top, right, bottom);
  }
  int restores = 0;
};

struct Ending {
  const char* name;
  int code;
  bool throws;
};

constexpr Ending kEndings[] = {
    {"returns 0", 0, false},
    {"returns 1", 1, false},
    {"throws 1", 1, true},
    {"throws 65", 65, true},
    {"throws a game file's code", 7, true},
};

// The work a program does before it ends: a file written, a window and a
// colour of its own.
int Work(frame::BatchContext& ctx, const Ending& e) {
  EXPECT_EQ(io::AppendToFile(ctx.io, empire::kEmpireStateFileName, "home 12\r\n"), io::Result::kOk);
  ctx.screen.SetWindow(1, 3, console::Screen::kColumns, 23);
  ctx.screen.SetAttribute(12);
  ctx.screen.MoveTo(5, 10);
  if (e.throws) throw console::ProgramExit{e.code};
  return e.code;
}

void ExpectRestoredOnce(const CountingScreen& screen, const std::string& what) {
  EXPECT_EQ(screen.restores, 1) << what;
  EXPECT_EQ(screen.Attribute(), 7) << what;
  EXPECT_EQ(screen.Row(), 24) << what;
  EXPECT_EQ(screen.window().top, 1) << what;
  EXPECT_EQ(screen.window().bottom, console::Screen::kRows) << what;
}

TEST(RunProgram, InProcessTheCallerGetsTheCodeAndTheScreenIsRestoredOnce) {
  for (const Ending& e : kEndings) {
    io::MemoryFileIo disk;
    CountingScreen screen;
    console::FixedClock clock;
    frame::BatchContext ctx(disk, screen, clock, 1);
    EXPECT_EQ(frame::RunProgram(ctx, [&e](frame::BatchContext& c) { return Work(c, e); }), e.code) << e.name;
    ExpectRestoredOnce(screen, e.name);
  }
}

TEST(RunProgram, ARunGoesThroughItOnceAndWritesOnlyAfterZero) {
  for (const Ending& e : kEndings) {
    io::MemoryFileIo disk;
    CountingScreen screen;
    console::FixedClock clock;
    frame::BatchDoors doors{disk, screen, clock, 1, false, {}};
    const int code = frame::RunBatch(
        frame::CommandLine{}, doors, [&e](frame::BatchContext& ctx, const frame::CommandLine&) { return Work(ctx, e); },
        "tester");
    EXPECT_EQ(code, e.code) << e.name;
    ExpectRestoredOnce(screen, e.name);
    EXPECT_EQ(disk.Exists(empire::kEmpireStateFileName), e.code == 0) << e.name;
  }
}

}  // namespace
