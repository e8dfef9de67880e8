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
#include <algorithm>
#include <cctype>
#include <charconv>
#include <ostream>
#include <string>
#include <vector>

#include "console/screen.h"
#include "console/text.h"
#include "frame/command_line.h"
#include "io/file_io.h"
#include "tools/twverse/twverse.h"

namespace twverse {

namespace {

constexpr int kDone = 0;
constexpr int kFailure = 1;
constexpr int kUsage = frame::kUsageError;

struct Night {
  std::string date;  // "04/15/89", or "" before the first header
  int runs = 0;
  std::vector<std::string> lines;
};

bool IsDateLine(const std::string& plain) {
  // "MM/DD/YY - HH:MM:SS AM"
  if (plain.size() != 22 || plain.compare(8, 3, " - ") != 0) return false;
  for (std::size_t k : {0u, 1u, 3u, 4u, 6u, 7u, 11u, 12u, 14u, 15u, 17u, 18u})
    if (plain[k] < '0' || plain[k] > '9') return false;
  return plain[2] == '/' && plain[5] == '/' && plain[13] == ':' && plain[16] == ':' &&
         (plain.compare(19, 3, " AM") == 0 || plain.compare(19, 3, " PM") == 0);
}

std::vector<Night> SplitNights(const std::vector<std::string>& lines) {
  const std::string separator = console::SeparatorLine();
  std::vector<Night> nights;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool header = i + 2 < lines.size() && console::StripAnsi(lines[i]) == separator &&
                        IsDateLine(console::StripAnsi(lines[i + 1])) && console::StripAnsi(lines[i + 2]) == separator;
    if (header) {
      const std::string date = console::StripAnsi(lines[i + 1]).substr(0, 8);
      if (nights.empty() || nights.back().date != date) nights.push_back({date, 0, {}});
      ++nights.back().runs;
    } else if (nights.empty()) {
      nights.push_back({"", 0, {}});
    }
    nights.back().lines.push_back(lines[i]);
  }
  return nights;
}

// A log line in UTF-8: its colour sequences (ESC "[" digits and ";" "m")
// kept (colour) or removed. Every other byte shows as its glyph: an escape
// of any other kind, a bell or a line end from an older log (a player's
// name) reaches the terminal as a character, never as a control.
std::string ShowLine(const std::string& line, bool colour) {
  std::string out;
  bool coloured = false;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < line.size() && (std::isdigit(static_cast<unsigned char>(line[end])) || line[end] == ';')) ++end;
      if (end < line.size() && line[end] == 'm') {
        if (colour) {
          out.append(line, i, end - i + 1);
          coloured = true;
        }
        i = end + 1;
        continue;
      }
    }
    out += console::Cp437GlyphUtf8(static_cast<std::uint8_t>(line[i]));
    ++i;
  }
  if (coloured) out += "\x1b[0m";
  return out;
}

bool ParseCount(const std::string& value, int& n) {
  auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  return !value.empty() && ec == std::errc() && end == value.data() + value.size() && n >= 1;
}

}  // namespace

int ShowLog(const std::vector<std::string>& args, Environment& env) {
  static constexpr frame::Option kOptions[] = {
      {"dir", 0, "DIR"}, {"last", 0, "N"}, {"night", 0, "N"}, {"colour", 0, "WHEN"}, {"color", 0, "WHEN"},
  };
  const frame::ParsedLine line =
      frame::ParseArguments(std::vector<std::string>(args.begin() + 1, args.end()), kOptions, false);
  const auto usage = [&](const std::string& message) {
    env.err << frame::UsageErrorLine("twverse", message) << "\n";
    return kUsage;
  };
  if (!line.error.empty()) return usage(line.error);
  if (!line.operands.empty()) return usage("log takes no arguments, only options");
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
  std::string content;
  if (const io::Result rc = io::ReadWholeFile(env.io, path, content); io::Failed(rc)) {
    env.err << "twverse: cannot read " << console::ShownPath(path) << " (code " << rc
            << "); the log is written where the programs run while EnableLogging is on\n";
    return kFailure;
  }
  const std::vector<Night> nights = SplitNights(io::SplitLines(content));
  const int count = static_cast<int>(nights.size());
  int from = 0, to = count;
  if (night) {
    if (night > count)
      return usage("there is no night " + std::to_string(night) + "; " + path + " holds " + std::to_string(count));
    from = night - 1;
    to = night;
  } else if (last) {
    from = std::max(0, count - last);
  }
  for (int k = from; k < to; ++k) {
    const Night& n = nights[static_cast<std::size_t>(k)];
    env.out << "== night " << k + 1 << " of " << count << ": "
            << (n.date.empty() ? "before the first run header"
                               : n.date + ", " + std::to_string(n.runs) + (n.runs == 1 ? " run" : " runs"))
            << "\n";
    for (const std::string& l : n.lines) env.out << ShowLine(l, colour) << "\n";
  }
  return kDone;
}

}  // namespace twverse
