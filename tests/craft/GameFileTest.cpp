#include "craft/GameFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "craft/StopSignals.h"
#include "tests/support/TestFiles.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#else
#include <windows.h>
#endif

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;  // rows print as their names

constexpr RecordOffset kOffset = SearchWindowStart + 40;
constexpr std::string_view kKey = "CRAFTKEY";

// The temporary backup copies in a folder.
std::vector<fs::path> Temporaries(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (IsBackupTemporary(GameFilePath(folder), entry.path())) found.push_back(entry.path());
  return found;
}

// The catalogue of that game: one craft, at position 1.
CraftCatalogue OneCraftCatalogue() {
  CraftCatalogue catalogue;
  catalogue.setEntry(1, {"Test craft", std::string(kKey)});
  return catalogue;
}

// A game file with one craft block inside the search window.
Bytes SmallGame() {
  Bytes bytes(SearchWindowEnd + 300, 0x11);
  std::copy(kKey.begin(), kKey.end(), bytes.begin() + kOffset);
  CraftAttributes raw;
  raw.set(Field::SpeedRating, 100);
  raw.set(Field::HullRating, 1050);
  raw.set(Field::Laser1, 2);
  EncodeFields(raw, std::span(bytes).subspan(kOffset, kBlockSize));
  return bytes;
}

class GameFileTest : public ::testing::Test {
 protected:
  void SetUp() override { test::WriteFileBytes(game(), original_); }
  [[nodiscard]] fs::path game() const { return GameFilePath(dir_.path()); }
  [[nodiscard]] fs::path backup() const { return BackupPath(game()); }
  [[nodiscard]] Bytes gameBytes() const { return test::ReadFileBytes(game()); }

  GameFile openGame() {
    auto opened = GameFile::open(fs_, game());
    EXPECT_TRUE(opened.ok()) << opened.error().describe();
    opened->setCatalogue(OneCraftCatalogue());
    return std::move(opened).value();
  }

  // Locates and reads the craft, changes one value, writes.
  Result<WriteReport> editAndWrite(GameFile& file, int laser1) {
    auto found = file.search(kKey);
    EXPECT_TRUE(found.ok() && found->has_value());
    auto held = file.read(**found);
    EXPECT_TRUE(held.ok());
    held->display.set(Field::Laser1, static_cast<std::uint8_t>(laser1));
    return file.write(**found, kKey, *held);
  }

  [[nodiscard]] bool noTemporaryLeft() const { return Temporaries(dir_.path()).empty(); }

  // Puts a second craft's key at `offset` of the game file; the catalogue of both.
  CraftCatalogue addOtherCraftAt(RecordOffset offset) {
    constexpr std::string_view kOtherKey = "OTHERKEY";
    std::copy(kOtherKey.begin(), kOtherKey.end(), original_.begin() + offset);
    test::WriteFileBytes(game(), original_);
    CraftCatalogue catalogue = OneCraftCatalogue();
    catalogue.setEntry(2, {"Other craft", std::string(kOtherKey)});
    return catalogue;
  }

  test::TempDir dir_;
  test::FaultyFileSystem fs_;
  Bytes original_ = SmallGame();
};

TEST_F(GameFileTest, MissingFileCannotBeOpened) {
  fs::remove(game());
  auto opened = GameFile::open(fs_, game());
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().kind, ErrorKind::OpenFailed);
  EXPECT_EQ(opened.error().file, DisplayPath(game()));
}

TEST_F(GameFileTest, WriteMakesBackupOfTheOriginalAndPatchesInPlace) {
  GameFile file = openGame();
  auto report = editAndWrite(file, 9);
  ASSERT_TRUE(report.ok()) << report.error().describe();
  EXPECT_EQ(report->backupMade, backup());
  EXPECT_EQ(report->rawWritten.get(Field::SpeedRating), 100) << "unedited speed keeps its bytes";
  ASSERT_TRUE(file.close().ok());
  EXPECT_EQ(test::ReadFileBytes(backup()), original_);
  Bytes expected = original_;
  expected[kOffset + 56] = 9;
  EXPECT_EQ(gameBytes(), expected);
  EXPECT_TRUE(noTemporaryLeft());
}

TEST_F(GameFileTest, ExistingBackupIsNeverReplaced) {
  Bytes olderBackup = original_;
  olderBackup[kOffset + 56] = 0x42;  // as an earlier write found Laser1
  test::WriteFileBytes(backup(), olderBackup);
  GameFile file = openGame();
  auto first = editAndWrite(file, 5);
  ASSERT_TRUE(first.ok()) << first.error().describe();
  EXPECT_FALSE(first->backupMade.has_value());
  auto second = editAndWrite(file, 6);
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(second->backupMade.has_value());
  EXPECT_EQ(test::ReadFileBytes(backup()), olderBackup);
}

TEST_F(GameFileTest, ReadOnlyFallbackKeepsTheReasonAndRefusesWrites) {
  fs_.faults.failOpen = [](const fs::path&, OpenMode mode) { return mode == OpenMode::Update; };
  GameFile file = openGame();
  EXPECT_FALSE(file.writable());
  ASSERT_TRUE(file.readOnlyReason().has_value());
  EXPECT_EQ(file.readOnlyReason()->describe(), DisplayPath(game()) + ": Permission denied");
  auto report = editAndWrite(file, 9);
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().kind, ErrorKind::ReadOnly);
  EXPECT_EQ(gameBytes(), original_);
  EXPECT_FALSE(fs::exists(backup()));
}

TEST_F(GameFileTest, HeldForReadingOnlyAndOpenedForUpdateJustForEachWrite) {
  GameFile file = openGame();
  ASSERT_TRUE(file.writable());
  // The game starting meanwhile: every open for update is refused as in use.
  fs_.faults.inUse = [](const fs::path&, OpenMode mode) { return mode == OpenMode::Update; };
  auto refused = editAndWrite(file, 9);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, ErrorKind::InUse);
  EXPECT_EQ(refused.error().file, DisplayPath(game()));
  EXPECT_NE(refused.error().reason.find("close the game"), std::string::npos) << refused.error().reason;
  EXPECT_EQ(gameBytes(), original_);
  EXPECT_FALSE(fs::exists(backup()));
  EXPECT_EQ(file.restoreFromBackup(CraftCatalogue()).error().kind, ErrorKind::InUse);
  // The lock was let go: the same write goes through once the game has ended.
  fs_.faults.inUse = nullptr;
  auto written = editAndWrite(file, 9);
  ASSERT_TRUE(written.ok()) << written.error().describe();
  EXPECT_EQ(gameBytes()[kOffset + 56], 9);
  EXPECT_EQ(test::ReadFileBytes(backup()), original_);
}

TEST_F(GameFileTest, AWriteOpensTheFileAtTheNameOnlyIfItIsTheOneHeldOpen) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows renames no file that is open here";
#endif
  GameFile file = openGame();
  // Another program puts a different file of the same bytes at the name.
  const fs::path moved = dir_.path() / "moved.exe";
  fs::rename(game(), moved);
  test::WriteFileBytes(game(), original_);
  auto refused = editAndWrite(file, 9);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, ErrorKind::FileReplaced);
  EXPECT_EQ(gameBytes(), original_);
  EXPECT_EQ(test::ReadFileBytes(moved), original_);
  EXPECT_FALSE(fs::exists(backup()));
}

struct WriteFault {
  const char* what;
  std::function<void(test::Faults&, const fs::path& game, const fs::path& backup)> arm;
  ErrorKind kind;
  bool backupRemains;
};

class GameFileWriteFaults : public GameFileTest, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(GameFileWriteFaults, FailureIsReportedAndNoHalfMadeBackupRemains) {
  GetParam().arm(fs_.faults, game(), backup());
  GameFile file = openGame();
  auto report = editAndWrite(file, 9);
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().kind, GetParam().kind);
  EXPECT_FALSE(report.error().reason.empty());
  EXPECT_EQ(fs::exists(backup()), GetParam().backupRemains);
  EXPECT_TRUE(noTemporaryLeft());
  if (GetParam().kind == ErrorKind::BackupFailed) {
    EXPECT_EQ(gameBytes(), original_);
  }
}

const auto kIsTemporary = [](const fs::path& p) { return p.extension() == ".tmp"; };

