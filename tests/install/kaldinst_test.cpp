// The installer's run on an in-memory universe: what it leaves behind, its
// refusals and their exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/ini_file.h"
#include "config/settings.h"
#include "console/text.h"
#include "frame/batch.h"
#include "gamedb/records.h"
#include "install/installation.h"
#include "install/kaldinst.h"
#include "support/e2e.h"
#include "support/game_fixture.h"
#include "support/memory_file_io.h"

namespace {

using gamedb::JournalEntry;
using gamedb::Sector;

// Runs the whole installer against files held in memory and checks its exit code, log, screen and
// the files it leaves. The fixture prepares a universe and settings; Run writes them, drives the
// installer through the batch frame and keeps the screen for inspection. Tests change the universe
// or settings first, or pass a file layer that makes chosen operations fail, and then often
// compare the game files with a snapshot taken earlier. The last test leaves the installer out and
// creates uninstall files in a temporary directory on the real disk.
const std::string kChevron = "\xAF";

// GoogleTest builds a new object for each test, so no files or settings carry over between tests.
// Within one test they do: a second Run meets what the first one left behind.
class KaldinstRun : public ::testing::Test {
 protected:
  // Offers two nebulae. Orion System must be rejected, as its sector 23 is listed in FEDSPACE.DAT,
  // which leaves Andromeda, sectors 30 to 33, to be converted.
  KaldinstRun() : u(fixture::MakeUniverse({.sectors = 60, .users = 8, .ships = 10, .planets = 5})) {
    settings = config::EditorDefaults();
    settings.PathToTW = fixture::kGameDir;
    // Without colour sequences the log lines can be compared as plain text.
    settings.ANSIInLog = false;
    settings.AllowAllToPlay = 3;
    auto name = [&](int s, std::string_view n) { u.sectors[static_cast<std::size_t>(s)].Set(Sector::regionName, n); };
    for (int s = 20; s <= 25; ++s) name(s, "Orion System");  // 23 lies in a lane
    for (int s = 30; s <= 33; ++s) name(s, "Andromeda");
    // The warp leads from the nebula to sector 40, which has no region name of its own; a
    // successful run turns it into the neutral zone.
    u.sectors[31].Set(Sector::warps, 0, std::int16_t{40});
    // With this file present the lanes need not be worked out; the lane test erases it to force
    // that step.
    io.SetFile("FEDSPACE.DAT", "23\r\n");
  }

  // Writes the files and runs the installer; the exit code.
  int Run(const std::string& maxHopsAnswer = "", io::FileIo* through = nullptr) {
    // The universe is written once, so that a later run finds the files as the previous run left
    // them and not a fresh game.
    if (!written) {
      fixture::WriteUniverse(io, u);
      written = true;
    }
    // Settings are written on every run, so a test may change them between runs. They go straight
    // to the in-memory files, not through the faulty layer, which therefore sees the installer's
    // own operations alone.
    EXPECT_TRUE(config::WriteSettings(settings, io, "KALDORNS.INI"));
    // A new screen for each run keeps the text of an earlier run from satisfying a check on this
    // one.
    screen = std::make_unique<console::VirtualScreen>();
    frame::BatchContext ctx(through ? *through : io, *screen, clock, 5);
    // Gives the prepared answer to the first question and then reports no more input; with an
    // empty answer there is none from the start.
    ctx.console.SetLineSource([&, asked = false](std::string& line) mutable {
      if (asked || maxHopsAnswer.empty()) return false;
      asked = true;
      line = maxHopsAnswer;
      return true;
    });
    const int code = frame::RunProgram(ctx, install::KaldinstWork);
    window = screen->window();
    return code;
  }

  // A copy of the files below the game directory with their contents. The installer's own files,
  // such as KALDORNS.UI and KALDORNS.LOG, lie outside it and have to be checked separately.
  std::map<std::string, std::vector<std::uint8_t>> GameFiles() const {
    std::map<std::string, std::vector<std::uint8_t>> out;
    for (const auto& [path, bytes] : io.files())
      if (path.rfind(std::string(fixture::kGameDir) + "/", 0) == 0) out[path] = bytes;
    return out;
  }
  std::string Log() const { return io.FileText("KALDORNS.LOG"); }
  // The text must run up to the end of a log line but may start in the middle of one, so a leading
  // chevron or indent can be left out.
  bool Logged(const std::string& line) const { return Log().find(line + "\r\n") != std::string::npos; }
  Sector SectorOnFile(int n) const { return fixture::LoadRecord<Sector>(io, fixture::GamePath("TWSECT.DAT"), n); }

