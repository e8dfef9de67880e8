// The in-memory warp graph: six warp slots for each sector 1..5000, in the
// slot order of the sector record (slot 1 first); 0 is an empty slot. The
// table is made once when a batch program starts and lives to its end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "console/console.h"

namespace nav {

inline constexpr int kMaxSectors = 5000;
inline constexpr int kSlots = 6;

class WarpArray {
 public:
  using Slots = std::array<std::int16_t, kSlots>;

  // Sectors outside 1..5000 have no warps.
  const Slots& operator[](int sector) const {
    return sector >= 1 && sector <= kMaxSectors ? entries_[static_cast<std::size_t>(sector)] : kNone;
  }
  // Sectors outside 1..5000 are ignored.
  void Set(int sector, const Slots& slots);
  void Clear();
  // Changes with every Set and Clear, so the navigator knows when its
  // derived index is stale.
  std::uint64_t version() const { return version_; }

 private:
  static constexpr Slots kNone{};
  std::array<Slots, kMaxSectors + 1> entries_{};  // entry 0 unused
  std::uint64_t version_ = 1;
};

// Makes the table at program start. When the memory is not there, prints
// the two plain lines
//   Insufficient Memory to create all pointers for WarpArray...
//   Last pointer created was #0...
// and ends the program with exit code 1 (throws console::ProgramExit).
// available, when given, is asked first whether a block of that many bytes
// may be taken (tests use it to refuse).
std::unique_ptr<WarpArray> AllocateWarpArray(console::Console& out,
                                             const std::function<bool(std::size_t)>& available = {});

}  // namespace nav
