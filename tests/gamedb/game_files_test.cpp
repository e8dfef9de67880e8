// The game file set: configuration, opening, the record operations'
// reports and exit codes, messages and the journal.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <set>

#include "console/calendar.h"
#include "console/exit_codes.h"
#include "console/signals.h"
#include "console/program_exit.h"
#include "console/text.h"
#include "gamedb/game_files.h"
#include "support/game_fixture.h"
#include "support/memory_file_io.h"

namespace {

using namespace gamedb;
using fixture::ExitCode;
using fixture::GamePath;
using io::MemoryFileIo;

// Counts the writes that reach the file system.
class CountingIo : public MemoryFileIo {
 public:
  // The count goes up before the call is passed on, so a write that then fails is counted too. The
  // base's result is returned unchanged, so the code under test sees the same file system as
  // without the counter.
  io::Result Write(io::FileHandle h, const void* b, std::size_t n) override {
    ++writes;
    return MemoryFileIo::Write(h, b, n);
  }
  // Runs on for the life of the object with no reset, so an expected value covers everything done
  // since the object was made.
  int writes = 0;
};

// Puts a line break between the lines and none after the last, to compare with ScreenText. The
// break is chosen by whether anything has been gathered yet, so an empty first line leaves no
// trace: {"", "a"} gives "a".
std::string Join(std::initializer_list<std::string> lines) {
  std::string out;
  for (const auto& l : lines) out += (out.empty() ? "" : "\n") + l;
  return out;
}

// --- the configuration -------------------------------------------------------

TEST(OpenGameConfig, AddsTheSlashAndCopiesTheLimits) {
  // Both spellings must end as "tw/", because file names are put straight after the path. The five
  // counts given differ from each other, so a limit filled from the wrong field of the
  // configuration shows up.
  for (std::string path : {"tw", "tw/"}) {
    SCOPED_TRACE(path);
    auto u = fixture::MakeUniverse({.sectors = 1000, .users = 7, .ships = 8, .ports = 9, .planets = 11});
    fixture::GameHarness h;
    fixture::WriteUniverse(h.io, u);
    ASSERT_TRUE(h.files.OpenGameConfig(path));
    EXPECT_EQ(h.files.gamePath(), "tw/");
    EXPECT_EQ(h.files.limits().sectors, 1000);
    EXPECT_EQ(h.files.limits().users, 7);
    EXPECT_EQ(h.files.limits().ships, 8);
    EXPECT_EQ(h.files.limits().ports, 9);
    EXPECT_EQ(h.files.limits().planets, 11);
    EXPECT_EQ(h.files.limits().corps, 50);
    EXPECT_EQ(h.files.config(), u.config);
    EXPECT_EQ(h.ScreenText(), "");
  }
}

// The slash is added to an empty path as well, which turns it into "/" and the configuration's
// name into /TWCFIG.DAT. The settings file has to exist for this: without it the same empty
// argument is refused before any game file is sought.
TEST(OpenGameConfig, EmptyPathIsTheRoot) {
  fixture::GameHarness h;
  h.io.SetFile("KALDORNS.INI", std::string("\r\n[GLOBAL]\r\nPathToTW=\r\n"));
  h.io.SetFile("/TWCFIG.DAT", fixture::FileBytes(std::vector{fixture::MakeUniverse().config}));
  EXPECT_TRUE(h.files.OpenGameConfig(""));
  EXPECT_EQ(h.files.gamePath(), "/");
}

// The first two lines are the usual report of a missing file. The third is added because the path
// came out empty, where the bare name /TWCFIG.DAT would not tell the user which setting to change.
TEST(OpenGameConfig, EmptyPathThatFindsNothingSaysWhatToSet) {
  fixture::GameHarness h;
  h.io.SetFile("KALDORNS.INI", std::string("\r\n[GLOBAL]\r\nPathToTW=\r\n"));
  EXPECT_FALSE(h.files.OpenGameConfig(""));
  EXPECT_EQ(h.ScreenText(), Join({"**ERROR** [2] - File not found.", "This error occurred: Opening /TWCFIG.DAT",
                                  "PathToTW in KALDORNS.INI is empty: set it to the directory of the game's files."}));
}

// Without a settings file the empty path is the built-in one: the report
// names the missing file and how to make it, and no game file is looked for
// at the root (where one would be found all the same).
TEST(OpenGameConfig, NoSettingsFileSaysWhereAndHowToMakeOne) {
  fixture::GameHarness h;
  // The configuration is put at the root on purpose. If the empty path were followed here the open
  // would succeed, so the false result shows that the search stopped at the missing settings file.
  h.io.SetFile("/TWCFIG.DAT", fixture::FileBytes(std::vector{fixture::MakeUniverse().config}));
  EXPECT_FALSE(h.files.OpenGameConfig(""));
  const std::string text = h.ScreenText();
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // report begins with these words. The rest of the line is left open.
  EXPECT_EQ(text.rfind("No KALDORNS.INI in /", 0), 0u) << text;
  EXPECT_NE(text.find("\nMake one there with kaldcfg, or copy the example and set PathToTW in it:\n"
                      "cp " KALDORNS_EXAMPLE_SETTINGS " KALDORNS.INI"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("TWCFIG"), std::string::npos) << text;
}

// An unusable configuration is reported and gives false, so the caller decides what to do; the
// record operations end the run instead. The short file has 353 bytes, one less than the 354 of a
// record, which makes it a read error rather than a missing file.
TEST(OpenGameConfig, FailuresAreReportedAndReturnFalse) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;  // empty: no file
    std::string expected;
  } cases[] = {
      {"missing", {}, Join({"**ERROR** [2] - File not found.", "This error occurred: Opening tw/TWCFIG.DAT"})},
      {"short", std::vector<std::uint8_t>(353, 1),
       Join({"**ERROR** [100] - Disk read error.", "This error occurred: Reading tw/TWCFIG.DAT"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::GameHarness h;
    if (!c.bytes.empty()) h.io.SetFile("tw/TWCFIG.DAT", c.bytes);
    EXPECT_FALSE(h.files.OpenGameConfig("tw"));
    EXPECT_EQ(h.ScreenText(), c.expected);
    // At takes the column first and then the row, both from 1, and the mask keeps the text colour
    // without the background. "**ERROR** " fills columns 1 to 10, so the bracket stands in column
    // 11.
    EXPECT_EQ(h.screen.At(1, 1).attribute & 0x0F, 10);  // "**ERROR** " light green
    EXPECT_EQ(h.screen.At(11, 1).attribute & 0x0F, 2);  // "[" green
    EXPECT_EQ(h.screen.At(1, 2).attribute & 0x0F, 2);
  }
}

// A current day of 0 counts as not yet set: opening copies the start day into it and writes the
// configuration back. The second open finds 1234 instead of 0 and must leave the file alone, which
// is why the write count is checked again after it.
TEST(OpenGameConfig, CurrentDayZeroIsSetFromTheStartDayOnce) {
  auto u = fixture::MakeUniverse({.currentDay = 0, .startDay = 1234});
  CountingIo io;
  fixture::WriteUniverse(io, u);
  console::VirtualScreen screen;
  console::FixedClock clock;
  console::Console out(screen, io);
  {
    GameFiles files(io, out, clock);
    ASSERT_TRUE(files.OpenGameConfig("tw"));
    EXPECT_EQ(files.config().Get(GameConfig::currentDay), 1234);
  }
  // One write for the whole record, not one for each field. The count also shows that
  // WriteUniverse fills the disk without passing through Write.
  EXPECT_EQ(io.writes, 1);
  const auto stored = fixture::LoadRecord<GameConfig>(io, "tw/TWCFIG.DAT", 0);
  EXPECT_EQ(stored.Get(GameConfig::currentDay), 1234);
  // Comparing whole records, with only the day changed in the expected one, shows that the rewrite
  // carried every other field over as it was.
  GameConfig expected = u.config;
  expected.Set(GameConfig::currentDay, 1234);
  EXPECT_EQ(stored, expected);
  EXPECT_EQ(fixture::RecordsIn(io, "tw/TWCFIG.DAT", 354), 1u);

  GameFiles again(io, out, clock);
  ASSERT_TRUE(again.OpenGameConfig("tw"));
  EXPECT_EQ(io.writes, 1);
  EXPECT_EQ(screen.RowText(1), "");
}

TEST(OpenGameConfig, RefusesMoreSectorsThanTheExploredMapHolds) {
  // 5000 is the last accepted count and 5001 the first refused. 65535 guards the type: read as a
  // signed 16-bit number it would be -1 and slip under the limit.
  for (std::uint16_t sectors : {5000, 5001, 65535}) {
    SCOPED_TRACE(sectors);
    // A small universe is built and only the count in its configuration is changed afterwards, so
    // no large sector file is needed. The day of 0 matters: an accepted configuration gets its day
    // written, so an unchanged file after a refusal shows that the limit is checked first.
    auto u = fixture::MakeUniverse({.sectors = 1, .currentDay = 0});
    u.config.Set(GameConfig::sectorCount, sectors);
    fixture::GameHarness h;
    fixture::WriteUniverse(h.io, u);
    const bool accepted = h.files.OpenGameConfig("tw");
    EXPECT_EQ(accepted, sectors <= 5000);
    if (!accepted) {
      EXPECT_EQ(h.ScreenText(),
                Join({"**ERROR** TWCFIG.DAT holds " + std::to_string(sectors) + " sectors; at most 5000 are supported.",
                      "This error occurred: Checking tw/TWCFIG.DAT"}));
      // Refused before anything is written.
      EXPECT_EQ(fixture::LoadRecord<GameConfig>(h.io, "tw/TWCFIG.DAT", 0), u.config);
    }
  }
}

TEST(OpenGameConfig, TheRewriteIsTheWholeFile) {
  auto u = fixture::MakeUniverse({.currentDay = 0, .startDay = 7});
  fixture::GameHarness h;
  fixture::WriteUniverse(h.io, u);
  // 46 bytes of filler follow the 354 of the record. Writing over the start of the file would
  // leave them there; the rewrite has to end with a file of just one record.
  h.io.files()["tw/TWCFIG.DAT"].resize(400, 0xEE);
  ASSERT_TRUE(h.files.OpenGameConfig("tw"));
  EXPECT_EQ(h.io.files()["tw/TWCFIG.DAT"].size(), 354u);
  EXPECT_EQ(fixture::LoadRecord<GameConfig>(h.io, "tw/TWCFIG.DAT", 0).Get(GameConfig::currentDay), 7);
}

TEST(OpenGameConfig, AFailedRewriteKeepsTheOldFile) {
  auto u = fixture::MakeUniverse({.currentDay = 0, .startDay = 7});
  fixture::GameHarness h;
  fixture::WriteUniverse(h.io, u);
  // ListDirectory, Open, Seek, Read, Close; then the rewrite's ListDirectory,
  // Open, and its Write fails.
  h.io.InjectFault(8, MemoryFileIo::Fault::kOnce, 101);
  // The failed rewrite is reported but does not refuse the configuration, so the run can go on.
  // The fault is given as a plain 8 because nothing has been counted on this disk before the open.
  // The file still has day 0, so a later open tries the rewrite again.
  EXPECT_TRUE(h.files.OpenGameConfig("tw"));
  EXPECT_EQ(h.ScreenText(),
            Join({"**ERROR** [101] - Disk write error.", "This error occurred: Writing tw/TWCFIG.DAT"}));
  EXPECT_EQ(fixture::LoadRecord<GameConfig>(h.io, "tw/TWCFIG.DAT", 0), u.config);
}

TEST(GameFileNames, FoundWhateverTheirCase) {
  auto u = fixture::MakeUniverse();
  u.sectors[3].Set(Sector::fighters, 77);
  fixture::GameHarness h;
  fixture::WriteUniverse(h.io, u, "Games/TW");
  // Rename two files to lower and mixed case.
  auto& files = h.io.files();
  // Copying the bytes to the new name and erasing the old one stands in for a rename. The old name
  // must go, or the upper-case file would still be found and the test would prove nothing.
  files["Games/TW/twsect.dat"] = files["Games/TW/TWSECT.DAT"];
  files.erase("Games/TW/TWSECT.DAT");
  files["Games/TW/TwCfig.Dat"] = files["Games/TW/TWCFIG.DAT"];
  files.erase("Games/TW/TWCFIG.DAT");
  // Taken away so that one open covers both cases: files found under an odd spelling, and one that
  // has to be created because it is in the directory under no spelling.
  files.erase("Games/TW/TWSMF.DAT");
  ASSERT_TRUE(h.files.OpenGameConfig("Games/TW"));
  h.files.OpenGameFiles();
  // FullName gives the name as it stands on the disk, so later opens and reports use the real
  // file. The read below shows that the data comes from it too.
  EXPECT_EQ(h.files.FullName(GameFile::kSectors), "Games/TW/twsect.dat");
  Sector s;
  h.files.ReadSector(3, s);
  EXPECT_EQ(s.Get(Sector::fighters), 77);
  // A missing file is created with the upper-case name.
  EXPECT_TRUE(h.io.HasFile("Games/TW/TWSMF.DAT"));
  EXPECT_EQ(h.files.FullName(GameFile::kMessages), "Games/TW/TWSMF.DAT");
  h.files.CloseGameFiles();
}

// --- opening and closing -----------------------------------------------------

// Records the order of opens and closes.
class OrderIo : public MemoryFileIo {
 public:
  // The base opens first because it is what fills in the handle. Failed opens are neither named
  // nor logged, so the log holds only files that were really open.
  io::Result Open(const std::string& path, io::OpenMode mode, io::FileHandle& h) override {
    const io::Result rc = MemoryFileIo::Open(path, mode, h);
    // Keeps the part after the last slash. Without a slash rfind gives npos, and npos + 1 wraps to
    // 0, so the whole path is kept.
    if (!io::Failed(rc)) names[h] = path.substr(path.rfind('/') + 1);
    if (!io::Failed(rc)) log.push_back("open " + names[h]);
    return rc;
  }
  // A close is given only a handle, so its name comes from what Open stored. It is logged before
  // the base is called, and so appears even if the close fails.
  io::Result Close(io::FileHandle h) override {
    log.push_back("close " + names[h]);
    return MemoryFileIo::Close(h);
  }
  // The file last opened under each handle. Entries stay after a close; an open that gets the same
  // handle again replaces the name.
  std::map<io::FileHandle, std::string> names;
  std::vector<std::string> log;
};

TEST(OpenGameFiles, OpensAndClosesInTheGamesOrder) {
  OrderIo io;
  fixture::WriteUniverse(io, fixture::MakeUniverse());
  console::VirtualScreen screen;
  console::FixedClock clock;
  console::Console out(screen, io);
  GameFiles files(io, out, clock);
  ASSERT_TRUE(files.OpenGameConfig("tw"));
  // Opening the configuration opens and closes a file of its own; those entries are dropped so
  // that the log starts with the game files.
  io.log.clear();
  files.OpenGameFiles();
  files.CloseGameFiles();
  // The closing order is neither the opening order nor its reverse: messages are opened before
  // planets but closed after them, while the other six keep their places.
  const std::vector<std::string> expected{
      "open TWUSER.DAT",  "open TWSHIP.DAT",  "open TWSMF.DAT",   "open TWPLAN.DAT",
      "open TWCORP.DAT",  "open TWPORT.DAT",  "open TWSECT.DAT",  "open TWOPENG.DAT",
      "close TWUSER.DAT", "close TWSHIP.DAT", "close TWPLAN.DAT", "close TWSMF.DAT",
      "close TWCORP.DAT", "close TWPORT.DAT", "close TWSECT.DAT", "close TWOPENG.DAT"};
  EXPECT_EQ(io.log, expected);
}

// The message file and the journal are not in the table, because a missing one of these is
// created, as the tests further down show. The other six end the run, each with its own exit code.
TEST(OpenGameFiles, AMissingFileEndsWithItsCode) {
  struct Case {
    const char* file;
    int code;
  } cases[] = {{"TWUSER.DAT", 9}, {"TWSHIP.DAT", 8}, {"TWPLAN.DAT", 5},
               {"TWCORP.DAT", 2}, {"TWPORT.DAT", 6}, {"TWSECT.DAT", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fixture::GameHarness h;
    fixture::WriteUniverse(h.io, fixture::MakeUniverse());
    h.io.files().erase(GamePath(c.file));
    ASSERT_TRUE(h.files.OpenGameConfig("tw"));
    EXPECT_EQ(ExitCode([&] { h.files.OpenGameFiles(); }), c.code);
    EXPECT_EQ(h.ScreenText(),
              Join({"**ERROR** [2] - File not found.", std::string("This error occurred: OPENING tw/") + c.file}));
    h.files.CloseGameFiles();  // the error path closes what was opened, silently
    EXPECT_EQ(h.ScreenText().find("CLOSING"), std::string::npos);
  }
}

// Only a file that is not there leads to a new one. This one exists and its open fails with 150,
// so the run ends with the message file's code 4 and the stored messages are kept.
TEST(OpenGameFiles, AMessageFileThatCannotBeOpenedIsNotRecreated) {
  fixture::GameHarness h;
  fixture::WriteUniverse(h.io, fixture::MakeUniverse());
  h.io.SetReadOnly("tw/TWSMF.DAT", true);
  ASSERT_TRUE(h.files.OpenGameConfig("tw"));
  EXPECT_EQ(ExitCode([&] { h.files.OpenGameFiles(); }), 4);
  EXPECT_EQ(h.ScreenText(),
            Join({"**ERROR** [150] - Disk is write-protected.", "This error occurred: OPENING tw/TWSMF.DAT"}));
  EXPECT_EQ(fixture::RecordsIn(h.io, "tw/TWSMF.DAT", 186), 1u);
}

// --- the record operations' reports --------------------------------------------

TEST(RecordOperations, NegativeRecordNumberStopsBeforeAnyFileAccess) {
  // The operation's name is part of the printed text, so each row checks that the message names
  // the routine that was called. The exit code is 1 for all of them, whichever file the record
  // belongs to.
  struct Case {
    const char* op;
    std::function<void(GameFiles&)> call;
  } cases[] = {
      {"ReadShip",
       [](GameFiles& f) {
         Ship r;
         f.ReadShip(-1, r);
       }},
      {"WriteUser", [](GameFiles& f) { f.WriteUser(-1, User{}); }},
      {"WriteAlien", [](GameFiles& f) { f.WriteAlien(-1, Message{}); }},
      {"ReadSector",
       [](GameFiles& f) {
         Sector r;
         f.ReadSector(-1, r);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    fixture::GameHarness h;
    ASSERT_TRUE(h.Start(fixture::MakeUniverse()));
    // The disk counts its operations, so an equal count afterwards shows that the number was
    // refused before a seek. A check made later could already have moved the file's position.
    const auto before = h.io.OperationCount();
    EXPECT_EQ(ExitCode([&] { c.call(h.files); }), 1);
    EXPECT_EQ(h.io.OperationCount(), before);
    EXPECT_EQ(h.ScreenText(),
              Join({"**ERROR**", std::string("Negative Record Number passed to ") + c.op + "() - Record #-1"}));
    // Columns start at 1, so the length of the row is also the column of its last character, here
    // the 1 of "#-1". The number is light green where the words before it are green.
    const int numberColumn = static_cast<int>(h.screen.RowText(2).size());
    EXPECT_EQ(h.screen.At(1, 1).attribute & 0x0F, 10);
    EXPECT_EQ(h.screen.At(1, 2).attribute & 0x0F, 2);
    EXPECT_EQ(h.screen.At(numberColumn, 2).attribute & 0x0F, 10);
  }
}

TEST(RecordOperations, ReadingPastTheEndIsADiskReadError) {
  fixture::GameHarness h;
  // Ten sectors make eleven records, 0 to 10, since record 0 is in the file as well. Record 10 is
  // therefore the last one that can be read and 11 the first that cannot.
  ASSERT_TRUE(h.Start(fixture::MakeUniverse({.sectors = 10})));
  Sector s;
  h.files.ReadSector(10, s);  // the last record
  EXPECT_EQ(ExitCode([&] { h.files.ReadSector(11, s); }), 7);
  EXPECT_EQ(h.ScreenText(),
            Join({"**ERROR** [100] - Disk read error.", "This error occurred: READING Record #11, tw/TWSECT.DAT"}));
}

TEST(RecordOperations, AHalfRecordAtTheEndIsADiskReadError) {
  auto u = fixture::MakeUniverse({.users = 2});
  fixture::GameHarness h;
  fixture::WriteUniverse(h.io, u);
  // Record 2 starts at byte 2852 and keeps only 700 of its 1426 bytes. The read gets some data but
  // not a whole record, and that must fail just as reading nothing does.
  h.io.files()["tw/TWUSER.DAT"].resize(2 * 1426 + 700);
  ASSERT_TRUE(h.files.OpenGameConfig("tw"));
  h.files.OpenGameFiles();
  User r;
  EXPECT_EQ(ExitCode([&] { h.files.ReadUser(2, r); }), 9);
  EXPECT_EQ(h.screen.RowText(2), "This error occurred: READING Record #2, tw/TWUSER.DAT");
}

TEST(RecordOperations, FailingStepsNameTheStepRecordAndFile) {
  struct Case {
    const char* what;
    // Counted from the call itself, with the file already open: each operation makes one seek and
    // then one read or write, so 1 and 2 reach both ways it can fail.
    int step;  // the operation that fails: 1 seek, 2 read or write
    int code;
    std::function<void(GameFiles&)> call;
    // The exact wording, which is not the same for all operations: a failing seek in WriteAlien
    // prints "Record # 2" with a space, and its failing write names the file but no record. A
    // shared report routine would have to keep these differences.
    std::string line1, line2;
    // The exit code depends on the file and not on the step or the error: messages end with 4
    // whether the seek or the write failed.
    int exit;
  } cases[] = {
      {"read seek", 1, 156,
       [](GameFiles& f) {
         Planet r;
         f.ReadPlanet(2, r);
       },
       "**ERROR** [156] - Disk seek error.", "This error occurred: SEEKING During READ, Record #2, tw/TWPLAN.DAT", 5},
      {"read", 2, 100,
       [](GameFiles& f) {
         Port r;
         f.ReadPort(1, r);
       },
       "**ERROR** [100] - Disk read error.", "This error occurred: READING Record #1, tw/TWPORT.DAT", 6},
      {"write seek", 1, 156, [](GameFiles& f) { f.WriteCorp(12, Corp{}); }, "**ERROR** [156] - Disk seek error.",
       "This error occurred: SEEKING During WRITE, Record #12, tw/TWCORP.DAT", 2},
      {"write", 2, 101, [](GameFiles& f) { f.WriteShip(3, Ship{}); }, "**ERROR** [101] - Disk write error.",
       "This error occurred: WRITING Record #3, tw/TWSHIP.DAT", 8},
      {"alien seek", 1, 156, [](GameFiles& f) { f.WriteAlien(2, Message{}); }, "**ERROR** [156] - Disk seek error.",
       "This error occurred: SEEKING During WRITE, Record # 2, tw/TWSMF.DAT", 4},
      {"alien write", 2, 150, [](GameFiles& f) { f.WriteAlien(2, Message{}); },
       "**ERROR** [150] - Disk is write-protected.", "This error occurred: WRITING tw/TWSMF.DAT", 4},
      {"unknown code", 2, 77,
       [](GameFiles& f) {
         // IoErrorText has no words for 77, so the report says "Unknown." but still prints the
         // number. The run ends with the user file's code, as with a known error.
         User r;
         f.ReadUser(1, r);
       },
       "**ERROR** [77] - Unknown.", "This error occurred: READING Record #1, tw/TWUSER.DAT", 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::GameHarness h;
    ASSERT_TRUE(h.Start(fixture::MakeUniverse()));
    h.io.InjectFault(h.io.OperationCount() + c.step, MemoryFileIo::Fault::kOnce, c.code);
    EXPECT_EQ(ExitCode([&] { c.call(h.files); }), c.exit);
    EXPECT_EQ(h.ScreenText(), Join({c.line1, c.line2}));
  }
}

// The scans of every user read one byte of each, or the few fields they
// test: the bytes ReadUser gives (the rest of the record left as it was),
// and ReadUser's failure where the record is not whole or the disk fails at
// its seek or its read.
TEST(RecordOperations, AUserFieldReadsAsTheWholeRecordDoes) {
  auto u = fixture::MakeUniverse({.users = 3});
  // Values that would show a misread: a byte that is not 0, a text, and a negative number that has
  // to keep its sign when it is read on its own.
  u.users[2].Set(User::corpNumber, std::uint8_t{7});
  u.users[3].Set(User::secondName, "KALDORN 3");
  u.users[3].Set(User::lastOn, std::int16_t{-2});
  {
    fixture::GameHarness h;
    ASSERT_TRUE(h.Start(u));
    // Record 0 is read too, so the partial reads are compared with the whole read from the first
    // record of the file to the last.
    for (std::int32_t n = 0; n <= 3; ++n) {
      User whole;
      h.files.ReadUser(n, whole);
      EXPECT_EQ(h.files.ReadUserField(n, User::corpNumber), whole.Get(User::corpNumber)) << n;
      User part;
      // The filler marks every byte, so one written outside the requested fields is seen even if
      // the record on disk has a 0 there.
      part.bytes.fill(0xEE);
      // The two fields are the ends of one run of bytes: everything from the start of the first to
      // the end of the last is read, including whatever lies between them.
      h.files.ReadUserPart(n, part, User::secondName.info(), User::lastOn.info());
      for (std::size_t k = 0; k < User::kSize; ++k) {
        // The last field belongs to the run, so its size is added to its offset; lastOn is a
        // 16-bit number, hence the 2.
        const bool inside = k >= User::secondName.offset && k < User::lastOn.offset + 2u;
        ASSERT_EQ(part.bytes[k], inside ? whole.bytes[k] : 0xEE) << n << " byte " << k;
      }
    }
    EXPECT_EQ(h.files.ReadUserField(2, User::corpNumber), 7);
    User part;
    h.files.ReadUserPart(3, part, User::secondName.info(), User::lastOn.info());
    EXPECT_EQ(part.View(User::secondName), "KALDORN 3");
    EXPECT_EQ(part.Get(User::lastOn), -2);
  }
  struct Case {
    const char* what;
    std::int32_t record;
    // For half a record the file has 3 * 1426 + 700 bytes: records 0 to 2 are whole and record 3
    // has 700 bytes. Reading it must fail even if the requested bytes are among those 700, because
    // ReadUser would fail there.
    std::size_t userBytes;  // 0: as made
    int faultAt;            // the operation that fails after the size (0: none)
    std::string line1, line2;
    int exit;
  } cases[] = {
      {"past the end", 4, 0, 0, "**ERROR** [100] - Disk read error.", "This error occurred: READING Record #4, tw/TWUSER.DAT",
       9},
      {"half a record", 3, 3 * 1426 + 700, 0, "**ERROR** [100] - Disk read error.",
       "This error occurred: READING Record #3, tw/TWUSER.DAT", 9},
      {"negative", -1, 0, 0, "**ERROR**", "Negative Record Number passed to ReadUser() - Record #-1", 1},
      {"seek", 1, 0, 1, "**ERROR** [156] - Disk seek error.",
       "This error occurred: SEEKING During READ, Record #1, tw/TWUSER.DAT", 9},
      {"read", 1, 0, 2, "**ERROR** [100] - Disk read error.", "This error occurred: READING Record #1, tw/TWUSER.DAT",
       9},
  };
  // Both partial readers go through all five cases, each on a fresh disk, and must print
  // ReadUser's own report and give its exit code. The negative number even names ReadUser() in
  // both.
  const std::pair<const char*, std::function<void(gamedb::GameFiles&, std::int32_t)>> readers[] = {
      {"a byte", [](gamedb::GameFiles& files, std::int32_t n) { files.ReadUserField(n, User::corpNumber); }},
      {"a part",
       [](gamedb::GameFiles& files, std::int32_t n) {
         // The same field as first and last makes the smallest part, a single field.
         User part;
         files.ReadUserPart(n, part, User::name.info(), User::name.info());
       }},
  };
  for (const auto& [reading, read] : readers) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", " + reading);
      fixture::GameHarness h;
      fixture::WriteUniverse(h.io, u);
      if (c.userBytes) h.io.files()["tw/TWUSER.DAT"].resize(c.userBytes);
      ASSERT_TRUE(h.files.OpenGameConfig("tw"));
      h.files.OpenGameFiles();
      // The first operation of a partial read asks for the file's size, hence the extra 1: with
      // faultAt 1 the second operation fails, which is the seek, and with 2 the third, which is
      // the read.
      if (c.faultAt)
        h.io.InjectFault(h.io.OperationCount() + 1 + c.faultAt, MemoryFileIo::Fault::kOnce,
                         c.faultAt == 1 ? 156 : 100);
      EXPECT_EQ(ExitCode([&] { read(h.files, c.record); }), c.exit);
      EXPECT_EQ(h.ScreenText(), Join({c.line1, c.line2}));
    }
  }
}

// A scan of every record visits what reading each gives, in order, a block
// of 128 sectors at a time; it fails as the reads one by one do where the
// file is cut inside a record, and at the size, seek or read of a block
// with that step's report (a short read names the first record it missed).
TEST(RecordOperations, AScanReadsAsTheRecordsOneByOneDo) {
  // 300 sectors take three blocks: 1 to 128, 129 to 256, and a last one of 44 records. This covers
  // the step from one block to the next as well as a block that is not full.
  constexpr int kSectors = 300;
  auto u = fixture::MakeUniverse({.sectors = kSectors});
  for (int n = 1; n <= kSectors; ++n) u.sectors[n].Set(Sector::regionName, "Region " + std::to_string(n));
  {
    fixture::GameHarness h;
    ASSERT_TRUE(h.Start(u));
    std::vector<std::int32_t> visited;
    Sector scanned;
    // The scan fills the caller's record before each visit. The ReadSector inside the visit moves
    // the file's position, so a scan that relied on the position staying put between blocks would
    // go wrong here.
    h.files.ScanRecords(GameFile::kSectors, 1, kSectors, scanned, [&](std::int32_t n) {
      Sector one;
      h.files.ReadSector(n, one);
      ASSERT_EQ(scanned, one) << n;
      visited.push_back(n);
    });
    // A failed ASSERT inside the visit only leaves the lambda, and the scan goes on. The record's
    // number is then not pushed, so the count and the order are checked again outside.
    ASSERT_EQ(visited.size(), static_cast<std::size_t>(kSectors));
    for (std::size_t k = 0; k < visited.size(); ++k) ASSERT_EQ(visited[k], static_cast<std::int32_t>(k + 1));
    // A range whose end lies before its start has no records: it is no error, and the visit is not
    // called.
    h.files.ScanRecords(GameFile::kSectors, 5, 4, scanned, [&](std::int32_t) { ADD_FAILURE() << "an empty range"; });
    // Each visited record written back changed, as the upkeep does.
    h.files.ScanRecords(GameFile::kSectors, 1, kSectors, scanned, [&](std::int32_t n) {
      ASSERT_EQ(scanned.View(Sector::regionName), "Region " + std::to_string(n));
      scanned.Set(Sector::regionName, "Kept " + std::to_string(n));
      // The write changes the file while the rest of the block is already in memory. The check at
      // the top of the next visit shows that writing one record does not disturb those still to
      // come.
      h.files.WriteSector(n, scanned);
    });
    for (int n = 1; n <= kSectors; ++n) {
      Sector one;
      h.files.ReadSector(n, one);
      ASSERT_EQ(one.View(Sector::regionName), "Kept " + std::to_string(n));
    }
    // A scan inside a visit (the upkeep finds a sector's planets so) reads
    // its own blocks: the outer scan's records stay as read, block after
    // block, and so do a third scan's after a stop thrown out of a second.
    int inner = 0;
    h.files.ScanRecords(GameFile::kSectors, 1, kSectors, scanned, [&](std::int32_t n) {
      // True for 1, 101 and 201, so the inner scans start in the first block, in the middle of it,
      // and in the second block. Each reads all 300 records, which gives the 900 checked at the
      // end.
      if (n % 100 == 1) {
        // A record of its own, because a scan overwrites the one it is given. Passing the outer
        // scan's record would change it whatever the scans do with their blocks.
        Sector other;
        h.files.ScanRecords(GameFile::kSectors, 1, kSectors, other, [&](std::int32_t m) {
          ASSERT_EQ(other.View(Sector::regionName), "Kept " + std::to_string(m));
          ++inner;
        });
        // The visit throws on the first record, with most of the block not yet visited. The
        // exception must come out unchanged, and whatever the scan had taken must be usable again
        // by the next one.
        EXPECT_THROW(h.files.ScanRecords(GameFile::kSectors, 1, kSectors, other,
                                         [&](std::int32_t) { throw console::ProgramExit{130}; }),
                     console::ProgramExit);
      }
      // Checked after the inner scans on purpose: the outer record must still be the one for n
      // when they have finished.
      ASSERT_EQ(scanned.View(Sector::regionName), "Kept " + std::to_string(n));
    });
    EXPECT_EQ(inner, 3 * kSectors);
  }
  struct Case {
    const char* what;
    std::size_t sectorBytes;  // 0: as made
    // A scan asks for the size first and then makes a seek and a read for each block: 1 is the
    // size, 2 and 3 the first block, 4 and 5 the second. A failure at 5 therefore names record
    // 129. The short read at 3 brings 64 of the 128 records, so the first one missed is 65.
    int faultAt;              // the operation of the scan that fails (0: none)
    MemoryFileIo::Fault fault;
    std::string line1, line2;
  } cases[] = {
      {"cut inside record 200", 200 * Sector::kSize + 50, 0, MemoryFileIo::Fault::kOnce,
       "**ERROR** [100] - Disk read error.", "This error occurred: READING Record #200, tw/TWSECT.DAT"},
      {"size", 0, 1, MemoryFileIo::Fault::kOnce, "**ERROR** [100] - Disk read error.",
       "This error occurred: SIZING tw/TWSECT.DAT"},
      {"seek", 0, 2, MemoryFileIo::Fault::kOnce, "**ERROR** [100] - Disk read error.",
       "This error occurred: SEEKING During READ, Record #1, tw/TWSECT.DAT"},
      {"read of the second block", 0, 5, MemoryFileIo::Fault::kOnce, "**ERROR** [100] - Disk read error.",
       "This error occurred: READING Record #129, tw/TWSECT.DAT"},
      {"short read", 0, 3, MemoryFileIo::Fault::kShort, "**ERROR** [100] - Disk read error.",
       "This error occurred: READING Record #65, tw/TWSECT.DAT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::GameHarness h;
    fixture::WriteUniverse(h.io, u);
    if (c.sectorBytes) h.io.files()["tw/TWSECT.DAT"].resize(c.sectorBytes);
    ASSERT_TRUE(h.files.OpenGameConfig("tw"));
    h.files.OpenGameFiles();
    if (c.faultAt) h.io.InjectFault(h.io.OperationCount() + c.faultAt, c.fault, 100);
    Sector scanned;
    // The last record visited, kept outside the scan so that it can still be read after the scan
    // has ended by throwing.
    std::int32_t last = 0;
    EXPECT_EQ(ExitCode([&] {
                h.files.ScanRecords(GameFile::kSectors, 1, kSectors, scanned, [&](std::int32_t n) { last = n; });
              }),
              7);  // the sector file's code
    EXPECT_EQ(h.ScreenText(), Join({c.line1, c.line2}));
    // The second block starts at 129, and the cut lies inside it. Records 129 to 199 are whole and
    // are still visited before record 200 is reported, as single reads would do.
    if (c.sectorBytes) EXPECT_EQ(last, 199);  // every whole record before the cut
  }
}

// A short write is reported, and leaves no part of a record: the record
// rewritten in place is written once more whole.
TEST(RecordOperations, AShortWriteIsReportedAndLeavesTheRecordWhole) {
  fixture::GameHarness h;
  fixture::Universe u = fixture::MakeUniverse({.sectors = 4});
  u.sectors[2].Set(Sector::regionName, "Orion System");
  ASSERT_TRUE(h.Start(u));
  const auto before = h.io.OperationCount();
  // The first operation of the write is its seek, the second the write of the record, which is the
  // one cut short.
  h.io.InjectFault(before + 2, MemoryFileIo::Fault::kShort);
  EXPECT_EQ(ExitCode([&] { h.files.WriteSector(2, Sector{}); }), 7);
  EXPECT_EQ(h.screen.RowText(1), "**ERROR** [101] - Disk write error.");
  // A blank record goes over one with a name, so old bytes left behind would show. The record must
  // be wholly the new one, although the run ends with an error.
  EXPECT_EQ(fixture::LoadRecord<Sector>(h.io, fixture::GamePath("TWSECT.DAT"), 2).bytes, Sector{}.bytes);
}

// The size of a record file is asked of the file once and then kept: the
// run's own writes are counted in (a record written past the end, over a
// gap or not, and every append), and after a failed write, which may cut
// the file back, the size is asked again.
TEST(RecordOperations, TheKeptSizeFollowsTheRunsOwnWrites) {
  // Four ships make five records, 0 to 4. The journal is removed so that opening creates an empty
  // one and the appends below start at record 0.
  auto u = fixture::MakeUniverse({.ships = 4});
  u.journal.reset();
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(u));
  const std::string ships = "tw/TWSHIP.DAT", journal = "tw/TWOPENG.DAT";
  EXPECT_EQ(h.files.RecordCount(GameFile::kShips), 5);
  Ship ship;
  ship.Set(Ship::sector, std::int16_t{9});
  struct Step {
    std::int32_t record;
    std::int32_t count;  // the records after the write
  } steps[] = {{7, 8}, {2, 8}, {8, 9}, {12, 13}};
  // The steps in turn: 7 leaves 5 and 6 as a gap and makes eight records; 2 rewrites in place and
  // adds none; 8 goes right at the end; 12 leaves 9 to 11 as a gap and makes thirteen. The kept
  // count is compared with the real file after each.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.record);
    h.files.WriteShip(step.record, ship);
    EXPECT_EQ(h.files.RecordCount(GameFile::kShips), step.count);
    EXPECT_EQ(fixture::RecordsIn(h.io, ships, Ship::kSize), static_cast<std::size_t>(step.count));
  }
  std::vector<std::int32_t> visited;
  // The scan must take the grown size into account, or it would stop at the old end. Records 9 to
  // 11 are read as well, but they are only the gap and do not have the ship's sector, so they are
  // not listed.
  h.files.ScanRecords(GameFile::kShips, 7, 12, ship, [&](std::int32_t n) {
    if (ship.Get(Ship::sector) == 9) visited.push_back(n);
  });
  EXPECT_EQ(visited, (std::vector<std::int32_t>{7, 8, 12}));
  // A short write past a gap: the part written is cut off, the gap before
  // it stays.
  h.io.InjectFault(h.io.OperationCount() + 2, MemoryFileIo::Fault::kShort);  // Seek, then the Write
  EXPECT_EQ(ExitCode([&] { h.files.WriteShip(20, ship); }), 8);
  // Twenty whole records, 0 to 19, and no byte of record 20. The count asked for next has to come
  // from the file again, since a size kept from before the failure would say 13.
  EXPECT_EQ(h.io.files()[ships].size(), 20 * Ship::kSize);
  EXPECT_EQ(h.files.RecordCount(GameFile::kShips), 20);

  // Appends go to the end as it grows; a short write is cut back off, and
  // the next append takes its place.
  for (const char* text : {"first", "second", "third"}) h.files.AppendJournal(text);
  ASSERT_EQ(h.files.RecordCount(GameFile::kJournal), 3);
  h.io.InjectFault(h.io.OperationCount() + 2, MemoryFileIo::Fault::kShort);  // Seek, then the Write
  EXPECT_EQ(ExitCode([&] { h.files.AppendJournal("cut"); }), 1);
  EXPECT_EQ(fixture::RecordsIn(h.io, journal, JournalEntry::kSize), 3u);
  // The size in bytes is checked besides the number of records, so that a piece of an entry left
  // at the end would show.
  EXPECT_EQ(h.io.files()[journal].size(), 3 * JournalEntry::kSize);
  EXPECT_EQ(h.files.RecordCount(GameFile::kJournal), 3);
  // If the kept size still counted the entry that was cut off, this one would land a record too
  // far and leave a hole at record 3.
  h.files.AppendJournal("fourth");
  ASSERT_EQ(fixture::RecordsIn(h.io, journal, JournalEntry::kSize), 4u);
  int n = 0;
  for (const char* text : {"first", "second", "third", "fourth"})
    EXPECT_EQ(fixture::LoadRecord<JournalEntry>(h.io, journal, n++).Get(JournalEntry::text), text);
}

TEST(RecordOperations, AnInterruptStopsBeforeTheNextRecord) {
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(fixture::MakeUniverse()));
  console::InstallInterruptHandlers();
  // The handler does not end the process: the signal is only noted, and the next record operation
  // is where the run stops.
  std::raise(SIGTERM);
  const auto before = h.io.OperationCount();
  Ship r;
  // 128 plus the signal's number is how a shell shows a process ended by a signal; for SIGTERM,
  // which is 15, that is 143. The unchanged operation count shows that the stop comes before the
  // seek.
  EXPECT_EQ(ExitCode([&] { h.files.ReadShip(1, r); }), 128 + SIGTERM);
  EXPECT_EQ(h.io.OperationCount(), before);
  // The note of the signal is shared by the whole process. Left set, it would stop the record
  // operations of the tests that run after this one; the read that follows shows that it is gone.
  console::ResetInterruptForTests();
  h.files.ReadShip(1, r);
}

TEST(IoErrorText, Table) {
  EXPECT_EQ(IoErrorText(2), "File not found.");
  EXPECT_EQ(IoErrorText(103), "File not open.");
  EXPECT_EQ(IoErrorText(158), "Sector Not Found.");
  EXPECT_EQ(IoErrorText(216), "General Protection fault.");
  // Codes without words of their own give "Unknown.", both outside the listed numbers, as 0 is,
  // and between them, as 153 is.
  EXPECT_EQ(IoErrorText(0), "Unknown.");
  EXPECT_EQ(IoErrorText(153), "Unknown.");
}

// --- messages ----------------------------------------------------------------

Message MessageTo(std::int16_t to, std::string_view text = "hello", std::int16_t from = 0) {
  // Fills every field with fixed values, so that a stored message can be compared as a whole
  // record. The recipient decides whether a slot is in use: 0 marks it as free.
  Message m;
  m.Set(Message::to, to);
  m.Set(Message::from, from);
  m.Set(Message::text, text);
  m.Set(Message::timeText, "11:22:33 AM");
  m.Set(Message::dateText, "01/02/95");
  return m;
}

TEST(Messages, AMissingFileIsCreatedWithRecordZero) {
  auto u = fixture::MakeUniverse({.currentDay = 32573});
  u.messages.reset();
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(u));
  ASSERT_EQ(fixture::RecordsIn(h.io, "tw/TWSMF.DAT", 186), 1u);
  const auto first = fixture::LoadRecord<Message>(h.io, "tw/TWSMF.DAT", 0);
  // Record 0 is given a recipient, so it does not look like a free slot. It only keeps its place:
  // the first real message goes to record 1.
  EXPECT_EQ(first.Get(Message::to), 1);
  EXPECT_EQ(first.Get(Message::from), 0);
  EXPECT_EQ(first.Get(Message::text), "");
  // Checked both against the function and against the written text, so that a fault in the
  // function cannot hide by appearing on both sides. The date comes from the game's current day,
  // the time from the clock.
  EXPECT_EQ(first.Get(Message::timeText), console::MakeTimeText(h.clock));
  EXPECT_EQ(first.Get(Message::timeText), "09:05:07 PM");
  EXPECT_EQ(first.Get(Message::dateText), console::MakeDateText(32573));
  EXPECT_EQ(first.Get(Message::dateText), "03/07/89");
  // A result of 0 means that there is no free slot, which works as an answer because record 0 is
  // never given out. StoreMessage then appends.
  EXPECT_EQ(h.files.FindEmptyMessage(), 0);
  h.files.StoreMessage(MessageTo(5));
  EXPECT_EQ(h.files.MessageFileSize(), 2);
  EXPECT_EQ(fixture::LoadRecord<Message>(h.io, "tw/TWSMF.DAT", 1), MessageTo(5));
  EXPECT_EQ(h.ScreenText(), "");
}

TEST(Messages, FreeSlotsAreReusedAndFullFilesAppended) {
  auto u = fixture::MakeUniverse();
  *u.messages = {MessageTo(1), MessageTo(2), MessageTo(3), MessageTo(4), MessageTo(2)};
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(u));
  // All five messages have recipients, so the next one goes to the end as record 5 and the file
  // grows to six.
  EXPECT_EQ(h.files.FindEmptyMessage(), 0);
  h.files.StoreMessage(MessageTo(9));
  EXPECT_EQ(h.files.MessageFileSize(), 6);
  EXPECT_EQ(fixture::LoadRecord<Message>(h.io, "tw/TWSMF.DAT", 5), MessageTo(9));

