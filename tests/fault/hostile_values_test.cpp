// Numbers read from the game files at and just past the edges of their
// ranges: each field at min-1, min, max, max+1, 0 and all ones, set on every
// record a program looks at, under each batch program. A number is checked
// where it is used, so each case has one outcome: the run ends (no hang, no
// sanitizer report) with the exit code the table gives, the same twice, and
// never leaves part of a record.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fault/fault_harness.h"
#include "gamedb/records.h"

namespace faulttest {
namespace {

using namespace gamedb;

template <class R>
void ForEachRecord(Files& files, const std::string& name, const std::function<void(R&, std::size_t)>& change) {
  auto& bytes = files[GamePath(name)];
  for (std::size_t n = 1; (n + 1) * R::kSize <= bytes.size(); ++n) {
    R r;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(n * R::kSize), R::kSize, r.bytes.begin());
    change(r, n);
    std::copy_n(r.bytes.begin(), R::kSize, bytes.begin() + static_cast<std::ptrdiff_t>(n * R::kSize));
  }
}

GameConfig ConfigOf(const Files& files) {
  GameConfig c;
  const auto& bytes = files.at(GamePath("TWCFIG.DAT"));
  std::copy_n(bytes.begin(), GameConfig::kSize, c.bytes.begin());
  return c;
}

void SetConfig(Files& files, const std::function<void(GameConfig&)>& change) {
  GameConfig c = ConfigOf(files);
  change(c);
  auto& bytes = files[GamePath("TWCFIG.DAT")];
  std::copy_n(c.bytes.begin(), GameConfig::kSize, bytes.begin());
}

// A field of the universe and its range; Apply sets every record the
// programs look at to a value.
struct Field {
  const char* name;
  std::int64_t min, max;  // max < 0: the sector count, -2: the port count, ...
  std::int64_t allOnes;   // the field's width filled with ones, as read
  std::function<void(Files&, std::int64_t)> apply;
  // The exit code of the daily engine for a value out of range (the other
  // programs, and values in range, end with 0).
  int engineOutOfRange = 0;
};

std::int64_t Sectors(const Files& f) { return ConfigOf(f).Get(GameConfig::sectorCount); }

std::vector<Field> Fields(const Files& fixture) {
  const std::int64_t sectors = Sectors(fixture);
  const GameConfig cfg = ConfigOf(fixture);
  auto inUseShips = [](Files& f, auto set) {
    ForEachRecord<Ship>(f, "TWSHIP.DAT", [&](Ship& s, std::size_t) {
      if (s.Get(Ship::inUse) == 1) set(s);
    });
  };
  auto inUsePlanets = [](Files& f, auto set) {
    ForEachRecord<Planet>(f, "TWPLAN.DAT", [&](Planet& p, std::size_t) {
      if (p.Get(Planet::inUse) == 1) set(p);
    });
  };
  auto inUseUsers = [](Files& f, auto set) {
    ForEachRecord<User>(f, "TWUSER.DAT", [&](User& u, std::size_t) {
      if (u.Get(User::inUse) == 1) set(u);
    });
  };
  using I16 = std::int16_t;
  using U8 = std::uint8_t;
  return {
      {"ship class", 1, 19, 255,
       [=](Files& f, std::int64_t v) { inUseShips(f, [&](Ship& s) { s.Set(Ship::shipClass, static_cast<U8>(v)); }); }},
      {"planet class", 1, 7, 255,
       [=](Files& f, std::int64_t v) {
         inUsePlanets(f, [&](Planet& p) { p.Set(Planet::planetClass, static_cast<U8>(v)); });
       }},
      {"citadel level", 0, 6, 255,
       [=](Files& f, std::int64_t v) {
         inUsePlanets(f, [&](Planet& p) { p.Set(Planet::citadelLevel, static_cast<U8>(v)); });
       }},
      {"warp", 1, sectors, -1,
       [](Files& f, std::int64_t v) {
         ForEachRecord<Sector>(f, "TWSECT.DAT",
                               [&](Sector& s, std::size_t) { s.Set(Sector::warps, 1, static_cast<I16>(v)); });
       }},
      {"navHazard", 0, 100, 255,
       [](Files& f, std::int64_t v) {
         ForEachRecord<Sector>(f, "TWSECT.DAT",
                               [&](Sector& s, std::size_t) { s.Set(Sector::navHazard, static_cast<U8>(v)); });
       }},
      {"port number", 0, cfg.Get(GameConfig::portCount), -1,
       [](Files& f, std::int64_t v) {
         ForEachRecord<Sector>(f, "TWSECT.DAT", [&](Sector& s, std::size_t) {
           if (s.Get(Sector::portNumber) != 0) s.Set(Sector::portNumber, static_cast<I16>(v));
         });
       }},
      {"ship's sector", 1, sectors, -1,
       [=](Files& f, std::int64_t v) { inUseShips(f, [&](Ship& s) { s.Set(Ship::sector, static_cast<I16>(v)); }); }},
      {"planet's sector", 1, sectors, -1,
       [=](Files& f, std::int64_t v) {
         inUsePlanets(f, [&](Planet& p) { p.Set(Planet::sector, static_cast<I16>(v)); });
       }},
      {"user's sector", 1, sectors, -1,
       [=](Files& f, std::int64_t v) { inUseUsers(f, [&](User& u) { u.Set(User::sector, static_cast<I16>(v)); }); }},
      {"user's ship number", 1, cfg.Get(GameConfig::shipCount), -1,
       [=](Files& f, std::int64_t v) {
         inUseUsers(f, [&](User& u) { u.Set(User::shipNumber, static_cast<I16>(v)); });
       }},
      {"ship's owner", 1, cfg.Get(GameConfig::userCount), -1,
       [=](Files& f, std::int64_t v) { inUseShips(f, [&](Ship& s) { s.Set(Ship::owner, static_cast<I16>(v)); }); }},
      {"special port sector", 1, sectors, -1,
       [](Files& f, std::int64_t v) {
         SetConfig(f, [&](GameConfig& c) { c.Set(GameConfig::specialPortSectors, 0, static_cast<I16>(v)); });
       },
       // The port stamp no longer matches, and a rebuild finds no course to
       // a port outside the universe: the cache cannot be prepared.
       99},
  };
}

// The counts of TWCFIG.DAT: their outcome follows from the file sizes.
struct CountField {
  const char* name;
  const char* file;
  std::size_t recordSize;
  int code;
  std::function<void(GameConfig&, std::int64_t)> set;
  std::int64_t allOnes;
};

std::vector<CountField> CountFields() {
  using I16 = std::int16_t;
  return {
      {"sectorCount", "TWSECT.DAT", 128, 7,
       [](GameConfig& c, std::int64_t v) { c.Set(GameConfig::sectorCount, static_cast<std::uint16_t>(v)); }, 65535},
      {"userCount", "TWUSER.DAT", 1426, 9,
       [](GameConfig& c, std::int64_t v) { c.Set(GameConfig::userCount, static_cast<I16>(v)); }, -1},
      {"shipCount", "TWSHIP.DAT", 156, 8,
       [](GameConfig& c, std::int64_t v) { c.Set(GameConfig::shipCount, static_cast<I16>(v)); }, -1},
      {"portCount", "TWPORT.DAT", 120, 6,
       [](GameConfig& c, std::int64_t v) { c.Set(GameConfig::portCount, static_cast<I16>(v)); }, -1},
      {"planetCount", "TWPLAN.DAT", 172, 5,
       [](GameConfig& c, std::int64_t v) { c.Set(GameConfig::planetCount, static_cast<I16>(v)); }, -1},
  };
}

bool Documented(int code) {
  for (int c : {0, 1, 2, 4, 5, 6, 7, 8, 9, 11, 99})
    if (code == c) return true;
  return false;
}

void ExpectSoundRun(Program program, const Files& files, const std::string& what, int expected) {
  SCOPED_TRACE(std::string(ProgramName(program)) + ": " + what);
  const RunResult a = RunProgram(program, files, {}, 200000);
  ASSERT_FALSE(a.hung) << "the run did not end";
  EXPECT_TRUE(Documented(a.exitCode)) << a.exitCode;
  if (expected >= 0) {
    EXPECT_EQ(a.exitCode, expected) << a.transcript;
  }
  const RunResult b = RunProgram(program, files, {}, 200000);
  EXPECT_EQ(a.exitCode, b.exitCode);
  EXPECT_TRUE(a.files == b.files) << "a second run on the same files ends otherwise";
  for (const auto& [path, bytes] : a.files)
    if (const std::size_t size = RecordSizeOf(path); size != 0 && files.count(path)) {
      EXPECT_TRUE(bytes.size() % size == 0 || bytes.size() == files.at(path).size()) << path;
    }
}

const Program kPrograms[] = {Program::kKaldorns, Program::kKaldinst, Program::kKaldunin, Program::kKaldrset};

// Record fields: a value from the file never stops a run; out of range it
// is passed over or clamped where it is used.
TEST(HostileValues, RecordFields) {
  for (Program program : kPrograms) {
    const Files& fixture = FixtureFor(program);
    for (const Field& field : Fields(fixture)) {
      for (std::int64_t v : {field.min - 1, field.min, field.max, field.max + 1, std::int64_t{0}, field.allOnes}) {
        Files files = fixture;
        field.apply(files, v);
        const bool inRange = v >= field.min && v <= field.max;
        ExpectSoundRun(program, files, std::string(field.name) + " = " + std::to_string(v),
                       program == Program::kKaldorns && !inRange ? field.engineOutOfRange : 0);
      }
    }
  }
}

// Counts of TWCFIG.DAT: more sectors than the explored-sector maps hold is
// refused at start (1); a count past the records of its file is refused
// before any change with the read error of that file by every program that
// reads or writes that file, and does not stop one that never touches it; a
// count of 0 or below covers no record.
TEST(HostileValues, ConfigCounts) {
  for (Program program : kPrograms) {
    const Files& fixture = FixtureFor(program);
    for (const CountField& field : CountFields()) {
      const std::int64_t records =
          static_cast<std::int64_t>(fixture.at(GamePath(field.file)).size() / field.recordSize) - 1;
      const std::int64_t max = field.recordSize == 128 ? 5000 : 32767;
      for (std::int64_t v : {std::int64_t{-1}, std::int64_t{0}, records, records + 1, max, max + 1, field.allOnes}) {
        if (field.recordSize == 128 && v < 0) continue;  // the sector count is unsigned
        Files files = fixture;
        SetConfig(files, [&](GameConfig& c) { field.set(c, v); });
        const std::string what = std::string(field.name) + " = " + std::to_string(v);
        int expected = -1;  // any documented code
        // Beyond the file: refused by a program that reads it, no matter to
        // one that does not (a count above 32767 is a negative 16-bit one).
        if (v > records && v <= 32767) expected = ProgramUses(program, field.file) ? field.code : 0;
        if (field.recordSize == 128 && v > 5000) expected = 1;
        ExpectSoundRun(program, files, what, expected);
      }
    }
  }
}

}  // namespace
}  // namespace faulttest
