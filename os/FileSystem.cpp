#include "os/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "os/OsErrors.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vellmora {

namespace fs = std::filesystem;

std::string DisplayPath(const fs::path& path) {
  const auto text = path.lexically_normal().make_preferred().u8string();
  return std::string(text.begin(), text.end());
}

fs::path PathFromUtf8(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

namespace {

#ifdef _WIN32
int SeekTo(std::FILE* f, std::uint64_t offset) {
  return _fseeki64(f, static_cast<__int64>(offset), SEEK_SET);
}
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

Result<FileIdentity> IdentityOfHandle(HANDLE handle, const std::string& name) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(handle, &info) == 0) {
    const OsError os{static_cast<int>(GetLastError()), true};
    return Error{ErrorKind::ReadFailed, name, ReasonFor(os), os};
  }
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}
#else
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
#endif

// A buffered binary stream. Every access seeks first, which both addresses
// the file absolutely and satisfies the C rule that a seek must separate a
// write from a following read.
class OsFile final : public RandomAccessFile {
 public:
  OsFile(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
  ~OsFile() override {
    if (file_ != nullptr) std::fclose(file_);
  }
  OsFile(const OsFile&) = delete;
  OsFile& operator=(const OsFile&) = delete;

  Result<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    ClearOsError();
    if (SeekTo(file_, offset) != 0) return OsFailure(ErrorKind::ReadFailed, name_);
    const std::size_t got = std::fread(out.data(), 1, out.size(), file_);
    if (got < out.size() && std::ferror(file_) != 0) {
      std::clearerr(file_);
      return OsFailure(ErrorKind::ReadFailed, name_);
    }
    std::clearerr(file_);
    return got;
  }

  Status writeAt(std::uint64_t offset, ByteView bytes) override {
    ClearOsError();
    if (SeekTo(file_, offset) != 0) return OsFailure(ErrorKind::WriteFailed, name_);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
      std::clearerr(file_);
      return OsFailure(ErrorKind::WriteFailed, name_);
    }
    return Success();
  }

  Status setSize(std::uint64_t size) override {
    ClearOsError();
    if (std::fflush(file_) != 0) {
      std::clearerr(file_);
      return OsFailure(ErrorKind::WriteFailed, name_);
    }
    if (SetLength(file_, size) != 0) return OsFailure(ErrorKind::WriteFailed, name_);
    return Success();
  }

  Result<std::uint64_t> copyFrom(RandomAccessFile& from, std::uint64_t size,
                                 const std::function<bool()>& stop) override {
#ifndef _WIN32
    if (auto* source = dynamic_cast<OsFile*>(&from); source != nullptr && file_ != nullptr && source->file_ != nullptr)
      if (auto copied = kernelCopy(*source, size, stop)) return *copied;
#endif
    return CopyBytes(from, *this, size, stop);
  }

  Status sync() override {
    ClearOsError();
    if (std::fflush(file_) != 0) {
      std::clearerr(file_);
      return OsFailure(ErrorKind::WriteFailed, name_);
    }
    if (SyncToDisk(file_) != 0) return OsFailure(ErrorKind::WriteFailed, name_);
    return Success();
  }

  Result<std::uint64_t> size() override {
    ClearOsError();
    if (std::fflush(file_) != 0) return OsFailure(ErrorKind::WriteFailed, name_);
    const std::int64_t end = TellEnd(file_);
    if (end < 0) return OsFailure(ErrorKind::ReadFailed, name_);
    return static_cast<std::uint64_t>(end);
  }

  Status close() override {
    ClearOsError();
    std::FILE* f = file_;
    file_ = nullptr;
    locked_ = false;  // closing ends the lock
    if (f == nullptr) return Success();
    if (std::fclose(f) != 0) return OsFailure(ErrorKind::CloseFailed, name_);
    return Success();
  }

  const std::string& name() const override { return name_; }

  Result<FileIdentity> identity() override {
    if (file_ == nullptr) return Error{ErrorKind::ReadFailed, name_, "the file is closed", {}};
    ClearOsError();
#ifdef _WIN32
    return IdentityOfHandle(handle(), name_);
#else
    struct stat info{};
    if (fstat(fileno(file_), &info) != 0) return OsFailure(ErrorKind::ReadFailed, name_);
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
#endif
  }

  Result<std::uint32_t> access() override {
    if (file_ == nullptr) return Error{ErrorKind::ReadFailed, name_, "the file is closed", {}};
    ClearOsError();
#ifdef _WIN32
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(handle(), &info) == 0) return WindowsFailure(ErrorKind::ReadFailed);
    return static_cast<std::uint32_t>(info.dwFileAttributes);
