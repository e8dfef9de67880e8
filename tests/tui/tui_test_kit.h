// A virtual terminal for toolkit and editor tests: a VirtualScreen, the
// canvas on it, scripted keys and a sleeper that only counts. A kShot in the
// script records the screen (and the cursor) at the moment the program asks
// for its next key, so a test can look at what was shown while it waited.
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "tui/canvas.h"
#include "tui/keys.h"
#include "tui/window.h"

namespace tuitest {

inline constexpr tui::Key kShot = -1;

struct Shot {
  console::VirtualScreen screen;
  int column = 0;
  int row = 0;
  bool cursorVisible = false;

  const console::VirtualScreen::Cell& At(int c, int r) const { return screen.At(c, r); }
  std::string Text(int r, int left, int right) const {
    std::string text;
    for (int c = left; c <= right; ++c) text += static_cast<char>(screen.At(c, r).ch);
    return text;
  }
};

class ShotKeys : public tui::KeyInput {
 public:
  ShotKeys(const console::VirtualScreen& screen, const tui::Canvas& canvas) : screen_(screen), canvas_(canvas) {}

  void Push(std::initializer_list<tui::Key> keys) { keys_.insert(keys_.end(), keys); }
  void Push(tui::Key key, int times = 1) {
    for (int i = 0; i < times; ++i) keys_.push_back(key);
  }
  void Type(std::string_view text) {
    for (char c : text) keys_.push_back(static_cast<unsigned char>(c));
  }
  void Shoot() { keys_.push_back(kShot); }

  bool KeyReady() override {
    TakeShots();
    return !keys_.empty();
  }
  tui::Key ReadKey() override {
    TakeShots();
    if (keys_.empty()) {
      if (++pastEnd_ > 1000) throw std::runtime_error("key script exhausted");
      return tui::kEsc;
    }
    const tui::Key key = keys_.front();
    keys_.pop_front();
    ++reads_;
    return key;
  }

  const std::vector<Shot>& shots() const { return shots_; }
  const Shot& shot(std::size_t i) const { return shots_.at(i); }
  std::size_t remaining() const { return keys_.size(); }
  int pastEnd() const { return pastEnd_; }

 private:
  void TakeShots() {
    while (!keys_.empty() && keys_.front() == kShot) {
      keys_.pop_front();
      shots_.push_back(Shot{screen_, screen_.Column(), screen_.Row(), canvas_.cursorVisible()});
    }
  }

  const console::VirtualScreen& screen_;
  const tui::Canvas& canvas_;
  std::deque<tui::Key> keys_;
  std::vector<Shot> shots_;
  int reads_ = 0;
  int pastEnd_ = 0;
};

struct Rig {
  console::VirtualScreen screen;
  tui::Canvas canvas{screen};
  ShotKeys keys{screen, canvas};
  tui::CountingSleeper sleeper;
  tui::Context ctx{canvas, keys, sleeper, false};

  std::string Text(int row, int left, int right) const {
    std::string text;
    for (int c = left; c <= right; ++c) text += static_cast<char>(screen.At(c, row).ch);
    return text;
  }
};

}  // namespace tuitest