INSTANTIATE_TEST_SUITE_P(
    Faults, GameFileWriteFaults,
    ::testing::Values(
        WriteFault{"BackupCannotBeCreated",
                   [](test::Faults& f, const fs::path&, const fs::path&) {
                     f.failOpen = [](const fs::path& p, OpenMode m) { return m == OpenMode::CreateNew && kIsTemporary(p); };
                   },
                   ErrorKind::BackupFailed, false},
        WriteFault{"DiskFillsDuringBackup",
                   [](test::Faults& f, const fs::path&, const fs::path&) {
                     f.failWrite = [](const fs::path& p, std::uint64_t) { return kIsTemporary(p); };
                   },
                   ErrorKind::BackupFailed, false},
        WriteFault{"BackupCannotBeSynced",
                   [](test::Faults& f, const fs::path&, const fs::path&) { f.failSync = kIsTemporary; },
                   ErrorKind::BackupFailed, false},
        WriteFault{"BackupCannotTakeItsName",
                   [](test::Faults& f, const fs::path&, const fs::path&) { f.failRename = [](const fs::path&) { return true; }; },
                   ErrorKind::BackupFailed, false},
        // The backup stands, whole, but its name may not survive a power cut: the game file waits.
        WriteFault{"FolderCannotBeSynced",
                   [](test::Faults& f, const fs::path&, const fs::path&) { f.failSyncFolder = [](const fs::path&) { return true; }; },
                   ErrorKind::BackupFailed, true},
        WriteFault{"GameFileWriteFails",
                   [](test::Faults& f, const fs::path& game, const fs::path&) {
                     f.failWrite = [game](const fs::path& p, std::uint64_t) { return p == game; };
                   },
                   ErrorKind::WriteFailed, true},
        WriteFault{"GameFileCannotBeFlushed",
                   [](test::Faults& f, const fs::path& game, const fs::path&) {
                     f.failSync = [game](const fs::path& p) { return p == game; };
                   },
                   ErrorKind::WriteFailed, true},
        WriteFault{"ReadBackDiffers",
                   [](test::Faults& f, const fs::path& game, const fs::path&) {
                     f.corruptWrites = [game](const fs::path& p) { return p == game; };
                   },
                   ErrorKind::VerifyFailed, true}),
    test::CaseName{});

// What another program does to the game file between the search and the write.
struct OutsideChange {
  const char* what;
  std::function<void(const fs::path& game, Bytes& bytes)> apply;
  ErrorKind told;
};

class GameFileChangedOutside : public GameFileTest, public ::testing::WithParamInterface<OutsideChange> {};

TEST_P(GameFileChangedOutside, WriteIsRefusedAndTheChangeKept) {
  GameFile file = openGame();
  auto found = file.search(kKey);
  ASSERT_TRUE(found.ok() && found->has_value());
  auto held = file.read(**found);
  ASSERT_TRUE(held.ok());
  held->display.set(Field::Laser1, 5);
  Bytes changed = original_;
  GetParam().apply(game(), changed);

  auto report = file.write(**found, kKey, *held);
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().kind, GetParam().told);
  EXPECT_EQ(gameBytes(), changed);
  EXPECT_FALSE(fs::exists(backup()));
}

std::vector<OutsideChange> OutsideChanges() {
  std::vector<OutsideChange> changes = {
      {"KeyOverwritten",
       [](const fs::path& game, Bytes& bytes) {
         bytes[kOffset] = 'X';
         test::WriteFileBytes(game, bytes);
       },
       ErrorKind::KeyMoved},
      {"FieldToWriteChangedKeyKept",
       [](const fs::path& game, Bytes& bytes) {
         bytes[kOffset + 56] = 3;  // Laser1, which the write changes
         test::WriteFileBytes(game, bytes);
       },
       ErrorKind::FieldChanged},
  };
#ifndef _WIN32
  // An installer renames a new file over the name; the open one lives on
  // unnamed. Windows refuses to replace an open file.
  changes.push_back({"FileReplaced", [](const fs::path& game, Bytes& bytes) {
                       const fs::path replacement = game.parent_path() / "new.exe";
                       test::WriteFileBytes(replacement, bytes);
                       fs::rename(replacement, game);
                     },
                     ErrorKind::FileReplaced});
#endif
  return changes;
}

INSTANTIATE_TEST_SUITE_P(Changes, GameFileChangedOutside, ::testing::ValuesIn(OutsideChanges()), test::CaseName{});

TEST_F(GameFileTest, CloseReportsItsFailure) {
  fs_.faults.failClose = [](const fs::path&) { return true; };
  GameFile file = openGame();
  auto closed = file.close();
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().kind, ErrorKind::CloseFailed);
}