  fixture::Universe u;
  config::Settings settings;
  io::MemoryFileIo io;
  // Time stands still during a run, which is why the elapsed time in the log is exactly 0.00
  // milliseconds.
  console::FixedClock clock{console::LocalTime{1995, 3, 7, 21, 5, 7, 0}};
  std::unique_ptr<console::VirtualScreen> screen;
  console::VirtualScreen::Window window{};
  // A test that writes the universe itself, to take a snapshot before the run, must set this to
  // true; one that empties the files must set it to false so that Run writes them again.
  bool written = false;
};

TEST_F(KaldinstRun, InstallsAndRecordsWhatItDid) {
  io.SetFile("KALDORNS.LOG", "an old installation's log\r\n");
  ASSERT_EQ(Run(), 0) << Log();
  EXPECT_EQ(io.FileText("KALDORNS.DAT"), "31\r\n1\r\n");
  // Each line holds the sector number, right-aligned to four places, followed by the region name
  // it had before. Sector 40 had no name, so its line ends after the number.
  EXPECT_EQ(io.FileText("KALDORNS.UI"), "  31Andromeda\r\n  30Andromeda\r\n  32Andromeda\r\n  33Andromeda\r\n  40\r\n");
  EXPECT_EQ(SectorOnFile(40).Get(Sector::regionName), "Kaldorn Neutral Zone");
  // The rejected nebula keeps its name.
  EXPECT_EQ(SectorOnFile(23).Get(Sector::regionName), "Orion System");

  const std::string journal = fixture::GamePath("TWOPENG.DAT");
  // The journal is counted and loaded from record 0, so its two entries are records 0 and 1.
  ASSERT_EQ(fixture::RecordsIn(io, journal, JournalEntry::kSize), 2u);
  EXPECT_EQ(fixture::LoadRecord<JournalEntry>(io, journal, 0).Get(JournalEntry::text),
            "~B~iTHE KALDORNS~b~i have been unleashed in this universe...");
  EXPECT_EQ(fixture::LoadRecord<JournalEntry>(io, journal, 1).Get(JournalEntry::text), "~B~iTraders Beware...");

  // A new log: the old one is gone; the run's milestones are in it.
  const std::string log = Log();
  EXPECT_EQ(log.find("an old installation's log"), std::string::npos);
  EXPECT_TRUE(Logged(kChevron + " BEGINNING INSTALATION..."));
  EXPECT_TRUE(Logged(kChevron + " Orion System failed because it either contains existing planets,"));
  EXPECT_TRUE(Logged(kChevron + " INSTALATION COMPLETE..."));
  EXPECT_TRUE(Logged(kChevron + " Elapsed Time: 0.00 milliseconds...")) << log;
  // Compares positions in the log to show that the opening line comes before the checks.
  EXPECT_LT(log.find("BEGINNING"), log.find("Checking for sufficient"));
  // The lines scrolled below the banner and above row 24; the run ends
  // with the whole screen as the window.
  EXPECT_NE(screen->RowText(2).find("INSTALLATION UTILITY"), std::string::npos);
  EXPECT_NE(screen->RowText(22).find("Elapsed Time"), std::string::npos) << screen->RowText(22);
  EXPECT_EQ(screen->RowText(24), "");
  EXPECT_EQ(screen->RowText(25), "");
  EXPECT_EQ(window.top, 1);
  EXPECT_EQ(window.bottom, 25);
}

TEST_F(KaldinstRun, SecondRunRefusesAndChangesNoGameFile) {
  ASSERT_EQ(Run(), 0);
  const auto before = GameFiles();
  const std::string ui = io.FileText("KALDORNS.UI");
  const std::string dat = io.FileText("KALDORNS.DAT");
  const std::string firstLog = Log();
  EXPECT_EQ(Run(), 1);
  // Comparing whole files catches any changed byte, not just changes in the sectors or ships a
  // test would think to look at.
  EXPECT_EQ(GameFiles(), before);
  EXPECT_EQ(io.FileText("KALDORNS.UI"), ui);
  EXPECT_EQ(io.FileText("KALDORNS.DAT"), dat);
  // The refusal goes to the end of the log the installed empire has, which
  // keeps its history.
  const std::string log = Log();
  // The old log must still be there, byte for byte, at the start of the new one; ASSERT stops here
  // if it was cut or rewritten.
  ASSERT_EQ(log.compare(0, firstLog.size(), firstLog), 0);
  EXPECT_TRUE(Logged("Uninstall file: KALDORNS.UI found.  Use KALDUNIN.EXE to remove"));
  EXPECT_TRUE(Logged("the current installation of THE KALDORNS first.  If it is not"));
  EXPECT_TRUE(Logged("currently installed, then simply delete the uninstall file."));
  // On the screen the lines follow the banner.
  EXPECT_EQ(screen->RowText(2).find("THE KALDORNS  v2.0.  INSTALLATION UTILITY"), 19u);
  EXPECT_EQ(screen->RowText(5), "Uninstall file: KALDORNS.UI found.  Use KALDUNIN.EXE to remove");
}

// The in-memory files, with one file that cannot be reached as it is: every
// operation on it fails with blocked (5: a directory that cannot be searched)
// or, with blocked 2, it is not found by the test but still there to be
// created over (made by someone else meanwhile).
class OneFileAwry : public io::FileIo {
 public:
  OneFileAwry(io::MemoryFileIo& mem, std::string path, int blocked)
      : mem_(mem), path_(std::move(path)), blocked_(io::ResultOf(blocked)) {}
  io::Result Open(const std::string& path, io::OpenMode mode, io::FileHandle& handle) override {
    // In the not-found case just the read-only open is refused, and other modes reach the real
    // file. With any other result every open of this path fails.
    if (path == path_ && (blocked_ != io::Result::kFileNotFound || mode == io::OpenMode::kReadOnly)) return blocked_;
    return mem_.Open(path, mode, handle);
  }
  io::Result Close(io::FileHandle h) override { return mem_.Close(h); }
  io::Result Seek(io::FileHandle h, std::uint64_t offset) override { return mem_.Seek(h, offset); }
  io::Result Read(io::FileHandle h, void* buffer, std::size_t len, std::size_t& got) override {
    return mem_.Read(h, buffer, len, got);
  }
  io::Result Write(io::FileHandle h, const void* buffer, std::size_t len) override {
    return mem_.Write(h, buffer, len);
  }
  io::Result Size(io::FileHandle h, std::uint64_t& size) override { return mem_.Size(h, size); }
  io::Result Truncate(io::FileHandle h, std::uint64_t size) override { return mem_.Truncate(h, size); }
  io::Result Sync(io::FileHandle h) override { return mem_.Sync(h); }
  // Removal is refused in both cases, so the installer cannot get past the file by deleting it.
  io::Result Remove(const std::string& path) override {
    return path == path_ ? io::Result::kAccessDenied : mem_.Remove(path);
  }
  io::Result Rename(const std::string& from, const std::string& to) override { return mem_.Rename(from, to); }
  // The file is reported as absent in both cases, although it is there; the truth shows up only
  // when it is opened or created.
  bool Exists(const std::string& path) override { return path != path_ && mem_.Exists(path); }
  io::Result ListDirectory(const std::string& dir, std::vector<std::string>& names) override {
    return mem_.ListDirectory(dir, names);
  }
  io::Result CreateWithPermissions(const std::string& path, unsigned permissions, io::FileHandle& handle) override {
    return path == path_ && blocked_ != io::Result::kFileNotFound
               ? blocked_
               : mem_.CreateWithPermissions(path, permissions, handle);
  }
  // In the not-found case the creation goes through to the in-memory files, where it meets the
  // existing file. That is how the installer learns of it after its earlier test saw none.
  io::Result CreateNew(const std::string& path, io::FileHandle& handle) override {
    return path == path_ && blocked_ != io::Result::kFileNotFound ? blocked_ : mem_.CreateNew(path, handle);
  }

