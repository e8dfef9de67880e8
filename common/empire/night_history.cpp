/*
 * Turns a night's figures into CSV text and reads such text back. Header and data line are joined
 * from two parallel lists, so both must keep the same order. Reading goes the other way by name:
 * the header is mapped to positions first, then every figure is fetched through that map. A
 * missing column ends the reading, while a bad line costs only that line.
 */
#include "empire/night_history.h"

#include <charconv>
#include <map>
#include <type_traits>

#include "console/calendar.h"

namespace empire {

namespace {

// The columns in their order; each with a way into the figures.

std::vector<std::string> ColumnNames() {
  // Values must push its figures in this same order, or they land under the wrong names.
  // ParseHistory demands every name listed here, so a column added here makes it refuse texts
  // whose header lacks it.
  std::vector<std::string> names{"game_day", "date", "territory", "neutral_zone"};
  for (int c = 0; c < kHistoryCitadelLevels; ++c) names.push_back("planets_c" + std::to_string(c));
  for (const char* n : {"commanders_alive", "ships_destroyed", "planets_claimed", "planets_destroyed",
                        "ports_destroyed", "messages_sent", "turns_used"})
    names.push_back(n);
  return names;
}

std::vector<std::string> Values(const NightFigures& n) {
  std::vector<std::string> v{std::to_string(n.gameDay), n.date, std::to_string(n.territory),
                             std::to_string(n.neutralZone)};
  for (int c : n.planetsByCitadel) v.push_back(std::to_string(c));
  // The braces bring the int counts to the one type an initializer list needs; turnsUsed is 64-bit
  // already.
  for (std::int64_t x :
       {std::int64_t{n.commandersAlive}, std::int64_t{n.shipsDestroyed}, std::int64_t{n.planetsClaimed},
        std::int64_t{n.planetsDestroyed}, std::int64_t{n.portsDestroyed}, std::int64_t{n.messagesSent}, n.turnsUsed})
    v.push_back(std::to_string(x));
  return v;
}

// The comma is skipped while line is still empty, so the first field must not be empty; both
// callers begin with game_day or its number.
std::string Join(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& f : fields) line += (line.empty() ? "" : ",") + f;
  return line + "\r\n";
}

// Starts with one empty field, so n commas give n + 1 fields and a blank line gives a single empty
// one. Quotes are dropped, not interpreted: "5", 7 gives 5 and 7, but a comma inside quotes still
// separates.
std::vector<std::string> Split(std::string_view line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == ',')
      out.emplace_back();
    else if (c != '\r' && c != ' ' && c != '"')
      out.back() += c;
  }
  return out;
}

// from_chars stops at the first character that does not fit, so the end test is what refuses
// "12x".
bool Integer(const std::string& s, std::int64_t& v) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

bool Whole(const std::string& s, std::int64_t& v) { return Integer(s, v) && v >= 0; }

}  // namespace

int NightFigures::Planets() const {
  int total = 0;
  for (int c : planetsByCitadel) total += c;
  return total;
}

std::string HistoryHeader() { return Join(ColumnNames()); }
std::string HistoryLine(const NightFigures& night) { return Join(Values(night)); }

std::string HistoryAppendText(const NightFigures& night, std::uint64_t existingSize) {
  return (existingSize == 0 ? HistoryHeader() : std::string()) + HistoryLine(night);
}

History ParseHistory(std::string_view text) {
  History h;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.empty()) return h;
  const std::vector<std::string> header = Split(lines[0]);
  std::map<std::string, std::size_t> at;
  // If a name occurs twice in the header, the later column wins.
  for (std::size_t i = 0; i < header.size(); ++i) at[header[i]] = i;
  // With every name known to be present, the at[...] lookups below cannot insert a new entry,
  // which would read column 0 instead.
  for (const std::string& name : ColumnNames())
    if (!at.count(name)) {
      h.problems.push_back("line 1: the header has no column " + name);
      return h;
    }
  for (std::size_t n = 1; n < lines.size(); ++n) {
    const std::vector<std::string> fields = Split(lines[n]);
    if (fields.size() == 1 && fields[0].empty()) continue;  // a blank line
    const std::string where = "line " + std::to_string(n + 1) + ": ";
    // Equal counts keep every position taken from the header inside fields.
    if (fields.size() != header.size()) {
      h.problems.push_back(where + std::to_string(fields.size()) + " fields where the header has " +
                           std::to_string(header.size()));
      continue;
    }
    NightFigures night;
    bool ok = true;
    // The upper bound lets the value fit an int before the cast. Only the first fault of a line is
    // reported, since ok is false from then on.
    auto number = [&](const char* name, auto& into) {
      std::int64_t v = 0;
      if (!Whole(fields[at[name]], v) || v > 2147483647) {
        if (ok) h.problems.push_back(where + name + " is not a whole number from 0 up: '" + fields[at[name]] + "'");
        ok = false;
        return;
      }
      into = static_cast<std::remove_reference_t<decltype(into)>>(v);
    };
    // The game's day counter is signed 16-bit and wraps: -32768 follows 32767.
    if (std::int64_t day = 0; !Integer(fields[at["game_day"]], day) || day < -32768 || day > 32767) {
      h.problems.push_back(where + "game_day is not a game day from -32768 to 32767: '" + fields[at["game_day"]] + "'");
      ok = false;
    } else {
      night.gameDay = static_cast<int>(day);
    }
    night.date = fields[at["date"]];
    if (ok && !console::IsLocalDateText(night.date)) {
      h.problems.push_back(where + "date is not YYYY-MM-DD: '" + night.date + "'");
      ok = false;
    }
    number("territory", night.territory);
    number("neutral_zone", night.neutralZone);
    // The temporary name lives until the call ends, so its c_str() stays valid inside number.
    for (int c = 0; c < kHistoryCitadelLevels; ++c)
      number(("planets_c" + std::to_string(c)).c_str(), night.planetsByCitadel[static_cast<std::size_t>(c)]);
    number("commanders_alive", night.commandersAlive);
    number("ships_destroyed", night.shipsDestroyed);
    number("planets_claimed", night.planetsClaimed);
    number("planets_destroyed", night.planetsDestroyed);
    number("ports_destroyed", night.portsDestroyed);
    number("messages_sent", night.messagesSent);
    number("turns_used", night.turnsUsed);
    if (ok) h.nights.push_back(std::move(night));
  }
  return h;
}

}  // namespace empire
