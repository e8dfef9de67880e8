// Keys played from a script, for the toolkit's and the editor's tests.
#pragma once

#include <deque>
#include <initializer_list>
#include <string_view>

#include "tui/keys.h"

namespace tui {

// Keys played from a list. When the list runs out every read gives Esc, so
// a script that ends early backs out of everything instead of hanging; a
// loop that keeps reading after that is a fault and throws.
class ScriptedKeys : public KeyInput {
 public:
  ScriptedKeys() = default;
  ScriptedKeys(std::initializer_list<Key> keys) : keys_(keys) {}

  void Push(Key key) { keys_.push_back(key); }
  void Push(std::initializer_list<Key> keys) { keys_.insert(keys_.end(), keys); }
  // Each character of the text as a key.
  void Type(std::string_view text);

  bool KeyReady() override { return !keys_.empty(); }
  Key ReadKey() override;

  std::size_t Remaining() const { return keys_.size(); }
  // Reads made after the script ran out.
  int ReadsPastEnd() const { return pastEnd_; }

 private:
  std::deque<Key> keys_;
  int pastEnd_ = 0;
};

}  // namespace tui
