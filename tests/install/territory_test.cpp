// The territory: which nebula is chosen, the home sector, the conversion of
// the nebula and of the neutral zone, and the uninstall lines they leave.
#include <gtest/gtest.h>

#include <functional>

#include "empire/empire_texts.h"
#include "install/installation.h"
#include "install_fixture.h"

namespace {

using gamedb::Sector;
using install_test::InstallFixture;

// Builds small universes through InstallFixture, runs the installation's BuildTerritory on them
// and checks three results: the returned home sector, the sector records on file, and the text
// left in the log and the uninstall file. A test names sectors, sets warps, lanes and planets
// first, then calls Start, then the code under test. Expected sector records come from the
// fixture's own copy in u.sectors, which still holds the values from before the conversion. The
// choice of nebula is driven by a table of cases; home search, neutral zone and write failures
// have tests of their own.
const std::string kChevron = "\xAF";

// Half a line would name another sector to the uninstaller ("   2" of
// "  20Orion System") and lose that sector's name and defences: a failed
// write leaves the whole lines before it and nothing of its own.
TEST(UninstallFile, FailedWriteLeavesOnlyWholeLines) {
  using Fault = io::MemoryFileIo::Fault;
  // A short write leaves part of a line behind while a plain failure leaves nothing new, so both
  // must end in the same file.
  for (const Fault fault : {Fault::kShort, Fault::kOnce}) {
    SCOPED_TRACE(static_cast<int>(fault));
    InstallFixture f({.sectors = 30});
    f.Start();
    f.uninstall->RecordConvertedSector(17, "Orion System");
    // The count is taken just before the second record, so the fault meets that record's first
    // file operation, however many operations came earlier.
    f.h.io.InjectFault(f.h.io.OperationCount() + 1, fault);
    f.uninstall->RecordConvertedSector(20, "Orion System");
    f.h.io.ClearFault();
    // The fault is cleared by now, so this write could succeed. That sector 21 is absent from the
    // file shows that recording stops for good after one failure.
    f.uninstall->RecordConvertedSector(21, "Orion System");  // the writing has ended
    f.uninstall->Close();
    // A line is the sector number right-aligned in four columns, then the old name, then CR LF.
    EXPECT_EQ(f.Ui(), "  17Orion System\r\n");
    EXPECT_TRUE(f.Logged(kChevron + " Error writing Uninstall file KALDORNS.UI."));
  }
}

// --- the choice of nebula ----------------------------------------------------------

struct ChoiceCase {
  const char* what;
  // Runs on the fixture before Start, so it can still shape the universe that the installation
  // will see.
  std::function<void(InstallFixture&)> setUp;
  const char* chosen;  // "" when no nebula qualifies
};

// Holds no state: each case builds its own InstallFixture inside the test body, so cases cannot
// affect one another.
class NebulaChoice : public ::testing::TestWithParam<ChoiceCase> {};

// Covers both outcomes: either the named nebula passes and its sectors are converted, or the
// installation gives up with exit code 1 and leaves sectors and uninstall file as they were.
TEST_P(NebulaChoice, LargestQualifyingNebula) {
  const ChoiceCase& c = GetParam();
  // The sizes fit the largest cases: sectors up to 320 are named, and planet record 4 is used.
  InstallFixture f({.sectors = 320, .planets = 4});
  c.setUp(f);
  f.Start();
  std::int16_t home = 0;
  // ExitCode gives -1 when the call returns normally and the exit code when it ends the program.
  // In the latter case home keeps its 0.
  const int code = fixture::ExitCode([&] { home = f.installation->BuildTerritory(); });
  if (*c.chosen == 0) {
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(f.Logged("CANNOT INSTALL!")) << f.LogText();
    EXPECT_TRUE(f.Logged("There are no nebulaes available to convert to the Kaldorn Star Empire, because"));
    EXPECT_TRUE(f.Logged("elsewhere or do a BIGBANG..."));
    // No uninstall line may be written before a nebula has passed, or the file would speak of
    // conversions that never happened.
    EXPECT_EQ(f.Ui(), "");
    // Every sector is as it was.
    for (int s = 1; s <= 320; ++s) EXPECT_EQ(f.SectorOnFile(s), f.u.sectors[static_cast<std::size_t>(s)]) << s;
    return;
  }
  // Fatal, because without a normal return home is still 0 and the checks below would look at no
  // real sector.
  ASSERT_EQ(code, -1) << f.LogText();
  EXPECT_TRUE(f.Logged("    " + kChevron + " " + c.chosen + " passed!")) << f.LogText();
  // The home sector's old name opens the uninstall file.
  EXPECT_EQ(f.Ui().substr(4, std::string(c.chosen).size() + 2), std::string(c.chosen) + "\r\n");
  // The returned number must be a sector that was really converted, read back from the file and
  // not from memory.
  EXPECT_EQ(f.RegionOnFile(home), empire::kEmpireRegion);
}

// In most rows Orion System has three sectors and Andromeda two, so Orion System would win on
// size. Andromeda being chosen therefore shows that the one changed condition disqualified the
// larger nebula.
const ChoiceCase kChoiceCases[] = {
    {"tie between the two largest: the later in the table",
     [](InstallFixture& f) {
       // Two sectors each for Andromeda and Orion System, one for Vesta. Vesta comes later in the
       // table still, but being later matters between equals only.
       f.Names({11, 12}, "Andromeda");
       f.Names({13, 14}, "Orion System");
       f.Names({15}, "Vesta");
     },
     "Orion System"},
    {"one sector in a space lane fails the whole nebula",
     [](InstallFixture& f) {
       f.Names({13, 14, 15}, "Orion System");
       f.Names({11, 12}, "Andromeda");
       // Just the middle one of the three sectors lies in a lane, which is enough.
       f.lanes = {14};
     },
     "Andromeda"},
    {"one planet in use fails it; a free planet record does not",
     [](InstallFixture& f) {
       f.Names({13, 14, 15}, "Orion System");
       f.Names({11, 12}, "Andromeda");
       // Planet 3 is in use in sector 15 and fails Orion System. Planet 2 below points at sector
       // 11 but is not in use, so Andromeda must still pass.
       f.PlanetIn(3, 15);
       f.u.planets[2].Set(gamedb::Planet::sector, std::int16_t{11});  // inUse 0
     },
     "Andromeda"},
    {"a special port sector is FedSpace",
     [](InstallFixture& f) {
       f.Names({13, 14, 15}, "Orion System");
       f.Names({11, 12}, "Andromeda");
       // Sector 15 becomes FedSpace through the configuration, although its number is above 10.
       f.u.config.Set(gamedb::GameConfig::specialPortSectors, 1, std::int16_t{15});
     },
     "Andromeda"},
    {"a sector of 1..10 is FedSpace",
     [](InstallFixture& f) {
       // Tests the edge on both sides: 10 still counts as FedSpace, while 11 in Andromeda does
       // not.
       f.Names({10, 13, 14}, "Orion System");
       f.Names({11, 12}, "Andromeda");
     },
     "Andromeda"},
    {"a planet in a sector above 255 counts",
     [](InstallFixture& f) {
       f.Names({13, 14, 280}, "Orion System");
       f.Names({11, 12}, "Andromeda");
       // Kept in one byte, 280 would turn into 24, a sector of no nebula here, and the planet
       // would be missed.
       f.PlanetIn(4, 280);
     },
     "Andromeda"},
    {"a nebula of more than 255 sectors is the largest",
     [](InstallFixture& f) {
       // Sectors 11 to 310 make 300 for Orion System, against 10 for Andromeda.
       for (int s = 11; s <= 310; ++s) f.Name(s, "Orion System");
       f.Names({311, 312, 313, 314, 315, 316, 317, 318, 319, 320}, "Andromeda");
     },
     "Orion System"},
    {"every nebula fails: the empty ones are never chosen",
     [](InstallFixture& f) {
       f.Names({13, 14}, "Orion System");
       f.Names({11, 12}, "Andromeda");
       // The two nebulae fail for different reasons, a lane and a planet. The others in the table
       // have no sectors, and passing the checks trivially must not make them eligible.
       f.lanes = {13};
       f.PlanetIn(1, 12);
     },
     ""},
    {"names compare exactly, case and blanks included",
     [](InstallFixture& f) {
       // Neither the lower-case name nor the one with a trailing blank counts as Orion System, so
       // Andromeda wins with a single sector.
       f.Names({13, 14, 15}, "orion system");
       f.Names({16, 17, 18}, "Orion System ");
       f.Names({11}, "Andromeda");
     },
     "Andromeda"},
};

// The index is used for the name because gtest accepts no blanks or punctuation there, and the
// descriptions in the table have both.
INSTANTIATE_TEST_SUITE_P(Cases, NebulaChoice, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& p) { return "Case" + std::to_string(p.index); });

