/*
 * Answers lookups into two constant tables indexed by planet class: one of colonist and product
 * limits, one of the price and time of each citadel level. Callers get a pointer into the static
 * tables, so nothing is copied or owned and the pointer stays valid for the whole program. The
 * range checks sit in the lookups, and the construction-days query goes through the step lookup to
 * share them.
 */
#include "empire/planet_tables.h"

namespace empire {
namespace {

// Rows are found by position, so their order must stay that of the class numbers. The first triple
// fills colonistMax and the second productMax: class 5 has a colonistMax of 0 for organics, yet a
// productMax of 10000 there.
constexpr std::array<PlanetClassLimits, kPlanetClasses> kLimits{{
    {{30000, 30000, 30000}, {100000, 100000, 100000}},      // M Earth Type
    {{40000, 40000, 40000}, {200000, 50000, 10000}},        // K Desert Wasteland
    {{200000, 200000, 200000}, {100000, 1000000, 100000}},  // O Oceanic
    {{40000, 40000, 40000}, {200000, 200000, 100000}},      // L Mountainous
    {{100000, 100000, 100000}, {20000, 50000, 10000}},      // C Glacial
    {{100000, 0, 100000}, {1000000, 10000, 100000}},        // V Volcanic
    {{3000, 3000, 3000}, {10000, 10000, 10000}},            // U Vaporous/Gaseous
}};

// [class][level - 1]: fuel ore, organics, equipment, colonists, days.
constexpr std::array<std::array<CitadelStep, kCitadelLevels>, kPlanetClasses> kSteps{{
    {{{300, 200, 250, 1000, 4},
      {200, 50, 250, 2000, 4},
      {500, 250, 500, 4000, 5},
      {1000, 1200, 1000, 6000, 10},
      {300, 400, 2000, 6000, 5},
      {1000, 1200, 1000, 6000, 15}}},
    {{{400, 300, 600, 1000, 6},
      {300, 80, 400, 2400, 5},
      {600, 400, 650, 4400, 8},
      {700, 900, 800, 7000, 5},
      {300, 400, 1000, 8000, 4},
      {700, 900, 1600, 7000, 8}}},
    {{{500, 200, 400, 1400, 6},
      {200, 50, 300, 2400, 5},
      {600, 400, 650, 4400, 8},
      {700, 900, 800, 7000, 5},
      {300, 400, 1000, 8000, 4},
      {700, 900, 1600, 7000, 8}}},
    {{{150, 100, 150, 400, 2},
      {200, 50, 250, 1400, 5},
      {600, 250, 700, 3600, 5},
      {1000, 1200, 1000, 5600, 8},
      {300, 400, 1000, 7000, 5},
      {1000, 1200, 2000, 5600, 12}}},
    {{{400, 300, 600, 1000, 5},
      {300, 80, 400, 2400, 5},
      {600, 400, 650, 4400, 7},
      {700, 900, 700, 6600, 5},
      {300, 400, 1000, 9000, 4},
      {700, 900, 1400, 6600, 8}}},
    {{{500, 300, 600, 800, 4},
      {300, 100, 400, 1600, 5},
      {1200, 400, 1500, 4400, 8},
      {2000, 2000, 2500, 7000, 12},
      {3000, 1200, 2000, 10000, 5},
      {2000, 2000, 5000, 7000, 18}}},
    {{{1200, 400, 2500, 3000, 8},
      {300, 100, 400, 3000, 4},
      {500, 500, 2000, 8000, 5},
      {500, 200, 600, 6000, 5},
      {200, 200, 600, 8000, 4},
      {500, 200, 1200, 6000, 8}}},
}};

}  // namespace

const PlanetClassLimits* FindPlanetClassLimits(int planetClass) {
  if (planetClass < 0 || planetClass >= kPlanetClasses) return nullptr;
  return &kLimits[static_cast<std::size_t>(planetClass)];
}

const CitadelStep* FindCitadelStep(int planetClass, int level) {
  // Level 0 must be refused here, because level - 1 would wrap to a huge index once cast to
  // std::size_t. Class 5, level 3 reads kSteps[5][2], the step with 1200 fuel ore and 8 days.
  if (planetClass < 0 || planetClass >= kPlanetClasses || level < 1 || level > kCitadelLevels) return nullptr;
  return &kSteps[static_cast<std::size_t>(planetClass)][static_cast<std::size_t>(level - 1)];
}

int CitadelConstructionDays(int planetClass, int level) {
  const CitadelStep* step = FindCitadelStep(planetClass, level);
  return step ? step->days : 0;
}

}  // namespace empire
