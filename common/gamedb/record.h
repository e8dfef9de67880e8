// Field tables over fixed-size little-endian records. A record is a byte
// array; each field is a typed descriptor (name, offset, element count) that
// reads and writes its bytes in place. Nothing rebuilds a record from its
// fields, so every byte a program does not set keeps what was read.
//
// Encodings: integers little-endian, composed byte by byte; double is IEEE
// 754; real48 is the 6-byte form (byte 0 exponent e, 0 = zero; bytes 1-5 a
// 39-bit fraction f with the sign in the top bit of byte 5; value
// (1 + f / 2^39) * 2^(e - 129)); string[N] is a length byte and N character
// bytes, of which only the first "length" count.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace gamedb {

enum class FieldKind { kU8, kI16, kU16, kI32, kDouble, kReal48, kString, kRaw };

// What the table-driven code (dumps, checks, the set command) sees.
struct FieldInfo {
  std::string_view name;
  std::uint16_t offset;
  FieldKind kind;
  std::uint16_t count;         // elements of an array, capacity of a string, bytes of a raw block
  std::uint16_t Size() const;  // bytes the field occupies
};

std::uint16_t KindWidth(FieldKind kind);  // bytes of one element (string: 1 + capacity)

// Byte helpers, at any alignment; Le: least significant byte first (the
// double's eight bytes too). A real48 is stored in its own layout, above.
// The integer ones are in line: every field read and written goes through
// them, hundreds of thousands of times a night.
inline std::uint16_t LoadLe16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void StoreLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>((v >> (8 * k)) & 0xFF);
}
double LoadLeDouble(const std::uint8_t* p);
void StoreLeDouble(std::uint8_t* p, double v);
double LoadReal48(const std::uint8_t* p);
// Rounds to the nearest real48; values too small become 0, too large the
// largest real48.
void StoreReal48(std::uint8_t* p, double v);

template <FieldKind K, class T>
struct ScalarField {
  std::string_view name;
  std::uint16_t offset;
  std::uint16_t count = 1;
  constexpr FieldInfo info() const { return {name, offset, K, count}; }
};

using U8Field = ScalarField<FieldKind::kU8, std::uint8_t>;
using I16Field = ScalarField<FieldKind::kI16, std::int16_t>;
using U16Field = ScalarField<FieldKind::kU16, std::uint16_t>;
using I32Field = ScalarField<FieldKind::kI32, std::int32_t>;
using DoubleField = ScalarField<FieldKind::kDouble, double>;
using Real48Field = ScalarField<FieldKind::kReal48, double>;

struct StringField {
  std::string_view name;
  std::uint16_t offset;
  std::uint16_t capacity;
  constexpr FieldInfo info() const { return {name, offset, FieldKind::kString, capacity}; }
};

struct RawField {
  std::string_view name;
  std::uint16_t offset;
  std::uint16_t length;
  constexpr FieldInfo info() const { return {name, offset, FieldKind::kRaw, length}; }
};

template <std::size_t N>
class Record {
 public:
  static constexpr std::size_t kSize = N;
  // True when the fields name only part of the record (the rest is carried
  // through as read); otherwise they cover every byte.
  static constexpr bool kPartialLayout = false;
  std::array<std::uint8_t, N> bytes{};

  std::uint8_t* data() { return bytes.data(); }
  const std::uint8_t* data() const { return bytes.data(); }

  std::uint8_t Get(const U8Field& f, int i = 0) const { return bytes[At(f.offset, 1, i)]; }
  void Set(const U8Field& f, std::uint8_t v) { bytes[At(f.offset, 1, 0)] = v; }
  void Set(const U8Field& f, int i, std::uint8_t v) { bytes[At(f.offset, 1, i)] = v; }

  std::int16_t Get(const I16Field& f, int i = 0) const {
    return static_cast<std::int16_t>(LoadLe16(&bytes[At(f.offset, 2, i)]));
  }
  void Set(const I16Field& f, std::int16_t v) { Set(f, 0, v); }
  void Set(const I16Field& f, int i, std::int16_t v) {
    StoreLe16(&bytes[At(f.offset, 2, i)], static_cast<std::uint16_t>(v));
  }

  std::uint16_t Get(const U16Field& f, int i = 0) const { return LoadLe16(&bytes[At(f.offset, 2, i)]); }
  void Set(const U16Field& f, std::uint16_t v) { Set(f, 0, v); }
  void Set(const U16Field& f, int i, std::uint16_t v) { StoreLe16(&bytes[At(f.offset, 2, i)], v); }

  std::int32_t Get(const I32Field& f, int i = 0) const {
    return static_cast<std::int32_t>(LoadLe32(&bytes[At(f.offset, 4, i)]));
  }
  void Set(const I32Field& f, std::int32_t v) { Set(f, 0, v); }
  void Set(const I32Field& f, int i, std::int32_t v) {
    StoreLe32(&bytes[At(f.offset, 4, i)], static_cast<std::uint32_t>(v));
  }

  double Get(const DoubleField& f) const { return LoadLeDouble(&bytes[At(f.offset, 8, 0)]); }
  void Set(const DoubleField& f, double v) { StoreLeDouble(&bytes[At(f.offset, 8, 0)], v); }

  double Get(const Real48Field& f) const { return LoadReal48(&bytes[At(f.offset, 6, 0)]); }
  void Set(const Real48Field& f, double v) { StoreReal48(&bytes[At(f.offset, 6, 0)], v); }

  // The text: the first "length" characters, the length cut at the capacity.
  std::string Get(const StringField& f) const { return std::string(View(f)); }
  // The same text in place, for comparing and copying without a string of
  // its own; valid while the record is and until the field is set.
  std::string_view View(const StringField& f) const {
    std::size_t len = bytes[f.offset];
    if (len > f.capacity) len = f.capacity;
    return {reinterpret_cast<const char*>(&bytes[f.offset + 1]), len};
  }
  // Writes the length byte and the characters (cut at the capacity); the
  // bytes after the text keep their content.
  void Set(const StringField& f, std::string_view v) {
    std::size_t len = v.size() < f.capacity ? v.size() : f.capacity;
    bytes[f.offset] = static_cast<std::uint8_t>(len);
    if (len > 0) std::memcpy(&bytes[f.offset + 1], v.data(), len);
  }

  std::span<std::uint8_t> Get(const RawField& f) { return {&bytes[f.offset], f.length}; }
  std::span<const std::uint8_t> Get(const RawField& f) const { return {&bytes[f.offset], f.length}; }
  void Fill(const RawField& f, std::uint8_t v) {
    for (std::size_t k = 0; k < f.length; ++k) bytes[f.offset + k] = v;
  }

  // Sets every byte from offset to the end of the record.
  void ZeroFrom(std::size_t offset) {
    for (std::size_t k = offset; k < N; ++k) bytes[k] = 0;
  }

  bool operator==(const Record&) const = default;

 private:
  static constexpr std::size_t At(std::uint16_t offset, std::size_t width, int i) {
    return offset + static_cast<std::size_t>(i) * width;
  }
};

}  // namespace gamedb
