/*
 * Reverses recorded batch runs from their undo files, either all the requested ones or none. The
 * chosen files are first decoded and checked, then io::TakeBack stages the old contents on ctx.io
 * and reports, run by run, the regions that no longer hold what the run wrote. From there chosen,
 * runs and conflicts are parallel vectors: index k means the same run in each, with 0 the newest.
 * The messages are built last, from those lists, and the exit code decides whether the staged work
 * stands.
 */
#include "engine/undo.h"

#include <algorithm>
#include <set>

#include "config/ini_file.h"
#include "console/banner.h"
#include "console/program_exit.h"
#include "console/text.h"
#include "empire/own_files.h"
#include "frame/preview.h"
#include "gamedb/game_files.h"

namespace engine {

using namespace console;

namespace {

// Zero takes the plural ("0 files"). Callers may put a verb into the noun so that it agrees too,
// as in "1 region it wrote has" and "3 regions it wrote have".
std::string Count(std::size_t n, const char* one, const char* many) {
  return IntText(static_cast<std::int64_t>(n)) + " " + (n == 1 ? one : many);
}

// Both ends are inclusive: 3 and 3 give "record 3", 7 and 9 give "records 7-9".
std::string Span(std::uint64_t first, std::uint64_t last, const char* one, const char* many) {
  const std::string from = IntText(static_cast<std::int64_t>(first));
  if (first == last) return std::string(one) + " " + from;
  return std::string(many) + " " + from + "-" + IntText(static_cast<std::int64_t>(last));
}

// Where a conflict lies: its records in a game record file, else its bytes.
std::string Where(const io::UndoConflict& c) {
  // The last byte touched, not the one after it; otherwise a region ending on a record boundary
  // would name the next record too. With 50-byte records, offset 100 and length 50 end at byte
  // 149, and 100 / 50 and 149 / 50 both give record 2. The test keeps a length of 0 from wrapping
  // below the offset.
  const std::uint64_t last = c.offset + (c.length ? c.length - 1 : 0);
  // A size of 0 means the file has no fixed records; the test also guards the divisions.
  if (const std::size_t size = frame::RecordSizeOf(c.path))
    return Span(c.offset / size, last / size, "record", "records");
  return Span(c.offset, last, "byte", "bytes");
}

std::string Describe(const io::UndoRecord& r) {
  return ShownText(r.program) + ", game day " + IntText(r.gameDay) + ", " + ShownText(r.time);
}

// The closing sentence holds only while the caller goes on to return a failure code. Every call
// comes before OpenRunLog, hence InLog::kNo. Red is set again after the text, which may end in
// another colour.
void Refuse(Console& out, const std::string& text) {
  out.FatalLine(Red() + "\xAF " + text + Red() + "  Nothing was changed.", InLog::kNo);
}

}  // namespace

// Collects the distinct paths in order of first appearance, then goes through all conflicts once
// per path, so regions of one file share a line even when other files' regions lie between them.
std::vector<std::string> DescribeConflicts(const std::vector<io::UndoConflict>& conflicts, std::size_t shown) {
  std::vector<std::string> paths;
  for (const io::UndoConflict& c : conflicts)
    if (std::find(paths.begin(), paths.end(), c.path) == paths.end()) paths.push_back(c.path);
  std::vector<std::string> lines;
  for (const std::string& path : paths) {
    std::string line = ShownPath(path);
    std::size_t named = 0, more = 0;
    for (const io::UndoConflict& c : conflicts) {
      if (c.path != path) continue;
      // The limit counts per file, not per call: ten conflicts in one file with shown at 8 name
      // eight and end in "and 2 more regions".
      if (named == shown) {
        ++more;
        continue;
      }
      line += (named++ ? ", " : " ") + Where(c);
    }
    if (more) line += " and " + Count(more, "more region", "more regions");
    lines.push_back(line);
  }
  return lines;
}

int TakeBackRuns(frame::BatchContext& ctx, const UndoRequest& request) {
  Console& out = ctx.console;
  // Cleared before any write is staged; otherwise the undo would be recorded as a run itself, and
  // the next --undo would take that back first.
  ctx.writesUndoFile = false;
  config::LoadSettings(ctx.settings, ctx.run, out, ctx.io, ctx.clock, ctx.random);
  PrintBanner(out, false);
  if (!ctx.OpenGameConfig()) return kExitFailure;

  // The numbers are used as ascending: front() is the oldest file, back() the newest.
  const std::vector<int> numbers = io::ListUndoFiles(ctx.io, "", empire::kUndoFilePrefix);
  // A negative count becomes a huge unsigned value here and is refused below as more runs than
  // there are files.
  const std::size_t wanted = static_cast<std::size_t>(request.runs);
  if (numbers.empty()) {
    Refuse(out, "There is no undo file (" + LightRed() + "KALDUNDO.nnn" + Red() +
                    ") in the working directory: no run can be taken back.");
    return kExitFailure;
  }
  if (numbers.size() < wanted) {
    Refuse(out, LightRed() + "--undo " + IntText(request.runs) + Red() + " asks for " + Count(wanted, "run", "runs") +
                    ", but the undo files (" + LightRed() + io::UndoFileName(empire::kUndoFilePrefix, numbers.front()) +
                    Red() + " to " + LightRed() + io::UndoFileName(empire::kUndoFilePrefix, numbers.back()) + Red() +
                    ") hold only " + Count(numbers.size(), "run", "runs") + ".");
    return kExitFailure;
  }

  // Newest first: the order in which they are taken back.
  const std::vector<int> chosen(numbers.rbegin(), numbers.rbegin() + static_cast<std::ptrdiff_t>(wanted));
  // With files 4, 5 and 6 and --undo 2, chosen is 6, 5, so runs[0] comes from file 6.
  std::vector<io::UndoRecord> runs(chosen.size());
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    const std::string name = io::UndoFileName(empire::kUndoFilePrefix, chosen[k]);
    std::string bytes, error;
    const io::Result rc = io::ReadWholeFile(ctx.io, name, bytes);
    if (io::Failed(rc)) error = "[" + IntText(io::Code(rc)) + "] " + std::string(gamedb::IoErrorText(io::Code(rc)));
    // The && skips decoding after a failed read, so the read error stays in the message.
    const bool decoded = !io::Failed(rc) && io::DecodeUndo(bytes, runs[k], error);
    // Every file must pass before TakeBack sees the first one; a single bad file refuses the whole
    // request, even when the newer ones are good.
    if (decoded && io::AdmitUndo(ctx.io, runs[k], ctx.board, error)) continue;
    Refuse(out, LightRed() + name + Red() + " cannot be used (" + error + "): the runs cannot be taken back.");
    // Whole, but naming what is not this board's: refused as data, as a
    // journal of the kind is.
    return decoded ? kExitChangedSince : kExitFailure;
  }

