/*
 * Provides temporary folders, whole-file helpers that throw when a fixture cannot be read or
 * written, and a file system that fails on demand. FaultyFileSystem asks the hooks in `faults`
 * before handing a call to the real OsFileSystem, and wraps each file it opens in a FaultyFile
 * that does the same for reads, writes and syncs. An unset hook means the call goes straight
 * through. Files refer to the same `faults` object, so a test can switch a fault on after opening.
 */
#include "tests/support/TestFiles.h"

#include "os/OsErrors.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vellmora::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto seed = std::random_device{}();
  // create_directories() does not complain about an existing folder, so separation rests on the
  // name: the clock and random number tell processes apart, and the counter tells apart folders
  // made within one process.
  path_ = fs::temp_directory_path() /
          ("vellmora-test-" + std::to_string(stamp) + "-" + std::to_string(seed) + "-" + std::to_string(counter++));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  // The error_code overloads keep the destructor from throwing; a folder the test already removed
  // just ends the loop.
  std::error_code ec;
  // Tests may leave read-only files behind; make them removable first.
  for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Runs before the iterator advances, so a folder without read permission can still be entered
    // on the next step.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

void WriteFileBytes(const fs::path& path, ByteView bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One check covers the open, the write and the flush, since a failure in the earlier ones leaves
  // the stream in a failed state.
  if (!out.flush()) throw std::runtime_error("cannot write fixture " + path.string());
}

Bytes ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // Stream buffer iterators take the bytes as they are, without skipping whitespace.
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text) { WriteFileBytes(path, Bytes(text.begin(), text.end())); }

std::string ReadText(const fs::path& path) {
  const Bytes bytes = ReadFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

std::map<fs::path, Bytes> SnapshotFolder(const fs::path& folder) {
  std::map<fs::path, Bytes> files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    // Keys are relative to `folder`, so snapshots of different folders can be compared. Folders
    // themselves are not recorded, so an added empty one goes unnoticed.
    if (item.is_regular_file()) files[fs::relative(item.path(), folder)] = ReadFileBytes(item.path());
  }
  return files;
}

#ifndef _WIN32
void MakeFifo(const fs::path& path) {
  if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("cannot make the FIFO " + path.string());
}

// On Linux, opening a FIFO for both reading and writing counts as both ends arriving, so it frees
// a waiting reader or writer, and it does not block itself.
void ReleaseWaitersOn(const fs::path& fifo) {
  // A waiting open counts the other end's arrival, even one that closes at once.
  const int end = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  if (end >= 0) ::close(end);
}
#endif

::testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  // The four-iterator form stops at the shorter end, so sizes 3 and 5 with equal starts report
  // byte 3.
  const auto [at, _] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return ::testing::AssertionFailure() << "sizes " << actual.size() << " and " << expected.size()
                                       << ", first difference at byte " << (at - actual.begin());
}

// The OS error is left empty; only open() below supplies one for its injected failures.
Error InjectedError(ErrorKind kind, const fs::path& path, const std::string& reason) {
  return Error{kind, DisplayPath(path), reason, {}};
}

namespace {

// Wraps a real open file and consults the hooks by the path it was opened with, so after a rename
// they still see the old path.
class FaultyFile final : public RandomAccessFile {
 public:
  FaultyFile(std::unique_ptr<RandomAccessFile> inner, fs::path path, const Faults& faults)
      : inner_(std::move(inner)), path_(std::move(path)), faults_(faults) {}

