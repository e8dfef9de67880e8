// The limit program of the benchmarks: makes the file system calls traced
// from a program's run (trace_shim) on a copy of the same files, in the same
// order, with the same sizes, and computes nothing else: what the run would
// cost if its computing took no time at all.
//
//   limit_replay --compile TRACE OPS   turns the shim's text into OPS (once,
//                                      not timed)
//   limit_replay OPS                   replays OPS in the working directory
//
// OPS is the calls as fixed-size entries, then their names: the replay reads
// it in one go and does no parsing. Descriptors are mapped from the traced
// run's numbers to the replay's own. Syncs the run issued from several
// threads at once are issued at once here too. Every read and write goes
// through one buffer as large as the largest call, taken before the first
// call on huge pages where the system has them (as the programs hold their
// files) and never zero-filled: what is written is whatever the buffer
// holds, the bytes cost the same to write whatever they are. The limit is
// thus at least as lean as a program can be in what it replays.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Op {
  char kind;
  std::int32_t fd, dirfd, flags, mode, tid;
  std::int64_t a, b;
  std::int32_t path, path2;  // offsets into the names, -1: none
};

struct Ops {
  std::vector<Op> ops;
  std::string names;
};

std::int32_t Name(Ops& out, const std::string& s) {
  const auto at = static_cast<std::int32_t>(out.names.size());
  out.names += s;
  out.names += '\0';
  return at;
}

int Compile(const char* tracePath, const char* opsPath) {
  std::ifstream in(tracePath);
  if (!in) return 1;
  Ops out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    Op op{};
    op.path = op.path2 = -1;
    s >> op.kind;
    std::string p, q;
    switch (op.kind) {
      case 'O': {
        unsigned mode = 0;
        s >> op.fd >> op.dirfd >> op.flags >> std::oct >> mode >> std::dec;
        op.mode = static_cast<std::int32_t>(mode);
        std::getline(s >> std::ws, p);
        op.path = Name(out, p);
        break;
      }
      case 'R': case 'W': s >> op.fd >> op.a; break;
      case 'P': case 'Q': s >> op.fd >> op.a >> op.b; break;
      case 'L': s >> op.fd >> op.a >> op.b; break;
      case 'T': s >> op.fd >> op.a; break;
      case 'S': case 'D': s >> op.fd >> op.tid; break;
      case 'C': case 'F': s >> op.fd; break;
      case 'N': s >> p >> q; op.path = Name(out, p); op.path2 = Name(out, q); break;
      case 'n': s >> op.dirfd >> p >> op.fd >> q; op.path = Name(out, p); op.path2 = Name(out, q); break;
      case 'U': case 'M': std::getline(s >> std::ws, p); op.path = Name(out, p); break;
      case 'u': s >> op.dirfd >> op.flags; std::getline(s >> std::ws, p); op.path = Name(out, p); break;
      default: continue;
    }
    out.ops.push_back(op);
  }
  std::ofstream o(opsPath, std::ios::binary);
  const std::uint64_t count = out.ops.size(), size = out.names.size();
  o.write(reinterpret_cast<const char*>(&count), sizeof count);
  o.write(reinterpret_cast<const char*>(&size), sizeof size);
  o.write(reinterpret_cast<const char*>(out.ops.data()), static_cast<std::streamsize>(count * sizeof(Op)));
  o.write(out.names.data(), static_cast<std::streamsize>(size));
  return o ? 0 : 1;
}

