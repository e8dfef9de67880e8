// The digests of our own files.
//
// Xxh128 (XXH3 with 128-bit results, from the xxHash library) is what the
// journal and the undo files of the current versions keep: a check against
// accidents (a power cut, a file cut short, a player's message appended
// after a stopped night), not against forgery; whoever could forge a
// collision owns the directories and can write the files outright. It is
// many times faster than SHA-256, and the commit hashes every file it
// changes. Its bytes are XXH3-128's canonical form (the high 64 bits first,
// each half big-endian), as xxh128sum prints it.
//
// SHA-256 is what journals of versions 1 to 3 and undo files of versions 1
// to 3 keep, still read, and the frame checksum of every journal (see
// journal.h); the tests use it for their digests of whole directories. On an
// x86-64 processor with the SHA extensions the blocks are hashed with those
// instructions; elsewhere, or when asked, in portable code. Both give the
// same digest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

class Xxh128 {
 public:
  Xxh128();
  ~Xxh128();
  Xxh128(const Xxh128&) = delete;
  Xxh128& operator=(const Xxh128&) = delete;
  void Update(const void* data, std::size_t len);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  // The 16-byte digest of everything given so far.
  std::array<std::uint8_t, 16> Finish() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

std::array<std::uint8_t, 16> Xxh128Of(std::string_view bytes);
// The digest in lower-case hexadecimal (32 characters).
std::string Xxh128Hex(std::string_view bytes);

}  // namespace io
