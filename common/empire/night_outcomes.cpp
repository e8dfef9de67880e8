/*
 * Writes and reads the CSV lines of what a night did to each owner, and builds the whole new text
 * when a night is added. One table of counts drives the header, the line writer and the parser, so
 * these agree on the columns. Names are quoted on writing and unquoted on reading.
 * OutcomesWithNight groups the old lines by night, lets the oldest go and appends the new ones; it
 * returns the text and leaves storing it to the caller.
 */
#include "empire/night_outcomes.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "console/text.h"

namespace empire {

namespace {

// Pairs a column name with the member it is stored in, so that loops can reach the counts through
// o.*c.field.
struct Count {
  const char* column;
  std::int64_t OwnerOutcome::*field;
};

// The order here is the column order after the six leading fields. ParseOutcomes requires each of
// these columns, so a text whose header lacks a newly added one yields no lines.
constexpr Count kCounts[] = {
    {"ships_lost", &OwnerOutcome::shipsLost},
    {"planets_taken", &OwnerOutcome::planetsTaken},
    {"planets_destroyed", &OwnerOutcome::planetsDestroyed},
    {"fighters_lost", &OwnerOutcome::fightersLost},
    {"mines_lost", &OwnerOutcome::minesLost},
    {"shields_lost", &OwnerOutcome::shieldsLost},
    {"commander_ships_destroyed", &OwnerOutcome::commanderShipsDestroyed},
    {"damage_dealt", &OwnerOutcome::damageDealt},
};

// A name as one CSV field, appended to line: control bytes as '?', quoted
// when it must be.
void AppendNameField(std::string& line, std::string_view name) {
  // The cast matters where char is signed: a high CP437 byte would otherwise be negative and count
  // as a control byte.
  const auto plain = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x20 && b != 0x7F && c != ',' && c != '"';
  };
  if (std::all_of(name.begin(), name.end(), plain)) {
    line += name;
    return;
  }
  // Control bytes alone need no quotes, as they become '?'. A name A"B,C is written as "A""B,C".
  const bool quote = name.find_first_of(",\"") != std::string_view::npos;
  if (quote) line += '"';
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) c = '?';
    if (c == '"') line += '"';
    line += c;
  }
  if (quote) line += '"';
}

// One line's fields; quoted fields may hold commas and doubled quotes.
std::vector<std::string> Fields(std::string_view line) {
  // Undoes AppendNameField: "A""B,C",7 gives the fields A"B,C and 7. An empty line gives one empty
  // field, so f[0] exists for every caller.
  std::vector<std::string> out(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // This test must come before the one for a closing quote, or the first of two doubled quotes
      // would end the field.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        out.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        out.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      out.emplace_back();
    } else if (c != '\r') {
      out.back() += c;
    }
  }
  return out;
}

// A minus sign passes here; the caller's limits decide whether a negative number is allowed.
bool Whole(const std::string& s, std::int64_t& v) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// The views point into text, which must outlive them. Splitting before quotes are looked at works
// because AppendNameField leaves no line feed in a name. A CR stays at the end of its line.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

// The six names written out here must match the order in which AppendOutcomeLine writes its first
// fields.
std::string OutcomesHeader() {
  std::string h = "game_day,date,commander,commander_name,owner,owner_name";
  for (const Count& c : kCounts) h += std::string(",") + c.column;
  return h + "\r\n";
}

namespace {

// The line of o, of the given game day and date, appended to text.
void AppendOutcomeLine(std::string& line, const OwnerOutcome& o, int gameDay, std::string_view date) {
  // Day and date come as arguments, not from o, so that OutcomesWithNight can stamp all lines of a
  // night alike.
  console::AppendInt(line, gameDay);
  line += ',';
  line += date;
  line += ',';
  console::AppendInt(line, o.commander);
  line += ',';
  AppendNameField(line, o.commanderName);
  line += ',';
  console::AppendInt(line, o.owner);
  line += ',';
  AppendNameField(line, o.ownerName);
  for (const Count& c : kCounts) {
    line += ',';
    console::AppendInt(line, o.*c.field);
  }
  line += "\r\n";
}

}  // namespace

std::string OutcomeLine(const OwnerOutcome& o) {
  std::string line;
  line.reserve(96 + o.date.size() + o.commanderName.size() + o.ownerName.size());
  AppendOutcomeLine(line, o, o.gameDay, o.date);
  return line;
}

