// Where the commanders' encounters find what a sector holds without reading
// every planet, ship and user record at every warp: the planet and ship
// record numbers by sector, and the user record numbers by ship number.
//
// The index only narrows which records are read. Every candidate is still
// read from its file and tested in full, in ascending record order, so an
// encounter sees exactly what a scan of all records would see as long as
// every record that now meets "is in sector s" (or "flies ship t") is among
// the candidates. That holds because during the commanders' phase the
// engine alone writes these files, and every write of a planet, ship or user
// record goes through the Write* members here (or is followed by Note*),
// which move the record to its new place in the index. A candidate that no
// longer qualifies costs one read and fails its test.
//
// The index is built on first use (one pass over each file), which is when
// the scan it replaces would first have read those records.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "gamedb/game_files.h"
#include "gamedb/records.h"

namespace engine {

class RecordIndex {
 public:
  explicit RecordIndex(gamedb::GameFiles& files) : files_(files) {}

  // Planet and ship record numbers whose sector field was s when last read
  // or written, ascending. Empty for s outside 1..sectorCount.
  std::span<const std::int16_t> PlanetsIn(int s);
  std::span<const std::int16_t> ShipsIn(int s);
  // User record numbers whose ship number was t, ascending.
  std::span<const std::int16_t> UsersFlying(int t);

  // Write the record and keep the index up to date.
  void WritePlanet(std::int32_t n, const gamedb::Planet& planet);
  void WriteShip(std::int32_t n, const gamedb::Ship& ship);
  void WriteUser(std::int32_t n, const gamedb::User& user);
  // For writes made elsewhere (a cleared record, a new ship).
  void NotePlanet(std::int32_t n, const gamedb::Planet& planet);
  void NoteShip(std::int32_t n, const gamedb::Ship& ship);
  void NoteUser(std::int32_t n, const gamedb::User& user);

  bool Built() const { return built_; }

 private:
  // Record n of a kind sits in list[key[n]] (key 0: in no list).
  struct Buckets {
    std::vector<std::vector<std::int16_t>> lists;  // by key, 1..keys
    std::vector<std::int32_t> key;                 // by record number
    void Reset(std::size_t keys, std::size_t records);
    void Move(std::int32_t n, std::int32_t newKey);
    std::span<const std::int16_t> At(int k) const;
  };

  void Build();

  gamedb::GameFiles& files_;
  bool built_ = false;
  Buckets planets_, ships_, users_;
};

}  // namespace engine
