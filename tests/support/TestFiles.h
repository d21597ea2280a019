#pragma once
// Test fixtures: a temporary folder removed afterwards, whole-file helpers, and
// a file system that passes through to the real one but fails chosen
// operations, since root can write read-only files and a test must still fail
// the write for real.

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "os/FileSystem.h"

namespace vellmora::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }
  [[nodiscard]] std::filesystem::path operator/(const std::filesystem::path& rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

void WriteFileBytes(const std::filesystem::path& path, ByteView bytes);
[[nodiscard]] Bytes ReadFileBytes(const std::filesystem::path& path);
// The same for text files.
void WriteText(const std::filesystem::path& path, const std::string& text);
[[nodiscard]] std::string ReadText(const std::filesystem::path& path);
// Every regular file below `folder` with its bytes, to show that a command changed nothing.
[[nodiscard]] std::map<std::filesystem::path, Bytes> SnapshotFolder(const std::filesystem::path& folder);

// Names the first byte that differs rather than printing a megabyte.
[[nodiscard]] ::testing::AssertionResult SameBytes(const Bytes& actual, const Bytes& expected);

#ifndef _WIN32
void MakeFifo(const std::filesystem::path& path);
// Opens `fifo` for reading and writing, which lets an open of it that waits
// for the other end go on.
void ReleaseWaitersOn(const std::filesystem::path& fifo);

// Runs `work` and returns what it returns; fails instead of hanging where
// it waits on `fifo` (a regression to a blocking open).
template <class Work>
auto WithoutWaitingOn(const std::filesystem::path& fifo, Work work) {
  auto done = std::async(std::launch::async, work);
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "blocked on the FIFO " << fifo;
    ReleaseWaitersOn(fifo);
  }
  return done.get();
}
#endif

// Which operations fail; each predicate sees the file's path.
struct Faults {
  // Refused for lack of rights, with the OS's access-denied code.
  std::function<bool(const std::filesystem::path&, OpenMode)> failOpen;
  // Refused as Windows refuses a file that a running program was started
  // from: a sharing violation.
  std::function<bool(const std::filesystem::path&, OpenMode)> inUse;
  // Called with the path, the byte offset and the size of each readAt (a
  // disk with a bad sector fails every read that covers it).
  std::function<bool(const std::filesystem::path&, std::uint64_t, std::size_t)> failRead;
  // Called with the path and the byte offset of each writeAt.
  std::function<bool(const std::filesystem::path&, std::uint64_t)> failWrite;
  std::function<bool(const std::filesystem::path&)> failSync;
  std::function<bool(const std::filesystem::path&)> failSetSize;
  // A file system without modes (FAT, exFAT) refuses every change of them.
  std::function<bool(const std::filesystem::path&)> refuseModes;
  // A sync that succeeds at once without reaching the disk (a disk that
  // ignores flushes); the benchmark prices the sync with it.
  std::function<bool(const std::filesystem::path&)> skipSync;
  std::function<bool(const std::filesystem::path&)> failClose;
  std::function<bool(const std::filesystem::path&)> failRename;
  std::function<bool(const std::filesystem::path&)> failSyncFolder;
  // After a write reaches the file, scribble over it (a disk that lies).
  std::function<bool(const std::filesystem::path&)> corruptWrites;
};

class FaultyFileSystem final : public FileSystem {
 public:
  Faults faults;
  Result<std::unique_ptr<RandomAccessFile>> open(const std::filesystem::path& path, OpenMode mode) override;
  bool exists(const std::filesystem::path& path) override;
  Status renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) override;
  Status renameReplacing(const std::filesystem::path& from, const std::filesystem::path& to) override;
  Status remove(const std::filesystem::path& path) override;
  Result<FileIdentity> identityAt(const std::filesystem::path& path) override;
  Result<std::vector<std::filesystem::path>> list(const std::filesystem::path& folder) override;
  bool isLink(const std::filesystem::path& path) override;
  bool isRegularFile(const std::filesystem::path& path) override;
  Status syncFolder(const std::filesystem::path& folder) override;
};

// Prints a table row as its `what` member; a test file brings it in with
// `using test::PrintTo;` beside its rows.
template <class Row>
requires requires(const Row& row) { row.what; }
void PrintTo(const Row& row, std::ostream* out) { *out << row.what; }

// Names parameterised cases after their `what` member.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return info.param.what;
  }
};

// A failure as the OS would report it, for the fault file system.
[[nodiscard]] Error InjectedError(ErrorKind kind, const std::filesystem::path& path, const std::string& reason);

}  // namespace vellmora::test
