// A commander's turn in every state it can take: banned, out of turns,
// escape pod, lost ship (with or without a free record), the turn refill,
// the walk home, purge, upgrade, refit, limpets on his hull and on others,
// hunting, the warp choice and its bounds, and the end-of-turn writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commander_fixture.h"
#include "console/text.h"
#include "empire/colour_codes.h"
#include "gamedb/tables.h"

namespace {

using enginetest::CommanderHarness;
using enginetest::CommanderUniverse;
using enginetest::kDelay;
using enginetest::kHome;
using enginetest::kToday;
using enginetest::MakeShip;
using gamedb::Message;
using gamedb::Sector;
using gamedb::Ship;
using gamedb::User;

const std::string kChev = "\xAF ";

// A day of turns for user 1.
void Turn(CommanderHarness& t) { t.commanders->CommanderTurn(1); }

// --- may he play? -------------------------------------------------------------------

TEST(CommanderTurn, BannedOrOutOfTurnsWritesNothing) {
  // A turn count of 0 stops him on a new day too, as the second row shows with yesterday's lastOn:
  // the count is tested before the daily refill, so the refill never rescues him. In the first row
  // lastOn lies 3 days ahead, and that distance is the number printed.
  struct Case {
    std::int16_t lastOn, turns;
    const char* line;
  } cases[] = {
      {kToday + 3, 50, "\xAF Vemar cannot play for 3 days..."},
      {kToday - 1, 0, "\xAF Vemar is out of turns for today..."},
      {kToday, 0, "\xAF Vemar is out of turns for today..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    fixture::Universe u = CommanderUniverse();
    u.users[1].Set(User::lastOn, c.lastOn);
    u.users[1].Set(User::turns, c.turns);
    CommanderHarness t;
    t.Begin(u);
    // Both files are copied after Begin has written the universe, so the comparison below covers
    // the turn alone. Comparing whole files also catches a stray write to another user or ship.
    const auto users = t.FileBytes("TWUSER.DAT");
    const auto ships = t.FileBytes("TWSHIP.DAT");
    Turn(t);
    EXPECT_EQ(t.Plain(), std::vector<std::string>{c.line});
    EXPECT_EQ(t.FileBytes("TWUSER.DAT"), users);
    EXPECT_EQ(t.FileBytes("TWSHIP.DAT"), ships);
  }
}

// --- ship state ----------------------------------------------------------------------

TEST(CommanderTurn, EscapePodSelfDestructs) {
  fixture::Universe u = CommanderUniverse();
  // Class 0 is the escape pod. A commander who starts his turn in one destroys himself instead of
  // playing on.
  u.ships[1].Set(Ship::shipClass, 0);
  CommanderHarness t;
  t.Begin(u);
  Turn(t);
  EXPECT_TRUE(t.Printed("\xAF Vemar's in an Escape Pod, [1], Initiating Self Destruct Sequence... ")) << t.Log();
  EXPECT_NE(t.JournalTexts().at(0).find(" self-destructed at "), std::string::npos);
  const Ship ship = t.Ship(1);
  EXPECT_EQ(ship.Get(Ship::inUse), 0);
  EXPECT_EQ(ship.Get(Ship::name), "");
  const User user = t.User(1);
  EXPECT_EQ(user.Get(User::shipNumber), 0);
  EXPECT_EQ(user.Get(User::status), -2);
  // The death is served through lastOn: a date ahead of the current day is what the check at the
  // start of a turn refuses, so no separate ban field is needed. The turns are zeroed along with
  // it.
  EXPECT_EQ(user.Get(User::lastOn), kToday + kDelay);
  EXPECT_EQ(user.Get(User::turns), 0);
  EXPECT_EQ(user.Get(User::deaths), 1);
  EXPECT_EQ(user.Get(User::sector), kHome);
  EXPECT_FALSE(t.Printed("begins his rounds"));
}

// A ship counts as lost when its number is 0, negative or past the ship count, when its record is
// not in use, or when its class is unknown. The new ship takes the first free record. With ship 1
// in use and ship 2 Zed's that is 3, while in the first row record 1 itself is free and is used
// again.
TEST(CommanderTurn, LostShipIsReplacedAtHome) {
  struct Case {
    const char* what;
    std::int16_t shipNumber;
    int shipClass;
    std::uint8_t inUse;
    std::int16_t newShip;
  } cases[] = {
      {"ship gone", 1, 4, 0, 1},  // the free record is his old one
      {"no ship", 0, 4, 1, 3},    // ship 1 stays someone's
      {"number past the count", 99, 4, 1, 3},
      {"negative number", -4, 4, 1, 3},
      {"unknown class", 1, 25, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::Universe u = CommanderUniverse();
    u.users[1].Set(User::shipNumber, c.shipNumber);
    u.ships[1].Set(Ship::shipClass, static_cast<std::uint8_t>(c.shipClass));
    u.ships[1].Set(Ship::inUse, c.inUse);
    u.ships[2] = MakeShip(1, 3, 2, 10, 10);  // Zed's
    CommanderHarness t;
    t.Begin(u);
    // Kept for the unknown class row: a record the engine can't interpret must come through the
    // whole turn unchanged, and the commander gets another one.
    const Ship oldShip = t.Ship(1);
    Turn(t);
    EXPECT_TRUE(t.Printed("\xAF Vemar's Ship was destroyed...")) << t.Log();
    EXPECT_TRUE(t.Printed("\xAF Creating a new ship, [" + std::to_string(c.newShip) + "] for Vemar..."));
    const Ship ship = t.Ship(c.newShip);
    EXPECT_EQ(ship.Get(Ship::name), "K'vastor-" + std::to_string(c.newShip));
    // Empire ships carry the corporation as owner, coded as -10 - n: corporation 3 gives -13.
    EXPECT_EQ(ship.Get(Ship::owner), -13);
    EXPECT_EQ(ship.Get(Ship::inUse), 1);
    // Issued today: the initial class, not yet upgraded.
    EXPECT_EQ(ship.Get(Ship::shipClass), t.settings.InitialShipClass);
    EXPECT_FALSE(t.Printed("Upgrading"));
    const User user = t.User(1);
    EXPECT_EQ(user.Get(User::shipNumber), c.newShip);
    EXPECT_EQ(user.Get(User::status), 0);
    // The two records are compared with each other, not with a fixed sector, because they must
    // agree wherever the turn left him.
    EXPECT_EQ(ship.Get(Ship::sector), user.Get(User::sector));
    if (c.shipClass == 25) {
      EXPECT_TRUE(t.Printed("Ship [1] has an unknown class, 25; it is left as it is..."));
      EXPECT_EQ(t.Ship(1), oldShip);
    }
  }
}

// With all three records taken, the turn ends after the second line and neither file changes. His
// lastOn and turns therefore stay as they were, and the day is not used up.
TEST(CommanderTurn, NoFreeShipRecord) {
  fixture::Universe u = CommanderUniverse(3);
  u.users[1].Set(User::shipNumber, std::int16_t{0});
  for (int s = 1; s <= 3; ++s) u.ships[s] = MakeShip(1, 3, 2, 1, 1);
  CommanderHarness t;
  t.Begin(u);
  const auto users = t.FileBytes("TWUSER.DAT");
  const auto ships = t.FileBytes("TWSHIP.DAT");
  Turn(t);
  EXPECT_EQ(t.Plain(), (std::vector<std::string>{"\xAF Vemar's Ship was destroyed...",
                                                 "  \xAF No Ship records currently available..."}));
  EXPECT_EQ(t.FileBytes("TWUSER.DAT"), users);
  EXPECT_EQ(t.FileBytes("TWSHIP.DAT"), ships);
}

// Sector 999 does not exist in a universe of 20, so no course can be plotted from it. He is put
// straight into his home sector, ship included, with a message of its own instead of the usual
// walk home and its warps.
TEST(CommanderTurn, SectorOutsideTheUniverseSendsHimHome) {
  fixture::Universe u = CommanderUniverse();
  u.users[1].Set(User::sector, std::int16_t{999});
  CommanderHarness t;
  // A warp costs him 4 turns here, so 20 turns pay for five. That is fewer than the six warps the
  // hunt holds back for the way home, so he does no hunting and must still be at home when the
  // turn ends.
  t.settings.TurnsPerDay = 20;
  t.Begin(u);
  Turn(t);
  EXPECT_TRUE(t.Printed("Vemar is in no known sector, [999]; he returns to his home sector...")) << t.Log();
  EXPECT_FALSE(t.Printed("Vemar returns to his home sector..."));
  EXPECT_FALSE(t.Printed(" warps to sector "));
  EXPECT_EQ(t.User(1).Get(User::sector), kHome);
  EXPECT_EQ(t.Ship(1).Get(Ship::sector), kHome);
}

// --- turns, home, purge, upgrade, refit ---------------------------------------------------

TEST(CommanderTurn, TurnsAreRefilledOnceADay) {
  // The refill replaces what is left and does not add to it: 9 turns from five days ago become 30,
  // not 39. If lastOn is already today, the 9 stand, so a second run on the same day gives him
  // nothing extra.
  for (bool playedToday : {false, true}) {
    SCOPED_TRACE(playedToday);
    fixture::Universe u = CommanderUniverse();
    u.users[1].Set(User::sector, kHome);
    u.users[1].Set(User::turns, std::int16_t{9});
    u.users[1].Set(User::lastOn, playedToday ? kToday : static_cast<std::int16_t>(kToday - 5));
    CommanderHarness t;
    t.settings.TurnsPerDay = 30;
    t.Begin(u);
    Turn(t);
    EXPECT_TRUE(t.Printed("\xAF Vemar begins his rounds with " + std::string(playedToday ? "9" : "30") + " turns..."))
        << t.Log();
    EXPECT_EQ(t.User(1).Get(User::lastOn), kToday);
  }
}

TEST(CommanderTurn, WalkHomeNeedsTheWholeRouteAtEveryHop) {
  // w = 2, 10 turns, 3 hops home: 10 and 8 pay for 2 x 4, 6 does not.
  fixture::Universe u = CommanderUniverse();
  u.users[1].Set(User::turns, std::int16_t{10});
  // Marked as having played today, so that the 10 turns are not refilled and the sums below hold.
  u.users[1].Set(User::lastOn, kToday);
  u.ships[1].Set(Ship::shipClass, 2);
  CommanderHarness t;
  t.Begin(u);
  Turn(t);
  const std::string log = t.Log();
  const auto at = [&](const std::string& s) { return log.find(s); };
  ASSERT_NE(at("Vemar returns to his home sector..."), std::string::npos) << log;
  EXPECT_NE(at("Vemar warps to sector 14, 8 turns left..."), std::string::npos) << log;
  EXPECT_NE(at("Vemar warps to sector 13, 6 turns left..."), std::string::npos);
  EXPECT_LT(at("sector 13, 6 turns"), at("Vemar did not have enough turns to get home..."));
  // The hunt (no hunting warps with 6 turns) then takes him the last hop.
  EXPECT_LT(at("Vemar goes hunting..."), at("Vemar has 6 turns left;  Attempting to get home..."));
  EXPECT_NE(at("Vemar warps to sector 12, 4 turns left..."), std::string::npos);
  // Six turns pay for three warps of 2, short of the six that hunting must leave over, so the hunt
  // picks no warp and goes straight to the attempt to get home. That attempt does not ask for the
  // whole route's price, and the last hop leaves 6 - 2 = 4.
  EXPECT_EQ(t.Count("selects a warp"), 0);
  const User user = t.User(1);
  EXPECT_EQ(user.Get(User::sector), kHome);
  EXPECT_EQ(user.Get(User::turns), 4);
  // Every sector he passes on the walk is marked in his explored map, not just the one where he
  // stops. The last argument is the universe's sector count.
  EXPECT_TRUE(gamedb::IsExplored(user, 14, 20));
  EXPECT_TRUE(gamedb::IsExplored(user, 13, 20));
  EXPECT_EQ(t.Ship(1).Get(Ship::sector), kHome);
}

// The order matters. The refit fills the ship to the limits of the class it has at that moment, so
// it must follow the upgrade: the 3 fighters end at the best class's figure, not at that of class
// 10.
TEST(CommanderTurn, PurgeUpgradeAndRefit) {
  fixture::Universe u = CommanderUniverse();
  u.users[1].Set(User::sector, kHome);
  u.ships[1].Set(Ship::shipClass, 10);  // the initial class
  u.ships[1].Set(Ship::fighters, 3);
  Message m;
  m.Set(Message::to, std::int16_t{1});
  m.Set(Message::from, std::int16_t{2});
  m.Set(Message::text, "surrender");
  u.messages->push_back(m);
  CommanderHarness t;
  t.settings.TurnsPerDay = 20;
  t.Begin(u);
  Turn(t);
  const std::string log = t.Log();
  EXPECT_LT(log.find("\xAF Deleting Vemar's Messages..."), log.find("\xAF Upgrading Vemar's Ship...")) << log;
  EXPECT_LT(log.find("\xAF Upgrading Vemar's Ship..."), log.find("\xAF Restocking Vemar's Ship..."));
  // A message is deleted by setting its recipient to 0. The record stays in the file, so the
  // numbers of later messages do not shift.
  EXPECT_EQ(t.Message(1).Get(Message::to), 0);
  const Ship ship = t.Ship(1);
  EXPECT_EQ(ship.Get(Ship::shipClass), t.settings.BestShipClass);
  const gamedb::ShipClass& best = gamedb::kShipClasses[t.settings.BestShipClass];
  EXPECT_EQ(ship.Get(Ship::fighters), best.fighters);
  EXPECT_EQ(ship.Get(Ship::shields), best.shields);
  EXPECT_EQ(ship.Get(Ship::corbomite), 1000);
}

// The owner is a player, or a corporation (-10 - n) whose members are told;
// no message is left for a recipient that no one can read.
TEST(CommanderTurn, LimpetOnHisHullIsRemovedAndItsOwnerTold) {
  // Owner 2 is a player and is told himself. Owner -15 is corporation 5, so its members 3 and 4
  // each get a message. Owner -14 is corporation 4, which has no members here, and -5 is neither a
  // player nor a corporation code; for both the mine is removed and no one is written to.
  struct Case {
    std::int16_t owner;
    std::vector<std::int16_t> told;
  } cases[] = {{2, {2}}, {-15, {3, 4}}, {-14, {}}, {-5, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.owner);
    fixture::Universe u = CommanderUniverse();
    u.users[1].Set(User::sector, kHome);
    u.users[4].Set(User::name, "Bea");
    u.users[4].Set(User::corpNumber, 5);  // Ann's corporation too
    u.ships[1].Set(Ship::limpetOwner, c.owner);
    CommanderHarness t;
    t.settings.TurnsPerDay = 20;
    t.Begin(u);
    Turn(t);
    EXPECT_TRUE(t.Printed("  \xAF Removing Limpet Mine from Vemar's Ship...")) << t.Log();
    EXPECT_TRUE(t.Printed("  \xAF Sending Message to Limpet Owner... "));
    EXPECT_EQ(t.Ship(1).Get(Ship::limpetOwner), 0);
    // The day's turns, refreshed before the message, are not lost to it.
    EXPECT_EQ(t.User(1).Get(User::turns), 20);
    std::vector<std::int16_t> told;
    for (std::size_t n = 1; n < t.Messages(); ++n) {
      const Message m = t.Message(static_cast<std::int32_t>(n));
      // Recipient 0 marks a deleted message, which doesn't count as told.
      if (m.Get(Message::to) == 0) continue;
      told.push_back(m.Get(Message::to));
      EXPECT_EQ(m.Get(Message::from), 1);
      const std::string text = m.Get(Message::text);
      // The message field holds 160 characters. The first colour code, the line padded to 80 and
      // the second code take 88, which leaves 72 for the second sentence. It has 75, so "es?" is
      // cut off.
      ASSERT_EQ(text.size(), 160u);
      const std::string line1 = "Nice try human, but did you really think that with all of our technological";
      const std::string line2 = "superiorities, we could not detect one of your lousy Limpet tracking mines?";
      const std::string expected =
          empire::TildeColour(9, 0) + console::PadText(line1, 80, true) + empire::TildeColour(9, 0) + line2;
      EXPECT_EQ(text, expected.substr(0, 160));
      EXPECT_EQ(text.substr(text.size() - 4), " min");  // the second sentence loses its last three characters
    }
    EXPECT_EQ(told, c.told);
  }
}

// --- limpet chases -------------------------------------------------------------------

TEST(CommanderTurn, ChasesAShipCarryingTheEmpiresLimpet) {
  fixture::Universe u = CommanderUniverse();
  u.users[1].Set(User::sector, kHome);
  u.ships[3] = MakeShip(1, 16, 2, 10, 10);
  // The limpet's owner is the empire's corporation, code -13, and not the commander himself. A
  // mine laid by any of its members therefore gives the ship away to him.
  u.ships[3].Set(Ship::limpetOwner, std::int16_t{-13});
  CommanderHarness t;
  t.settings.TurnsPerDay = 40;  // w = 4: 4 x 5 = 20 pays for the 4 hops
  t.Begin(u);
  Turn(t);
  const std::string log = t.Log();
  EXPECT_NE(log.find("  \xAF Activated Limpet found in Sector 16, on Ship [3]..."), std::string::npos) << log;
  EXPECT_NE(log.find("    \xAF Vemar plots a course to sector 16..."), std::string::npos);
  EXPECT_NE(log.find("Vemar warps to sector 16, 24 turns left..."), std::string::npos);
  EXPECT_NE(log.find("Vemar attacks Zed's, [2] Merchant Cruiser, [3]..."), std::string::npos);
  // The chase takes 4 hops at 4 turns each: 40 - 16 = 24. That is exactly the six warps kept for
  // the way home, so he hunts no further, and the 4 hops back leave 24 - 16 = 8.
  EXPECT_NE(log.find("\xAF Vemar has 24 turns left;  Attempting to get home..."), std::string::npos);
  EXPECT_NE(log.find("Vemar warps to sector 12, 8 turns left..."), std::string::npos);
  EXPECT_EQ(t.Ship(3).Get(Ship::inUse), 0);
  EXPECT_EQ(t.User(1).Get(User::sector), kHome);
}

// Each row stops the chase at a different test: the target is in FedSpace while that is not
// allowed, the route costs more than he has (19 turns against 4 x 5 = 20), or the sector does not
// exist. In all of them the target ship survives and he stays within sectors 1 to 20.
TEST(CommanderTurn, ChaseRefusals) {
  struct Case {
    const char* what;
    std::int16_t sector;
    bool allowFedSpace;
    std::uint16_t turns;
    const char* line;
    bool pathCalculations = true;
  } cases[] = {
      {"FedSpace", 5, false, 40, "    \xAF Lucky for him he's hiding in Fedspace, Vemar~c thinks to himself..."},
      {"too far", 16, true, 19, "  \xAF Vemar does not have enough turns left to reach sector 16..."},
      // A direct hop would take him out of the universe.
      {"sector 0", 0, true, 8, "    \xAF Sector 0 is outside the universe; Vemar lets that ship go...", false},
      {"beyond the last", 21, true, 8, "    \xAF Sector 21 is outside the universe; Vemar lets that ship go...", false},
      {"below 0", -3, true, 8, "    \xAF Sector -3 is outside the universe; Vemar lets that ship go...", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::Universe u = CommanderUniverse();
    u.users[1].Set(User::sector, kHome);
    u.ships[3] = MakeShip(1, c.sector, 2, 10, 10);
    // Here the limpet is the commander's own, stored under his user number, which starts a chase
    // just as the corporation's code does.
    u.ships[3].Set(Ship::limpetOwner, std::int16_t{1});
    CommanderHarness t;
    t.settings.AllowFedSpace = c.allowFedSpace;
    t.settings.TurnsPerDay = c.turns;
    // Without path calculations a course is one direct hop to the target. The plotter then can't
    // reject a sector that doesn't exist, so the bounds have to be tested before the move.
    t.settings.EnablePathCalculations = c.pathCalculations;
    t.Begin(u);
    Turn(t);
    EXPECT_TRUE(t.Printed(c.line)) << t.Log();
    EXPECT_FALSE(t.Printed("Vemar attacks Zed's"));
    EXPECT_FALSE(t.Printed("Vemar warps to sector " + std::to_string(c.sector) + ","));
    EXPECT_EQ(t.Ship(3).Get(Ship::inUse), 1);
    const std::int16_t at = t.User(1).Get(User::sector);
    EXPECT_TRUE(at >= 1 && at <= 20) << at;
    EXPECT_EQ(t.Ship(1).Get(Ship::sector), at);
  }
}

// --- hunting ----------------------------------------------------------------------------

TEST(GoHunting, WarpsLeaveSixWarpsOfTurnsForTheWayHome) {
  // At 3 turns a warp, six warps are 18 turns. From 40, seven warps leave 19, and an eighth would
  // leave 16, which is too few. From 20, the first warp would already leave 17, so none is made.
  struct Case {
    std::uint16_t turns;
    int warps;
  } cases[] = {{40, 7}, {20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.turns);
    fixture::Universe u = CommanderUniverse();
    u.users[1].Set(User::sector, kHome);
    u.ships[1].Set(Ship::shipClass, 1);  // w = 3
    CommanderHarness t;
    t.settings.TurnsPerDay = c.turns;
    t.Begin(u);
    Turn(t);
    EXPECT_EQ(t.Count(" selects a warp: "), c.warps) << t.Log();
    const User user = t.User(1);
    // End of turn: today, and the ship where he is.
    EXPECT_EQ(user.Get(User::lastOn), kToday);
    EXPECT_EQ(t.Ship(1).Get(Ship::sector), user.Get(User::sector));
    EXPECT_GE(user.Get(User::turns), 0);
  }
}

TEST(SelectWarp, ListsExploredAndUnexploredWarps) {
  fixture::Universe u = CommanderUniverse();
  u.users[1].Set(User::sector, std::int16_t{15});
  gamedb::MarkExplored(u.users[1], 14, 20);
  CommanderHarness t;
  t.Begin(u);
  ASSERT_TRUE(t.commanders->SelectWarp(1));
  // The list shows the sector's warps in slot order, with those he has not explored in brackets:
  // 14 has been marked as explored, 16 has not.
  EXPECT_EQ(t.Plain().at(0), "  \xAF Vemar selects a warp:  14 (16)");
  // The unexplored neighbour is the first choice of a sector with two.
  const User user = t.User(1);
  const std::int16_t to = user.Get(User::sector);
  EXPECT_TRUE(to == 14 || to == 16);
  EXPECT_TRUE(gamedb::IsExplored(user, to, 20));
  // One warp at 4 turns, taken from the 100 he starts with. SelectWarp does the whole move: it
  // charges the turns, marks the new sector as explored and moves both the user and the ship.
  EXPECT_EQ(user.Get(User::turns), 96);
  EXPECT_EQ(t.Ship(1).Get(Ship::sector), to);
}

// With both neighbours explored, every draw between the two warps is turned down. After 51 draws
// the choice falls back to any sector from 1 to 20. The second generator has the same seed and
// repeats the draws, so one draw more or fewer inside ChooseWarp would change the expected sector.
TEST(ChooseWarp, FiftyOneDrawsThenARandomJump) {
  fixture::Universe u = CommanderUniverse();
  u.users[1].Set(User::sector, std::int16_t{15});
  gamedb::MarkExplored(u.users[1], 14, 20);
  gamedb::MarkExplored(u.users[1], 16, 20);
  CommanderHarness t;
  t.random = console::Random(99);
  t.Begin(u);
  // ChooseWarp takes the warps from the run's current sector record, so that record must be loaded
  // before the call.
  t.h.files.ReadSector(15, t.run->sector);
  console::Random replay(99);
  for (int k = 0; k < 51; ++k) replay.Below(2);
  const auto expected = static_cast<std::int16_t>(replay.Below(20) + 1);
  EXPECT_EQ(t.commanders->ChooseWarp(1), expected);
}

// A sector with a single way out offers no choice, so the warp is taken even though 12 has been
// explored, without the repeated draws or the random jump.
TEST(ChooseWarp, SingleWarpIsTakenAsItIs) {
  fixture::Universe u = CommanderUniverse();
  gamedb::MarkExplored(u.users[1], 12, 20);
  CommanderHarness t;
  t.settings.AllowFedSpace = false;
  t.Begin(u);
  t.h.files.ReadSector(11, t.run->sector);  // its one warp: 12, explored
  EXPECT_EQ(t.commanders->ChooseWarp(1), 12);
}

// FedSpace is sectors 1 to 10. Warps 3 and 4 are unexplored and would otherwise be preferred, so
// they put the rule to the test. The 200 calls are there because the choice is random.
TEST(ChooseWarp, WithoutFedSpaceNeverHuntsThere) {
  fixture::Universe u = CommanderUniverse();
  u.sectors[15].Set(Sector::warps, 2, std::int16_t{3});
  u.sectors[15].Set(Sector::warps, 3, std::int16_t{4});
  CommanderHarness t;
  t.settings.AllowFedSpace = false;
  t.Begin(u);
  t.h.files.ReadSector(15, t.run->sector);
  for (int k = 0; k < 200; ++k) {
    const std::int16_t to = t.commanders->ChooseWarp(1);
    EXPECT_GT(to, 10);
  }
}

// A warp outside 1..sectorCount names no sector: it is an empty slot to the
// hunt, as to the course plotter.
TEST(ChooseWarp, WarpsOutsideTheUniverseAreEmptySlots) {
  // The universe has 20 sectors, so 21 is the first number past the end. Bad slots are left out of
  // both the choice and the printed list. When no good one remains, the list is empty and the
  // random jump still finds him a sector. In the last row a good warp behind a bad first slot must
  // still be found.
  struct Case {
    const char* what;
    std::int16_t warps[6];
    const char* listed;  // SelectWarp's list of the sector
  } cases[] = {
      {"the only warp negative", {-1, 0, 0, 0, 0, 0}, "  \xAF Vemar selects a warp: "},
      {"one good warp among bad ones", {-1, 16, 30, 0, -32768, 0}, "  \xAF Vemar selects a warp:  (16)"},
      {"a bad first slot", {21, 0, 0, 14, 0, 0}, "  \xAF Vemar selects a warp:  (14)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::Universe u = CommanderUniverse();
    for (int k = 0; k < 6; ++k) u.sectors[15].Set(Sector::warps, k, c.warps[k]);
    CommanderHarness t;
    t.Begin(u);
    t.h.files.ReadSector(15, t.run->sector);
    for (int k = 0; k < 100; ++k) {
      const std::int16_t to = t.commanders->ChooseWarp(1);
      EXPECT_GE(to, 1);
      EXPECT_LE(to, 20);
    }
    ASSERT_TRUE(t.commanders->SelectWarp(1));
    // This is the first line of the log although ChooseWarp has already run 100 times: it only
    // picks a sector and prints nothing, while SelectWarp prints the list and makes the move.
    EXPECT_EQ(t.Plain().at(0), c.listed);
    const std::int16_t to = t.User(1).Get(User::sector);
    EXPECT_GE(to, 1);
    EXPECT_LE(to, 20);
    EXPECT_EQ(t.Ship(1).Get(Ship::sector), to);
  }
}

// When no sector qualifies, not even by the random jump, SelectWarp has to give up and return
// false instead of drawing forever. It then leaves his turns as they were.
TEST(SelectWarp, EndsWhenNothingQualifies) {
  struct Case {
    const char* what;
    std::uint16_t sectors;
    bool allowFedSpace;
  } cases[] = {
      {"all FedSpace, explored", 10, false},      // the random jump finds nothing
      {"one sector warping to itself", 1, true},  // only his own sector comes back
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::Universe u = fixture::MakeUniverse({.sectors = c.sectors, .users = 2, .ships = 2});
    for (int s = 1; s <= c.sectors; ++s)
      u.sectors[s].Set(Sector::warps, 0, static_cast<std::int16_t>(s % c.sectors + 1));
    // A second filled slot in each sector, leading back to itself, keeps the sector from being one
    // with a single way out, where the warp would be taken without further tests.
    for (int s = 1; s <= c.sectors; ++s) u.sectors[s].Set(Sector::warps, 1, static_cast<std::int16_t>(s));
    u.users[1].Set(User::name, "Vemar");
    u.users[1].Set(User::secondName, "KALDORN");
    u.users[1].Set(User::corpNumber, 3);
    u.users[1].Set(User::shipNumber, std::int16_t{1});
    u.users[1].Set(User::sector, std::int16_t{1});
    u.users[1].Set(User::turns, std::int16_t{100});
    // With every sector explored, no warp is preferred for being new, so the search has to go
    // through all its draws and the jump.
    for (int s = 1; s <= c.sectors; ++s) gamedb::MarkExplored(u.users[1], static_cast<std::int16_t>(s), c.sectors);
    u.ships[1] = MakeShip(1, 1, -13, 100, 100);
    CommanderHarness t;
    t.settings.AllowFedSpace = c.allowFedSpace;
    // These universes have 10 sectors and 1 sector, so the usual home, sector 12, does not exist.
    // The run is therefore set up by hand with home sector 1. The navigator gets its warp graph
    // and is handed to the run before the turn code uses it.
    t.Start(u, 1);
    t.navigator = std::make_unique<nav::Navigator>(*t.warps, t.h.files, t.settings.EnablePathCalculations);
    t.navigator->LoadWarpGraph();
    t.run->navigator = t.navigator.get();
    t.commanders = std::make_unique<engine::Commanders>(*t.run);
    t.LoadCommander();
    EXPECT_FALSE(t.commanders->SelectWarp(1));
    EXPECT_TRUE(t.Printed("Vemar finds no sector left to hunt in; he stops hunting for today...")) << t.Log();
    EXPECT_EQ(t.User(1).Get(User::turns), 100);
    // Through a whole turn: one line, and the turn still ends.
    t.commanders->GoHunting(1);
    // One line comes from the SelectWarp call above and one from GoHunting. A failed choice costs
    // no turns, so the hunt has to stop at the first failure; he still has 100 turns, and trying
    // again would print the line over and over.
    EXPECT_EQ(t.Count("finds no sector left to hunt in"), 2);
  }
}

// --- death during the turn -------------------------------------------------------------

TEST(CommanderTurn, DestroyedOnTheWayStaysOutAndGetsANewShipAfterTheDelay) {
  fixture::Universe u = CommanderUniverse();
  u.ships[1] = MakeShip(1, 15, -13, 100, 100);
  // Sector 14 is the first hop on the way from 15 to home, so the hazard destroys him during the
  // walk, before the hunt.
  u.sectors[14].Set(Sector::navHazard, 100);
  CommanderHarness t;
  t.Begin(u);
  Turn(t);
  EXPECT_TRUE(t.Printed("Damage exceeded strength; Vemar is out of the game for 2 days...")) << t.Log();
  EXPECT_TRUE(t.Printed("\xAF Restocking Vemar's Ship..."));  // still printed
  User user = t.User(1);
  EXPECT_EQ(user.Get(User::lastOn), kToday + kDelay);
  EXPECT_EQ(user.Get(User::shipNumber), 0);
  EXPECT_EQ(user.Get(User::turns), 0);
  const Ship wreck = t.Ship(1);
  EXPECT_EQ(wreck.Get(Ship::shipClass), 0);
  EXPECT_EQ(wreck.Get(Ship::sector), 0);
  // The restocking line is printed although he is already dead, but the ship must not be written.
  // The wreck keeps its 100 fighters and stays class 0 in sector 0.
  EXPECT_EQ(wreck.Get(Ship::fighters), 100 - 0);  // no refit was written

  // The next days: banned, then a new ship at home.
  t.h.files.config().Set(gamedb::GameConfig::currentDay, static_cast<std::int16_t>(kToday + 1));
  t.LoadCommander();
  Turn(t);
  EXPECT_TRUE(t.Printed("Vemar cannot play for 1 days..."));
  t.h.files.config().Set(gamedb::GameConfig::currentDay, static_cast<std::int16_t>(kToday + 2));
  t.h.files.ReadUser(1, t.run->user);
  // His death set the turns to 0, and a commander with 0 turns is stopped before any refill, so
  // without this he would never reach the new ship. The user is read again first, so that writing
  // him back keeps his other fields.
  t.run->user.Set(User::turns, std::int16_t{50});  // as the turn reset gives them
  t.h.files.WriteUser(1, t.run->user);
  Turn(t);
  EXPECT_TRUE(t.Printed("Creating a new ship, [1] for Vemar...")) << t.Log();
  user = t.User(1);
  EXPECT_EQ(user.Get(User::shipNumber), 1);
  EXPECT_EQ(t.Ship(1).Get(Ship::shipClass), t.settings.InitialShipClass);
}

// The game's day counter runs on from 32767 to -32768: a commander killed on
// day 32766 with a delay of 3 days sits out 32767 and -32768, and plays on
// -32767 as on any third day.
TEST(CommanderTurn, TheDeathDelayLastsItsDaysAcrossTheDayCountersWrap) {
  fixture::Universe u = CommanderUniverse();
  u.ships[1] = MakeShip(1, 15, -13, 100, 100);
  u.sectors[14].Set(Sector::navHazard, 100);
  u.config.Set(gamedb::GameConfig::currentDay, std::int16_t{32766});
  u.config.Set(gamedb::GameConfig::deathDelay, std::int16_t{3});
  // Yesterday's date, so that he may play on the day he is killed.
  u.users[1].Set(User::lastOn, std::int16_t{32765});
  CommanderHarness t;
  t.Begin(u);
  Turn(t);
  ASSERT_TRUE(t.Printed("Damage exceeded strength; Vemar is out of the game for 3 days...")) << t.Log();
  // 32766 + 3 = 32769, which in sixteen signed bits is 32769 - 65536 = -32767.
  EXPECT_EQ(t.User(1).Get(User::lastOn), -32767);

  const struct {
    std::int16_t day;
    const char* line;
  } days[] = {{32767, "Vemar cannot play for 2 days..."},
              {-32768, "Vemar cannot play for 1 days..."},
              {-32767, "Creating a new ship, [1] for Vemar..."}};
  for (const auto& d : days) {
    SCOPED_TRACE(d.day);
    t.h.files.config().Set(gamedb::GameConfig::currentDay, d.day);
    t.h.files.ReadUser(1, t.run->user);
    t.run->user.Set(User::turns, std::int16_t{50});  // as the turn reset gives them
    t.h.files.WriteUser(1, t.run->user);
    Turn(t);
    EXPECT_TRUE(t.Printed(d.line)) << t.Log();
  }
  EXPECT_EQ(t.User(1).Get(User::lastOn), -32767) << "played today";
}

// The days left are lastOn minus today, wrapped to sixteen signed bits, and only a positive result
// bans him. From 32767 to -32766 the plain difference is -65533, which wraps to 3. From -30000 to
// 30000 it is 60000, which wraps to -5536 and so lies in the past. A distance of exactly 32768
// wraps to -32768 and also counts as past.
TEST(CommanderTurn, MayHePlayCountsDaysInTheCountersSixteenBits) {
  struct Case {
    std::int16_t today, lastOn;
    const char* line;
  } cases[] = {
      {32767, -32766, "\xAF Vemar cannot play for 3 days..."},
      {-32768, -32767, "\xAF Vemar cannot play for 1 days..."},
      {-32768, 32767, "\xAF Vemar begins his rounds with "},  // yesterday
      {-30000, 30000, "\xAF Vemar begins his rounds with "},  // long ago, not ahead
      {32767, -1, "\xAF Vemar begins his rounds with "},      // 32768 days on counts as before
      {1, 32767, "\xAF Vemar cannot play for 32766 days..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.today) + " " + std::to_string(c.lastOn));
    fixture::Universe u = CommanderUniverse();
    u.config.Set(gamedb::GameConfig::currentDay, c.today);
    u.users[1].Set(User::lastOn, c.lastOn);
    CommanderHarness t;
    t.Begin(u);
    Turn(t);
    // Tests only that the first line begins with the text, because the "begins his rounds with"
    // rows leave out the number of turns.
    EXPECT_EQ(t.Plain().at(0).rfind(c.line, 0), 0u) << t.Log();
  }
}

TEST(CommanderTurns, OnlyCommandersTakeTurns) {
  fixture::Universe u = CommanderUniverse();
  u.users[1].Set(User::sector, kHome);
  // User 2 has turns to spend, so having turns is not enough to be played by the engine. His count
  // must still be 50 afterwards, neither spent nor refilled to 10.
  u.users[2].Set(User::turns, std::int16_t{50});
  CommanderHarness t;
  t.settings.TurnsPerDay = 10;
  t.Begin(u);
  t.commanders->CommanderTurns();
  EXPECT_EQ(t.Count("begins his rounds"), 1);
  EXPECT_TRUE(t.Printed("Vemar begins his rounds with 10 turns..."));
  EXPECT_EQ(t.User(2).Get(User::turns), 50);
}

}  // namespace
