// twverse messages and twverse journal: the game's message file and daily
// log in plain text, with or without the players' colours.
#include <charconv>
#include <ostream>

#include "console/text.h"
#include "tools/twverse/inspect.h"

namespace twverse {

namespace {

using gamedb::GameConfig;
using gamedb::JournalEntry;
using gamedb::Message;
using gamedb::User;

// Any value other than the two fixed words leaves the choice to the terminal.
bool UseColour(const Environment& env, const InspectOptions& o) {
  if (o.colour == "always") return true;
  if (o.colour == "never") return false;
  return env.colourTerminal;
}

// A number outside 1 to last, or a record whose name is blank, still gives a usable text, "user
// N". The test for n >= 1 comes first so that a negative number is not turned into a huge index.
std::string UserName(const std::vector<User>& users, std::size_t last, int n) {
  if (n >= 1 && static_cast<std::size_t>(n) <= last) {
    std::string name = console::TrimRight(users[static_cast<std::size_t>(n)].Get(User::name));
    if (!name.empty()) return Utf8(name) + " (#" + std::to_string(n) + ")";
  }
  return "user " + std::to_string(n);
}

}  // namespace

// Lists messages in record order. The number after # is the record's index, so it has gaps where
// free or filtered records were passed over.
int MessagesCommand(const std::vector<std::string>& args, Environment& env) {
  InspectOptions o;
  std::vector<std::string> positional;
  ParseInspectOptions(args, {"--dir", "--game", "--colour", "--color"}, o, positional, 1, env.err);
  const std::string gameDir = GameDirectory(env, o);
  GameConfig cfg = ReadConfig(env, gameDir);
  auto users = ReadRecords<User>(env, gameDir, gamedb::GameFile::kUsers);
  auto messages = ReadRecords<Message>(env, gameDir, gamedb::GameFile::kMessages);
  const std::size_t lastUser = Last(users, cfg.Get(GameConfig::userCount));

  // 0 stands for every recipient, which works because users are numbered from 1.
  int only = 0;
  if (!positional.empty()) {
    const std::string& who = positional[0];
    int n = 0;
    auto [end, ec] = std::from_chars(who.data(), who.data() + who.size(), n);
    // The argument is a number only if all of it was read: "12" is user 12, while "12abc" or a
    // number too large for an int is looked up as a name.
    if (ec == std::errc() && end == who.data() + who.size()) {
      only = n;
    } else {
      std::string wanted = console::UpperText(who);
      // The first record in use with that name wins, regardless of case. Setting only ends the
      // loop.
      for (std::size_t u = 1; u <= lastUser && !only; ++u)
        if (users[u].Get(User::inUse) == 1 &&
            console::UpperText(console::TrimRight(users[u].Get(User::name))) == wanted)
          only = static_cast<int>(u);
      if (!only) throw InspectError{kInspectFailure, "no user named '" + who + "' in " + gameDir};
    }
    // A name that was found gives at least 1, so this catches typed numbers such as 0 or -3. A
    // number beyond the last user is accepted and simply filters on that number.
    if (only < 1) throw InspectError{kInspectUsage, "a user number starts at 1, not " + who};
  }
  const bool colour = UseColour(env, o);
  int shown = 0;
  // Record 0 is the file's header, never a message; a record to 0 is free.
  for (std::size_t m = 1; m < messages.size(); ++m) {
    const Message& msg = messages[m];
    int to = msg.Get(Message::to);
    if (to == 0 || (only && to != only)) continue;
    int from = msg.Get(Message::from);
    // The sign of the sender field tells its meaning: 7 is user 7, 0 the game itself, and -5 is
    // shown as "report -5".
    std::string sender = from > 0    ? UserName(users, lastUser, from)
                         : from == 0 ? "the game"
                                     : "report " + std::to_string(from);
    env.out << "#" << m << "  " << Utf8(msg.Get(Message::dateText)) << " " << Utf8(msg.Get(Message::timeText))
            << "  to " << UserName(users, lastUser, to) << ", from " << sender << "\n  "
            << RenderPlayerText(console::TrimRight(msg.Get(Message::text)), colour) << "\n";
    ++shown;
  }
  if (shown == 0)
    env.out << "No messages" << (only ? " for " + UserName(users, lastUser, only) : std::string()) << ".\n";
  return kInspectDone;
}

int JournalCommand(const std::vector<std::string>& args, Environment& env) {
  InspectOptions o;
  std::vector<std::string> positional;
  ParseInspectOptions(args, {"--dir", "--game", "--colour", "--color", "--last"}, o, positional, 0, env.err);
  const std::string gameDir = GameDirectory(env, o);
  auto entries = ReadRecords<JournalEntry>(env, gameDir, gamedb::GameFile::kJournal);
  // Holds indexes, not entries, so that the limit below counts only records with text. Record 0 is
  // a normal entry here, unlike in the message file.
  std::vector<std::size_t> shown;
  for (std::size_t n = 0; n < entries.size(); ++n)
    if (!entries[n].Get(JournalEntry::text).empty()) shown.push_back(n);
  // Keeps the newest end of the list: 10 entries with a limit of 3 lose the first 7. The size test
  // must come first, or the end of the erased range would lie before the start. A negative limit
  // keeps all.
  if (o.last >= 0 && shown.size() > static_cast<std::size_t>(o.last)) shown.erase(shown.begin(), shown.end() - o.last);
  const bool colour = UseColour(env, o);
  for (std::size_t n : shown) {
    const JournalEntry& e = entries[n];
    env.out << Utf8(e.Get(JournalEntry::dateText)) << " " << Utf8(e.Get(JournalEntry::timeText)) << "  "
            << RenderPlayerText(console::TrimRight(e.Get(JournalEntry::text)), colour) << "\n";
  }
  if (shown.empty()) env.out << "The journal is empty.\n";
  return kInspectDone;
}

}  // namespace twverse
