// twverse history: the empire's nights from KALDHIST.CSV, as a table or as
// CSV.
#include <ostream>

#include "console/text.h"
#include "empire/night_history.h"
#include "io/file_io.h"
#include "tools/twverse/inspect.h"

namespace twverse {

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

int HistoryCommand(const std::vector<std::string>& args, Environment& env) {
  InspectOptions o;
  std::vector<std::string> positional;
  ParseInspectOptions(args, {"--dir", "--csv"}, o, positional);
  if (!positional.empty()) throw InspectError{kInspectUsage, "history takes no arguments, only options"};
  const empire::History history = ReadHistory(env, o, true);
  if (o.csv) {
    // The file's own form, with the lines that did not read left out.
    std::string text = empire::HistoryHeader();
    for (const empire::NightFigures& n : history.nights) text += empire::HistoryLine(n);
    for (char c : text)
      if (c != '\r') env.out << c;
    return kInspectDone;
  }
  if (history.nights.empty()) {
    env.out << "No night in the history yet.\n";
    return kInspectDone;
  }
  env.out << "  day  date        territory  neutral  planets (by citadel 0-6)    commanders  ships   planets  "
             "planets    ports      messages  turns\n"
             "                                                                  alive       killed  claimed  "
             "destroyed  destroyed  sent      used\n";
  for (const empire::NightFigures& n : history.nights) {
    std::string citadels;
    for (int c : n.planetsByCitadel) citadels += (citadels.empty() ? "" : "/") + std::to_string(c);
    env.out << Pad(std::to_string(n.gameDay), 5, true) << "  " << Pad(n.date, 10) << "  "
            << Pad(Number(n.territory), 9, true) << "  " << Pad(Number(n.neutralZone), 7, true) << "  "
            << Pad(Number(n.Planets()), 4, true) << " " << Pad("(" + citadels + ")", 23) << "  "
            << Pad(Number(n.commandersAlive), 10, true) << "  " << Pad(Number(n.shipsDestroyed), 6, true) << "  "
            << Pad(Number(n.planetsClaimed), 7, true) << "  " << Pad(Number(n.planetsDestroyed), 9, true) << "  "
            << Pad(Number(n.portsDestroyed), 9, true) << "  " << Pad(Number(n.messagesSent), 8, true) << "  "
            << Pad(Number(n.turnsUsed), 5, true) << "\n";
  }
  return kInspectDone;
}

}  // namespace twverse
