// Courses through the warp graph and the cached major space lanes.
//
// A course is the shortest chain of warps from a start sector to a target,
// at most MaxHops hops long. Of several shortest courses the result is the
// one that, at each sector along the way, leaves by the lowest-numbered warp
// slot that still leads to a shortest course. (That is the course the
// game's exhaustive depth-first search ends with: it tries slots 6 down to
// 1 and keeps the last shortest course it meets. The tests keep that search
// as the oracle.) Here it is found in time linear in sectors plus warps: a
// breadth-first search over the reversed warps gives every sector's
// distance to the target, then a walk from the start takes, at each step,
// the lowest slot whose sector is one hop closer. A start equal to the
// target asks for the shortest round trip back to it.
//
// Warp slots holding a number outside 1..sector count are empty slots, and
// a start or target outside that range has no course.
//
// The space lanes are the sectors on the eight courses between sector 1
// and the three special-port sectors A, B and C (1-A, A-1, A-B, B-A, A-C,
// C-A, B-C, C-B), without FedSpace. They are kept in three DOS text files
// in the working directory, every line ended by CR LF:
//   FEDSPACE.DAT  one lane sector per line, ascending, no blanks   "523"
//   0&9PORTS.DAT  A, B and C, right-aligned in 4 characters        " 523"
//   MAXHOPS.DAT   MaxHops, right-aligned in 3 characters           " 45"
// Readers remove blanks and read each line as a number; an empty or
// invalid line is 0.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "gamedb/game_files.h"
#include "nav/warp_array.h"

namespace nav {

inline constexpr int kMaxCourse = 256;  // sectors of a course, start and target included
inline constexpr int kDefaultMaxHops = 255;
inline constexpr int kLaneListSize = 2048;  // eight courses of at most 256 sectors

inline constexpr std::string_view kFedSpaceFile = "FEDSPACE.DAT";
inline constexpr std::string_view kPortStampFile = "0&9PORTS.DAT";
inline constexpr std::string_view kMaxHopsFile = "MAXHOPS.DAT";

// Course[1] is the start, Course[CourseLength + 1] the target; entry 0 and
// the entries after the target are 0.
using CourseArray = std::array<std::int16_t, kMaxCourse + 1>;

// The lane sectors of FEDSPACE.DAT's text, ascending, each once; lines
// that name no sector of 1..kMaxSectors are skipped.
std::vector<std::int16_t> ParseSpaceLanes(std::string_view text);

class Navigator {
 public:
  // enablePathCalculations is the setting EnablePathCalculations; the lane
  // builder switches it on for the rest of the run. The cache files live
  // in baseDir ("" = the working directory).
  Navigator(WarpArray& warps, gamedb::GameFiles& files, bool& enablePathCalculations, std::string baseDir = "");
  Navigator(const Navigator&) = delete;
  Navigator& operator=(const Navigator&) = delete;

  // --- the warp graph and courses ------------------------------------------

  // Fills the warp array from sectors 1..sector count of the open sector
  // file (a universe above 5000 sectors is read up to sector 5000).
  void LoadWarpGraph();
  // The course result without output; the cursor ends in column 1.
  void FindCourse(int start, int target);
  // FindCourse with the screen and log reports. True when a course was
  // found (always, without path calculations).
  bool PlotCourse(int start, int target, int shipClass);
  // The search itself: sets the course result, true when a course exists
  // within MaxHops. CourseText is left to FindCourse.
  bool SearchCourse(int start, int target);

  std::uint16_t CourseLength() const { return courseLength_; }
  const CourseArray& Course() const { return course_; }
  const std::string& CourseText() const { return courseText_; }
  // What the callers test: the course text starts with a digit 1-9.
  bool CourseFound() const;

  int MaxHops() const { return maxHops_; }
  void SetMaxHops(int hops);  // kept within 1..255
  // Sectors the searches cover: the universe's count, at most 5000.
  int SectorCount() const;

  // --- the space lanes -------------------------------------------------------

  // Builds the lanes when FEDSPACE.DAT is missing, then loads the lane set
  // from it. False, after the report of the failure, when it cannot be read
  // (or is still missing).
  bool LoadSpaceLanes();
  // Rebuilds when 0&9PORTS.DAT is missing or names other special ports.
  // True when the stamp matched or the rebuild found all eight courses.
  bool CheckPortStamp();
  // Whether LoadSpaceLanes and CheckPortStamp would build the lanes:
  // FEDSPACE.DAT missing, or 0&9PORTS.DAT unreadable or naming other
  // special ports. Reads only.
  bool LanesNeedBuilding();
  // Reads or asks MaxHops, loads the warp graph, plots the eight courses,
  // writes the files and makes the new lanes the lane set of this run.
  // True when every course was found. A file that cannot be created ends
  // the program with console::kExitShortage (99).
  bool BuildSpaceLanes();
  bool InSpaceLane(int sector) const;
  // The lane sectors in ascending order, and their number.
  std::vector<std::int16_t> LaneSectors() const;
  int LaneCount() const { return laneCount_; }

  // The MaxHops prompt goes to row 17 of the scrolling window; programs
  // that narrow the window say where its top row is.
  void SetWindowTop(int row) { windowTop_ = row; }

 private:
  bool Usable(int sector, int count) const { return sector >= 1 && sector <= count; }
  void RebuildReverseIndex(int count);
  void ClearCourse();
  void MakeCourseText(int target, bool found);
  std::string Path(std::string_view name) const;
  int AskMaxHops();
  int ReadMaxHopsFile();
  bool PortStampMatches(const std::string& content) const;
  void WriteCacheFile(std::string_view name, const std::string& content);

  WarpArray& warps_;
  gamedb::GameFiles& files_;
  console::Console& out_;
  io::FileIo& io_;
  bool& enablePathCalculations_;
  std::string baseDir_;
  int windowTop_ = 1;
  int maxHops_ = kDefaultMaxHops;

  // Search buffers, made once. The reversed warps are kept as one list of
  // predecessors per sector (offsets into predecessors_), rebuilt when the
  // warp array or the sector count changed. Distances are valid for the
  // sectors whose stamp equals the current generation, so a search clears
  // nothing.
  std::uint64_t indexVersion_ = 0;
  int indexCount_ = -1;
  std::vector<std::int32_t> predecessorStart_;
  std::vector<std::int16_t> predecessors_;
  std::vector<std::uint32_t> stamp_;
  std::vector<std::uint16_t> distance_;
  std::vector<std::int16_t> queue_;
  std::uint32_t generation_ = 0;

  // The course result.
  std::uint16_t courseLength_ = 0;
  CourseArray course_{};
  std::string courseText_;

  // The lane set.
  std::bitset<kMaxSectors + 1> lanes_;
  int laneCount_ = 0;
};

}  // namespace nav
