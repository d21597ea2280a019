/*
 * Implements file access on C streams and std::filesystem, leaving what differs between systems to
 * the platform functions. Opening a path yields a file object that owns its stream and addresses
 * it by absolute offset, so callers share no current position. Writes may rest in the stream's
 * buffer, which is why the calls that measure, resize or sync a file flush it first. The helpers
 * for reading, copying and comparing are written against the abstract interfaces, so they work
 * with other implementations too. Failures come back as values carrying the file's name, and a
 * short read means the end of the file.
 */
#include "os/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "os/FileSystemPlatform.h"
#include "os/OsErrors.h"

namespace vellmora {

namespace fs = std::filesystem;

std::string DisplayPath(const fs::path& path) {
  // Normalising is purely textual and asks nothing of the disk. The UTF-8 comes as char8_t, hence
  // the copy into a plain string.
  const auto text = path.lexically_normal().make_preferred().u8string();
  return std::string(text.begin(), text.end());
}

// The char8_t string tells the path that the bytes are UTF-8; plain char would be read in the ANSI
// code page on Windows.
fs::path PathFromUtf8(std::string_view utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

namespace {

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
    if (platform::SeekTo(file_, offset) != 0) return OsFailure(ErrorKind::ReadFailed, name_);
    const std::size_t got = std::fread(out.data(), 1, out.size(), file_);
    // Fewer bytes than asked is no failure by itself: at the end of the file the count, possibly
    // 0, is the answer. Only the stream's error flag makes it one.
    if (got < out.size() && std::ferror(file_) != 0) {
      std::clearerr(file_);
      return OsFailure(ErrorKind::ReadFailed, name_);
    }
    std::clearerr(file_);
    return got;
  }

  Status writeAt(std::uint64_t offset, ByteView bytes) override {
    ClearOsError();
    if (platform::SeekTo(file_, offset) != 0) return OsFailure(ErrorKind::WriteFailed, name_);
    // Success means the stream took the bytes, not that they reached the disk; a failure may show
    // only at a later flush or at close.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
      std::clearerr(file_);
      return OsFailure(ErrorKind::WriteFailed, name_);
    }
    return Success();
  }

  Status setSize(std::uint64_t size) override {
    ClearOsError();
    // Buffered writes go out before the length changes; flushed afterwards, they could make a
    // shortened file longer again.
    if (std::fflush(file_) != 0) {
      std::clearerr(file_);
      return OsFailure(ErrorKind::WriteFailed, name_);
    }
    if (platform::SetLength(file_, size) != 0) return OsFailure(ErrorKind::WriteFailed, name_);
    return Success();
  }

  Result<std::uint64_t> copyFrom(RandomAccessFile& from, std::uint64_t size,
                                 const std::function<bool()>& stop) override {
    // The platform's own copy needs two open streams, and the cast gives null for any other kind
    // of file. When KernelCopy gives no answer, the copy is done chunk by chunk below.
    if (auto* source = dynamic_cast<OsFile*>(&from); source != nullptr && file_ != nullptr && source->file_ != nullptr)
      if (auto copied = platform::KernelCopy(source->file_, file_, size, stop)) return *copied;
    return CopyBytes(from, *this, size, stop);
  }

  Status sync() override {
    ClearOsError();
    // Two steps are needed: the flush hands the C library's buffer to the system, and only then
    // can the system be told to put it on disk.
    if (std::fflush(file_) != 0) {
      std::clearerr(file_);
      return OsFailure(ErrorKind::WriteFailed, name_);
    }
    if (platform::SyncToDisk(file_) != 0) return OsFailure(ErrorKind::WriteFailed, name_);
    return Success();
  }

  Result<std::uint64_t> size() override {
    ClearOsError();
    // Bytes still in the buffer would otherwise be missing from the measured end, so even asking
    // for the size can fail as a write.
    if (std::fflush(file_) != 0) return OsFailure(ErrorKind::WriteFailed, name_);
    const std::int64_t end = platform::TellEnd(file_);
    if (end < 0) return OsFailure(ErrorKind::ReadFailed, name_);
    return static_cast<std::uint64_t>(end);
  }

