// The outcome file: lines written and read back (names that are CSV and
// control bytes included), the nights it keeps, a quiet night, and a file
// of other columns carried on.
#include <gtest/gtest.h>

#include "empire/night_outcomes.h"

namespace empire {
namespace {

// Takes owner outcome records through their CSV form and back. OutcomesWithNight gets the text so
// far, one night's records, a game day and a date, and returns the new text, which ParseOutcomes
// splits into lines and problems. The tests feed the text of one night into the next call, so they
// cover adding, ageing out and carrying on a file with other columns. Met gives the eight counts
// different values, so two swapped columns would show.
OwnerOutcome Met(int commander, int owner, std::string ownerName) {
  OwnerOutcome o;
  o.commander = commander;
  o.commanderName = "Kaldorn Vex";
  o.owner = owner;
  o.ownerName = std::move(ownerName);
  o.shipsLost = 1;
  o.planetsTaken = 2;
  o.planetsDestroyed = 3;
  o.fightersLost = 4000000000;
  o.minesLost = 5;
  o.shieldsLost = 6;
  o.commanderShipsDestroyed = 7;
  o.damageDealt = 8;
  return o;
}

TEST(NightOutcomes, NamesReadBackAsWrittenWhateverTheyHold) {
  struct Case {
    std::string name, field, read;
  } cases[] = {
      {"Plain Name", "Plain Name", "Plain Name"},
      {"Smith, John", "\"Smith, John\"", "Smith, John"},
      {"say \"hi\"", "\"say \"\"hi\"\"\"", "say \"hi\""},
      {"line\r\nbreak\x7F", "line??break?", "line??break?"},
      {"\xE9toile", "\xE9toile", "\xE9toile"},  // CP437 bytes stay bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The empty first argument stands for no file yet, so the header must appear as well. Day
    // -32768 is the lowest 16-bit value and checks that the sign survives.
    const std::string text = OutcomesWithNight("", {Met(3, -12, c.name)}, -32768, "2027-01-02");
    EXPECT_EQ(text,
              "game_day,date,commander,commander_name,owner,owner_name,ships_lost,planets_taken,planets_destroyed,"
              "fighters_lost,mines_lost,shields_lost,commander_ships_destroyed,damage_dealt\r\n"
              "-32768,2027-01-02,3,Kaldorn Vex,-12," +
                  c.field + ",1,2,3,4000000000,5,6,7,8\r\n");
    const Outcomes back = ParseOutcomes(text);
    EXPECT_TRUE(back.problems.empty());
    ASSERT_EQ(back.lines.size(), 1u);
    // Compared with c.read and not c.name, because replacing control bytes with question marks
    // cannot be undone. Met leaves day and date unset; they come from the arguments of
    // OutcomesWithNight.
    OwnerOutcome want = Met(3, -12, c.read);
    want.gameDay = -32768;
    want.date = "2027-01-02";
    EXPECT_EQ(back.lines[0], want);
  }
}

TEST(NightOutcomes, KeepsTheLastNightsAndMarksAQuietOne) {
  std::string text;
  // Five nights more than are kept push out days 1 to 5, so day 6 becomes the first. Days
  // divisible by 5 pass no records.
  for (int day = 1; day <= kOutcomeNightsKept + 5; ++day)
    text = OutcomesWithNight(text, day % 5 ? std::vector{Met(2, 7, "a"), Met(3, 7, "a")} : std::vector<OwnerOutcome>{},
                             day, "2027-01-01");
  const Outcomes o = ParseOutcomes(text);
  ASSERT_TRUE(o.problems.empty());
  std::vector<int> days;
  // Two lines of one night count as one day here, which relies on a night's lines standing
  // together.
  for (const OwnerOutcome& line : o.lines)
    if (days.empty() || days.back() != line.gameDay) days.push_back(line.gameDay);
  ASSERT_EQ(days.size(), static_cast<std::size_t>(kOutcomeNightsKept));
  EXPECT_EQ(days.front(), 6);
  EXPECT_EQ(days.back(), kOutcomeNightsKept + 5);
  // The last night (a fifth) met no one: its one line says so.
  const OwnerOutcome& last = o.lines.back();
  // Holds only while kOutcomeNightsKept is a multiple of 5, since the last day is that number plus
  // 5.
  EXPECT_EQ(last.gameDay % 5, 0);
  EXPECT_TRUE(last.Quiet());
  EXPECT_EQ(o.lines[o.lines.size() - 2].commander, 3);
}

TEST(NightOutcomes, ProblemsAreNamedAndOtherColumnsCarriedOn) {
  // A later version's file: one column more, in another order.
  const std::string later =
      "extra,game_day,date,commander,commander_name,owner,owner_name,ships_lost,planets_taken,planets_destroyed,"
      "fighters_lost,mines_lost,shields_lost,commander_ships_destroyed,damage_dealt\r\n"
      "x,9,2027-01-01,2,Vex,5,Ann,1,0,0,10,0,0,0,0\r\n"
      "x,9,2027-01-01,two,Vex,5,Ann,1,0,0,10,0,0,0,0\r\n"
      "x,9,2027-01-01,2,Vex\r\n";
  const Outcomes parsed = ParseOutcomes(later);
  ASSERT_EQ(parsed.lines.size(), 1u);
  ASSERT_EQ(parsed.problems.size(), 2u);
  EXPECT_EQ(parsed.problems[0], "line 3: commander is out of range or no number: 'two'");
  EXPECT_EQ(parsed.problems[1], "line 4: 5 fields where the header has 15");
  // Only the good row of the old text and the new night come back as lines, with values found by
  // column name although the old order differed.
  const Outcomes merged = ParseOutcomes(OutcomesWithNight(later, {Met(2, 5, "Ann")}, 10, "2027-01-02"));
  ASSERT_EQ(merged.lines.size(), 2u);
  EXPECT_EQ(merged.lines[0].fightersLost, 10);
  EXPECT_EQ(merged.lines[1].gameDay, 10);
  EXPECT_EQ(ParseOutcomes("game_day,date\r\n").problems.at(0), "line 1: the header has no column commander");
}

}  // namespace
}  // namespace empire
