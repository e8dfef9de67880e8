// A small board ready for a night: a universe of 300 sectors in dir/tw,
// settings with 200 turns a day, and MAXHOPS.DAT already made so the
// installer asks nothing.
#pragma once

#include <gtest/gtest.h>

#include "support/e2e.h"

namespace e2e {

class SmallBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeUniverse(dir.path(), 300, 5);
    WriteSettings(dir.path(), {{"TurnsPerDay", "200"}});
    WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");
  }
  TempDir dir;
};

}  // namespace e2e
