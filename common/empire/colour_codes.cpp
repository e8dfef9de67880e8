/*
 * Turns PC colour numbers into tilde codes by table lookup. ShipClassColour picks a colour pair
 * and passes it to TildeColour, which writes the foreground code before the background. Numbers
 * outside the tables yield no code instead of an error.
 */
#include "empire/colour_codes.h"

#include <array>

namespace empire {
namespace {

// PC colour number -> the letter of the same colour in the game's order.
constexpr std::array<char, 16> kForeground{'a', 'e', 'c', 'g', 'b', 'f', 'd', 'h',
                                           'A', 'E', 'C', 'G', 'B', 'F', 'D', 'H'};
constexpr std::array<char, 8> kBackground{'i', 'm', 'k', 'o', 'j', 'n', 'l', 'p'};

struct Pair {
  int fg, bg;
};
// Indexed by ship class. A foreground of 128 or more blinks: class 0 has 137 - 128 = 9 and becomes
// "~E~8", while class 9 with {11, 1} becomes "~G~m".
constexpr std::array<Pair, 20> kShipClassColours{{
    {137, 0}, {2, 0},  {5, 0}, {6, 0},  {14, 0}, {4, 0}, {3, 0}, {9, 0},  {10, 0}, {11, 1},
    {13, 0},  {11, 0}, {1, 7}, {12, 0}, {14, 1}, {4, 7}, {0, 4}, {12, 0}, {12, 0}, {12, 0},
}};

std::string ForegroundCode(int fg) {
  if (fg < 0 || fg > 15) return {};
  return {'~', kForeground[static_cast<std::size_t>(fg)]};
}

}  // namespace

std::string TildeColour(int fg, int bg) {
  if (fg >= 128) return ForegroundCode(fg - 128) + "~8";
  std::string code = ForegroundCode(fg);
  if (bg >= 0 && bg <= 7) code += std::string{'~', kBackground[static_cast<std::size_t>(bg)]};
  return code;
}

std::string ShipClassColour(int shipClass) {
  if (shipClass < 0 || shipClass >= static_cast<int>(kShipClassColours.size())) return {};
  const Pair& p = kShipClassColours[static_cast<std::size_t>(shipClass)];
  return TildeColour(p.fg, p.bg);
}

}  // namespace empire
