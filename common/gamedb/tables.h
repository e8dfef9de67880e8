// The fixed tables of the game and of the empire: the twenty ship classes
// with their outfits, the planet class names, the nebula names the game's
// universe generator gives its regions, and the empire's own names.
//
// Numbers read from a game file index these tables only through the lookup
// functions, which answer "nothing" (nullptr, an empty text) outside the
// table instead of reading past it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gamedb {

// The real48 number nearest to v, as a double (a real48 carries 40
// significant bits, so it is exact as a double). Used for the offensive
// factors, which the game stores as real48 numbers.
constexpr double NearestReal48(double v) {
  if (v == 0.0) return 0.0;
  bool negative = v < 0.0;
  double a = negative ? -v : v;
  int exponent = 0;
  while (a >= 1099511627776.0) {  // 2^40
    a /= 2.0;
    ++exponent;
  }
  while (a < 549755813888.0) {  // 2^39
    a *= 2.0;
    --exponent;
  }
  // a now holds the 40 significant bits and a fraction; round half to even.
  auto whole = static_cast<std::uint64_t>(a);
  double rest = a - static_cast<double>(whole);
  if (rest > 0.5 || (rest == 0.5 && (whole & 1) != 0)) ++whole;
  double r = static_cast<double>(whole);
  for (; exponent > 0; --exponent) r *= 2.0;
  for (; exponent < 0; ++exponent) r /= 2.0;
  return negative ? -r : r;
}

inline constexpr int kShipClassCount = 20;

struct ShipClass {
  std::string_view name;        // as stored: blank-padded (19 characters; class 13: 18)
  std::uint8_t holds;           // ship: holds, emptyHolds
  std::int32_t fighters;        // ship: fighters
  std::int32_t shields;         // ship: shields
  std::uint8_t mines;           // ship: shipArmids and shipLimpets
  std::int16_t word129;         // ship: word129
  std::uint8_t count118;        // ship: count118
  bool holographic;             // ship: scannerType 2
  bool flag114;                 // ship: flag114, on creation
  bool flag140;                 // ship: flag140
  std::uint8_t photonMissiles;  // ship: photonMissiles
  std::uint8_t turnsPerWarp;
  double offensiveFactor;  // the real48 value, as the game stores it
};

inline constexpr std::array<ShipClass, kShipClassCount> kShipClasses{{
    {"*** Escape Pod *** ", 1, 1, 30, 0, 0, 0, false, false, false, 0, 3, NearestReal48(1.0)},
    {"Merchant Cruiser   ", 75, 2500, 400, 50, 50, 5, true, false, true, 0, 3, NearestReal48(1.0)},
    {"Scout Marauder     ", 25, 250, 100, 0, 10, 0, true, false, true, 0, 2, NearestReal48(2.0)},
    {"Missile Frigate    ", 60, 5000, 400, 5, 5, 0, false, false, false, 1, 3, NearestReal48(1.3)},
    {"BattleShip         ", 80, 10000, 750, 25, 50, 1, true, false, true, 0, 4, NearestReal48(1.6)},
    {"Corporate FlagShip ", 85, 20000, 1500, 100, 100, 10, true, true, true, 0, 3, NearestReal48(1.2)},
    {"Colonial Transport ", 250, 200, 500, 0, 10, 5, false, false, true, 0, 6, NearestReal48(0.6)},
    {"CargoTran          ", 125, 400, 1000, 1, 20, 2, true, false, true, 0, 4, NearestReal48(0.8)},
    {"Merchant Freighter ", 65, 300, 500, 2, 20, 2, true, false, true, 0, 2, NearestReal48(0.8)},
    {"Imperial StarShip  ", 150, 50000, 2000, 125, 150, 10, true, true, true, 1, 4, NearestReal48(1.5)},
    {"Havoc GunStar      ", 50, 10000, 3000, 5, 5, 1, true, true, false, 0, 3, NearestReal48(1.2)},
    {"StarMaster         ", 73, 5000, 2000, 50, 50, 5, true, false, true, 0, 3, NearestReal48(1.4)},
    {"Constellation      ", 80, 5000, 750, 25, 50, 2, true, false, true, 0, 3, NearestReal48(1.4)},
    {"T'Khasi Orion     ", 60, 750, 750, 5, 20, 1, true, false, true, 0, 2, NearestReal48(1.1)},
    {"Tholian Sentinel   ", 50, 2500, 4000, 50, 10, 1, true, false, true, 0, 4, NearestReal48(1.0)},
    {"Taurean Mule       ", 150, 300, 600, 0, 20, 1, true, false, true, 0, 4, NearestReal48(0.5)},
    {"Interdictor Cruisor", 40, 100000, 4000, 200, 100, 20, true, false, true, 0, 15, NearestReal48(1.2)},
    {"Assault Trader     ", 50, 3000, 200, 10, 5, 0, false, false, false, 0, 2, NearestReal48(1.0)},
    {"Battle Cruiser     ", 75, 8000, 800, 25, 15, 3, true, false, false, 0, 3, NearestReal48(1.2)},
    {"Dreadnought        ", 100, 15000, 1000, 50, 25, 6, true, false, true, 1, 4, NearestReal48(1.4)},
}};

