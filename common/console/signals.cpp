#include "signals.h"

#include <signal.h>

#include <csignal>

#include <initializer_list>

#include "program_exit.h"

namespace console {

namespace {

// The one piece of process-wide state: a signal handler can reach nothing else.
volatile std::sig_atomic_t caughtSignal = 0;
// Set once the ProgramExit is on its way, so clean-up code that passes a
// check again does not throw a second time while unwinding.
bool exitThrown = false;

extern "C" void OnInterrupt(int sig) {
  if (caughtSignal != 0) {
    // Asked twice: the run did not reach a safe point, so stop now.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    return;
  }
  caughtSignal = sig;
}

}  // namespace

void InstallInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

bool InterruptRequested() { return caughtSignal != 0; }

int InterruptSignal() { return caughtSignal; }

void ThrowIfInterrupted() {
  int sig = caughtSignal;
  if (sig == 0 || exitThrown) return;
  exitThrown = true;
  throw ProgramExit{128 + sig};
}

void ResetInterruptForTests() {
  caughtSignal = 0;
  exitThrown = false;
}

}  // namespace console