TEST(Territory, SizesAreReportedInTableOrderThenTheLargestIsTriedFirst) {
  InstallFixture f({.sectors = 320});
  for (int s = 11; s <= 310; ++s) f.Name(s, "Orion System");
  f.Names({311, 312}, "Actacon");
  // One lane sector fails the nebula of 300, which forces a second attempt and so brings the order
  // of the attempts into the log.
  f.lanes = {200};
  f.Start();
  EXPECT_EQ(fixture::ExitCode([&] { f.installation->BuildTerritory(); }), -1);
  const auto lines = f.Lines();
  // Guards the fixed indexes below: a shorter log stops the test here instead of being read past
  // its end.
  ASSERT_GE(lines.size(), 70u);
  EXPECT_EQ(lines[0], kChevron + " Calculating Nebulae Sizes...");
  // The size lines take up indexes 1 to 58, empty nebulae included. A change in the table's length
  // or order shifts the numbers below.
  EXPECT_EQ(lines[1], "  " + kChevron + " Actacon is comprised of 2 sectors...");
  EXPECT_EQ(lines[2], "  " + kChevron + " Aegyptus is comprised of 0 sectors...");
  EXPECT_EQ(lines[35], "  " + kChevron + " Orion System is comprised of 300 sectors...");
  EXPECT_EQ(lines[58], "  " + kChevron + " Vesta is comprised of 0 sectors...");
  EXPECT_EQ(lines[59], "");
  EXPECT_EQ(lines[60], kChevron + " Sorting Nebulaes...");
  EXPECT_EQ(lines[61], kChevron + " Searching for a Nebulae...");
  // Orion System is scanned before Actacon, though Actacon comes first in the table: attempts go
  // by size.
  EXPECT_EQ(lines[62], "  " + kChevron + " Scanning Orion System for existing planets...");
  EXPECT_EQ(lines[63], "    " + kChevron + " Orion System failed because it either contains existing planets,");
  // The failure message runs over two log lines, and the second has neither indent nor chevron.
  EXPECT_EQ(lines[64], "is located in FedSpace or in a Major Space Lane...");
  EXPECT_EQ(lines[65], "  " + kChevron + " Scanning Actacon for existing planets...");
  EXPECT_EQ(lines[66], "    " + kChevron + " Actacon passed!");
  // The count carries an extra leading blank here, unlike in the size lines above.
  EXPECT_EQ(lines[67], kChevron + " Actacon will become the Kaldorn Star Empire with  2 sectors...");
  EXPECT_EQ(lines[68], "");
}

