#include "craft/GameFile.h"

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace vellmora {
namespace {

namespace fs = std::filesystem;

constexpr RecordOffset kOffset = SearchWindowStart + 40;
constexpr std::string_view kKey = "CRAFTKEY";

// A game file with one craft block inside the search window.
Bytes SmallGame() {
  Bytes bytes(SearchWindowEnd + 300, 0x11);
  std::copy(kKey.begin(), kKey.end(), bytes.begin() + kOffset);
  CraftAttributes raw;
  raw.SpeedRating = 100;
  raw.HullRating = 1050;
  raw.Laser1 = 2;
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
    return std::move(opened).value();
  }

  // Locates and reads the craft, changes one value, writes.
  Result<WriteReport> editAndWrite(GameFile& file, int laser1) {
    auto found = file.search(kKey);
    EXPECT_TRUE(found.ok() && found->has_value());
    auto held = file.read(**found);
    EXPECT_TRUE(held.ok());
    held->display.Laser1 = static_cast<std::uint8_t>(laser1);
    return file.write(**found, kKey, *held);
  }

  [[nodiscard]] bool noTemporaryLeft() const {
    fs::path temporary = backup();
    temporary += ".tmp";
    return !fs::exists(temporary);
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
  EXPECT_EQ(report->rawWritten.SpeedRating, 100) << "unedited speed keeps its bytes";
  ASSERT_TRUE(file.close().ok());
  EXPECT_EQ(test::ReadFileBytes(backup()), original_);
  Bytes expected = original_;
  expected[kOffset + 56] = 9;
  EXPECT_EQ(gameBytes(), expected);
  EXPECT_TRUE(noTemporaryLeft());
}

TEST_F(GameFileTest, ExistingBackupIsNeverReplaced) {
  const Bytes olderBackup(100, 0x42);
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
};

class GameFileChangedOutside : public GameFileTest, public ::testing::WithParamInterface<OutsideChange> {};

TEST_P(GameFileChangedOutside, WriteIsRefusedAndTheChangeKept) {
  GameFile file = openGame();
  auto found = file.search(kKey);
  ASSERT_TRUE(found.ok() && found->has_value());
  auto held = file.read(**found);
  ASSERT_TRUE(held.ok());
  held->display.Laser1 = 5;
  Bytes changed = original_;
  GetParam().apply(game(), changed);

  auto report = file.write(**found, kKey, *held);
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().kind, ErrorKind::KeyMoved);
  EXPECT_EQ(gameBytes(), changed);
  EXPECT_FALSE(fs::exists(backup()));
}

std::vector<OutsideChange> OutsideChanges() {
  std::vector<OutsideChange> changes = {
      {"KeyOverwritten",
       [](const fs::path& game, Bytes& bytes) {
         bytes[kOffset] = 'X';
         test::WriteFileBytes(game, bytes);
       }},
      {"FieldChangedKeyKept",
       [](const fs::path& game, Bytes& bytes) {
         bytes[kOffset + 57] = 3;  // Laser2
         test::WriteFileBytes(game, bytes);
       }},
  };
#ifndef _WIN32
  // An installer renames a new file over the name; the open one lives on
  // unnamed. Windows refuses to replace an open file.
  changes.push_back({"FileReplaced", [](const fs::path& game, Bytes& bytes) {
                       const fs::path replacement = game.parent_path() / "new.exe";
                       test::WriteFileBytes(replacement, bytes);
                       fs::rename(replacement, game);
                     }});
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

}  // namespace
}  // namespace vellmora
