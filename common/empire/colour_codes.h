// The host game's tilde colour codes, carried in the texts of messages and
// journal entries. Each code is "~" and one letter: a..h the foregrounds
// black, red, green, yellow, blue, magenta, cyan, white (upper case bright),
// i..p the same backgrounds, and "~8" blinking. The arguments are PC
// text-mode colour numbers (1 blue, 4 red, ...), mapped onto that order.
#pragma once

#include <string>

namespace empire {

// fg below 128: the foreground code (none above 15) and the background code
// (none above 7). fg 128 and above blinks: the code of fg - 128 and "~8",
// with no background code.
std::string TildeColour(int fg, int bg);

// The colour pair the game shows ship class k in; empty for classes
// outside 0..19.
std::string ShipClassColour(int shipClass);

}  // namespace empire