// --- the home sector -------------------------------------------------------------------

TEST(Territory, HomeIsTheLowestSectorWithTheFewestWarps) {
  // Sector 40 has two warps, 41 and 57 have one each. The fewest wins first and then the lowest
  // number, hence 41 and not 40.
  InstallFixture f({.sectors = 60});
  f.Names({40, 41, 57}, "Orion System");
  f.Warps(40, {12, 13});
  f.Warps(41, {14});
  f.Warps(57, {15});
  f.Start();
  EXPECT_EQ(f.installation->BuildTerritory(), 41);
  EXPECT_TRUE(f.Logged(" " + kChevron + " Scanning for a home sector with only 1 warp(s)...  Found One!"));
  EXPECT_TRUE(f.Logged(kChevron + " Making 41 the Home Sector..."));
  auto home = f.SectorOnFile(41);
  EXPECT_EQ(home.Get(Sector::regionName), "Kaldorn Star Empire");
  EXPECT_EQ(home.Get(Sector::beacon), "<< WARNING - KALDORN HOME SECTOR >>");
  EXPECT_EQ(f.SectorOnFile(40).Get(Sector::beacon), "< WARNING - ENTERING KALDORN SPACE >");
  // The home sector comes first, then the rest in ascending order. Each line has 4 + 12 + 2 = 18
  // characters, so 54 covers the three; the neutral zone's lines follow.
  EXPECT_EQ(f.Ui().substr(0, 54), "  41Orion System\r\n  40Orion System\r\n  57Orion System\r\n");
}

