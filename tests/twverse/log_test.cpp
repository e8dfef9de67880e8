// twverse log: KALDORNS.LOG split into nights (the runs of one game day), in
// UTF-8, with the log's colours only where asked for, in memory.
#include <gtest/gtest.h>

#include <sstream>

#include "support/memory_file_io.h"
#include "tools/twverse/log_file.h"
#include "tools/twverse/twverse.h"

namespace twverse {
namespace {

// Builds the text of a KALDORNS.LOG in memory, runs the log command on it and checks which nights
// are printed, in which encoding and with which colours. RunText writes one run, ThreeNights joins
// four of them into a log, and Twverse runs a command and returns its exit code and both outputs.
// The same colour constants build the log and the expected output, since colours that are kept
// must come through unchanged.
const std::string kSep = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";
const std::string kBlue = "\x1b[0;1;34;40m", kYellow = "\x1b[0;1;33;40m", kGreen = "\x1b[0;32;40m";

// One run as the programs log it: header, lines, trailer; coloured as with
// ANSIInLog=Y, or plain.
std::string RunText(const std::string& date, const std::string& time, const std::vector<std::string>& lines,
                    bool colour) {
  // Gives the colour sequence or an empty string, so the plain and the coloured log differ in
  // nothing but their colours.
  const auto c = [&](const std::string& seq) { return colour ? seq : std::string(); };
  std::string text = c(kBlue) + kSep + "\r\n" + c(kYellow) + date + c(kGreen) + " - " + c(kYellow) + time + "\r\n" +
                     c(kBlue) + kSep + "\r\n";
  for (const std::string& l : lines) text += c(kGreen) + l + "\r\n";
  return text + c(kBlue) + kSep + c("\x1b[0;37;40m") + "\r\n";
}

// What one twverse command printed.
struct Shown {
  int code;
  std::string out, err;
};

// The files belong to the caller and stay from one command to the next, while the streams are new
// on each call, so out and err hold that command's text alone.
Shown Twverse(io::MemoryFileIo& files, const std::vector<std::string>& args, bool colourTerminal = false) {
  std::ostringstream out, err;
  Environment env{files, out, err, nullptr, colourTerminal};
  const int code = twverse::Run(args, env);
  return {code, out.str(), err.str()};
}

// Four runs on three dates: the two of 04/16/89 must be joined into night 2. The bytes AF and B3
// are CP437 characters that have to come out as UTF-8.
std::string ThreeNights(bool colour) {
  return RunText("04/15/89", "11:00:00 PM", {"\xAF INSTALATION COMPLETE..."}, colour) +
         RunText("04/16/89", "11:45:10 PM", {"\xAF Resetting turns..."}, colour) +
         RunText("04/16/89", "11:45:12 PM", {"\xAF Checking Day... ", "  \xAF Vemar warps to 7 \xB3"}, colour) +
         RunText("04/17/89", "11:45:10 PM", {"\xAF Finished..."}, colour);
}

TEST(TwverseLog, SplitsTheLogIntoNightsOfOneGameDay) {
  io::MemoryFileIo files;
  files.SetFile("w/KALDORNS.LOG", ThreeNights(false));
  const Shown whole = Twverse(files, {"log", "--dir", "w"});
  ASSERT_EQ(whole.code, 0) << whole.err;
  const std::string& all = whole.out;
  // A result of 0 means that the header of night 1 opens the output, with no text before it.
  EXPECT_EQ(all.find("== night 1 of 3: 04/15/89, 1 run\n" + kSep + "\n04/15/89 - 11:00:00 PM\n"), 0u) << all;
  EXPECT_NE(all.find("== night 2 of 3: 04/16/89, 2 runs\n"), std::string::npos) << all;
  EXPECT_NE(all.find("\n  \xC2\xBB Vemar warps to 7 \xE2\x94\x82\n"), std::string::npos) << all;
  EXPECT_EQ(all.find('\r'), std::string::npos);

  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> nights;  // the headers shown, in order
  };
  // Nights are numbered from 1, the oldest. --last counts back from the newest, and a count above
  // the number of nights, such as 9 of 3, shows them all.
  const Case cases[] = {
      {{"log", "--dir=w", "--last", "1"}, {"== night 3 of 3: 04/17/89"}},
      {{"log", "--dir=w", "--last=2"}, {"== night 2 of 3", "== night 3 of 3"}},
      {{"log", "--dir=w", "--last=9"}, {"== night 1 of 3", "== night 2 of 3", "== night 3 of 3"}},
      {{"log", "--dir=w", "--night", "2"}, {"== night 2 of 3: 04/16/89, 2 runs"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const Shown r = Twverse(files, c.args);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string& shown = r.out;
    std::size_t at = 0, count = 0;
    // Counts all the headers printed, so a night that was not asked for fails the test too.
    for (std::size_t k = shown.find("== night "); k != std::string::npos; k = shown.find("== night ", k + 1)) ++count;
    EXPECT_EQ(count, c.nights.size()) << shown;
    for (const std::string& n : c.nights) {
      // Each search goes on from the place of the previous match, so the headers must also come in
      // the given order.
      at = shown.find(n, at);
      EXPECT_NE(at, std::string::npos) << n << "\n" << shown;
    }
  }
}

TEST(TwverseLog, ColoursOnATerminalOrWhenAskedAndPlainOtherwise) {
  io::MemoryFileIo files;
  // The extra line stands after the last trailer and has no header of its own; it is shown with
  // night 3, the night before it.
  files.SetFile("KALDORNS.LOG", ThreeNights(true) + "\x1b[2J\x1b[10;5H\xAF after a cursor move\r\n");
  const Shown plain = Twverse(files, {"log", "--night=3"});
  ASSERT_EQ(plain.code, 0) << plain.err;
  EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << plain.out;
  EXPECT_NE(plain.out.find("\n04/17/89 - 11:45:10 PM\n"), std::string::npos) << plain.out;

  const Shown terminal = Twverse(files, {"log", "--night=3"}, true);
  ASSERT_EQ(terminal.code, 0);
  const std::string& coloured = terminal.out;
  // The colours of the log are kept as they are, and a reset is added before the line break so
  // that the colour ends with the line.
  EXPECT_NE(coloured.find(kYellow + "04/17/89" + kGreen + " - " + kYellow + "11:45:10 PM\x1b[0m\n"), std::string::npos)
      << coloured;
  // Only the colours: a cursor move or a clear in the log does not reach the terminal.
  EXPECT_EQ(coloured.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(coloured.find("\x1b[10;5H"), std::string::npos);
  EXPECT_NE(coloured.find("\xC2\xBB after a cursor move"), std::string::npos);
  // The option wins over the terminal in both directions: never on a terminal, always without one.
  // The spelling --color is accepted as well.
  EXPECT_EQ(Twverse(files, {"log", "--night=3", "--colour=never"}, true).out.find('\x1b'), std::string::npos);
  EXPECT_NE(Twverse(files, {"log", "--night=3", "--color=always"}).out.find('\x1b'), std::string::npos);
}

// Bytes 0-31 and 127 of the output other than its line ends, each ESC that
// does not start a colour sequence counted as one.
int StrayControls(const std::string& out) {
  int stray = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c == '\x1b') {
      std::size_t end = i + 1;
      if (end < out.size() && out[end] == '[') {
        ++end;
        while (end < out.size() && (std::isdigit(static_cast<unsigned char>(out[end])) || out[end] == ';')) ++end;
        if (end < out.size() && out[end] == 'm') {
          i = end;
          continue;
        }
      }
      ++stray;
    } else if ((c < 32 && c != '\n') || c == 127) {
      ++stray;
    }
  }
  return stray;
}

// A log written before names were cleaned may hold a player's escapes: only
// colour sequences reach the terminal; the rest shows as glyphs, in place.
TEST(TwverseLog, OnlyColourSequencesReachTheTerminal) {
  using namespace std::string_literals;
  const std::string hostile = "\x1b]0;owned\a \x1bP1$qm\x1b\\ \x1b_apc\x1b\\ \x1b[6n\x1b[21t\x1b[2J "s +
                              "\0\b\x7f\x9b" "5 \x1b[1;31mred"s;
  io::MemoryFileIo files;
  files.SetFile("KALDORNS.LOG", RunText("04/15/89", "11:00:00 PM", {"Kasul attacks " + hostile}, true));
  for (const bool colour : {false, true}) {
    SCOPED_TRACE(colour);
    const Shown r = Twverse(files, {"log", colour ? "--colour=always" : "--colour=never"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(StrayControls(r.out), 0) << r.out;
    // ESC as its glyph, the bell as its glyph, NUL as a blank, the cent sign as itself.
    EXPECT_NE(r.out.find("Kasul attacks \xE2\x86\x90]0;owned\xE2\x80\xA2 \xE2\x86\x90P1$qm"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\xE2\x86\x90[6n\xE2\x86\x90[21t\xE2\x86\x90[2J  \xE2\x97\x98\xE2\x8C\x82\xC2\xA2" "5 "),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("\x1b[1;31m") != std::string::npos, colour) << r.out;
  }
}

TEST(TwverseLog, ALogCutAtItsHeadAndTheRefusals) {
  io::MemoryFileIo files;
  files.SetFile("w/kaldorns.log", "  \xAF the end of an older run\r\n" + ThreeNights(false));
  const Shown first = Twverse(files, {"log", "--dir", "w", "--night", "1"});
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(first.out, "== night 1 of 4: before the first run header\n  \xC2\xBB the end of an older run\n");

  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {{"log", "--dir", "w", "--night", "5"}, 64, "there is no night 5; w/kaldorns.log holds 4"},
      {{"log", "--dir", "w", "--night", "0"}, 64, "option '--night' wants a whole number from 1 up, not '0'"},
      {{"log", "--dir", "w", "--last", "x"}, 64, "option '--last' wants a whole number from 1 up, not 'x'"},
      {{"log", "--dir", "w", "--colour", "often"}, 64, "auto, always or never"},
      {{"log", "--dir", "nowhere"}, 1, "cannot read nowhere/KALDORNS.LOG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Shown r = Twverse(files, c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // A word it does not take is ignored, with a warning.
  const Shown extra = Twverse(files, {"log", "--dir", "w", "--night", "1", "extra"});
  EXPECT_EQ(extra.code, 0);
  EXPECT_EQ(extra.out, first.out);
  EXPECT_EQ(extra.err, "twverse: warning: ignoring argument 'extra'\n");
}

}  // namespace
}  // namespace twverse

namespace twverse {
namespace {

// The log is read in pieces, never whole: a line end split between two
// pieces (CR at the end of one, LF at the start of the next) is one line
// end, and the nights shown are the same wherever the pieces fall.
TEST(TwverseLog, ALargeLogReadInPiecesShowsTheSameNights) {
  int straddled = 0;
  const std::size_t header = RunText("04/15/89", "11:00:00 PM", {}, false).size() - (kSep.size() + 2);
  for (std::size_t shift = 0; shift < 3; ++shift) {
    // A first line of a length that puts the CR LF of a later line of 68
    // across the first block's end (shift 0), or just after it; then lines
    // past that end.
    const std::size_t end = logfile::kBlockSize;
    std::vector<std::string> lines{std::string((end - 71 - header) % 70 + shift, 'x')};
    for (std::size_t k = 0; k < end / 70 + 20; ++k) lines.push_back(std::string(68, static_cast<char>('a' + k % 26)));
    const std::string log = RunText("04/15/89", "11:00:00 PM", lines, false) +
                            RunText("04/16/89", "11:45:10 PM", {"second night"}, false) +
                            RunText("04/16/89", "11:46:10 PM", {"second run"}, false) + "no line end";
    straddled += log.compare(end - 1, 2, "\r\n") == 0;
    io::MemoryFileIo files;
    files.SetFile("w/KALDORNS.LOG", log);
    const Shown whole = Twverse(files, {"log", "--dir", "w"});
    ASSERT_EQ(whole.code, 0) << whole.err;
    std::string expected = "== night 1 of 2: 04/15/89, 1 run\n" + kSep + "\n04/15/89 - 11:00:00 PM\n" + kSep + "\n";
    for (const std::string& l : lines) expected += l + "\n";
    expected += kSep + "\n";
    const std::string second = "== night 2 of 2: 04/16/89, 2 runs\n" + kSep + "\n04/16/89 - 11:45:10 PM\n" + kSep +
                               "\nsecond night\n" + kSep + "\n" + kSep + "\n04/16/89 - 11:46:10 PM\n" + kSep +
                               "\nsecond run\n" + kSep + "\nno line end\n";
    EXPECT_EQ(whole.out, expected + second) << "shift " << shift;
    EXPECT_EQ(Twverse(files, {"log", "--dir", "w", "--last", "1"}).out, second) << "shift " << shift;
    EXPECT_EQ(Twverse(files, {"log", "--dir", "w", "--night", "1"}).out, expected) << "shift " << shift;
  }
  EXPECT_GT(straddled, 0) << "no case puts a CR LF across the first piece boundary";
}

}  // namespace
}  // namespace twverse

namespace twverse::logfile {
std::ostream& operator<<(std::ostream& os, const Night& n) {
  return os << "[" << n.start << ", " << n.end << ") '" << n.date << "' " << n.runs;
}
}  // namespace twverse::logfile

namespace twverse {
namespace {

// A log with the awkward cases, after `prefix` bytes of an older run's end,
// and its nights.
struct Awkward {
  std::string log;
  std::vector<logfile::Night> nights;
  explicit Awkward(std::size_t prefix) {
    const auto night = [&](const std::string& date, int runs) {
      if (!nights.empty()) nights.back().end = log.size();
      nights.push_back({nights.empty() ? 0 : log.size(), 0, date, runs});
    };
    const auto ends = [](std::string text, const std::string& end) {
      for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += end.size())
        text.replace(at, 2, end);
      return text;
    };
    night("", 0);
    if (prefix > 0) log += std::string(prefix - 1, 'x') + "\n";
    // A line with a '=' of its own; one '=' short of a separator.
    std::string almost = kSep;
    almost[1] = '-';
    log += "  \xAF the end of an older run, fighters=10\r\n" + almost + "\r\n";
    night("04/15/89", 1);
    log += RunText("04/15/89", "11:00:00 PM",
                   {"fighters = 10", std::string(300, '=') + kGreen + "long", "", "\x1b[1;31m=\x1b[2J", kSep}, true);
    // A separator with a colour change inside it; LF line ends, then CR.
    night("04/16/89", 2);
    std::string split = RunText("04/16/89", "11:45:10 PM", {"line ends LF"}, false);
    split.insert(10, kYellow);
    log += ends(split, "\n") + ends(RunText("04/16/89", "11:46:00 PM", {"line ends CR"}, true), "\r");
    // Two headers sharing a separator.
    night("04/17/89", 1);
    log += kSep + "\r\n04/17/89 - 01:00:00 AM\r\n";
    night("04/18/89", 1);
    log += kSep + "\r\n04/18/89 - 01:00:00 AM\r\n" + kSep + "\r\nlines\r\n\r\n\r\r\n";
    // A run cut off after its header, the log without a last line end.
    night("04/19/89", 1);
    log += kSep + "\r\n04/19/89 - 02:00:00 AM\r\n" + kSep;
    nights.back().end = log.size();
  }
};

// Wherever the blocks end (inside a header's lines, between the CR and LF
// of a line end, in a line longer than a block), the nights and the lines
// shown are the same.
TEST(TwverseLog, TheNightsAndLinesDoNotDependOnWhereTheBlocksEnd) {
  for (const std::size_t prefix : {0, 2, 3, 5, 11, 40, 63, 64, 65, 100}) {
    const Awkward awkward(prefix);
    io::MemoryFileIo files;
    files.SetFile("KALDORNS.LOG", awkward.log);
    io::FileHandle handle = io::kNoFile;
    ASSERT_EQ(files.Open("KALDORNS.LOG", io::OpenMode::kReadOnly, handle), io::Result::kOk);
    std::string expected[2];
    for (const std::size_t block : {logfile::kBlockSize, std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                    std::size_t{64}, std::size_t{81}, std::size_t{256}, awkward.log.size()}) {
      SCOPED_TRACE("prefix " + std::to_string(prefix) + ", block " + std::to_string(block));
      std::vector<logfile::Night> nights;
      ASSERT_EQ(logfile::FindNights(files, handle, block, [&](const logfile::Night& n) { nights.push_back(n); }),
                io::Result::kOk);
      EXPECT_EQ(nights, awkward.nights);
      for (const bool colour : {false, true}) {
        std::ostringstream out;
        for (const logfile::Night& n : awkward.nights)
          ASSERT_EQ(logfile::WriteLines(files, handle, block, n.start, n.end, colour, out), io::Result::kOk);
        if (block == logfile::kBlockSize) expected[colour] = out.str();
        EXPECT_EQ(out.str(), expected[colour]);
      }
    }
    // The big block's lines, spot-checked: each line end is one "\n", the
    // escapes other than colours shown as glyphs, colours only when asked.
    EXPECT_EQ(std::count(expected[0].begin(), expected[0].end(), '\n'),
              static_cast<std::ptrdiff_t>(prefix > 0) + 33);
    EXPECT_NE(expected[0].find("\n=\xE2\x86\x90[2J\n" + kSep + "\n" + kSep + "\n"), std::string::npos) << expected[0];
    EXPECT_NE(expected[1].find("\x1b[1;31m=\xE2\x86\x90[2J\x1b[0m\n"), std::string::npos) << expected[1];
    EXPECT_EQ(expected[0].find('\x1b'), std::string::npos);
    EXPECT_NE(expected[0].find("\nlines\n\n\n\n" + kSep + "\n04/19/89 - 02:00:00 AM\n" + kSep + "\n"), std::string::npos);
    EXPECT_TRUE(expected[0].ends_with("04/19/89 - 02:00:00 AM\n" + kSep + "\n"));
  }
}

// The real block: a header whose lines, or a line end in it, cross the
// first block's end; a log whose nights all sit in one block; an empty log.
TEST(TwverseLog, HeadersAcrossTheEndOfABlockAndLogsOfOneBlockOrNone) {
  const std::string second = RunText("04/16/89", "11:45:10 PM", {"second night"}, false);
  const std::string shown = "== night 2 of 2: 04/16/89, 1 run\n" + kSep + "\n04/16/89 - 11:45:10 PM\n" + kSep +
                            "\nsecond night\n" + kSep + "\n";
  // Where the block's end falls in the second night's header: in its first
  // separator, between the CR and LF after it, in the date, after the LF.
  for (const std::size_t into : {1, 40, 80, 81, 90, 103, 104, 120, 184, 185}) {
    SCOPED_TRACE(into);
    std::string log = RunText("04/15/89", "11:00:00 PM", {}, false);
    log += std::string(logfile::kBlockSize - into - log.size() - 2, 'x') + "\r\n";
    ASSERT_EQ(log.size() + into, logfile::kBlockSize);
    io::MemoryFileIo files;
    files.SetFile("KALDORNS.LOG", log + second);
    const Shown last = Twverse(files, {"log", "--last", "1"});
    ASSERT_EQ(last.code, 0) << last.err;
    EXPECT_EQ(last.out, shown);
  }

  struct Case {
    std::string log;
    std::vector<std::string> args;
    int code;
    std::string out;
  };
  const std::string header = kSep + "\n04/15/89 - 11:00:00 PM\n" + kSep + "\n";
  const std::string one = "== night 1 of 1: 04/15/89, 1 run\n" + header;
  const Case cases[] = {
      {"", {"log"}, 0, ""},
      {"", {"log", "--last", "1"}, 0, ""},
      {"", {"log", "--night", "1"}, 64, ""},
      {"\r", {"log"}, 0, "== night 1 of 1: before the first run header\n\n"},
      {"x", {"log", "--last", "1"}, 0, "== night 1 of 1: before the first run header\nx\n"},
      {kSep + "\r\n04/15/89 - 11:00:00 PM\r\n" + kSep, {"log"}, 0, one},
      {kSep + "\r\n04/15/89 - 11:00:00 PM\r\n" + kSep + "\r", {"log"}, 0, one},
      {kSep + "\n04/15/89 - 11:00:00 PM\n" + kSep + "\n", {"log", "--night", "1"}, 0, one},
      {"\n" + kSep + "\n04/15/89 - 11:00:00 PM\n" + kSep + "\n", {"log"}, 0,
       "== night 1 of 2: before the first run header\n\n== night 2 of 2: 04/15/89, 1 run\n" + header},
      {kSep + "\r\n04/15/89 - 11:00:00 PM\r\n", {"log"}, 0,
       "== night 1 of 1: before the first run header\n" + kSep + "\n04/15/89 - 11:00:00 PM\n"},
      {ThreeNights(true), {"log", "--last", "2", "--colour", "never"}, 0,
       "== night 2 of 3: 04/16/89, 2 runs\n" + kSep +
           "\n04/16/89 - 11:45:10 PM\n" + kSep + "\n\xC2\xBB Resetting turns...\n" + kSep + "\n" + kSep +
           "\n04/16/89 - 11:45:12 PM\n" + kSep + "\n\xC2\xBB Checking Day... \n  \xC2\xBB Vemar warps to 7 \xE2\x94\x82\n" +
           kSep + "\n== night 3 of 3: 04/17/89, 1 run\n" + kSep + "\n04/17/89 - 11:45:10 PM\n" + kSep +
           "\n\xC2\xBB Finished...\n" + kSep + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.log));
    io::MemoryFileIo files;
    files.SetFile("KALDORNS.LOG", c.log);
    const Shown r = Twverse(files, c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
  io::MemoryFileIo files;
  files.SetFile("KALDORNS.LOG", "");
  EXPECT_NE(Twverse(files, {"log", "--night", "1"}).err.find("there is no night 1; KALDORNS.LOG holds 0"),
            std::string::npos);
}

// A read that fails, in the pass that finds the nights or in the one that
// shows them: the failure is told and the exit code is 1.
class FailingRead : public io::MemoryFileIo {
 public:
  explicit FailingRead(int failing) : failing_(failing) {}
  io::Result Read(io::FileHandle handle, void* buffer, std::size_t len, std::size_t& got) override {
    if (++reads_ == failing_) return io::Result::kReadError;
    return MemoryFileIo::Read(handle, buffer, len, got);
  }

 private:
  int failing_, reads_ = 0;
};

TEST(TwverseLog, AFailedReadIsTold) {
  std::string log = ThreeNights(false);
  log += std::string(logfile::kBlockSize, 'x');  // two blocks to find the nights
  for (const int failing : {1, 2, 3}) {
    SCOPED_TRACE(failing);
    FailingRead files(failing);
    files.SetFile("KALDORNS.LOG", log);
    const Shown r = Twverse(files, {"log", "--night", "1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot read KALDORNS.LOG (code 100)"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, failing < 3 ? "" : "== night 1 of 3: 04/15/89, 1 run\n");
  }
}

}  // namespace
}  // namespace twverse
