// A run as one transaction over the files it changes. TransactionFileIo is a
// FileIo over the real one: each file is read whole when it is first opened
// and served from memory from then on; writes, truncations, removals and
// renames (a temporary file renamed over another included) happen in memory
// only, as copies of the 512-byte sectors they change laid over the image
// read from the disk. Nothing reaches the disk before Commit, which writes the rollback
// journal (journal.h), then every changed region, syncing on the way. A run
// that ends without Commit leaves the files as they were.
//
// Files that must stay outside the night (the run log, which is an
// append-only record of every attempt, and the lock file) pass straight
// through to the real file system.
//
// Those who add files of their own to the night (undo files, a state file)
// write them through this FileIo before Commit: they commit with the rest.
// Changes() gives the night's changes so far, for undo files and previews:
// the commit takes the same ones, not a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "io/change_set.h"
#include "io/file_io.h"
#include "io/journal.h"
#include "io/run_files.h"

namespace io {

class TransactionFileIo : public FileIo {
 public:
  // passThrough: names (without directory, any case) that bypass the
  // transaction (SystemFiles::passThrough: the run log and the lock file).
  explicit TransactionFileIo(FileIo& real, std::set<std::string> passThrough = {});
  ~TransactionFileIo() override;

  Result Open(const std::string& path, OpenMode mode, FileHandle& handle) override;
  Result Close(FileHandle handle) override;
  Result Seek(FileHandle handle, std::uint64_t offset) override;
  Result Read(FileHandle handle, void* buffer, std::size_t len, std::size_t& got) override;
  Result Write(FileHandle handle, const void* buffer, std::size_t len) override;
  // Bytes of Memory written whole into a file left empty (an undo file)
  // become its image as they are, not copied into sectors.
  Result WriteKept(FileHandle handle, std::string_view bytes) override;
  // Memory of the transaction's own, valid until Commit or Discard: for a
  // file's whole content, made in place and handed to WriteKept.
  char* Memory(std::size_t bytes) { return arena_.Take(bytes); }
  Result Size(FileHandle handle, std::uint64_t& size) override;
  Result Truncate(FileHandle handle, std::uint64_t size) override;
  Result Sync(FileHandle handle) override;
  Result Remove(const std::string& path) override;
  Result Rename(const std::string& from, const std::string& to) override;
  bool Exists(const std::string& path) override;
  Result ListDirectory(const std::string& dir, std::vector<std::string>& names) override;
  Result CreateWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) override;
  Result CreateNew(const std::string& path, FileHandle& handle) override;
  Result CreateNewWithPermissions(const std::string& path, unsigned permissions, FileHandle& handle) override;
  Result GetPermissions(const std::string& path, unsigned& permissions) override;
  Result SyncDirectory(const std::string& dir) override;
  // Passes straight through: a parameter file is no file of the night.
  Result OpenArgument(const std::string& path, FileHandle& handle) override;
  Result DirectoryIdentity(const std::string& dir, std::uint64_t& inode, std::uint64_t& device) override {
    return real_.DirectoryIdentity(dir, inode, device);
  }

  // What the run has changed so far, file by file in path order. Held by
  // the transaction: valid until the next call of Changes, Commit or
  // Discard (a file's entry is worked out again only once it changed).
  // The regions' bytes are views of the transaction's own images (copied
  // only where a stretch lies in pieces), so they are also valid only
  // while the files stay as they are: a write, truncation, removal or
  // rename after Changes may alter or free them (OwnedCopy keeps them).
  const ChangeSet& Changes() const;
  // Journals and writes the changes (see journal.h for the order of steps);
  // kOk when every file holds the night. A failure part way leaves the
  // journal, which the next start rolls back. Afterwards the transaction
  // starts over, reading the files anew. journalLeft (when given) tells
  // after a failure whether the journal may still be there: the files
  // could not all be taken back at once. scope: the files the journal may
  // name (a change to any other fails the commit, nothing written).
  Result Commit(const std::string& journalPath, const RunFiles& scope, bool* journalLeft = nullptr);
  // Drops every change; the next open reads the disk again.
  void Discard();

