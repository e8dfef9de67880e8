// Ctrl-C, SIGTERM and SIGHUP end a run between two record operations rather
// than in the middle of one: the handler only raises a flag, and the game
// file layer calls ThrowIfInterrupted before each record it touches. The
// ProgramExit that follows unwinds through the destructors, which write the
// log's trailer and restore the terminal. A second signal while the first is
// still pending ends the program at once, unless it comes within half a
// second of the first (the same request sent to the process and its group)
// or the clean-up is already under way.
#pragma once

#include <csignal>

namespace console {

namespace detail {
// The signal caught, 0 when none: written by the handler only.
inline volatile std::sig_atomic_t caughtSignal = 0;
// ThrowIfInterrupted once a signal was caught.
void ThrowCaughtInterrupt();
}  // namespace detail

// Installs the handlers (without SA_RESTART, so a blocking read returns).
void InstallInterruptHandlers();
bool InterruptRequested();
// The signal number that was caught, 0 when none.
int InterruptSignal();
// Throws ProgramExit{kExitSignalBase + signal} when a signal was caught, once: later
// calls (clean-up on the way out) return quietly. Called before every
// record, so the test of the flag is inline.
inline void ThrowIfInterrupted() {
  if (detail::caughtSignal != 0) detail::ThrowCaughtInterrupt();
}
// Forgets a caught signal (tests).
void ResetInterruptForTests();

}  // namespace console