#ifndef _WIN32
TEST_F(GameFileTest, PatchKeepsTheFilesIdentity) {
  const fs::path link = dir_ / "linked.exe";
  fs::create_hard_link(game(), link);
  fs::permissions(game(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  struct stat before{};
  ASSERT_EQ(::stat(game().c_str(), &before), 0);

  GameFile file = openGame();
  ASSERT_TRUE(editAndWrite(file, 4).ok());
  ASSERT_TRUE(file.close().ok());

  struct stat after{};
  ASSERT_EQ(::stat(game().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(test::ReadFileBytes(link), gameBytes());
}
#endif


// --- another program or editor acting between the steps of a write ---------

constexpr std::size_t kLaser1 = kOffset + 56;
constexpr std::size_t kLaser2 = kOffset + 57;
constexpr std::uint8_t kOurLaser1 = 9;
constexpr std::uint8_t kTheirLaser2 = 44;
constexpr std::uintmax_t kCutInsideTheBlock = kOffset + 100;

void SetByte(const fs::path& file, std::size_t at, std::uint8_t value) {
  Bytes bytes = test::ReadFileBytes(file);
  bytes.at(at) = value;
  test::WriteFileBytes(file, bytes);
}

// Another editor run picks the same craft and writes Laser2 while this one
// holds the lock: it reads freely, is told to wait, and touches nothing.
void SecondEditorWrites(const fs::path& game) {
  auto other = GameFile::open(OsFileSystem(), game);
  ASSERT_TRUE(other.ok()) << other.error().describe();
  other->setCatalogue(OneCraftCatalogue());
  other->setLockWait(std::chrono::milliseconds(0));
  const auto temporaries = Temporaries(game.parent_path());
  const Bytes before = test::ReadFileBytes(game);
  auto held = other->read(kOffset);
  ASSERT_TRUE(held.ok()) << held.error().describe();
  held->display.set(Field::Laser2, kTheirLaser2);
  auto report = other->write(kOffset, kKey, *held);
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().kind, ErrorKind::Busy);
  EXPECT_NE(report.error().reason.find("another editor is writing"), std::string::npos) << report.error().reason;
  EXPECT_EQ(Temporaries(game.parent_path()), temporaries) << "a live run's temporary was touched";
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(game), before));
}

#ifndef _WIN32
// An installer renames a new file over the name; the open one lives on
// unnamed. Windows refuses to replace an open file.
void ReplaceFile(const fs::path& game) {
  Bytes bytes = test::ReadFileBytes(game);
  bytes.at(kLaser2) = 0x55;
  const fs::path replacement = game.parent_path() / "new.exe";
  test::WriteFileBytes(replacement, bytes);
  fs::rename(replacement, game);
}
#endif

// What the backup's name holds after the row.
enum class BackupAfter {
  None,       // nothing, and no temporary either
  Original,   // the game file as it was before the row
  AsChanged,  // the game file as the outside action left it (it acted before the copy)
};

enum class Outcome { Written, Refused, Killed };

struct RaceRow {
  const char* what;
  WriteStep at;
  // The outside action; none for a killed run, which ends at the step.
  std::function<void(const fs::path& game)> act;
  Outcome outcome;
  BackupAfter backup;
  ErrorKind kind = {};   // a refusal's kind
  std::string told = {};  // part of a refusal's reason
};

// The run that acted at a step ended there, as a killed process does: no
// clean-up of its own runs, and the OS drops its lock with its files.
struct Killed {};

std::vector<RaceRow> RaceRows() {
  using S = WriteStep;
  using B = BackupAfter;
  const auto otherField = [](const fs::path& g) { SetByte(g, kLaser2, kTheirLaser2); };
  const auto fieldToWrite = [](const fs::path& g) { SetByte(g, kLaser1, 3); };
  const auto key = [](const fs::path& g) { SetByte(g, kOffset, 'X'); };
  const auto cut = [](const fs::path& g) { fs::resize_file(g, kCutInsideTheBlock); };
  const std::string changedField = "Laser1 in the file changed since it was read";
  const std::string cutShort = "another program cut the file short (to " + std::to_string(kCutInsideTheBlock) + " bytes";
  std::vector<RaceRow> rows = {
      {"SecondEditorAfterTheCheck", S::Checked, SecondEditorWrites, Outcome::Written, B::Original},
      {"SecondEditorBeforeTheBackupIsNamed", S::BeforeBackupNamed, SecondEditorWrites, Outcome::Written, B::Original},
      {"SecondEditorAfterTheBackup", S::BackupCopied, SecondEditorWrites, Outcome::Written, B::Original},
      {"SecondEditorBeforeTheFieldWrite", S::BeforeFieldWrite, SecondEditorWrites, Outcome::Written, B::Original},
      {"SecondEditorAfterTheSync", S::Synced, SecondEditorWrites, Outcome::Written, B::Original},

      {"OtherFieldChangedAfterTheCheck", S::Checked, otherField, Outcome::Written, B::AsChanged},
      {"OtherFieldChangedBeforeTheBackupIsNamed", S::BeforeBackupNamed, otherField, Outcome::Written, B::Original},
      {"OtherFieldChangedAfterTheBackup", S::BackupCopied, otherField, Outcome::Written, B::Original},
      {"OtherFieldChangedBeforeTheFieldWrite", S::BeforeFieldWrite, otherField, Outcome::Written, B::Original},
      {"OtherFieldChangedAfterTheSync", S::Synced, otherField, Outcome::Written, B::Original},

      {"FieldToWriteChangedAfterTheCheck", S::Checked, fieldToWrite, Outcome::Refused, B::AsChanged,
       ErrorKind::FieldChanged, changedField},
      {"FieldToWriteChangedBeforeTheBackupIsNamed", S::BeforeBackupNamed, fieldToWrite, Outcome::Refused,
       B::Original, ErrorKind::FieldChanged, changedField},
      {"FieldToWriteChangedAfterTheBackup", S::BackupCopied, fieldToWrite, Outcome::Refused, B::Original,
       ErrorKind::FieldChanged, changedField},
      {"FieldToWriteChangedBeforeTheFieldWrite", S::BeforeFieldWrite, fieldToWrite, Outcome::Refused, B::Original,
       ErrorKind::FieldChanged, changedField},
      {"FieldToWriteChangedAfterTheSync", S::Synced, fieldToWrite, Outcome::Refused, B::Original,
       ErrorKind::VerifyFailed, "the bytes read back differ from those written (Laser1)"},

      {"KeyChangedAfterTheCheck", S::Checked, key, Outcome::Refused, B::AsChanged, ErrorKind::KeyMoved,
       "no longer at offset " + std::to_string(kOffset)},
      {"KeyChangedBeforeTheFieldWrite", S::BeforeFieldWrite, key, Outcome::Refused, B::Original,
       ErrorKind::KeyMoved, "no longer at offset " + std::to_string(kOffset)},
      {"KeyChangedAfterTheSync", S::Synced, key, Outcome::Written, B::Original},

      {"CutShortAfterTheCheck", S::Checked, cut, Outcome::Refused, B::None, ErrorKind::BackupFailed,
       "the file changed size while it was copied"},
      {"CutShortBeforeTheBackupIsNamed", S::BeforeBackupNamed, cut, Outcome::Refused, B::Original,
       ErrorKind::FileCutShort, cutShort},
      {"CutShortBeforeTheFieldWrite", S::BeforeFieldWrite, cut, Outcome::Refused, B::Original,
       ErrorKind::FileCutShort, cutShort},
      {"CutShortAfterTheSync", S::Synced, cut, Outcome::Refused, B::Original, ErrorKind::WriteFailed,
       cutShort + ", from " + std::to_string(SmallGame().size()) +
           " bytes) during the write: the file now holds only its first"},

      {"KilledAfterTheCheck", S::Checked, {}, Outcome::Killed, B::Original},
      {"KilledBeforeTheBackupIsNamed", S::BeforeBackupNamed, {}, Outcome::Killed, B::Original},
      {"KilledAfterTheBackup", S::BackupCopied, {}, Outcome::Killed, B::Original},
      {"KilledBeforeTheFieldWrite", S::BeforeFieldWrite, {}, Outcome::Killed, B::Original},
      {"KilledAfterTheSync", S::Synced, {}, Outcome::Killed, B::Original},
  };
#ifndef _WIN32
  rows.push_back({"ReplacedAfterTheCheck", S::Checked, ReplaceFile, Outcome::Refused, B::Original,
                  ErrorKind::FileReplaced, "another program replaced the file since the editor opened it"});
  rows.push_back({"ReplacedBeforeTheFieldWrite", S::BeforeFieldWrite, ReplaceFile, Outcome::Refused, B::Original,
                  ErrorKind::FileReplaced, "another program replaced the file since the editor opened it"});
  rows.push_back({"ReplacedAfterTheSync", S::Synced, ReplaceFile, Outcome::Refused, B::Original,
                  ErrorKind::WriteFailed, "another program replaced the file during the write"});
#endif
  return rows;
}

class GameFileRace : public GameFileTest, public ::testing::WithParamInterface<RaceRow> {
 protected:
  // After a killed run, the next one writes Laser2 over whatever it left.
  void nextRunWrites() {
    GameFile next = openGame();
    auto held = next.read(kOffset);
    ASSERT_TRUE(held.ok()) << held.error().describe();
    held->display.set(Field::Laser2, kTheirLaser2);
    auto report = next.write(kOffset, kKey, *held);
    ASSERT_TRUE(report.ok()) << report.error().describe();
    ASSERT_TRUE(next.close().ok());
  }
};

TEST_P(GameFileRace, OutcomeAndBytesAreAsTheRowSays) {
  const RaceRow& row = GetParam();
  std::optional<Bytes> afterAction;
  GameFile file = openGame();
  file.setStepHook([&](WriteStep at) {
    if (at != row.at) return;
    if (row.act) row.act(game());
    afterAction = gameBytes();
    if (row.outcome == Outcome::Killed) throw Killed{};
  });
  std::optional<Result<WriteReport>> report;
  bool killed = false;
  try {
    report = editAndWrite(file, kOurLaser1);
  } catch (const Killed&) {
    killed = true;
  }
  ASSERT_TRUE(afterAction.has_value()) << "the write never reached the step";
  ASSERT_EQ(killed, row.outcome == Outcome::Killed);
  ASSERT_TRUE(file.close().ok());

  Bytes expected = *afterAction;
  switch (row.outcome) {
    case Outcome::Written:
      ASSERT_TRUE(report->ok()) << report->error().describe();
      expected.at(kLaser1) = kOurLaser1;
      break;
    case Outcome::Refused:
      ASSERT_FALSE(report->ok());
      EXPECT_EQ(report->error().kind, row.kind) << report->error().describe();
      // A failed backup names the backup, every other refusal the game file.
      EXPECT_EQ(report->error().file, DisplayPath(row.kind == ErrorKind::BackupFailed ? backup() : game()));
      EXPECT_NE(report->error().reason.find(row.told), std::string::npos) << report->error().reason;
      break;
    case Outcome::Killed:
      nextRunWrites();
      expected.at(kLaser2) = kTheirLaser2;
      break;
  }
  EXPECT_TRUE(test::SameBytes(gameBytes(), expected));
  switch (row.backup) {
    case BackupAfter::None: EXPECT_FALSE(fs::exists(fs::symlink_status(backup()))); break;
    case BackupAfter::Original: EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), original_)); break;
    case BackupAfter::AsChanged: {
      // The same action on a fresh copy of the original.
      test::WriteFileBytes(dir_ / "as-changed.exe", original_);
      row.act(dir_ / "as-changed.exe");
      EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), test::ReadFileBytes(dir_ / "as-changed.exe")));
      break;
    }
  }
  EXPECT_TRUE(noTemporaryLeft());
}

INSTANTIATE_TEST_SUITE_P(Steps, GameFileRace, ::testing::ValuesIn(RaceRows()), test::CaseName{});

// --- the write lock held across several writes -------------------------------

TEST_F(GameFileTest, HeldLockSpansSeveralWritesAndKeepsOtherEditorsOutUntilDropped) {
  GameFile first = openGame();
  GameFile second = openGame();
  second.setLockWait(std::chrono::milliseconds(0));
  auto secondHeld = second.read(kOffset);  // reading is never blocked
  ASSERT_TRUE(secondHeld.ok()) << secondHeld.error().describe();
  secondHeld->display.set(Field::Laser2, kTheirLaser2);
  {
    auto lock = first.lockForWriting();
    ASSERT_TRUE(lock.ok()) << lock.error().describe();
    ASSERT_TRUE(editAndWrite(first, 5).ok());
    ASSERT_TRUE(editAndWrite(first, kOurLaser1).ok());
    auto refused = second.write(kOffset, kKey, *secondHeld);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ErrorKind::Busy);
    const auto catalogue = CraftCatalogue();
    auto restoreRefused = second.restoreFromBackup(catalogue);
    ASSERT_FALSE(restoreRefused.ok());
    EXPECT_EQ(restoreRefused.error().kind, ErrorKind::Busy);
    Bytes expected = original_;
    expected[kLaser1] = kOurLaser1;
    EXPECT_TRUE(test::SameBytes(gameBytes(), expected));
  }
  auto written = second.write(kOffset, kKey, *secondHeld);
  ASSERT_TRUE(written.ok()) << written.error().describe();
  Bytes expected = original_;
  expected[kLaser1] = kOurLaser1;
  expected[kLaser2] = kTheirLaser2;
  EXPECT_TRUE(test::SameBytes(gameBytes(), expected));
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), original_));
}