  Result<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // The hook sees the length asked for, which may be more than the file has left.
    if (faults_.failRead && faults_.failRead(path_, offset, out.size()))
      return InjectedError(ErrorKind::ReadFailed, path_, "Input/output error");
    return inner_->readAt(offset, out);
  }
  Status writeAt(std::uint64_t offset, ByteView bytes) override {
    if (faults_.failWrite && faults_.failWrite(path_, offset))
      return InjectedError(ErrorKind::WriteFailed, path_, "No space left on device");
    // Simulates a write that reports success but stores wrong bytes: each is inverted, 0x41
    // becoming 0xBE, so every byte differs while the length stays right. Only reading back reveals
    // it.
    if (faults_.corruptWrites && faults_.corruptWrites(path_)) {
      Bytes flipped(bytes.begin(), bytes.end());
      for (auto& b : flipped) b = static_cast<std::uint8_t>(b ^ 0xFF);
      return inner_->writeAt(offset, flipped);
    }
    return inner_->writeAt(offset, bytes);
  }
  Status setSize(std::uint64_t size) override {
    if (faults_.failSetSize && faults_.failSetSize(path_))
      return InjectedError(ErrorKind::WriteFailed, path_, "No space left on device");
    return inner_->setSize(size);
  }
  Status sync() override {
    if (faults_.failSync && faults_.failSync(path_))
      return InjectedError(ErrorKind::WriteFailed, path_, "Input/output error");
    // Claims success without syncing; failSync is asked first and wins if both apply.
    if (faults_.skipSync && faults_.skipSync(path_)) return Success();
    return inner_->sync();
  }
  Result<std::uint64_t> size() override { return inner_->size(); }
  Status close() override {
    // The inner file is closed before the fault is considered, so an injected failure leaks no
    // handle, and a real close error is returned unchanged.
    auto closed = inner_->close();
    if (closed && faults_.failClose && faults_.failClose(path_))
      return InjectedError(ErrorKind::CloseFailed, path_, "Input/output error");
    return closed;
  }
  const std::string& name() const override { return inner_->name(); }
  Result<FileIdentity> identity() override { return inner_->identity(); }
  Result<std::uint32_t> access() override { return inner_->access(); }
  Status shareReadAccess(std::uint32_t access) override {
    if (faults_.refuseModes && faults_.refuseModes(path_))
      return InjectedError(ErrorKind::WriteFailed, path_, "Operation not permitted");
    return inner_->shareReadAccess(access);
  }
  Result<bool> tryLock() override { return inner_->tryLock(); }
  void unlock() override { inner_->unlock(); }
  bool holdsLock() const override { return inner_->holdsLock(); }

 private:
  std::unique_ptr<RandomAccessFile> inner_;
  fs::path path_;
  // Held by reference so later changes take effect; the FaultyFileSystem must therefore outlive
  // its files.
  const Faults& faults_;
};

}  // namespace

Result<std::unique_ptr<RandomAccessFile>> FaultyFileSystem::open(const fs::path& path, OpenMode mode) {
  // Both open faults are decided before the real open, so a refused CreateNew leaves no file
  // behind.
  if (faults.failOpen && faults.failOpen(path, mode)) {
#ifdef _WIN32
    const OsError denied{5, true};  // ERROR_ACCESS_DENIED
#else
    const OsError denied{EACCES, false};
#endif
    return Error{ErrorKind::OpenFailed, DisplayPath(path), "Permission denied", denied};
  }
  if (faults.inUse && faults.inUse(path, mode)) {
    // This is the Windows sharing violation code, marked as such by the flag, and it is used on
    // every platform so the in-use case can be tested anywhere.
    const OsError sharingViolation{32, true};
    return Error{ErrorKind::OpenFailed, DisplayPath(path), ReasonFor(sharingViolation), sharingViolation};
  }
  auto inner = OsFileSystem().open(path, mode);
  if (!inner) return inner.error();
  return std::unique_ptr<RandomAccessFile>(std::make_unique<FaultyFile>(std::move(inner).value(), path, faults));
}

bool FaultyFileSystem::exists(const fs::path& path) { return OsFileSystem().exists(path); }

Status FaultyFileSystem::renameNoReplace(const fs::path& from, const fs::path& to) {
  // The hook is given the target path, and a refusal comes before anything moves, so both names
  // stay as they were.
  if (faults.failRename && faults.failRename(to)) return InjectedError(ErrorKind::WriteFailed, to, "Permission denied");
  return OsFileSystem().renameNoReplace(from, to);
}

Status FaultyFileSystem::renameReplacing(const fs::path& from, const fs::path& to) {
  if (faults.failRename && faults.failRename(to)) return InjectedError(ErrorKind::WriteFailed, to, "Permission denied");
  return OsFileSystem().renameReplacing(from, to);
}

Status FaultyFileSystem::remove(const fs::path& path) { return OsFileSystem().remove(path); }

Result<FileIdentity> FaultyFileSystem::identityAt(const fs::path& path) { return OsFileSystem().identityAt(path); }

Result<std::vector<fs::path>> FaultyFileSystem::list(const fs::path& folder) { return OsFileSystem().list(folder); }

bool FaultyFileSystem::isLink(const fs::path& path) { return OsFileSystem().isLink(path); }

bool FaultyFileSystem::isRegularFile(const fs::path& path) { return OsFileSystem().isRegularFile(path); }

Status FaultyFileSystem::syncFolder(const fs::path& folder) {
  // Separate from failSync, which covers only files, so a test can fail the folder's sync alone.
  if (faults.failSyncFolder && faults.failSyncFolder(folder))
    return InjectedError(ErrorKind::WriteFailed, folder, "Input/output error");
  return OsFileSystem().syncFolder(folder);
}

}  // namespace vellmora::test
