// The backup: odd things at its name, its access, a file in use, a backup
// that is not this game's copy, and temporaries left beside it.
#include "tests/craft/GameFileFixture.h"

namespace vellmora {
namespace {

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
  rows.push_back(
      {"SymlinkToTheGameFile", [](const fs::path& g, const fs::path& b) { fs::create_symlink(g, b); }, kLink});
  rows.push_back({"SymlinkToASameSizeCopy",
                  [](const fs::path& g, const fs::path& b) {
                    fs::copy_file(g, g.parent_path() / "elsewhere.exe");
                    fs::create_symlink(g.parent_path() / "elsewhere.exe", b);
                  },
                  kLink});
  rows.push_back({"DanglingSymlink",
                  [](const fs::path& g, const fs::path& b) { fs::create_symlink(g.parent_path() / "gone.bak", b); },
                  kLink});
  rows.push_back(
      {"SymlinkToItself", [](const fs::path&, const fs::path& b) { fs::create_symlink(b.filename(), b); }, kLink});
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
  struct stat info {};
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
            DisplayPath(backup()) +
                ": the backup is held open by another program (The file is in use by another "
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
  for (const std::string& part :
       {GetParam().told, std::string("the game was updated or replaced since the backup was made"),
        std::string("rename the old backup away, and the next write makes a new backup")})
    EXPECT_NE(report.error().reason.find(part), std::string::npos) << report.error().reason;
  EXPECT_TRUE(test::SameBytes(gameBytes(), original_));
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), foreign));
  EXPECT_TRUE(noTemporaryLeft());
}

INSTANTIATE_TEST_SUITE_P(
    Backups, GameFileForeignBackup,
    ::testing::Values(ForeignBackup{"ZerosOfTheGameFilesSize", [](Bytes b) { return Bytes(b.size(), 0); },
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
                                      std::rotate(b.begin() + kOffset - 8, b.begin() + kOffset,
                                                  b.begin() + kOffset + kBlockSize);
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

}  // namespace
}  // namespace vellmora