  h.files.PurgeMessages(4);  // blanks record 3
  EXPECT_EQ(h.files.FindEmptyMessage(), 3);
  h.files.StoreMessage(MessageTo(8, "again"));
  EXPECT_EQ(h.files.MessageFileSize(), 6);
  EXPECT_EQ(fixture::LoadRecord<Message>(h.io, "tw/TWSMF.DAT", 3), MessageTo(8, "again"));

  // Appends in a row: each finds no free slot and goes to the end; a
  // message to no one appended is the next free slot, and a slot freed
  // below the appended ones is found before it.
  h.files.StoreMessage(MessageTo(7));
  h.files.StoreMessage(MessageTo(6));
  EXPECT_EQ(h.files.MessageFileSize(), 8);
  EXPECT_EQ(h.files.FindEmptyMessage(), 0);
  // No slot is free, so this goes to the end as record 8. Its recipient is 0, which makes the
  // record just written the next free slot.
  h.files.StoreMessage(MessageTo(0));
  EXPECT_EQ(h.files.MessageFileSize(), 9);
  EXPECT_EQ(h.files.FindEmptyMessage(), 8);
  h.files.PurgeMessages(7);  // blanks record 6
  EXPECT_EQ(h.files.FindEmptyMessage(), 6);
  h.files.StoreMessage(MessageTo(5));
  EXPECT_EQ(fixture::LoadRecord<Message>(h.io, "tw/TWSMF.DAT", 6), MessageTo(5));
  // With 6 in use again the lowest free slot is 8. The search must not forget it because a lower
  // slot was freed and filled in the meantime.
  EXPECT_EQ(h.files.FindEmptyMessage(), 8);
}

