// A whole universe with an installed empire through one daily run of the
// engine.
#include "engine/kaldorns.h"
#include "fuzz/universe.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::RunOnUniverse(data, size, true, engine::KaldornsWork, {0, 1, 2, 4, 5, 6, 7, 8, 9, 11, 99});
  return 0;
}
