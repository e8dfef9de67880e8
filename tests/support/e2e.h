// Helpers for the end-to-end tests: temporary directories, running the real
// programs from build/bin, and comparing game files byte for byte.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

// A fresh directory under the system's temporary directory, removed with
// the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string BinPath(const std::string& program);
// Runs a program of build/bin with arguments in dir, standard input from the
// text (or /dev/null when empty), and an environment with NO_COLOR unset
// and extra variables added.
Result Run(const std::string& dir, const std::string& program, const std::vector<std::string>& args,
           const std::string& input = "", const std::map<std::string, std::string>& env = {});

// The same on a terminal of 80 x 25 (a pseudo-terminal as standard input,
// output and error), with TERM=xterm: out holds all the terminal received.
Result RunOnTerminal(const std::string& dir, const std::string& program, const std::vector<std::string>& args);

std::string ReadFile(const std::string& path);

// Every record of a game file, record 0 included.
template <class R>
std::vector<R> Records(const std::string& path) {
  const std::string bytes = ReadFile(path);
  std::vector<R> out(bytes.size() / R::kSize);
  for (std::size_t n = 0; n < out.size(); ++n)
    std::copy_n(bytes.data() + n * R::kSize, R::kSize, reinterpret_cast<char*>(out[n].bytes.data()));
  return out;
}
void WriteFile(const std::string& path, const std::string& content);
// Writes the records as a whole game file.
template <class R>
void WriteRecords(const std::string& path, const std::vector<R>& records) {
  std::string bytes;
  for (const R& r : records) bytes.append(reinterpret_cast<const char*>(r.bytes.data()), R::kSize);
  WriteFile(path, bytes);
}
bool FileExists(const std::string& path);
void RemoveFile(const std::string& path);
// Every regular file of a directory with its content.
std::map<std::string, std::string> Snapshot(const std::string& dir);
void CopyDir(const std::string& from, const std::string& to);
// Every entry under dir, recursively: its mode, size, modification time to
// the nanosecond and a SHA-256 of its bytes. A directory counts by its name
// only: the run's lock file comes and goes in it.
std::map<std::string, std::string> Listing(const std::string& dir);
// The entries that differ between two listings, one a line ("" for none).
std::string Differences(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b);

// A universe made with twverse in dir/tw and a complete KALDORNS.INI in dir
// pointing at it (the given lines replace or add keys of the defaults).
void MakeUniverse(const std::string& dir, int sectors, int seed, const std::vector<std::string>& extraArgs = {});
void WriteSettings(const std::string& dir, const std::map<std::string, std::string>& overrides);

}  // namespace e2e
