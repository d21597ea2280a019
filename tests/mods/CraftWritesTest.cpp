// Several craft written as one change, with a write failing partway through
// the fault file system: what was written is put back, and the message says
// what the game file holds.

#include "mods/CraftWrites.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include "os/StopSignals.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora::mods {
namespace {

namespace fs = std::filesystem;

// Runs WriteAllOrNothing on a demo game in a temporary folder and compares the game file and its
// backup with bytes worked out from the original. Each test builds its writes with Change from the
// first demo craft, opens the game, sets the catalogue and a step hook, takes the lock and then
// writes. Failures come from a faulty file system, from a byte changed behind the game's back,
// from an exception thrown in the hook, or from a signal. The signal cases run in a forked child,
// and the parent judges the files once the child has ended.
constexpr std::size_t kCraft = 3;
constexpr int kFieldsPerCraft = 3;  // each craft changes Pitch, Roll and Laser1, one write each

// A row with both failingWrite and changedOutside at 0 expects success, and its `holds` is not
// looked at.
struct RollbackCase {
  std::string what;
  int failingWrite;                // counted over the field writes to the game file, from 1; 0: none fails
  bool failPuttingBack;            // every later write fails as well
  std::string holds;               // part of the message: what the game file holds now
  std::size_t changedOutside = 0;  // from 1: the craft whose Pitch another program changes just before its write
};

// Has to differ from the Pitch the craft was read with, or the outside change would not show.
constexpr std::uint8_t kTheirPitch = 201;

// Opening for both reading and writing keeps the rest of the file; writing alone would truncate
// it. The ASSERT returns from this helper only, not from the test that called it.
void SetByte(const fs::path& path, std::uint64_t offset, std::uint8_t value) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  file.put(static_cast<char>(value));
  ASSERT_TRUE(file.flush().good()) << DisplayPath(path);
}

void PrintTo(const RollbackCase& rollback, std::ostream* out) { *out << rollback.what; }

// Adds one to each field and wraps at 256, so 254 becomes 255 and 255 becomes 0. The new value
// therefore fits a byte and differs from the old one. A field left equal would need no write, and
// the write numbers in the cases would no longer point at the intended field.
[[nodiscard]] CraftWrite Change(const DemoCraft& craft) {
  CraftAttributes after = craft.raw;
  for (const Field field : {Field::Pitch, Field::Roll, Field::Laser1}) {
    after.set(field, (craft.raw.get(field) + 1) % 256);
  }
  return {"craft " + std::to_string(craft.position), BuildDemoGame().catalogue.key(craft.position), craft.offset,
          craft.raw, after};
}

class WriteAllOrNothingTest : public ::testing::TestWithParam<RollbackCase> {};

