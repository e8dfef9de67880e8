/*
 * Turns a path into a place and an allowed base name, and back into a path, and compares the
 * directory identities stored with such names. The name is checked before the directory, and
 * spelling is compared before the file system is asked. An identity of zero means unknown
 * throughout, and each comparison here treats it specially.
 */
#include "io/run_files.h"

#include <algorithm>

namespace io {

namespace {

// A lone "/" stays, since an empty string would mean no game directory.
std::string Trimmed(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::uint64_t DirectoryIdentity(FileIo& io, const std::string& dir) {
  std::uint64_t id = 0, device = 0;
  if (Failed(io.DirectoryIdentity(dir, id, device))) return 0;
  return id;
}

namespace {

// Whether two directories are one now (inode and device; 0: not known).
bool SameDirectory(FileIo& io, const std::string& a, const std::string& b) {
  std::uint64_t ia = 0, da = 0, ib = 0, db = 0;
  if (Failed(io.DirectoryIdentity(a, ia, da)) || Failed(io.DirectoryIdentity(b, ib, db))) return false;
  // Two unknown inodes are both 0 and must not pass for one directory.
  return ia != 0 && ia == ib && da == db;
}

}  // namespace

bool RunFiles::AllowsName(const std::string& base) const {
  const std::string upper = UpperAscii(base);
  if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return UpperAscii(n) == upper; }))
    return true;
  for (const std::string& prefix : numberedNames) {
    const std::string p = UpperAscii(prefix);
    // The length test comes first and keeps the three digit indexes in range. With prefix "ab",
    // "AB007" passes (5 = 2 + 3), while "AB07" and "AB0071" fail.
    if (upper.size() == p.size() + 3 && upper.compare(0, p.size(), p) == 0 && IsDigit(upper[p.size()]) &&
        IsDigit(upper[p.size() + 1]) && IsDigit(upper[p.size() + 2]))
      return true;
  }
  return false;
}

std::string RunFiles::GameDirectory() const {
  if (gameDir.empty()) return "";
  return Trimmed(gameDir);
}

bool RunFiles::Name(FileIo& io, const std::string& path, NamedFile& out, std::string& why) const {
  const std::size_t slash = path.rfind('/');
  // Set before any check, so out.name is filled even when the path is refused.
  out.name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!AllowsName(out.name)) {
    why = path + " is not a file of these programs";
    return false;
  }
  if (slash == std::string::npos) {
    out.place = Place::kWorking;
    return true;
  }
  const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
  const std::string game = GameDirectory();
  // The game directory is tested before the working one: where both are the same directory, a path
  // with a slash that names it counts as kGame, a bare name as kWorking.
  if (!game.empty() && Trimmed(dir) == game) {
    out.place = Place::kGame;
    return true;
  }
  if (Trimmed(dir) == ".") {
    out.place = Place::kWorking;
    return true;
  }
  // The same directory named another way ("tw/../tw", an absolute path).
  if (!game.empty() && SameDirectory(io, dir, game)) {
    out.place = Place::kGame;
    return true;
  }
  if (SameDirectory(io, dir, "")) {
    out.place = Place::kWorking;
    return true;
  }
  why = path + " is in neither the working directory nor the game directory" +
        (game.empty() ? std::string() : " " + game);
  return false;
}

std::string RunFiles::PathOf(const NamedFile& file) const {
  if (file.place == Place::kWorking) return file.name;
  const std::string game = GameDirectory();
  return game == "/" ? "/" + file.name : game + "/" + file.name;
}

Binding BindingOf(FileIo& io, const RunFiles& files) {
  Binding b;
  b.working = DirectoryIdentity(io, "");
  const std::string game = files.GameDirectory();
  if (!game.empty()) b.game = DirectoryIdentity(io, game);
  return b;
}

bool SameBinding(const Binding& recorded, const Binding& present, std::string& why) {
  // A present identity of 0 matches whatever was recorded. Recorded 12 and 40 fit present 12 and
  // 0, but not 12 and 41.
  const bool working = present.working == 0 || recorded.working == present.working;
  const bool game = present.game == 0 || recorded.game == present.game;
  if (working && game) return true;
  why = "written for the directories of inodes " + std::to_string(recorded.working) + " (working) and " +
        std::to_string(recorded.game) + " (game), but these are " + std::to_string(present.working) + " and " +
        std::to_string(present.game);
  return false;
}

}  // namespace io
