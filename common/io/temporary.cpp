/*
 * Makes temporary names, recognises them, and removes leftovers. One parser decides both whether a
 * name is temporary and where its target's part ends, so the two answers cannot disagree. Both
 * removal functions run the same loop and differ only in their test of the target's name; a
 * directory that cannot be listed counts as nothing removed.
 */
#include "io/temporary.h"

#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace io {

namespace {

// Used for making and for recognising names: with another length, leftovers of the old length
// would no longer be found.
constexpr std::size_t kUniqueLength = 6;
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool IsUniqueChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The length of the target's part of a temporary name, or 0.
std::size_t TargetLength(const std::string& name) {
  const std::string mark = kTemporaryMark;
  const auto at = name.rfind(mark);
  // A mark at offset 0 has no target before it; this also leaves 0 free to mean "not temporary".
  if (at == std::string::npos || at == 0) return 0;
  const std::string tail = name.substr(at + mark.size());
  if (!tail.empty() && tail.size() != kUniqueLength) return 0;
  for (char c : tail)
    if (!IsUniqueChar(c)) return 0;
  return at;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

// Only builds the name: nothing is created, and whether it is free shows when the file is made.
std::string TemporaryName(const std::string& path) {
  unsigned char bytes[kUniqueLength] = {};
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
    // No entropy at hand this early: the process and the clock differ
    // enough, and O_EXCL catches the rest.
    const auto pid = static_cast<std::uint64_t>(::getpid());
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::uint64_t mix = (pid * std::uint64_t{0x9E3779B97F4A7C15}) ^ now;
    for (auto& b : bytes) {
      b = static_cast<unsigned char>(mix);
      mix = mix * std::uint64_t{6364136223846793005} + std::uint64_t{1442695040888963407};
      // The low byte is taken each round, so the shift brings higher bits down into it.
      mix ^= mix >> 29;
    }
  }
  std::string name = path + kTemporaryMark;
  // sizeof counts the closing NUL, hence 62 characters: byte 255 gives index 7, 'H'.
  for (unsigned char b : bytes) name += kAlphabet[b % (sizeof kAlphabet - 1)];
  return name;
}

bool IsTemporaryName(const std::string& path) { return TargetLength(BaseName(path)) != 0; }

std::string TemporaryTarget(const std::string& path) {
  const std::string base = BaseName(path);
  const std::size_t length = TargetLength(base);
  if (length == 0) return path;
  // For "d/X.new~ab12CD" the sizes are 14 and 12, which keeps "d/", and length 1 adds "X".
  return path.substr(0, path.size() - base.size()) + base.substr(0, length);
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

namespace {

// Removes the temporary files in dir whose target's name passes ours.
template <class Ours>
int RemoveTemporaries(FileIo& io, const std::string& dir, Ours ours) {
  std::vector<std::string> names;
  if (Failed(io.ListDirectory(dir, names))) return 0;
  int removed = 0;
  for (const std::string& name : names) {
    if (!IsTemporaryName(name) || !ours(TemporaryTarget(name))) continue;
    // unlink removes a link itself, never what it points to.
    if (!Failed(io.Remove(dir.empty() ? name : dir + "/" + name))) ++removed;
  }
  return removed;
}

}  // namespace

int RemoveStaleTemporaries(FileIo& io, const std::string& dir, const SystemFiles& names) {
  // Without an isOwn function nothing is removed; calling an empty std::function would throw.
  return RemoveTemporaries(io, dir, [&](const std::string& name) { return names.isOwn && names.isOwn(name); });
}

int RemoveStaleTemporariesOf(FileIo& io, const std::string& path) {
  const std::string target = Upper(BaseName(path));
  return RemoveTemporaries(io, DirectoryOf(path), [&](const std::string& name) { return Upper(name) == target; });
}

}  // namespace io