TEST_P(WriteAllOrNothingTest, PutsBackWhatWasWrittenWhenAWriteFails) {
  const RollbackCase& param = GetParam();
  test::TempDir folder;
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder.path()).ok());
  const fs::path gamePath = GameFilePath(folder.path());
  const Bytes original = test::ReadFileBytes(gamePath);

  test::FaultyFileSystem files;
  int fieldWrites = 0;
  // Fails writes by their number. With failingWrite 5 the first craft takes writes 1 to 3, the
  // second craft's first field is write 4, and its second field fails. If failPuttingBack is set,
  // writes from 6 on fail too, which stops the rollback.
  files.faults.failWrite = [&](const fs::path& path, std::uint64_t) {
    if (path != gamePath) return false;  // the backup's copy
    ++fieldWrites;
    return fieldWrites == param.failingWrite || (param.failPuttingBack && fieldWrites > param.failingWrite);
  };
  std::vector<CraftWrite> writes;
  for (std::size_t i = 0; i < kCraft; ++i) writes.push_back(Change(BuildDemoGame().crafts.at(i)));

  // Run in a lambda so that the lock and the game are gone before the files are read back below,
  // whichever return is taken.
  Result<CraftWritesDone> done = [&]() -> Result<CraftWritesDone> {
    Result<GameFile> game = GameFile::open(files, gamePath);
    if (!game) return game.error();
    game->setCatalogue(BuildDemoGame().catalogue);
    std::size_t fieldWriteSteps = 0;
    // Counts the BeforeFieldWrite steps and acts at the one numbered changedOutside. The count is
    // at least 1 when compared, so 0 never matches. SetByte opens the path by itself, past the
    // faulty file system, so its write is not added to fieldWrites.
    game->setStepHook([&](WriteStep at) {
      if (at != WriteStep::BeforeFieldWrite || ++fieldWriteSteps != param.changedOutside) return;
      const CraftWrite& theirs = writes.at(param.changedOutside - 1);
      SetByte(gamePath, static_cast<std::uint64_t>(theirs.offset + FieldInfoOf(Field::Pitch).offset), kTheirPitch);
    });
    Result<GameFileLock> lock = game->lockForWriting();
    if (!lock) return lock.error();
    Result<CraftWritesDone> written = WriteAllOrNothing(*game, *lock, writes);
    (void)game->close();
    return written;
  }();

  // Holds for failed changes too. Where another program changes the first craft, it also shows
  // that the backup was copied before that craft's BeforeFieldWrite step.
  EXPECT_EQ(test::ReadFileBytes(BackupPath(gamePath)), original);
  if (param.failingWrite == 0 && param.changedOutside == 0) {
    ASSERT_TRUE(done.ok()) << done.error().describe();
    EXPECT_EQ(done->backupMade, BackupPath(gamePath));
    const Bytes now = test::ReadFileBytes(gamePath);
    // Starts from the whole original file, so a stray byte written outside the three blocks fails
    // the comparison as well.
    Bytes expected = original;
    for (const CraftWrite& write : writes) {
      EncodeFields(write.after, std::span(expected).subspan(static_cast<std::size_t>(write.offset), kBlockSize));
    }
    EXPECT_TRUE(test::SameBytes(now, expected));
    return;
  }
  ASSERT_FALSE(done.ok());
  const std::string message = done.error().describe();
  // Both counts start at 1 and the index at 0. Write 5 gives (5 - 1) / 3 = 1, the second craft;
  // write 9 gives 2, the last.
  const std::size_t failedCraft = param.changedOutside != 0
                                      ? param.changedOutside - 1
                                      : static_cast<std::size_t>((param.failingWrite - 1) / kFieldsPerCraft);
  EXPECT_NE(message.find("writing " + writes.at(failedCraft).label), std::string::npos) << message;
  EXPECT_NE(message.find(param.holds), std::string::npos) << message;

  const Bytes now = test::ReadFileBytes(gamePath);
  if (!param.failPuttingBack) {
    // Another program's change stays; every one of ours is undone.
    Bytes expected = original;
    // Restoring the old Pitch here would wipe out the other program's change, so the expected file
    // keeps that one byte and is otherwise the original.
    if (param.changedOutside != 0)
      expected.at(static_cast<std::size_t>(writes.at(failedCraft).offset + FieldInfoOf(Field::Pitch).offset)) =
          kTheirPitch;
    EXPECT_EQ(now, expected);
    return;
  }
  // Put back failed: the craft written before stay written, those after were never touched.
  for (std::size_t i = 0; i < kCraft; ++i) {
    // From here the blocks are compared one craft at a time, because the state a block must be in
    // depends on its place before, at or after the failing craft.
    const auto block = static_cast<std::size_t>(writes[i].offset);
    const Bytes were(original.begin() + static_cast<std::ptrdiff_t>(block),
                     original.begin() + static_cast<std::ptrdiff_t>(block + kBlockSize));
    const Bytes are(now.begin() + static_cast<std::ptrdiff_t>(block),
                    now.begin() + static_cast<std::ptrdiff_t>(block + kBlockSize));
    if (i > failedCraft) {
      EXPECT_EQ(are, were) << writes[i].label;
    }
    if (i < failedCraft) {
      // The message must name these craft too, since they keep their new values although the
      // change as a whole failed.
      EXPECT_EQ(DecodeBlock(are), writes[i].after) << writes[i].label;
      EXPECT_NE(message.find(writes[i].label), std::string::npos) << message;
    }
    if (i == failedCraft) {
      // Its fields written before the failing one stay written, the rest as before.
      const int writtenFields = (param.failingWrite - 1) % kFieldsPerCraft;
      // For write 5, (5 - 1) % 3 = 1: Pitch has its new value, while Roll and Laser1 keep the old
      // ones.
      CraftAttributes expected = writes[i].before;
      int field = 0;
      // This list has to follow the order in which the fields are written, as the first
      // writtenFields entries are taken as done.
      for (const Field changed : {Field::Pitch, Field::Roll, Field::Laser1})
        if (field++ < writtenFields) expected.set(changed, writes[i].after.get(changed));
      EXPECT_EQ(DecodeBlock(are), expected) << writes[i].label;
      EXPECT_NE(message.find("may not hold"), std::string::npos) << message;
    }
  }
}

