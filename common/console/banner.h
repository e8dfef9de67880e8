// The start-up banner of every batch program, on the screen only.
#pragma once

#include "console/console.h"

namespace console {

// Clears the screen and prints the separator, the centred title ("THE
// KALDORNS  v2.0.", the installer adds "  INSTALLATION UTILITY"), the
// separator and an empty line.
void PrintBanner(Console& console, bool installer);

}  // namespace console
