#include "os/ProcessStart.h"

#include "os/OsErrors.h"
#include "os/StopSignals.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace vellmora {

namespace {

#ifdef _WIN32
constexpr const char* kNullDevice = "NUL";

// Asking the C runtime about a descriptor that is not open would otherwise
// end the program through its invalid-parameter handler.
void IgnoreInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {}

// A GUI program's descriptors 0-2 may be marked open with no handle behind them (-2).
bool IsOpen(int fd) {
  const _invalid_parameter_handler previous = _set_invalid_parameter_handler(IgnoreInvalidParameter);
  const intptr_t handle = _get_osfhandle(fd);
  _set_invalid_parameter_handler(previous);
  return handle != -1 && handle != -2;
}
int OpenNull(int fd) { return _open(kNullDevice, (fd == 0 ? _O_RDONLY : _O_WRONLY) | _O_BINARY); }
int DupTo(int from, int to) { return _dup2(from, to); }
void CloseFd(int fd) { _close(fd); }
#else
constexpr const char* kNullDevice = "/dev/null";

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }
int OpenNull(int fd) { return ::open(kNullDevice, fd == STDIN_FILENO ? O_RDONLY : O_WRONLY); }
int DupTo(int from, int to) { return dup2(from, to) == to ? 0 : -1; }
void CloseFd(int fd) { ::close(fd); }
#endif

Status OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (IsOpen(fd)) continue;
    ClearOsError();
    const int null = OpenNull(fd);
    if (null < 0) return OsFailure(ErrorKind::OpenFailed, kNullDevice);
    // The lower numbers are open by now, so the new one is normally `fd` itself.
    if (null != fd) {
      const bool moved = DupTo(null, fd) == 0;
      CloseFd(null);
      if (!moved) return OsFailure(ErrorKind::OpenFailed, kNullDevice);
    }
  }
#ifdef _WIN32
  // A GUI program's streams may stand on no descriptor at all.
  if (_fileno(stdin) < 0) (void)freopen(kNullDevice, "r", stdin);
  if (_fileno(stdout) < 0) (void)freopen(kNullDevice, "w", stdout);
  if (_fileno(stderr) < 0) (void)freopen(kNullDevice, "w", stderr);
#endif
  return Success();
}

}  // namespace

Status PrepareProcess() {
#ifndef _WIN32
  ::signal(SIGXFSZ, SIG_IGN);
  // A reader that went away is a failed write the program reports, not its end.
  ::signal(SIGPIPE, SIG_IGN);
#endif
  InstallStopHandlers();
  return OpenStandardDescriptors();
}

}  // namespace vellmora
