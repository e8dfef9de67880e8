/*
 * Converts doubles to and from the eight-byte and six-byte forms the records hold, and gives the
 * byte sizes of field kinds. The typed Get and Set of Record reach the load and store pairs with a
 * pointer into the record's bytes. No function here keeps state or checks the room behind that
 * pointer, so the field's offset must leave 8 or 6 bytes.
 */
#include "gamedb/record.h"

#include <bit>
#include <cmath>

namespace gamedb {

std::uint16_t KindWidth(FieldKind kind) {
  switch (kind) {
    case FieldKind::kU8: return 1;
    case FieldKind::kI16:
    case FieldKind::kU16: return 2;
    case FieldKind::kI32: return 4;
    case FieldKind::kDouble: return 8;
    case FieldKind::kReal48: return 6;
    case FieldKind::kString:  // the length byte; the characters count per capacity
    case FieldKind::kRaw: return 1;
  }
  return 1;
}

// A string of capacity 41 takes 42 bytes; an I32 array of 3 takes 4 * 3 = 12.
std::uint16_t FieldInfo::Size() const {
  switch (kind) {
    case FieldKind::kString: return static_cast<std::uint16_t>(1 + count);
    case FieldKind::kRaw: return count;
    default: return static_cast<std::uint16_t>(KindWidth(kind) * count);
  }
}

double LoadLeDouble(const std::uint8_t* p) {
  std::uint64_t bits = 0;
  for (int k = 7; k >= 0; --k) bits = (bits << 8) | p[k];
  return std::bit_cast<double>(bits);
}

void StoreLeDouble(std::uint8_t* p, double v) {
  auto bits = std::bit_cast<std::uint64_t>(v);
  for (int k = 0; k < 8; ++k) p[k] = static_cast<std::uint8_t>((bits >> (8 * k)) & 0xFF);
}

namespace {
constexpr std::uint64_t kReal48FractionOne = std::uint64_t{1} << 39;
}

double LoadReal48(const std::uint8_t* p) {
  const int exponent = p[0];
  if (exponent == 0) return 0.0;
  std::uint64_t fraction = 0;
  // Byte 5 goes in first and ends in bits 32 to 39, which puts the sign at bit 39, just above the
  // fraction.
  for (int k = 5; k >= 1; --k) fraction = (fraction << 8) | p[k];
  const bool negative = (fraction & (std::uint64_t{1} << 39)) != 0;
  fraction &= kReal48FractionOne - 1;
  const double mantissa = 1.0 + static_cast<double>(fraction) / static_cast<double>(kReal48FractionOne);
  // Exponent byte 129 with fraction 0 gives 1.0; 131 with a quarter of 2^39 gives 1.25 * 4 = 5.0.
  const double value = std::ldexp(mantissa, exponent - 129);
  return negative ? -value : value;
}

void StoreReal48(std::uint8_t* p, double v) {
  // Zeroed first, so each early return below leaves a stored 0.
  for (int k = 0; k < 6; ++k) p[k] = 0;
  if (v == 0.0 || std::isnan(v)) return;  // NaN has no real48 form; 0 is the safe value
  const bool negative = std::signbit(v);
  const double magnitude = std::fabs(v);
  int exponent = 0;
  std::uint64_t fraction = 0;
  if (std::isinf(magnitude)) {
    exponent = 256;  // clamped below
  } else {
    int binary = 0;
    const double m = std::frexp(magnitude, &binary);  // magnitude = m * 2^binary, m in [0.5, 1)
    exponent = binary + 128;                          // (2m) * 2^(binary - 1)
    // 2m - 1 in [0, 1): scaled by 2^39 it stays below 2^39 + 1, so llround is safe.
    fraction = static_cast<std::uint64_t>(std::llround((2.0 * m - 1.0) * static_cast<double>(kReal48FractionOne)));
    // Rounding can carry up to 2^39, which is the sign bit; the value is then 1.0 at the next
    // exponent.
    if (fraction == kReal48FractionOne) {
      fraction = 0;
      ++exponent;
    }
  }
  if (exponent < 1) return;  // too small: 0
  if (exponent > 255) {      // too large: the largest real48
    exponent = 255;
    fraction = kReal48FractionOne - 1;
  }
  // Set after the clamp, which replaces the whole fraction and would drop the sign.
  if (negative) fraction |= kReal48FractionOne;
  p[0] = static_cast<std::uint8_t>(exponent);
  for (int k = 1; k <= 5; ++k) p[k] = static_cast<std::uint8_t>((fraction >> (8 * (k - 1))) & 0xFF);
}

}  // namespace gamedb
