#pragma once
// Ctrl-C, a closed terminal or a polite kill must not stop a write halfway.
// Once the handlers are installed, SIGINT, SIGTERM and SIGHUP (on Windows the
// console's Ctrl-C, Ctrl-Break and close events) end the program as before,
// except while a DeferStops lives: then the stop waits until the last one
// ends, and the program ends there. A long step that can be abandoned whole
// (the backup copy) asks StopRequested() and gives up cleanly.

namespace vellmora {

// Installs the handlers; calling it again does nothing more.
void InstallStopHandlers();

// Whether a stop came while stops were deferred, and waits.
[[nodiscard]] bool StopRequested();

class [[nodiscard]] DeferStops {
 public:
  DeferStops();
  ~DeferStops();
  DeferStops(const DeferStops&) = delete;
  DeferStops& operator=(const DeferStops&) = delete;
};

}  // namespace vellmora
