// The game file set: TWCFIG.DAT read at start, and the eight record files
// opened in the game's order, read and written one record at a time by
// number. Every failing step prints the two-line report (the result code
// with its text, then "This error occurred: " and the context naming the
// step, the record number and the full file name) and ends the program with
// the file's exit code:
//   TWCORP.DAT 2, TWSMF.DAT 4, TWPLAN.DAT 5, TWPORT.DAT 6, TWSECT.DAT 7,
//   TWSHIP.DAT 8, TWUSER.DAT 9, TWOPENG.DAT 11; a negative record number and
//   a failed journal append end with 1.
// File names are found whatever their case in the game directory.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "gamedb/records.h"
#include "io/file_io.h"

namespace gamedb {

inline constexpr const char* kConfigFileName = "TWCFIG.DAT";

enum class GameFile { kUsers, kShips, kMessages, kPlanets, kCorps, kPorts, kSectors, kJournal };

struct GameLimits {
  std::int16_t corps = 50;
  std::int16_t planets = 0;
  std::int16_t ports = 0;
  std::int16_t ships = 0;
  std::int16_t users = 0;
  std::uint16_t sectors = 0;
};

// The text of a result code ("Unknown." for codes not in the table).
std::string_view IoErrorText(int code);
// The exit code of a file (2, 4, 5, 6, 7, 8, 9, 11).
int FileExitCode(GameFile file);
std::string_view FileName(GameFile file);  // "TWUSER.DAT", ...
std::size_t RecordSize(GameFile file);

// Told of every planet, ship, user... record a GameFiles writes, after the
// write went through (the daily engine's record index keeps its places so).
class RecordWriteWatcher {
 public:
  virtual ~RecordWriteWatcher() = default;
  virtual void RecordWritten(GameFile file, std::int32_t n, const std::uint8_t* data) = 0;
};

class GameFiles {
 public:
  GameFiles(io::FileIo& io, console::Console& out, const console::Clock& clock);
  ~GameFiles();  // closes what is still open, without reports
  GameFiles(const GameFiles&) = delete;
  GameFiles& operator=(const GameFiles&) = delete;

  // Reads TWCFIG.DAT from the game path (a "/" is added when the path does
  // not end in one). False after the report when it cannot be read.
  bool OpenGameConfig(const std::string& pathToTw);
  // The one watcher of the record writes (nullptr: none).
  void SetWriteWatcher(RecordWriteWatcher* watcher) { watcher_ = watcher; }
  // From a TrackWrites(true) on, the number of every record written (a
  // message or journal record appended too) is kept, file by file, until
  // TrackWrites(false): a census after the night's work looks again only at
  // the records written since the one before it.
  void TrackWrites(bool on);
  bool TracksWrites() const { return trackWrites_; }
  // The records of a file written since TrackWrites(true), ascending, each
  // once.
  std::vector<std::int32_t> WrittenRecords(GameFile file) const;
  // Writes the in-memory record as the whole of TWCFIG.DAT; false after the
  // report when it could not be written.
  [[nodiscard]] bool RewriteGameConfig();
  // Opens the eight record files, in the game's order.
  void OpenGameFiles();
  // Opens only the record files in `used`, in the game's order: a program
  // opens (and so reads) no file it never reads or writes. The records of
  // a file not opened cannot be read or written ("File not open").
  void OpenGameFiles(std::initializer_list<GameFile> used);
  // After OpenGameFiles, before the run changes anything: the record files
  // a program reads or writes (`used`) hold what it will read. The sectors,
  // ports, planets, ships and users files hold whole records, a record for
  // each number up to their count in TWCFIG.DAT; the corporations file holds
  // whole records. The message file and the journal are appended to at
  // their number of whole records, so a part of a record at their end (what
  // an append that was stopped leaves) is written over by the next append,
  // as the game's own append does, and is no damage. A file not in `used`
  // is not looked at: it cannot stop a program that never touches it. A
  // damaged universe is refused with the report of the read that would have
  // failed first ("READING Record #n" of the first record that is not all
  // there) and the file's exit code.
  void CheckRecordFiles(std::initializer_list<GameFile> used);
  void CloseGameFiles();

  GameConfig& config() { return config_; }
  const GameConfig& config() const { return config_; }
  const GameLimits& limits() const { return limits_; }
  const std::string& gamePath() const { return gamePath_; }
  std::string FullName(GameFile file) const;
  io::FileIo& io() { return io_; }
  console::Console& out() { return out_; }

  void ReadCorp(std::int32_t n, Corp& r);
  void WriteCorp(std::int32_t n, const Corp& r);
  void ReadMessage(std::int32_t n, Message& r);
  void WriteAlien(std::int32_t n, const Message& r);
  void ReadPlanet(std::int32_t n, Planet& r);
  void WritePlanet(std::int32_t n, const Planet& r);
  void ReadPort(std::int32_t n, Port& r);
  void WritePort(std::int32_t n, const Port& r);
  void ReadSector(std::int32_t n, Sector& r);
  void WriteSector(std::int32_t n, const Sector& r);
  void ReadShip(std::int32_t n, Ship& r);
  void WriteShip(std::int32_t n, const Ship& r);
  void ReadUser(std::int32_t n, User& r);
  // One byte of user n as ReadUser would read it, with its checks and its
  // failures, without copying the record: the scans of every user for a
  // corporation's members look at one field.
  std::uint8_t ReadUserField(std::int32_t n, const U8Field& field);
  // The bytes of user n from the start of field `first` to the end of field
  // `last` into the same bytes of r, with ReadUser's checks and failures;
  // r's other bytes keep what they held. For the scans of every user that
  // look at a few fields of a 1,426-byte record.
  void ReadUserPart(std::int32_t n, User& r, const FieldInfo& first, const FieldInfo& last);
  void WriteUser(std::int32_t n, const User& r);

