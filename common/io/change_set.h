// What a run changed on disk, file by file: the form in which the
// transaction hands its work to the commit, to the undo files and to the
// preview summary. Paths are as the programs opened them (relative to the
// working directory, or absolute).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace io {

// The bytes of one side of a changed stretch: its own (a change read from an
// undo file, or made by hand), or a view of memory held by whoever made the
// change (a transaction's images: no copy of a night's megabytes is made,
// and the view lives as long as that holder says). Own bytes never change:
// copies share them, and keep them as long as any copy lives.
class RegionBytes {
 public:
  RegionBytes() = default;
  RegionBytes(std::string own) : own_(std::make_shared<const std::string>(std::move(own))), view_(*own_) {}
  RegionBytes(const char* text) : RegionBytes(std::string(text)) {}
  static RegionBytes View(std::string_view bytes) {
    RegionBytes b;
    b.view_ = bytes;
    return b;
  }
  std::string_view view() const { return view_; }
  operator std::string_view() const { return view_; }
  const char* data() const { return view_.data(); }
  std::size_t size() const { return view_.size(); }
  bool empty() const { return view_.empty(); }
  char operator[](std::size_t i) const { return view_[i]; }
  bool owned() const { return own_ != nullptr; }
  friend bool operator==(const RegionBytes& a, std::string_view b) { return a.view_ == b; }

 private:
  std::shared_ptr<const std::string> own_;
  std::string_view view_;
};

// One changed stretch of a file. before holds the bytes that were there
// (shorter than after, or empty, where the file grew), after the bytes the
// run leaves.
struct RegionChange {
  std::uint64_t offset = 0;
  RegionBytes before;
  RegionBytes after;
};

struct FileChange {
  std::string path;
  bool existedBefore = false;
  std::uint64_t sizeBefore = 0;
  bool existsAfter = false;
  std::uint64_t sizeAfter = 0;
  std::vector<RegionChange> regions;  // ascending, not overlapping
  // The permission bits of a file that was there and that the run removed,
  // where the file system has them: a file put back gets them again.
  std::optional<unsigned> permissionsBefore;
};

using ChangeSet = std::vector<FileChange>;

// The same changes holding bytes of their own: to keep beyond the life of
// the memory a transaction's change set views.
inline ChangeSet OwnedCopy(const ChangeSet& changes) {
  ChangeSet out = changes;
  for (FileChange& f : out)
    for (RegionChange& r : f.regions) {
      if (!r.before.owned()) r.before = std::string(r.before.view());
      if (!r.after.owned()) r.after = std::string(r.after.view());
    }
  return out;
}

}  // namespace io
