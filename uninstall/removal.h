// Taking the empire out of the game's records, in the order each step's
// findings are needed by the next: limpets on traders' ships, planets, the
// corporation (its record number picks the ships and the sector defences of
// the later steps), commanders with their ships and mail, fighters and mines
// in space, the sector names saved in KALDORNS.UI, and a journal entry.
//
// KALDORNS.UI, one line per converted sector: columns 1-4 the sector number
// (blanks allowed), the rest of the line the region name the sector had
// before, possibly empty. A sector listed twice (annexed by the daily engine
// from the empire's own neutral zone) gets the name of its first line; a
// line shorter than its four columns (left by a write cut off) restores
// nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "empire/empire_state.h"
#include "empire/empire_texts.h"
#include "empire/uninstall_file.h"
#include "gamedb/game_files.h"

namespace uninstall {

// The empire's title as the uninstaller's lines show it.
inline const std::string kEmpireName{empire::kEmpireTitle};

class Removal {
 public:
  Removal(gamedb::GameFiles& files, console::Console& out, const empire::EmpireState& state, bool enableTimeSlices);

  // Every step; uninstallText (KALDORNS.UI's text) null: the sector names
  // are not restored. False, with the report and nothing changed, when the
  // empire's corporation cannot be told (FindEmpireCorp).
  bool RemoveEmpire(const std::string_view* uninstallText);
  // The empire's corporation, one rule for every step: the one KALDORNS.DAT
  // names when its name is the empire's (or when no corporation has that
  // name), else the only corporation with the empire's name. Several with
  // that name and a KALDORNS.DAT naming none of them: false, after the
  // report. Only reads.
  bool FindEmpireCorp();

  void RemoveLimpets();
  void RemovePlanets();
  void RemoveCorporation();
  void RemoveCommanders();
  void RemoveDeployments();
  // The sectors the lines of KALDORNS.UI's text name.
  void RestoreSectors(std::string_view uninstallText);
  void AppendJournalEntry();

  // The owner code of the limpet and planet steps.
  std::int16_t empireOwnerCode() const { return empireOwnerCode_; }
  // The corporation whose ships and sector defences are removed; nothing
  // when none could be told.
  std::optional<std::int16_t> corpRecord() const { return corpRecord_; }

 private:
  void Yield() const;
  std::optional<std::int16_t> CorpCode() const;
  void DeleteShipsOf(std::optional<std::int16_t> user);

  gamedb::GameFiles& files_;
  console::Console& out_;
  empire::EmpireState state_;
  bool enableTimeSlices_;
  std::int16_t empireOwnerCode_;
  std::optional<std::int16_t> corpRecord_;
  // The owner of each ship in use (index = record), for DeleteShipsOf.
  std::vector<std::optional<std::int16_t>> shipOwners_;
  bool shipOwnersRead_ = false;
  std::string line_;  // the status line of the steps that write one per record
};

}  // namespace uninstall
