#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <limits>

#include "os/Console.h"
#include "os/FileSystemPlatform.h"
#include "os/OsErrors.h"

namespace vellmora::platform {

namespace fs = std::filesystem;

namespace {

[[nodiscard]] HANDLE HandleOf(std::FILE* f) { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))); }

[[nodiscard]] Error LastWindowsError(ErrorKind kind, const std::string& name) {
  const OsError os{static_cast<int>(GetLastError()), true};
  return Error{kind, name, ReasonFor(os), os};
}

[[nodiscard]] Result<FileIdentity> IdentityOfHandle(HANDLE handle, const std::string& name) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info) == 0) return LastWindowsError(ErrorKind::ReadFailed, name);
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// One byte at 2^62: no file reaches it, so the lock never blocks a reader
// of the real bytes (Windows enforces byte-range locks on reads).
[[nodiscard]] OVERLAPPED LockRange() {
  OVERLAPPED range{};
  range.OffsetHigh = 0x40000000;
  return range;
}

}  // namespace

int SeekTo(std::FILE* f, std::uint64_t offset) { return _fseeki64(f, static_cast<__int64>(offset), SEEK_SET); }

std::int64_t TellEnd(std::FILE* f) {
  if (_fseeki64(f, 0, SEEK_END) != 0) return -1;
  return _ftelli64(f);
}

int SyncToDisk(std::FILE* f) { return _commit(_fileno(f)); }

int SetLength(std::FILE* f, std::uint64_t size) {
  if (size > static_cast<std::uint64_t>(std::numeric_limits<__int64>::max())) {
    errno = EOVERFLOW;
    return -1;
  }
  errno = _chsize_s(_fileno(f), static_cast<__int64>(size));
  return errno == 0 ? 0 : -1;
}

Result<FileIdentity> IdentityOf(std::FILE* f, const std::string& name) { return IdentityOfHandle(HandleOf(f), name); }

Result<std::uint32_t> AccessOf(std::FILE* f, const std::string& name) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(HandleOf(f), &info) == 0) return LastWindowsError(ErrorKind::ReadFailed, name);
  return static_cast<std::uint32_t>(info.dwFileAttributes);
}

Status ShareReadAccess(std::FILE* f, std::uint32_t access, const std::string& name) {
  constexpr DWORD kShared =
      FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  FILE_BASIC_INFO info{};  // times of 0 stay as they are
  info.FileAttributes = static_cast<DWORD>(access) & kShared;
  if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (SetFileInformationByHandle(HandleOf(f), FileBasicInfo, &info, sizeof info) == 0)
    return LastWindowsError(ErrorKind::WriteFailed, name);
  return Success();
}

Result<bool> TryLock(std::FILE* f, const std::string& name) {
  OVERLAPPED range = LockRange();
  if (LockFileEx(HandleOf(f), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range) == 0) {
    const DWORD code = GetLastError();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return false;
    const OsError os{static_cast<int>(code), true};
    return Error{ErrorKind::WriteFailed, name, "cannot lock the file: " + ReasonFor(os), os};
  }
  return true;
}

void Unlock(std::FILE* f) {
  OVERLAPPED range = LockRange();
  UnlockFileEx(HandleOf(f), 0, 1, 0, &range);
}

// Windows's streams are copied chunk by chunk.
std::optional<std::uint64_t> KernelCopy(std::FILE* /*source*/, std::FILE* /*target*/, std::uint64_t /*size*/,
                                        const std::function<bool()>& /*stop*/) {
  return std::nullopt;
}

namespace {

// A reader sharing delete access, so a file replaced by a rename over its
// name (the stack record) is never kept from it by a program reading it.
std::FILE* OpenReplaceableToRead(const fs::path& path) {
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    _doserrno = static_cast<unsigned long>(GetLastError());
    errno = EACCES;
    return nullptr;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, "rb");
  if (f == nullptr) _close(fd);
  return f;
}

}  // namespace

std::FILE* OpenStream(const fs::path& path, OpenMode mode) {
  switch (mode) {
    case OpenMode::Read: return _wfopen(path.c_str(), L"rb");
    case OpenMode::ReadReplaceable: return OpenReplaceableToRead(path);
    case OpenMode::Update: return _wfopen(path.c_str(), L"r+b");
    case OpenMode::CreateNew: {
      const int fd = _wopen(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
      if (fd < 0) return nullptr;
      std::FILE* f = _fdopen(fd, "w+b");
      if (f == nullptr) _close(fd);
      return f;
    }
  }
  return nullptr;
}

// A pipe, a console or another device opened by name is no disk file.
std::optional<std::string> WhyNotARegularFile(std::FILE* f) {
  if (GetFileType(HandleOf(f)) == FILE_TYPE_DISK) return std::nullopt;
  return "not a disk file (a device or a pipe)";
}

Status RenameNoReplace(const fs::path& from, const fs::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails if `to` exists.
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) == 0) {
    const OsError os{static_cast<int>(GetLastError()), true};
    const bool taken = os.code == ERROR_ALREADY_EXISTS || os.code == ERROR_FILE_EXISTS;
    return Error{taken ? ErrorKind::NameTaken : ErrorKind::WriteFailed, DisplayPath(to), ReasonFor(os), os};
  }
  return Success();
}

Result<FileIdentity> IdentityAt(const fs::path& path) {
  // No access rights asked: this works on files open elsewhere and on folders.
  HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return LastWindowsError(ErrorKind::ReadFailed, DisplayPath(path));
  auto identity = IdentityOfHandle(handle, DisplayPath(path));
  CloseHandle(handle);
  return identity;
}

// Windows gives names with write-through instead.
Status SyncFolder(const fs::path& /*folder*/) { return Success(); }

std::optional<FileIdentity> StandardStreamIdentity(int descriptor) {
  const HANDLE handle = GetStdHandle(descriptor == kStandardOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info) == 0) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

Status RenameReplacing(const fs::path& from, const fs::path& to) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0)
    return LastWindowsError(ErrorKind::WriteFailed, DisplayPath(to));
  return Success();
}

}  // namespace vellmora::platform