  // Records first..last of a record file in ascending order, read 16 KiB at
  // a time instead of one call a record: each is copied into r, then
  // visit(n) is called. The failures are those of reading the records one
  // by one (a record past the file's end fails as ReadRecord does); an
  // interrupt stops before the next record. visit may write the record it
  // visits, but no later record of the file: those are read ahead of it.
  template <class R, class Visit>
  void ScanRecords(GameFile file, std::int32_t first, std::int32_t last, R& r, Visit&& visit) {
    ScanBlocks(file, first, last, [&](std::int32_t n, const std::uint8_t* data) {
      std::copy_n(data, R::kSize, r.data());
      visit(n);
    });
  }

  void StoreMessage(Message message);
  std::int16_t FindEmptyMessage();
  std::int32_t MessageFileSize();
  void AppendJournal(std::string_view text);
  void PurgeMessages(std::int16_t user);

  // Number of records now in a file (the file must be open).
  std::int32_t RecordCount(GameFile file);

  // The report of a failed step: its code, its text and the context.
  void ReportIoError(io::Result code, std::string_view context);
  // True when code is a failure, after printing its report; false (and
  // nothing printed) on success: `if (ReportIfFailed(rc, ...)) return;`.
  bool ReportIfFailed(io::Result code, std::string_view context);

 private:
  struct OpenFile {
    io::FileHandle handle = io::kNoFile;
    std::string fullName;
    std::string shownName;  // fullName as the reports show it (ShownPath)
  };
  void OpenOne(GameFile file);
  void CloseOne(GameFile file);
  void ReadRecord(GameFile file, std::string_view op, std::int32_t n, std::uint8_t* data);
  // The loop of ScanRecords over the record bytes.
  using BlockVisit = std::function<void(std::int32_t, const std::uint8_t*)>;
  void ScanBlocks(GameFile file, std::int32_t first, std::int32_t last, const BlockVisit& visit);
  // count bytes at offset in record n to out, failing as the whole record's
  // read would.
  void ReadRecordPart(GameFile file, std::string_view op, std::int32_t n, std::size_t offset, std::size_t count,
                      std::uint8_t* out);
  void WriteRecord(GameFile file, std::string_view op, std::int32_t n, const std::uint8_t* data);
  // Seeks to record n and writes it; a failure stops with exitCode (0: the
  // file's code). context(true) is what a failed seek says, context(false) a
  // failed write; it is composed only then, as records are written by the
  // ten thousand a night.
  template <class Context>
  void WriteAt(GameFile file, std::int32_t n, const std::uint8_t* data, const Context& context, int exitCode = 0);
  // The number of whole records in an open file; the result.
  io::Result SizeOf(GameFile file, std::int32_t& records);
  // The byte size of an open file: asked of the file once, then kept (see
  // known_).
  io::Result BytesOf(GameFile file, std::uint64_t& bytes);
  // The kept size of a file is forgotten (at its open and close, and after
  // a failed write).
  void Forget(GameFile file);
  [[noreturn]] void Fail(GameFile file, io::Result code, std::string_view context);
  [[noreturn]] void NegativeRecord(std::string_view op, std::int32_t n);
  std::string ResolveName(std::string_view name) const;

  io::FileIo& io_;
  console::Console& out_;
  const console::Clock& clock_;
  GameConfig config_;
  GameLimits limits_;
  std::string gamePath_;
  std::array<OpenFile, 8> files_;
  // Every message record below this one is known to be in use, so the
  // search for a free slot starts here; only our own writes change that.
  std::int32_t firstFreeMessage_ = 1;
  RecordWriteWatcher* watcher_ = nullptr;
  // The blocks of ScanRecords, one for each scan running (a visit may scan
  // another file), kept from scan to scan: the night scans a file thirty
  // times.
  std::deque<std::vector<std::uint8_t>> scanBlocks_;  // a block added leaves the others in place
  std::size_t scansRunning_ = 0;
  bool trackWrites_ = false;
  // By GameFile: a mark by record number, set when the record is written.
  std::array<std::vector<std::uint8_t>, 8> writtenMark_;

  // The byte size of each open record file, asked of the file once. A batch
  // run holds the game's directory locked and its record files are read and
  // written only through this object, so the size stays right as long as its
  // own writes are counted in: a record written past the end grows it, and a
  // failed write (which may cut the file back) or a close forgets it. The
  // night asks it over eight thousand times (every part of a user read).
  struct Known {
    bool sized = false;
    std::uint64_t bytes = 0;
  };
  std::array<Known, 8> known_{};
};

}  // namespace gamedb
