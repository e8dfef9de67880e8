// KALDORNS.DAY: the night it names, read back as written, and when a night
// counts as played: the game day and the computer's date both today's; a
// file of one line (an older version's) on its game day whatever the date.
#include <gtest/gtest.h>

#include "empire/played_day.h"
#include "support/memory_file_io.h"

namespace empire {
namespace {

TEST(PlayedDay, ANightCountsAsPlayedOnItsGameDayAndDate) {
  struct Case {
    const char* file;  // nullptr: no file
    std::int16_t today;
    const char* date;
    bool played;
  };
  const Case cases[] = {
      {"32600\r\n2027-01-03\r\n", 32600, "2027-01-03", true},
      {"32600\r\n2027-01-03\r\n", 32600, "2027-01-04", false},  // the game kept its day; the date moved on
      {"32600\r\n2027-01-03\r\n", 32601, "2027-01-03", false},  // the game's new day, the same date
      {"32600\r\n2027-01-03\r\n", 32599, "2027-01-03", false},  // a game restored to an earlier day
      {"-32768\n2027-01-03\n", -32768, "2027-01-03", true},     // LF only, past the counter's wrap
      {"32600\r\n", 32600, "2027-01-04", true},                 // one line: played on its day, any date
      {"32600\r\n", 32601, "2027-01-03", false},
      {"32600\r\nlast tuesday\r\n", 32600, "2027-01-09", true},  // not a date: as one line
      {"x\r\n2027-01-03\r\n", 32600, "2027-01-03", false},       // no day
      {"", 32600, "2027-01-03", false},
      {nullptr, 32600, "2027-01-03", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file ? c.file : "(none)") + " on " + std::to_string(c.today) + " " + c.date);
    io::MemoryFileIo io;
    if (c.file) io.SetFile(kDayFileName, c.file);
    const LastPlayedDay last = ReadLastPlayedDay(io);
    EXPECT_EQ(last.result, c.file ? io::Result::kOk : io::Result::kFileNotFound);
    EXPECT_EQ(PlayedAlready(last, c.today, c.date), c.played);
  }
}

TEST(PlayedDay, IsWrittenAsTheGameDayAndTheDate) {
  io::MemoryFileIo io;
  ASSERT_EQ(WriteLastPlayedDay(io, -32767, "2027-01-03"), io::Result::kOk);
  const auto& bytes = io.files().at(kDayFileName);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "-32767\r\n2027-01-03\r\n");
  const LastPlayedDay last = ReadLastPlayedDay(io);
  EXPECT_EQ(last.day, std::optional<std::int16_t>(-32767));
  EXPECT_EQ(last.date, std::optional<std::string>("2027-01-03"));
}

}  // namespace
}  // namespace empire