#else
    struct stat info{};
    if (fstat(fileno(file_), &info) != 0) return OsFailure(ErrorKind::ReadFailed, name_);
    return static_cast<std::uint32_t>(info.st_mode & 07777);
#endif
  }

  Status shareReadAccess(std::uint32_t access) override {
    if (file_ == nullptr) return Error{ErrorKind::WriteFailed, name_, "the file is closed", {}};
    ClearOsError();
#ifdef _WIN32
    constexpr DWORD kShared =
        FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    FILE_BASIC_INFO info{};  // times of 0 stay as they are
    info.FileAttributes = static_cast<DWORD>(access) & kShared;
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (SetFileInformationByHandle(handle(), FileBasicInfo, &info, sizeof info) == 0)
      return WindowsFailure(ErrorKind::WriteFailed);
#else
    struct stat info{};
    if (fstat(fileno(file_), &info) != 0) return OsFailure(ErrorKind::WriteFailed, name_);
    const mode_t mode = static_cast<mode_t>((access & 0444U) | S_IRUSR) | (info.st_mode & S_IWUSR);
    if (fchmod(fileno(file_), mode) != 0) return OsFailure(ErrorKind::WriteFailed, name_);
#endif
    return Success();
  }

  Result<bool> tryLock() override {
    if (file_ == nullptr) return Error{ErrorKind::WriteFailed, name_, "the file is closed", {}};
    ClearOsError();
#ifdef _WIN32
    OVERLAPPED range = LockRange();
    if (LockFileEx(handle(),
                   LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range) == 0) {
      const DWORD code = GetLastError();
      if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return false;
      const OsError os{static_cast<int>(code), true};
      return Error{ErrorKind::WriteFailed, name_, "cannot lock the file: " + ReasonFor(os), os};
    }
#else
    if (flock(fileno(file_), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) return false;
      Error failed = OsFailure(ErrorKind::WriteFailed, name_);
      failed.reason = "cannot lock the file: " + failed.reason;
      return failed;
    }
#endif
    locked_ = true;
    return true;
  }

  void unlock() override {
    if (file_ == nullptr || !locked_) return;
    locked_ = false;
#ifdef _WIN32
    OVERLAPPED range = LockRange();
    UnlockFileEx(handle(), 0, 1, 0, &range);
#else
    flock(fileno(file_), LOCK_UN);
#endif
  }

  bool holdsLock() const override { return file_ != nullptr && locked_; }

 private:
#ifndef _WIN32
  // The kernel's copy between the two descriptors: a shared extent on file
  // systems that offer one, else a copy that never passes through this
  // process. Nothing when the kernel declines or fails part way (another
  // file system, an old kernel, a disk error): the chunked copy then starts
  // over and reports any error with the file it belongs to.
  std::optional<std::uint64_t> kernelCopy(OsFile& source, std::uint64_t size, const std::function<bool()>& stop) {
    // Bytes still in either stream's buffer must be in the files first.
    if (std::fflush(source.file_) != 0 || std::fflush(file_) != 0) return std::nullopt;
    off_t in = 0;
    off_t out = 0;
    std::uint64_t done = 0;
    // A chunk at a time, so that `stop` is heard as often as in the chunked copy.
    while (done < size && !(stop && stop())) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kChunkSize));
      const ssize_t got = copy_file_range(fileno(source.file_), &in, fileno(file_), &out, want, 0);
      if (got < 0) return std::nullopt;
      if (got == 0) break;
      done += static_cast<std::uint64_t>(got);
    }
    // Start the disk writing now, so that it overlaps the caller's check of
    // the copy instead of following it; sync() still waits for all of it.
    (void)sync_file_range(fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
    return done;
  }
#endif

#ifdef _WIN32
  [[nodiscard]] HANDLE handle() const { return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_))); }
  [[nodiscard]] Error WindowsFailure(ErrorKind kind) const {
    const OsError os{static_cast<int>(GetLastError()), true};
    return Error{kind, name_, ReasonFor(os), os};
  }

  // One byte at 2^62: no file reaches it, so the lock never blocks a reader
  // of the real bytes (Windows enforces byte-range locks on reads).
  static OVERLAPPED LockRange() {
    OVERLAPPED range{};
    range.OffsetHigh = 0x40000000;
    return range;
  }
#endif

  std::FILE* file_;
  std::string name_;
  bool locked_ = false;
};