// The class row, or nullptr when shipClass is not 0..19.
const ShipClass* FindShipClass(int shipClass);
// The stored (padded) name, or "" outside 0..19.
std::string_view ShipClassName(int shipClass);
// The name without its trailing blanks, or "" outside 0..19.
std::string_view ShipClassNameTrimmed(int shipClass);

inline constexpr int kPlanetClassCount = 7;
inline constexpr std::array<std::string_view, kPlanetClassCount> kPlanetClassNames{
    "Earth Type", "Desert Wasteland", "Oceanic", "Mountainous", "Glacial", "Volcanic", "Vaporous/Gaseous"};
// "" when planetClass is not 0..6.
std::string_view PlanetClassName(int planetClass);

// The region names of the nebulae, numbered from 1 in table (alphabetical)
// order.
inline constexpr int kNebulaCount = 58;
inline constexpr std::size_t kNebulaNameCapacity = 23;
inline constexpr std::array<std::string_view, kNebulaCount> kNebulaNames{"Actacon",
                                                                         "Aegyptus",
                                                                         "Ahmat Gragn",
                                                                         "Alba Longa",
                                                                         "Andromeda",
                                                                         "Antares Nebulae",
                                                                         "Anzu-Eagle",
                                                                         "Arfderydd",
                                                                         "Aurelia",
                                                                         "Baarlaam",
                                                                         "Bagratid",
                                                                         "Barlaam",
                                                                         "Beal-deig",
                                                                         "Bellerophon",
                                                                         "Benkei",
                                                                         "Birdoswald",
                                                                         "Charlemagne",
                                                                         "Clontarf",
                                                                         "Cygnia System",
                                                                         "Cymbeline",
                                                                         "Devanarda",
                                                                         "Diomedes",
                                                                         "DragonStar",
                                                                         "Dysenni",
                                                                         "Elffin",
                                                                         "Evander",
                                                                         "Excalibur",
                                                                         "Freyfaxi",
                                                                         "Gastonbury",
                                                                         "Halos Array",
                                                                         "Honalee",
                                                                         "Inanna",
                                                                         "Lough Corrib",
                                                                         "Mul Temb",
                                                                         "Orion System",
                                                                         "Polloxian Nebulae",
                                                                         "Polyxena",
                                                                         "Prilep",
                                                                         "Seven Sages",
                                                                         "Stygian Nebulae",
                                                                         "Tarterus",
                                                                         "The Draconian Galaxy",
                                                                         "The Ghengis Empire",
                                                                         "The Gwailor Array",
                                                                         "The Lodi System",
                                                                         "The Maxentian Empire",
                                                                         "The Palembang System",
                                                                         "The Queensland Province",
                                                                         "The Rovine Nebulae",
                                                                         "The Simurgh Zone",
                                                                         "The Slogovian Estates",
                                                                         "The Ulysses Cluster",
                                                                         "The Valdemarian Limits",
                                                                         "Titus",
                                                                         "Triskelion Spur",
                                                                         "Tszarnth Spur",
                                                                         "Vedala Erandi",
                                                                         "Vesta"};
// Nebula n (1..58), or "" for any other n.
std::string_view NebulaName(int n);
// The number of the nebula with exactly this name (case included), or 0.
int NebulaNumber(std::string_view name);

// The empire's names.
inline constexpr std::size_t kCommanderNameCapacity = 16;
inline constexpr std::array<std::string_view, 6> kCommanderNames{"Vemar", "Kasul", "Ysra", "Dovek", "Harun", "Melin"};
inline constexpr std::size_t kHomePlanetNameCapacity = 20;
inline constexpr std::array<std::string_view, 2> kHomePlanetNames{"VESSARA", "THARNE"};
inline constexpr std::size_t kShipNamePrefixCapacity = 10;
inline constexpr std::array<std::string_view, 6> kShipNamePrefixes{"K'vastor-", "K'vastor-", "K'vastor-",
                                                                   "K'vastor-", "K'vastor-", "K'vastor-"};

// Commander n (1..6), or "" for any other n.
std::string_view CommanderName(int n);
// Home planet n (1..2), or "" for any other n.
std::string_view HomePlanetName(int n);
// Prefix n (1..6); any other n gets the first prefix, so every empire ship
// still carries the empire's mark.
std::string_view ShipNamePrefix(int n);
// The prefix followed by the ship's record number in decimal.
std::string EmpireShipName(int prefixIndex, std::int32_t shipRecord);

}  // namespace gamedb