TEST(Messages, FindEmptyMessageNeverOffersRecordZero) {
  // An empty file, and one whose only record has recipient 0 and so looks free. Both must give 0,
  // meaning no slot.
  for (std::size_t records : {0, 1}) {
    auto u = fixture::MakeUniverse();
    u.messages->assign(records, MessageTo(0));
    fixture::GameHarness h;
    ASSERT_TRUE(h.Start(u));
    EXPECT_EQ(h.files.FindEmptyMessage(), 0) << records;
  }
}

TEST(Messages, StoreMessageAppendFailureNamesTheEndOfFile) {
  auto u = fixture::MakeUniverse();
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(u));
  // Size (FindEmptyMessage; kept for the end), Seek: fails.
  h.io.InjectFault(h.io.OperationCount() + 2, MemoryFileIo::Fault::kOnce, 156);
  EXPECT_EQ(ExitCode([&] { h.files.StoreMessage(MessageTo(2)); }), 4);
  // An append has no record number of its own in this report, so "End Of File" stands in its
  // place.
  EXPECT_EQ(h.screen.RowText(2), "This error occurred: SEEKING During WRITE, End Of File, tw/TWSMF.DAT");
}

TEST(Messages, PurgeOfAFileWithOnlyRecordZeroPrintsNothing) {
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(fixture::MakeUniverse()));
  // The bytes are copied before the purge, so the comparison afterwards shows that the only record
  // was neither blanked nor rewritten. Purging leaves record 0 out, just as the search does.
  const auto before = h.io.files()["tw/TWSMF.DAT"];
  h.files.PurgeMessages(1);
  EXPECT_EQ(h.ScreenText(), "");
  EXPECT_EQ(h.io.files()["tw/TWSMF.DAT"], before);
}