  Status close() override {
    ClearOsError();
    std::FILE* f = file_;
    // Forgotten before fclose because the stream is gone even when fclose fails; the destructor
    // must not close it again. A second close finds null and succeeds.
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
    return platform::IdentityOf(file_, name_);
  }

  Result<std::uint32_t> access() override {
    if (file_ == nullptr) return Error{ErrorKind::ReadFailed, name_, "the file is closed", {}};
    ClearOsError();
    return platform::AccessOf(file_, name_);
  }

  Status shareReadAccess(std::uint32_t access) override {
    if (file_ == nullptr) return Error{ErrorKind::WriteFailed, name_, "the file is closed", {}};
    ClearOsError();
    return platform::ShareReadAccess(file_, access, name_);
  }

  Result<bool> tryLock() override {
    if (file_ == nullptr) return Error{ErrorKind::WriteFailed, name_, "the file is closed", {}};
    ClearOsError();
    Result<bool> locked = platform::TryLock(file_, name_);
    // A lock that was not obtained is a successful call with the value false, so both the result
    // and its value are checked.
    if (locked && *locked) locked_ = true;
    return locked;
  }

  void unlock() override {
    if (file_ == nullptr || !locked_) return;
    locked_ = false;
    platform::Unlock(file_);
  }

  bool holdsLock() const override { return file_ != nullptr && locked_; }

 private:
  std::FILE* file_;
  std::string name_;
  bool locked_ = false;
};

// fopen opens a folder for reading on some systems; a folder is never a game
// file or catalogue, so say so instead of failing later with a stranger reason.
bool IsFolder(const fs::path& path) {
  // A path that cannot be examined counts as no folder, which leaves the open itself to report the
  // reason.
  std::error_code ec;
  return fs::is_directory(path, ec);
}

class OsFileSystemImpl final : public FileSystem {
 public:
  Result<std::unique_ptr<RandomAccessFile>> open(const fs::path& path, OpenMode mode) override {
    const std::string name = DisplayPath(path);
    if (IsFolder(path)) return Error{ErrorKind::OpenFailed, name, "Is a directory, not a file", {}};
    ClearOsError();
    std::FILE* f = platform::OpenStream(path, mode);
    if (f == nullptr) return OsFailure(ErrorKind::OpenFailed, name);
    // Asked of the open stream rather than the path, so the answer concerns the very file that
    // will be used. The stream has no owner yet and must be closed by hand here.
    if (auto why = platform::WhyNotARegularFile(f)) {
      std::fclose(f);
      return Error{ErrorKind::OpenFailed, name, *why, {}};
    }
    // A file held for reading while another handle writes it must show
    // those bytes at the next read, not what a stream buffer kept.
    if (mode == OpenMode::Read || mode == OpenMode::ReadReplaceable) std::setvbuf(f, nullptr, _IONBF, 0);
    return std::unique_ptr<RandomAccessFile>(std::make_unique<OsFile>(f, name));
  }

  bool exists(const fs::path& path) override {
    std::error_code ec;
    // The link itself is examined, not its target, so a link that leads nowhere still occupies its
    // name.
    return fs::exists(fs::symlink_status(path, ec));
  }

  Status renameNoReplace(const fs::path& from, const fs::path& to) override {
    ClearOsError();
    return platform::RenameNoReplace(from, to);
  }

  Status remove(const fs::path& path) override {
    std::error_code ec;
    // Removing what is not there returns false without an error, and that counts as success.
    if (!fs::remove(path, ec) && ec) {
      const OsError os = OsErrorFrom(ec);
      return Error{ErrorKind::WriteFailed, DisplayPath(path), ReasonFor(os), os};
    }
    return Success();
  }

  Result<FileIdentity> identityAt(const fs::path& path) override {
    ClearOsError();
    return platform::IdentityAt(path);
  }

