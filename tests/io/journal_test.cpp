// The journal's bytes as its layout in journal.h gives them, and journals of
// version 3 (SHA-256 digests) and 4 (XXH3-128) rolled back or refused under
// the same rules: a file stopped part way through the commit is taken back;
// one with a byte changed outside the pieces, a piece that holds neither
// image, or a piece whose digest does not match what it holds, is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "empire/own_files.h"
#include "io/digest.h"
#include "io/journal.h"
#include "support/memory_file_io.h"

namespace io {
namespace {

const std::string kPath = "tw/TWSHIP.DAT";
const std::string kJournal = empire::kJournalFileName;

RunFiles Board() {
  RunFiles files;
  files.gameDir = "tw/";
  files.names = {"TWSHIP.DAT"};
  return files;
}

// Four sectors; the night changed bytes in the first and the third.
std::string Before() {
  std::string bytes(4 * kPieceBytes, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 300);
  return bytes;
}
std::string After() {
  std::string bytes = Before();
  bytes.replace(100, 5, "SHIPS");
  bytes.replace(2 * kPieceBytes + 10, 3, "NEW");
  return bytes;
}
const std::vector<std::uint64_t> kSectors = {0, 2 * kPieceBytes};

ChangeSet Night() {
  FileChange f;
  f.path = kPath;
  f.existedBefore = f.existsAfter = true;
  f.sizeBefore = f.sizeAfter = Before().size();
  f.regions = {{100, Before().substr(100, 5), "SHIPS"},
               {2 * kPieceBytes + 10, Before().substr(2 * kPieceBytes + 10, 3), "NEW"}};
  return {f};
}

std::string Digest(std::uint32_t version, std::string_view bytes) {
  if (version >= 4) {
    const auto d = Xxh128Of(bytes);
    return std::string(d.begin(), d.end());
  }
  const auto d = Sha256Of(bytes);
  return std::string(d.begin(), d.end());
}

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The journal of Night() written field by field from the layout; with
// wrongPiece, the first piece's digest has one bit turned.
std::string Documented(std::uint32_t version, const Binding& binding, bool wrongPiece = false) {
  const std::string before = Before(), after = After();
  std::string out = "KALDJRNL";
  PutU32(out, version);
  PutU64(out, binding.working);
  PutU64(out, binding.game);
  PutU32(out, 1);
  out += static_cast<char>(1);  // the game directory
  PutU32(out, 10);
  out += "TWSHIP.DAT";
  out += static_cast<char>(1);
  PutU64(out, before.size());
  out += static_cast<char>(1);
  PutU64(out, after.size());
  PutU32(out, 0xFFFFFFFF);
  out += Digest(version, before.substr(kPieceBytes, kPieceBytes) + before.substr(3 * kPieceBytes));
  PutU32(out, static_cast<std::uint32_t>(kSectors.size()));
  for (const std::uint64_t at : kSectors) {
    PutU64(out, at);
    PutU64(out, kPieceBytes);
    out += before.substr(at, kPieceBytes);
    PutU64(out, kPieceBytes);
    std::string digest = Digest(version, after.substr(at, kPieceBytes));
    if (wrongPiece && at == kSectors[0]) digest[3] ^= 1;
    out += digest;
  }
  out += Digest(3, out);  // the frame checksum: SHA-256 in every version
  return out + "KALDEND.";
}

// The after-image as its holder may give it: in one piece, or only copied
// out (sectors copied apart).
class WholeAfter final : public AfterImage {
 public:
  WholeAfter(std::string bytes, bool inOnePiece) : bytes_(std::move(bytes)), inOnePiece_(inOnePiece) {}
  const char* InOnePiece(std::uint64_t at, std::size_t) const override {
    return inOnePiece_ ? bytes_.data() + at : nullptr;
  }
  void CopyOut(std::uint64_t at, char* out, std::size_t length) const override {
    std::memcpy(out, bytes_.data() + at, length);
  }

