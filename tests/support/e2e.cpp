/*
 * Runs the built programs as child processes and prepares and compares the directories they work
 * in. Run passes input and output through files in a temporary directory of its own, while
 * RunOnTerminal gives the child a pseudo-terminal; both start the program through Exec, which
 * settles the environment in the child. A universe is made by running twverse, but the settings
 * file is written through the config library directly. Snapshot and Listing turn a directory into
 * a map, so that states before and after a run can be compared.
 */
#include "support/e2e.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "io/digest.h"

namespace e2e {

namespace {

// Empties the directory before removing it, as rmdir takes only empty ones. If it cannot be
// opened, rmdir is still tried.
void RemoveTree(const std::string& path) {
  DIR* d = ::opendir(path.c_str());
  if (d) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      // Following these two would recurse without end or climb out of the tree.
      if (n == "." || n == "..") continue;
      std::string p = path + "/" + n;
      struct stat st {};
      // lstat does not follow links, so a link to a directory is itself unlinked and the files it
      // points to stay.
      if (::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        RemoveTree(p);
      } else {
        ::unlink(p.c_str());
      }
    }
    ::closedir(d);
  }
  ::rmdir(path.c_str());
}

// In the child: the environment of the tests, then the program.
[[noreturn]] void Exec(const std::string& exe, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env) {
  ::unsetenv("NO_COLOR");
  ::unsetenv("KALDORNS_SEED");
  // The programs show their CP437 texts in the locale's character set;
  // the tests read UTF-8 unless they name another locale.
  ::setenv("LC_ALL", "C.UTF-8", 1);
  // Comes last so that a test can choose another locale or set one of the removed variables again.
  for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
  // execv wants the program first and a null pointer last. The pointers refer to the caller's
  // strings, which live on until the program replaces this process.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(exe.c_str(), argv.data());
  ::_exit(127);
}

}  // namespace

TempDir::TempDir() {
  // An empty TMPDIR counts as unset.
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kaldorns-test-XXXXXX";
  // mkdtemp overwrites the six X in place with the name it picked, so it needs a writable buffer
  // ending in a zero byte.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() { RemoveTree(path_); }

std::string BinPath(const std::string& program) { return std::string(KALDORNS_BIN_DIR) + "/" + program; }

Result Run(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
           const std::string& input, const std::map<std::string, std::string>& env) {
  // Removed when Run returns, so the results are read into strings first. The child leaves through
  // execv or _exit and never runs this destructor.
  TempDir io;
  std::string inPath = io / "in", outPath = io / "out", errPath = io / "err";
  WriteFile(inPath, input);
  // A bare name is looked up among the built programs; one with a slash is taken as given, and if
  // relative it counts from dir, because the child changes there first.
  std::string exe = program.find('/') == std::string::npos ? BinPath(program) : program;
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // _exit instead of exit, so that the child does not flush output buffers or run exit handlers
    // copied from the test program.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    int in = input.empty() ? ::open("/dev/null", O_RDONLY) : ::open(inPath.c_str(), O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    Exec(exe, args, env);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  Result r;
  // A death by signal is reported the way shells do: SIGKILL, number 9, gives 137.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  return r;
}

// The terminal serves as input, output and error output at once, so everything lands in r.out and
// r.err stays empty.
Result RunOnTerminal(const std::string& dir, const std::string& program, const std::vector<std::string>& args) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const std::string exe = BinPath(program);
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) throw std::runtime_error("forkpty failed");
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    Exec(exe, args, {{"TERM", "xterm"}});
  }
  Result r;
  // Read until the terminal closes (the program is ending); one that waits
  // for input is stopped after 30 s.
  bool closed = false;
  // Only polls without output count, 100 ms each, so 300 of them use up the limit. A program that
  // keeps printing can run longer, and quiet spells add up.
  for (int waited = 0; waited < 30000 && !closed;) {
    pollfd p{master, POLLIN, 0};
    const int ready = ::poll(&p, 1, 100);
    if (ready > 0) {
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n > 0) r.out.append(buffer, static_cast<std::size_t>(n));
      // On Linux, reading the master fails with EIO once the other side is closed, so an error
      // means the end just as 0 does.
      closed = n <= 0;
    } else if (ready == 0) {
      waited += 100;
    }
  }
  if (!closed) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  ::close(master);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// A file that cannot be opened gives an empty string, the same as an empty file; FileExists tells
// the two apart.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << content;
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

// Takes only regular files directly in dir, keyed by bare name; subdirectories are left out. A
// missing directory gives an empty map.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return files;
  while (dirent* e = ::readdir(d)) {
    std::string p = dir + "/" + e->d_name;
    if (FileExists(p)) files[e->d_name] = ReadFile(p);
  }
  ::closedir(d);
  return files;
}

// Copies one level only, as Snapshot does, so a subdirectory such as tw needs a call of its own.
void CopyDir(const std::string& from, const std::string& to) {
  ::mkdir(to.c_str(), 0755);
  for (const auto& [name, content] : Snapshot(from)) WriteFile(to + "/" + name, content);
}

// The program runs inside dir and also gets dir in its argument, so dir should be an absolute
// path; a relative one would be looked up below itself.
void MakeUniverse(const std::string& dir, int sectors, int seed, const std::vector<std::string>& extraArgs) {
  std::vector<std::string> args{"make",   dir + "/tw",         "--sectors", std::to_string(sectors),
                                "--seed", std::to_string(seed)};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  Result r = Run(dir, "twverse", args);
  if (r.code != 0) throw std::runtime_error("twverse make failed: " + r.err);
}

}  // namespace e2e

#include "config/ini_file.h"
#include "config/settings.h"
#include "io/file_io.h"

namespace e2e {

void WriteSettings(const std::string& dir, const std::map<std::string, std::string>& overrides) {
  config::Settings s = config::EditorDefaults();
  s.PathToTW = "tw";
  s.DaysToRun = "1234567";
  s.DaysToRestock = "1234567";
  s.EnableSound = false;
  // Applied after the fixed values above, so a test can replace those too. A name the config
  // library does not know throws, which keeps a misspelt setting from being ignored.
  for (const auto& [k, v] : overrides) {
    const config::KeyInfo* key = config::FindKey(k);
    if (!key) throw std::runtime_error("unknown setting " + k);
    config::ApplyValue(s, *key, v);
  }
  auto io = io::MakePosixFileIo();
  if (!config::WriteSettings(s, *io, dir + "/KALDORNS.INI")) {
    throw std::runtime_error("cannot write KALDORNS.INI in " + dir);
  }
}

// Goes through all levels, with paths as keys. A directory is noted only as such, so a changed
// time on it makes no difference.
std::map<std::string, std::string> Listing(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    struct stat st {};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      out[e.path().string()] = "directory";
      continue;
    }
    // The time is kept to the nanosecond, so a file rewritten with the same bytes can still show
    // as changed.
    std::string entry = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    // Only regular files are read; opening a named pipe could block.
    if (S_ISREG(st.st_mode)) entry += " " + io::Sha256Hex(ReadFile(e.path()));
    out[e.path().string()] = entry;
  }
  return out;
}

// A name that is gone from b and one whose entry changed are both listed bare; one found only in b
// gets "(new)". An empty result means the maps are equal.
std::string Differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  std::string out;
  for (const auto& [name, entry] : a)
    if (!b.count(name) || b.at(name) != entry) out += name + "\n";
  for (const auto& [name, entry] : b)
    if (!a.count(name)) out += name + " (new)\n";
  return out;
}

}  // namespace e2e