 private:
  io::MemoryFileIo& mem_;
  std::string path_;
  io::Result blocked_;
};

// An installation is there, but its uninstall file cannot be told from a
// missing one by asking whether it exists: the installer must not install a
// second empire over the first nor empty the file, and must say why it stops.
TEST_F(KaldinstRun, UninstallFileThatCannotBeCheckedStopsAndChangesNothing) {
  struct Case {
    const char* name;
    int blocked;
    const char* logged;  // the line of the log that says why
    const char* report;  // the report on the screen, if any
  } const cases[] = {
      {"cannot be searched", 5, "\xAF The uninstall file KALDORNS.UI cannot be read: nothing was installed.",
       "This error occurred: opening KALDORNS.UI"},
      // The test found no file: the run went on with a new log.
      {"appears meanwhile", 2, "Uninstall file: KALDORNS.UI found.  Use KALDUNIN.EXE to remove", nullptr},
  };
  // Each case starts from empty files and a normal installation, then runs the installer again
  // through the faulty layer.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    io = io::MemoryFileIo();
    io.SetFile("FEDSPACE.DAT", "23\r\n");
    written = false;
    ASSERT_EQ(Run(), 0);
    const auto before = GameFiles();
    const std::string ui = io.FileText("KALDORNS.UI");
    const std::string dat = io.FileText("KALDORNS.DAT");
    const std::string firstLog = Log();
    // Makes sure there is something to lose; otherwise the later comparison would also pass for an
    // emptied file.
    ASSERT_FALSE(ui.empty());
    OneFileAwry awry(io, "KALDORNS.UI", c.blocked);
    EXPECT_EQ(Run("", &awry), 1);
    EXPECT_EQ(GameFiles(), before);
    EXPECT_EQ(io.FileText("KALDORNS.UI"), ui);
    EXPECT_EQ(io.FileText("KALDORNS.DAT"), dat);
    EXPECT_TRUE(Logged(c.logged)) << Log();
    // The first case keeps the old log, which already holds this line from the good installation,
    // so the search starts behind it. In the second case the log is new and is searched from its
    // start.
    EXPECT_EQ(Log().find(kChevron + " BEGINNING INSTALATION...", c.report ? firstLog.size() : 0), std::string::npos);
    if (c.report) {
      EXPECT_EQ(Log().compare(0, firstLog.size(), firstLog), 0) << "the installed empire's log was emptied";
      bool shown = false;
      // The report may stand on any row, so all 25 are looked at.
      for (int row = 1; row <= 25; ++row) shown = shown || screen->RowText(row) == c.report;
      EXPECT_TRUE(shown);
    }
  }
}

