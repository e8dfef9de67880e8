/*
 * Turns bytes into SHA-256 and XXH3 128-bit digests, fed in pieces or in one call, and writes
 * digests as lowercase hex. On the SHA-256 side, Update hands whole 64-byte blocks to Blocks and
 * buffers the remainder, and Finish pushes the padding through that same path. Blocks runs either
 * the processor's SHA instructions or portable code, as settled when the object is made, and both
 * work on the same eight state words. The XXH3 side wraps the xxHash library's streaming state and
 * fixes the byte order of its result.
 */
#include "io/digest.h"

#include <cstring>
#include <new>

#include <xxhash.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define KALDORNS_SHA_INSTRUCTIONS 1
#endif

namespace io {

namespace {

constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

std::uint32_t Rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Folds one 64-byte block into state in place. The words are assembled byte by byte, most
// significant first, so neither the alignment of p nor the machine's byte order matters.
void PortableBlock(std::uint32_t* state, const std::uint8_t* p) {
  std::uint32_t w[64];
  for (int i = 0; i < 16; ++i)
    w[i] = static_cast<std::uint32_t>(p[4 * i]) << 24 | static_cast<std::uint32_t>(p[4 * i + 1]) << 16 |
           static_cast<std::uint32_t>(p[4 * i + 2]) << 8 | static_cast<std::uint32_t>(p[4 * i + 3]);
  for (int i = 16; i < 64; ++i) {
    const std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5], g = state[6],
                h = state[7];
  for (int i = 0; i < 64; ++i) {
    const std::uint32_t s1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
    const std::uint32_t ch = (e & f) ^ (~e & g);
    const std::uint32_t t1 = h + s1 + ch + kRound[i] + w[i];
    const std::uint32_t s0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
    const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
    const std::uint32_t t2 = s0 + maj;
    h = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  // The working variables are added to the old state, not stored over it, which chains each block
  // to those before it.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
  state[4] += e;
  state[5] += f;
  state[6] += g;
  state[7] += h;
}

#ifdef KALDORNS_SHA_INSTRUCTIONS

// SHA extensions (leaf 7, EBX bit 29) with the SSSE3 and SSE4.1 shuffles and
// blends the state needs (leaf 1, ECX bits 9 and 19).
bool DetectInstructions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
  // Taken before the second query, which overwrites c.
  const bool sse = (c & (1u << 9)) != 0 && (c & (1u << 19)) != 0;
  if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
  return sse && (b & (1u << 29)) != 0;
}

// The state is kept as the instructions want it: ABEF and CDGH. Each group
// of four rounds takes four message words; from the fifth group on they are
// made from the four groups before (the message schedule, four words at a
// time).
__attribute__((target("sha,sse4.1,ssse3"))) void InstructionBlocks(std::uint32_t* h, const std::uint8_t* p,
                                                                   std::size_t count) {
  // Reverses the bytes within each 32-bit lane (bytes 0 1 2 3 become 3 2 1 0), as the message
  // words are big-endian.
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (; count > 0; --count, p += 64) {
    const __m128i abefBefore = abef, cdghBefore = cdgh;
    __m128i w[4];
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group) {
      __m128i words;
      if (group < 4) {
        words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * group)), byteSwap);
      } else {
        // w is a ring of the last four groups. In group 5, which makes words 20..23, w[1] still
        // holds words 4..7, w[2] holds 8..11, w[3] holds 12..15 and w[0] already holds 16..19.
        const __m128i& w16 = w[group % 4];  // words t-16..t-13
        const __m128i& w12 = w[(group + 1) % 4];
        const __m128i& w8 = w[(group + 2) % 4];
        const __m128i& w4 = w[(group + 3) % 4];
        words = _mm_sha256msg1_epu32(w16, w12);
        // Adds words t-7..t-4, which straddle two groups: for t = 20, words 13..15 from w8 and
        // word 16 from w4.
        words = _mm_add_epi32(words, _mm_alignr_epi8(w4, w8, 4));
        words = _mm_sha256msg2_epu32(words, w4);
      }
      w[group % 4] = words;
      __m128i message = _mm_add_epi32(words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kRound + 4 * group)));
      // Each instruction does two rounds with the two low message words. After two rounds the old
      // ABEF is the new CDGH, so the variables swap roles instead of being moved, and after the
      // second pair each is back in its own role. The shuffle between them brings the two high
      // words down.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
      message = _mm_shuffle_epi32(message, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, message);
    }
    abef = _mm_add_epi32(abef, abefBefore);
    cdgh = _mm_add_epi32(cdgh, cdghBefore);
  }
  // Undoes the opening shuffles, so h is again in a..h order as PortableBlock and Finish expect.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), hgfe);
}

#endif

}  // namespace

