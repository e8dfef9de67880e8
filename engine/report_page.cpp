/*
 * Finds an executable twverse in the directory that /proc/self/exe resolves to, then runs it as a
 * child process and waits for it to end. The night is already committed by then, so a failure
 * costs only the page and comes back as 1.
 */
#include "engine/report_page.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace engine {

std::string TwverseBesideThisProgram() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "";
  const std::filesystem::path twverse = self.parent_path() / "twverse";
  return ::access(twverse.c_str(), X_OK) == 0 ? twverse.string() : "";
}

int WriteReportPage(const std::string& twverse, const std::string& file) {
  if (twverse.empty()) {
    std::fprintf(stderr,
                 "kaldorns: the night is committed, but the report page was not written: "
                 "no twverse beside kaldorns\n");
    return 1;
  }
  // Empties the stdout buffer before the fork, so text printed earlier comes out ahead of the
  // child's.
  std::fflush(stdout);
  std::vector<std::string> args{twverse, "report", "--html", file};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    std::fprintf(stderr, "kaldorns: the night is committed, but the report page was not written: %s\n",
                 std::strerror(errno));
    return 1;
  }
  if (child == 0) {
    ::execv(twverse.c_str(), argv.data());
    std::fprintf(stderr, "kaldorns: cannot run %s: %s\n", twverse.c_str(), std::strerror(errno));
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return 1;
  }
  // A child killed by signal 9 gives 137 here, and a failed exec gives the 127 from _exit; the
  // return below reduces both to 1.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (code != 0)
    std::fprintf(stderr,
                 "kaldorns: the night is committed, but the report page was not written (twverse "
                 "ended with %d)\n",
                 code);
  return code == 0 ? 0 : 1;
}

}  // namespace engine
