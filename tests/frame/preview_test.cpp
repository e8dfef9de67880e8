// The dry run's file summary: records of the game's record files counted by
// the bytes that really differ, other files told in bytes.
#include <gtest/gtest.h>

#include "frame/preview.h"

namespace {

// One row of the counting table: the change handed to CountRecords and the three counts it must
// give. The name goes into the trace, so a failing row can be told from the others.
struct CountCase {
  const char* name;
  io::FileChange change;
  frame::RecordCount expected;
};

// Builds the change of a file that exists before and after. The sizes are not worked out from the
// regions, so a row must keep them in step: 20 bytes added at offset 50 go with sizes 50 and 70.
io::FileChange Grown(std::uint64_t before, std::uint64_t after, std::vector<io::RegionChange> regions) {
  return {"tw/TWSHIP.DAT", true, before, true, after, std::move(regions), {}};
}

// The region at offset 9 covers bytes 9 to 20, but only bytes 9 and 20 differ, so records 0 and 2
// count and record 1 does not. The rewrite at 45 changes record 4 up to byte 49, and its other ten
// bytes fill new record 5.
TEST(PreviewTest, RecordsAreCountedByTheBytesThatDiffer) {
  // Records of 10 bytes.
  const CountCase cases[] = {
      {"one byte in record 2", Grown(50, 50, {{25, "a", "b"}}), {1, 0, 0}},
      {"a region over three records, the middle one rewritten with its own bytes",
       Grown(50, 50,
             {{9, std::string("a") + std::string(10, 'x') + "c", std::string("b") + std::string(10, 'x') + "d"}}),
       {2, 0, 0}},
      {"two records appended", Grown(50, 70, {{50, "", std::string(20, 'n')}}), {0, 2, 0}},
      {"cut by one record", Grown(50, 40, {}), {0, 0, 1}},
      {"a rewrite past the old end is an addition", Grown(50, 60, {{45, "xxxxx", "yyyyyzzzzzzzzzz"}}), {1, 1, 0}},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    const frame::RecordCount n = frame::CountRecords(c.change, 10);
    EXPECT_EQ(n.changed, c.expected.changed);
    EXPECT_EQ(n.added, c.expected.added);
    EXPECT_EQ(n.removed, c.expected.removed);
  }
}

// The lower-case ship file is still counted in records. In the last case six old bytes give way to
// two new ones, and the six are what is told.
TEST(PreviewTest, FilesAreToldByKind) {
  const io::ChangeSet changes = {
      {"KALDORNS.DAT", false, 0, true, 180, {{0, "", std::string(180, 'd')}}, {}},
      {"KALDORNS.UI", true, 10, true, 36, {{10, "", std::string(26, 'u')}}, {}},
      {"MAXHOPS.DAT", true, 5, false, 0, {}, {}},
      {"tw/twship.dat", true, 0, true, 0, {}, {}},
      {"FEDSPACE.DAT", true, 8, true, 6, {{2, "abcdef", "xy"}}, {}},
  };
  const std::vector<frame::FileSummary> told = frame::SummarizeChanges(changes);
  ASSERT_EQ(told.size(), 5u);
  EXPECT_EQ(told[0].what, "created, 180 bytes");
  EXPECT_EQ(told[1].what, "26 bytes appended");
  EXPECT_EQ(told[2].what, "removed (5 bytes)");
  EXPECT_EQ(told[3].what, "0 records changed");
  EXPECT_EQ(told[4].what, "6 bytes rewritten in 1 place, size 8 \xAF 6");
}

}  // namespace
