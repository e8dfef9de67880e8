#include "empire/uninstall_file.h"

#include <utility>

#include "console/text.h"

namespace empire {

using namespace console;

std::string_view SavedRegionName(std::string_view regionName) { return BeforeLineEnd(regionName); }

std::string UninstallLine(std::int32_t sector, std::string_view regionName) {
  return IntText(sector, static_cast<int>(kUninstallSectorColumns)) + std::string(SavedRegionName(regionName)) + "\r\n";
}

std::string CutNameLine(std::int32_t sector, std::string_view regionName, std::string_view path) {
  const std::string_view kept = SavedRegionName(regionName);
  if (kept.size() == regionName.size()) return {};
  return Red() + "    \xAF The old name of sector " + LightRed() + IntText(sector) + Red() +
         " holds a line end; it is saved as " + LightRed() +
         (kept.empty() ? std::string("an empty name") : ShownText(kept)) + Red() + " in " + LightRed() +
         std::string(path) + Red() + "...";
}

UninstallEntry ParseUninstallLine(std::string_view line) {
  UninstallEntry e;
  if (line.size() < kUninstallSectorColumns) return e;
  e.sector = TextToInt(line.substr(0, kUninstallSectorColumns));
  e.savedName = line.substr(kUninstallSectorColumns, kUninstallNameLength);
  return e;
}

bool NextUninstallLine(std::string_view& rest, std::string_view& line) {
  if (rest.empty()) return false;
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != '\r' && rest[end] != '\n') ++end;
  line = rest.substr(0, end);
  if (end < rest.size()) end += rest[end] == '\r' && end + 1 < rest.size() && rest[end + 1] == '\n' ? 2u : 1u;
  rest.remove_prefix(end);
  return true;
}

std::vector<std::string_view> UninstallLines(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::string_view line; NextUninstallLine(text, line);) lines.push_back(line);
  return lines;
}

io::Result AppendUninstallLine(io::FileIo& io, const std::string& path, std::string_view line) {
  io::FileHandle h = io::kNoFile;
  io::Result rc = io.Open(path, io::OpenMode::kAppend, h);
  if (rc == io::Result::kFileNotFound) rc = io.CreateNew(path, h);
  if (io::Failed(rc)) return rc;
  std::uint64_t size = 0;
  rc = io.Size(h, size);
  std::string text(line);
  if (!io::Failed(rc) && size > 0) {
    char last = '\n';
    std::size_t got = 0;
    rc = io.Seek(h, size - 1);
    if (!io::Failed(rc)) rc = io.Read(h, &last, 1, got);
    if (!io::Failed(rc) && got != 1) rc = io::Result::kReadError;
    if (!io::Failed(rc) && last != '\n' && last != '\r') text = "\r\n" + text;
  }
  if (!io::Failed(rc)) rc = io.Seek(h, size);
  if (!io::Failed(rc)) {
    // The sector is annexed on the strength of this line: it must be on the
    // disk, not only handed to the system.
    rc = io.Write(h, text.data(), text.size());
    if (!io::Failed(rc)) rc = io.Sync(h);
    if (io::Failed(rc)) io::Ignore(io.Truncate(h, size));
  }
  // Once the line is synced a failing close loses nothing.
  io::Ignore(io.Close(h));
  return rc;
}

UninstallFile::UninstallFile(io::FileIo& io, Console& out, std::string path)
    : io_(io), out_(out), path_(std::move(path)) {}

UninstallFile::~UninstallFile() { Close(); }

io::Result UninstallFile::Create() {
  Close();
  io::FileHandle h = io::kNoFile;
  // Never over an existing file: it may hold an installation's lines.
  const io::Result rc = io_.CreateNew(path_, h);
  if (!io::Failed(rc)) handle_ = h;
  written_ = 0;
  return rc;
}

void UninstallFile::RecordConvertedSector(std::int32_t sector, std::string_view regionName) {
  if (!IsOpen()) return;
  const std::string line = UninstallLine(sector, regionName);
  if (const std::string cut = CutNameLine(sector, regionName, path_); !cut.empty()) out_.StatusLine(cut);
  if (!io::Failed(io_.Write(handle_, line.data(), line.size()))) {
    written_ += line.size();
    return;
  }
  // Part of a line would name another sector to the uninstaller.
  io::Ignore(io_.Truncate(handle_, written_));
  // Without the rest of the lines the uninstaller cannot restore every
  // name; say so once, as when the file could not be created.
  out_.StatusLine(Red() + "\xAF Error writing Uninstall file " + LightRed() + path_ + Red() + ".");
  out_.StatusLine(Red() + "\xAF Sector information will not be saved.");
  io::Ignore(io_.Close(handle_));
  handle_ = io::kNoFile;
}

void UninstallFile::Close() {
  if (!IsOpen()) return;
  io::Ignore(io_.Close(handle_));
  handle_ = io::kNoFile;
}

}  // namespace empire
