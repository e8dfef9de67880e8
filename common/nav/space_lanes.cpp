// The major space lanes and their three cache files (formats in
// navigator.h).
#include <algorithm>

#include "console/program_exit.h"
#include "console/text.h"
#include "gamedb/record_ops.h"
#include "gamedb/records.h"
#include "nav/navigator.h"

namespace nav {
namespace {

// The readers of all three cache files go through here, so 0 stands for a line without a usable
// number: the lane reader skips it, the stamp test compares it with the port, and the hop reader
// falls back to 255.
std::int32_t LineValue(std::string_view line) { return console::TextToInt(console::StripSpaces(line)); }

std::string Chevron(std::string_view text) { return console::Green() + console::kChevron + " " + std::string(text); }

}  // namespace

// The slash is added only where baseDir_ lacks one, so "data" and "data/" both lead to
// data/FEDSPACE.DAT.
std::string Navigator::Path(std::string_view name) const {
  if (baseDir_.empty()) return std::string(name);
  return baseDir_ + (baseDir_.back() == '/' ? "" : "/") + std::string(name);
}

// The range test has to come first: the cast turns a negative number into a huge index, and
// bitset::test throws for an index past its end.
bool Navigator::InSpaceLane(int sector) const {
  return sector >= 1 && sector <= kMaxSectors && lanes_.test(static_cast<std::size_t>(sector));
}

std::vector<std::int16_t> Navigator::LaneSectors() const {
  std::vector<std::int16_t> sectors;
  sectors.reserve(static_cast<std::size_t>(laneCount_));
  for (int s = 1; s <= kMaxSectors; ++s)
    if (lanes_.test(static_cast<std::size_t>(s))) sectors.push_back(static_cast<std::int16_t>(s));
  return sectors;
}

bool Navigator::LoadSpaceLanes() {
  // The read itself tells a missing file (built now) from one that is there
  // but cannot be read (reported): an existence test that fails on a file
  // that is there would give the lanes up without a word.
  const std::string path = Path(kFedSpaceFile);
  std::string content;
  io::Result rc = io::ReadWholeFile(io_, path, content);
  if (rc == io::Result::kFileNotFound) {
    out_.StatusLine(Chevron("Finding the major space lanes..."));
    // The result is not tested, because a build that misses some courses still writes the lanes it
    // did find, and the second read takes those. A build that cannot write its files does not
    // return here; it throws ProgramExit.
    BuildSpaceLanes();
    rc = io::ReadWholeFile(io_, path, content);
  }
  if (io::Failed(rc)) {
    files_.ReportIoError(rc, "opening " + std::string(kFedSpaceFile));
    return false;
  }
  // The old set is dropped only once the text has been read, so a failed read leaves the lanes as
  // they were.
  lanes_.reset();
  laneCount_ = 0;
  // The parser returns each sector once, which is why counting the loop's rounds gives the number
  // of bits set.
  for (std::int16_t s : ParseSpaceLanes(content)) {
    lanes_.set(static_cast<std::size_t>(s));
    ++laneCount_;
  }
  return true;
}

std::vector<std::int16_t> ParseSpaceLanes(std::string_view text) {
  // Every line is kept, however many; lines that are no sector are skipped.
  std::bitset<kMaxSectors + 1> seen;
  for (const std::string& line : io::SplitLines(std::string(text))) {
    const std::int32_t value = LineValue(line);
    if (value < 1 || value > kMaxSectors) continue;
    seen.set(static_cast<std::size_t>(value));
  }
  std::vector<std::int16_t> sectors;
  for (int s = 1; s <= kMaxSectors; ++s)
    if (seen.test(static_cast<std::size_t>(s))) sectors.push_back(static_cast<std::int16_t>(s));
  return sectors;
}

bool Navigator::CheckPortStamp() {
  std::string content;
  if (io::Result rc = io::ReadWholeFile(io_, Path(kPortStampFile), content); io::Failed(rc)) {
    files_.ReportIoError(rc, "opening " + std::string(kPortStampFile));
    return BuildSpaceLanes();
  }
  // The build runs only when the stamp differs, so a matching stamp costs one small read and
  // leaves the lane set untouched.
  return PortStampMatches(content) || BuildSpaceLanes();
}

// The lines are compared by position with special ports 0, 1 and 2. A missing line counts as 0 and
// so differs from any real sector number; lines after the third are ignored.
bool Navigator::PortStampMatches(const std::string& content) const {
  const std::vector<std::string> lines = io::SplitLines(content);
  bool matches = true;
  for (int k = 0; k < 3; ++k) {
    const std::int32_t value = k < static_cast<int>(lines.size()) ? LineValue(lines[static_cast<std::size_t>(k)]) : 0;
    if (value != files_.config().Get(gamedb::GameConfig::specialPortSectors, k)) matches = false;
  }
  return matches;
}

// A FEDSPACE.DAT that exists but cannot be read is no reason to build here, since LoadSpaceLanes
// only reports that case. Keep these tests in step with LoadSpaceLanes and CheckPortStamp.
bool Navigator::LanesNeedBuilding() {
  std::string content;
  if (io::ReadWholeFile(io_, Path(kFedSpaceFile), content) == io::Result::kFileNotFound) return true;
  return io::Failed(io::ReadWholeFile(io_, Path(kPortStampFile), content)) || !PortStampMatches(content);
}

// A missing, unreadable or empty file leaves the value at 0 and so ends as 255, just as 300 does;
// " 45" gives 45.
int Navigator::ReadMaxHopsFile() {
  std::string content;
  std::int32_t value = 0;
  if (!io::Failed(io::ReadWholeFile(io_, Path(kMaxHopsFile), content))) {
    const std::vector<std::string> lines = io::SplitLines(content);
    if (!lines.empty()) value = LineValue(lines.front());
  }
  // The course arrays hold at most 255 hops; a larger value means "as far
  // as they go", as at the prompt.
  return value < 1 || value > 255 ? kDefaultMaxHops : value;
}

int Navigator::AskMaxHops() {
  using namespace console;
  auto line = [this](const std::string& text) { out_.StatusLine(text, console::InLog::kNo); };
  line("");
  line(Green() + "Enter the value you used for the " + LightGreen() + "Maximum Course Length" + Green() +
       " when you generated");
  line(Green() + "the universe with " + LightGreen() + "BIGBANG.EXE" + Green() + ".  The default used by " +
       LightGreen() + "BIGBANG.EXE" + Green() + " is " + LightGreen() + "45" + Green() + " hops.");
  line(Green() + "If you do not remember, just enter " + LightGreen() + "255" + Green() +
       " and it will be calcuated with " + LightGreen() + "255");
  line(Green() + "as the maximum course length.");
  line("");
  line(Yellow() + "NOTE:");
  line(Green() + "Setting this value larger than " + LightGreen() + "45 " + Green() + "will " + LightRed() +
       "*EXPONENTIALLY* " + Green() + "increase warp ");
  line("calculation time...");
  line("");

  Screen& screen = out_.screen();
  // Row 17 counts from the window's top: with the top at 1 this is screen row 17, with the top at
  // 3 it is row 19.
  screen.MoveTo(1, windowTop_ + 16);
  out_.DirectWrite("Maximum Course Length (ENTER = 255): ", 2);
  screen.SetAttribute(10);
  std::string answer;
  // The end of input counts as ENTER, so an unattended run never waits.
  if (!out_.ReadLine(answer)) return kDefaultMaxHops;
  const std::int32_t value = TextToInt(Trim(answer));
  return value < 1 || value > 255 ? kDefaultMaxHops : value;
}

void Navigator::WriteCacheFile(std::string_view name, const std::string& content) {
  // Written whole beside the old one and renamed into place, so a failure
  // never leaves half a file; any failure counts as one to create it.
  if (io::Result rc = io::WriteFileAtomic(io_, Path(name), content); io::Failed(rc)) {
    // The report comes before the throw, which also skips the rest of BuildSpaceLanes, so no later
    // cache file is written after a failed one.
    files_.ReportIoError(rc, "creating " + std::string(name));
    out_.FatalLine(console::Red() + "Unable to continue...", console::InLog::kNo);
    throw console::ProgramExit{console::kExitShortage};
  }
}

bool Navigator::BuildSpaceLanes() {
  using namespace console;
  bool result = true;
  // MaxHops limits the search, so it must be settled before the first course is plotted. An
  // existing file answers for the operator; the prompt appears only without one.
  maxHops_ = io_.Exists(Path(kMaxHopsFile)) ? ReadMaxHopsFile() : AskMaxHops();
  LoadWarpGraph();

  lanes_.reset();
  // This must precede the plotting: without path calculations PlotCourse reports success without a
  // course. The member is a reference, so the caller's own setting changes too.
  enablePathCalculations_ = true;
  // The list starts as all zeros, and 0 means "no sector" in every step below. Unused places,
  // duplicates and FedSpace sectors therefore need no removal, only a 0.
  std::array<std::int16_t, kLaneListSize> list{};
  std::size_t next = 0;
  const int a = files_.config().Get(gamedb::GameConfig::specialPortSectors, 0);
  const int b = files_.config().Get(gamedb::GameConfig::specialPortSectors, 1);
  const int c = files_.config().Get(gamedb::GameConfig::specialPortSectors, 2);
  // Both directions are plotted because warps are directed, so the way back may run through other
  // sectors.
  const std::array<std::array<int, 2>, 8> courses{{{1, a}, {a, 1}, {a, b}, {b, a}, {a, c}, {c, a}, {b, c}, {c, b}}};
  for (const auto& [from, to] : courses) {
    // A missing course makes the result false but adds nothing to the list; the remaining courses
    // are still plotted and the files still written.
    if (!PlotCourse(from, to, 0)) {
      result = false;
      continue;
    }
    // Eight courses of at most 256 sectors fill the list exactly.
    for (int i = 1; i <= CourseLength() + 1; ++i) list[next++] = Course()[static_cast<std::size_t>(i)];
  }

  out_.StatusLine(Chevron("Removing Duplicate Sectors..."), console::InLog::kNo);
  std::bitset<kMaxSectors + 1> seen;
  for (std::int16_t& s : list) {
    if (s < 1 || s > kMaxSectors) continue;  // courses hold sectors only
    if (seen.test(static_cast<std::size_t>(s)))
      s = 0;
    else
      seen.set(static_cast<std::size_t>(s));
  }
  out_.StatusLine(Chevron("Removing FedSpace Sectors..."), console::InLog::kNo);
  for (std::int16_t& s : list)
    if (gamedb::IsFedSpace(files_.config(), s)) s = 0;
  out_.StatusLine(Chevron("Sorting Space Lanes..."), console::InLog::kNo);
  // The zeros gather at the front: 523, 0, 17, 0 becomes 0, 0, 17, 523, and the writing loop skips
  // them.
  std::sort(list.begin(), list.end(), [](std::int16_t x, std::int16_t y) {
    return static_cast<std::uint16_t>(x) < static_cast<std::uint16_t>(y);
  });

  out_.StatusLine(
      Chevron("Writing Spacelanes Data File (") + LightGreen() + std::string(kFedSpaceFile) + Green() + ")...",
      console::InLog::kNo);
  std::string lanes;
  laneCount_ = 0;
  for (std::int16_t s : list) {
    if (s == 0) continue;
    lanes += IntText(s) + "\r\n";
    // The rest of this run works with the lanes just found.
    if (s >= 1 && s <= kMaxSectors) {
      lanes_.set(static_cast<std::size_t>(s));
      ++laneCount_;
    }
  }
  // The lanes go out before the stamp. If the run ends between the two, new ports still differ
  // from the old stamp, and the next check builds again.
  WriteCacheFile(kFedSpaceFile, lanes);

  out_.StatusLine(Chevron("Writing Port Data File (") + LightGreen() + std::string(kPortStampFile) + Green() + ")...",
                  console::InLog::kNo);
  WriteCacheFile(kPortStampFile, IntText(a, 4) + "\r\n" + IntText(b, 4) + "\r\n" + IntText(c, 4) + "\r\n");

  // An existing file is left as it is; a new one keeps the operator's answer, so the next build
  // does not ask again.
  if (!io_.Exists(Path(kMaxHopsFile))) {
    out_.StatusLine(Chevron("Writing Hops Data File (") + LightGreen() + std::string(kMaxHopsFile) + Green() + ")...",
                    console::InLog::kNo);
    WriteCacheFile(kMaxHopsFile, IntText(maxHops_, 3) + "\r\n");
  }
  return result;
}

}  // namespace nav
