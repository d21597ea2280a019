/*
 * Carries an OS error from the failed call to a sentence for the user. LastOsError and OsErrorFrom
 * capture a number as an OsError, whose isWindowsCode flag says which numbering it belongs to;
 * ReasonFor and the Is... checks read that flag first, since one number can mean different things
 * in the two. The error state itself belongs to the C runtime, so the order matters: ClearOsError,
 * the OS call, then LastOsError or OsFailure before another call can overwrite it. Windows codes
 * go through one switch that also runs on other platforms, with the code's number as the fallback.
 */
#include "os/OsErrors.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#ifdef _WIN32
#include <stdlib.h>
#include <windows.h>
#endif

namespace vellmora {

namespace {

// The Windows system error codes a user of this tool can meet, by their
// winerror.h names; spelled out so the mapping builds on every platform.
enum WindowsCode : unsigned long {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kInvalidDrive = 15,
  kWriteProtect = 19,
  kNotReady = 21,
  kCrc = 23,
  kWriteFault = 29,
  kReadFault = 30,
  kSharingViolation = 32,
  kLockViolation = 33,
  kHandleDiskFull = 39,
  kBadNetPath = 53,
  kNetNameDeleted = 64,
  kFileExists = 80,
  kDiskFull = 112,
  kInvalidName = 123,
  kAlreadyExists = 183,
  kFilenameTooLong = 206,
  kVirusInfected = 225,
  kVirusDeleted = 226,
  kIoDevice = 1117,
  kUserMappedFile = 1224,
};

constexpr std::string_view kCloseTheGame = " (close the game and try again)";

// Returns none for an unmapped code instead of a placeholder, so WindowsErrorReason and ReasonFor
// can each use their own fallback.
std::optional<std::string> KnownWindowsReason(unsigned long code) {
  switch (code) {
    case kFileNotFound: return "The file does not exist";
    case kPathNotFound: return "The folder does not exist";
    case kInvalidDrive: return "The drive does not exist";
    case kAccessDenied:
      return "Access denied: the file or its folder is read-only or in a protected folder such as "
             "Program Files (run the editor on a copy, or with the rights to change it)";
    case kWriteProtect: return "The disk is write-protected";
    case kNotReady: return "The drive is not ready (was the disk removed?)";
    case kCrc:
    case kWriteFault:
    case kReadFault:
    case kIoDevice: return "The disk reported a hardware error";
    case kSharingViolation: return "The file is in use by another program" + std::string(kCloseTheGame);
    case kLockViolation: return "Part of the file is locked by another program" + std::string(kCloseTheGame);
    case kUserMappedFile: return "The file is loaded by a running program" + std::string(kCloseTheGame);
    case kHandleDiskFull:
    case kDiskFull: return "The disk is full (free some space and try again)";
    case kBadNetPath:
    case kNetNameDeleted: return "The network location is not available";
    case kFileExists:
    case kAlreadyExists: return "A file of that name already exists";
    case kInvalidName: return "The file name is not valid";
    case kFilenameTooLong: return "The path is too long";
    case kVirusInfected:
    case kVirusDeleted:
      return "Antivirus software blocked the file (allow the editor in its settings, or work on a copy)";
    default: return std::nullopt;
  }
}

std::string UnknownWindowsReason(unsigned long code) { return "Windows error " + std::to_string(code); }

#ifdef _WIN32
// The system's own wording, in the user's language, for codes not mapped above.
std::string SystemMessage(unsigned long code) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the call allocates the text and stores its address here,
  // which is why a pointer's address is passed as the buffer; LocalFree must release it once it is
  // copied. FORMAT_MESSAGE_IGNORE_INSERTS leaves placeholders such as %1 as they stand, as no
  // arguments are given.
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) return {};
  std::wstring wide(text, length);
  LocalFree(text);
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r' || wide.back() == L'.')) wide.pop_back();
  // The length is passed explicitly, so neither conversion call counts or writes a terminator; the
  // first one only measures the UTF-8 bytes.
  const int n = static_cast<int>(wide.size());
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}
#endif

}  // namespace

void ClearOsError() {
  errno = 0;
#ifdef _WIN32
  // LastOsError prefers this over errno, so a leftover nonzero value would hide the errno of a
  // later failure.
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

OsError OsErrorFrom(const std::error_code& error) {
#ifdef _WIN32
  // Elsewhere the system category's values are errno numbers, so only Windows needs the flag; a
  // generic-category error holds an errno value there too.
  if (error.category() == std::system_category()) return OsError{error.value(), true};
#endif
  return OsError{error.value(), false};
}

// Stays the same on every platform by leaving out the system's own wording: 112 gives the
// disk-full text, an unmapped 9999 gives "Windows error 9999".
std::string WindowsErrorReason(unsigned long code) {
  return KnownWindowsReason(code).value_or(UnknownWindowsReason(code));
}

std::string ReasonFor(const OsError& error) {
  // glibc's and the Windows runtime's strerror keep the text of each thread apart.
  // NOLINTNEXTLINE(concurrency-mt-unsafe)
  if (!error.isWindowsCode) return std::strerror(error.code) + std::string(IsInUse(error) ? kCloseTheGame : "");
  const auto code = static_cast<unsigned long>(error.code);
  if (auto known = KnownWindowsReason(code)) return *known;
#ifdef _WIN32
  const std::string system = SystemMessage(code);
  // An empty text means the system gave no message, and the number alone is returned.
  if (!system.empty()) return UnknownWindowsReason(code) + ": " + system;
#endif
  return UnknownWindowsReason(code);
}

bool IsInUse(const OsError& error) {
  // A program file that runs (ETXTBSY), or a file the system holds (EBUSY).
  if (!error.isWindowsCode) return error.code == ETXTBSY || error.code == EBUSY;
  const auto code = static_cast<unsigned long>(error.code);
  return code == kSharingViolation || code == kLockViolation || code == kUserMappedFile;
}

bool IsNoRights(const OsError& error) {
  if (error.isWindowsCode) return static_cast<unsigned long>(error.code) == kAccessDenied;
  return error.code == EACCES || error.code == EPERM;
}

bool IsReadOnlyMedium(const OsError& error) {
  if (error.isWindowsCode) return static_cast<unsigned long>(error.code) == kWriteProtect;
  return error.code == EROFS;
}

bool IsMissing(const OsError& error) {
  if (error.isWindowsCode) {
    const auto code = static_cast<unsigned long>(error.code);
    return code == kFileNotFound || code == kPathNotFound || code == kInvalidDrive;
  }
  // ENOTDIR means a part of the path that should be a folder is something else, so the file cannot
  // exist there.
  return error.code == ENOENT || error.code == ENOTDIR;
}

Error InUseFailure(const std::string& file, const OsError& os) {
  return Error{ErrorKind::InUse, file,
               "the file is in use by another program, most likely the game itself; nothing was written" +
                   std::string(kCloseTheGame),
               os};
}

Error OsFailure(ErrorKind kind, const std::string& file) {
  // Taken before the strings are built, since library calls made for them may change errno.
  const OsError os = LastOsError();
  return Error{kind, file, ReasonFor(os), os};
}

}  // namespace vellmora
