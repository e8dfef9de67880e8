// Byte helpers, the field tables of the nine records, and the in-place
// update of every field through the game file set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <span>
#include <vector>

#include "gamedb/game_files.h"
#include "gamedb/record.h"
#include "gamedb/records.h"
#include "support/game_fixture.h"

namespace {

using namespace gamedb;

// Offsets 1 and 5 are odd on purpose: the helpers must work byte by byte, without relying on
// alignment. The zeros at 0 and 5 show that a 32-bit store touches four bytes and no neighbour.
TEST(ByteHelpers, IntegersAtAnyOffsetAreLittleEndian) {
  std::uint8_t b[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  StoreLe32(b + 1, 0x12345678u);
  EXPECT_EQ(b[1], 0x78);
  EXPECT_EQ(b[2], 0x56);
  EXPECT_EQ(b[3], 0x34);
  EXPECT_EQ(b[4], 0x12);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[5], 0);
  EXPECT_EQ(LoadLe32(b + 1), 0x12345678u);
  StoreLe16(b + 5, 0xBEEF);
  EXPECT_EQ(b[5], 0xEF);
  EXPECT_EQ(b[6], 0xBE);
  EXPECT_EQ(LoadLe16(b + 5), 0xBEEF);

  // Signed values through a record: ship shields at 89, sector fighters at 99.
  Ship ship;
  // -2 is 0xFFFFFFFE, so the lowest byte FE comes first and the sign fills the rest up to byte 92.
  ship.Set(Ship::shields, -2);
  EXPECT_EQ(ship.bytes[89], 0xFE);
  EXPECT_EQ(ship.bytes[92], 0xFF);
  EXPECT_EQ(ship.Get(Ship::shields), -2);
  Sector sector;
  // 70000 is 0x00011170, stored as 70 11 01 00. It does not fit in 16 bits, so a narrower field
  // would lose the third byte.
  sector.Set(Sector::fighters, 70000);
  EXPECT_EQ(sector.bytes[99], 0x70);
  EXPECT_EQ(sector.bytes[100], 0x11);
  EXPECT_EQ(sector.bytes[101], 0x01);
  EXPECT_EQ(sector.bytes[102], 0x00);
  EXPECT_EQ(sector.Get(Sector::fighters), 70000);
  // Elements of an array field lie two bytes apart: warps start at 84, so index 5 lands at 84 + 2
  // * 5 = 94. -7 is 0xFFF9.
  sector.Set(Sector::warps, 5, -7);
  EXPECT_EQ(sector.bytes[94], 0xF9);
  EXPECT_EQ(sector.bytes[95], 0xFF);
  EXPECT_EQ(sector.Get(Sector::warps, 5), -7);
}

// 1.0 is 0x3FF0000000000000, stored lowest byte first. -0.1 has no exact binary form, yet its bits
// must come back unchanged because nothing is rounded on the way.
TEST(ByteHelpers, DoubleIsIeeeLittleEndian) {
  std::uint8_t b[8];
  StoreLeDouble(b, 1.0);
  const std::uint8_t one[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  EXPECT_TRUE(std::equal(b, b + 8, one));
  StoreLeDouble(b, 500000.0);
  EXPECT_EQ(LoadLeDouble(b), 500000.0);
  StoreLeDouble(b, -0.1);
  EXPECT_EQ(LoadLeDouble(b), -0.1);
}

// A value with its six stored bytes: first the exponent plus 129, then the fraction from its
// lowest byte up, with the sign in the top bit of the last byte. The leading 1 of the fraction is
// implied and not stored.
struct Real48Case {
  double value;
  std::array<std::uint8_t, 6> bytes;
};

// 100000 is 1.52587890625 * 2^16, so the exponent byte is 16 + 129 = 145. The fraction times 128
// is 67.3125, which gives 67 in the last byte, and 0.3125 * 256 gives 80 in the one before.
TEST(ByteHelpers, Real48KnownValues) {
  const Real48Case cases[] = {
      {100000.0, {145, 0, 0, 0, 80, 67}}, {-100000.0, {145, 0, 0, 0, 80, 67 | 0x80}},
      {0.0, {0, 0, 0, 0, 0, 0}},          {1.0, {129, 0, 0, 0, 0, 0}},
      {-1.0, {129, 0, 0, 0, 0, 0x80}},    {0.5, {128, 0, 0, 0, 0, 0}},
      {3.0, {130, 0, 0, 0, 0, 0x40}},
  };
  for (const auto& c : cases) {
    std::array<std::uint8_t, 6> b{};
    // Starts from a non-zero filler so that a store which skips its zero bytes, as for 0.0 or 1.0,
    // shows up.
    b.fill(0xAA);
    StoreReal48(b.data(), c.value);
    EXPECT_EQ(b, c.bytes) << c.value;
    EXPECT_EQ(LoadReal48(c.bytes.data()), c.value) << c.value;
  }
}

TEST(ByteHelpers, Real48RoundsToNearestAndClamps) {
  const double ulp = std::ldexp(1.0, -39);  // one step of the fraction at 1.0
  struct Case {
    double value;
    double expected;
  } cases[] = {
      {1.3, 1.3},  // not exact: within half a step
      {-1.3, -1.3},
      {1.0 + 0.75 * ulp, 1.0 + ulp},  // up, not cut
      {1.0 + 0.25 * ulp, 1.0},        // down
      {2.0 - 0.25 * ulp, 2.0},        // the fraction carries into the exponent
      {1e-60, 0.0},                   // below the smallest real48
      {std::nan(""), 0.0},
  };
  for (const auto& c : cases) {
    std::uint8_t b[6];
    StoreReal48(b, c.value);
    const double back = LoadReal48(b);
    // 1.3 has no exact real48 form, so the result may be off by up to half a step. The other cases
    // have one right answer and compare exactly.
    if (c.value == 1.3 || c.value == -1.3)
      EXPECT_NEAR(back, c.expected, std::fabs(c.expected) * ulp / 2) << c.value;
    else
      EXPECT_EQ(back, c.expected) << c.value;
  }
  // Too large: the largest real48, sign kept.
  const std::array<std::uint8_t, 6> largest{255, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F};
  // The top exponent gives values just under 2^127, about 1.7e38, so 1e60 and infinity both clamp
  // there. The negative result differs in the sign bit alone, which turns 0x7F into 0xFF.
  for (double v : {1e60, HUGE_VAL}) {
    std::array<std::uint8_t, 6> b{};
    StoreReal48(b.data(), v);
    EXPECT_EQ(b, largest);
    StoreReal48(b.data(), -v);
    EXPECT_EQ(b[5], 0xFF);
    EXPECT_LT(LoadReal48(b.data()), -1e38);
  }
  // Exponent 0 is zero whatever the fraction bytes hold.
  const std::uint8_t zeroExp[6] = {0, 1, 2, 3, 4, 0x85};
  EXPECT_EQ(LoadReal48(zeroExp), 0.0);
}

// A string is a length byte followed by its characters, and Set writes no further than the new
// text. "Io" fills bytes 1 and 2, so byte 3 still holds the first 'r' of "Terra". Records with
// equal texts can therefore differ in their bytes.
TEST(Record, StringKeepsTheBytesAfterTheText) {
  Planet p;
  p.Set(Planet::name, "Terra Nova");
  EXPECT_EQ(p.bytes[0], 10);
  p.Set(Planet::name, "Io");
  EXPECT_EQ(p.bytes[0], 2);
  EXPECT_EQ(p.Get(Planet::name), "Io");
  EXPECT_EQ(p.bytes[3], 'r');  // the rest of "Terra Nova" is still there
  EXPECT_EQ(p.bytes[10], 'a');
  // Longer than the capacity: cut; a stored length beyond it reads cut too.
  Corp c;
  // The length byte is at 84 and eight characters fill 85 to 92. Without the cut, the ninth
  // character would overwrite the length of corpPassword at 93.
  c.Set(Corp::foundedOn, "0123456789");
  EXPECT_EQ(c.bytes[84], 8);
  EXPECT_EQ(c.bytes[93], 0);  // corpPassword untouched
  // A length read from a file may be anything. Get has to limit it to the capacity of 8, or it
  // would return bytes of the fields that follow.
  c.bytes[93] = 200;
  EXPECT_EQ(c.Get(Corp::corpPassword).size(), 8u);
}

// The fields lie inside the record, do not overlap and are named once; and
// unless the record is declared partial they leave no byte unaccounted for.
template <class R>
void CheckTable(const char* record) {
  SCOPED_TRACE(record);
  std::set<std::string_view> names;
  std::vector<std::pair<int, int>> spans;
  for (const FieldInfo& f : R::kFields) {
    EXPECT_TRUE(names.insert(f.name).second) << "duplicate " << f.name;
    EXPECT_GT(f.Size(), 0) << f.name;
    EXPECT_LE(f.offset + f.Size(), static_cast<int>(R::kSize)) << f.name;
    spans.push_back({f.offset, f.offset + f.Size()});
  }
  // Once sorted by offset, each field needs comparing with the running end alone: a start below it
  // is an overlap, a start above it is a gap. Fields at 0..42 and 42..44 meet exactly, while a
  // start at 43 would leave byte 42 unowned.
  std::sort(spans.begin(), spans.end());
  int covered = 0;  // every byte below this one belongs to a field
  for (const auto& [first, end] : spans) {
    EXPECT_LE(covered, first) << "overlap at offset " << first;
    if (!R::kPartialLayout) {
      EXPECT_EQ(covered, first) << "bytes " << covered << ".." << first - 1 << " belong to no field";
    }
    // Taking the maximum keeps the end from moving back after a field that lies inside an earlier
    // one, which would hide later overlaps.
    covered = std::max(covered, end);
  }
  if (!R::kPartialLayout) {
    EXPECT_EQ(covered, static_cast<int>(R::kSize)) << "the bytes from " << covered << " belong to no field";
  }
}

TEST(FieldTables, CoverEachRecordExactlyWithUniqueNames) {
  // This flag switches off the gap checks in CheckTable. The bounds, overlap and name checks still
  // run for the configuration.
  static_assert(GameConfig::kPartialLayout, "the configuration record is the one named in part");
  CheckTable<GameConfig>("GameConfig");
  CheckTable<Sector>("Sector");
  CheckTable<Port>("Port");
  CheckTable<Planet>("Planet");
  CheckTable<Ship>("Ship");
  CheckTable<User>("User");
  CheckTable<Corp>("Corp");
  CheckTable<Message>("Message");
  CheckTable<JournalEntry>("JournalEntry");
}

// The count means something different for each kind: characters for a string, which adds one
// length byte (41 gives 42), bytes for a raw block, and elements for numbers, so six 16-bit values
// take 12.
TEST(FieldTables, SizesOfTheKinds) {
  EXPECT_EQ((FieldInfo{"s", 0, FieldKind::kString, 41}.Size()), 42);
  EXPECT_EQ((FieldInfo{"r", 0, FieldKind::kRaw, 625}.Size()), 625);
  EXPECT_EQ((FieldInfo{"w", 0, FieldKind::kI16, 6}.Size()), 12);
  EXPECT_EQ((FieldInfo{"l", 0, FieldKind::kI32, 3}.Size()), 12);
  EXPECT_EQ((FieldInfo{"d", 0, FieldKind::kDouble, 1}.Size()), 8);
  EXPECT_EQ((FieldInfo{"x", 0, FieldKind::kReal48, 1}.Size()), 6);
}

// Changes one field (its last element) through its typed descriptor; the
// bytes the change may touch are [first, last).
template <class R>
void ChangeField(R& r, const FieldInfo& f, std::size_t& first, std::size_t& last) {
  // The last element is the one most sensitive to a wrong count or element size. For arrays the
  // range is then narrowed from the whole field to that element.
  const int i = f.count - 1;
  first = f.offset;
  last = f.offset + f.Size();
  switch (f.kind) {
    case FieldKind::kU8: {
      U8Field d{f.name, f.offset, f.count};
      // The complement differs from the old value whatever that was, so the change is sure to be
      // visible in the file. The casts here and below are needed because ~ works on int.
      r.Set(d, i, static_cast<std::uint8_t>(~r.Get(d, i)));
      first = f.offset + i;
      last = first + 1;
      break;
    }
    case FieldKind::kI16: {
      I16Field d{f.name, f.offset, f.count};
      r.Set(d, i, static_cast<std::int16_t>(~r.Get(d, i)));
      first = f.offset + 2 * i;
      last = first + 2;
      break;
    }
    case FieldKind::kU16: {
      U16Field d{f.name, f.offset, f.count};
      r.Set(d, i, static_cast<std::uint16_t>(~r.Get(d, i)));
      first = f.offset + 2 * i;
      last = first + 2;
      break;
    }
    case FieldKind::kI32: {
      I32Field d{f.name, f.offset, f.count};
      r.Set(d, i, ~r.Get(d, i));
      first = f.offset + 4 * i;
      last = first + 4;
      break;
    }
    // These two store a fixed value and leave the range at the whole field, since any of its bytes
    // may change.
    case FieldKind::kDouble: r.Set(DoubleField{f.name, f.offset}, 1234.5); break;
    case FieldKind::kReal48: r.Set(Real48Field{f.name, f.offset}, 100000.0); break;
    case FieldKind::kString:
      r.Set(StringField{f.name, f.offset, f.count}, "AB");
      last = f.offset + 3;  // the length byte and two characters; the rest stays
      break;
    case FieldKind::kRaw: {
      // Get on a raw field returns a view into the record itself, so writing through the span
      // changes r without a Set.
      auto span = r.Get(RawField{f.name, f.offset, f.count});
      span[span.size() - 1] = static_cast<std::uint8_t>(~span[span.size() - 1]);
      first = f.offset + span.size() - 1;
      last = first + 1;
      break;
    }
  }
}

// The step of 37 is odd, so the bytes run through all 256 values before repeating, and the seed
// shifts the sequence from record to record. Seed 1 starts 1, 38, 75. Data written to the wrong
// place then rarely matches what was there.
template <class R>
void FillPattern(R& r, int seed) {
  for (std::size_t k = 0; k < R::kSize; ++k) r.bytes[k] = static_cast<std::uint8_t>((k * 37 + seed) & 0xFF);
}

// Reads record 2, changes one field, writes it back; only the field's bytes
// differ in the file.
template <class R>
void RoundTripEveryField(fixture::GameHarness& h, const std::string& file, void (GameFiles::*read)(std::int32_t, R&),
                         void (GameFiles::*write)(std::int32_t, const R&)) {
  SCOPED_TRACE(file);
  const std::string path = fixture::GamePath(file);
  for (const FieldInfo& f : R::kFields) {
    SCOPED_TRACE(std::string(f.name));
    // Must be a copy: the write changes the file held by h.io, and the reference taken afterwards
    // sees the new bytes. The changes of earlier fields stay in the file, so each pass starts from
    // the result of the one before.
    const std::vector<std::uint8_t> before = h.io.files()[path];
    R r;
    (h.files.*read)(2, r);
    std::size_t first = 0, last = 0;
    ChangeField(r, f, first, last);
    (h.files.*write)(2, r);
    const std::vector<std::uint8_t>& after = h.io.files()[path];
    ASSERT_EQ(after.size(), before.size());
    // Files are numbered from record 0, so record 2 begins after two whole records.
    const std::size_t base = 2 * R::kSize;
    bool changed = false;
    for (std::size_t k = 0; k < after.size(); ++k) {
      const bool inside = k >= base + first && k < base + last;
      if (!inside) {
        ASSERT_EQ(after[k], before[k]) << "byte " << k - base << " of the record";
      }
      changed = changed || after[k] != before[k];
    }
    EXPECT_TRUE(changed);
    // Reading back into a fresh record shows that the reader and the writer use the same position.
    R again;
    (h.files.*read)(2, again);
    EXPECT_EQ(again, r);
  }
}

TEST(FieldTables, ChangingOneFieldChangesOnlyItsBytes) {
  // A count of 3 gives records 0 to 3, so record 2 has a neighbour on either side that a misplaced
  // write would damage. The message file is resized to four records for the same reason.
  auto u = fixture::MakeUniverse({.sectors = 3, .users = 3, .ships = 3, .ports = 3, .planets = 3});
  int seed = 1;
  for (auto& r : u.sectors) FillPattern(r, seed++);
  for (auto& r : u.ports) FillPattern(r, seed++);
  for (auto& r : u.planets) FillPattern(r, seed++);
  for (auto& r : u.ships) FillPattern(r, seed++);
  for (auto& r : u.users) FillPattern(r, seed++);
  for (auto& r : u.corps) FillPattern(r, seed++);
  u.messages->resize(4);
  for (auto& r : *u.messages) FillPattern(r, seed++);
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(u));
  RoundTripEveryField(h, "TWSECT.DAT", &GameFiles::ReadSector, &GameFiles::WriteSector);
  RoundTripEveryField(h, "TWPORT.DAT", &GameFiles::ReadPort, &GameFiles::WritePort);
  RoundTripEveryField(h, "TWPLAN.DAT", &GameFiles::ReadPlanet, &GameFiles::WritePlanet);
  RoundTripEveryField(h, "TWSHIP.DAT", &GameFiles::ReadShip, &GameFiles::WriteShip);
  RoundTripEveryField(h, "TWUSER.DAT", &GameFiles::ReadUser, &GameFiles::WriteUser);
  RoundTripEveryField(h, "TWCORP.DAT", &GameFiles::ReadCorp, &GameFiles::WriteCorp);
  // Messages are written back through WriteAlien, which takes a record number and a Message like
  // the other writers.
  RoundTripEveryField(h, "TWSMF.DAT", &GameFiles::ReadMessage, &GameFiles::WriteAlien);
  EXPECT_EQ(h.ScreenText(), "");
}

TEST(FieldTables, RewritingTheConfigurationChangesOnlyTheChangedField) {
  auto u = fixture::MakeUniverse();
  FillPattern(u.config, 5);
  // These two get plain values before Start in place of whatever numbers the pattern would give
  // them.
  u.config.Set(GameConfig::sectorCount, 10);
  u.config.Set(GameConfig::currentDay, 100);
  fixture::GameHarness h;
  ASSERT_TRUE(h.Start(u));
  const std::string path = fixture::GamePath("TWCFIG.DAT");
  for (const FieldInfo& f : GameConfig::kFields) {
    SCOPED_TRACE(std::string(f.name));
    const auto before = h.io.files()[path];
    std::size_t first = 0, last = 0;
    // The change is made in the configuration the file set holds in memory, and RewriteGameConfig
    // writes that copy out. Nothing is reread between passes, so the file must match memory after
    // each one.
    ChangeField(h.files.config(), f, first, last);
    ASSERT_TRUE(h.files.RewriteGameConfig());
    const auto& after = h.io.files()[path];
    ASSERT_EQ(after.size(), GameConfig::kSize);
    for (std::size_t k = 0; k < after.size(); ++k)
      if (k < first || k >= last) {
        ASSERT_EQ(after[k], before[k]) << "byte " << k;
      }
    EXPECT_TRUE(std::equal(after.begin(), after.end(), h.files.config().bytes.begin()));
  }
}

}  // namespace
