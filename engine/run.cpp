#include "engine/run.h"

#include "console/calendar.h"
#include "console/runtime.h"
#include "console/text.h"

namespace engine {

Run::Run(io::FileIo& io_, console::Console& console_, const console::Clock& clock_, console::Random& random_,
         config::Settings& settings_, const config::RunFlags& flags_, gamedb::GameFiles& files_,
         const empire::EmpireState& state)
    : io(io_),
      console(console_),
      clock(clock_),
      random(random_),
      settings(settings_),
      flags(flags_),
      files(files_),
      HomeSector(state.HomeSector),
      EmpireCorpNumber(state.EmpireCorpNumber),
      EmpireOwnerCode(empire::EmpireOwnerCode(state.EmpireCorpNumber)) {}

Run::Run(frame::BatchContext& ctx, const empire::EmpireState& state)
    : Run(ctx.io, ctx.console, ctx.clock, ctx.random, ctx.settings, ctx.run, ctx.files, state) {
  // Opened on the first sweep only, so a run without encounters (or with
  // EnableSound off) never touches a terminal.
  speaker.Attach(OpenConsoleSpeaker);
}

std::string Run::TimeText() const { return console::MakeTimeText(clock); }

// Depends on the stored game day and not on the clock, so passing midnight during a run does not
// by itself change the date.
std::string Run::DateText() const { return console::MakeDateText(files.config().Get(gamedb::GameConfig::currentDay)); }

void Run::CountOutcome(std::int16_t commander, std::int16_t owner, std::int64_t empire::OwnerOutcome::*count,
                       std::int64_t n) {
  if (owner == 0 || owner == EmpireOwnerCode || n <= 0) return;
  const std::uint32_t key = static_cast<std::uint32_t>(static_cast<std::uint16_t>(commander)) << 16 |
                            static_cast<std::uint16_t>(owner);
  auto [at, added] = outcomeIndex_.try_emplace(key, outcomes.size());
  if (added) {
    // Room for a busy night's entries at once: grown a step at a time, the
    // list would be copied into fresh memory at each step.
    if (outcomes.capacity() == 0) outcomes.reserve(1024);
    outcomes.emplace_back();
    outcomes.back().commander = commander;
    outcomes.back().owner = owner;
  }
  outcomes[at->second].*count += n;
}

std::string Run::TakeLineRoom() const {
  // The lines of a night are up to about 210 bytes with their colour codes.
  constexpr std::size_t kRoom = 240;
  std::string room = std::move(lineRoom_);
  room.clear();
  if (room.capacity() < kRoom) room.reserve(kRoom);
  return room;
}

const std::string& Run::ShownUserName() const {
  const std::string_view name = user.View(gamedb::User::name);
  if (!shownNameMade_ || name != shownNameOf_) {
    shownNameOf_.assign(name);
    shownName_ = console::LightCyan() + console::ShownText(console::TrimRight(name)) + console::Green();
    shownNameMade_ = true;
  }
  return shownName_;
}

void Run::EncounterSound(int pitch, int repetitions) {
  if (settings.EnableSound) PlaySweep(speaker, pitch, repetitions);
}

}  // namespace engine
