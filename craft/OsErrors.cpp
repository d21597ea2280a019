/*
 * Turns the error code a failed system call leaves behind into an Error with a readable reason:
 * ClearOsError zeroes the code beforehand, and OsFailure, called right after the failure, reads it
 * through LastOsError and words it through ReasonFor.
 */
#include "craft/OsErrors.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <stdlib.h>
#endif

namespace vellmora {

void ClearOsError() {
  errno = 0;
#ifdef _WIN32
  // LastOsError prefers a nonzero value here over errno, so a stale one would hide the real cause.
  _doserrno = 0;
#endif
}

OsError LastOsError() {
#ifdef _WIN32
  // The C runtime folds sharing and lock violations into EACCES; the system
  // code it keeps beside errno tells them apart.
  if (_doserrno != 0) return OsError{static_cast<int>(_doserrno), true};
#endif
  return OsError{errno, false};
}

std::string WindowsErrorReason(unsigned long code) {
  switch (code) {
    case 2: return "The file does not exist";
    case 3: return "The folder does not exist";
    case 5:
      return "Access denied: the file or its folder is read-only or in a protected folder such as "
             "Program Files (run the editor on a copy, or with the rights to change it)";
    case 32:
      return "The file is in use by another program (close the game and try again)";
    case 33:
      return "Part of the file is locked by another program (close the game and try again)";
    case 39:
    case 112: return "The disk is full";
    default: return "Windows error " + std::to_string(code);
  }
}

std::string ReasonFor(const OsError& error) {
  if (error.isWindowsCode) return WindowsErrorReason(static_cast<unsigned long>(error.code));
  return std::strerror(error.code);
}

Error OsFailure(ErrorKind kind, const std::string& file) {
  // Read before any text is built, since allocating or strerror may itself change errno.
  const OsError os = LastOsError();
  return Error{kind, file, ReasonFor(os), os};
}

}  // namespace vellmora