TEST_F(KaldinstRun, ShortageStopsBeforeAnyRecordAndWithoutKaldornsDat) {
  // Six commanders are wanted, but three of the eight user records are taken below, which leaves 5
  // available against 6 required.
  settings.AllowAllToPlay = 6;
  for (int n = 1; n <= 3; ++n) {
    u.users[static_cast<std::size_t>(n)].Set(gamedb::User::name, "P");
    u.users[static_cast<std::size_t>(n)].Set(gamedb::User::secondName, "P");
    u.users[static_cast<std::size_t>(n)].Set(gamedb::User::inUse, std::uint8_t{1});
  }
  // Written here and not by Run, because the snapshot has to be taken before the installer starts.
  fixture::WriteUniverse(io, u);
  written = true;
  const auto before = GameFiles();
  EXPECT_EQ(Run(), 99);
  EXPECT_EQ(GameFiles(), before);
  EXPECT_FALSE(io.HasFile("KALDORNS.DAT"));
  EXPECT_TRUE(io.HasFile("KALDORNS.UI")) << "left behind, so the next run refuses";
  // The uninstall file was created before the shortage was found, but no sector had been converted
  // yet, so it has no lines.
  EXPECT_EQ(io.FileText("KALDORNS.UI"), "");
  EXPECT_TRUE(Logged("Insufficient Empty User Records:  5 available,  6 required."));
  EXPECT_TRUE(Logged("SORRY- CANNOT INSTALL!"));
  EXPECT_TRUE(Logged("THE KALDORNS could not be installed, due to an insufficient number of empty"));
  EXPECT_TRUE(Logged("Ships, Planets or Corporations."));
  EXPECT_EQ(Log().find("Elapsed Time"), std::string::npos);
}

TEST_F(KaldinstRun, KaldornsDatThatCannotBeCreatedStopsWith99) {
  fixture::WriteUniverse(io, u);
  written = true;
  const auto before = GameFiles();
  // The file does not exist yet; the mark on its name makes the creation fail.
  io.SetReadOnly("KALDORNS.DAT", true);
  EXPECT_EQ(Run(), 99);
  EXPECT_EQ(GameFiles(), before);
  EXPECT_TRUE(Logged("THE KALDORNS could not be installed, due to the inability to create the data"));
  EXPECT_TRUE(Logged("file KALDORNS.DAT."));
}