#ifdef _WIN32
std::FILE* OpenStream(const fs::path& path, OpenMode mode) {
  switch (mode) {
    case OpenMode::Read: return _wfopen(path.c_str(), L"rb");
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
  if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)))) == FILE_TYPE_DISK) return std::nullopt;
  return "not a disk file (a device or a pipe)";
}
#else
// Opened without waiting: a FIFO would otherwise block the open until some
// other program opened its other end.
std::FILE* OpenStream(const fs::path& path, OpenMode mode) {
  int flags = (mode == OpenMode::Read ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  if (mode == OpenMode::CreateNew) flags |= O_CREAT | O_EXCL;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, mode == OpenMode::Read ? "rb" : "r+b");
  if (f == nullptr) ::close(fd);
  return f;
}

std::optional<std::string> WhyNotARegularFile(std::FILE* f) {
  struct stat info{};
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
#endif

// fopen opens a folder for reading on some systems; a folder is never a game
// file or catalogue, so say so instead of failing later with a stranger reason.
bool IsFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

class OsFileSystemImpl final : public FileSystem {
 public:
  Result<std::unique_ptr<RandomAccessFile>> open(const fs::path& path, OpenMode mode) override {
    const std::string name = DisplayPath(path);
    if (IsFolder(path)) return Error{ErrorKind::OpenFailed, name, "Is a directory, not a file", {}};
    ClearOsError();
    std::FILE* f = OpenStream(path, mode);
    if (f == nullptr) return OsFailure(ErrorKind::OpenFailed, name);
    if (auto why = WhyNotARegularFile(f)) {
      std::fclose(f);
      return Error{ErrorKind::OpenFailed, name, *why, {}};
    }
    // A file held for reading while another handle writes it must show
    // those bytes at the next read, not what a stream buffer kept.
    if (mode == OpenMode::Read) std::setvbuf(f, nullptr, _IONBF, 0);
    return std::unique_ptr<RandomAccessFile>(std::make_unique<OsFile>(f, name));
  }

  bool exists(const fs::path& path) override {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
  }

  Status renameNoReplace(const fs::path& from, const fs::path& to) override {
    ClearOsError();
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the move fails if `to` exists.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) == 0) {
      const OsError os{static_cast<int>(GetLastError()), true};
      const bool taken = os.code == ERROR_ALREADY_EXISTS || os.code == ERROR_FILE_EXISTS;
      return Error{taken ? ErrorKind::NameTaken : ErrorKind::WriteFailed, DisplayPath(to), ReasonFor(os), os};
    }
    return Success();
#else
    // link() refuses an existing name atomically; filesystems without hard
    // links fall back to a checked rename.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return Success();
    }
    if (errno == EEXIST) return OsFailure(ErrorKind::NameTaken, DisplayPath(to));
    if (exists(to)) return Error{ErrorKind::NameTaken, DisplayPath(to), "File exists", {}};
    if (std::rename(from.c_str(), to.c_str()) != 0) return OsFailure(ErrorKind::WriteFailed, DisplayPath(to));
    return Success();
#endif
  }

  Status remove(const fs::path& path) override {
    std::error_code ec;
    if (!fs::remove(path, ec) && ec) {
      const OsError os = OsErrorFrom(ec);
      return Error{ErrorKind::WriteFailed, DisplayPath(path), ReasonFor(os), os};
    }
    return Success();
  }

  Result<FileIdentity> identityAt(const fs::path& path) override {
    const std::string name = DisplayPath(path);
    ClearOsError();
#ifdef _WIN32
    // No access rights asked: this works on files open elsewhere and on folders.
    HANDLE handle = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const OsError os{static_cast<int>(GetLastError()), true};
      return Error{ErrorKind::ReadFailed, name, ReasonFor(os), os};
    }
    auto identity = IdentityOfHandle(handle, name);
    CloseHandle(handle);
    return identity;
#else
    struct stat info{};
    if (::stat(path.c_str(), &info) != 0) return OsFailure(ErrorKind::ReadFailed, name);
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
#endif
  }

  Result<std::vector<fs::path>> list(const fs::path& folder) override {
    std::vector<fs::path> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
      names.push_back(folder.empty() ? it->path().filename() : it->path());
    if (ec) {
      const OsError os = OsErrorFrom(ec);
      return Error{ErrorKind::ReadFailed, DisplayPath(folder), ReasonFor(os), os};
    }
    return names;
  }

  bool isLink(const fs::path& path) override {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    return !ec && fs::is_symlink(status);
  }

  bool isRegularFile(const fs::path& path) override {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    return !ec && fs::is_regular_file(status);
  }

  Status syncFolder([[maybe_unused]] const fs::path& folder) override {
#ifdef _WIN32
    return Success();
#else
    const fs::path name = folder.empty() ? fs::path(".") : folder;
    ClearOsError();
    const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return OsFailure(ErrorKind::WriteFailed, DisplayPath(name));
    const int synced = fsync(fd);
    const Error failed = OsFailure(ErrorKind::WriteFailed, DisplayPath(name));
    ::close(fd);
    // A file system that cannot sync a folder keeps its names in order anyway.
    if (synced != 0 && failed.os.code != EINVAL && failed.os.code != ENOTSUP) return failed;
    return Success();
#endif
  }
};

}  // namespace

