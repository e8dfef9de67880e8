// Keys as the toolkit sees them: a character code 1..255, or an extended key
// (the PC keyboard's scan code + 256) for cursor and function keys. Mouse
// actions arrive already turned into keys (left button Enter, movement
// arrows).
#pragma once

#include <cstddef>

namespace tui {

using Key = int;

inline constexpr Key kNoKey = 0;
inline constexpr Key kBackspace = 8;
inline constexpr Key kTab = 9;
inline constexpr Key kEnter = 13;
inline constexpr Key kEsc = 27;
inline constexpr Key kSpace = 32;
inline constexpr Key kCtrlR = 18;  // restores the field's value on entry
inline constexpr Key kCtrlY = 25;  // erases the field
inline constexpr Key kCtrlK = 11;  // erases to the end of the field

inline constexpr Key Extended(int scanCode) { return 256 + scanCode; }
inline constexpr Key kShiftTab = Extended(15);
inline constexpr Key kF1 = Extended(59);
inline constexpr Key kF2 = Extended(60);
inline constexpr Key kHome = Extended(71);
inline constexpr Key kUp = Extended(72);
inline constexpr Key kPageUp = Extended(73);
inline constexpr Key kLeft = Extended(75);
inline constexpr Key kRight = Extended(77);
inline constexpr Key kEnd = Extended(79);
inline constexpr Key kDown = Extended(80);
inline constexpr Key kPageDown = Extended(81);
inline constexpr Key kInsert = Extended(82);
inline constexpr Key kDelete = Extended(83);
// Not a key: the terminal was resized, or the operator pressed Ctrl-L; the
// screen is painted anew (RepaintingKeys) and nothing else happens.
inline constexpr Key kRepaint = Extended(255);

inline constexpr bool IsCharacter(Key key) { return key >= 32 && key <= 255 && key != 127; }

// Where keys come from: the terminal in the program, a script in tests.
class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // True when a key is waiting (does not wait).
  virtual bool KeyReady() = 0;
  // Waits for the next key.
  virtual Key ReadKey() = 0;
};

// Waiting, injectable so tests never sleep.
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  virtual void Sleep(int milliseconds) = 0;
};

// Sleeps for real (std::this_thread::sleep_for).
class RealSleeper : public Sleeper {
 public:
  void Sleep(int milliseconds) override;
};

// Only adds up the time it was asked to wait.
class CountingSleeper : public Sleeper {
 public:
  void Sleep(int milliseconds) override {
    total_ += milliseconds;
    ++calls_;
  }
  long total() const { return total_; }
  int calls() const { return calls_; }

 private:
  long total_ = 0;
  int calls_ = 0;
};

}  // namespace tui
