#pragma once
// A console program started from Explorer by a double click gets a console
// of its own, which closes the moment the program ends: whatever it printed
// flashes by unread. Such a start is told apart from every other: no
// arguments, the program is the console's only process (a console someone
// typed in also holds their shell), and its input is that console (so a pipe,
// a file or a CI job never waits for a key).

#include <cstddef>

namespace vellmora {

[[nodiscard]] constexpr bool IsDoubleClickStart(std::size_t arguments, unsigned long consoleProcesses,
                                                bool inputIsConsole) {
  return arguments == 0 && consoleProcesses == 1 && inputIsConsole;
}

// Asks the console (Windows); elsewhere there is no such start.
[[nodiscard]] bool StartedByDoubleClick(std::size_t arguments);

// Waits until a key is pressed in the console.
void WaitForAKey();

}  // namespace vellmora
