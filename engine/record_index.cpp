/*
 * Keeps ascending lists of planet, ship and user record numbers under small integer keys, so a
 * query returns a ready span instead of scanning a file. The first query runs Build, which gives
 * the records their keys and then packs the lists into one array. From then on RecordWritten takes
 * the key out of the written bytes and moves the record from its old list to the new one. A
 * returned span is good only until a record enters or leaves its list.
 */
#include "engine/record_index.h"

#include <algorithm>

namespace engine {

using gamedb::GameConfig;
using gamedb::Planet;
using gamedb::Ship;
using gamedb::User;

namespace {

std::size_t Positive(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// Corporation numbers 0..255 (a byte), keys 1..256.
constexpr std::size_t kCorpKeys = 256;

}  // namespace

void RecordIndex::Buckets::Reset(std::size_t keys, std::size_t records) {
  packed.clear();
  // The last key's list needs an end mark as well as a start, hence two entries more than keys:
  // with 2 keys, first runs from 0 to 3 and first[3] closes list 2.
  first.assign(keys + 2, 0);
  lists.clear();
  moved.assign(keys + 1, 0);
  key.assign(records + 1, 0);
}

// A key that has no list becomes 0, so an odd field value leaves the record unlisted instead of
// indexing out of bounds. With 100 sectors, -5, 0 and 101 all give 0, while 100 stays.
std::int32_t RecordIndex::Buckets::Valid(std::int32_t k) const {
  return k <= 0 || static_cast<std::size_t>(k) >= moved.size() ? 0 : k;
}

void RecordIndex::Buckets::Place(std::int32_t n, std::int32_t k) {
  if (n <= 0 || static_cast<std::size_t>(n) >= key.size()) return;
  key[static_cast<std::size_t>(n)] = Valid(k);
}

// Needs the zeroed first of Reset, so it runs once per build. With records 1, 2, 3 under keys 2,
// 1, 2, first ends as 0, 0, 1, 3 and packed as 2, 1, 3: list 1 is {2}, list 2 is {1, 3}.
void RecordIndex::Buckets::Pack() {
  // Counted by key, summed to the starts, then placed in record order.
  for (std::size_t n = 1; n < key.size(); ++n)
    if (key[n] != 0) ++first[static_cast<std::size_t>(key[n]) + 1];
  for (std::size_t k = 1; k < first.size(); ++k) first[k] += first[k - 1];
  packed.assign(static_cast<std::size_t>(first.back()), 0);
  std::vector<std::int32_t> next(first.begin(), first.end() - 1);
  for (std::size_t n = 1; n < key.size(); ++n)
    if (key[n] != 0)
      packed[static_cast<std::size_t>(next[static_cast<std::size_t>(key[n])]++)] = static_cast<std::int16_t>(n);
}

std::vector<std::int16_t>& RecordIndex::Buckets::Moved(std::int32_t k) {
  const auto at = static_cast<std::size_t>(k);
  // The record's packed slice is copied once and goes stale afterwards, so readers must look at
  // moved before first.
  if (!moved[at]) {
    lists.emplace_back(packed.begin() + first[at], packed.begin() + first[at + 1]);
    moved[at] = static_cast<std::int32_t>(lists.size());
  }
  return lists[static_cast<std::size_t>(moved[at] - 1)];
}

// The old list is found through key[n], so key changes last. The binary searches rely on ascending
// lists and keep them so; an unchanged key leaves lists and spans alone.
void RecordIndex::Buckets::Move(std::int32_t n, std::int32_t newKey) {
  if (n <= 0 || static_cast<std::size_t>(n) >= key.size()) return;
  newKey = Valid(newKey);
  const std::int32_t old = key[static_cast<std::size_t>(n)];
  if (old == newKey) return;
  const auto number = static_cast<std::int16_t>(n);
  if (old != 0) {
    auto& from = Moved(old);
    auto it = std::lower_bound(from.begin(), from.end(), number);
    if (it != from.end() && *it == number) from.erase(it);
  }
  if (newKey != 0) {
    auto& to = Moved(newKey);
    to.insert(std::lower_bound(to.begin(), to.end(), number), number);
  }
  key[static_cast<std::size_t>(n)] = newKey;
}

std::span<const std::int16_t> RecordIndex::Buckets::At(int k) const {
  if (Valid(k) == 0) return {};
  const auto at = static_cast<std::size_t>(k);
  if (moved[at]) return lists[static_cast<std::size_t>(moved[at] - 1)];
  return {packed.data() + first[at], static_cast<std::size_t>(first[at + 1] - first[at])};
}

void RecordIndex::Build() {
  built_ = true;
  const GameConfig& config = files_.config();
  const std::size_t sectors = config.Get(GameConfig::sectorCount);
  const std::size_t planetCount = Positive(config.Get(GameConfig::planetCount));
  const std::size_t shipCount = Positive(config.Get(GameConfig::shipCount));
  const std::size_t userCount = Positive(config.Get(GameConfig::userCount));
  planets_.Reset(sectors, planetCount);
  ships_.Reset(sectors, shipCount);
  users_.Reset(shipCount, userCount);
  limpets_.Reset(1, shipCount);
  corps_.Reset(kCorpKeys, userCount);
  Planet planet;
  files_.ScanRecords(gamedb::GameFile::kPlanets, 1, static_cast<std::int32_t>(planetCount), planet,
                     [&](std::int32_t p) { planets_.Place(p, planet.Get(Planet::sector)); });
  Ship ship;
  files_.ScanRecords(gamedb::GameFile::kShips, 1, static_cast<std::int32_t>(shipCount), ship, [&](std::int32_t t) {
    ships_.Place(t, ship.Get(Ship::sector));
    limpets_.Place(t, ship.Get(Ship::limpetOwner) != 0 ? 1 : 0);
  });
  User user;
  for (std::size_t v = 1; v <= userCount; ++v) {
    files_.ReadUserPart(static_cast<std::int32_t>(v), user, User::corpNumber.info(), User::shipNumber.info());
    users_.Place(static_cast<std::int32_t>(v), user.Get(User::shipNumber));
    // The shift by one gives corporation 0 a list of its own, as key 0 means no list: 0 goes to
    // key 1, 255 to key 256.
    corps_.Place(static_cast<std::int32_t>(v), user.Get(User::corpNumber) + 1);
  }
  for (Buckets* b : {&planets_, &ships_, &users_, &limpets_, &corps_}) b->Pack();
}

std::span<const std::int16_t> RecordIndex::PlanetsIn(int s) {
  if (!built_) Build();
  return planets_.At(s);
}

std::span<const std::int16_t> RecordIndex::ShipsIn(int s) {
  if (!built_) Build();
  return ships_.At(s);
}

std::span<const std::int16_t> RecordIndex::UsersFlying(int t) {
  if (!built_) Build();
  return users_.At(t);
}

std::span<const std::int16_t> RecordIndex::UsersInCorp(int c) {
  if (!built_) Build();
  return corps_.At(c + 1);
}

std::span<const std::int16_t> RecordIndex::ShipsWithLimpets() {
  if (!built_) Build();
  return limpets_.At(1);
}

void RecordIndex::RecordWritten(gamedb::GameFile file, std::int32_t n, const std::uint8_t* data) {
  if (!built_) return;  // built from the files as they are, when first asked
  // The one field each list is kept by, read from the written bytes.
  const auto field = [data](const gamedb::I16Field& f) {
    return static_cast<std::int16_t>(gamedb::LoadLe16(data + f.offset));
  };
  switch (file) {
    case gamedb::GameFile::kPlanets: planets_.Move(n, field(Planet::sector)); return;
    case gamedb::GameFile::kShips:
      ships_.Move(n, field(Ship::sector));
      limpets_.Move(n, field(Ship::limpetOwner) != 0 ? 1 : 0);
      return;
    case gamedb::GameFile::kUsers:
      users_.Move(n, field(User::shipNumber));
      // The corporation is a single unsigned byte, so it is not read through field, which loads
      // two.
      corps_.Move(n, data[User::corpNumber.offset] + 1);
      return;
    default: return;
  }
}

}  // namespace engine