 private:
  // Memory for the files' images, given back all at once at Discard:
  // taken in large blocks (2 MiB ones on huge pages where the system has
  // them, so that a megabyte file costs a fault or two instead of hundreds),
  // with the sectors a file lets go of kept for the next.
  class Arena {
   public:
    Arena() = default;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena() { Clear(); }
    char* Take(std::size_t bytes);
    char* TakeSector();
    void GiveSector(char* sector) { freeSectors_.push_back(sector); }
    void Clear();

   private:
    struct Block {
      char* data = nullptr;
      std::size_t size = 0;
      bool mapped = false;
    };
    Block NewBlock(std::size_t bytes);
    std::vector<Block> blocks_;
    char* at_ = nullptr;  // the free part of the newest small block
    std::size_t left_ = 0;
    std::size_t nextBlock_ = 0;
    std::vector<char*> freeSectors_;
  };
  static constexpr std::size_t kSector = 512;
  static constexpr std::size_t kNoChange = static_cast<std::size_t>(-1);
  // A file's bytes as the run has them: those of base below kept, zeros
  // from kept on, and over both the run's own copy of each 512-byte sector
  // it changed. Bytes of a copy at or past size are zeros, and kept is
  // never above size, so a file that grows reads zeros where it grew.
  struct Image final : AfterImage {
    std::string_view base;  // in the arena (read, or given by WriteKept)
    std::uint64_t kept = 0;
    std::uint64_t size = 0;
    std::vector<char*> sectors;  // by sector number; null: not copied
    char* Copied(std::uint64_t k) const { return k < sectors.size() ? sectors[k] : nullptr; }
    void CopyOut(std::uint64_t at, char* out, std::size_t len) const override;
    // The bytes [at, at + len) where they lie in one piece of memory (the
    // base, or sector copies next to each other), else null.
    const char* InOnePiece(std::uint64_t at, std::size_t len) const override;
    void Put(Arena& arena, std::uint64_t at, const char* bytes, std::size_t len);
    void Cut(Arena& arena, std::uint64_t newSize);
    void Empty(Arena& arena);
  };
  struct Content {
    bool loaded = false;
    bool existedBefore = false;
    std::string_view before;  // in the arena
    bool exists = false;
    Image now;
    std::optional<unsigned> newPermissions;  // a file made by the run
    std::optional<unsigned> permissionsBefore;  // a file that was there, once the run removes it
    // The file's entry of the change set (its place in changes_, or
    // kNoChange), worked out once until the file changes again (the undo
    // file and the commit both ask).
    mutable std::size_t change = kNoChange;
    mutable bool changeKnown = false;
    void Touch() { changeKnown = false; }
    void Empty(Arena& arena) {
      now.Empty(arena);
      Touch();
    }
  };
  struct Handle {
    std::string path;
    std::uint64_t position = 0;
    bool writable = false;
    FileHandle real = kNoFile;   // a file that passes through
    Content* content = nullptr;  // files_[path], once looked up
  };

  bool PassesThrough(const std::string& path) const;
  // Loads path when first seen; kOk also when it does not exist.
  Result Load(const std::string& path, Content*& content, bool forWriting);
  Handle* Find(FileHandle handle);
  // The content a handle reads and writes. Looked up by path once, not at
  // every record: the map's nodes stay where they are until Discard.
  Content& ContentOf(Handle& h);
  Result Unknown(FileHandle handle) const;
  // A file that was there goes (removed, or renamed away): its permission
  // bits on the disk, which are still its old ones, are noted for the
  // change set.
  void NotePermissionsBefore(const std::string& path, Content& c);
  FileHandle NewHandle(const std::string& path, bool writable, std::uint64_t position);
  // The file's entry of the change set into out; false when the run left
  // it as it was.
  bool ChangeOf(const std::string& path, const Content& c, FileChange& out) const;

  FileIo& real_;
  std::set<std::string> passThrough_;
  Arena arena_;  // declared before files_, which point into it
  std::map<std::string, Content> files_;
  mutable ChangeSet changes_;  // as Changes() last gave them
  std::set<std::string> writableChecked_;
  std::map<FileHandle, Handle> handles_;
  Handle* last_ = nullptr;  // handles_[lastHandle_], the last one found
  FileHandle lastHandle_ = kNoFile;
  FileHandle next_ = 1000;
};

}  // namespace io
