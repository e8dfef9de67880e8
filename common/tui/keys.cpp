/*
 * Blocks the calling thread to make waits real.
 */
#include "tui/keys.h"

#include <chrono>
#include <thread>

namespace tui {

void RealSleeper::Sleep(int milliseconds) {
  // Zero or negative durations return at once.
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace tui
