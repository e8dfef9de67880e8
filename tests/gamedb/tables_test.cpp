/*
 * Checks the fixed name and number tables of the game through their lookup functions. Lookups by
 * number return an empty name, or a null pointer for a ship class, when the number is outside the
 * table, so callers can pass values straight from a record; the empire ship names are the
 * exception and still give a name. Offensive factors and NearestReal48 are held to the precision
 * of a real48 field, which lets a table value pass through a record unchanged. The name tests also
 * keep texts within their declared capacities.
 */
#include "gamedb/tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "gamedb/record.h"

namespace gamedb {
namespace {

// The outfit columns of the class rows are checked in full where they land,
// in the ships the builder makes (tests/empire/ship_builder_test.cpp).

TEST(ShipClassTable, NamesAreStoredPaddedAndTrimmedOnRequest) {
  for (int c = 0; c < kShipClassCount; ++c) {
    SCOPED_TRACE(c);
    // Names keep their padding to 19 characters, except class 13, which is stored one shorter.
    // Code that lines up columns cannot assume one width.
    EXPECT_EQ(ShipClassName(c).size(), c == 13 ? 18u : 19u);
    EXPECT_NE(ShipClassNameTrimmed(c).back(), ' ');
    // Trimming may take off trailing spaces alone: what is left must be a prefix of the stored
    // name.
    EXPECT_EQ(ShipClassName(c).substr(0, ShipClassNameTrimmed(c).size()), ShipClassNameTrimmed(c));
  }
  EXPECT_EQ(ShipClassName(0), "*** Escape Pod *** ");
  EXPECT_EQ(ShipClassNameTrimmed(0), "*** Escape Pod ***");
  EXPECT_EQ(ShipClassName(13), "T'Khasi Orion     ");
  EXPECT_EQ(ShipClassName(16), "Interdictor Cruisor");
  EXPECT_EQ(ShipClassNameTrimmed(16), "Interdictor Cruisor");
}

TEST(ShipClassTable, ClassNumbersOutsideTheTableFindNothing) {
  for (int c : {-1, 20, 255, -32768}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(FindShipClass(c), nullptr);
    EXPECT_EQ(ShipClassName(c), "");
    EXPECT_EQ(ShipClassNameTrimmed(c), "");
  }
}

TEST(ShipClassTable, OffensiveFactorsAreTheNearestReal48Numbers) {
  const double decimals[kShipClassCount] = {1.0, 1.0, 2.0, 1.3, 1.6, 1.2, 0.6, 0.8, 0.8, 1.5,
                                            1.2, 1.4, 1.4, 1.1, 1.0, 0.5, 1.2, 1.0, 1.2, 1.4};
  for (int c = 0; c < kShipClassCount; ++c) {
    SCOPED_TRACE(c);
    double stored = FindShipClass(c)->offensiveFactor;
    // Exactly representable in a record's real48 field.
    std::uint8_t bytes[6]{};
    StoreReal48(bytes, stored);
    EXPECT_EQ(LoadReal48(bytes), stored);
    // Within half a unit of the 40th significant bit of the decimal.
    int e = 0;
    // frexp gives the exponent e with the value in [2^(e-1), 2^e). Forty significant bits make the
    // step 2^(e-40), so half a step is 2^(e-41): for 1.3, e is 1 and the bound is 2^-40.
    std::frexp(decimals[c], &e);
    EXPECT_LE(std::fabs(stored - decimals[c]), std::ldexp(1.0, e - 41));
  }
  // 1.3 = (1 + f / 2^39) with f = round(0.3 * 2^39); the double 1.3 is not.
  double f = std::nearbyint(0.3 * std::ldexp(1.0, 39));
  // 0.3 * 2^39 is 164926744166.4, so the fraction is 164926744166 and the stored factor lies
  // slightly below 1.3. Comparing a factor with the literal 1.3 therefore fails.
  EXPECT_EQ(FindShipClass(3)->offensiveFactor, 1.0 + f / std::ldexp(1.0, 39));
  EXPECT_NE(FindShipClass(3)->offensiveFactor, 1.3);
}

TEST(NearestReal48Test, RoundsToFortySignificantBits) {
  EXPECT_EQ(NearestReal48(0.0), 0.0);
  EXPECT_EQ(NearestReal48(100000.0), 100000.0);
  EXPECT_EQ(NearestReal48(-0.5), -0.5);
  // Ties go to the even fraction.
  double ulp = std::ldexp(1.0, -39);
  // Halfway between fractions 0 and 1 goes down to 0, halfway between 1 and 2 goes up to 2. At
  // three quarters of a step there is no tie and the nearer value wins.
  EXPECT_EQ(NearestReal48(1.0 + ulp / 2), 1.0);
  EXPECT_EQ(NearestReal48(1.0 + 3 * ulp / 2), 1.0 + 2 * ulp);
  EXPECT_EQ(NearestReal48(1.0 + ulp / 4 * 3), 1.0 + ulp);
}

TEST(PlanetClassTable, NamesAndRange) {
  EXPECT_EQ(PlanetClassName(0), "Earth Type");
  EXPECT_EQ(PlanetClassName(6), "Vaporous/Gaseous");
  EXPECT_EQ(PlanetClassName(7), "");
  EXPECT_EQ(PlanetClassName(-1), "");
}

TEST(NebulaTable, NumberedFromOneToFiftyEight) {
  EXPECT_EQ(NebulaName(1), "Actacon");
  EXPECT_EQ(NebulaName(58), "Vesta");
  EXPECT_EQ(NebulaName(0), "");
  EXPECT_EQ(NebulaName(59), "");
  EXPECT_EQ(NebulaName(-1), "");
  EXPECT_EQ(NebulaNumber("Actacon"), 1);
  EXPECT_EQ(NebulaNumber("Vesta"), 58);
  EXPECT_EQ(NebulaNumber("vesta"), 0);  // names compare with their case
  EXPECT_EQ(NebulaNumber(""), 0);
  EXPECT_EQ(NebulaNumber("Kaldorn Star Empire"), 0);
}

TEST(NebulaTable, NamesFitTheirCapacityAndAreInAscendingOrder) {
  for (int n = 1; n <= kNebulaCount; ++n) {
    SCOPED_TRACE(n);
    EXPECT_LE(NebulaName(n).size(), kNebulaNameCapacity);
    // Looking up each name must return its own number, which also rules out duplicates.
    EXPECT_EQ(NebulaNumber(NebulaName(n)), n);
    if (n > 1) {
      EXPECT_LT(NebulaName(n - 1), NebulaName(n));
    }
  }
}

TEST(EmpireNames, CommandersPlanetsAndShips) {
  EXPECT_EQ(CommanderName(1), "Vemar");
  EXPECT_EQ(CommanderName(6), "Melin");
  EXPECT_EQ(CommanderName(0), "");
  EXPECT_EQ(CommanderName(7), "");
  // A longer name would be cut when stored in a string field of that capacity.
  for (std::string_view name : kCommanderNames) EXPECT_LE(name.size(), kCommanderNameCapacity);
  EXPECT_EQ(HomePlanetName(1), "VESSARA");
  EXPECT_EQ(HomePlanetName(2), "THARNE");
  EXPECT_EQ(HomePlanetName(3), "");

  EXPECT_EQ(EmpireShipName(1, 12), "K'vastor-12");
  EXPECT_EQ(EmpireShipName(6, 4321), "K'vastor-4321");
  // An index outside 1..6 still gives an empire ship name.
  EXPECT_EQ(EmpireShipName(0, 7), "K'vastor-7");
  EXPECT_EQ(EmpireShipName(99, 7), "K'vastor-7");
  EXPECT_LE(ShipNamePrefix(1).size(), kShipNamePrefixCapacity);
}

}  // namespace
}  // namespace gamedb
