/*
 * Calls each battle and loss report with a known commander, planet and owner, and compares byte
 * for byte what it leaves behind: a message to the owner, a daily journal entry and the status
 * lines on the console. A table of cases holds the expected texts, and one loop runs each case
 * against a fresh harness. Later tests cover the cut at 160 characters, the outcome counts, and
 * delivery to a player, a corporation or no one. The last ones check slot reuse, the moment at
 * which each time stamp is read, and number formatting. Expected stamps are made before the report
 * runs, so the table tests rely on the harness clock standing still.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/calendar.h"
#include "console/text.h"
#include "engine/record_index.h"
#include "engine/reports.h"
#include "run_fixture.h"

namespace {

using engine::Run;
using enginetest::RunHarness;
using gamedb::Message;
using gamedb::Planet;
using gamedb::User;

// The colour codes as players' texts carry them.
const std::string G11 = "~G~i", C2 = "~c~i", C5 = "~f~i", C12 = "~B~i", C14 = "~D~i", BL = "~B~8";
// Class 4 (BattleShip) in its colour, padded and trimmed; class 16 trimmed.
const std::string K4 = "~D~iBattleShip         ", K4T = "~D~iBattleShip", K16T = "~a~jInterdictor Cruisor";
// The names as the reports must show them: the fixture stores both with trailing blanks, so a
// routine that forgets to trim fails the comparison.
const std::string N = "Vemar", P = "Terra";

constexpr std::int16_t kActing = 1;
// A positive owner is a player number and gets the message directly. Corporations are negative,
// -10 minus the corporation number, so -13 is corporation 3.
constexpr std::int16_t kOwner = 5;
// Lies outside the sender values the cases expect (0, -2 and -3), so it can mark a routine that
// only writes to the journal.
constexpr int kNoSender = 99;

// One started game with the commander and planet handed to the reports. The tests make a new one
// for each case, so messages, journal entries and console lines of one report can't leak into the
// next.
struct Fixture {
  RunHarness r;
  User commander;
  Planet planet;
  std::string T, D;

  // The harness must be started before the two stamps are made, because the date is read from the
  // game's files. That date is the game's current day, not the day on the clock.
  Fixture() {
    fixture::Universe u = fixture::MakeUniverse({.users = 6});
    u.users[1].Set(User::name, "Vemar     ");  // trailing blanks are not shown
    u.users[1].Set(User::secondName, "KALDORN1");
    r.Start(u);
    commander = u.users[1];
    planet.Set(Planet::name, "Terra   ");
    T = console::MakeTimeText(r.h.clock);
    D = console::MakeDateText(r.h.files.config().Get(gamedb::GameConfig::currentDay));
  }
  // The usual end of a text, with the leading " at " in its own colour.
  std::string Stamp() const { return C2 + " at " + C14 + T + C2 + " on " + C14 + D; }
  // The same stamp without its start, for texts that already say "at" in the middle of a sentence;
  // adding the full stamp there would repeat the word.
  std::string TimeOnDate() const { return T + C2 + " on " + C14 + D; }
};

// One report and everything it is expected to leave behind. The texts are functions, not strings,
// because they contain the time and date, which are known only once the case's fixture exists.
struct Case {
  const char* routine;
  std::function<void(Run&, const Fixture&)> call;
  int sender;  // kNoSender: no message
  std::function<std::string(const Fixture&)> message;
  // An empty result means that the report must write no journal entry at all.
  std::function<std::string(const Fixture&)> journal;
  // The lines in the order they are shown, without the green colour code, which the test puts in
  // front of each. An empty list means the routine must print nothing.
  std::vector<std::string> status;
};

// For the journal this means "no entry". For the message it is only a filler, since the sender
// field decides whether one is expected.
std::string None(const Fixture&) { return {}; }

// The blank after \xAF also ends the escape: C++ takes as many hex digits as follow, so a text
// starting directly with a letter from A to F would be swallowed into it.
const std::string kSendPrevious = "      \xAF Sending Message to PREVIOUS Planet Owner... ";
const std::string kShipDestroyedJournal = "      \xAF Writing Ship Destroyed Message to Daily Journal... ";

std::vector<Case> Cases() {
  return {
      {"JournalSelfDestruct",
       [](Run& run, const Fixture& f) { engine::JournalSelfDestruct(run, f.commander); },
       kNoSender,
       None,
       [](const Fixture& f) { return G11 + N + C2 + " self-destructed at " + C14 + f.TimeOnDate(); },
       {"      \xAF Writing Self Destruct Message to Daily Journal... "}},
      {"ReportPlanetDestroyed",
       [](Run& run, const Fixture& f) { engine::ReportPlanetDestroyed(run, kActing, kOwner, f.planet, f.commander); },
       0,
       [](const Fixture& f) {
         // The blanks on both sides of the colour code are part of the expected text. Only the
         // owner's message tells the weapon and the time; the journal line stops after the
         // planet's name.
         return G11 + N + BL + " DESTROYED " + C2 + " the planet " + C5 + P + C2 + " with an " + C12 +
                "atomic detonator " + C2 + "at " + C14 + f.TimeOnDate();
       },
       [](const Fixture&) { return G11 + N + BL + " DESTROYED " + C2 + " the planet " + C5 + P; },
       {kSendPrevious, "      \xAF Writing Planet Destroyed Message to Daily Journal... "}},
      {"ReportPlanetCaptured",
       [](Run& run, const Fixture& f) { engine::ReportPlanetCaptured(run, kActing, kOwner, f.planet, f.commander); },
       0,
       [](const Fixture& f) { return G11 + N + BL + " CAPTURED " + C2 + " the planet " + C5 + P + f.Stamp(); },
       [](const Fixture& f) { return G11 + N + BL + " CAPTURED " + C2 + " the planet " + C5 + P + f.Stamp(); },
       {kSendPrevious, "      \xAF Writing Message to Daily Journal... "}},
      {"JournalPortDestroyed",
       [](Run& run, const Fixture& f) { engine::JournalPortDestroyed(run, 77, f.commander); },
       kNoSender,
       None,
       [](const Fixture& f) {
         // No blank between the verb and the colour code here, unlike the planet texts: the next
         // piece brings its own.
         return G11 + N + BL + " DESTROYED" + C2 + " the Star Port in sector " + C14 + "77" + f.Stamp();
       },
       {"      \xAF Writing Port Destroyed Message to Daily Journal... "}},
      {"JournalPhotonLaunched",
       [](Run& run, const Fixture& f) { engine::JournalPhotonLaunched(run, f.commander); },
       kNoSender,
       None,
       [](const Fixture& f) { return G11 + N + C2 + " launched a Photon Missle somewhere at " + C14 + f.TimeOnDate(); },
       {}},
      {"JournalHazardDestroyedShip",
       [](Run& run, const Fixture& f) { engine::JournalHazardDestroyedShip(run, f.commander, 4); },
       kNoSender,
       None,
       [](const Fixture&) {
         // Uses the padded class name, so the blanks after "BattleShip" stay in the middle of the
         // sentence. Routines that trim the name are compared with K4T instead.
         return G11 + N + C2 + "'s " + K4 + C2 + " was " + BL + "destroyed" + C2 +
                " by collision with a Navigational Hazzard!";
       },
       {kShipDestroyedJournal}},
      {"ReportLimpetActivated",
       [](Run& run, const Fixture&) { engine::ReportLimpetActivated(run, kActing, kOwner, 77); },
       -3,
       [](const Fixture& f) { return C2 + "Limpet mine activated in " + C14 + "77" + f.Stamp(); },
       None,
       {"        \xAF Sending Message to Limpet Owner... "}},
      {"ReportMinesDisrupted",
       [](Run& run, const Fixture& f) { engine::ReportMinesDisrupted(run, kActing, kOwner, 1500, 77, f.commander); },
       0,
       [](const Fixture&) {
         // The mine count is written plainly, as CountText gives it, while damage points get
         // thousands separators. The text has no stamp, yet the record's own time and date fields
         // are still checked.
         return G11 + N + C12 + " disrupted " + C14 + "1500" + C2 + " of your mines in sector " + C14 + "77";
       },
       None,
       {"      \xAF Sending Mines Disrupted Message to Mine Owner... "}},
      {"ReportMineDamage",
       [](Run& run, const Fixture& f) { engine::ReportMineDamage(run, kActing, kOwner, 77, 1234567, f.commander, 4); },
       0,
       [](const Fixture& f) {
         // Sector 77 and damage 1234567 are both numbers passed side by side; their different
         // values and formats make swapped arguments show up in the text.
         return C2 + "Your mines in sector " + C14 + "77" + C2 + " did " + C12 + "1,234,567" + C2 +
                " points damage to " + G11 + N + C2 + "'s " + K4 + f.Stamp();
       },
       None,
       {"      \xAF Sending Damage Message to Mine Owner... "}},
      {"ReportShipDestroyedByMines",
       [](Run& run, const Fixture& f) { engine::ReportShipDestroyedByMines(run, kActing, kOwner, 77, f.commander, 4); },
       0,
       [](const Fixture& f) {
         return C2 + "Your mines in sector " + C14 + "77" + BL + " DESTROYED " + G11 + N + C2 + "'s " + K4 + f.Stamp();
       },
       [](const Fixture& f) {
         // The journal names neither the sector nor the owner of the mines; those details go only
         // to the owner.
         return G11 + N + C2 + "'s " + K4 + C2 + " was " + BL + "DESTROYED" + C2 + " by some mines at " + C14 +
                f.TimeOnDate();
       },
       {"      \xAF Sending Ship Destroyed Message to Mine Owner... ", kShipDestroyedJournal}},
      {"ReportQuasarBlast (sector)",
       [](Run& run, const Fixture& f) {
         // The last argument chooses the wording: true gives "points(sect)", false gives
         // "points(atmos)". The journal line is the same for both.
         engine::ReportQuasarBlast(run, kActing, kOwner, f.planet, f.commander, 1234567, true);
       },
       0,
       [](const Fixture& f) {
         return C2 + "Quasar Cannon on planet " + C5 + P + C12 + " blasted " + G11 + N + C2 + " for " + C12 +
                "1,234,567" + C2 + " points(sect) at " + C14 + f.TimeOnDate();
       },
       [](const Fixture&) { return G11 + N + C2 + " was blasted by a Quasar Cannon!"; },
       {"      \xAF Sending Quasar Message to Planet Owner... ",
        "      \xAF Writing Quasar Message to Daily Journal... "}},
      {"ReportQuasarBlast (atmosphere)",
       [](Run& run, const Fixture& f) {
         engine::ReportQuasarBlast(run, kActing, kOwner, f.planet, f.commander, 950, false);
       },
       0,
       [](const Fixture& f) {
         // 950 is below one thousand, so the same formatting adds no separator.
         return C2 + "Quasar Cannon on planet " + C5 + P + C12 + " blasted " + G11 + N + C2 + " for " + C12 + "950" +
                C2 + " points(atmos) at " + C14 + f.TimeOnDate();
       },
       [](const Fixture&) { return G11 + N + C2 + " was blasted by a Quasar Cannon!"; },
       {"      \xAF Sending Quasar Message to Planet Owner... ",
        "      \xAF Writing Quasar Message to Daily Journal... "}},
      {"ReportShipDestroyedByQuasar",
       [](Run& run, const Fixture& f) {
         engine::ReportShipDestroyedByQuasar(run, kActing, kOwner, f.planet, f.commander, 4);
       },
       0,
       [](const Fixture& f) {
         // The message ends with the full stamp, while the journal line below has no time in it.
         return C2 + "Quasar Cannon on planet " + C5 + P + BL + " DESTROYED " + G11 + N + C2 + "'s " + K4 + f.Stamp();
       },
       [](const Fixture&) {
         return G11 + N + C2 + "'s " + K4 + C2 + " was " + BL + "DESTROYED" + C2 + " by a Quasar Cannon!";
       },
       {"      \xAF Sending Ship Destroyed Message to Planet Owner... ", kShipDestroyedJournal}},
      {"ReportFighterDamage",
       [](Run& run, const Fixture& f) {
         engine::ReportFighterDamage(run, kActing, kOwner, 77, 1234567, f.commander, 4);
       },
       -2,
       [](const Fixture& f) {
         // Same wording as the mine damage report, but the sender is -2 where mines use 0, so the
         // code can't be shared without passing the sender along.
         return C2 + "Your fighters in sector " + C14 + "77" + C2 + " did " + C12 + "1,234,567" + C2 +
                " points damage to " + G11 + N + C2 + "'s " + K4 + f.Stamp();
       },
       None,
       {"      \xAF Sending Fighter Attack Message to Fighter Owner... "}},
      {"ReportShipDestroyedByFighters",
       [](Run& run, const Fixture& f) {
         engine::ReportShipDestroyedByFighters(run, kActing, kOwner, 77, f.commander, 4);
       },
       -3,
       [](const Fixture&) {
         // The text carries no stamp, unlike the one for mines, and the sender is -3, not the -2
         // of the other fighter reports.
         return C2 + "Your fighters in sector " + C14 + "77" + BL + " DESTROYED " + G11 + N + C2 + "'s " + K4;
       },
       None,
       {"      \xAF Sending Ship Destroyed Message to Fighter Owner... "}},
      {"ReportFightersDestroyed",
       [](Run& run, const Fixture& f) { engine::ReportFightersDestroyed(run, kActing, kOwner, f.commander, 1500); },
       -2,
       [](const Fixture& f) {
         // Fighters lost in a sector are written without separators, "1500"; those lost on a
         // planet are written with them, "1,234,567".
         return G11 + N + BL + " DESTROYED " + C14 + "1500" + C2 + " of your fighters at " + C14 + f.TimeOnDate();
       },
       None,
       {"      \xAF Sending Fighters Destroyed Message to Fighter Owner... "}},
      {"JournalShipAttack",
       [](Run& run, const Fixture& f) { engine::JournalShipAttack(run, f.commander); },
       kNoSender,
       None,
       [](const Fixture& f) { return G11 + N + C2 + " attacked someone in the Federation at " + C14 + f.TimeOnDate(); },
       {"      \xAF Writing Ship Attack Message to Daily Journal... "}},
      {"JournalRadiationDamage",
       [](Run& run, const Fixture& f) { engine::JournalRadiationDamage(run, f.commander, "Some Target   "); },
       kNoSender,
       None,
       [](const Fixture&) { return G11 + N + C2 + " took radiation damage attacking " + G11 + "Some Target"; },
       {"      \xAF Writing Radiation Damage Message to Daily Journal... "}},
      {"ReportShipDestroyed",
       [](Run& run, const Fixture& f) {
         // The victim's name comes with trailing blanks and must be trimmed before the "'s" that
         // follows it in the journal.
         engine::ReportShipDestroyed(run, kActing, kOwner, f.commander, "Joe Player   ", 4);
       },
       0,
       [](const Fixture& f) { return G11 + N + BL + " DESTROYED" + C2 + " your " + K4T + f.Stamp(); },
       [](const Fixture& f) {
         // The owner is addressed as "your" in the message; the journal is for everyone and needs
         // the name instead.
         return G11 + N + BL + " DESTROYED " + G11 + "Joe Player" + C2 + "'s " + K4T + f.Stamp();
       },
       {"      \xAF Sending Destroyed Ship Message to Ship Owner... ",
        "      \xAF Writing Destroyed Ship Message to Daily Journal... "}},
      {"ReportAttackerDestroyed",
       [](Run& run, const Fixture& f) {
         // Class 4 is the attacker's lost ship and class 16 the defender's. Two different classes
         // make an exchange of the arguments visible in both texts.
         engine::ReportAttackerDestroyed(run, kActing, kOwner, f.commander, "Joe Player ", 4, 16);
       },
       0,
       [](const Fixture& f) {
         return G11 + N + C2 + "'s " + K4T + C2 + " was " + BL + "DESTROYED" + C2 + " while attacking your " + K16T +
                f.Stamp();
       },
       [](const Fixture&) {
         return G11 + N + C2 + "'s " + K4T + C2 + " was " + BL + "DESTROYED" + C2 + " while attacking " + G11 +
                "Joe Player" + C2 + "'s " + K16T;
       },
       {"      \xAF Sending Ship Destroyed Message to Ship Owner... ", kShipDestroyedJournal}},
      {"ReportPlanetInvaded",
       [](Run& run, const Fixture& f) { engine::ReportPlanetInvaded(run, kActing, kOwner, f.commander, f.planet); },
       0,
       [](const Fixture& f) { return G11 + N + BL + " invaded " + C5 + P + f.Stamp(); },
       [](const Fixture&) { return G11 + N + BL + " invaded " + C5 + P; },
       {"      \xAF Sending Planet Attack Message to Planet Owner... ",
        "      \xAF Writing Planet Attack Message to Daily Journal... "}},
      {"JournalInvasionRetreat",
       [](Run& run, const Fixture& f) { engine::JournalInvasionRetreat(run, f.commander, f.planet); },
       kNoSender,
       None,
       [](const Fixture&) { return G11 + N + C2 + " was defeated invading " + C5 + P; },
       {"      \xAF Writing Retreat Message to Daily Journal... "}},
      {"ReportShieldsDestroyed",
       [](Run& run, const Fixture& f) {
         engine::ReportShieldsDestroyed(run, kActing, kOwner, f.commander, f.planet, 1234567);
       },
       0,
       [](const Fixture& f) {
         // Amount with separators and a trimmed planet name; no journal entry is expected for
         // shields.
         return G11 + N + BL + " DESTROYED " + C14 + "1,234,567" + C2 + " shields on " + C5 + P + f.Stamp();
       },
       None,
       {"      \xAF Sending Planetary Shields Destroyed Message to Planet Owner... "}},
      {"ReportPlanetFightersDestroyed",
       [](Run& run, const Fixture& f) {
         engine::ReportPlanetFightersDestroyed(run, kActing, kOwner, f.commander, f.planet, 1234567);
       },
       0,
       [](const Fixture& f) {
         return G11 + N + BL + " DESTROYED " + C14 + "1,234,567" + C2 + " of your fighters on planet " + C5 + P +
                f.Stamp();
       },
       None,
       {"      \xAF Sending Fighters Destroyed Message to Planet Owner... "}},
      {"ReportShipDestroyedByPlanetFighters",
       [](Run& run, const Fixture& f) {
         engine::ReportShipDestroyedByPlanetFighters(run, kActing, kOwner, f.commander, f.planet, 4);
       },
       0,
       [](const Fixture& f) {
         // Here the class name is trimmed, although the reports for mines and sector fighters show
         // it padded.
         return C2 + "Your fighters on " + C5 + P + BL + " DESTROYED " + G11 + N + C2 + "'s " + K4T + f.Stamp();
       },
       [](const Fixture&) {
         return G11 + N + C2 + "'s " + K4T + C2 + " was " + BL + "DESTROYED" + C2 + " by some fighters!";
       },
       {"      \xAF Sending Ship Destroyed Message to Planet Owner... ", kShipDestroyedJournal}},
  };
}

// Runs the whole table. SCOPED_TRACE adds the routine's name to a failure, since all cases share
// the same checks.
TEST(Reports, EveryRoutineComposesItsTextsAndStatusLines) {
  // The table is a temporary, but a range-based for keeps it alive until the loop ends, so the
  // reference to each case stays valid.
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.routine);
    Fixture f;
    // Also the index of the record the report should add: records count from 0 and the new one is
    // appended at the end.
    const std::size_t messagesBefore = f.r.Messages();
    c.call(*f.r.run, f);

    const std::string message = c.message(f);
    if (c.sender == kNoSender) {
      EXPECT_EQ(f.r.Messages(), messagesBefore);
    } else {
      // ASSERT and not EXPECT, because the next line reads the new record. A failure here leaves
      // the test function, so the remaining cases are not run either.
      ASSERT_EQ(f.r.Messages(), messagesBefore + 1);
      const Message m = f.r.Message(static_cast<std::int32_t>(messagesBefore));
      // The stored text ends after 160 characters; substr leaves shorter texts as they are, so one
      // check serves both.
      EXPECT_EQ(m.Get(Message::text), message.substr(0, 160));
      EXPECT_EQ(m.Get(Message::to), kOwner);
      EXPECT_EQ(m.Get(Message::from), c.sender);
      // The record carries time and date as fields of their own, apart from the stamp inside the
      // text.
      EXPECT_EQ(m.Get(Message::timeText), f.T);
      EXPECT_EQ(m.Get(Message::dateText), f.D);
    }
    const std::string journal = c.journal(f);
    if (journal.empty()) {
      EXPECT_EQ(f.r.JournalEntries(), 0u);
    } else {
      // A new harness starts with an empty journal, so the report's entry is number 0.
      ASSERT_EQ(f.r.JournalEntries(), 1u);
      const gamedb::JournalEntry e = f.r.Journal(0);
      EXPECT_EQ(e.Get(gamedb::JournalEntry::text), journal.substr(0, 160));
      EXPECT_EQ(e.Get(gamedb::JournalEntry::timeText), f.T);
      EXPECT_EQ(e.Get(gamedb::JournalEntry::dateText), f.D);
    }
    // Comparing the complete list catches a missing, extra or reordered line, not only a wrong
    // one.
    std::vector<std::string> expected;
    for (const std::string& s : c.status) expected.push_back(console::Green() + s);
    EXPECT_EQ(f.r.Lines(), expected);
  }
}

// The name of 41 characters has no blanks to trim, and together with the long class name it pushes
// the text over the limit.
TEST(Reports, LongTextIsStoredWithItsFirst160Characters) {
  Fixture f;
  f.commander.Set(User::name, std::string(41, 'X'));
  engine::ReportShipDestroyedByMines(*f.r.run, kActing, kOwner, 12345, f.commander, 16);
  // The part before the stamp is already 124 characters long, 41 of them the name. Class 16's name
  // gets no padding in this report, which pads class 4.
  const std::string full = C2 + "Your mines in sector " + C14 + "12345" + BL + " DESTROYED " + G11 +
                           std::string(41, 'X') + C2 + "'s " + "~a~jInterdictor Cruisor" + f.Stamp();
  // Makes sure the example really exceeds the limit; otherwise the comparison below would pass
  // without any cut.
  ASSERT_GT(full.size(), 160u);
  EXPECT_EQ(f.r.Message(1).Get(Message::text), full.substr(0, 160));
  // The colour code at the cut is cut in half, as the players' game shows it.
  EXPECT_EQ(f.r.Message(1).Get(Message::text).substr(150), full.substr(150, 10));
}

// The outcomes the reports count for the night's outcome file: by commander
// and owner in the order they met; owner 0 and the empire's own code count
// nowhere.
TEST(Reports, CountTheNightsOutcomesByCommanderAndOwner) {
  // Six of the eight reports should count and the last two should not.
  Fixture f;
  engine::Run& run = *f.r.run;
  engine::ReportShipDestroyed(run, kActing, kOwner, f.commander, "Ann", 4);
  // These 250 fighters and the 50 lost on the planet in the next report add up to the single
  // figure of 300.
  engine::ReportFightersDestroyed(run, kActing, kOwner, f.commander, 250);
  engine::ReportPlanetFightersDestroyed(run, kActing, kOwner, f.commander, f.planet, 50);
  // Another commander and another owner, corporation 4 by its code -14, so this opens a second
  // entry. The reports after it go back to the first one.
  engine::ReportPlanetCaptured(run, 2, -14, f.planet, f.commander);
  // The cannon's 900 points are damage done by the owner to the commander, not a loss of the
  // owner's.
  engine::ReportQuasarBlast(run, kActing, kOwner, f.planet, f.commander, 900, true);
  // Here it is the commander who loses the ship, so it counts as commanderShipsDestroyed and
  // leaves the owner's shipsLost at 1.
  engine::ReportShipDestroyedByFighters(run, kActing, kOwner, 77, f.commander, 4);
  // Neither this owner 0 nor the empire's code in the next report may open an entry, which is why
  // the size stays at 2.
  engine::ReportShipDestroyed(run, kActing, 0, f.commander, "nobody", 4);
  engine::ReportMinesDisrupted(run, kActing, run.EmpireOwnerCode, 5, 77, f.commander);
  ASSERT_EQ(run.outcomes.size(), 2u);
  const empire::OwnerOutcome& a = run.outcomes[0];
  EXPECT_EQ(std::pair(a.commander, a.owner), std::pair(int{kActing}, int{kOwner}));
  EXPECT_EQ(a.shipsLost, 1);
  EXPECT_EQ(a.fightersLost, 300);
  EXPECT_EQ(a.damageDealt, 900);
  EXPECT_EQ(a.commanderShipsDestroyed, 1);
  EXPECT_EQ(a.planetsTaken, 0);
  const empire::OwnerOutcome& b = run.outcomes[1];
  EXPECT_EQ(std::pair(b.commander, b.owner), std::pair(2, -14));
  EXPECT_EQ(b.planetsTaken, 1);
  EXPECT_EQ(b.shipsLost + b.fightersLost + b.damageDealt, 0);
}

// --- delivery ------------------------------------------------------------------

struct Delivery {
  // Declared first because the helpers below read the files through it after the constructor has
  // started the game.
  RunHarness r;
  Delivery() {
    fixture::Universe u = fixture::MakeUniverse({.users = 6});
    // Indexed by user number, so entry 0 is only a placeholder. User 4 is in corporation 2, and
    // users 2, 5 and 6 are in none.
    const int corps[] = {0, 3, 0, 3, 2, 0, 0};  // users 1 and 3 are in corporation 3
    for (int n = 1; n <= 6; ++n) {
      u.users[n].Set(User::name, "Player" + std::to_string(n));
      u.users[n].Set(User::corpNumber, static_cast<std::uint8_t>(corps[n]));
    }
    r.Start(u);
    // A byte pattern no stored user has, so a test can tell whether a report loaded a record into
    // the run's user or left it untouched.
    r.run->user.bytes.fill(0x5A);  // whatever the turn held before the report
  }
  // Recipients and senders in file order, which shows both who was reached and in what sequence.
  // Record 0 is there from the start and is left out.
  std::vector<std::pair<int, int>> Stored() const {  // (to, from) of records 1..
    std::vector<std::pair<int, int>> out;
    for (std::size_t n = 1; n < r.Messages(); ++n) {
      const Message m = r.Message(static_cast<std::int32_t>(n));
      out.emplace_back(m.Get(Message::to), m.Get(Message::from));
    }
    return out;
  }
  // Reads the record from the file itself, giving the tests something independent of the run's own
  // copy to compare with.
  User UserOnDisk(int n) const { return r.Load<User>("TWUSER.DAT", n); }
};

TEST(Delivery, PlayerGetsExactlyOneMessage) {
  Delivery d;
  engine::ReportFighterDamage(*d.r.run, 2, 5, 40, 10, d.UserOnDisk(2), 1);
  EXPECT_EQ(d.Stored(), (std::vector<std::pair<int, int>>{{5, -2}}));
  EXPECT_EQ(d.r.run->user.bytes[0], 0x5A);  // a player's message leaves the commander record alone
}

// Commander 2 reports to corporation 3, of which he is no member. Afterwards the run's user must
// hold record 2 again instead of the filled pattern; code that goes on with the commander's turn
// depends on that.
TEST(Delivery, CorporationMembersEachGetOneAndTheCommanderIsReadAgain) {
  Delivery d;
  engine::ReportLimpetActivated(*d.r.run, 2, -13, 40);
  EXPECT_EQ(d.Stored(), (std::vector<std::pair<int, int>>{{1, -3}, {3, -3}}));
  EXPECT_EQ(d.r.run->user, d.UserOnDisk(2));
}

// During the commanders' phase the members come from the record index: the
// same users in the same order as the scan of every user finds them, one who
// joined on the way among them.
TEST(Delivery, TheIndexFindsTheMembersTheScanFinds) {
  for (const bool withIndex : {false, true}) {
    SCOPED_TRACE(withIndex ? "index" : "scan");
    Delivery d;
    // Built in both rounds but attached to the run only in the second, so the first one really
    // uses the scan.
    engine::RecordIndex index(d.r.run->files);
    if (withIndex) {
      ASSERT_EQ(index.UsersInCorp(3).size(), 2u);  // built before the change below
      d.r.run->index = &index;
    }
    // User 6 joins through an ordinary file write. The index has already built its list for
    // corporation 3 and must pick up the change from that write.
    User joining = d.UserOnDisk(6);
    joining.Set(User::corpNumber, std::uint8_t{3});
    d.r.run->files.WriteUser(6, joining);
    engine::ReportLimpetActivated(*d.r.run, 2, -13, 40);
    // -10 is the code of corporation 0: the users in none.
    engine::ReportLimpetActivated(*d.r.run, 2, -10, 40);
    // None of these reaches anyone: -19 would be corporation 9, which has no members, -3 is
    // negative but no corporation code, and 0 is no owner.
    for (const std::int16_t none : {std::int16_t{-19}, std::int16_t{-3}, std::int16_t{0}})
      engine::ReportLimpetActivated(*d.r.run, 2, none, 40);
    // The first three are corporation 3 with its new member. Users 2 and 5 follow for corporation
    // 0; user 6 is missing there because he has left that group, and user 4 belongs to corporation
    // 2.
    EXPECT_EQ(d.Stored(), (std::vector<std::pair<int, int>>{{1, -3}, {3, -3}, {6, -3}, {2, -3}, {5, -3}}));
    // The index is destroyed before the harness, being declared after it, so the run must not keep
    // a pointer to it.
    d.r.run->index = nullptr;
  }
}

// Both ways of reaching no one: a corporation code without members, and no owner at all.
TEST(Delivery, CorporationWithoutMembersAndOwnerZeroReachNoOne) {
  for (std::int16_t owner : {std::int16_t{-19}, std::int16_t{0}}) {
    Delivery d;
    engine::ReportMinesDisrupted(*d.r.run, 4, owner, 12, 40, d.UserOnDisk(4));
    EXPECT_TRUE(d.Stored().empty()) << owner;
    // The commander is loaded even though nothing was sent; the filled pattern must be gone in
    // both cases.
    EXPECT_EQ(d.r.run->user, d.UserOnDisk(4)) << owner;
    EXPECT_EQ(d.r.Lines().size(), 1u) << owner;  // the status line still shows
  }
}

TEST(Delivery, FirstFreeSlotIsReusedBeforeTheFileGrows) {
  RunHarness r;
  fixture::Universe u = fixture::MakeUniverse({.users = 6});
  // Records 0, 1 and 3 get a recipient below; record 2 keeps none and is thereby the free slot.
  u.messages->resize(4);
  (*u.messages)[0].Set(Message::to, 1);
  (*u.messages)[1].Set(Message::to, 4);
  (*u.messages)[3].Set(Message::to, 6);
  r.Start(u);
  engine::SendMessageToPlayer(*r.run, 0, 5, "hello");
  // Still four records: the message went into slot 2, and its neighbour in slot 1 keeps its
  // recipient.
  EXPECT_EQ(r.Messages(), 4u);
  EXPECT_EQ(r.Message(2).Get(Message::to), 5);
  EXPECT_EQ(r.Message(2).Get(Message::text), "hello");
  EXPECT_EQ(r.Message(1).Get(Message::to), 4);
}

// Each stamp is read when it is used: the message and the journal entry of
// one report carry the times of their own moments.
TEST(Delivery, StampsAreReadAfreshAtEachUse) {
  // Moves on one second with every reading, so the seconds in a text tell which reading it came
  // from. The counter is mutable because Now is const.
  struct TickingClock : console::Clock {
    mutable int second = 0;
    console::LocalTime Now() const override { return {1995, 3, 7, 21, 5, second++, 0}; }
    std::int64_t SteadyMicroseconds() const override { return 0; }
  } ticking;
  RunHarness r;
  fixture::Universe u = fixture::MakeUniverse({.users = 6});
  r.Start(u);
  // A second run on the harness's files and console, differing in its clock. Building it must not
  // read the clock, or the first stamp expected below would no longer be second 0.
  engine::Run run(r.h.io, r.h.console, ticking, r.random, r.settings, r.flags, r.h.files, empire::EmpireState{0, 3});
  Planet planet;
  planet.Set(Planet::name, "Terra");
  engine::ReportPlanetCaptured(run, 1, 5, planet, u.users[1]);
  const std::string message = r.Message(1).Get(Message::text);
  const std::string journal = r.Journal(0).Get(gamedb::JournalEntry::text);
  // Three readings in order: second 0 for the message text, 1 for the message's time field, 2 for
  // the journal text. Reading the time once and reusing it would give the same second in all
  // three.
  EXPECT_NE(message.find("09:05:00 PM"), std::string::npos) << message;
  EXPECT_EQ(r.Message(1).Get(Message::timeText), "09:05:01 PM");
  EXPECT_NE(journal.find("09:05:02 PM"), std::string::npos) << journal;
}

// Counts are plain digits, amounts are grouped by thousands. 999 is the largest amount without a
// separator, 1,234,567 needs two, and 0 must still give a digit, not an empty text.
TEST(TextPieces, CountsAndAmounts) {
  EXPECT_EQ(engine::CountText(1500), "1500");
  EXPECT_EQ(engine::AmountText(1500), "1,500");
  EXPECT_EQ(engine::AmountText(1234567), "1,234,567");
  EXPECT_EQ(engine::AmountText(999), "999");
  EXPECT_EQ(engine::AmountText(0), "0");
}

}  // namespace
