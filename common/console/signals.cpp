#include "console/signals.h"

#include <signal.h>
#include <time.h>

#include <atomic>
#include <csignal>

#include <initializer_list>

#include "console/output.h"
#include "console/program_exit.h"

namespace console {

namespace {

using detail::caughtSignal;

// The process-wide state a signal handler can reach, with caughtSignal.
// Set once the ProgramExit is on its way, so clean-up code that passes a
// check again does not throw a second time while unwinding, and a further
// signal lets that clean-up finish.
volatile std::sig_atomic_t exitThrown = 0;
// When the first signal came (written and read by the handler only; the
// handlers do not interrupt each other).
timespec firstSignalAt{};

// A second request this soon after the first is the same one delivered
// twice: a supervisor such as timeout signals the process and then its group.
constexpr long kRepeatWindowMilliseconds = 500;

long MillisecondsBetween(const timespec& from, const timespec& to) {
  return (to.tv_sec - from.tv_sec) * 1000L + (to.tv_nsec - from.tv_nsec) / 1000000L;
}

extern "C" void OnInterrupt(int sig) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  if (caughtSignal == 0) {
    // The time in place before the request is seen: a handler that sees
    // the request reads the time (the compiler would otherwise store the
    // time second, and a handler running meanwhile on another thread would
    // take a request made at once for one made long ago).
    firstSignalAt = now;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    caughtSignal = sig;
    return;
  }
  // The run is already on its way out: its trailer and the terminal follow.
  if (exitThrown) return;
  if (MillisecondsBetween(firstSignalAt, now) < kRepeatWindowMilliseconds) return;
  // Asked again later: the run did not reach a safe point, so stop now,
  // after what the screen gathered for standard output.
  FlushStandardOutputFromSignalHandler();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, sig);
  action.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

bool InterruptRequested() { return caughtSignal != 0; }

int InterruptSignal() { return caughtSignal; }

void detail::ThrowCaughtInterrupt() {
  const int sig = caughtSignal;
  if (sig == 0 || exitThrown) return;
  exitThrown = 1;
  throw ProgramExit{kExitSignalBase + sig};
}

void ResetInterruptForTests() {
  caughtSignal = 0;
  exitThrown = 0;
}

}  // namespace console