TEST(Messages, PurgeReportsAndBlanksEachMessageOfTheUser) {
  auto u = fixture::MakeUniverse();
  *u.messages = {MessageTo(1), MessageTo(2, "~GYour ship ~Rwas ~~hit~"), MessageTo(3), MessageTo(2, "second", -3)};
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(u));
  // The report goes to the log as well as to the screen, so the log has to be open and switched on
  // before the purge.
  h.console.log().Open("KALDORNS.LOG", true, "01/02/95", "10:00:00 AM");
  h.console.SetLogging(true);
  h.files.PurgeMessages(2);
  EXPECT_EQ(h.ScreenText(),
            Join({"  \xAF Message To [2] From [0], Dated [01/02/95] at [11:22:33 AM] Deleted...", "Your ship was hit",
                  "  \xAF Message To [2] From [-3], Dated [01/02/95] at [11:22:33 AM] Deleted...", "second"}));
  // Colours: "  » Message To [" red, the number light red, the text light green.
  EXPECT_EQ(h.screen.At(3, 1).attribute & 0x0F, 4);
  // "  \xAF Message To [" takes sixteen columns, so the number starts in column 17.
  EXPECT_EQ(h.screen.At(17, 1).attribute & 0x0F, 12);
  EXPECT_EQ(h.screen.At(1, 2).attribute & 0x0F, 10);
  const std::string log = h.LogText();
  EXPECT_NE(log.find("Your ship was hit"), std::string::npos);
  // The numbers have their own colours, so in the log there are colour codes between the pieces of
  // this line. They are stripped first, or the text would not be found in one piece.
  EXPECT_NE(console::StripAnsi(log).find("From [-3], Dated [01/02/95]"), std::string::npos);
  // Both messages to user 2 are blanked in every field, not just marked as free through the
  // recipient. The records are not removed, so the other messages keep their numbers.
  for (int n : {1, 3}) {
    const auto m = fixture::LoadRecord<Message>(h.io, "tw/TWSMF.DAT", n);
    EXPECT_EQ(m.Get(Message::to), 0);
    EXPECT_EQ(m.Get(Message::from), 0);
    EXPECT_EQ(m.Get(Message::text), "");
    EXPECT_EQ(m.Get(Message::timeText), "");
    EXPECT_EQ(m.Get(Message::dateText), "");
  }
  EXPECT_EQ(fixture::LoadRecord<Message>(h.io, "tw/TWSMF.DAT", 2), MessageTo(3));
  EXPECT_EQ(fixture::LoadRecord<Message>(h.io, "tw/TWSMF.DAT", 0), MessageTo(1));
  h.console.log().Close();
}

