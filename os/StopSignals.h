#pragma once
// Ctrl-C, Ctrl-\, a closed terminal or a polite kill must not stop a write
// halfway. Once the handlers are installed, SIGINT, SIGTERM, SIGHUP, SIGQUIT,
// SIGUSR1, SIGUSR2, SIGALRM and SIGXCPU (on Windows the console's Ctrl-C,
// Ctrl-Break, close, log-off and shut-down events) end the program as before,
// except while a DeferStops lives: then the stop waits until the last one
// ends, and the program ends there by the same signal (its exit status, and
// for SIGQUIT its core dump). A long step that can be abandoned whole (the
// backup copy) asks StopRequested() and gives up cleanly. Signals of a fault
// (SIGSEGV, SIGBUS, SIGABRT and their kind) are never held.

namespace vellmora {

// Installs the handlers; calling it again does nothing more.
void InstallStopHandlers();

// Whether a stop came while stops were deferred, and waits.
[[nodiscard]] bool StopRequested();

// Whether a DeferStops lives now: a write is in steps a stop must wait for.
// A window told that the session ends (WM_ENDSESSION, which no console
// handler sees) asks the session to wait while this holds.
[[nodiscard]] bool StopsDeferred();

class [[nodiscard]] DeferStops {
 public:
  DeferStops();
  ~DeferStops();
  DeferStops(const DeferStops&) = delete;
  DeferStops& operator=(const DeferStops&) = delete;
};

}  // namespace vellmora
