/*
 * Holds the fixed names in one array and answers from it the name lists, the own-name tests and
 * the bundle given to the file door. The tests raise the asked name to upper case and compare it
 * as it stands, so an entry with a lower-case letter would never be found. Undo and temporary
 * names are recognised by their form.
 */
#include "empire/own_files.h"

#include <algorithm>
#include <string>

#include "io/temporary.h"

namespace empire {

namespace {

constexpr std::string_view kFixed[] = {
    kSettingsFileName, kEmpireStateFileName, kUninstallFileName, kLogFileName,
    kDayFileName,      kHistoryFileName,     kOutcomesFileName,  nav::kFedSpaceFile,
    nav::kMaxHopsFile, nav::kPortStampFile,  kJournalFileName,   kLockFileName,
};
// The journal and the lock come last: only they are left out of the
// case-blind lookup.
constexpr std::size_t kAnyCaseCount = std::size(kFixed) - 2;

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

bool IsUndoFileName(const std::string& upper) {
  const std::string_view prefix = kUndoFilePrefix;
  // The size test leaves exactly three characters after the prefix for the digit test:
  // KALDUNDO.007 passes, KALDUNDO.07 does not.
  if (upper.size() != prefix.size() + 3 || upper.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(upper.begin() + static_cast<std::ptrdiff_t>(prefix.size()), upper.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::span<const std::string_view> FixedFileNames() { return kFixed; }

std::span<const std::string_view> AnyCaseFileNames() { return std::span(kFixed).first(kAnyCaseCount); }

bool IsOwnFileName(std::string_view base) {
  const std::string upper = Upper(base);
  return std::find(std::begin(kFixed), std::end(kFixed), upper) != std::end(kFixed) || IsUndoFileName(upper);
}

bool IsOwnTemporaryName(std::string_view base) {
  const std::string name(base);
  // The name is first reduced to the file it stands in for, which must itself be an own file.
  return io::IsTemporaryName(name) && IsOwnFileName(io::TemporaryTarget(name));
}

const io::SystemFiles& SystemFileNames() {
  // Built on the first call and shared after that, so the returned reference stays valid.
  static const io::SystemFiles names = [] {
    io::SystemFiles n;
    for (std::string_view name : AnyCaseFileNames()) n.anyCase.emplace_back(name);
    n.isOwn = IsOwnFileName;
    n.passThrough = {kLogFileName, kLockFileName};
    n.journal = kJournalFileName;
    n.lock = kLockFileName;
    n.undoPrefix = kUndoFilePrefix;
    return n;
  }();
  return names;
}

}  // namespace empire
