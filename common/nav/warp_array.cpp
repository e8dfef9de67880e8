/*
 * Fills and empties the table of warps per sector and allocates it. Every change raises the
 * version, by which the course search notices that its reversed index is out of date.
 */
#include "nav/warp_array.h"

#include <new>

#include "console/program_exit.h"

namespace nav {

void WarpArray::Set(int sector, const Slots& slots) {
  // A sector out of range is ignored and leaves the version alone.
  if (sector < 1 || sector > kMaxSectors) return;
  entries_[static_cast<std::size_t>(sector)] = slots;
  ++version_;
}

void WarpArray::Clear() {
  entries_.fill(Slots{});
  ++version_;
}

std::unique_ptr<WarpArray> AllocateWarpArray(console::Console& out, const std::function<bool(std::size_t)>& available) {
  // One block for all 5000 entries: either every entry exists or none does.
  std::unique_ptr<WarpArray> table;
  // An empty available function means no limit is checked.
  if (!available || available(sizeof(WarpArray))) table.reset(new (std::nothrow) WarpArray());
  if (!table) {
    out.ReportWrite("Insufficient Memory to create all pointers for WarpArray...", 7);
    out.ReportLine();
    out.ReportWrite("Last pointer created was #0...", 7);
    out.ReportLine();
    throw console::ProgramExit{console::kExitFailure};
  }
  return table;
}

}  // namespace nav
