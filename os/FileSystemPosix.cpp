#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "os/FileSystemPlatform.h"
#include "os/OsErrors.h"

namespace vellmora::platform {

namespace fs = std::filesystem;

int SeekTo(std::FILE* f, std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    errno = EOVERFLOW;
    return -1;
  }
  return fseeko(f, static_cast<off_t>(offset), SEEK_SET);
}

std::int64_t TellEnd(std::FILE* f) {
  if (fseeko(f, 0, SEEK_END) != 0) return -1;
  return ftello(f);
}

int SyncToDisk(std::FILE* f) { return fsync(fileno(f)); }

int SetLength(std::FILE* f, std::uint64_t size) {
  if (size > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    errno = EOVERFLOW;
    return -1;
  }
  return ftruncate(fileno(f), static_cast<off_t>(size));
}

Result<FileIdentity> IdentityOf(std::FILE* f, const std::string& name) {
  struct stat info {};
  if (fstat(fileno(f), &info) != 0) return OsFailure(ErrorKind::ReadFailed, name);
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

Result<std::uint32_t> AccessOf(std::FILE* f, const std::string& name) {
  struct stat info {};
  if (fstat(fileno(f), &info) != 0) return OsFailure(ErrorKind::ReadFailed, name);
  return static_cast<std::uint32_t>(info.st_mode & 07777);
}

Status ShareReadAccess(std::FILE* f, std::uint32_t access, const std::string& name) {
  struct stat info {};
  if (fstat(fileno(f), &info) != 0) return OsFailure(ErrorKind::WriteFailed, name);
  const mode_t mode = static_cast<mode_t>((access & 0444U) | S_IRUSR) | (info.st_mode & S_IWUSR);
  if (fchmod(fileno(f), mode) != 0) return OsFailure(ErrorKind::WriteFailed, name);
  return Success();
}

Result<bool> TryLock(std::FILE* f, const std::string& name) {
  if (flock(fileno(f), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return false;
    Error failed = OsFailure(ErrorKind::WriteFailed, name);
    failed.reason = "cannot lock the file: " + failed.reason;
    return failed;
  }
  return true;
}

void Unlock(std::FILE* f) { flock(fileno(f), LOCK_UN); }

// A shared extent on file systems that offer one, else a copy that never
// passes through this process. Nothing when the kernel declines or fails part
// way (another file system, an old kernel, a disk error): the chunked copy
// then starts over and reports any error with the file it belongs to.
std::optional<std::uint64_t> KernelCopy(std::FILE* source, std::FILE* target, std::uint64_t size,
                                        const std::function<bool()>& stop) {
  // Bytes still in either stream's buffer must be in the files first.
  if (std::fflush(source) != 0 || std::fflush(target) != 0) return std::nullopt;
  off_t in = 0;
  off_t out = 0;
  std::uint64_t done = 0;
  // A chunk at a time, so that `stop` is heard as often as in the chunked copy.
  while (done < size && !(stop && stop())) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kChunkSize));
    const ssize_t got = copy_file_range(fileno(source), &in, fileno(target), &out, want, 0);
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    done += static_cast<std::uint64_t>(got);
  }
  // Start the disk writing now, so that it overlaps the caller's check of
  // the copy instead of following it; sync() still waits for all of it.
  (void)sync_file_range(fileno(target), 0, 0, SYNC_FILE_RANGE_WRITE);
  return done;
}

// Opened without waiting: a FIFO would otherwise block the open until some
// other program opened its other end.
std::FILE* OpenStream(const fs::path& path, OpenMode mode) {
  const bool reading = mode == OpenMode::Read || mode == OpenMode::ReadReplaceable;
  int flags = (reading ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (mode == OpenMode::CreateNew) flags |= O_CREAT | O_EXCL;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, reading ? "rb" : "r+b");
  if (f == nullptr) ::close(fd);
  return f;
}

std::optional<std::string> WhyNotARegularFile(std::FILE* f) {
  struct stat info {};
  if (fstat(fileno(f), &info) != 0) return ReasonFor(LastOsError());
  if (S_ISREG(info.st_mode)) {
    // Reads and writes of a regular file never wait anyway; this keeps it so
    // should the platform ever differ.
    const int flags = fcntl(fileno(f), F_GETFL);
    if (flags != -1) fcntl(fileno(f), F_SETFL, flags & ~O_NONBLOCK);
    return std::nullopt;
  }
  if (S_ISDIR(info.st_mode)) return "Is a directory, not a file";
  if (S_ISFIFO(info.st_mode)) return "is a FIFO (named pipe), not a regular file";
  if (S_ISSOCK(info.st_mode)) return "is a socket, not a regular file";
  if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) return "is a device, not a regular file";
  return "not a regular file";
}

Status RenameNoReplace(const fs::path& from, const fs::path& to) {
  // One step where the file system offers it: the file never has two names.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Success();
  if (errno == EEXIST) return OsFailure(ErrorKind::NameTaken, DisplayPath(to));
  // Else link() refuses an existing name atomically; filesystems without
  // hard links fall back to a checked rename.
  if (::link(from.c_str(), to.c_str()) == 0) {
    if (::unlink(from.c_str()) != 0) {
      Error failed = OsFailure(ErrorKind::WriteFailed, DisplayPath(from));
      failed.reason =
          "is also named " + DisplayPath(to) + " now, and this old name could not be removed: " + failed.reason;
      return failed;
    }
    return Success();
  }
  if (errno == EEXIST) return OsFailure(ErrorKind::NameTaken, DisplayPath(to));
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) return Error{ErrorKind::NameTaken, DisplayPath(to), "File exists", {}};
  if (std::rename(from.c_str(), to.c_str()) != 0) return OsFailure(ErrorKind::WriteFailed, DisplayPath(to));
  return Success();
}

Result<FileIdentity> IdentityAt(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return OsFailure(ErrorKind::ReadFailed, DisplayPath(path));
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

Status SyncFolder(const fs::path& folder) {
  const fs::path name = folder.empty() ? fs::path(".") : folder;
  const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return OsFailure(ErrorKind::WriteFailed, DisplayPath(name));
  const int synced = fsync(fd);
  const Error failed = OsFailure(ErrorKind::WriteFailed, DisplayPath(name));
  ::close(fd);
  // A file system that cannot sync a folder keeps its names in order anyway.
  if (synced != 0 && failed.os.code != EINVAL && failed.os.code != ENOTSUP) return failed;
  return Success();
}

std::optional<FileIdentity> StandardStreamIdentity(int descriptor) {
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

Status RenameReplacing(const fs::path& from, const fs::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return OsFailure(ErrorKind::WriteFailed, DisplayPath(to));
  return Success();
}

}  // namespace vellmora::platform
