/*
 * Builds a game universe in memory as lists of records, turns it into files of a MemoryFileIo, and
 * opens them through the game's own file code. MakeUniverse fills the lists, a test may then
 * change them, and GameHarness::Start writes them before it opens anything, so later changes to
 * the Universe don't reach the files. ExitCode and ScreenText tell how a call ended and what it
 * left on the screen.
 */
#include "support/game_fixture.h"

#include "console/program_exit.h"

namespace fixture {

Universe MakeUniverse(const Counts& c) {
  using gamedb::GameConfig;
  Universe u;
  u.config.Set(GameConfig::sectorCount, c.sectors);
  u.config.Set(GameConfig::userCount, c.users);
  u.config.Set(GameConfig::shipCount, c.ships);
  u.config.Set(GameConfig::portCount, c.ports);
  u.config.Set(GameConfig::planetCount, c.planets);
  u.config.Set(GameConfig::currentDay, c.currentDay);
  u.config.Set(GameConfig::startDay, c.startDay);
  u.config.Set(GameConfig::turnsPerDay, 250);
  u.config.Set(GameConfig::maxPlanetsPerSector, 5);
  u.config.Set(GameConfig::maxCorpMembers, 5);
  u.config.Set(GameConfig::deathDelay, 1);
  // One more than the count, for record 0: 10 sectors give 11 records. A negative count still
  // gives record 0, where a plain cast to size_t would ask for a huge list.
  auto count = [](int n) { return static_cast<std::size_t>(n < 0 ? 1 : n + 1); };
  u.sectors.resize(count(c.sectors));
  u.ports.resize(count(c.ports));
  u.planets.resize(count(c.planets));
  u.ships.resize(count(c.ships));
  u.users.resize(count(c.users));
  u.corps.resize(51);
  gamedb::Message first;
  first.Set(gamedb::Message::to, 1);
  u.messages = std::vector<gamedb::Message>{first};
  u.journal = std::vector<gamedb::JournalEntry>{};
  return u;
}

std::string GamePath(const std::string& name, const std::string& dir) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

void WriteUniverse(io::MemoryFileIo& io, const Universe& u, const std::string& dir) {
  io.SetFile(GamePath("TWCFIG.DAT", dir), FileBytes(std::vector{u.config}));
  io.SetFile(GamePath("TWSECT.DAT", dir), FileBytes(u.sectors));
  io.SetFile(GamePath("TWPORT.DAT", dir), FileBytes(u.ports));
  io.SetFile(GamePath("TWPLAN.DAT", dir), FileBytes(u.planets));
  io.SetFile(GamePath("TWSHIP.DAT", dir), FileBytes(u.ships));
  io.SetFile(GamePath("TWUSER.DAT", dir), FileBytes(u.users));
  io.SetFile(GamePath("TWCORP.DAT", dir), FileBytes(u.corps));
  if (u.messages) io.SetFile(GamePath("TWSMF.DAT", dir), FileBytes(*u.messages));
  if (u.journal) io.SetFile(GamePath("TWOPENG.DAT", dir), FileBytes(*u.journal));
}

std::size_t RecordsIn(const io::MemoryFileIo& io, const std::string& path, std::size_t recordSize) {
  auto it = io.files().find(path);
  // The division drops an incomplete record at the end.
  return it == io.files().end() ? 0 : it->second.size() / recordSize;
}

int ExitCode(const std::function<void()>& call) {
  try {
    // Exceptions other than ProgramExit pass through to the test.
    call();
  } catch (const console::ProgramExit& e) {
    return e.code;
  }
  return -1;
}

// Members are built in the order the struct declares them, so io, screen and clock exist before
// console and files take them.
GameHarness::GameHarness()
    : clock(console::LocalTime{1995, 3, 7, 21, 5, 7, 0}), console(screen, io), files(io, console, clock) {}

bool GameHarness::Start(const Universe& u, const std::string& dir) {
  WriteUniverse(io, u, dir);
  // After a refusal the game files stay unopened.
  if (!files.OpenGameConfig(dir)) return false;
  files.OpenGameFiles();
  return true;
}

std::string GameHarness::ScreenText() const {
  std::vector<std::string> rows;
  for (int r = 1; r <= console::Screen::kRows; ++r) rows.push_back(screen.RowText(r));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  std::string out;
  for (std::size_t k = 0; k < rows.size(); ++k) out += (k ? "\n" : "") + rows[k];
  return out;
}

}  // namespace fixture