// The file error behind either stop reaches standard error with its step,
// and the empire gets no commanders, planets or defences.
TEST_F(KaldinstRun, KaldornsDatThatCannotBeWrittenSaysWhy) {
  struct Case {
    const char* refused;  // the name made read-only
    const char* step;
  };
  // Blocking the name itself fails at the creating step. Blocking KALDORNS.DAT.new~ lets that step
  // pass, and the error appears when the file is closed.
  for (const Case& c :
       {Case{"KALDORNS.DAT", "creating: KALDORNS.DAT"}, Case{"KALDORNS.DAT.new~", "closing: KALDORNS.DAT"}}) {
    SCOPED_TRACE(c.step);
    io.files().clear();
    io.SetFile("FEDSPACE.DAT", "23\r\n");
    written = false;
    io.SetReadOnly(c.refused, true);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run(), 99);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The mark is lifted again so that the next case is refused by its own name alone.
    io.SetReadOnly(c.refused, false);
    EXPECT_NE(err.find(std::string("This error occurred: ") + c.step), std::string::npos) << err;
    // Creating the home planet comes after KALDORNS.DAT, so this line must not be in the log.
    EXPECT_EQ(Log().find("Creating Home Planet"), std::string::npos) << Log();
  }
}

// TWCFIG.DAT, read as usual at start, whose rewrite with the raised
// corporation member limit fails at one step.
class ConfigRewriteFails : public io::ForwardingFileIo {
 public:
  // The point at which the rewrite fails: opening the file, writing to it or flushing it.
  enum class Step { kOpen, kWrite, kSync };
  ConfigRewriteFails(io::FileIo& inner, Step step) : ForwardingFileIo(inner), step_(step) {}
  io::Result Open(const std::string& path, io::OpenMode mode, io::FileHandle& handle) override {
    const bool config = path == fixture::GamePath("TWCFIG.DAT");
    // The first open is the normal read at start and always passes. The counter goes up with every
    // open of the configuration, so under kOpen the second one and those after it are refused.
    if (config && opens_++ > 0 && step_ == Step::kOpen) return io::Result::kAccessDenied;
    const io::Result rc = ForwardingFileIo::Open(path, mode, handle);
    // Remembers the handle of the latest successful open, since Write and Sync are given a handle
    // and no path to recognise the file by.
    if (config && !io::Failed(rc)) config_ = handle;
    return rc;
  }
  io::Result Write(io::FileHandle h, const void* buffer, std::size_t len) override {
    return h == config_ && step_ == Step::kWrite ? io::Result::kWriteError : ForwardingFileIo::Write(h, buffer, len);
  }
  io::Result Sync(io::FileHandle h) override {
    return h == config_ && step_ == Step::kSync ? io::Result::kDriveNotReady : ForwardingFileIo::Sync(h);
  }

 private:
  Step step_;
  int opens_ = 0;
  io::FileHandle config_ = io::kNoFile;
};

// The commanders need the raised limit: a rewrite that fails stops the run
// with the installation's error exit (so the run's transaction keeps
// nothing), after the report, before the corporation or a commander is made.
TEST_F(KaldinstRun, AMemberLimitThatCannotBeWrittenStopsWith99) {
  using Step = ConfigRewriteFails::Step;
  struct Case {
    Step step;
    const char* report;
  };
  // A failed flush is reported as a writing error, so the last two cases expect the same words.
  for (const Case& c : {Case{Step::kOpen, "Creating "}, Case{Step::kWrite, "Writing "}, Case{Step::kSync, "Writing "}}) {
    SCOPED_TRACE(c.report);
    io = io::MemoryFileIo();
    io.SetFile("FEDSPACE.DAT", "23\r\n");
    // A limit of 2 is below the 3 members the installer asks for, which forces the rewrite this
    // test is about.
    u.config.Set(gamedb::GameConfig::maxCorpMembers, std::uint8_t{2});
    fixture::WriteUniverse(io, u);
    written = true;
    const auto before = GameFiles();
    ConfigRewriteFails faulty(io, c.step);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run("", &faulty), 99);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("This error occurred: " + std::string(c.report) + fixture::GamePath("TWCFIG.DAT")),
              std::string::npos)
        << err;
    EXPECT_TRUE(Logged("  " + kChevron + " Updating Configuration - Allowing 3 members on each corporation..."));
    // Names the four files that hold corporations, users, ships and planets; other game files,
    // such as the sectors, are not compared here.
    for (const char* file : {"TWCORP.DAT", "TWUSER.DAT", "TWSHIP.DAT", "TWPLAN.DAT"})
      EXPECT_EQ(GameFiles().at(fixture::GamePath(file)), before.at(fixture::GamePath(file))) << file;
    EXPECT_EQ(Log().find("INSTALATION COMPLETE"), std::string::npos);
  }
}

