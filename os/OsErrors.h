#pragma once
// Turns the OS's own error numbers into reasons a user can act on.

#include <string>
#include <system_error>

#include "os/Result.h"

namespace vellmora {

// Called before an OS call, so a stale error number is not blamed on it.
void ClearOsError();
// The error of the call that just failed: errno, or on Windows the system code.
[[nodiscard]] OsError LastOsError();
// The error a std::filesystem call reported; on Windows that is a system code.
[[nodiscard]] OsError OsErrorFrom(const std::error_code& error);
[[nodiscard]] std::string ReasonFor(const OsError& error);
// Windows system error codes; plain logic, so it is tested everywhere.
[[nodiscard]] std::string WindowsErrorReason(unsigned long code);

// Whether the OS refused a file because another program has it open or
// runs from it: ETXTBSY, EBUSY, or Windows' sharing and lock violations and
// a file a running program has mapped. ReasonFor() then says to close the game.
[[nodiscard]] bool IsInUse(const OsError& error);
// The one way a refusal of the game file for that reason reads: InUse, with
// the advice to close the game and try again.
[[nodiscard]] Error InUseFailure(const std::string& file, const OsError& os);
// Whether the OS refused for lack of rights (permissions, an access list).
[[nodiscard]] bool IsNoRights(const OsError& error);
// Whether the OS refused a change because the disk or its mount is read-only.
[[nodiscard]] bool IsReadOnlyMedium(const OsError& error);
// Whether the file or a folder on its path does not exist.
[[nodiscard]] bool IsMissing(const OsError& error);

// An Error of `kind` for `path` carrying the error of the call that just failed.
[[nodiscard]] Error OsFailure(ErrorKind kind, const std::string& file);

}  // namespace vellmora
