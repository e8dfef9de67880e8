// The programs as a sysop runs them: from cron or a systemd unit (standard
// output and standard error into one place), and stopped by a supervisor.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <map>
#include <string>

#include "support/e2e.h"

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// cron mail and the systemd journal take both streams together: a failure's
// report is told there once, not once per stream.
TEST(SysopE2E, OneStreamForBothGetsTheReportOnce) {
  e2e::TempDir dir;
  e2e::MakeUniverse(dir.path(), 300, 7);
  e2e::WriteSettings(dir.path(), {{"PathToTW", "no-such-game"}});
  for (const std::string program : {"kaldinst", "kaldorns", "kaldrset", "kaldunin"}) {
    e2e::Result r = e2e::Run(dir.path(), "/bin/sh", {"-c", "exec \"$0\" 2>&1", e2e::BinPath(program)});
    EXPECT_EQ(r.code, 1) << program << "\n" << r.out;
    EXPECT_EQ(Count(r.out, "**ERROR** [2] - File not found."), 1u) << program << "\n" << r.out;
    EXPECT_EQ(Count(r.out, "This error occurred: Opening no-such-game/TWCFIG.DAT"), 1u) << program << "\n" << r.out;
  }
}

// timeout (and other supervisors) signal the program and then its process
// group: the request arrives twice at once (here as SIGINT and SIGTERM). The run still ends at a safe
// point: exit code 130 (or 0 when it had finished), the log with its trailer,
// every game file a whole number of records.
TEST(SysopE2E, AStopSentTwiceAtOnceStillEndsAtASafePoint) {
  e2e::TempDir dir;
  e2e::MakeUniverse(dir.path(), 5000, 9);
  e2e::WriteSettings(dir.path(), {{"TurnsPerDay", "32000"}, {"UseDeathDelay", "N"}});
  e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");
  ASSERT_EQ(e2e::Run(dir.path(), "kaldinst", {}).code, 0);
  ASSERT_EQ(e2e::Run(dir.path(), "kaldrset", {}).code, 0);
  const std::string trailer = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";
  for (const int delayMicroseconds : {0, 2000, 6000}) {
    const std::size_t logBefore = e2e::ReadFile(dir / "KALDORNS.LOG").size();
    const std::string bin = e2e::BinPath("kaldorns");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // The run has its handlers once it writes to its log.
    for (int i = 0; i < 20000 && e2e::ReadFile(dir / "KALDORNS.LOG").size() == logBefore; ++i) ::usleep(100);
    ::usleep(static_cast<useconds_t>(delayMicroseconds));
    // Two different signals, so the second is not merged into the pending
    // first as a repeated one may be.
    ::kill(pid, SIGINT);
    ::kill(pid, SIGTERM);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status) << " after " << delayMicroseconds;
    EXPECT_TRUE(WEXITSTATUS(status) == 130 || WEXITSTATUS(status) == 0) << WEXITSTATUS(status);
    const std::string log = e2e::ReadFile(dir / "KALDORNS.LOG");
    ASSERT_GE(log.size(), trailer.size() + 2);
    EXPECT_NE(log.find(trailer, log.size() - trailer.size() - 16), std::string::npos) << log.substr(log.size() - 200);
    for (const auto& [name, size] : {std::pair<std::string, std::size_t>{"TWSECT.DAT", 128},
                                     {"TWPLAN.DAT", 172},
                                     {"TWUSER.DAT", 1426},
                                     {"TWSHIP.DAT", 156}}) {
      EXPECT_EQ(e2e::ReadFile(dir / ("tw/" + name)).size() % size, 0u) << name;
    }
  }
}

// The screen gathers standard output in blocks, but what goes to standard
// error (here the warning of a log that cannot be opened) still comes after
// the lines printed before it and before those printed after it.
TEST(SysopE2E, OneStreamForBothKeepsTheirOrder) {
  e2e::TempDir dir;
  e2e::MakeUniverse(dir.path(), 300, 7);
  e2e::WriteSettings(dir.path(), {{"EnableLogging", "Y"}});
  e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");
  const e2e::Result install = e2e::Run(dir.path(), "kaldinst", {}, "", {{"KALDORNS_SEED", "3"}});
  ASSERT_EQ(install.code, 0) << install.out << install.err;
  e2e::RemoveFile(dir / "KALDORNS.LOG");
  ASSERT_EQ(::mkdir((dir / "KALDORNS.LOG").c_str(), 0755), 0);
  const e2e::Result r = e2e::Run(dir.path(), "/bin/sh", {"-c", "exec \"$0\" 2>&1", e2e::BinPath("kaldorns")});
  EXPECT_EQ(r.code, 0) << r.out;
  const std::size_t banner = r.out.find("THE KALDORNS");
  const std::size_t warning = r.out.find("warning: the run log KALDORNS.LOG cannot be opened");
  const std::size_t day = r.out.find("Checking Day");
  ASSERT_NE(banner, std::string::npos) << r.out;
  ASSERT_NE(warning, std::string::npos) << r.out;
  ASSERT_NE(day, std::string::npos) << r.out;
  EXPECT_LT(banner, warning) << r.out;
  EXPECT_LT(warning, day) << r.out;
}

