/*
 * Carries out file access on C stdio streams, with the platform differences chosen at compile
 * time. OsFileSystem hands out one shared object whose open() wraps a stream in an OsFile; ReadAll
 * and WriteVerified work on top, through the RandomAccessFile interface alone. Stream operations
 * clear the OS error first and build their Error right after a failure, so that the reason belongs
 * to that call.
 */
#include "craft/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "craft/OsErrors.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vellmora {

namespace fs = std::filesystem;

// Purely lexical: a/./b/../c becomes a/c without asking the disk, so links are not resolved.
// u8string yields char8_t, hence the copy into a std::string.
std::string DisplayPath(const fs::path& path) {
  const auto text = path.lexically_normal().make_preferred().u8string();
  return std::string(text.begin(), text.end());
}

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
#else
int SeekTo(std::FILE* f, std::uint64_t offset) {
  // A larger value would change in the cast; errno is set by hand because no system call has run
  // to set it.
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
    // A short count without a stream error is the end of the file and a success: 64 bytes asked at
    // 4500 of a 4544-byte file give 44. The error flag stays set until cleared and would make a
    // later short read look failed.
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
    // A full count may mean only that the bytes reached the stream's buffer; a full disk can show
    // up as late as sync() or close().
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
      std::clearerr(file_);
      return OsFailure(ErrorKind::WriteFailed, name_);
    }
    return Success();
  }

  Status sync() override {
    ClearOsError();
    // The flush must come first, since the disk sync covers only what the OS already holds.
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
    // Cleared before fclose, which ends the stream even when it fails: the destructor then closes
    // nothing twice, and a second close() succeeds. Reads, writes, sync() and size() must not
    // follow, as they use file_ unchecked.
    file_ = nullptr;
    if (f == nullptr) return Success();
    if (std::fclose(f) != 0) return OsFailure(ErrorKind::CloseFailed, name_);
    return Success();
  }

  const std::string& name() const override { return name_; }

#ifndef _WIN32
  // Windows refuses to rename over a file that is open without delete sharing.
  bool isStillAt(const fs::path& path) const override {
    // Device and inode together identify a file. A closed file or a path that cannot be queried
    // gives false; a symbolic link to this file gives true, because stat follows it.
    struct stat open{};
    struct stat named{};
    if (file_ == nullptr || fstat(fileno(file_), &open) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
  }
#endif

 private:
  std::FILE* file_;
  std::string name_;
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
#else
std::FILE* OpenStream(const fs::path& path, OpenMode mode) {
  switch (mode) {
    case OpenMode::Read: return std::fopen(path.c_str(), "rb");
    case OpenMode::Update: return std::fopen(path.c_str(), "r+b");
    case OpenMode::CreateNew: {
      // O_EXCL makes the check for an existing name and the creation one step. The descriptor has
      // no owner until fdopen succeeds, so a failure there must close it.
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) return nullptr;
      std::FILE* f = fdopen(fd, "w+b");
      if (f == nullptr) ::close(fd);
      return f;
    }
  }
  return nullptr;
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
    return std::unique_ptr<RandomAccessFile>(std::make_unique<OsFile>(f, name));
  }

  bool exists(const fs::path& path) override {
    std::error_code ec;
    // Looks at the link itself, so a dangling symbolic link still counts as a taken name.
    return fs::exists(fs::symlink_status(path, ec));
  }

  Status renameNoReplace(const fs::path& from, const fs::path& to) override {
    ClearOsError();
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the move fails if `to` exists.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) == 0) {
      const OsError os{static_cast<int>(GetLastError()), true};
      return Error{ErrorKind::BackupFailed, DisplayPath(to), ReasonFor(os), os};
    }
    return Success();
#else
    // link() refuses an existing name atomically; filesystems without hard
    // links fall back to a checked rename.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return Success();
    }
    // errno must be tested before exists() can change it. The check after it is needed because
    // POSIX rename silently replaces an existing file.
    if (errno == EEXIST) return OsFailure(ErrorKind::BackupFailed, DisplayPath(to));
    if (exists(to)) return Error{ErrorKind::BackupFailed, DisplayPath(to), "File exists", {}};
    if (std::rename(from.c_str(), to.c_str()) != 0) return OsFailure(ErrorKind::BackupFailed, DisplayPath(to));
    return Success();
#endif
  }

  Status remove(const fs::path& path) override {
    std::error_code ec;
    // A false return without an error means nothing was there to remove, which counts as success.
    if (!fs::remove(path, ec) && ec) {
      const OsError os = OsErrorFrom(ec);
      return Error{ErrorKind::WriteFailed, DisplayPath(path), ReasonFor(os), os};
    }
    return Success();
  }
};

}  // namespace

FileSystem& OsFileSystem() {
  static OsFileSystemImpl instance;
  return instance;
}

// Ends at the limit or at the first short read. A file of 100000 bytes takes two reads, 65536 and
// then 34464; one of exactly 65536 takes a second read that returns 0.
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

// The sizes must match too: writeAt does not truncate, so 10 bytes written over a 12-byte file
// read back as 12 and fail. On failure the file keeps whatever was written.
Status WriteVerified(RandomAccessFile& file, ByteView bytes) {
  if (Status written = file.writeAt(0, bytes); !written) return written;
  if (Status synced = file.sync(); !synced) return synced;
  auto back = ReadAll(file);
  if (!back) return back.error();
  if (!std::equal(back->begin(), back->end(), bytes.begin(), bytes.end()))
    return Error{ErrorKind::VerifyFailed, file.name(), "the bytes read back differ from those written", {}};
  return Success();
}

}  // namespace vellmora
