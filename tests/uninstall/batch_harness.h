// A batch program's run in memory: a file system that also counts the
// writes per file and can refuse to open a chosen one, a virtual screen, a
// fixed clock, and a fresh BatchContext per run with the game path and the
// run log (colour sequences kept) switched on.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "console/clock.h"
#include "console/screen.h"
#include "console/text.h"
#include "frame/batch.h"
#include "support/game_fixture.h"
#include "support/memory_file_io.h"

namespace batchtest {

inline constexpr const char* kLogPath = "KALDORNS.LOG";

class CountingFileIo : public io::MemoryFileIo {
 public:
  io::Result Open(const std::string& path, io::OpenMode mode, io::FileHandle& handle) override {
    if (refused.count(path)) {
      handle = io::kNoFile;
      return io::Result::kAccessDenied;
    }
    const io::Result rc = MemoryFileIo::Open(path, mode, handle);
    if (!io::Failed(rc)) paths_[handle] = path;
    return rc;
  }
  io::Result Write(io::FileHandle handle, const void* buffer, std::size_t len) override {
    ++writes[paths_[handle]];
    return MemoryFileIo::Write(handle, buffer, len);
  }
  bool Exists(const std::string& path) override { return !hidden.count(path) && MemoryFileIo::Exists(path); }

  std::set<std::string> refused;      // Open fails with 5 ("access denied")
  std::set<std::string> hidden;       // the existence test fails (a directory that cannot be searched)
  std::map<std::string, int> writes;  // by path

 private:
  std::map<io::FileHandle, std::string> paths_;
};

struct BatchHarness {
  CountingFileIo io;
  console::VirtualScreen screen;
  console::FixedClock clock{console::LocalTime{1995, 3, 7, 21, 5, 7, 0}};
  std::unique_ptr<frame::BatchContext> ctx;
  // Applied to the settings of each run before it starts.
  std::function<void(config::Settings&)> adjust;

  void Write(const fixture::Universe& u) { fixture::WriteUniverse(io, u); }
  // KALDORNS.INI naming the game directory, with the log on (colour
  // sequences kept) and further "Key=Value" lines.
  void WriteSettings(const std::string& moreLines = "") {
    io.SetFile("KALDORNS.INI", std::string("[GLOBAL]\r\nPathToTW=") + fixture::kGameDir +
                                   "\r\n[LOGGING]\r\nEnableLogging=Y\r\nANSIInLog=Y\r\n"
                                   "[MISCELLANEOUS]\r\n" +
                                   moreLines);
  }

  template <class RunFn>
  int Run(RunFn run, const std::vector<std::string>& arguments = {}) {
    io.files().erase(kLogPath);
    ctx = std::make_unique<frame::BatchContext>(io, screen, clock, 1);
    ctx->settings.PathToTW = fixture::kGameDir;
    ctx->settings.EnableLogging = true;
    ctx->settings.ANSIInLog = true;
    if (adjust) adjust(ctx->settings);
    const int code = run(*ctx, arguments);
    ctx.reset();
    return code;
  }

  // The status lines of the last run as logged (header and trailer left out).
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines = io::SplitLines(io.FileText(kLogPath));
    if (lines.size() >= 3) lines.erase(lines.begin(), lines.begin() + 3);
    if (!lines.empty()) lines.pop_back();
    return lines;
  }
  // The same without colour sequences.
  std::vector<std::string> PlainLines() const {
    std::vector<std::string> lines = Lines();
    for (auto& l : lines) l = console::StripAnsi(l);
    return lines;
  }
  std::string ScreenText() const {
    std::string out;
    for (int r = 1; r <= console::Screen::kRows; ++r) out += screen.RowText(r) + "\n";
    return out;
  }

  template <class R>
  R Load(const char* file, std::int32_t n) const {
    return fixture::LoadRecord<R>(io, fixture::GamePath(file), n);
  }
  std::vector<std::uint8_t> Bytes(const std::string& path) const {
    auto it = io.files().find(path);
    return it == io.files().end() ? std::vector<std::uint8_t>{} : it->second;
  }
};

}  // namespace batchtest
