// twverse history: the empire's nights from KALDHIST.CSV, as a table or as
// CSV.
#include <ostream>

#include "console/text.h"
#include "empire/night_history.h"
#include "io/file_io.h"
#include "tools/twverse/inspect.h"

namespace twverse {

// Loads the nightly history from the working directory and prints it on the output stream, as an
// aligned table or as CSV lines. HistoryCommand parses the options, has ReadHistory read and parse
// the file, then picks the form. A problem the parser reports goes to the error stream and does
// not stop the command, so the exit code is still that of success. With required false any failed
// read, not just a missing file, gives an empty history; with it true the failure is thrown as
// InspectError before a night is printed.
empire::History ReadHistory(Environment& env, const InspectOptions& o, bool required) {
  const std::string path = JoinPath(o.dir, empire::kHistoryFileName);
  std::string text;
  if (const io::Result rc = io::ReadWholeFile(env.io, path, text); io::Failed(rc)) {
    if (!required) return {};
    throw InspectError{kInspectFailure, rc == io::Result::kFileNotFound
                                            ? console::ShownPath(path) +
                                                  " not found: the daily engine adds a line to it every night it runs"
                                            : "cannot read " + console::ShownPath(path) + ": " + IoText(rc)};
  }
  empire::History history = empire::ParseHistory(text);
  for (const std::string& problem : history.problems)
    env.err << "twverse: " << console::ShownPath(path) << ", " << console::ShownText(problem) << "\n";
  return history;
}

void PrintHistoryTable(std::ostream& out, const std::vector<empire::NightFigures>& nights) {
  // The game day is the game's own (the journal's dates follow it); the
  // date is the computer's, the day the night was run.
  struct Column {
    const char* top;
    const char* bottom;
    std::size_t width;
    bool right;
  };
  static constexpr Column kColumns[] = {
      {"game", "day", 5, true},      {"run on", "(computer)", 10, false}, {"territory", "", 9, true},
      {"neutral", "zone", 7, true},  {"planets", "(by citadel 0-6)", 28, false},
      {"commanders", "alive", 10, true}, {"ships", "destroyed", 9, true},     {"planets", "claimed", 7, true},
      {"planets", "destroyed", 9, true}, {"ports", "destroyed", 9, true},     {"messages", "sent", 8, true},
      {"turns", "used", 5, true},
  };
  // A cell takes its width and side from the column of the same index, so a row may hold no more
  // cells than kColumns has entries; a new column needs its cell in the row below too.
  auto line = [&](const std::vector<std::string>& cells) {
    std::string text;
    for (std::size_t c = 0; c < cells.size(); ++c)
      text += (c ? "  " : "") + Pad(cells[c], kColumns[c].width, kColumns[c].right);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out << text << "\n";
  };
  std::vector<std::string> top, bottom;
  for (const Column& c : kColumns) {
    top.push_back(c.top);
    bottom.push_back(c.bottom);
  }
  line(top);
  line(bottom);
  for (const empire::NightFigures& n : nights) {
    std::string citadels;
    // Counts 5, 2 and 0 become 5/2/0: the slash is added only once the text holds something.
    for (int c : n.planetsByCitadel) citadels += (citadels.empty() ? "" : "/") + std::to_string(c);
    // Pad does not cut, so a value wider than its column shifts the rest of its row to the right.
    line({std::to_string(n.gameDay), n.date, Number(n.territory), Number(n.neutralZone),
          Pad(Number(n.Planets()), 4, true) + " (" + citadels + ")", Number(n.commandersAlive),
          Number(n.shipsDestroyed), Number(n.planetsClaimed), Number(n.planetsDestroyed), Number(n.portsDestroyed),
          Number(n.messagesSent), Number(n.turnsUsed)});
  }
}

int HistoryCommand(const std::vector<std::string>& args, Environment& env) {
  InspectOptions o;
  std::vector<std::string> positional;
  ParseInspectOptions(args, {"--dir", "--csv"}, o, positional, 0, env.err);
  const empire::History history = ReadHistory(env, o, true);
  if (o.csv) {
    // The file's own form, with the lines that did not read left out.
    std::string text = empire::HistoryHeader();
    for (const empire::NightFigures& n : history.nights) text += empire::HistoryLine(n);
    // Carriage returns are dropped here, so a line that ends in CR LF leaves with LF alone.
    for (char c : text)
      if (c != '\r') env.out << c;
    return kInspectDone;
  }
  // Only the table form gets this sentence; with --csv an empty history has already returned with
  // the header alone.
  if (history.nights.empty()) {
    env.out << "No night in the history yet.\n";
    return kInspectDone;
  }
  PrintHistoryTable(env.out, history.nights);
  return kInspectDone;
}

}  // namespace twverse
