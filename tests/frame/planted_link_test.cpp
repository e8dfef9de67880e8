// A link planted while a run works, between the checks at its start and the
// writes of its commit: the file door opens every file relative to its
// directory and never through a link, so the link's target is not written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console/clock.h"
#include "console/program_exit.h"
#include "console/screen.h"
#include "empire/own_files.h"
#include "frame/batch.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kal_planted_XXXXXX";
    dir_ = ::mkdtemp(pattern);
    back_ = fs::current_path();
    fs::current_path(dir_);
    std::ofstream("victim") << "precious";
  }
  void TearDown() override {
    fs::current_path(back_);
    fs::remove_all(dir_);
  }
  // A run whose work writes KALDORNS.DAT and then plants a link at name.
  int RunPlanting(const std::string& name) {
    auto disk = io::MakePosixFileIo();
    console::VirtualScreen screen;
    console::FixedClock clock;
    frame::BatchDoors doors{*disk, screen, clock, 1, false, {}};
    return frame::RunBatch(
        frame::CommandLine{}, doors,
        [&](frame::BatchContext& ctx, const frame::CommandLine&) {
          EXPECT_EQ(io::AppendToFile(ctx.io, empire::kEmpireStateFileName, "home 12\r\n"), io::Result::kOk);
          fs::create_symlink("victim", name);
          return 0;
        },
        "tester");
  }
  std::string dir_;
  fs::path back_;
};

TEST_F(InTempDir, ALinkPlantedAtTheJournalIsNotWrittenThrough) {
  EXPECT_EQ(RunPlanting(empire::kJournalFileName), console::kExitCommitFailed);
  EXPECT_EQ(Read("victim"), "precious");
  EXPECT_FALSE(fs::exists(empire::kEmpireStateFileName)) << "nothing of the run was written";
}

TEST_F(InTempDir, ALinkPlantedAtAFileOfTheRunIsNotWrittenThrough) {
  // Read as missing at the start, a link at the name when the commit makes it.
  EXPECT_EQ(RunPlanting(empire::kEmpireStateFileName), console::kExitCommitFailed);
  EXPECT_EQ(Read("victim"), "precious");
  // The name the run would have made is taken back, the link with it.
  EXPECT_FALSE(fs::exists(fs::symlink_status(empire::kEmpireStateFileName)));
  EXPECT_FALSE(fs::exists(empire::kJournalFileName)) << "the commit took itself back";
}

}  // namespace
