// The write lock's wait, with two real open files: a waiter whose holder lets
// go in time gets the lock, one whose bound passes first is told the file is
// busy. The holder lets go only once the waiter has been refused at least
// once, so no row depends on how fast the machine runs.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "craft/GameFile.h"
#include "tests/support/TestFiles.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// The OS's files, counting the lock attempts made through them.
class LockCountingFiles final : public FileSystem {
 public:
  // Raised on the waiter's thread while the test's thread polls it, hence atomic. Files opened
  // through this object keep a reference to it, so the object has to outlive them.
  std::atomic<int> attempts{0};

  Result<std::unique_ptr<RandomAccessFile>> open(const fs::path& path, OpenMode mode) override {
    auto opened = OsFileSystem().open(path, mode);
    if (!opened) return opened.error();
    // The real file is wrapped, so its calls still reach the OS and a refusal comes from a real
    // lock.
    return std::unique_ptr<RandomAccessFile>(std::make_unique<Counted>(std::move(opened).value(), attempts));
  }
  bool exists(const fs::path& path) override { return OsFileSystem().exists(path); }
  Status renameNoReplace(const fs::path& from, const fs::path& to) override {
    return OsFileSystem().renameNoReplace(from, to);
  }
  Status remove(const fs::path& path) override { return OsFileSystem().remove(path); }
  Result<FileIdentity> identityAt(const fs::path& path) override { return OsFileSystem().identityAt(path); }
  Result<std::vector<fs::path>> list(const fs::path& folder) override { return OsFileSystem().list(folder); }
  bool isLink(const fs::path& path) override { return OsFileSystem().isLink(path); }
  bool isRegularFile(const fs::path& path) override { return OsFileSystem().isRegularFile(path); }
  Status syncFolder(const fs::path& folder) override { return OsFileSystem().syncFolder(folder); }

 private:
  class Counted final : public RandomAccessFile {
   public:
    Counted(std::unique_ptr<RandomAccessFile> inner, std::atomic<int>& attempts)
        : inner_(std::move(inner)), attempts_(attempts) {}
    Result<std::size_t> readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
      return inner_->readAt(offset, out);
    }
    Status writeAt(std::uint64_t offset, ByteView bytes) override { return inner_->writeAt(offset, bytes); }
    Status setSize(std::uint64_t size) override { return inner_->setSize(size); }
    Status sync() override { return inner_->sync(); }
    Result<std::uint64_t> size() override { return inner_->size(); }
    Status close() override { return inner_->close(); }
    const std::string& name() const override { return inner_->name(); }
    Result<FileIdentity> identity() override { return inner_->identity(); }
    Result<std::uint32_t> access() override { return inner_->access(); }
    Status shareReadAccess(std::uint32_t access) override { return inner_->shareReadAccess(access); }
    // The count goes up only after the real attempt has returned. A count of 1 therefore means the
    // first attempt is over; counting earlier would let the holder drop the lock before the waiter
    // had met it.
    Result<bool> tryLock() override {
      auto got = inner_->tryLock();
      ++attempts_;
      return got;
    }
    void unlock() override { inner_->unlock(); }
    bool holdsLock() const override { return inner_->holdsLock(); }

   private:
    std::unique_ptr<RandomAccessFile> inner_;
    std::atomic<int>& attempts_;
  };
};

struct LockWaitRow {
  const char* what;
  milliseconds waiterBound;
  bool holderLetsGo;  // once the waiter has been refused, after a further 100 ms
  bool waiterGetsTheLock;
};

class GameFileLockWait : public ::testing::TestWithParam<LockWaitRow> {};
using test::PrintTo;

TEST_P(GameFileLockWait, WaitsUpToItsBoundForTheHolderToLetGo) {
  const LockWaitRow& row = GetParam();
  test::TempDir dir;
  const fs::path game = dir / "z_vlm__.exe";
  test::WriteFileBytes(game, Bytes(4096, 0x5A));
  auto holder = GameFile::open(OsFileSystem(), game);
  ASSERT_TRUE(holder.ok()) << holder.error().describe();
  // Optional, so that the test can drop the lock at a chosen moment with reset().
  std::optional<GameFileLock> held;
  {
    auto lock = holder->lockForWriting();
    ASSERT_TRUE(lock.ok()) << lock.error().describe();
    held.emplace(std::move(lock).value());
  }

  // Declared before the waiter and so destroyed after it, since the waiter's file refers to the
  // counter in here. The holder was opened through the plain OS files, so its own attempt is not
  // counted.
  LockCountingFiles files;
  auto waiter = GameFile::open(files, game);
  ASSERT_TRUE(waiter.ok()) << waiter.error().describe();
  waiter->setLockWait(row.waiterBound);
  // Filled by the waiting thread and not read until join() has returned, so it needs no lock of
  // its own.
  std::optional<Result<GameFileLock>> outcome;
  std::thread waiting([&] { outcome.emplace(waiter->lockForWriting()); });
  // No ASSERT may stand between the thread's start and its join: an early return would destroy a
  // joinable thread, which ends the program.
  if (row.holderLetsGo) {
    while (files.attempts == 0) std::this_thread::sleep_for(milliseconds(1));
    // The waiter, already refused, stays in its wait for another 100 ms. Of a 500 ms bound about
    // 400 ms are then left for it to try again.
    std::this_thread::sleep_for(milliseconds(100));
    held.reset();
  }
  waiting.join();

  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->ok(), row.waiterGetsTheLock) << (outcome->ok() ? "" : outcome->error().describe());
  if (row.waiterGetsTheLock) {
    // One refused attempt and one that succeeds make two at the least.
    EXPECT_GE(files.attempts, 2) << "got the lock without being refused first";
  }
  if (!outcome->ok()) {
    EXPECT_EQ(outcome->error().kind, ErrorKind::Busy);
    EXPECT_NE(outcome->error().reason.find("another editor is writing"), std::string::npos);
    // With the lock held throughout, a single attempt would mean that the 50 ms bound was ignored.
    EXPECT_GE(files.attempts, 2) << "gave up at the first refusal instead of waiting";
  }
}

// The bound of 500 ms leaves ample room beyond the holder's 100 ms. In the other row nobody lets
// go, so a short bound keeps the test quick without changing its result.
INSTANTIATE_TEST_SUITE_P(Waits, GameFileLockWait,
                         ::testing::Values(LockWaitRow{"ReleasedWithinTheBound", milliseconds(500), true, true},
                                           LockWaitRow{"NotReleasedWithinTheBound", milliseconds(50), false, false}),
                         test::CaseName{});

}  // namespace
}  // namespace vellmora
