/*
 * Gathers the console's facts for IsDoubleClickStart and waits for a key press.
 */
#include "os/ConsoleStart.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace vellmora {

#ifdef _WIN32

bool StartedByDoubleClick(std::size_t arguments) {
  if (arguments != 0) return false;
  DWORD processes[2];
  // The full count comes back even when the array is too small, so two slots suffice.
  const DWORD count = GetConsoleProcessList(processes, 2);
  DWORD mode = 0;
  const bool inputIsConsole = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
  return IsDoubleClickStart(arguments, count, inputIsConsole);
}

void WaitForAKey() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // Keys pressed before the text was shown do not count.
  FlushConsoleInputBuffer(input);
  INPUT_RECORD record;
  DWORD read = 0;
  // Key releases and other events are dropped; a failed read ends the wait.
  while (ReadConsoleInputW(input, &record, 1, &read) != 0 && read == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

#else

bool StartedByDoubleClick(std::size_t /*arguments*/) { return false; }

void WaitForAKey() {}

#endif

}  // namespace vellmora
