// The limit of twverse log: reads a file from its start to its end through
// a buffer as large as twverse log's blocks, and computes nothing.
//
//   read_through FILE
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: read_through FILE\n");
    return 64;
  }
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  std::vector<char> buffer(std::size_t{1} << 17);
  ssize_t got = 0;
  while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
  }
  ::close(fd);
  return got < 0 ? 1 : 0;
}
