// SHA-256, for the journal's after-image hashes and for the digests the
// tests and the undo files keep of what a run wrote.
//
// On an x86-64 processor with the SHA extensions the blocks are hashed with
// those instructions (several times faster: the commit hashes every piece it
// writes); elsewhere, or when asked, in portable code. Both give the same
// digest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace io {

class Sha256 {
 public:
  enum class Engine {
    kBest,      // the processor's SHA instructions where there are any
    kPortable,  // plain C++ (the reference the tests compare against)
  };
  explicit Sha256(Engine engine = Engine::kBest);
  void Update(const void* data, std::size_t len);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The 32-byte digest; the object is spent afterwards.
  std::array<std::uint8_t, 32> Finish();

 private:
  void Blocks(const std::uint8_t* p, std::size_t count);
  std::uint32_t h_[8];
  std::uint8_t buffer_[64];
  std::size_t buffered_ = 0;
  std::uint64_t total_ = 0;
  bool instructions_ = false;
};

// Whether Engine::kBest uses the processor's SHA instructions here.
bool Sha256HasInstructions();

std::array<std::uint8_t, 32> Sha256Of(std::string_view bytes);
// The digest in lower-case hexadecimal (64 characters).
std::string Sha256Hex(std::string_view bytes);
std::string HexText(const std::uint8_t* bytes, std::size_t len);

}  // namespace io