TEST_F(GameFileTest, MovedLockIsReleasedOnceByItsLastOwner) {
  GameFile first = openGame();
  GameFile second = openGame();
  second.setLockWait(std::chrono::milliseconds(0));
  auto lock = first.lockForWriting();
  ASSERT_TRUE(lock.ok());
  std::optional<GameFileLock> moved(std::move(lock).value());
  EXPECT_EQ(second.lockForWriting().error().kind, ErrorKind::Busy);
  moved.reset();
  EXPECT_TRUE(second.lockForWriting().ok());
}

// --- a retry after a failed write ---------------------------------------------

struct RetryRow {
  const char* what;
  std::function<void(const fs::path& game)> meanwhile;  // after the failed attempt
  bool retryWrites;
  std::string told = {};
};

class GameFileRetry : public GameFileTest, public ::testing::WithParamInterface<RetryRow> {};

// The first attempt stores Laser1 and fails at Laser2; only the byte it
// stored itself counts as its own on the retry.
TEST_P(GameFileRetry, AcceptsOnlyTheBytesTheFailedAttemptStored) {
  const RetryRow& row = GetParam();
  fs_.faults.failWrite = [this](const fs::path& p, std::uint64_t at) { return p == game() && at == kLaser2; };
  GameFile file = openGame();
  auto held = file.read(kOffset);
  ASSERT_TRUE(held.ok());
  held->display.set(Field::Laser1, kOurLaser1);
  held->display.set(Field::Laser2, kTheirLaser2);
  auto failed = file.write(kOffset, kKey, *held);
  ASSERT_FALSE(failed.ok());
  ASSERT_EQ(failed.error().kind, ErrorKind::WriteFailed);
  fs_.faults = {};
  if (row.meanwhile) row.meanwhile(game());
  const Bytes before = gameBytes();

  auto retried = file.write(kOffset, kKey, *held);
  ASSERT_TRUE(file.close().ok());
  Bytes expected = before;
  if (row.retryWrites) {
    ASSERT_TRUE(retried.ok()) << retried.error().describe();
    expected[kLaser1] = kOurLaser1;
    expected[kLaser2] = kTheirLaser2;
  } else {
    ASSERT_FALSE(retried.ok());
    EXPECT_EQ(retried.error().kind, ErrorKind::FieldChanged);
    EXPECT_NE(retried.error().reason.find(row.told), std::string::npos) << retried.error().reason;
  }
  EXPECT_TRUE(test::SameBytes(gameBytes(), expected));
}

INSTANTIATE_TEST_SUITE_P(
    Retries, GameFileRetry,
    ::testing::Values(
        RetryRow{"NothingElseChanged", {}, true},
        RetryRow{"AnotherProgramPutTheOriginalBack", [](const fs::path& g) { SetByte(g, kLaser1, 2); }, true},
        RetryRow{"AnotherProgramChangedTheStoredField", [](const fs::path& g) { SetByte(g, kLaser1, 77); }, false,
                 "Laser1 in the file changed"},
        RetryRow{"AnotherProgramChangedTheFieldThatFailed", [](const fs::path& g) { SetByte(g, kLaser2, 77); }, false,
                 "Laser2 in the file changed"}),
    test::CaseName{});

// --- odd things at the backup's name ------------------------------------------

struct HostileBackup {
  const char* what;
  std::function<void(const fs::path& game, const fs::path& backup)> make;
  std::string told;  // part of the reason
};

class GameFileHostileBackup : public GameFileTest, public ::testing::WithParamInterface<HostileBackup> {
 protected:
  // The entry itself, unfollowed, to show it is left alone.
  [[nodiscard]] std::string entryState() const {
    const auto status = fs::symlink_status(backup());
    std::string state = std::to_string(static_cast<int>(status.type()));
    if (status.type() == fs::file_type::regular) state += ":" + std::to_string(fs::file_size(backup()));
    if (status.type() == fs::file_type::symlink) state += ":" + fs::read_symlink(backup()).string();
    return state;
  }
};

TEST_P(GameFileHostileBackup, BlocksWritesAndRestoresNamingTheEntryAndLeavesEverythingAlone) {
  GetParam().make(game(), backup());
  const std::string entry = entryState();
  GameFile file = openGame();
  const auto expectBlocked = [&](const Status& outcome) {
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().kind, ErrorKind::BadBackup);
    EXPECT_EQ(outcome.error().file, DisplayPath(backup()));
    EXPECT_NE(outcome.error().reason.find(GetParam().told), std::string::npos) << outcome.error().reason;
    EXPECT_NE(outcome.error().reason.find("Move it out of the game folder"), std::string::npos);
  };
#ifdef _WIN32
  auto written = editAndWrite(file, kOurLaser1);
#else
  auto written = test::WithoutWaitingOn(backup(), [&] { return editAndWrite(file, kOurLaser1); });
#endif
  expectBlocked(written.ok() ? Status(Success()) : Status(written.error()));
  CraftCatalogue catalogue;
  catalogue.setEntry(1, {"Test craft", std::string(kKey)});
#ifdef _WIN32
  expectBlocked(file.restoreFromBackup(catalogue));
#else
  expectBlocked(test::WithoutWaitingOn(backup(), [&] { return file.restoreFromBackup(catalogue); }));
#endif
  ASSERT_TRUE(file.close().ok());
  EXPECT_TRUE(test::SameBytes(gameBytes(), original_));
  EXPECT_EQ(entryState(), entry);
  EXPECT_TRUE(noTemporaryLeft());
}

std::vector<HostileBackup> HostileBackups() {
  std::vector<HostileBackup> rows = {
      {"Folder", [](const fs::path&, const fs::path& b) { fs::create_directory(b); }, "Is a directory"},
      {"EmptyFile", [](const fs::path&, const fs::path& b) { test::WriteFileBytes(b, {}); },
       "it holds 0 bytes, the game file " + std::to_string(SmallGame().size()) + " bytes"},
      {"HardLinkToTheGameFile", [](const fs::path& g, const fs::path& b) { fs::create_hard_link(g, b); },
       "it is the game file itself under a second name"},
  };
#ifndef _WIN32
  // Symbolic links and FIFOs are POSIX's.
  // A link at the backup's name blocks writing whatever it leads to.
  constexpr const char* kLink = "it is a symbolic link, not a file of its own";
  rows.push_back({"SymlinkToTheGameFile", [](const fs::path& g, const fs::path& b) { fs::create_symlink(g, b); }, kLink});
  rows.push_back({"SymlinkToASameSizeCopy",
                  [](const fs::path& g, const fs::path& b) {
                    fs::copy_file(g, g.parent_path() / "elsewhere.exe");
                    fs::create_symlink(g.parent_path() / "elsewhere.exe", b);
                  },
                  kLink});
  rows.push_back({"DanglingSymlink",
                  [](const fs::path& g, const fs::path& b) { fs::create_symlink(g.parent_path() / "gone.bak", b); },
                  kLink});
  rows.push_back({"SymlinkToItself", [](const fs::path&, const fs::path& b) { fs::create_symlink(b.filename(), b); },
                  kLink});
  rows.push_back({"Fifo", [](const fs::path&, const fs::path& b) { test::MakeFifo(b); }, "is a FIFO"});
#endif
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Entries, GameFileHostileBackup, ::testing::ValuesIn(HostileBackups()), test::CaseName{});

// --- the backup's access -----------------------------------------------------

#ifndef _WIN32
struct AccessRow {
  const char* what;
  mode_t gameMode;
  mode_t umask;
  mode_t backupMode;
};

class GameFileBackupAccess : public GameFileTest, public ::testing::WithParamInterface<AccessRow> {
 protected:
  void TearDown() override { ::umask(saved_); }
  mode_t saved_ = ::umask(0);
};