  // Every file the runs name is in the working or the game directory
  // (AdmitUndo), both locked since the start.
  std::vector<std::vector<io::UndoConflict>> conflicts;
  // All runs go in together because an older run must be compared with what undoing the newer ones
  // leaves, not with the files as they are now. Conflicts are no failure here: rc reports I/O
  // errors only.
  io::Result rc = io::TakeBack(ctx.io, runs, conflicts, &frame::RecordSizeOf);
  // Skipped when TakeBack failed, and ended by the first removal that fails, so rc holds the first
  // error of either step.
  for (std::size_t k = 0; k < chosen.size() && !io::Failed(rc); ++k)
    rc = ctx.io.Remove(io::UndoFileName(empire::kUndoFilePrefix, chosen[k]));
  if (io::Failed(rc)) {
    Refuse(out, "The runs could not be taken back ([" + IntText(io::Code(rc)) + "] " +
                    std::string(gamedb::IoErrorText(io::Code(rc))) + ").");
    return kExitFailure;
  }

  std::size_t total = 0;
  for (const auto& c : conflicts) total += c.size();
  // With force the conflicts are only reported further down, since TakeBack has already left those
  // regions alone.
  if (total && !request.force) {
    for (std::size_t k = 0; k < chosen.size(); ++k) {
      if (conflicts[k].empty()) continue;
      out.FatalLine(Red() + "\xAF " + LightRed() + io::UndoFileName(empire::kUndoFilePrefix, chosen[k]) + Red() + " (" +
                        Describe(runs[k]) +
                        "): " + Count(conflicts[k].size(), "region it wrote has", "regions it wrote have") +
                        " been changed since (by the game?):",
                    InLog::kNo);
      for (const std::string& line : DescribeConflicts(conflicts[k]))
        out.FatalLine(Red() + "\xAF     " + LightRed() + line, InLog::kNo);
    }
    out.FatalLine(Red() + "\xAF " + Count(total, "region in all has", "regions in all have") +
                      " been changed since the runs: nothing was taken back, nothing was changed.",
                  InLog::kNo);
    out.FatalLine(Red() + "\xAF " + LightRed() + "--force" + Red() +
                      " takes back the rest and leaves those regions as they are now.",
                  InLog::kNo);
    return console::kExitChangedSince;
  }

  // A dry run tells what it would take back; the summary of the changes
  // that it then prints says that nothing was written.
  ctx.OpenRunLog(false);
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    out.StatusLine(Green() + (ctx.dryRun ? "\xAF Would take back " : "\xAF Taking back ") + LightCyan() +
                   io::UndoFileName(empire::kUndoFilePrefix, chosen[k]) + Green() + " (" + Describe(runs[k]) +
                   "): " + Count(runs[k].changes.size(), "file", "files") + (ctx.dryRun ? "." : "..."));
    if (conflicts[k].empty()) continue;
    out.StatusLine(Yellow() + "\xAF   Left as they are now (changed since, --force): " +
                   Count(conflicts[k].size(), "region", "regions"));
    for (const std::string& line : DescribeConflicts(conflicts[k])) out.StatusLine(Yellow() + "\xAF     " + line);
  }
  std::string done = Count(chosen.size(), "run", "runs") + (ctx.dryRun ? " would be taken back" : " taken back");
  // Total sums over all runs, so two runs with 2 and 3 conflicts give "; 5 regions left as they
  // are".
  if (total)
    done += "; " + Count(total, "region", "regions") + (ctx.dryRun ? " would be left" : " left") + " as they are";
  out.StatusLine(White() + "\xAF " + done + ".");
  ctx.console.log().Close();
  return kExitOk;
}

}  // namespace engine