FileSystem& OsFileSystem() {
  static OsFileSystemImpl instance;
  return instance;
}

std::shared_ptr<FileSystem> NewOsFileSystem() { return std::make_shared<OsFileSystemImpl>(); }

std::string ByteCount(std::uint64_t count) { return std::to_string(count) + " bytes"; }

Result<Bytes> ReadAll(RandomAccessFile& file, std::size_t limit) {
  Bytes all;
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    const std::size_t want = std::min(sizeof chunk, limit - all.size());
    if (want == 0) return all;
    auto got = file.readAt(all.size(), std::span(chunk, want));
    if (!got) return got.error();
    all.insert(all.end(), chunk, chunk + *got);
    if (*got < want) return all;
  }
}

Result<std::uint64_t> RandomAccessFile::copyFrom(RandomAccessFile& from, std::uint64_t size,
                                                 const std::function<bool()>& stop) {
  return CopyBytes(from, *this, size, stop);
}

Result<bool> IsStillAt(FileSystem& fs, RandomAccessFile& file, const fs::path& path) {
  auto open = file.identity();
  if (!open) return open.error();
  auto named = fs.identityAt(path);
  // Nothing at the name any more is "not this file" too.
  if (!named) return false;
  return *open == *named;
}

Result<Bytes> Buffer(std::size_t size, const std::string& file) {
  try {
    return Bytes(size);
  } catch (const std::bad_alloc&) {
    return Error{ErrorKind::ReadFailed, file, "Not enough memory for a " + std::to_string(size) + "-byte buffer", {}};
  }
}

Result<std::uint64_t> CopyBytes(RandomAccessFile& from, RandomAccessFile& to, std::uint64_t size,
                                const std::function<bool()>& stop) {
  auto chunk = Buffer(kChunkSize, from.name());
  if (!chunk) return chunk.error();
  std::uint64_t done = 0;
  while (done < size && !(stop && stop())) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk->size(), size - done));
    auto got = from.readAt(done, std::span(*chunk).first(want));
    if (!got) return got.error();
    if (*got == 0) break;
    if (Status written = to.writeAt(done, std::span(*chunk).first(*got)); !written) return written.error();
    done += *got;
  }
  return done;
}

namespace {

// The first offset in [from, to) outside every ignored range, or `to`.
std::uint64_t NextCounted(std::uint64_t from, std::uint64_t to, std::span<const ByteRange> ignored) {
  for (bool moved = true; moved && from < to;) {
    moved = false;
    for (const ByteRange& range : ignored)
      if (range.begin <= from && from < range.end) {
        from = range.end;
        moved = true;
      }
  }
  return std::min(from, to);
}

}  // namespace

Result<std::optional<std::uint64_t>> FirstDifference(RandomAccessFile& a, RandomAccessFile& b, std::uint64_t size,
                                                    std::span<const ByteRange> ignored) {
  auto left = Buffer(kChunkSize, a.name());
  if (!left) return left.error();
  auto right = Buffer(kChunkSize, b.name());
  if (!right) return right.error();
  for (std::uint64_t offset = 0; offset < size;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunkSize, size - offset));
    auto gotLeft = a.readAt(offset, std::span(*left).first(want));
    if (!gotLeft) return gotLeft.error();
    auto gotRight = b.readAt(offset, std::span(*right).first(want));
    if (!gotRight) return gotRight.error();
    const std::size_t common = std::min(*gotLeft, *gotRight);
    const std::uint64_t end = offset + common;
    // Differences are rare, so a whole chunk is compared at memory speed
    // first, and the ignored ranges are consulted only at a difference.
    const auto base = left->begin();
    const bool same = std::memcmp(left->data(), right->data(), common) == 0;
    for (std::uint64_t at = offset; !same && at < end;) {
      const auto i = static_cast<std::ptrdiff_t>(at - offset);
      const auto differs = std::mismatch(base + i, base + static_cast<std::ptrdiff_t>(common), right->begin() + i).first;
      if (differs == base + static_cast<std::ptrdiff_t>(common)) break;
      at = offset + static_cast<std::uint64_t>(differs - base);
      const std::uint64_t counted = NextCounted(at, end, ignored);
      if (counted == at) return std::optional(at);
      at = counted;
    }
    if (common < want) return std::optional(end);
    offset = end;
  }
  return std::optional<std::uint64_t>();
}

}  // namespace vellmora