// With 60 sectors, 500 and -3 lead nowhere, so sector 40 counts one warp against two for 41.
// Counting raw entries would give it three and make 41 the home.
TEST(Territory, HomeSearchCountsOnlyWarpsIntoTheUniverse) {
  InstallFixture f({.sectors = 60});
  f.Names({40, 41}, "Orion System");
  f.Warps(40, {500, 12, -3});  // only 12 is a sector
  f.Warps(41, {13, 14});
  f.Start();
  EXPECT_EQ(f.installation->BuildTerritory(), 40);
}

// A count of zero matches none of the searched values 1 to 6, so the search runs out and falls
// back to the lowest sector.
TEST(Territory, NebulaWithoutWarpsGetsItsLowestSectorAsHome) {
  InstallFixture f({.sectors = 60});
  f.Names({33, 34, 35}, "Orion System");
  f.Start();
  std::int16_t home = 0;
  ASSERT_EQ(fixture::ExitCode([&] { home = f.installation->BuildTerritory(); }), -1);
  EXPECT_EQ(home, 33);
  int notFound = 0;
  for (const auto& l : f.Lines()) notFound += l.find("Not Found...") != std::string::npos ? 1 : 0;
  EXPECT_EQ(notFound, 6) << "the search ends after six warps";
  EXPECT_TRUE(f.Logged(" " + kChevron + " Scanning for a home sector with only 6 warp(s)...  Not Found..."));
  // The whole file is compared: without warps there are no neighbours, and so no neutral zone
  // lines.
  EXPECT_EQ(f.Ui(), "  33Orion System\r\n  34Orion System\r\n  35Orion System\r\n");
}

// --- conversion and the neutral zone ------------------------------------------------------

TEST(Territory, NeutralZoneSkipsFedSpaceAndLanesAndConvertsEachSectorOnce) {
  InstallFixture f({.sectors = 40});
  f.Names({20, 21}, "Orion System");
  f.Name(31, "Andromeda");
  f.Name(33, "Vesta  ");
  f.Name(35, "Kaldorn Neutral Zone");
  // From 20: 21 is part of the empire, 5 is FedSpace, 30 a lane, 35 already neutral. That leaves
  // 31 and 32.
  f.Warps(20, {21, 5, 30, 31, 32, 35});
  // From 21: 20 is part of the empire, 32 is reached a second time, 0 and 600 are outside the
  // universe. That adds 33 and 34.
  f.Warps(21, {20, 32, 33, 0, 34, 600});
  f.lanes = {30};
  f.Start();
  EXPECT_EQ(f.installation->BuildTerritory(), 21);  // four warps into the universe against six
  // Sector 32 appears once despite two warps to it. The unnamed 32 and 34 leave a bare number, and
  // the trailing blanks of "Vesta  " are kept so that the name can be put back exactly.
  EXPECT_EQ(f.Ui(),
            "  21Orion System\r\n"
            "  20Orion System\r\n"
            "  31Andromeda\r\n"
            "  32\r\n"
            "  33Vesta  \r\n"
            "  34\r\n");
  EXPECT_TRUE(f.Logged(kChevron + " Creating The Kaldorn Neutral Zone..."));
  EXPECT_TRUE(f.Logged("  " + kChevron + " Converting Sector 31 in Andromeda to Kaldorn Neutral Zone..."));
  // An unnamed sector is called Unexplored in the log, while its uninstall line keeps the empty
  // name.
  EXPECT_TRUE(f.Logged("  " + kChevron + " Converting Sector 32 in  Unexplored to Kaldorn Neutral Zone..."));
  EXPECT_TRUE(f.Logged("  " + kChevron + " Converting Sector 33 in Vesta   to Kaldorn Neutral Zone..."));
  EXPECT_TRUE(f.Logged("  " + kChevron + " Converting sector 20 in Orion System to Kaldorn Star Empire..."));
  for (int s : {31, 32, 33, 34}) {
    EXPECT_EQ(f.RegionOnFile(s), "Kaldorn Neutral Zone") << s;
    EXPECT_EQ(f.SectorOnFile(s).Get(Sector::beacon), "< BEWARE - KALDORN NEUTRAL ZONE >") << s;
  }
  // FedSpace, the lane sector and the sector already in a neutral zone are
  // left byte for byte.
  for (int s : {5, 30, 35}) EXPECT_EQ(f.SectorOnFile(s), f.u.sectors[static_cast<std::size_t>(s)]) << s;
}