bool Sha256HasInstructions() {
#ifdef KALDORNS_SHA_INSTRUCTIONS
  // The processor is queried once, on the first call; later calls reuse the answer.
  static const bool has = DetectInstructions();
  return has;
#else
  return false;
#endif
}

Sha256::Sha256(Engine engine)
    : h_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19},
      buffer_{},
      instructions_(engine == Engine::kBest && Sha256HasInstructions()) {}

void Sha256::Blocks(const std::uint8_t* p, std::size_t count) {
#ifdef KALDORNS_SHA_INSTRUCTIONS
  if (instructions_) {
    InstructionBlocks(h_, p, count);
    return;
  }
#endif
  for (; count > 0; --count, p += 64) PortableBlock(h_, p);
}

// Between calls buffered_ stays within 0..63. For example, 100 bytes into an empty object hash one
// block straight from the input and buffer 36; 30 more fill the buffer with 28, hash it and leave
// 2.
void Sha256::Update(const void* data, std::size_t len) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  total_ += len;
  if (buffered_ > 0) {
    const std::size_t take = len < 64 - buffered_ ? len : 64 - buffered_;
    std::memcpy(buffer_ + buffered_, p, take);
    buffered_ += take;
    p += take;
    len -= take;
    // The input ran out before the block was full, so the buffer must wait for more.
    if (buffered_ < 64) return;
    Blocks(buffer_, 1);
    buffered_ = 0;
  }
  if (len >= 64) {
    Blocks(p, len / 64);
    p += len / 64 * 64;
    len %= 64;
  }
  if (len > 0) {
    std::memcpy(buffer_, p, len);
    buffered_ = len;
  }
}

// Padding goes through Update and changes the state without resetting it, so an object serves one
// message and Finish is called once.
std::array<std::uint8_t, 32> Sha256::Finish() {
  // Read first, because the Update below adds the padding to total_.
  const std::uint64_t bits = total_ * 8;
  std::uint8_t tail[72] = {0x80};
  // The padding ends 8 bytes short of a block boundary, leaving room for the length. With 3 bytes
  // buffered pad is 53 and 61 bytes are added, making 64; with 60 buffered pad is 60, spilling
  // into a second block. The longest case, 56 buffered, needs 64 + 8 = 72 bytes, the size of tail.
  const std::size_t pad = (buffered_ < 56 ? 56 : 120) - buffered_;
  for (int i = 0; i < 8; ++i) tail[pad + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  Update(tail, pad + 8);
  std::array<std::uint8_t, 32> out{};
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 4; ++k)
      out[static_cast<std::size_t>(4 * i + k)] = static_cast<std::uint8_t>(h_[i] >> (24 - 8 * k));
  return out;
}

std::array<std::uint8_t, 32> Sha256Of(std::string_view bytes) {
  Sha256 s;
  s.Update(bytes);
  return s.Finish();
}

std::string HexText(const std::uint8_t* bytes, std::size_t len) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(len * 2);
  for (std::size_t i = 0; i < len; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

std::string Sha256Hex(std::string_view bytes) {
  const auto d = Sha256Of(bytes);
  return HexText(d.data(), d.size());
}

struct Xxh128::State {
  State() : xxh(XXH3_createState()) {
    // The destructor does not run when the constructor throws, and there is nothing to free here.
    if (!xxh) throw std::bad_alloc();
    XXH3_128bits_reset(xxh);
  }
  ~State() { XXH3_freeState(xxh); }
  XXH3_state_t* xxh;
};

Xxh128::Xxh128() : state_(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State to delete it.
Xxh128::~Xxh128() = default;

void Xxh128::Update(const void* data, std::size_t len) {
  if (len > 0) XXH3_128bits_update(state_->xxh, data, len);
}

namespace {

// The canonical form is big-endian, so the bytes are the same on every machine.
std::array<std::uint8_t, 16> Canonical(XXH128_hash_t hash) {
  XXH128_canonical_t canonical;
  XXH128_canonicalFromHash(&canonical, hash);
  std::array<std::uint8_t, 16> out{};
  static_assert(sizeof canonical.digest == 16);
  std::memcpy(out.data(), canonical.digest, out.size());
  return out;
}

}  // namespace

// Taking the digest leaves the streaming state as it was, so unlike with Sha256, more data may
// follow.
std::array<std::uint8_t, 16> Xxh128::Finish() const { return Canonical(XXH3_128bits_digest(state_->xxh)); }

std::array<std::uint8_t, 16> Xxh128Of(std::string_view bytes) {
  return Canonical(XXH3_128bits(bytes.data(), bytes.size()));
}

std::string Xxh128Hex(std::string_view bytes) {
  const auto d = Xxh128Of(bytes);
  return HexText(d.data(), d.size());
}

}  // namespace io
