#include "os/StopSignals.h"

#include <atomic>
#include <csignal>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vellmora {

namespace {

// Touched from the handlers, so lock-free atomics only.
std::atomic<int> deferring{0};
std::atomic<int> pending{0};
static_assert(std::atomic<int>::is_always_lock_free);

#ifdef _WIN32
// Runs on a thread of its own: it can wait for the write to end, then let
// the default handling end the program.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT && event != CTRL_LOGOFF_EVENT &&
      event != CTRL_SHUTDOWN_EVENT)
    return FALSE;
  pending.store(static_cast<int>(event) + 1);
  while (deferring.load() > 0) Sleep(10);
  return FALSE;
}
#else
// Every signal whose default ends the program and that a user, a terminal or
// a limit sends from outside. Never SIGSEGV, SIGBUS, SIGFPE, SIGILL or
// SIGABRT: they tell this program is broken, and it must end where it is.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU};

// Raised again with its default, so the exit status tells the signal and a
// SIGQUIT or SIGXCPU still leaves its core dump.
void EndBy(int signal) {
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

extern "C" void OnStopSignal(int signal) {
  if (deferring.load() > 0) {
    pending.store(signal);
    return;
  }
  EndBy(signal);
}
#endif

}  // namespace

void InstallStopHandlers() {
#ifdef _WIN32
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
  for (const int signal : kStopSignals) {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // A read or write the signal interrupts goes on instead of failing.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
#endif
}

bool StopRequested() { return pending.load() != 0; }

bool StopsDeferred() { return deferring.load() > 0; }

DeferStops::DeferStops() { deferring.fetch_add(1); }

DeferStops::~DeferStops() {
  if (deferring.fetch_sub(1) != 1) return;
#ifndef _WIN32
  // The console handler's own thread ends the program on Windows.
  if (const int signal = pending.exchange(0); signal != 0) EndBy(signal);
#endif
}

}  // namespace vellmora