// The backup is as readable as the game file, whatever the umask lets a new
// file have: another user who may change the game must be able to read its
// original. Write is the owner's only, and no set-id bit is copied.
TEST_P(GameFileBackupAccess, BackupTakesTheGameFilesReadBits) {
  const AccessRow& row = GetParam();
  ::umask(row.umask);
  ASSERT_EQ(::chmod(game().c_str(), row.gameMode), 0);
  GameFile file = openGame();
  auto report = editAndWrite(file, 9);
  ASSERT_TRUE(report.ok()) << report.error().describe();
  ASSERT_TRUE(file.close().ok());
  struct stat info{};
  ASSERT_EQ(::stat(backup().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, row.backupMode) << std::oct << (info.st_mode & 07777);
  EXPECT_EQ(test::ReadFileBytes(backup()), original_);
}

INSTANTIATE_TEST_SUITE_P(Modes, GameFileBackupAccess,
                         ::testing::Values(AccessRow{"ReadableByAllUnderUmask077", 0644, 077, 0644},
                                           AccessRow{"GroupOnlyUnderUmask0", 0640, 0, 0640},
                                           AccessRow{"OwnerOnlyUnderUmask022", 0600, 022, 0600},
                                           AccessRow{"NoWriteForOthersFromAWritableGame", 0666, 0, 0644},
                                           AccessRow{"NoSetIdBits", 06755, 022, 0644}),
                         test::CaseName{});
#else
TEST_F(GameFileTest, BackupTakesTheGameFilesAttributesButNotReadOnly) {
  ASSERT_NE(SetFileAttributesW(game().c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE), 0);
  if ((GetFileAttributesW(game().c_str()) & FILE_ATTRIBUTE_HIDDEN) == 0)
    GTEST_SKIP() << "this file system keeps no hidden attribute";
  GameFile file = openGame();
  auto report = editAndWrite(file, 9);
  ASSERT_TRUE(report.ok()) << report.error().describe();
  ASSERT_TRUE(file.close().ok());
  const DWORD attributes = GetFileAttributesW(backup().c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0U);
  EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0U);
  ASSERT_NE(SetFileAttributesW(game().c_str(), FILE_ATTRIBUTE_NORMAL), 0);
  ASSERT_NE(SetFileAttributesW(backup().c_str(), FILE_ATTRIBUTE_NORMAL), 0);
}
#endif

// Where the file system keeps no modes, the backup is made as the mount says.
TEST_F(GameFileTest, BackupIsMadeWhereTheFileSystemKeepsNoModes) {
  fs_.faults.refuseModes = [](const fs::path&) { return true; };
  GameFile file = openGame();
  auto report = editAndWrite(file, 9);
  ASSERT_TRUE(report.ok()) << report.error().describe();
  ASSERT_TRUE(file.close().ok());
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), original_));
  EXPECT_TRUE(noTemporaryLeft());
}

// A true copy this user may not read is kept: the advice is to get the
// rights, never to move the original away.
TEST_F(GameFileTest, UnreadableBackupAsksForTheRightsAndIsKept) {
  test::WriteFileBytes(backup(), original_);
  fs_.faults.failOpen = [this](const fs::path& p, OpenMode) { return p == backup(); };
  GameFile file = openGame();
  const auto expectKept = [&](const Status& outcome) {
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(outcome.error().kind, ErrorKind::BackupUnreadable);
    EXPECT_EQ(outcome.error().file, DisplayPath(backup()));
    EXPECT_NE(outcome.error().reason.find("Permission denied"), std::string::npos) << outcome.error().reason;
    EXPECT_NE(outcome.error().reason.find("get the rights to read it"), std::string::npos) << outcome.error().reason;
    EXPECT_EQ(outcome.error().reason.find("Move it"), std::string::npos) << outcome.error().reason;
    EXPECT_EQ(outcome.error().reason.find("away"), std::string::npos) << outcome.error().reason;
  };
  auto written = editAndWrite(file, kOurLaser1);
  expectKept(written.ok() ? Status(Success()) : Status(written.error()));
  expectKept(file.restoreFromBackup(OneCraftCatalogue()));
  auto opened = file.openBackup();
  expectKept(opened.ok() ? Status(Success()) : Status(opened.error()));
  ASSERT_TRUE(file.close().ok());
  EXPECT_TRUE(test::SameBytes(gameBytes(), original_));
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), original_));
}

// Windows refuses a file another program holds: that says to close it, and
// never that the backup is no backup.
TEST_F(GameFileTest, BackupHeldByAnotherProgramIsInUseAndKept) {
  test::WriteFileBytes(backup(), original_);
  fs_.faults.inUse = [this](const fs::path& p, OpenMode) { return p == backup(); };
  GameFile file = openGame();
  auto written = editAndWrite(file, kOurLaser1);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().kind, ErrorKind::InUse);
  EXPECT_EQ(written.error().describe(),
            DisplayPath(backup()) + ": the backup is held open by another program (The file is in use by another "
                                    "program (close the game and try again)); nothing written, and the backup is kept");
  ASSERT_TRUE(file.close().ok());
  EXPECT_TRUE(test::SameBytes(gameBytes(), original_));
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), original_));
}

#ifndef _WIN32
// The game already running when the editor starts: Linux refuses its file
// for update (Text file busy). Reading works; every write and restore is
// refused as in use, saying to close the game, and changes nothing.
TEST_F(GameFileTest, GameRunningAtStartMakesWritesAndRestoreSayCloseTheGame) {
  const Bytes program = test::ReadFileBytes("/bin/sleep");
  ASSERT_LT(program.size(), static_cast<std::size_t>(SearchWindowStart));
  std::copy(program.begin(), program.end(), original_.begin());
  test::WriteFileBytes(game(), original_);
  test::WriteFileBytes(backup(), original_);
  fs::permissions(game(), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  const std::string path = game().string();
  // The pipe closes at the exec; a failed exec writes its errno first. No
  // open for update may race the exec, or the exec itself finds the file busy.
  int started[2];
  ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
  const pid_t running = ::fork();
  ASSERT_GE(running, 0);
  if (running == 0) {
    ::execl(path.c_str(), path.c_str(), "60", static_cast<char*>(nullptr));
    const int error = errno;
    (void)!::write(started[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(started[1]);
  int execError = 0;
  const bool failed = ::read(started[0], &execError, sizeof execError) == sizeof execError;
  ::close(started[0]);
  auto update = OsFileSystem().open(game(), OpenMode::Update);
  const bool busy = !failed && !update && update.error().os.code == ETXTBSY;
  if (!update) {
    EXPECT_EQ(update.error().reason, std::string(std::strerror(ETXTBSY)) + " (close the game and try again)");
  }
  const auto expectInUse = [&](const Error& error) {
    EXPECT_EQ(error.kind, ErrorKind::InUse);
    EXPECT_EQ(error.file, DisplayPath(game()));
    EXPECT_NE(error.reason.find("(close the game and try again)"), std::string::npos) << error.reason;
  };
  if (busy) {
    GameFile file = openGame();
    EXPECT_FALSE(file.writable());
    ASSERT_TRUE(file.readOnlyReason().has_value());
    expectInUse(*file.readOnlyReason());
    EXPECT_TRUE(file.read(kOffset).ok());
    auto written = editAndWrite(file, kOurLaser1);
    ASSERT_FALSE(written.ok());
    expectInUse(written.error());
    const Status restored = file.restoreFromBackup(OneCraftCatalogue());
    ASSERT_FALSE(restored.ok());
    expectInUse(restored.error());
    EXPECT_TRUE(file.close().ok());
  }
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);
  ASSERT_TRUE(busy) << "the program did not start from the game file: " << std::strerror(execError);
  EXPECT_TRUE(test::SameBytes(gameBytes(), original_));
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), original_));
}
#endif

// --- restore -----------------------------------------------------------------

// The game file as written, the backup as something else; positions 1 and 2
// of the catalogue are craft, 2 with a key found nowhere.
struct RestoreRow {
  const char* what;
  std::function<void(Bytes& game, Bytes& backup)> shape;
  bool restores;
  std::string told = {};
  // Another program's act once the copy is synced (the restore then fails),
  // and what the game file's name holds afterwards, made from the backup.
  std::function<void(const fs::path& game)> afterCopy = {};
  std::function<Bytes(Bytes backup)> holds = {};
};

class GameFileRestore : public GameFileTest, public ::testing::WithParamInterface<RestoreRow> {
 protected:
  [[nodiscard]] static CraftCatalogue Catalogue() {
    CraftCatalogue catalogue;
    catalogue.setEntry(1, {"Test craft", std::string(kKey)});
    catalogue.setEntry(2, {"Elsewhere", "NOWHERE"});
    return catalogue;
  }
};

TEST_P(GameFileRestore, PutsBackOnlyThisGamesCopy) {
  const RestoreRow& row = GetParam();
  Bytes gameNow = original_;
  Bytes saved = original_;
  gameNow[kLaser1] = kOurLaser1;  // as a write left it
  row.shape(gameNow, saved);
  test::WriteFileBytes(game(), gameNow);
  test::WriteFileBytes(backup(), saved);
  GameFile file = openGame();
  file.setStepHook([&](WriteStep at) {
    if (at == WriteStep::Synced && row.afterCopy) row.afterCopy(game());
  });
  const Status restored = file.restoreFromBackup(Catalogue());
  ASSERT_TRUE(file.close().ok());
  EXPECT_EQ(restored.ok(), row.restores) << (restored.ok() ? "" : restored.error().describe());
  if (!restored.ok()) {
    // A backup refused is named; a copy undone by another program names the game file.
    EXPECT_EQ(restored.error().kind, row.afterCopy ? ErrorKind::WriteFailed : ErrorKind::BadBackup);
    EXPECT_EQ(restored.error().file, DisplayPath(row.afterCopy ? game() : backup()));
    EXPECT_NE(restored.error().reason.find(row.told), std::string::npos) << restored.error().reason;
  }
  EXPECT_TRUE(test::SameBytes(gameBytes(), row.holds ? row.holds(saved) : row.restores ? saved : gameNow));
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), saved));
}

