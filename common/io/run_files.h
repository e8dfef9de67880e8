// The files a journal or an undo file may name. Such a file is read back by
// a later start, possibly by root from cron, and whoever can write the
// working directory can write one: so it holds no path. Each entry names a
// file by its place (the working directory, or the game directory of the
// settings) and a base name of a fixed set, ASCII case ignored; anything
// else is refused before a byte is written. Each journal and undo file is
// also bound to the identities (inode numbers) of both directories it was
// written for, so a copy brought from another board is refused too. The
// names themselves are handed in by the programs: this door names no file
// of theirs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "io/file_io.h"

namespace io {

enum class Place : std::uint8_t { kWorking = 0, kGame = 1 };

struct NamedFile {
  Place place = Place::kWorking;
  std::string name;  // a base name of the set, as the file has it on disk
};

// The identity of a directory as a journal records it: its inode number (not
// its device, which may change across the reboot a journal is kept for).
// Zero when it is not known (a file system without inodes).
std::uint64_t DirectoryIdentity(FileIo& io, const std::string& dir);

struct RunFiles {
  // The game directory as the programs join it to a name ("tw/", "tw" or
  // "/bbs/tw/"); empty: none.
  std::string gameDir;
  // The base names a journal or an undo file may name (any case).
  std::vector<std::string> names;
  // Prefixes of numbered names: the prefix and then exactly three digits
  // (an undo-file prefix, for its files 001 to 999).
  std::vector<std::string> numberedNames;
  // The largest size a named file can have at the format's limits; sizes
  // and offsets beyond it are refused.
  std::uint64_t maxFileBytes = std::uint64_t{1} << 30;

  bool AllowsName(const std::string& base) const;
  // The place and name of a path as the programs open it; false (with the
  // reason) for a path in neither directory or of a name outside the set.
  // A directory named another way than gameDir counts as the game directory
  // when it is the same directory (io's identity).
  bool Name(FileIo& io, const std::string& path, NamedFile& out, std::string& why) const;
  // The path the programs open for a named file.
  std::string PathOf(const NamedFile& file) const;
  // The game directory as a directory name ("" for none, "." never empty
  // for a game directory given as "./").
  std::string GameDirectory() const;
};

// Where a journal or an undo file was written: both directories' identities.
struct Binding {
  std::uint64_t working = 0;
  std::uint64_t game = 0;
};
Binding BindingOf(FileIo& io, const RunFiles& files);
// Whether a file bound to recorded belongs here (present): every identity
// known on both sides equal. why names both when not.
bool SameBinding(const Binding& recorded, const Binding& present, std::string& why);

}  // namespace io