// The write numbers come to 1, 5 and 9: the very first, one with a craft already complete and
// another half written, and the very last. In the two outside-change rows no write is made to
// fail, so the changed Pitch alone must stop the change.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteAllOrNothingTest,
    ::testing::Values(RollbackCase{"EveryWriteSucceeds", 0, false, ""},
                      RollbackCase{"FirstFieldOfFirstCraft", 1, false, "holds its values from before"},
                      RollbackCase{"MiddleOfSecondCraft", kFieldsPerCraft + 2, false, "holds its values from before"},
                      RollbackCase{"LastFieldOfLastCraft", kFieldsPerCraft * 3, false, "holds its values from before"},
                      RollbackCase{"PuttingBackFailsToo", kFieldsPerCraft + 2, true, "putting back failed too"},
                      RollbackCase{"AnotherProgramChangedTheSecondCraft", 0, false, "holds its values from before", 2},
                      RollbackCase{"AnotherProgramChangedTheFirstCraft", 0, false, "holds its values from before", 1}),
    test::CaseName());

// Out of memory in the middle of a change, before or after the first byte of
// a craft: every craft goes back, and the message says so.
struct Unexpected {
  std::string what;
  // The step at which the hook throws, matched together with `craft`.
  WriteStep at;
  std::size_t craft;  // from 1: the craft whose write fails
};

void PrintTo(const Unexpected& row, std::ostream* out) { *out << row.what; }

class UnexpectedFailure : public ::testing::TestWithParam<Unexpected> {};

// Uses the real file system, so the exception from the hook is the one failure introduced. It must
// come back as an error result instead of leaving WriteAllOrNothing.
TEST_P(UnexpectedFailure, PutsEveryCraftBack) {
  test::TempDir folder;
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder.path()).ok());
  const fs::path gamePath = GameFilePath(folder.path());
  const Bytes original = test::ReadFileBytes(gamePath);
  std::vector<CraftWrite> writes;
  for (std::size_t i = 0; i < kCraft; ++i) writes.push_back(Change(BuildDemoGame().crafts.at(i)));
  Result<GameFile> game = GameFile::open(OsFileSystem(), gamePath);
  ASSERT_TRUE(game.ok());
  game->setCatalogue(BuildDemoGame().catalogue);
  std::size_t reached = 0;
  game->setStepHook([&](WriteStep at) {
    // Numbers the craft by their Checked steps. The count is raised before the comparison, so a
    // craft's later steps carry its own number.
    if (at == WriteStep::Checked) ++reached;
    if (at == GetParam().at && reached == GetParam().craft) throw std::bad_alloc();
  });
  // The lock ends with the lambda, before the game is closed and the files are read.
  Result<CraftWritesDone> done = [&]() -> Result<CraftWritesDone> {
    Result<GameFileLock> lock = game->lockForWriting();
    if (!lock) return lock.error();
    return WriteAllOrNothing(*game, *lock, writes);
  }();
  ASSERT_TRUE(game->close().ok());
  ASSERT_FALSE(done.ok());
  EXPECT_NE(done.error().reason.find("holds its values from before"), std::string::npos) << done.error().reason;
  // The game file must match byte for byte, yet the backup made on the way is expected to remain.
  EXPECT_EQ(test::ReadFileBytes(gamePath), original);
  EXPECT_EQ(test::ReadFileBytes(BackupPath(gamePath)), original);
}

// In the last row all three craft are already written and synced when the exception comes, so a
// change with nothing left to write must still be undone.
INSTANTIATE_TEST_SUITE_P(Cases, UnexpectedFailure,
                         ::testing::Values(Unexpected{"BeforeTheSecondCraftsFirstByte", WriteStep::BeforeFieldWrite, 2},
                                           Unexpected{"AfterTheSecondCraftsSync", WriteStep::Synced, 2},
                                           Unexpected{"AfterTheLastCraftsSync", WriteStep::Synced, 3}),
                         test::CaseName());