// A byte of the block that no field covers, from the middle of the block on.
constexpr RecordOffset kOutsideTheFields = [] {
  for (int at = 100;; ++at) {
    bool inField = false;
    for (const FieldInfo& info : kFields) inField = inField || (at >= info.offset && at < info.offset + info.width);
    if (!inField) return kOffset + at;
  }
}();

std::vector<RestoreRow> RestoreRows() {
  std::vector<RestoreRow> rows = {
      RestoreRow{"OnlyCraftFieldsDiffer", [](Bytes&, Bytes& b) { b[kOffset + 204] = 0x7E; }, true},
      RestoreRow{"ByteOutsideTheFieldsDiffers", [](Bytes&, Bytes& b) { b[kOutsideTheFields] ^= 1; }, false,
                 "differs from the game file at offset " + std::to_string(kOutsideTheFields) +
                     ", outside the craft fields"},
      RestoreRow{"DifferenceInTheFirstChunkOnly", [](Bytes&, Bytes& b) { b[5] ^= 1; }, false,
                 "differs from the game file at offset 5,"},
      RestoreRow{"KeyAtAnotherOffset",
                 [](Bytes&, Bytes& b) {
                   std::fill_n(b.begin() + kOffset, kKey.size(), 0x11);
                   std::copy(kKey.begin(), kKey.end(), b.begin() + kOffset + 500);
                 },
                 false,
                 "holds the key of craft 1 at offset " + std::to_string(kOffset + 500) + ", the game file at " +
                     std::to_string(kOffset)},
      RestoreRow{"CraftFoundOnlyInTheGameFile",
                 [](Bytes&, Bytes& b) { std::fill_n(b.begin() + kOffset, kKey.size(), 0x11); }, false,
                 "differs from the game file at offset " + std::to_string(kOffset)},
      // Another size with the shared bytes the same is this game still, cut or grown.
      RestoreRow{"GameFileCutShortInsideTheKey", [](Bytes& g, Bytes&) { g.resize(kOffset + 3); }, true},
      RestoreRow{"GameFileCutShortBeforeTheWindow", [](Bytes& g, Bytes&) { g.resize(1000); }, true},
      RestoreRow{"GameFileEmptied", [](Bytes& g, Bytes&) { g.clear(); }, true},
      RestoreRow{"GameFileGrownByOutput",
                 [](Bytes& g, Bytes&) {
                   const std::string report = "Craft 1 written\n";
                   g.insert(g.end(), report.begin(), report.end());
                 },
                 true},
      RestoreRow{"BackupOneByteShorter", [](Bytes&, Bytes& b) { b.pop_back(); }, true},
      RestoreRow{"UpdatedGameOfAnotherSize",
                 [](Bytes& g, Bytes&) {
                   g.at(1000) ^= 0x20;
                   g.resize(g.size() + 4096, 0);
                 },
                 false, "differs from the game file at offset 1000, outside the craft fields"},
      RestoreRow{"BackupEndsBeforeACraftOfTheGameFile", [](Bytes&, Bytes& b) { b.resize(kOffset + 3); }, false,
                 "holds " + std::to_string(kOffset + 3) + " bytes and ends before the key of craft 1, which the "
                 "game file holds at offset " + std::to_string(kOffset)},
      RestoreRow{"CutShortAfterTheCopy", [](Bytes&, Bytes&) {}, false,
                 "another program cut the file short (to " + std::to_string(kCutInsideTheBlock) +
                     " bytes, from " + std::to_string(SmallGame().size()) + " bytes) during the write",
                 [](const fs::path& g) { fs::resize_file(g, kCutInsideTheBlock); },
                 [](Bytes b) {
                   b.resize(kCutInsideTheBlock);
                   return b;
                 }}};
#ifndef _WIN32
  rows.push_back({"ReplacedAfterTheCopy", [](Bytes&, Bytes&) {}, false,
                  "another program replaced the file during the write", ReplaceFile, [](Bytes b) {
                    b.at(kLaser2) = 0x55;
                    return b;
                  }});
#endif
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Backups, GameFileRestore, ::testing::ValuesIn(RestoreRows()), test::CaseName{});

TEST_F(GameFileTest, RestoreStoppedPartwaySaysSoKeepsTheBackupAndCanBeRetried) {
  const Bytes saved = original_;
  Bytes gameNow = original_;
  gameNow[kLaser1] = kOurLaser1;
  test::WriteFileBytes(game(), gameNow);
  test::WriteFileBytes(backup(), saved);
  // The first chunk goes in, the second finds the disk full.
  fs_.faults.failWrite = [this](const fs::path& p, std::uint64_t at) { return p == game() && at >= kChunkSize; };
  GameFile file = openGame();
  CraftCatalogue catalogue;
  catalogue.setEntry(1, {"Test craft", std::string(kKey)});
  const Status stopped = file.restoreFromBackup(catalogue);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().kind, ErrorKind::WriteFailed);
  EXPECT_EQ(stopped.error().describe(), DisplayPath(game()) +
                                            ": No space left on device. The game file is now partly restored; "
                                            "the backup " +
                                            DisplayPath(backup()) +
                                            " is intact: once the cause is fixed (free some disk space, for "
                                            "instance), restore again");
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), saved));
  fs_.faults = {};
  EXPECT_TRUE(file.restoreFromBackup(catalogue).ok());
  ASSERT_TRUE(file.close().ok());
  EXPECT_TRUE(test::SameBytes(gameBytes(), saved));
}

// A game file of another size than its backup, the bytes both hold the same:
// the backup is still its original, so a write asks for a restore and never
// for the backup to be moved.
TEST_F(GameFileTest, WriteToAGameFileOfAnotherSizeAsksForARestoreAndKeepsTheBackup) {
  const std::vector<std::pair<std::string, std::function<void(Bytes& game, Bytes& backup)>>> cases = {
      {"cut short", [](Bytes& g, Bytes&) { g.erase(g.end() - 200, g.end()); }},
      {"grown", [](Bytes& g, Bytes&) { g.insert(g.end(), 30, 'x'); }},
      {"backup one byte shorter", [](Bytes&, Bytes& b) { b.pop_back(); }},
  };
  for (const auto& [what, shape] : cases) {
    SCOPED_TRACE(what);
    Bytes gameNow = original_;
    Bytes saved = original_;
    shape(gameNow, saved);
    test::WriteFileBytes(game(), gameNow);
    test::WriteFileBytes(backup(), saved);
    GameFile file = openGame();
    auto written = editAndWrite(file, kOurLaser1);
    ASSERT_TRUE(file.close().ok());
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().kind, ErrorKind::GameResized);
    EXPECT_EQ(written.error().file, DisplayPath(game()));
    for (const std::string& part :
         {"holds " + std::to_string(gameNow.size()) + " bytes, its backup " + DisplayPath(backup()) + " " +
              std::to_string(saved.size()) + " bytes",
          std::string("restore the game file from it")})
      EXPECT_NE(written.error().reason.find(part), std::string::npos) << written.error().reason;
    EXPECT_EQ(written.error().reason.find("away"), std::string::npos) << written.error().reason;
    EXPECT_EQ(written.error().reason.find("Move"), std::string::npos) << written.error().reason;
    EXPECT_TRUE(test::SameBytes(gameBytes(), gameNow));
    EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), saved));
    EXPECT_TRUE(noTemporaryLeft());
  }
}

// --- a backup that is not this game's copy -----------------------------------

struct ForeignBackup {
  const char* what;
  std::function<Bytes(Bytes)> make;  // from the game file's bytes
  std::string told;                  // names where it differs
};

class GameFileForeignBackup : public GameFileTest, public ::testing::WithParamInterface<ForeignBackup> {};

// Before the first byte: refused, naming the backup, where it differs, the
// likely cause and what to do; nothing written anywhere.
TEST_P(GameFileForeignBackup, BlocksTheWriteBeforeTheFirstByte) {
  const Bytes foreign = GetParam().make(original_);
  test::WriteFileBytes(backup(), foreign);
  GameFile file = openGame();
  auto report = editAndWrite(file, kOurLaser1);
  ASSERT_TRUE(file.close().ok());
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().kind, ErrorKind::BadBackup);
  EXPECT_EQ(report.error().file, DisplayPath(backup()));
  for (const std::string& part : {GetParam().told, std::string("the game was updated or replaced since the backup was made"),
                                  std::string("rename the old backup away, and the next write makes a new backup")})
    EXPECT_NE(report.error().reason.find(part), std::string::npos) << report.error().reason;
  EXPECT_TRUE(test::SameBytes(gameBytes(), original_));
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), foreign));
  EXPECT_TRUE(noTemporaryLeft());
}

