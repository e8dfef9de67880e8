// The turn reset's run in memory: which users are commanders, the turns and
// last-on day each gets, the status lines, and what is left unwritten.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/text.h"
#include "gamedb/records.h"
#include "reset/kaldrset.h"
#include "uninstall/batch_harness.h"

namespace {

using gamedb::User;

// Being constexpr matters: kToday - 5 is an int, and it may fill a 16-bit field inside braces only
// because it is a constant that fits. The highest value used here, kToday + 3, is 32576, still
// below 32767.
constexpr std::int16_t kToday = 32573;  // the fixture's current day

// Binds the arguments to the reset's work so that the harness can run it like a whole program and
// get its exit code. The lambda holds args by reference, so the work has to be done before
// RunProgram returns.
int Kaldrset(frame::BatchContext& ctx, const std::vector<std::string>& args) {
  return frame::RunProgram(ctx, [&args](frame::BatchContext& c) { return reset::KaldrsetWork(c, args); });
}

// The 3 turns differ from the settings used below, so a reset shows up. The experience is there to
// be left alone: a run that disturbed it would fail the comparison of whole records.
User MakeUser(const char* name, const char* second, std::int16_t lastOn) {
  User u;
  u.Set(User::name, name);
  u.Set(User::secondName, second);
  u.Set(User::inUse, std::uint8_t{1});
  u.Set(User::lastOn, lastOn);
  u.Set(User::turns, std::int16_t{3});
  u.Set(User::experience, 1234);
  return u;
}

// Holds one universe and the harness whose in-memory files the runs work on. The universe is kept
// after Start so that a test can write it again or derive a changed config from it.
class KaldrsetTest : public ::testing::Test {
 protected:
  // User records count from 1, so users[0] of the argument becomes record 1 and the universe's own
  // slot 0 is left as it was made. An empty list gives a universe with a user count of 0.
  void Start(const std::vector<User>& users) {
    u = fixture::MakeUniverse({.users = static_cast<std::int16_t>(users.size())});
    for (std::size_t k = 0; k < users.size(); ++k) u.users[k + 1] = users[k];
    h.Write(u);
    h.WriteSettings("TurnsPerDay=77\r\n");
  }
  User UserAt(int n) const { return h.Load<User>("TWUSER.DAT", n); }
  // Counts writes to the user file by the runs; the tests that expect 0 right after Start rely on
  // the setup not being counted.
  int Writes() { return h.io.writes[fixture::GamePath("TWUSER.DAT")]; }

  fixture::Universe u;
  batchtest::BatchHarness h;
};

// Compares whole records, then the write count, then the plain and the coloured lines, and last
// runs the reset again on its own result.
TEST_F(KaldrsetTest, ResetsTurnsAndLastOnOfEachCommander) {
  struct Case {
    const char* name;
    const char* second;
    std::int16_t lastOn;
    bool commander;
    std::int16_t lastOnAfter;
  };
  // The order is that of the records and so also of the expected lines further down. A commander
  // has KALDORN in capitals somewhere in the second name; KALDOR lacks the last letter and does
  // not count.
  const std::vector<Case> cases{
      {"Vemar", "KALDORN1", kToday - 5, true, kToday - 1},
      {"Kasul", "KALDORN2", kToday, true, kToday - 1},     // equal to today still moves
      {"Ysra", "KALDORN3", kToday + 3, true, kToday + 3},  // serving a death delay
      {"Ann", "kaldorn4", kToday - 5, false, kToday - 5},  // the reset looks for capitals
      {"Bob", "XKALDORNX", kToday - 9, true, kToday - 1},  // anywhere in the name
      {"Cy", "KALDOR", kToday - 9, false, kToday - 9},
  };
  std::vector<User> users;
  for (const Case& c : cases) users.push_back(MakeUser(c.name, c.second, c.lastOn));
  Start(users);
  ASSERT_EQ(h.Run(Kaldrset), 0) << h.ScreenText();

  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    // Starts from the record as it was written, so a change to any other field fails the
    // comparison. For those who are not commanders lastOnAfter equals lastOn, and the whole record
    // must stay the same.
    User expected = users[k];
    if (c.commander) expected.Set(User::turns, std::int16_t{77});
    expected.Set(User::lastOn, c.lastOnAfter);
    EXPECT_EQ(UserAt(static_cast<int>(k) + 1), expected) << "only turns and lastOn change";
  }
  // Four of the six: Vemar, Kasul, Ysra and Bob. Ysra's record is written too, since her turns
  // change although her last-on day does not.
  EXPECT_EQ(Writes(), 4) << "only the commanders' records are written";