TEST_F(KaldinstRun, NoNebulaLeavesEmptyStateFiles) {
  // A planet in sector 32 rules out Andromeda, and Orion System is already barred by the lane
  // through 23, so no nebula is left. This stop ends with code 1, not with the 99 of a shortage.
  u.planets[1].Set(gamedb::Planet::inUse, std::uint8_t{1});
  u.planets[1].Set(gamedb::Planet::sector, std::int16_t{32});
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(io.FileText("KALDORNS.UI"), "");
  // Both files have been created by the time the search for a nebula fails, and both stay behind
  // empty.
  EXPECT_TRUE(io.HasFile("KALDORNS.DAT"));
  EXPECT_EQ(io.FileText("KALDORNS.DAT"), "");
  EXPECT_TRUE(Logged("CANNOT INSTALL!"));
}

TEST_F(KaldinstRun, UninstallFileThatCannotBeCreatedCostsOnlyItsLines) {
  io.SetReadOnly("KALDORNS.UI", true);
  // Here no uninstall file exists and none can be made, which does not stop the installation: the
  // run succeeds and just warns that the sector information is not kept. An existing file that
  // cannot be read does stop it.
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(io.HasFile("KALDORNS.UI"));
  EXPECT_TRUE(Logged(kChevron + " Error Creating Uninstall file KALDORNS.UI."));
  EXPECT_TRUE(Logged(kChevron + " Sector information will not be saved."));
  EXPECT_EQ(io.FileText("KALDORNS.DAT"), "31\r\n1\r\n");
}

TEST_F(KaldinstRun, BadInitialShipClassStopsBeforeAnythingIsWritten) {
  // Valid classes run from 1 to 19, so 0 and 20 are the values just outside and 200 lies far
  // beyond.
  for (int c : {0, 20, 200}) {
    SCOPED_TRACE(c);
    settings.InitialShipClass = static_cast<std::uint8_t>(c);
    fixture::WriteUniverse(io, u);
    written = true;
    const auto before = GameFiles();
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(GameFiles(), before);
    // The class is checked before the uninstall file is created, so after this stop the next run
    // is not refused.
    EXPECT_FALSE(io.HasFile("KALDORNS.UI"));
    EXPECT_NE(Log().find("InitialShipClass"), std::string::npos);
  }
}

