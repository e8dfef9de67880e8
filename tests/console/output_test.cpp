// The buffer of standard output: bytes gathered until Flush, sent whole and
// in order, never twice.
#include "console/output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace console {
namespace {

// A temporary file and what its descriptor has received.
class Target {
 public:
  Target() : file_(std::tmpfile()) { EXPECT_NE(file_, nullptr); }
  ~Target() { std::fclose(file_); }
  int fd() const { return ::fileno(file_); }
  std::string Received() const {
    struct stat st {};
    EXPECT_EQ(::fstat(fd(), &st), 0);
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    EXPECT_EQ(::pread(fd(), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    return bytes;
  }

 private:
  std::FILE* file_;
};

std::string Pattern(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>('a' + i % 23);
  return s;
}

TEST(OutputBuffer, GathersUntilFlushAndSendsEveryByteOnceInOrder) {
  struct Case {
    const char* name;
    std::size_t pieceSize;
    int pieces;
  };
  const Case cases[] = {
      {"lines", 81, 40},
      {"exactly the capacity", OutputBuffer::kCapacity, 1},
      {"one piece larger than the capacity", OutputBuffer::kCapacity * 2 + 17, 1},
      {"pieces that cross the capacity", 5000, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Target target;
    OutputBuffer buffer(target.fd());
    std::string expected;
    for (int n = 0; n < c.pieces; ++n) {
      const std::string piece = std::to_string(n) + Pattern(c.pieceSize);
      buffer.Write(piece);
      expected += piece;
      // Only whole buffers have gone out; the rest waits.
      const std::string received = target.Received();
      EXPECT_EQ(received.size() % OutputBuffer::kCapacity, 0u);
      EXPECT_EQ(received.size() + buffer.Pending(), expected.size());
      EXPECT_LE(buffer.Pending(), OutputBuffer::kCapacity);
    }
    buffer.Flush();
    EXPECT_EQ(buffer.Pending(), 0u);
    EXPECT_EQ(target.Received(), expected);
    buffer.Flush();
    EXPECT_EQ(target.Received(), expected);
  }
}

// The handler of a stop that cannot wait sends what was gathered; what
// comes after it (the way out, the destructor) sends nothing twice.
TEST(OutputBuffer, TheSignalHandlersFlushSendsThePendingBytesOnce) {
  Target target;
  {
    OutputBuffer buffer(target.fd());
    buffer.Write("first line\n");
    buffer.Write("second ");
    buffer.FlushFromSignalHandler();
    EXPECT_EQ(target.Received(), "first line\nsecond ");
    EXPECT_EQ(buffer.Pending(), 0u);
    buffer.FlushFromSignalHandler();
    buffer.Flush();
    EXPECT_EQ(target.Received(), "first line\nsecond ");
    buffer.Write("piece\n");
  }
  EXPECT_EQ(target.Received(), "first line\nsecond piece\n");
}

// A descriptor that takes nothing (closed) drops the bytes and the program
// goes on.
TEST(OutputBuffer, ABrokenDescriptorDropsTheBytes) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  ::close(fds[1]);
  OutputBuffer buffer(fds[1]);
  buffer.Write(Pattern(100));
  buffer.Flush();
  EXPECT_EQ(buffer.Pending(), 0u);
  buffer.Write("more");
  EXPECT_EQ(buffer.Pending(), 4u);
  buffer.Flush();
}

}  // namespace
}  // namespace console