  const std::vector<std::string> expectedLines{
      "\xAF Resetting KALDORN Players Turns...",
      "  \xAF Vemar's turns left have been reset to 77 for today;",
      "    Last on was also set to 1 day ago, (32572)...",
      "  \xAF Kasul's turns left have been reset to 77 for today;",
      "    Last on was also set to 1 day ago, (32572)...",
      "  \xAF Ysra's turns left have been reset to 77 for today;",
      "    Player suffered Death Delay, Last on was NOT changed...",
      "  \xAF Bob's turns left have been reset to 77 for today;",
      "    Last on was also set to 1 day ago, (32572)...",
      "\xAF Done...",
      "\xAF Elapsed Time: 0.00 milliseconds...",
  };
  EXPECT_EQ(h.PlainLines(), expectedLines);
  using namespace console;
  // The same lines with their colour codes. One of each kind is enough: the turns line, the
  // last-on line and the closing time at index 10.
  const std::vector<std::string> lines = h.Lines();
  ASSERT_EQ(lines.size(), expectedLines.size());
  EXPECT_EQ(lines[1], Green() + "  \xAF " + LightCyan() + "Vemar" + Green() + "'s turns left have been reset to " +
                          Yellow() + "77" + Green() + " for today;");
  EXPECT_EQ(lines[2], Green() + "    Last on was also set to " + Yellow() + "1 " + Green() + "day ago, (" + Yellow() +
                          "32572" + Green() + ")...");
  EXPECT_EQ(lines[10], Red() + "\xAF Elapsed Time: " + LightRed() + "0.00" + Red() + " milliseconds...");

  // Twice on one day gives the records of once.
  const auto once = h.Bytes(fixture::GamePath("TWUSER.DAT"));
  // The new last-on day comes from the current day and not from the stored one: Vemar's 32572
  // stays 32572 instead of falling to 32571, and Ysra's 32576 is still ahead.
  ASSERT_EQ(h.Run(Kaldrset), 0);
  EXPECT_EQ(h.Bytes(fixture::GamePath("TWUSER.DAT")), once);
}

