// Owner codes of corporations, both ways.
#include <gtest/gtest.h>

#include "gamedb/owner_code.h"

namespace {

TEST(OwnerCode, CorporationsBothWays) {
  EXPECT_EQ(gamedb::CorpOwnerCode(1), -11);
  EXPECT_EQ(gamedb::CorpOwnerCode(50), -60);
  for (std::int32_t corp = 1; corp <= 255; ++corp)
    EXPECT_EQ(gamedb::CorpOfOwnerCode(gamedb::CorpOwnerCode(corp)), corp);
  // A code of -10 or above reads back as 0, no corporation. Below that the number is -code - 10,
  // so -32768 gives 32758; the negation itself needs more than 16 bits.
  struct Case {
    std::int16_t code;
    std::int32_t corp;
  } cases[] = {{-11, 1}, {-60, 50}, {-10, 0}, {-3, 0}, {0, 0}, {7, 0}, {-32768, 32758}};
  for (const Case& c : cases) EXPECT_EQ(gamedb::CorpOfOwnerCode(c.code), c.corp) << c.code;
}

}  // namespace