  Result<std::vector<fs::path>> list(const fs::path& folder) override {
    std::vector<fs::path> names;
    std::error_code ec;
    // An empty folder means the current one, and its entries come back as bare names: "a.txt"
    // rather than "./a.txt". For the folder "data" the same entry keeps the folder in front.
    for (auto it = fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
      names.push_back(folder.empty() ? it->path().filename() : it->path());
    // An error partway drops the names found so far, so a caller never takes a partial list for
    // the whole.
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

  Status syncFolder(const fs::path& folder) override {
    ClearOsError();
    return platform::SyncFolder(folder);
  }
};

}  // namespace

// The operating system's answers, which every real file system gives; test
// file systems replace them where a case needs another.
std::optional<FileIdentity> FileSystem::standardStreamIdentity(int descriptor) {
  return platform::StandardStreamIdentity(descriptor);
}

Status FileSystem::renameReplacing(const fs::path& from, const fs::path& to) {
  ClearOsError();
  return platform::RenameReplacing(from, to);
}

Status FileSystem::makeFolders(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  // An existing path that is not a folder is an error even if create_directories did not report
  // one.
  if (!ec && !fs::is_directory(folder, ec)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) {
    const OsError os = OsErrorFrom(ec);
    return Error{ErrorKind::WriteFailed, DisplayPath(folder), ReasonFor(os), os};
  }
  return Success();
}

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
    // With a limit of 100000 the first round asks for 65536 bytes, the second for 34464 and the
    // third for none, which ends the loop. A longer file is cut at the limit without an error.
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
  // The open file keeps its identity when its name is changed or given to another file, so a
  // mismatch shows that the path now leads elsewhere.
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
  // The stop function is asked before each chunk and may be empty. Stopping is no error: the count
  // returned is simply smaller than the size asked for.
  while (done < size && !(stop && stop())) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(chunk->size(), size - done));
    auto got = from.readAt(done, std::span(*chunk).first(want));
    if (!got) return got.error();
    // The source ended early; callers learn of it only by comparing the count with the size.
    if (*got == 0) break;
    if (Status written = to.writeAt(done, std::span(*chunk).first(*got)); !written) return written.error();
    done += *got;
  }
  return done;
}

namespace {

// The first offset in [from, to) outside every ignored range, or `to`.
std::uint64_t NextCounted(std::uint64_t from, std::uint64_t to, std::span<const ByteRange> ignored) {
  // Passes repeat until none moves the offset, so the ranges may touch, overlap or come in any
  // order. With [20, 30) listed before [10, 20), offset 12 moves to 20 in the first pass and to 30
  // in the second.
  for (bool moved = true; moved && from < to;) {
    moved = false;
    for (const ByteRange& range : ignored)
      if (range.begin <= from && from < range.end) {
        from = range.end;
        moved = true;
      }
  }
  // A range may reach beyond the part being searched, so the result is held to its end.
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
    // Only bytes that both files delivered can be compared; a shorter read on either side is dealt
    // with after the loop below.
    const std::size_t common = std::min(*gotLeft, *gotRight);
    const std::uint64_t end = offset + common;
    // Differences are rare, so a whole chunk is compared at memory speed
    // first, and the ignored ranges are consulted only at a difference.
    const auto base = left->begin();
    const bool same = std::memcmp(left->data(), right->data(), common) == 0;
    // With [4, 8) ignored and differences at 5 and 9, the search stops at 5, moves on to 8, stops
    // at 9 and returns it.
    for (std::uint64_t at = offset; !same && at < end;) {
      const auto i = static_cast<std::ptrdiff_t>(at - offset);
      const auto differs =
          std::mismatch(base + i, base + static_cast<std::ptrdiff_t>(common), right->begin() + i).first;
      if (differs == base + static_cast<std::ptrdiff_t>(common)) break;
      at = offset + static_cast<std::uint64_t>(differs - base);
      const std::uint64_t counted = NextCounted(at, end, ignored);
      if (counted == at) return std::optional(at);
      // This may be the chunk's end, which ends the search here; a range reaching into the next
      // chunk is consulted again there.
      at = counted;
    }
    // Either file ending before the size counts as a difference where the shorter one stops, even
    // if both stop there or the offset is in an ignored range.
    if (common < want) return std::optional(end);
    offset = end;
  }
  return std::optional<std::uint64_t>();
}

}  // namespace vellmora
