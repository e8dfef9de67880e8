// The bytes of standard output, gathered and sent in few writes. The
// screens of standard output write here: the terminal screen sends each line
// as it ends, the plain screen (a pipe, a file, cron mail, the journal) only
// when the buffer is full or Flush is called: before standard error is
// written, before a wait or a prompt, and at the end of the program. A run
// stopped by a signal sends what it gathered on its way out, or from the
// handler when it is stopped at once.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <string_view>

namespace console {

class OutputBuffer {
 public:
  static constexpr std::size_t kCapacity = 64 * 1024;

  constexpr explicit OutputBuffer(int fd) : fd_(fd) {}
  ~OutputBuffer() { Flush(); }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // Gathers the bytes; a full buffer is sent first.
  void Write(std::string_view bytes);
  // Sends what was gathered, all of it (a write cut short by a signal goes
  // on); what the descriptor refuses is dropped, as stdio drops it.
  void Flush();
  // The same with nothing but write(2) and the buffer's own counters: for a
  // signal handler that ends the program at once.
  void FlushFromSignalHandler();
  std::size_t Pending() const { return filled_.load() - sent_.load(); }

 private:
  static_assert(std::atomic<std::size_t>::is_always_lock_free, "a signal handler reads the counters");
  // Writes what is gathered and not sent, with write(2) and the counters
  // only.
  void Send();
  int fd_;
  // bytes_[sent_, filled_) are gathered and not sent. A byte counts as
  // gathered only after it is copied, and as sent only after its write.
  std::atomic<std::size_t> filled_{0};
  std::atomic<std::size_t> sent_{0};
  std::array<char, kCapacity> bytes_{};
};

// The buffer of standard output (file descriptor 1), flushed at exit and
// when the program ends through std::terminate.
OutputBuffer& StandardOutput();
// Its FlushFromSignalHandler, safe in a handler before any StandardOutput().
void FlushStandardOutputFromSignalHandler();

// Writes text to standard error, after what standard output gathered: both
// may go to one file (2>&1, cron, a systemd unit), and there the order holds.
void WriteStandardError(std::string_view text);

}  // namespace console
