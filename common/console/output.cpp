/*
 * Gathers bytes in a fixed buffer and passes them to write(2) when it fills or is flushed. Write
 * advances filled_, Send advances sent_, and Flush resets both. The signal path runs Send alone,
 * so it can interrupt the others and continue from their counters.
 */
#include "console/output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace console {

namespace {

// Constant initialization makes the buffer usable by a handler before any dynamic initialization
// has run.
constinit OutputBuffer standardOutput{STDOUT_FILENO};

}  // namespace

// With 65,530 bytes held, a 10-byte text fills the last 6 places, flushes, and stores the other 4
// at the start.
void OutputBuffer::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t filled = filled_.load(std::memory_order_relaxed);
    if (filled == kCapacity) {
      Flush();
      filled = 0;
    }
    const std::size_t n = std::min(kCapacity - filled, bytes.size());
    std::memcpy(bytes_.data() + filled, bytes.data(), n);
    filled_.store(filled + n, std::memory_order_release);
    bytes.remove_prefix(n);
  }
}

void OutputBuffer::Send() {
  const std::size_t filled = filled_.load(std::memory_order_acquire);
  std::size_t sent = sent_.load(std::memory_order_acquire);
  while (sent < filled) {
    const ssize_t n = ::write(fd_, bytes_.data() + sent, filled - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
    sent_.store(sent, std::memory_order_release);
  }
}

void OutputBuffer::Flush() {
  Send();
  // Emptied in this order, so a handler in between finds nothing to send.
  filled_.store(0, std::memory_order_release);
  // Resetting sent_ first would let a handler see the old filled_ and write the whole buffer
  // again.
  sent_.store(0, std::memory_order_release);
}

void OutputBuffer::FlushFromSignalHandler() {
  // The interrupted code may be about to read errno, which write can change.
  const int savedErrno = errno;
  Send();
  errno = savedErrno;
}

OutputBuffer& StandardOutput() {
  // A program that ends through std::terminate still shows what it gathered.
  static const std::terminate_handler previous = std::set_terminate([] {
    standardOutput.FlushFromSignalHandler();
    if (previous) previous();
    std::abort();
  });
  return standardOutput;
}

void FlushStandardOutputFromSignalHandler() { standardOutput.FlushFromSignalHandler(); }

void WriteStandardError(std::string_view text) {
  standardOutput.Flush();
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace console
