// The run object of the daily engine: the services of the batch context,
// the empire's identity and the engine's working records, handed to every
// phase (upkeep, commander turns, encounters, reports).
//
// Who holds which working record is part of the contract between phases:
//   user     the current commander during his turn (the turn loop reads it
//            and writes it back). A report that delivers to a corporation
//            reads every user record into a scratch record and then reads
//            the acting commander's record again into `user`, so changes to
//            `user` that are not written before such a report are lost.
//   ship     the current commander's ship during his turn.
//   sector, planet, port, corp
//            whatever the phase read last; the upkeep loops read every
//            sector and planet through them.
//   message  the message being stored; every report fills all its fields.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "console/clock.h"
#include "console/console.h"
#include "console/runtime.h"
#include "console/text.h"
#include "empire/empire_state.h"
#include "empire/night_outcomes.h"
#include "engine/sound.h"
#include "frame/batch.h"
#include "gamedb/game_files.h"
#include "gamedb/records.h"
#include "io/file_io.h"
#include "nav/navigator.h"

namespace engine {

class RecordIndex;

struct Run {
  // A run over the parts; its speaker is silent.
  Run(io::FileIo& io, console::Console& console, const console::Clock& clock, console::Random& random,
      config::Settings& settings, const config::RunFlags& flags, gamedb::GameFiles& files,
      const empire::EmpireState& state);
  // The program's run: the context's parts, the console speaker.
  Run(frame::BatchContext& ctx, const empire::EmpireState& state);
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  io::FileIo& io;
  console::Console& console;
  const console::Clock& clock;
  console::Random& random;
  config::Settings& settings;
  const config::RunFlags& flags;
  gamedb::GameFiles& files;
  // The warp graph, courses and lane set; nullptr until the program has
  // loaded them (then no sector counts as a lane sector).
  nav::Navigator* navigator = nullptr;
  // The commanders' record index while their phase runs (the reports find a
  // corporation's members in it); nullptr otherwise.
  RecordIndex* index = nullptr;
  Speaker speaker;

  std::int16_t HomeSector;
  std::int16_t EmpireCorpNumber;
  std::int16_t EmpireOwnerCode;  // -10 - EmpireCorpNumber

  gamedb::User user;
  gamedb::Ship ship;
  gamedb::Sector sector;
  gamedb::Planet planet;
  gamedb::Port port;
  gamedb::Corp corp;
  gamedb::Message message;

  // The stamps of the reports' texts (reports.cpp) and the time and date
  // texts they were made of: made again only when one of those changed.
  struct Stamps {
    std::string time, date;
    std::string atTimeOnDate;  // " at " time " on " date, with colours
    std::string timeOnDate;    // time " on " date, with colours
  };
  Stamps stamps;

  // The turns the commanders spent this night, for the history.
  std::int64_t turnsUsed = 0;
  // What the commanders did to each owner this night and the owners'
  // defences to them, one entry per commander and owner in the order they
  // met (empire/night_outcomes.h); names and day are filled in at the end.
  std::vector<empire::OwnerOutcome> outcomes;

  // Adds n to one count of the outcome of commander (a user number) and
  // owner (an owner code); owner 0 and the empire's own code count nowhere.
  void CountOutcome(std::int16_t commander, std::int16_t owner, std::int64_t empire::OwnerOutcome::*count,
                    std::int64_t n);

  // --- small services the phases share ---------------------------------------

  // A whole status line, copied to the log when logging is on.
  void Status(std::string_view text) { console.StatusLine(text); }
  // The same for a line made for it (CommanderLead(...) + ..., StatusOf):
  // its buffer is kept for the next line, so that the night's thirteen
  // thousand lines are made in one buffer instead of one allocation each.
  template <class S>
  requires std::same_as<S, std::string>
  void Status(S&& text) {
    console.StatusLine(text);
    if (text.capacity() > lineRoom_.capacity()) lineRoom_ = std::move(text);
  }
  // The line of its pieces (texts and integers, console::Concat), made in
  // the kept buffer.
  template <class... Parts>
  void StatusOf(const Parts&... parts) {
    std::string line = TakeLineRoom();
    console::ConcatInto(line, parts...);
    Status(std::move(line));
  }
  // An empty text with room for a whole status line: the kept buffer when
  // there is one. Hand it back through Status.
  std::string TakeLineRoom() const;
  // ReleaseTimeSlice with the setting EnableTimeSlices (in line: the long
  // loops call it at every step).
  void ReleaseTimeSlice() const { console::ReleaseTimeSlice(settings.EnableTimeSlices); }
  // The time text of the clock now, the date text of the game's day.
  std::string TimeText() const;
  std::string DateText() const;
  bool InSpaceLane(int sectorNumber) const { return navigator != nullptr && navigator->InSpaceLane(sectorNumber); }
  // The encounter sound, when EnableSound is on.
  void EncounterSound(int pitch, int repetitions);
  // The name in user as the status lines show it (helpers.h), composed again
  // only when the name field changed: the lines name him thousands of times
  // a night.
  const std::string& ShownUserName() const;

 private:
  // Where the entry of (commander, owner) is in outcomes: the two 16-bit
  // numbers side by side.
  std::unordered_map<std::uint32_t, std::size_t> outcomeIndex_;
  mutable std::string lineRoom_;     // the kept buffer of the status lines
  mutable std::string shownNameOf_;  // the name field the text was made from
  mutable std::string shownName_;
  mutable bool shownNameMade_ = false;
};

}  // namespace engine