// Each line that says why the installation stops reaches standard error
// too (cron keeps only that), and none is wider than the screen.
TEST_F(KaldinstRun, EveryReasonForStoppingReachesStandardError) {
  struct Case {
    const char* what;
    int code;
    std::vector<std::string> reasons;
  } cases[] = {
      {"shortage",
       99,
       {"SORRY- CANNOT INSTALL!", "Insufficient Empty User Records:  5 available,  6 required.",
        "THE KALDORNS could not be installed, due to an insufficient number of empty",
        "Ships, Planets or Corporations."}},
      {"no nebula",
       1,
       {"CANNOT INSTALL!", "There are no nebulaes available to convert to the Kaldorn Star Empire, because",
        "elsewhere or do a BIGBANG..."}},
      {"ship class",
       1,
       {"\xC2\xBB The setting InitialShipClass is 20; it must be a ship class",
        "  from 1 to 19.  Re-run Config Program..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, as the previous one may have put users or planets into it. Orion
    // System is left out, so Andromeda is the only candidate.
    u = fixture::MakeUniverse({.sectors = 60, .users = 8, .ships = 10, .planets = 5});
    for (int s = 30; s <= 33; ++s) u.sectors[static_cast<std::size_t>(s)].Set(Sector::regionName, "Andromeda");
    settings.AllowAllToPlay = 3;
    settings.InitialShipClass = 10;
    // The case name selects the setup; it is turned into a std::string because comparing two char
    // pointers would compare addresses, not text.
    if (std::string(c.what) == "shortage") {
      settings.AllowAllToPlay = 6;
      for (int n = 1; n <= 3; ++n) {
        u.users[static_cast<std::size_t>(n)].Set(gamedb::User::name, "P");
        u.users[static_cast<std::size_t>(n)].Set(gamedb::User::secondName, "P");
        u.users[static_cast<std::size_t>(n)].Set(gamedb::User::inUse, std::uint8_t{1});
      }
    } else if (std::string(c.what) == "no nebula") {
      u.planets[1].Set(gamedb::Planet::inUse, std::uint8_t{1});
      u.planets[1].Set(gamedb::Planet::sector, std::int16_t{32});
    } else {
      settings.InitialShipClass = 20;
    }
    io.files().clear();
    io.SetFile("FEDSPACE.DAT", "23\r\n");
    written = false;
    ::testing::internal::CaptureStderr();
    const int code = Run();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.code);
    for (const std::string& line : c.reasons)
      EXPECT_NE(err.find(line + "\n"), std::string::npos) << line << "\n" << err;
    for (const std::string& line : io::SplitLines(err)) {
      // Counts characters and not bytes by skipping UTF-8 continuation bytes, those of the form
      // 10xxxxxx. The two-byte chevron thus counts as one.
      const auto glyphs = std::count_if(line.begin(), line.end(), [](char ch) { return (ch & 0xC0) != 0x80; });
      // At most 79 characters are allowed, one less than a screen row of 80.
      EXPECT_LT(glyphs, 80) << line;
    }
  }
}

TEST_F(KaldinstRun, UnreadableConfigurationEndsWith1) {
  fixture::WriteUniverse(io, u);
  written = true;
  // Without the configuration the run ends before the uninstall file is created.
  io.files().erase(fixture::GamePath("TWCFIG.DAT"));
  EXPECT_EQ(Run(), 1);
  EXPECT_FALSE(io.HasFile("KALDORNS.UI"));
}

TEST_F(KaldinstRun, LanesAreBuiltWithTheAnsweredCourseLength) {
  // Removing the lane file makes the installer ask for the longest course and search for the lanes
  // itself.
  io.files().erase("FEDSPACE.DAT");
  ASSERT_EQ(Run("45"), 0) << Log();
  // The answer 45 is stored with one leading space, and the lanes found are saved as a new
  // FEDSPACE.DAT.
  EXPECT_EQ(io.FileText("MAXHOPS.DAT"), " 45\r\n");
  EXPECT_TRUE(io.HasFile("FEDSPACE.DAT"));
  EXPECT_TRUE(Logged(kChevron + " Finding the major space lanes..."));
}

// On the disk the uninstall file is made only where none is: one that is
// there (made meanwhile) keeps its lines, whatever test came before.
TEST(UninstallFileOnDisk, CreationNeverEmptiesAnExistingFile) {
  e2e::TempDir dir;
  const auto io = io::MakePosixFileIo();
  console::VirtualScreen screen;
  console::Console out(screen, *io);
  e2e::WriteFile(dir / "KALDORNS.UI", "  31Andromeda\r\n");
  empire::UninstallFile kept(*io, out, dir / "KALDORNS.UI");
  // An existing file gives its own result and leaves the object closed, so nothing can be added to
  // the old lines through it.
  EXPECT_EQ(kept.Create(), io::Result::kFileExists);
  EXPECT_FALSE(kept.IsOpen());
  EXPECT_EQ(e2e::ReadFile(dir / "KALDORNS.UI"), "  31Andromeda\r\n");

  // A free name in the same directory shows that the refusal above came from the existing file and
  // not from the directory.
  empire::UninstallFile made(*io, out, dir / "NEW.UI");
  ASSERT_EQ(made.Create(), io::Result::kOk);
  made.RecordConvertedSector(17, "Orion System");
  made.Close();
  // The number is right-aligned to four places, so 17 is preceded by two spaces, and the name
  // follows directly.
  EXPECT_EQ(e2e::ReadFile(dir / "NEW.UI"), "  17Orion System\r\n");
}

}  // namespace
