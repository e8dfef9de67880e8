// twverse: sample universes and record dumps (see twverse.h).
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "console/exit_codes.h"
#include "console/text.h"
#include "empire/own_files.h"
#include "frame/stopped_run.h"
#include "io/run_lock.h"
#include "tools/twverse/twverse.h"

// Gathers everything the commands need from the process into one Environment and hands it to
// twverse::Run, whose result becomes the exit code. Creating directories, locking the game
// directory and recovering a stopped run are passed as callbacks, so they happen only when called.
// The callbacks refer to io and lock, locals of main, and so must not be called after it returns.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto io = io::MakePosixFileIo();
  twverse::Environment env{*io, std::cout, std::cerr, [](const std::string& dir, std::string& reason) {
                             std::error_code ec;
                             std::filesystem::create_directories(dir, ec);
                             if (ec) reason = ec.message();
                             return !ec;
                           }};
  const char* term = std::getenv("TERM");
  const char* noColour = std::getenv("NO_COLOR");
  // Colour needs a terminal on standard output. An unset TERM doesn't rule it out, and NO_COLOR
  // counts only when it isn't empty.
  env.colourTerminal = ::isatty(1) && !(noColour && *noColour) && !(term && std::strcmp(term, "dumb") == 0);
  // Declared here rather than inside the callback, so that the lock object outlives the call that
  // takes it and lasts through Run.
  io::RunLock lock(empire::kLockFileName);
  env.lockGameDirectory = [&lock](const std::string& dir) {
    const int waitMs = io::LockWaitMilliseconds();
    std::string holder;
    const auto onWait = [&](const std::string& who) {
      std::cerr << "twverse: waiting for " << console::ShownText(who) << " to finish with " << console::ShownPath(dir)
                << " (" << io::LockWaitText(waitMs) << ")\n";
    };
    switch (lock.Take(dir, "twverse", waitMs, onWait, holder)) {
      case io::RunLock::Outcome::kTaken:
      case io::RunLock::Outcome::kNoDirectory:  // the open that follows reports it
        // Zero lets the caller go on, here even though a missing directory was not locked.
        return 0;
      case io::RunLock::Outcome::kBusy:
        std::cerr << "twverse: " << console::ShownText(holder) << " is still working on " << console::ShownPath(dir)
                  << "; nothing was changed, try again later\n";
        return console::kExitLockBusy;
      case io::RunLock::Outcome::kFailed: break;
    }
    // On this path holder carries the reason for the failure, not the name of another run.
    std::cerr << "twverse: cannot lock " << console::ShownPath(dir) << ": " << console::ShownText(holder)
              << "; nothing was changed\n";
    return 1;
  };
  env.recoverStoppedRun = [&io] { return frame::RecoverWorkingDirectory(*io, "twverse", std::cerr); };
  int code = twverse::Run(args, env);
  std::cout.flush();
  return code;
}
