/*
 * Finds the shortest course between two sectors over one-way warps and makes the text that shows
 * it. LoadWarpGraph fills the warp table, and a search first rebuilds its reversed index if the
 * table's version or the sector count has changed. The search measures hops backwards from the
 * target, then walks forwards from the start along falling distances. FindCourse leaves the result
 * in course_, courseLength_ and courseText_, and PlotCourse prints from these and judges success
 * by the text. With path calculations switched off, any two sectors count as one hop apart.
 */
#include "nav/navigator.h"

#include <algorithm>
#include <charconv>

#include "console/text.h"
#include "gamedb/records.h"
#include "gamedb/tables.h"

namespace nav {
namespace {

void AppendNumber(std::string& text, int value) {
  // Holds the longest 32-bit number, 11 characters with its sign. to_chars adds no terminating
  // NUL, so the text is appended up to end.
  char digits[12];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;
  text.append(digits, end);
}

}  // namespace

// The work arrays are sized once for kMaxSectors, so a search allocates none of them. Sectors
// count from 1, hence the extra entry, and predecessorStart_ has one more because the range of
// sector s ends at entry s + 1.
Navigator::Navigator(WarpArray& warps, gamedb::GameFiles& files, bool& enablePathCalculations, std::string baseDir)
    : warps_(warps),
      files_(files),
      out_(files.out()),
      io_(files.io()),
      enablePathCalculations_(enablePathCalculations),
      baseDir_(std::move(baseDir)),
      predecessorStart_(kMaxSectors + 2),
      predecessors_(kMaxSectors * kSlots),
      stamp_(kMaxSectors + 1),
      distance_(kMaxSectors + 1),
      queue_(kMaxSectors + 1) {
  // Room for the longest course text: 256 numbers of up to 6 characters.
  courseText_.reserve(kMaxCourse * 7);
}

int Navigator::SectorCount() const {
  // The cap keeps every sector number up to the count a valid index into the arrays.
  return std::min<int>(files_.config().Get(gamedb::GameConfig::sectorCount), kMaxSectors);
}

// A value out of range gives the default, not the nearest limit. 255 hops make 256 sectors, the
// most the course text has room for.
void Navigator::SetMaxHops(int hops) { maxHops_ = hops < 1 || hops > 255 ? kDefaultMaxHops : hops; }

// A course starts with the number of its first sector, the failure text with a letter. Changing
// the wording of MakeCourseText could break this test.
bool Navigator::CourseFound() const { return !courseText_.empty() && courseText_[0] >= '1' && courseText_[0] <= '9'; }

void Navigator::LoadWarpGraph() {
  out_.StatusLine(console::Magenta() + "Interlink established with " + console::LightMagenta() + "KALDORN" +
                      console::Magenta() + " Navigation system...",
                  console::InLog::kNo);
  out_.StatusLine(console::Magenta() + "Sector transit information being downloaded.", console::InLog::kNo);
  out_.StatusLine("", console::InLog::kNo);
  const int count = SectorCount();
  warps_.Clear();
  gamedb::Sector sector;
  files_.ScanRecords(gamedb::GameFile::kSectors, 1, count, sector, [&](std::int32_t s) {
    WarpArray::Slots slots;
    for (int k = 0; k < kSlots; ++k) slots[static_cast<std::size_t>(k)] = sector.Get(gamedb::Sector::warps, k);
    warps_.Set(s, slots);
  });
  out_.StatusLine(console::Magenta() + "Transmission complete, ready for warp calculations.", console::InLog::kNo);
}

void Navigator::RebuildReverseIndex(int count) {
  auto at = [](int s) { return static_cast<std::size_t>(s); };
  // Count the warps into each sector, sum up to the end of each sector's
  // range, then place every source while moving the ends down to the starts.
  std::fill(predecessorStart_.begin(), predecessorStart_.end(), 0);
  // With warps 1 to 2, 1 to 3 and 3 to 2, the counts for sectors 2 and 3 are 2 and 1, and the sums
  // make their ends 2 and 3. Placing moves the starts down to 0 and 2, so sector 2 owns entries 0
  // and 1 (sectors 3 and 1), and sector 3 owns entry 2 (sector 1).
  for (int s = 1; s <= count; ++s)
    for (std::int16_t w : warps_[s])
      if (Usable(w, count)) ++predecessorStart_[at(w)];
  // Runs one past the last sector so that it has an end too. A sector no warp leads to gets an
  // empty range.
  for (int s = 1; s <= kMaxSectors + 1; ++s) predecessorStart_[at(s)] += predecessorStart_[at(s - 1)];
  for (int s = 1; s <= count; ++s)
    for (std::int16_t w : warps_[s])
      if (Usable(w, count)) predecessors_[at(--predecessorStart_[at(w)])] = static_cast<std::int16_t>(s);
  indexVersion_ = warps_.version();
  indexCount_ = count;
}

void Navigator::ClearCourse() {
  course_.fill(0);
  courseLength_ = 0;
}

bool Navigator::SearchCourse(int start, int target) {
  ClearCourse();
  const int count = SectorCount();
  if (!Usable(start, count) || !Usable(target, count)) {
    // A failed search leaves the hop limit as the length, which PlotCourse then shows in its
    // heading.
    courseLength_ = static_cast<std::uint16_t>(maxHops_);
    return false;
  }
  if (indexVersion_ != warps_.version() || indexCount_ != count) RebuildReverseIndex(count);
  // A stamp equal to the generation marks a sector as measured in this search, which saves
  // clearing the arrays each time. When the counter wraps to 0, old stamps could match again, so
  // they are cleared once.
  if (++generation_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    generation_ = 1;
  }

  // Distances to the target, level by level over the reversed warps, until
  // a warp out of the start appears. The start itself is never entered, so
  // with start == target this measures the shortest way back.
  auto at = [](int s) { return static_cast<std::size_t>(s); };
  int head = 0, tail = 0;
  stamp_[at(target)] = generation_;
  distance_[at(target)] = 0;
  queue_[at(tail++)] = static_cast<std::int16_t>(target);
  int length = 0;
  while (head < tail && length == 0) {
    const int y = queue_[at(head++)];
    const int d = distance_[at(y)];
    // The queue yields sectors in order of distance, so once one is too far, all later ones are as
    // well.
    if (d + 1 > maxHops_) break;
    const std::int32_t end = predecessorStart_[at(y) + 1];
    for (std::int32_t i = predecessorStart_[at(y)]; i < end; ++i) {
      const int x = predecessors_[static_cast<std::size_t>(i)];
      if (x == start) {
        length = d + 1;
        break;
      }
      // The stamp lets each sector into the queue only once, so the first distance, the shortest,
      // stands and the queue cannot overflow.
      if (stamp_[at(x)] != generation_) {
        stamp_[at(x)] = generation_;
        distance_[at(x)] = static_cast<std::uint16_t>(d + 1);
        queue_[at(tail++)] = static_cast<std::int16_t>(x);
      }
    }
  }
  if (length == 0) {
    courseLength_ = static_cast<std::uint16_t>(maxHops_);
    return false;
  }

  // Every sector nearer than the start is measured now. Walk from the
  // start, leaving each sector by its lowest slot one hop closer.
  course_[1] = static_cast<std::int16_t>(start);
  int current = start;
  // remaining is the number of hops left from current. For a length of 3, sectors at distance 2
  // and 1 go into course_[2] and course_[3], and the target goes into course_[4] after the loop.
  for (int remaining = length, n = 1; remaining > 1; --remaining) {
    int next = 0;
    // The stamp has to be tested along with the distance, because unstamped sectors still hold
    // distances from earlier searches.
    for (std::int16_t w : warps_[current])
      if (Usable(w, count) && stamp_[at(w)] == generation_ && distance_[at(w)] == remaining - 1 && w != start) {
        next = w;
        break;
      }
    if (next == 0) {  // cannot happen with consistent distances
      ClearCourse();
      courseLength_ = static_cast<std::uint16_t>(maxHops_);
      return false;
    }
    course_[at(++n)] = static_cast<std::int16_t>(next);
    current = next;
  }
  course_[at(length + 1)] = static_cast<std::int16_t>(target);
  courseLength_ = static_cast<std::uint16_t>(length);
  return true;
}

void Navigator::MakeCourseText(int target, bool found) {
  courseText_.clear();
  if (!found) {
    courseText_ += "No path available within ";
    AppendNumber(courseText_, maxHops_);
    courseText_ += " hops.";
    return;
  }
  // The whole course, however long: the lane builder and the movers rely
  // on every sector of it.
  for (int i = 1; i <= courseLength_; ++i) {
    AppendNumber(courseText_, course_[static_cast<std::size_t>(i)]);
    courseText_ += console::kChevron;
  }
  // The loop above stops before the target, so no chevron follows the last number.
  AppendNumber(courseText_, target);
}

void Navigator::FindCourse(int start, int target) {
  if (!enablePathCalculations_) {
    ClearCourse();
    courseLength_ = 1;
    course_[1] = static_cast<std::int16_t>(start);
    course_[2] = static_cast<std::int16_t>(target);
    MakeCourseText(target, true);
  } else {
    // The search runs first, as an argument, and fills the course and length that MakeCourseText
    // reads.
    MakeCourseText(target, SearchCourse(start, target));
  }
  console::Screen& screen = out_.screen();
  screen.MoveTo(1, screen.Row());
}

bool Navigator::PlotCourse(int start, int target, int shipClass) {
  using namespace console;
  if (!enablePathCalculations_) {
    FindCourse(start, target);
    return true;
  }
  const std::string computing = "Computing shortest path...";
  out_.StatusLine(BlinkLightBlue() + computing, console::InLog::kNo);
  FindCourse(start, target);
  Screen& screen = out_.screen();
  // Goes back up a row so that the next line overwrites the message. "Computed." has 9 characters
  // and the old text 26, so 17 blanks cover the rest.
  screen.MoveTo(1, screen.Row() - 1);
  out_.StatusLine(LightBlue() + "Computed." + RepeatChar(static_cast<int>(computing.size()) - 9, ' '),
                  console::InLog::kNo);

  std::string heading = Green() + "The shortest path " + Magenta() + "(" + IntText(courseLength_);
  // A class without a table entry shows no turn count.
  const gamedb::ShipClass* cls = gamedb::FindShipClass(shipClass);
  if (shipClass > 0 && cls != nullptr)
    heading += " hops, " + Magenta() + IntText(std::int64_t{cls->turnsPerWarp} * courseLength_) + " turns) ";
  else
    heading += " hops) ";
  heading += Green() + "from sector " + LightGreen() + IntText(start) + Green() + " to sector " + LightGreen() +
             IntText(target) + Green() + " is" + LightGreen() + ":";
  out_.StatusLine(heading, console::InLog::kNo);

  const bool found = CourseFound();
  out_.StatusLine((found ? Yellow() : BlinkLightRed()) + courseText_);
  out_.StatusLine("", console::InLog::kNo);
  return found;
}

}  // namespace nav