#ifndef _WIN32
// A stop signal during a change of three craft, in a real process: the
// change is whole, or (stopped in the backup copy) never started.
struct StopRow {
  std::string what;
  int signal;
  WriteStep at;
  std::size_t craft;  // from 1: the craft whose step it is
  // True expects all three craft in the file and a backup of the original; false expects the
  // original bytes and no backup.
  bool written;
};

void PrintTo(const StopRow& row, std::ostream* out) { *out << row.what; }

class StopDuringAChange : public ::testing::TestWithParam<StopRow> {};

TEST_P(StopDuringAChange, WritesEveryCraftOrNoneAndEndsByTheSignal) {
  const StopRow& row = GetParam();
  test::TempDir folder;
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder.path()).ok());
  const fs::path gamePath = GameFilePath(folder.path());
  const Bytes original = test::ReadFileBytes(gamePath);
  std::vector<CraftWrite> writes;
  for (std::size_t i = 0; i < kCraft; ++i) writes.push_back(Change(BuildDemoGame().crafts.at(i)));
  // The folder, the original bytes and the writes are prepared before the fork, so parent and
  // child work from the same data.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Installed in the child alone, which leaves the test runner's own signal handling as it was.
    InstallStopHandlers();
    Result<GameFile> game = GameFile::open(OsFileSystem(), gamePath);
    // The child leaves through _exit on every path. Returning would run the TempDir destructor and
    // the rest of the test run a second time in the child.
    if (!game) ::_exit(2);
    game->setCatalogue(BuildDemoGame().catalogue);
    std::size_t reached = 0;
    game->setStepHook([&](WriteStep at) {
      if (at == WriteStep::Checked) ++reached;
      // The process signals itself, so the signal arrives at a known step instead of depending on
      // timing between two processes.
      if (at == row.at && reached == row.craft) ::kill(::getpid(), row.signal);
    });
    Result<GameFileLock> lock = game->lockForWriting();
    if (!lock) ::_exit(2);
    ::_exit(WriteAllOrNothing(*game, *lock, writes).ok() ? 0 : 1);
  }
  int status = 0;
  // Waits for the child to end, so the files are not read while it may still be writing.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // An ordinary exit fails the test, even after a complete write. The printed status tells how far
  // the child came: 2 for a failed open or lock, 1 for a failed change, 0 for one that finished
  // without the signal ending it.
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), row.signal);
  Bytes expected = original;
  if (row.written) {
    for (const CraftWrite& write : writes)
      EncodeFields(write.after, std::span(expected).subspan(static_cast<std::size_t>(write.offset), kBlockSize));
  }
  EXPECT_EQ(test::ReadFileBytes(gamePath), expected);
  if (row.written)
    EXPECT_EQ(test::ReadFileBytes(BackupPath(gamePath)), original);
  else
    EXPECT_FALSE(fs::exists(BackupPath(gamePath)));
}

// Where `written` is true the signal comes with craft still to be written or synced, and the
// change must be completed before the process ends. The backup row needs a Checked step before
// BeforeBackupNamed; otherwise the count would still be 0, no signal would be sent and the child
// would exit normally.
INSTANTIATE_TEST_SUITE_P(
    Signals, StopDuringAChange,
    ::testing::Values(StopRow{"SigtermAfterTheFirstCraft", SIGTERM, WriteStep::Synced, 1, true},
                      StopRow{"SigintBeforeTheSecondCraft", SIGINT, WriteStep::BeforeFieldWrite, 2, true},
                      StopRow{"SighupAtTheLastCraft", SIGHUP, WriteStep::Checked, 3, true},
                      StopRow{"SigquitBeforeTheSecondCraft", SIGQUIT, WriteStep::BeforeFieldWrite, 2, true},
                      StopRow{"SigtermDuringTheBackupCopy", SIGTERM, WriteStep::BeforeBackupNamed, 1, false}),
    test::CaseName());
#endif

}  // namespace
}  // namespace vellmora::mods