INSTANTIATE_TEST_SUITE_P(
    Backups, GameFileForeignBackup,
    ::testing::Values(
        ForeignBackup{"ZerosOfTheGameFilesSize", [](Bytes b) { return Bytes(b.size(), 0); },
                      "differs from the game file at offset 0, outside the craft fields"},
        // The game was updated in place to a build of the same size.
        ForeignBackup{"PreviousBuildOfTheGame",
                      [](Bytes b) {
                        b.at(1000) ^= 0x20;
                        return b;
                      },
                      "differs from the game file at offset 1000, outside the craft fields"},
        ForeignBackup{"KeyAtAnotherOffset",
                      [](Bytes b) {
                        std::rotate(b.begin() + kOffset - 8, b.begin() + kOffset, b.begin() + kOffset + kBlockSize);
                        return b;
                      },
                      "holds the key of craft 1 at offset " + std::to_string(kOffset - 8)}),
    test::CaseName{});

// The check runs once per open game file, but never stands for another file
// put at the backup's name since. On POSIX the removed backup's inode number
// passes to the next file at once; the backup is held open so it cannot.
// Windows lets no other file take the name of a file held open at all.
TEST_F(GameFileTest, BackupShownOnceIsCheckedAgainWhenAnotherFileTakesItsName) {
  GameFile file = openGame();
  ASSERT_TRUE(editAndWrite(file, 5).ok());
  Bytes foreign = original_;
  foreign.at(1000) ^= 1;
  std::error_code removal;
  fs::remove(backup(), removal);
#ifdef _WIN32
  ASSERT_TRUE(removal) << "the held backup was removed";
  EXPECT_TRUE(editAndWrite(file, 6).ok());
  ASSERT_TRUE(file.close().ok());
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), original_));
  return;
#endif
  ASSERT_FALSE(removal) << removal.message();
  test::WriteFileBytes(backup(), foreign);
  auto refused = editAndWrite(file, 6);
  ASSERT_TRUE(file.close().ok());
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, ErrorKind::BadBackup) << refused.error().describe();
  EXPECT_EQ(gameBytes().at(kLaser1), 5);
}

// A run killed between naming the backup and removing its temporary left a
// copy as large as the game file; the next write removes it under the lock.
TEST_F(GameFileTest, TemporaryLeftBesideTheBackupIsRemovedByTheNextWrite) {
  test::WriteFileBytes(backup(), original_);
  test::WriteFileBytes(fs::path(backup().string() + ".0123456789abcdef.tmp"), original_);
  GameFile file = openGame();
  ASSERT_TRUE(editAndWrite(file, 5).ok());
  ASSERT_TRUE(file.close().ok());
  EXPECT_TRUE(noTemporaryLeft());
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), original_));
}

// The clean-up removes only regular files of exactly the names this program
// gives its temporaries; a user's files and folders of like names, and what
// a link leads to, stay as they are.
TEST_F(GameFileTest, StaleTemporaryCleanUpLeavesTheUsersFilesOfLikeNames) {
  test::WriteFileBytes(backup(), original_);
  const std::string base = backup().string();
  const std::vector<fs::path> stale = {base + ".0123456789abcdef.tmp", base + ".tmp"};
  for (const fs::path& name : stale) test::WriteFileBytes(name, original_);
  const Bytes mine = {'m', 'i', 'n', 'e'};
  std::vector<fs::path> usersFiles = {base + ".mine.tmp", base + ".0123456789abcde.tmp",
                                      base + ".0123456789abcdef0.tmp", base + ".0123456789abcdeg.tmp"};
#ifndef _WIN32
  // Windows names differ in case only as the same file.
  usersFiles.push_back(base + ".0123456789ABCDEF.tmp");
#endif
  for (const fs::path& name : usersFiles) test::WriteFileBytes(name, mine);
  const std::vector<fs::path> usersFolders = {base + ".old.tmp", base + ".fedcba9876543210.tmp"};
  for (const fs::path& name : usersFolders) fs::create_directory(name);
  test::WriteFileBytes(usersFolders.back() / "inside.txt", mine);
#ifndef _WIN32
  const fs::path target = dir_ / "kept.bin";
  test::WriteFileBytes(target, mine);
  const fs::path link = base + ".00112233445566ff.tmp";
  fs::create_symlink(target, link);
#endif
  GameFile file = openGame();
  ASSERT_TRUE(editAndWrite(file, 5).ok());
  ASSERT_TRUE(file.close().ok());
  for (const fs::path& name : stale) EXPECT_FALSE(fs::exists(fs::symlink_status(name))) << name;
  for (const fs::path& name : usersFiles) EXPECT_EQ(test::ReadFileBytes(name), mine) << name;
  for (const fs::path& name : usersFolders) EXPECT_TRUE(fs::is_directory(name)) << name;
  EXPECT_EQ(test::ReadFileBytes(usersFolders.back() / "inside.txt"), mine);
#ifndef _WIN32
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(test::ReadFileBytes(target), mine);
#endif
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), original_));
}

// --- a write onto another craft ----------------------------------------------

// Craft 2's key also stands 70 bytes into craft 1's block: a write of
// craft 1 may not reach its key or its block.
struct OverlapRow {
  const char* what;
  Field field;
  bool refused;
};

class GameFileOtherCraft : public GameFileTest, public ::testing::WithParamInterface<OverlapRow> {};

TEST_P(GameFileOtherCraft, AWriteTouchingAnotherCraftsKeyOrBlockIsRefused) {
  constexpr RecordOffset kLater = kOffset + 70;
  const CraftCatalogue catalogue = addOtherCraftAt(kLater);
  GameFile file = openGame();
  file.setCatalogue(catalogue);
  auto held = file.read(kOffset);
  ASSERT_TRUE(held.ok());
  held->display.set(GetParam().field, held->display.get(GetParam().field) + 1);
  auto report = file.write(kOffset, kKey, *held);
  ASSERT_TRUE(file.close().ok());
  const Bytes now = gameBytes();
  if (!GetParam().refused) {
    ASSERT_TRUE(report.ok()) << report.error().describe();
    EXPECT_FALSE(test::SameBytes(now, original_));
    return;
  }
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().kind, ErrorKind::CraftsOverlap);
  for (const std::string& part : {std::string("craft 1 (Test craft), found at offset ") + std::to_string(kOffset),
                                  std::string("craft 2 (Other craft), found at offset ") + std::to_string(kLater),
                                  std::string("nothing written")})
    EXPECT_NE(report.error().reason.find(part), std::string::npos) << report.error().reason;
  EXPECT_TRUE(test::SameBytes(now, original_));
  EXPECT_FALSE(fs::exists(backup()));
}

INSTANTIATE_TEST_SUITE_P(Fields, GameFileOtherCraft,
                         ::testing::Values(OverlapRow{"FieldBeforeTheOtherCraft", Field::Laser1, false},
                                           OverlapRow{"FieldOverTheOtherCraftsKey", Field::MissileCapacity, true},
                                           OverlapRow{"FieldInsideTheOtherBlock", Field::Countermeasure, true}),
                         test::CaseName{});

// A write with no catalogue to check against is the program's fault, not the
// user's: the check holds in release builds too and stops the program before
// a byte is written.
TEST_F(GameFileTest, AWriteWithoutACatalogueStopsTheProgramBeforeAnyByte) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto opened = GameFile::open(fs_, game());
        if (!opened) std::abort();
        auto held = opened->read(kOffset);
        if (!held) std::abort();
        held->display.set(Field::Laser1, 9);
        (void)opened->write(kOffset, kKey, *held);
      },
      "program fault: a game file written before setCatalogue");
  EXPECT_TRUE(test::SameBytes(gameBytes(), original_));
  EXPECT_FALSE(fs::exists(backup()));
}

// What the tool's list shows: every craft placed with one read of the window,
// each where a search of its own key finds it; a key not in the window is
// left out.
TEST_F(GameFileTest, LocatesEveryCraftWithOneReadWhereEachSearchFindsIt) {
  constexpr RecordOffset kLater = kOffset + 300;
  CraftCatalogue catalogue = addOtherCraftAt(kLater);
  catalogue.setEntry(3, {"Missing craft", "NOWHERE"});
  GameFile file = openGame();
  int reads = 0;
  fs_.faults.failRead = [&](const fs::path&, std::uint64_t, std::size_t) {
    ++reads;
    return false;
  };
  auto placed = file.locateAll(catalogue);
  ASSERT_TRUE(placed.ok()) << placed.error().describe();
  EXPECT_EQ(reads, 1);
  ASSERT_EQ(placed->size(), 2U);
  EXPECT_EQ((*placed)[0].position, 1);
  EXPECT_EQ((*placed)[0].offset, kOffset);
  EXPECT_EQ((*placed)[1].position, 2);
  EXPECT_EQ((*placed)[1].offset, kLater);
  for (const PlacedCraft& craft : *placed) {
    auto found = file.search(catalogue.key(craft.position));
    ASSERT_TRUE(found.ok() && found->has_value());
    EXPECT_EQ(**found, craft.offset);
  }
  ASSERT_TRUE(file.close().ok());
}