 private:
  std::string bytes_;
  bool inOnePiece_;
};

// The same bytes whether the after bytes come from the regions laid over
// the before-image or from an after-image given whole.
TEST(Journal, IsWrittenAsItsLayoutSays) {
  MemoryFileIo disk;
  disk.SetFile(kPath, Before());
  const std::string before = Before();
  const WholeAfter whole(After(), true), copied(After(), false);
  const struct {
    const char* what;
    Images images;
  } cases[] = {
      {"from the regions", {}},
      {"from the after-image in one piece", {{kPath, {before, &whole}}}},
      {"from the after-image copied out", {{kPath, {before, &copied}}}},
  };
  const std::string expected = Documented(4, BindingOf(disk, Board()));
  for (const auto& c : cases) {
    std::string why;
    const std::string bytes = JournalBytes(disk, Night(), Board(), why, c.images);
    ASSERT_FALSE(bytes.empty()) << why;
    std::size_t differ = 0;
    while (differ < bytes.size() && differ < expected.size() && bytes[differ] == expected[differ]) ++differ;
    EXPECT_EQ(bytes.size(), expected.size()) << c.what;
    EXPECT_TRUE(bytes == expected) << c.what << ": first difference at byte " << differ;
  }
}

TEST(Journal, VersionsThreeAndFourRollBackAndRefuseAlike) {
  struct Case {
    const char* what;
    bool firstWritten;    // the commit wrote the first piece
    bool secondWritten;   // and the second
    std::size_t changed;  // a byte changed since (0: none)
    bool wrongPiece;      // the journal's digest of the first piece wrong
    Recovery::Outcome outcome;
    const char* detail;
  } cases[] = {
      {"stopped before any write", false, false, 0, false, Recovery::Outcome::kRolledBack, ""},
      {"stopped between the pieces", true, false, 0, false, Recovery::Outcome::kRolledBack, ""},
      {"stopped after the last write", true, true, 0, false, Recovery::Outcome::kRolledBack, ""},
      {"a byte changed outside the pieces", true, false, kPieceBytes + 7, false, Recovery::Outcome::kRefused,
       "tw/TWSHIP.DAT (outside the run's changes)"},
      {"a byte of the last sector changed", false, false, 4 * kPieceBytes - 1, false, Recovery::Outcome::kRefused,
       "tw/TWSHIP.DAT (outside the run's changes)"},
      {"a piece holding neither image", true, true, 2 * kPieceBytes + 300, false, Recovery::Outcome::kRefused,
       "tw/TWSHIP.DAT at byte 1024"},
      {"a piece's digest that does not match", true, false, 0, true, Recovery::Outcome::kRefused,
       "tw/TWSHIP.DAT at byte 0"},
      {"a wrong digest of a piece not written", false, false, 0, true, Recovery::Outcome::kRolledBack, ""},
  };
  for (const std::uint32_t version : {3u, 4u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", version " + std::to_string(version));
      std::string now = Before();
      if (c.firstWritten) now.replace(0, kPieceBytes, After().substr(0, kPieceBytes));
      if (c.secondWritten) now.replace(2 * kPieceBytes, kPieceBytes, After().substr(2 * kPieceBytes, kPieceBytes));
      if (c.changed) now[c.changed] = static_cast<char>(~now[c.changed]);
      MemoryFileIo disk;
      disk.SetFile(kPath, now);
      disk.SetFile(kJournal, Documented(version, BindingOf(disk, Board()), c.wrongPiece));
      const auto left = disk.files();
      const Recovery r = RecoverJournal(disk, kJournal, Board());
      EXPECT_EQ(r.outcome, c.outcome);
      EXPECT_EQ(r.detail, c.detail);
      if (c.outcome == Recovery::Outcome::kRolledBack) {
        EXPECT_EQ(disk.FileText(kPath), Before());
        EXPECT_FALSE(disk.HasFile(kJournal));
      } else {
        EXPECT_EQ(disk.files(), left) << "nothing written, the journal kept";
      }
    }
  }
}

}  // namespace
}  // namespace io
