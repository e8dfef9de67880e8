// Where the commanders' encounters find what a sector holds without reading
// every planet, ship and user record at every warp: the planet and ship
// record numbers by sector, the user record numbers by ship number and by
// corporation, and the ships that carry a limpet.
//
// The index only narrows which records are read. Every candidate is still
// read from its file and tested in full, in ascending record order, so an
// encounter sees exactly what a scan of all records would see as long as
// every record that now meets "is in sector s" (or "flies ship t", "is in
// corporation c", "carries a limpet") is among the candidates. That holds
// because during the commanders' phase the engine alone writes these files,
// and the index watches every record the game-file door writes
// (gamedb::RecordWriteWatcher): a planet, ship or user record written by any
// step moves to its new place at once. A candidate that no longer qualifies
// costs one read and fails its test.
//
// The index is built on first use (one pass over each file), which is when
// the scan it replaces would first have read those records.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "gamedb/game_files.h"
#include "gamedb/records.h"

namespace engine {

class RecordIndex : public gamedb::RecordWriteWatcher {
 public:
  explicit RecordIndex(gamedb::GameFiles& files) : files_(files) { files_.SetWriteWatcher(this); }
  ~RecordIndex() override { files_.SetWriteWatcher(nullptr); }
  RecordIndex(const RecordIndex&) = delete;
  RecordIndex& operator=(const RecordIndex&) = delete;

  // Planet and ship record numbers whose sector field was s when last read
  // or written, ascending. Empty for s outside 1..sectorCount.
  std::span<const std::int16_t> PlanetsIn(int s);
  std::span<const std::int16_t> ShipsIn(int s);
  // User record numbers whose ship number was t, ascending.
  std::span<const std::int16_t> UsersFlying(int t);
  // Ship record numbers with a limpet's owner (not 0) on their hull,
  // ascending.
  std::span<const std::int16_t> ShipsWithLimpets();
  // User record numbers whose corporation number was c (0..255; 0: none),
  // ascending.
  std::span<const std::int16_t> UsersInCorp(int c);

  // Every record write of the game files: the written record's new place.
  void RecordWritten(gamedb::GameFile file, std::int32_t n, const std::uint8_t* data) override;

  bool Built() const { return built_; }

 private:
  // Record n of a kind sits in the list of key[n] (key 0: in no list). As
  // built, the lists lie end to end in one array (the list of key k is
  // packed[first[k]] up to packed[first[k + 1]]); the first move into or out
  // of a list gives it a vector of its own, kept in lists (where a list
  // added leaves the others in place). A build of thousands of records so
  // allocates a few times, and a night moves only a few of them.
  struct Buckets {
    std::vector<std::int16_t> packed;
    std::vector<std::int32_t> first;              // by key, 0..keys + 1
    std::deque<std::vector<std::int16_t>> lists;  // the lists moved
    std::vector<std::int32_t> moved;              // by key: 0, or 1 + its place in lists
    std::vector<std::int32_t> key;                // by record number
    void Reset(std::size_t keys, std::size_t records);
    // While building: record n's key (records in any order), then Pack.
    void Place(std::int32_t n, std::int32_t k);
    void Pack();
    void Move(std::int32_t n, std::int32_t newKey);
    std::span<const std::int16_t> At(int k) const;

   private:
    std::int32_t Valid(std::int32_t k) const;
    std::vector<std::int16_t>& Moved(std::int32_t k);
  };

  void Build();

  gamedb::GameFiles& files_;
  bool built_ = false;
  Buckets planets_, ships_, users_;
  Buckets limpets_;  // one list: key 1
  Buckets corps_;    // key: corporation number + 1
};

}  // namespace engine