TEST(Territory, ConversionChangesOnlyNameAndBeacon) {
  InstallFixture f({.sectors = 30});
  f.Names({20}, "Orion System");
  f.Warps(20, {21});
  auto& s20 = f.u.sectors[20];
  // The fighters and the raw byte below must survive, which shows that a record is changed in
  // place and not built anew.
  s20.Set(Sector::fighters, 77);
  s20.bytes[127] = 0x5A;  // a byte no field names
  // This beacon has 40 characters and its replacement 33, so the new text must properly take the
  // place of a longer one.
  f.u.sectors[21].Set(Sector::beacon, "Welcome to my very long beacon text here");
  f.Start();
  f.installation->BuildTerritory();
  // Starts from the record as it was before the install, so the comparison covers the full record
  // and not just the two fields that change.
  Sector expected20 = f.u.sectors[20];
  expected20.Set(Sector::regionName, "Kaldorn Star Empire");
  expected20.Set(Sector::beacon, "<< WARNING - KALDORN HOME SECTOR >>");
  EXPECT_EQ(f.SectorOnFile(20), expected20);
  Sector expected21 = f.u.sectors[21];
  expected21.Set(Sector::regionName, "Kaldorn Neutral Zone");
  expected21.Set(Sector::beacon, "< BEWARE - KALDORN NEUTRAL ZONE >");
  EXPECT_EQ(f.SectorOnFile(21), expected21);
}

}  // namespace

namespace {

TEST(Territory, UninstallFileThatFailsMidwayIsReportedOnceAndTheConversionGoesOn) {
  InstallFixture f({.sectors = 30});
  f.Names({20, 21, 22}, "Orion System");
  f.Warps(20, {21});
  f.Warps(21, {20, 22});
  f.Warps(22, {23, 24});
  f.Start();
  // Set after Start, so the start itself succeeds and the trouble first shows while sectors are
  // being converted.
  f.h.io.SetReadOnly("KALDORNS.UI", true);
  EXPECT_EQ(f.installation->BuildTerritory(), 20);
  int reports = 0;
  for (const auto& l : f.Lines()) reports += l == kChevron + " Error writing Uninstall file KALDORNS.UI." ? 1 : 0;
  // Five sectors are converted, yet the failure is logged once: later records must not try and
  // report again.
  EXPECT_EQ(reports, 1);
  EXPECT_TRUE(f.Logged(kChevron + " Sector information will not be saved."));
  for (int s : {20, 21, 22}) EXPECT_EQ(f.RegionOnFile(s), "Kaldorn Star Empire") << s;
  for (int s : {23, 24}) EXPECT_EQ(f.RegionOnFile(s), "Kaldorn Neutral Zone") << s;
}

}  // namespace