int Replay(const char* opsPath) {
  const int in = ::open(opsPath, O_RDONLY);
  struct stat st {};
  if (in < 0 || ::fstat(in, &st) != 0) return 1;
  std::vector<char> bytes(static_cast<std::size_t>(st.st_size));
  if (::read(in, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return 1;
  ::close(in);
  std::uint64_t count = 0;
  std::memcpy(&count, bytes.data(), sizeof count);
  const Op* ops = reinterpret_cast<const Op*>(bytes.data() + 16);
  const char* names = bytes.data() + 16 + count * sizeof(Op);
  std::vector<int> fds(4096, -1);
  for (int k = 0; k < 3; ++k) fds[static_cast<std::size_t>(k)] = k;
  auto fd = [&](std::int32_t traced) {
    if (traced == AT_FDCWD) return AT_FDCWD;
    return traced >= 0 && static_cast<std::size_t>(traced) < fds.size() ? fds[static_cast<std::size_t>(traced)] : -1;
  };
  std::size_t largest = 1;
  for (std::uint64_t i = 0; i < count; ++i)
    if (ops[i].kind == 'R' || ops[i].kind == 'W' || ops[i].kind == 'P' || ops[i].kind == 'Q')
      largest = std::max(largest, static_cast<std::size_t>(ops[i].a));
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  const std::size_t mapped = (largest + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
  void* region = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (region == MAP_FAILED) return 1;
  const auto address = reinterpret_cast<std::uintptr_t>(region);
  char* const buffer = static_cast<char*>(region) + ((address + kHugePage - 1) / kHugePage * kHugePage - address);
#if defined(MADV_HUGEPAGE)
  ::madvise(buffer, mapped - static_cast<std::size_t>(buffer - static_cast<char*>(region)), MADV_HUGEPAGE);
#endif
  int ignored = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const Op& op = ops[i];
    switch (op.kind) {
      case 'O': {
        const int got = ::openat(fd(op.dirfd), names + op.path, op.flags, static_cast<mode_t>(op.mode));
        if (op.fd >= 0 && static_cast<std::size_t>(op.fd) < fds.size()) fds[static_cast<std::size_t>(op.fd)] = got;
        else if (got >= 0) ::close(got);
        break;
      }
      case 'R': ignored += ::read(fd(op.fd), buffer, static_cast<std::size_t>(op.a)) < 0; break;
      case 'W': ignored += ::write(fd(op.fd), buffer, static_cast<std::size_t>(op.a)) < 0; break;
      case 'P': ignored += ::pread(fd(op.fd), buffer, static_cast<std::size_t>(op.a), op.b) < 0; break;
      case 'Q': ignored += ::pwrite(fd(op.fd), buffer, static_cast<std::size_t>(op.a), op.b) < 0; break;
      case 'L': ignored += ::lseek(fd(op.fd), op.a, static_cast<int>(op.b)) < 0; break;
      case 'T': ignored += ::ftruncate(fd(op.fd), op.a); break;
      case 'S': case 'D': {
        // The syncs in a row; from several threads, they were issued at once.
        std::uint64_t end = i;
        std::set<std::int32_t> threads;
        while (end < count && (ops[end].kind == 'S' || ops[end].kind == 'D')) threads.insert(ops[end++].tid);
        auto sync = [&](const Op& s) { return s.kind == 'S' ? ::fsync(fd(s.fd)) : ::fdatasync(fd(s.fd)); };
        if (threads.size() < 2) {
          for (std::uint64_t k = i; k < end; ++k) ignored += sync(ops[k]);
        } else {
          std::vector<std::thread> running;
          for (std::int32_t t : threads)
            running.emplace_back([&, t] {
              for (std::uint64_t k = i; k < end; ++k)
                if (ops[k].tid == t) (void)sync(ops[k]);
            });
          for (auto& r : running) r.join();
        }
        i = end - 1;
        break;
      }
      case 'C':
        if (op.fd > 2) {
          ignored += ::close(fd(op.fd));
          if (static_cast<std::size_t>(op.fd) < fds.size()) fds[static_cast<std::size_t>(op.fd)] = -1;
        }
        break;
      case 'F': {
        struct stat s {};
        ignored += ::fstat(fd(op.fd), &s);
        break;
      }
      case 'N': ignored += ::rename(names + op.path, names + op.path2); break;
      case 'n': ignored += ::renameat(fd(op.dirfd), names + op.path, fd(op.fd), names + op.path2); break;
      case 'U': ignored += ::unlink(names + op.path); break;
      case 'u': ignored += ::unlinkat(fd(op.dirfd), names + op.path, op.flags); break;
      case 'M': ignored += ::mkdir(names + op.path, 0755); break;
    }
  }
  // Calls that failed in the run fail here as well; how many is no concern.
  (void)ignored;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--compile") == 0) return Compile(argv[2], argv[3]);
  if (argc == 2) return Replay(argv[1]);
  std::fprintf(stderr, "usage: limit_replay --compile TRACE OPS | limit_replay OPS\n");
  return 2;
}