// --- the journal -------------------------------------------------------------

TEST(Journal, AMissingFileIsCreatedEmptyAndEntriesAppended) {
  auto u = fixture::MakeUniverse({.currentDay = 32574});
  u.journal.reset();
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(u));
  ASSERT_TRUE(h.io.HasFile("tw/TWOPENG.DAT"));
  // A new journal starts with no records at all, unlike the message file, which gets its record 0
  // at once. The first entry is therefore record 0.
  EXPECT_EQ(fixture::RecordsIn(h.io, "tw/TWOPENG.DAT", 182), 0u);
  const std::string longText(200, 'x');
  h.files.AppendJournal("first");
  h.files.AppendJournal(longText);
  ASSERT_EQ(fixture::RecordsIn(h.io, "tw/TWOPENG.DAT", 182), 2u);
  const auto e0 = fixture::LoadRecord<JournalEntry>(h.io, "tw/TWOPENG.DAT", 0);
  EXPECT_EQ(e0.Get(JournalEntry::text), "first");
  EXPECT_EQ(e0.Get(JournalEntry::timeText), console::MakeTimeText(h.clock));
  EXPECT_EQ(e0.Get(JournalEntry::dateText), "03/08/89");
  const auto e1 = fixture::LoadRecord<JournalEntry>(h.io, "tw/TWOPENG.DAT", 1);
  // An entry's text holds 160 characters. A longer one is cut there without an error and does not
  // run on into the next entry.
  EXPECT_EQ(e1.Get(JournalEntry::text), longText.substr(0, 160));
}

