// twverse log: the run log KALDORNS.LOG of a working directory, night by
// night, in UTF-8.
//
// Every run of a batch program appends three header lines to the log (a
// separator line, the game day's date " - " the clock's time, a separator
// line) and ends with a separator line of its own; the runs of one game day
// (the turn reset and the daily engine, say) make one night. Lines before
// the first header (a log cut short at its head) make a night of their own.
// The log is CP437 and may hold the programs' colour sequences (ANSIInLog):
// on a colour terminal their colours are kept, otherwise they are removed.
// After years the log is the largest file a sysop has: it is read in large
// blocks, once to find the nights and once more for the lines of those shown
// (log_file.h), never whole.
#include <charconv>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "console/exit_codes.h"
#include "console/screen.h"
#include "console/text.h"
#include "frame/command_line.h"
#include "io/file_io.h"
#include "tools/twverse/log_file.h"
#include "tools/twverse/twverse.h"

namespace twverse {

namespace {

constexpr int kDone = 0;
constexpr int kFailure = 1;
constexpr int kUsage = console::kExitUsage;

bool ParseCount(const std::string& value, int& n) {
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  return !value.empty() && ec == std::errc() && end == value.data() + value.size() && n >= 1;
}

}  // namespace

int ShowLog(const std::vector<std::string>& args, Environment& env) {
  static constexpr frame::Option kOptions[] = {
      {"dir", 0, "DIR"}, {"last", 0, "N"}, {"night", 0, "N"}, {"colour", 0, "WHEN"}, {"color", 0, "WHEN"},
  };
  frame::ParsedLine line =
      frame::ParseArguments(std::vector<std::string>(args.begin() + 1, args.end()), kOptions, false);
  const auto usage = [&](const std::string& message) {
    env.err << frame::UsageErrorLine("twverse", message) << "\n";
    return kUsage;
  };
  if (!line.error.empty()) return usage(line.error);
  frame::IgnoreOperandsFrom(line, 0);  // log takes options only
  for (const std::string& what : line.ignored) env.err << frame::IgnoredLine("twverse", what) << "\n";
  std::string dir = line.Value("dir").value_or(".");
  if (dir.empty()) return usage(frame::NeedsValue("dir", "DIR"));
  int last = 0, night = 0;
  if (auto v = line.Value("last"); v && !ParseCount(*v, last))
    return usage(frame::WantsWholeNumber("last", 1, std::nullopt, *v));
  if (auto v = line.Value("night"); v && !ParseCount(*v, night))
    return usage(frame::WantsWholeNumber("night", 1, std::nullopt, *v));
  if (last && night) return usage("--last and --night do not go together");
  bool colour = env.colourTerminal;
  for (const auto& [name, value] : line.options) {
    if (name != "colour" && name != "color") continue;
    if (value != "auto" && value != "always" && value != "never")
      return usage(frame::WantsOneOf(name, "auto, always or never", value));
    colour = value == "always" || (value == "auto" && env.colourTerminal);
  }

  const std::string found = io::FindNameAnyCase(env.io, dir, "KALDORNS.LOG");
  std::string path = found.empty() ? "KALDORNS.LOG" : found;
  if (dir != ".") path = dir + (dir.back() == '/' ? "" : "/") + path;
  io::FileHandle handle = io::kNoFile;
  const auto cannotRead = [&](io::Result rc) {
    env.err << "twverse: cannot read " << console::ShownPath(path) << " (code " << rc
            << "); the log is written where the programs run while EnableLogging is on\n";
    if (handle != io::kNoFile) io::Ignore(env.io.Close(handle));
    return kFailure;
  };
  if (const io::Result rc = env.io.Open(path, io::OpenMode::kReadOnly, handle); io::Failed(rc)) return cannotRead(rc);
  // The nights shown are kept from the first pass, and how many there are.
  std::deque<logfile::Night> shown;
  int count = 0;
  const io::Result scanned = logfile::FindNights(env.io, handle, logfile::kBlockSize, [&](const logfile::Night& n) {
    ++count;
    if (!night || count == night) shown.push_back(n);
    if (last && static_cast<int>(shown.size()) > last) shown.pop_front();
  });
  if (io::Failed(scanned)) return cannotRead(scanned);
  if (night > count) {
    io::Ignore(env.io.Close(handle));
    return usage("there is no night " + std::to_string(night) + "; " + path + " holds " + std::to_string(count));
  }
  int k = night ? night - 1 : count - static_cast<int>(shown.size());
  for (const logfile::Night& n : shown) {
    env.out << "== night " << ++k << " of " << count << ": "
            << (n.date.empty() ? "before the first run header"
                               : n.date + ", " + std::to_string(n.runs) + (n.runs == 1 ? " run" : " runs"))
            << "\n";
    if (const io::Result rc = logfile::WriteLines(env.io, handle, logfile::kBlockSize, n.start, n.end, colour, env.out);
        io::Failed(rc))
      return cannotRead(rc);
  }
  io::Ignore(env.io.Close(handle));
  return kDone;
}

}  // namespace twverse