// --- failures after the first byte -------------------------------------------

TEST_F(GameFileTest, FailedWriteSaysFieldByFieldWhatTheFileHolds) {
  int gameWrites = 0;
  fs_.faults.failWrite = [&](const fs::path& p, std::uint64_t) { return p == game() && ++gameWrites == 2; };
  GameFile file = openGame();
  auto held = file.read(kOffset);
  ASSERT_TRUE(held.ok());
  held->display.set(Field::Laser1, kOurLaser1);
  held->display.set(Field::Laser2, kTheirLaser2);
  auto report = file.write(kOffset, kKey, *held);
  ASSERT_TRUE(file.close().ok());
  ASSERT_FALSE(report.ok());
  EXPECT_NE(report.error().reason.find("the file now holds Laser1 9 (the new value), Laser2 0 (as before)"),
            std::string::npos)
      << report.error().reason;
}

// Out of memory after the sync, say: what was written goes back.
TEST_F(GameFileTest, UnexpectedFailureAfterTheFirstBytePutsTheFieldsBack) {
  GameFile file = openGame();
  file.setStepHook([](WriteStep at) {
    if (at == WriteStep::Synced) throw std::bad_alloc();
  });
  auto report = editAndWrite(file, kOurLaser1);
  ASSERT_TRUE(file.close().ok());
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().kind, ErrorKind::WriteFailed);
  EXPECT_NE(report.error().reason.find("the fields written were put back: the file holds its values from before"),
            std::string::npos)
      << report.error().reason;
  EXPECT_TRUE(test::SameBytes(gameBytes(), original_));
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), original_));
}

#ifndef _WIN32
// --- stop signals, in a real process ------------------------------------------

// Where the signal comes: a step of the write, or (through the file system
// seam) the first byte of the backup copy or of the game file's fields.
enum class SignalAt { Checked, BackupCopy, BeforeBackupNamed, BackupCopied, BeforeFieldWrite, FirstFieldWrite, Synced };

struct SignalRow {
  std::string what;
  int signal;
  SignalAt at;
  bool written;        // both fields, else neither
  BackupAfter backup;  // None or Original
};

class GameFileStopSignal : public GameFileTest, public ::testing::WithParamInterface<SignalRow> {
 protected:
  // In the child: the write of Laser1 and Laser2, the signal sent to itself
  // once at the row's point; it ends by the signal or exits 0 (written) or 1.
  [[noreturn]] void writeInChild(bool dumpCore = false) {
    const SignalRow& row = GetParam();
    // A core is dumped into the test's folder only where a row asks for one.
    const rlimit core{dumpCore ? RLIM_INFINITY : 0, dumpCore ? RLIM_INFINITY : 0};
    if (::setrlimit(RLIMIT_CORE, &core) != 0 || ::chdir(dir_.path().c_str()) != 0) ::_exit(3);
    InstallStopHandlers();
    bool sent = false;
    const auto send = [&](SignalAt at) {
      if (at != row.at || sent) return;
      sent = true;
      ::kill(::getpid(), row.signal);
    };
    const fs::path gamePath = game();
    fs_.faults.failWrite = [&](const fs::path& p, std::uint64_t) {
      send(p == gamePath ? SignalAt::FirstFieldWrite : SignalAt::BackupCopy);
      return false;
    };
    GameFile file = openGame();
    file.setStepHook([&](WriteStep step) {
      switch (step) {
        case WriteStep::Checked: send(SignalAt::Checked); break;
        case WriteStep::BeforeBackupNamed: send(SignalAt::BeforeBackupNamed); break;
        case WriteStep::BackupCopied: send(SignalAt::BackupCopied); break;
        case WriteStep::BeforeFieldWrite: send(SignalAt::BeforeFieldWrite); break;
        case WriteStep::Synced: send(SignalAt::Synced); break;
      }
    });
    auto held = file.read(kOffset);
    if (!held) ::_exit(2);
    held->display.set(Field::Laser1, kOurLaser1);
    held->display.set(Field::Laser2, kTheirLaser2);
    const bool ok = file.write(kOffset, kKey, *held).ok();
    ::_exit(ok ? 0 : 1);
  }
};

TEST_P(GameFileStopSignal, TheWriteIsWholeOrNotStartedAndTheProgramEndsByTheSignal) {
  const SignalRow& row = GetParam();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) writeInChild();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  EXPECT_EQ(WTERMSIG(status), row.signal);
  Bytes expected = original_;
  if (row.written) {
    expected.at(kLaser1) = kOurLaser1;
    expected.at(kLaser2) = kTheirLaser2;
  }
  EXPECT_TRUE(test::SameBytes(gameBytes(), expected));
  if (row.backup == BackupAfter::None) EXPECT_FALSE(fs::exists(fs::symlink_status(backup())));
  else EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), original_));
  EXPECT_TRUE(noTemporaryLeft());
}

std::vector<SignalRow> SignalRows() {
  struct Point {
    const char* name;
    SignalAt at;
    bool written;
    BackupAfter backup;
  };
  // Before the backup copy and between it and the first byte the program
  // ends at once; the copy stops cleanly; from the first byte on it waits.
  const Point points[] = {
      {"AfterTheCheck", SignalAt::Checked, false, BackupAfter::None},
      {"DuringTheBackupCopy", SignalAt::BackupCopy, false, BackupAfter::None},
      {"BeforeTheBackupIsNamed", SignalAt::BeforeBackupNamed, false, BackupAfter::None},
      {"AfterTheBackup", SignalAt::BackupCopied, false, BackupAfter::Original},
      {"BeforeTheFieldWrite", SignalAt::BeforeFieldWrite, false, BackupAfter::Original},
      {"AtTheFirstFieldWrite", SignalAt::FirstFieldWrite, true, BackupAfter::Original},
      {"AfterTheSync", SignalAt::Synced, true, BackupAfter::Original},
  };
  const std::pair<const char*, int> signals[] = {{"Sigint", SIGINT},   {"Sigterm", SIGTERM}, {"Sighup", SIGHUP},
                                                 {"Sigquit", SIGQUIT}, {"Sigusr1", SIGUSR1}, {"Sigusr2", SIGUSR2},
                                                 {"Sigalrm", SIGALRM}, {"Sigxcpu", SIGXCPU}};
  std::vector<SignalRow> rows;
  for (const auto& [name, signal] : signals)
    for (const Point& point : points)
      rows.push_back({std::string(name) + point.name, signal, point.at, point.written, point.backup});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Signals, GameFileStopSignal, ::testing::ValuesIn(SignalRows()), test::CaseName{});

// Ctrl-\ held back until the write is whole still ends the program as
// SIGQUIT does: exit status 128 + 3 in a shell, and a core dump.
class GameFileQuitSignal : public GameFileStopSignal {};

TEST_P(GameFileQuitSignal, EndsByTheSignalWithItsCoreDumpOnceTheWriteIsWhole) {
  rlimit allowed{};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &allowed), 0);
  if (allowed.rlim_max != RLIM_INFINITY) GTEST_SKIP() << "core dumps are limited here";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) writeInChild(true);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGQUIT);
  EXPECT_TRUE(WCOREDUMP(status));
  Bytes expected = original_;
  expected.at(kLaser1) = kOurLaser1;
  expected.at(kLaser2) = kTheirLaser2;
  EXPECT_TRUE(test::SameBytes(gameBytes(), expected));
}

INSTANTIATE_TEST_SUITE_P(Signals, GameFileQuitSignal,
                         ::testing::Values(SignalRow{"SigquitAtTheFirstFieldWrite", SIGQUIT, SignalAt::FirstFieldWrite,
                                                     true, BackupAfter::Original}),
                         test::CaseName{});

// A signal of a fault ends the program where it is, even inside a write's
// steps: holding it back would run on in a broken state.
TEST(StopSignals, FaultSignalsAreNeverHeldBack) {
  for (const int signal : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) {
    SCOPED_TRACE(signal);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit none{0, 0};
      (void)::setrlimit(RLIMIT_CORE, &none);
      InstallStopHandlers();
      const DeferStops writing;
      ::kill(::getpid(), signal);
      ::_exit(0);  // reached only if the signal was held back
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), signal);
  }
}
#endif

}  // namespace
}  // namespace vellmora
