#pragma once
// Errors a user can meet travel as values: an Error names the file, what was
// being done and the operating system's reason, and Result<T> carries either a
// value or such an Error. Nothing in the craft library throws them.

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <variant>

namespace vellmora {

enum class ErrorKind {
  OpenFailed,        // the file could not be opened at all
  ReadFailed,        // a read returned an OS error
  WriteFailed,       // a write, flush or rename returned an OS error
  CloseFailed,       // closing reported an error (pending output may be lost)
  BackupFailed,      // the backup copy could not be made; nothing was written
  BlockPastEnd,      // the craft's fields would lie past the end of the file
  KeyMoved,          // the craft's key no longer stands at the offset it was found at; pick the craft again
  FieldChanged,      // a value a change was made against changed in the file since it was read; nothing written
  FileReplaced,      // another file now stands at the game file's name; open the game folder again
  FileCutShort,      // another program made the file shorter since it was read; nothing written
  NameTaken,         // a file already stands at the name a new file was to take
  VerifyFailed,      // the bytes read back differ from those written
  ReadOnly,          // the file is open for reading only
  BadModFile,        // the file given as a mod file cannot be read as one; nothing was written
  BadSheet,          // the spreadsheet (CSV) cannot be read as a craft table; nothing was written
  ModDoesNotFit,     // the mod file does not fit this game (a key, a value, a shared block); nothing written
  CraftNotFound,     // the craft's key is empty or not in the search window; pick another craft or game
  BadStackRecord,    // the record of applied mods is unreadable or describes another backup; move it away
  NoBackup,          // nothing stands at the backup's name yet
  BadBackup,         // something stands at the backup's name that is no true copy; writes are blocked
  BackupUnreadable,  // the backup is there, but this user lacks the rights to read it; writes wait for them
  GameResized,       // the game file was cut short or grown since its backup was made; restore it first
  Busy,              // another editor holds the game file's write lock
  InUse,             // the game runs from the game file, so it cannot be opened for update now
  ValuesDiffer,      // values in the file are not those a change was made against; nothing written
  GameOverwritten,  // a restore finds other bytes in the game file than its backup's; a forced restore keeps them first
  CraftsOverlap,    // the write would touch another craft's key or block; nothing written
  BadUsage,         // a command line names what cannot be done; nothing was read or written
  // (BadUsage stays last: the editor's tests go through every kind up to it.)
};

// The OS's own error number where there is one: errno, or on Windows the
// system error code (GetLastError / _doserrno), so messages can tell a sharing
// violation from plain access denied.
struct OsError {
  int code = 0;
  bool isWindowsCode = false;
};

struct Error {
  ErrorKind kind{};
  std::string file;    // as the user should read it
  std::string reason;  // the OS reason or a plain description
  OsError os{};

  // "file: reason", the form every message and status line uses.
  [[nodiscard]] std::string describe() const { return file.empty() ? reason : file + ": " + reason; }
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : state_(std::move(error)) {}  // NOLINT: implicit by design

  [[nodiscard]] bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  [[nodiscard]] const T& value() const& {
    assert(ok());
    return std::get<T>(state_);
  }
  [[nodiscard]] T& value() & {
    assert(ok());
    return std::get<T>(state_);
  }
  [[nodiscard]] T&& value() && {
    assert(ok());
    return std::get<T>(std::move(state_));
  }
  [[nodiscard]] const Error& error() const {
    assert(!ok());
    return std::get<Error>(state_);
  }

  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

 private:
  std::variant<T, Error> state_;
};

// A fault of the program itself, never the user's: it holds in release
// builds too, and when it does not, the program says what and stops before
// anything more is written.
inline void CheckProgram(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "program fault: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

struct Ok {};
using Status = Result<Ok>;
inline Status Success() { return Ok{}; }

}  // namespace vellmora
