/*
 * Turns a change set into one line of text per file. SummarizeChanges asks RecordSizeOf whether a
 * path names a record file; an existing one goes through CountRecords, while other files are told
 * in bytes. Creation and removal are settled first, since there is nothing to compare when one
 * side is missing. Nothing is kept between calls, and the result follows the order of the change
 * set.
 */
#include "frame/preview.h"

#include <algorithm>
#include <set>

#include "console/text.h"
#include "gamedb/game_files.h"

namespace frame {

namespace {

constexpr gamedb::GameFile kRecordFiles[] = {
    gamedb::GameFile::kUsers, gamedb::GameFile::kShips, gamedb::GameFile::kMessages, gamedb::GameFile::kPlanets,
    gamedb::GameFile::kCorps, gamedb::GameFile::kPorts, gamedb::GameFile::kSectors,  gamedb::GameFile::kJournal,
};

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Rounds up, so a partial record at the end counts as one: 250 bytes in records of 100 give 3.
// recordSize must not be 0.
std::uint64_t RecordsIn(std::uint64_t size, std::size_t recordSize) { return (size + recordSize - 1) / recordSize; }

std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return console::IntText(static_cast<std::int64_t>(n)) + " " + (n == 1 ? one : many);
}

// Counts the longer side of each region, equal bytes included: 10 bytes replaced by 14 count as
// 14.
std::uint64_t BytesRewritten(const io::FileChange& change) {
  std::uint64_t n = 0;
  for (const io::RegionChange& r : change.regions) n += std::max(r.before.size(), r.after.size());
  return n;
}

}  // namespace

std::size_t RecordSizeOf(const std::string& path) {
  const std::string name = console::UpperText(BaseName(path));
  for (gamedb::GameFile f : kRecordFiles)
    if (name == gamedb::FileName(f)) return gamedb::RecordSize(f);
  // Callers test for this 0 before they divide by the size.
  return 0;
}

RecordCount CountRecords(const io::FileChange& change, std::size_t recordSize) {
  RecordCount count;
  const std::uint64_t before = change.existedBefore ? change.sizeBefore : 0;
  const std::uint64_t after = change.existsAfter ? change.sizeAfter : 0;
  const std::uint64_t kept = std::min(before, after);
  // A set, so that a record touched by several bytes or regions counts once.
  std::set<std::uint64_t> changed;
  for (const io::RegionChange& r : change.regions) {
    const std::size_t common = std::min(r.before.size(), r.after.size());
    // Compares only where both images have a byte and both file sizes reach.
    for (std::size_t i = 0; i < common && r.offset + i < kept; ++i)
      if (r.before[i] != r.after[i]) changed.insert((r.offset + i) / recordSize);
  }
  // A record cut short or grown at the end counts as added or removed, not
  // as changed.
  const std::uint64_t whole = kept / recordSize;
  count.changed = static_cast<std::uint64_t>(
      std::count_if(changed.begin(), changed.end(), [&](std::uint64_t k) { return k < whole; }));
  // With records of 100 bytes, a file going from 300 to 500 bytes has 3 records before and 5
  // after: 2 added, and only records 0 to 2 can count as changed.
  const std::uint64_t recordsBefore = RecordsIn(before, recordSize);
  const std::uint64_t recordsAfter = RecordsIn(after, recordSize);
  if (recordsAfter > recordsBefore) count.added = recordsAfter - recordsBefore;
  if (recordsBefore > recordsAfter) count.removed = recordsBefore - recordsAfter;
  return count;
}

std::vector<FileSummary> SummarizeChanges(const io::ChangeSet& changes) {
  std::vector<FileSummary> out;
  for (const io::FileChange& c : changes) {
    std::string what;
    const std::size_t recordSize = RecordSizeOf(c.path);
    if (!c.existsAfter) {
      // A file that exists neither before nor after gets an empty text, which keeps it out of the
      // result below.
      what = c.existedBefore ? "removed (" + Plural(c.sizeBefore, "byte", "bytes") + ")" : "";
    } else if (!c.existedBefore) {
      what = "created, " + Plural(c.sizeAfter, "byte", "bytes");
      if (recordSize) what += " (" + Plural(RecordsIn(c.sizeAfter, recordSize), "record", "records") + ")";
    } else if (recordSize) {
      const RecordCount n = CountRecords(c, recordSize);
      what = Plural(n.changed, "record", "records") + " changed";
      if (n.added) what += ", " + console::IntText(static_cast<std::int64_t>(n.added)) + " added";
      if (n.removed) what += ", " + console::IntText(static_cast<std::int64_t>(n.removed)) + " removed";
    } else if (c.sizeAfter > c.sizeBefore && c.regions.size() == 1 && c.regions[0].offset == c.sizeBefore) {
      // Growth in a single region that starts at the old end: from 100 to 184 bytes with the
      // region at 100 gives "84 bytes appended". Growth with any other region falls to the wording
      // below.
      what = Plural(c.sizeAfter - c.sizeBefore, "byte", "bytes") + " appended";
    } else {
      what = Plural(BytesRewritten(c), "byte", "bytes") + " rewritten in " +
             Plural(c.regions.size(), "place", "places") + ", size " +
             console::IntText(static_cast<std::int64_t>(c.sizeBefore)) + " \xAF " +
             console::IntText(static_cast<std::int64_t>(c.sizeAfter));
    }
    if (!what.empty()) out.push_back({c.path, what});
  }
  return out;
}

}  // namespace frame
