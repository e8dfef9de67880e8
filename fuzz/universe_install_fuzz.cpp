// A whole universe through an installation (an uninstall file in the blob
// is left out, or every run would stop at the refusal).
#include "fuzz/universe.h"
#include "install/kaldinst.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::RunOnUniverse(data, size, false, install::KaldinstWork, {0, 1, 2, 4, 5, 6, 7, 8, 9, 11, 99});
  return 0;
}