TEST(Journal, AFailedAppendEndsWithCodeOne) {
  // The size is asked for here because this is the first use of the journal after opening. Once it
  // is kept, as in the test of the kept size, the seek comes first and the same faults would need
  // lower numbers.
  for (int step : {2, 3}) {  // Size, then Seek (2) or Write (3)
    SCOPED_TRACE(step);
    auto u = fixture::MakeUniverse();
    u.journal.reset();
    fixture::GameHarness h;
    ASSERT_TRUE(h.Start(u));
    h.io.InjectFault(h.io.OperationCount() + step, MemoryFileIo::Fault::kOnce, 101);
    EXPECT_EQ(ExitCode([&] { h.files.AppendJournal("entry"); }), 1);
    EXPECT_EQ(h.screen.RowText(2), std::string("This error occurred: ") +
                                       (step == 2 ? "SEEKING During WRITE, " : "WRITING ") +
                                       "Record #0, tw/TWOPENG.DAT");
  }
}

}  // namespace

namespace {

// The search for a free message slot remembers where the records in use
// end; it must still give the slot a scan from record 1 would give.
TEST(MessageSlots, SearchGivesTheLowestFreeSlotAfterEveryKindOfWrite) {
  fixture::Universe u = fixture::MakeUniverse({});
  fixture::GameHarness h;
  h.Start(u);
  gamedb::Message m;
  m.Set(gamedb::Message::to, 5);
  for (int k = 0; k < 6; ++k) h.files.StoreMessage(m);  // records 1..6
  EXPECT_EQ(h.files.MessageFileSize(), 7);
  EXPECT_EQ(h.files.FindEmptyMessage(), 0);

  // A message left as constructed has recipient 0, so writing it into a slot frees that slot
  // without a purge.
  gamedb::Message freed;  // recipient 0
  h.files.WriteAlien(4, freed);
  // Record 4 is freed before record 2, so the remembered end has to move back twice. The answer
  // must be the lowest free slot, not the one freed first or last.
  h.files.WriteAlien(2, freed);
  EXPECT_EQ(h.files.FindEmptyMessage(), 2);
  h.files.StoreMessage(m);
  // Once 2 is filled the search has to find 4, past records that are in use.
  EXPECT_EQ(h.files.FindEmptyMessage(), 4);
  h.files.StoreMessage(m);
  EXPECT_EQ(h.files.FindEmptyMessage(), 0);
  h.files.StoreMessage(m);  // appended as record 7
  EXPECT_EQ(h.files.MessageFileSize(), 8);

  gamedb::Message other;
  other.Set(gamedb::Message::to, 9);
  // The recipient changes from 5 to 9, and neither is 0, so the slot must not be taken for a free
  // one. The purge for user 9 then frees just this record.
  h.files.WriteAlien(3, other);  // a slot changing hands stays in use
  EXPECT_EQ(h.files.FindEmptyMessage(), 0);
  h.files.PurgeMessages(9);
  EXPECT_EQ(h.files.FindEmptyMessage(), 3);
}

// Every game file ends a run with a code of its own, one the exit-code
// table names as that file's error.
TEST(GameFileExitCodes, EachFileItsOwnNamedCode) {
  using gamedb::GameFile;
  // Holds the codes met so far; insert reports false for one that is already there, which catches
  // two files sharing a code. The codes differ only among the files: the journal's 1 is also how a
  // negative record number ends a run.
  std::set<int> seen;
  for (GameFile f : {GameFile::kUsers, GameFile::kShips, GameFile::kMessages, GameFile::kPlanets, GameFile::kCorps,
                     GameFile::kPorts, GameFile::kSectors, GameFile::kJournal}) {
    const int code = gamedb::FileExitCode(f);
    EXPECT_TRUE(seen.insert(code).second) << gamedb::FileName(f);
    // Set when the table has a row for the code. Without it a code missing from the table would
    // pass unseen, because the checks inside the loop would then not run at all.
    bool named = false;
    for (const console::ExitCodeInfo& e : console::ExitCodes())
      if (e.code == code) {
        named = true;
        EXPECT_NE(e.name.find("FileError"), std::string_view::npos) << e.name;
        EXPECT_NE(e.meaning.find(gamedb::FileName(f)), std::string_view::npos) << e.meaning;
      }
    EXPECT_TRUE(named) << gamedb::FileName(f);
  }
}

}  // namespace