// The day counter runs on from 32767 to -32768: "the day before" and "a
// death delay still ahead" are counted in its 16 bits.
TEST_F(KaldrsetTest, DaysAroundTheCountersWrap) {
  struct Case {
    std::int16_t today, lastOn, lastOnAfter;
    const char* line;
  };
  // Whether last-on lies ahead is the sign of lastOn - today in 16 bits. For today 32767 and
  // last-on -32767 the difference -65534 wraps to 2, a delay still ahead; for last-on -1 it is
  // -32768, which counts as before. The day before -32768 wraps to 32767 in the same way.
  const Case cases[] = {
      {-32768, 32767, 32767, "    Last on was also set to 1 day ago, (32767)..."},
      {-32768, 32760, 32767, "    Last on was also set to 1 day ago, (32767)..."},
      {-32768, -32768, 32767, "    Last on was also set to 1 day ago, (32767)..."},
      {-32768, -32766, -32766, "    Player suffered Death Delay, Last on was NOT changed..."},
      {32767, -32767, -32767, "    Player suffered Death Delay, Last on was NOT changed..."},
      {32767, -1, 32766, "    Last on was also set to 1 day ago, (32766)..."},  // 32768 days on: before
      {-32767, -32768, -32768, "    Last on was also set to 1 day ago, (-32768)..."},
      {100, -32000, 99, "    Last on was also set to 1 day ago, (99)..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.today) + " " + std::to_string(c.lastOn));
    // Each case needs its own current day, so it builds its own universe and harness instead of
    // using Start, which keeps the default day.
    fixture::Universe one = fixture::MakeUniverse({.users = 1, .currentDay = c.today});
    one.users[1] = MakeUser("Vemar", "KALDORN1", c.lastOn);
    batchtest::BatchHarness run;
    run.Write(one);
    run.WriteSettings();
    ASSERT_EQ(run.Run(Kaldrset), 0) << run.ScreenText();
    EXPECT_EQ(run.Load<User>("TWUSER.DAT", 1).Get(User::lastOn), c.lastOnAfter);
    EXPECT_EQ(run.PlainLines().at(2), c.line);
  }
}

TEST_F(KaldrsetTest, WithoutCommandersNothingIsWritten) {
  struct Case {
    const char* name;
    std::vector<User> users;
  };
  const std::vector<Case> cases{
      {"players only", {MakeUser("Ann", "ANN", kToday), MakeUser("Bo", "kaldorn1", kToday)}},
      {"no users at all", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh harness, so that no files or write counts of the case before carry over.
    h = batchtest::BatchHarness{};
    Start(c.users);
    const auto before = h.Bytes(fixture::GamePath("TWUSER.DAT"));
    ASSERT_EQ(h.Run(Kaldrset), 0) << h.ScreenText();
    // Both checks are needed: writing back the same bytes would pass the comparison below but not
    // this count.
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(h.Bytes(fixture::GamePath("TWUSER.DAT")), before);
    // The parentheses around the vector keep the commas in its braces from splitting the macro's
    // arguments.
    EXPECT_EQ(h.PlainLines(), (std::vector<std::string>{"\xAF Resetting KALDORN Players Turns...", "\xAF Done...",
                                                        "\xAF Elapsed Time: 0.00 milliseconds..."}));
  }
}

TEST_F(KaldrsetTest, StartUpFailures) {
  Start({MakeUser("Vemar", "KALDORN1", kToday - 5)});
  // A copy, since auto drops the reference; it covers every file, so the failed start may not
  // leave even a new one behind.
  const auto before = h.io.files();

  // A parameter file that cannot be read ends the run at once, with 1.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(h.Run(Kaldrset, {"@MISSING.PRM"}), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error opening parameter file: MISSING.PRM.\n");
  EXPECT_EQ(h.screen.RowText(1), "Error opening parameter file: MISSING.PRM.");
  EXPECT_EQ(h.io.files(), before);

  // Without the config file the run also ends with 1, before it has written any user.
  h.io.files().erase(fixture::GamePath("TWCFIG.DAT"));
  EXPECT_EQ(h.Run(Kaldrset), 1);
  EXPECT_EQ(Writes(), 0);

  // A user count beyond the records in the file: the read error's code.
  h.Write(u);
  // The user file holds one record while the config now claims 5, so reading passes record 1 and
  // fails at record 2, the number in the message.
  gamedb::GameConfig config = u.config;
  config.Set(gamedb::GameConfig::userCount, std::int16_t{5});
  h.io.SetFile(fixture::GamePath("TWCFIG.DAT"), fixture::FileBytes(std::vector{config}));
  EXPECT_EQ(h.Run(Kaldrset), 9);
  EXPECT_NE(h.ScreenText().find("READING Record #2, tw/TWUSER.DAT"), std::string::npos) << h.ScreenText();
}

}  // namespace

namespace {

// The turns field is 16-bit signed while the setting goes to 65535: a
// commander never gets negative turns, and the line says what he got.
TEST_F(KaldrsetTest, TurnsAboveTheFieldAreHeldAtItsLimit) {
  struct Case {
    const char* setting;
    std::int16_t turns;
  };
  // 32767 and 32768 lie on either side of the limit. Cut to 16 bits, 32768 would become -32768 and
  // 65000 would become -536. A setting of 0 is kept as 0 turns.
  for (const Case& c : {Case{"32767", 32767}, Case{"32768", 32767}, Case{"65000", 32767}, Case{"0", 0}}) {
    SCOPED_TRACE(c.setting);
    Start({MakeUser("Vemar", "KALDORN1", kToday - 5)});
    // Has to follow Start, which writes a setting of 77 that this one replaces.
    h.WriteSettings(std::string("TurnsPerDay=") + c.setting + "\r\n");
    ASSERT_EQ(h.Run(Kaldrset), 0) << h.ScreenText();
    EXPECT_EQ(UserAt(1).Get(User::turns), c.turns);
    // The harness is shared by the four cases, so this relies on PlainLines giving the lines of
    // the latest run; the case of 0 would otherwise find 32767 here.
    EXPECT_EQ(h.PlainLines().at(1),
              "  \xAF Vemar's turns left have been reset to " + std::to_string(c.turns) + " for today;");
  }
}

}  // namespace
