#include "frame/file_set.h"

#include <algorithm>

#include "config/ini_file.h"
#include "config/settings.h"
#include "console/exit_codes.h"
#include "empire/own_files.h"
#include "gamedb/game_files.h"
#include "io/own_files.h"

namespace frame {

namespace {

constexpr gamedb::GameFile kRecordFiles[] = {
    gamedb::GameFile::kUsers, gamedb::GameFile::kShips,   gamedb::GameFile::kMessages, gamedb::GameFile::kPlanets,
    gamedb::GameFile::kCorps, gamedb::GameFile::kPorts,   gamedb::GameFile::kSectors,  gamedb::GameFile::kJournal,
};

// Records a game file can number (16-bit record numbers), and the largest
// record: no file of a board at the format's limits is larger than these
// allow, the undo files (two images of a night's changes) at most a few
// times that.
constexpr std::uint64_t kMostRecords = 65536;

int ExitCodeOf(const std::string& name) {
  const std::string upper = io::UpperAscii(name);
  for (const gamedb::GameFile f : kRecordFiles)
    if (upper == gamedb::FileName(f)) return gamedb::FileExitCode(f);
  return console::kExitFailure;
}

}  // namespace

std::string SettingsGameDirectory(io::FileIo& disk) {
  io::OwnFilesAnyCase own(disk, empire::SystemFileNames());
  config::IniReader ini(own);
  if (!ini.IniOpen(config::kSettingsFileName)) return {};
  config::Settings settings = config::BuiltInSettings();
  if (const config::KeyInfo* key = config::FindKey("PathToTW")) config::ApplyValue(settings, *key, ini.ReadValue(*key));
  ini.IniClose();
  return settings.PathToTW;
}

io::RunFiles BoardFiles(const std::string& pathToTw) {
  io::RunFiles files;
  files.gameDir = pathToTw;
  std::size_t largest = 0;
  files.names.push_back(gamedb::kConfigFileName);
  for (const gamedb::GameFile f : kRecordFiles) {
    files.names.emplace_back(gamedb::FileName(f));
    largest = std::max(largest, gamedb::RecordSize(f));
  }
  // The journal and the lock are never a night's: only the programs make them.
  for (const std::string_view own : empire::AnyCaseFileNames()) files.names.emplace_back(own);
  files.numberedNames.emplace_back(empire::kUndoFilePrefix);
  files.maxFileBytes = 16 * kMostRecords * largest;
  return files;
}

std::vector<UnsafeFile> FindUnsafeFiles(io::FileIo& disk, const io::RunFiles& files) {
  std::vector<UnsafeFile> found;
  std::vector<io::Place> places{io::Place::kWorking};
  if (!files.GameDirectory().empty()) places.push_back(io::Place::kGame);
  for (const io::Place place : places) {
    std::vector<std::string> names;
    if (io::Failed(disk.ListDirectory(place == io::Place::kGame ? files.GameDirectory() : "", names))) continue;
    for (const std::string& name : names) {
      // The journal too: a link there would take the commit's first write.
      const bool journal = place == io::Place::kWorking && name == empire::kJournalFileName;
      if ((!files.AllowsName(name) && !journal) || io::UpperAscii(name) == empire::kLogFileName) continue;
      const std::string path = files.PathOf({place, name});
      const io::EntryType type = disk.TypeOf(path);
      // Anything else at the journal's name fails the commit (74), nothing written.
      if (type != io::EntryType::kLink && (type != io::EntryType::kOther || journal)) continue;
      found.push_back({path, type == io::EntryType::kLink, ExitCodeOf(name)});
    }
  }
  return found;
}

}  // namespace frame
