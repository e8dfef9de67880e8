// Status lines and the run log. A status text is CP437 with embedded ANSI
// colour sequences; the writer parses them onto a Screen, and StatusLine
// copies the text to KALDORNS.LOG when logging is on.
//
// The run log is a text file of CP437 lines ending in CR LF. Each run's part
// starts with three header lines (separator, game date - clock time,
// separator) and ends with the trailer (separator).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/clock.h"
#include "console/screen.h"
#include "io/file_io.h"

namespace console {

// The ANSI interpreter of the status lines: parser state, saved cursor.
class AnsiWriter {
 public:
  explicit AnsiWriter(Screen& screen) : screen_(screen) {}
  void Write(std::uint8_t ch);
  void Write(std::string_view text);

 private:
  enum class State { kNormal, kEscape, kParameters };
  void Run(char final);
  void Rendition();
  int NextParameter();

  Screen& screen_;
  State state_ = State::kNormal;
  std::string parameters_;
  std::size_t nextParameter_ = 0;  // where NextParameter reads in parameters_
  int savedColumn_ = 1, savedRow_ = 1;
};

class Log {
 public:
  explicit Log(io::FileIo& io) : io_(io) {}
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Opens (truncate: creates anew; else appends, creating it when missing)
  // and writes the header. A log that cannot be opened is skipped, and
  // said on standard error: the run goes on unlogged.
  void Open(const std::string& path, bool truncate, const std::string& dateText, const std::string& timeText);
  // Writes the trailer and closes; nothing when already closed.
  void Close();
  // After Close: opens the log again to append a part of the same run, with
  // its header, for what came after its program closed it (a failed
  // commit). False when this run opened no log, or it cannot be opened;
  // true when still open.
  bool Reopen();
  bool IsOpen() const { return handle_ != io::kNoFile; }
  // The result code of the write; callers ignore it. Whole lines are
  // gathered and written in blocks of kBlock bytes or more (a night logs
  // thousands of lines); a piece without newline is kept until the line's
  // end comes (or the trailer, at Close). Only whole lines ever reach the
  // file: a run killed outright loses the lines of its last block, never
  // part of a line. A write that fails (a full disk) is taken back whole
  // and said on standard error (once a run). The run's exit code stays
  // that of its work: the log is its record, not its work.
  io::Result Write(std::string_view text, bool newline);
  // Writes the lines gathered. Close does it, and so does a run's stop
  // (its unwinding closes the log); a reader of the log during the run
  // calls it first.
  io::Result Flush();
  static constexpr std::size_t kBlock = 64 * 1024;
  void SetAnsiInLog(bool keep) { ansiInLog_ = keep; }
  // Where the log's own failures are told (standard error unless set).
  void SetWarningSink(std::function<void(const std::string&)> sink) { warn_ = std::move(sink); }

 private:
  void Warn(const std::string& what, io::Result rc);

  io::FileIo& io_;
  io::FileHandle handle_ = io::kNoFile;
  std::string path_;
  std::string dateText_, timeText_;  // of the header
  std::uint64_t size_ = 0;  // the log's length after the last whole line
  std::string pending_;     // the pieces of a line not ended yet
  std::string block_;       // whole lines not written yet
  bool ansiInLog_ = true;
  bool writeFailed_ = false;
  std::function<void(const std::string&)> warn_;
};

// How a status line ends, and whether it is copied to the log (when
// logging is on).
enum class LineEnd { kNewLine, kSame };
enum class InLog { kYes, kNo };

class Console {
 public:
  Console(Screen& screen, io::FileIo& io);

  // Screen (with or without line end), then the log when logging is on and
  // log is kYes.
  void StatusLine(std::string_view text, LineEnd end = LineEnd::kNewLine, InLog log = InLog::kYes) {
    Line(text, end == LineEnd::kNewLine, log == InLog::kYes);
  }
  void StatusLine(std::string_view text, InLog log) { StatusLine(text, LineEnd::kNewLine, log); }
  void AnsiWrite(std::string_view text) { writer_.Write(text); }
  void AnsiWriteLn(std::string_view text);

  // Plain text in a console colour, not parsed for sequences: prompts and the
  // file layer's reports. colour is a PC text colour, 0-15 (16-31 blinking);
  // the background stays as it is.
  void DirectWrite(std::string_view text, std::uint8_t colour);
  void DirectLine();
  // The same, for the reports of fatal failures: when the screen is not a
  // terminal they also go to standard error, so schedulers that keep only
  // that still learn why a run failed.
  void ReportWrite(std::string_view text, std::uint8_t colour);
  void ReportLine();
  // A status line that tells why a run stops ("Unable to continue..."):
  // like StatusLine, and also to standard error when the screen is not a
  // terminal.
  void FatalLine(std::string_view text, InLog log = InLog::kYes) { Fatal(text, log == InLog::kYes); }

  // Reads one line of input (prompts), standard input unless a test set a
  // source; false at the end of input.
  bool ReadLine(std::string& line);
  void SetLineSource(std::function<bool(std::string&)> source) { lineSource_ = std::move(source); }

  Screen& screen() { return screen_; }
  Log& log() { return log_; }
  // The logging flag of StatusLine (EnableLogging, and set when the log opens).
  void SetLogging(bool on) { logging_ = on; }
  bool logging() const { return logging_; }

 private:
  void Line(std::string_view text, bool newline, bool log);
  void Fatal(std::string_view text, bool log);
  Screen& screen_;
  AnsiWriter writer_;
  Log log_;
  bool logging_ = false;
  std::function<bool(std::string&)> lineSource_;
  std::string report_;  // the report line being built, for standard error
};

}  // namespace console
