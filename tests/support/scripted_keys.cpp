#include "support/scripted_keys.h"

#include <stdexcept>

namespace tui {

void ScriptedKeys::Type(std::string_view text) {
  for (char c : text) keys_.push_back(static_cast<unsigned char>(c));
}

Key ScriptedKeys::ReadKey() {
  if (keys_.empty()) {
    // Enough Esc presses to back out of any nesting; more means a loop that
    // never ends.
    if (++pastEnd_ > 1000) throw std::runtime_error("key script exhausted");
    return kEsc;
  }
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace tui