// The length of a file, 0 while it is missing.
std::size_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// A run stopped by SIGTERM shows, into a file, everything it printed up to
// the stop: its last status line is the log's last line before the trailer.
// Each stop comes a while after the log's header is written, however long a
// loaded machine takes to get the run that far (a stop before the run has
// set up its handling of it would show nothing).
TEST(SysopE2E, AStopShowsWhatWasPrintedBeforeIt) {
  e2e::TempDir dir;
  e2e::MakeUniverse(dir.path(), 5000, 9);
  e2e::WriteSettings(dir.path(), {{"TurnsPerDay", "32000"}, {"UseDeathDelay", "N"}, {"ANSIInLog", "N"}});
  e2e::WriteFile(dir / "MAXHOPS.DAT", " 45\r\n");
  ASSERT_EQ(e2e::Run(dir.path(), "kaldinst", {}).code, 0);
  ASSERT_EQ(e2e::Run(dir.path(), "kaldrset", {}).code, 0);
  const std::string bin = e2e::BinPath("kaldorns");
  int stopped = 0;
  for (const int delayMicroseconds : {0, 3000, 10000, 30000}) {
    const std::size_t logBefore = FileSize(dir / "KALDORNS.LOG");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      // At the lowest priority the run stays behind this test on a loaded
      // machine, so that a stop finds it still running: a night on this
      // universe takes only some tens of milliseconds.
      [[maybe_unused]] const int niced = ::nice(19);
      const int out = ::open("screen.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(out, 2);
      const int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, 0);
      ::execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Waits, a minute at most, until `ready` holds or the run has ended.
    int status = 0;
    bool ended = false;
    const auto waitFor = [&](const auto& ready) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!ended && !ready() && std::chrono::steady_clock::now() < deadline) {
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) ::usleep(100);
      }
    };
    waitFor([&] { return FileSize(dir / "KALDORNS.LOG") > logBefore; });
    const auto stopAt = std::chrono::steady_clock::now() + std::chrono::microseconds(delayMicroseconds);
    waitFor([&] { return std::chrono::steady_clock::now() >= stopAt; });
    if (!ended) {
      ::kill(pid, SIGTERM);
      while (::waitpid(pid, &status, 0) < 0) {
      }
    }
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 0) continue;  // it had finished
    ASSERT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    ++stopped;
    // Every line this run logged before its trailer is on the screen, in
    // order: the text after its last character outside ASCII, as any locale
    // shows it.
    const std::string log = e2e::ReadFile(dir / "KALDORNS.LOG").substr(logBefore);
    const std::string screen = e2e::ReadFile(dir / "screen.txt");
    const std::size_t trailer = log.rfind("\r\n-=-=");
    ASSERT_NE(trailer, std::string::npos);
    std::size_t found = 0, lines = 0;
    std::size_t first = 0;  // after the header's three lines
    for (int n = 0; n < 3; ++n) first = log.find("\r\n", first) + 2;
    for (std::size_t at = first, end; at < trailer; at = end + 2) {
      end = log.find("\r\n", at);
      std::string line = log.substr(at, end - at);
      std::size_t ascii = line.size();
      while (ascii > 0 && static_cast<unsigned char>(line[ascii - 1]) < 0x80) --ascii;
      line = line.substr(ascii);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      if (line.size() < 3 || line.find_first_not_of("-=") == std::string::npos) continue;
      const std::size_t where = screen.find(line, found);
      ASSERT_NE(where, std::string::npos) << "after " << delayMicroseconds << " us, not on the screen: " << line
                                          << "\n" << screen.substr(found, 400);
      found = where + line.size();
      ++lines;
    }
    EXPECT_GT(lines, 0u);
  }
  EXPECT_GT(stopped, 0);
}

// The editor on a terminal of the given type (empty: TERM unset), with no
// key pressed: its exit code (-1 when it was still waiting after two
// seconds) and what it wrote.
e2e::Result EditorOnTerminal(const std::string& dir, const char* term) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const std::string bin = e2e::BinPath("kaldcfg");
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return {};
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    if (*term) {
      ::setenv("TERM", term, 1);
    } else {
      ::unsetenv("TERM");
    }
    ::execl(bin.c_str(), bin.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  e2e::Result r;
  for (int waited = 0; waited < 2000;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      r.out.append(buffer, static_cast<std::size_t>(n));
    } else {
      waited += 50;
    }
  }
  // The terminal's end comes a little before the program's own.
  int status = 0;
  bool ended = false;
  for (int waited = 0; waited < 3000 && !ended; waited += 10) {
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended) ::usleep(10000);
  }
  if (ended) {
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }
  ::close(master);
  return r;
}

// A terminal that cannot place the cursor (TERM=dumb, or no TERM at all, as
// under env -i) cannot show the editor's screens: it says so and ends with
// 1 instead of waiting behind an empty screen.
TEST(SysopE2E, EditorRefusesATerminalWithoutCursorAddressing) {
  e2e::TempDir dir;
  const std::map<std::string, std::string> cases = {
      {"dumb", "kaldcfg: the terminal type \"dumb\" cannot place the cursor"},
      {"", "kaldcfg: TERM is not set"},
  };
  for (const auto& [term, message] : cases) {
    e2e::Result r = EditorOnTerminal(dir.path(), term.c_str());
    EXPECT_EQ(r.code, 1) << "TERM=" << term << "\n" << r.out;
    EXPECT_NE(r.out.find(message), std::string::npos) << "TERM=" << term << "\n" << r.out;
  }
  EXPECT_FALSE(e2e::FileExists(dir / "KALDORNS.INI"));
}

}  // namespace
