// SHA-256 against the published test vectors, whole and fed in pieces, with
// the processor's SHA instructions and without; XXH3-128 in the byte order
// our files keep, whole and fed in pieces.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "io/digest.h"

namespace io {
namespace {

TEST(Sha256, PublishedVectors) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sha256Hex(c.input), c.digest) << c.input.size() << " bytes";
    for (const Sha256::Engine engine : {Sha256::Engine::kBest, Sha256::Engine::kPortable}) {
      // The same digest when the bytes come in uneven pieces across block edges.
      Sha256 s(engine);
      for (std::size_t at = 0, step = 1; at < c.input.size(); at += step, step = step % 97 + 1)
        s.Update(c.input.substr(at, step));
      const auto d = s.Finish();
      EXPECT_EQ(HexText(d.data(), d.size()), c.digest);
    }
  }
}

// Every length around the block and padding edges, and runs of many blocks
// at once, hash alike with both engines (on a processor without the SHA
// instructions both are the portable code, and this shows nothing more).
TEST(Sha256, EnginesAgree) {
  std::string bytes;
  std::uint32_t x = 12345;
  for (int i = 0; i < 5000; ++i) {
    x = x * 1103515245u + 12345u;
    bytes += static_cast<char>(x >> 24);
  }
  for (std::size_t len = 0; len <= bytes.size(); len += len < 300 ? 1 : 331) {
    const std::string_view piece(bytes.data(), len);
    Sha256 best(Sha256::Engine::kBest), portable(Sha256::Engine::kPortable);
    best.Update(piece);
    portable.Update(piece);
    ASSERT_EQ(best.Finish(), portable.Finish()) << len << " bytes";
  }
}

// The journal and the undo files keep these digests: they must not change
// with the library. The empty input's is the one xxHash publishes (the high
// half first, as xxh128sum prints it); the others pin the same order.
TEST(Xxh128, DigestsOurFilesKeep) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "99aa06d3014798d86001c324468d497f"},
      {"abc", "06b05ab6733a618578af5f94892f3950"},
      {std::string(1000000, 'a'), "a545df8e384a9579b1fd6fae5285c4eb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Xxh128Hex(c.input), c.digest) << c.input.size() << " bytes";
    Xxh128 x;
    for (std::size_t at = 0, step = 0; at < c.input.size(); at += step, step = step % 1500 + 1)
      x.Update(c.input.substr(at, step));  // steps of 0 bytes too
    const auto d = x.Finish();
    EXPECT_EQ(HexText(d.data(), d.size()), c.digest);
  }
}

// Fed in two parts, split anywhere around the library's internal edges, the
// digest is the one of the whole.
TEST(Xxh128, AnySplitGivesTheSameDigest) {
  std::string bytes;
  std::uint32_t x = 777;
  for (int i = 0; i < 2200; ++i) {
    x = x * 1103515245u + 12345u;
    bytes += static_cast<char>(x >> 24);
  }
  for (const std::size_t len : {0u, 1u, 16u, 17u, 128u, 129u, 240u, 241u, 1024u, 1025u, 2200u}) {
    const std::string_view whole(bytes.data(), len);
    const auto expected = Xxh128Of(whole);
    for (std::size_t cut = 0; cut <= len; cut += 1 + cut / 3) {
      Xxh128 h;
      h.Update(whole.substr(0, cut));
      h.Update(whole.substr(cut));
      ASSERT_EQ(h.Finish(), expected) << len << " bytes cut at " << cut;
    }
  }
}

}  // namespace
}  // namespace io
