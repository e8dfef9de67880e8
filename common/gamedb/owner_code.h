// Owner codes: the signed 16-bit word by which the game's records say who
// owns an item. Above 0 a user number, 0 nobody, and a corporation n as
// -10 - n (-11 for corporation 1). Computed here and nowhere else.
#pragma once

#include <cstdint>

namespace gamedb {

// The code of corporation n, in the field's 16 bits (as the game stores it,
// also for an n no corporation has).
constexpr std::int16_t CorpOwnerCode(std::int32_t corp) { return static_cast<std::int16_t>(-10 - corp); }

// The corporation an owner code names; 0 for a code that names none (-10 and
// above).
constexpr std::int32_t CorpOfOwnerCode(std::int16_t code) { return code < -10 ? -10 - code : 0; }

}  // namespace gamedb