Outcomes ParseOutcomes(std::string_view text) {
  Outcomes out;
  const std::vector<std::string_view> lines = Lines(text);
  if (lines.empty()) return out;
  const std::vector<std::string> header = Fields(lines[0]);
  std::map<std::string, std::size_t> at;
  for (std::size_t i = 0; i < header.size(); ++i) at[header[i]] = i;
  std::vector<std::string> needed{"game_day", "date", "commander", "commander_name", "owner", "owner_name"};
  for (const Count& c : kCounts) needed.push_back(c.column);
  // Once this passes, at[name] below finds an existing entry rather than adding one with position
  // 0.
  for (const std::string& name : needed)
    if (!at.count(name)) {
      out.problems.push_back("line 1: the header has no column " + name);
      return out;
    }
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const std::vector<std::string> f = Fields(lines[n]);
    if (f.size() == 1 && f[0].empty()) continue;
    const std::string where = "line " + std::to_string(n + 1) + ": ";
    if (f.size() != header.size()) {
      out.problems.push_back(where + std::to_string(f.size()) + " fields where the header has " +
                             std::to_string(header.size()));
      continue;
    }
    OwnerOutcome o;
    std::string bad;
    // A failed number gives 0 and leaves its message in bad, which keeps the first one only; the
    // whole line is then dropped. For instance, -5 is accepted as owner but not as commander.
    auto number = [&](const char* name, std::int64_t low, std::int64_t high) -> std::int64_t {
      std::int64_t v = 0;
      if (!Whole(f[at[name]], v) || v < low || v > high) {
        if (bad.empty()) bad = std::string(name) + " is out of range or no number: '" + f[at[name]] + "'";
        return 0;
      }
      return v;
    };
    o.gameDay = static_cast<int>(number("game_day", -32768, 32767));
    o.date = f[at["date"]];
    o.commander = static_cast<int>(number("commander", 0, 2147483647));
    o.commanderName = f[at["commander_name"]];
    o.owner = static_cast<int>(number("owner", -32768, 32767));
    o.ownerName = f[at["owner_name"]];
    for (const Count& c : kCounts) o.*c.field = number(c.column, 0, INT64_MAX);
    if (!bad.empty()) {
      out.problems.push_back(where + bad);
      continue;
    }
    out.lines.push_back(std::move(o));
  }
  return out;
}

std::string OutcomesWithNight(std::string_view oldText, const std::vector<OwnerOutcome>& night, int gameDay,
                              const std::string& date) {
  // The old lines as they are, night by night, so that a line this
  // version cannot read is carried on rather than lost.
  // A file of other columns (another version's) is carried on in ours.
  std::vector<std::string_view> lines = Lines(oldText);
  std::vector<std::string> converted;
  const std::string header = OutcomesHeader();
  // Lines has removed the LF, so it is put back before comparing, with a CR where that is absent
  // too. A header that differs only in ending in a bare LF therefore still counts as ours.
  if (!lines.empty() && std::string(lines[0]) + (lines[0].ends_with('\r') ? "\n" : "\r\n") != header) {
    // converted is filled completely before views of it are taken, because growing the vector
    // could move the strings. The empty first entry stands for the header, which the loop below
    // skips, and each view leaves out the final LF, as Lines does.
    for (const OwnerOutcome& o : ParseOutcomes(oldText).lines) converted.push_back(OutcomeLine(o));
    lines.assign(1, std::string_view());
    for (const std::string& l : converted) lines.push_back(std::string_view(l).substr(0, l.size() - 1));
  }
  std::vector<std::pair<std::string, std::vector<std::string_view>>> nights;  // key: "day,date"
  for (std::size_t n = 1; n < lines.size(); ++n) {
    if (lines[n].empty() || lines[n] == "\r") continue;
    const std::vector<std::string> f = Fields(lines[n]);
    const std::string key = f[0] + "," + (f.size() > 1 ? f[1] : "");
    // Only neighbouring lines with the same day and date form one night; the same key after
    // another night starts a new group.
    if (nights.empty() || nights.back().first != key) nights.push_back({key, {}});
    nights.back().second.push_back(lines[n]);
  }
  std::string text = header;
  // One place is left for the night being added. With 5 old nights and keep at 3, k starts at 2;
  // the size test prevents the unsigned subtraction from wrapping.
  const std::size_t keep = static_cast<std::size_t>(kOutcomeNightsKept - 1);
  for (std::size_t k = nights.size() > keep ? nights.size() - keep : 0; k < nights.size(); ++k)
    for (std::string_view l : nights[k].second) {
      text += l;
      // Gives a CR to lines that ended in a bare LF or at the end of the text.
      if (l.empty() || l.back() != '\r') text += '\r';
      text += '\n';
    }
  // The night's lines, each of its day and date, made in place.
  text.reserve(text.size() + std::max<std::size_t>(night.size(), 1) * (160 + date.size()));
  // A night without outcomes still gets one line, made from a default OwnerOutcome, so that it
  // counts among the nights kept.
  if (night.empty()) AppendOutcomeLine(text, OwnerOutcome{}, gameDay, date);
  for (const OwnerOutcome& o : night) AppendOutcomeLine(text, o, gameDay, date);
  return text;
}

}  // namespace empire
