// A craft's write into the game file: the backup made first, faults at each
// file call, changes made outside before the write, a write onto another
// craft, and failures after the first byte.
#include "tests/craft/GameFileFixture.h"

namespace vellmora {
namespace {

TEST_F(GameFileTest, MissingFileCannotBeOpened) {
  // The fixture has already put a game file in place, so it is removed before the open, which must
  // then report the failure with its kind and path and return no file object.
  fs::remove(game());
  auto opened = GameFile::open(fs_, game());
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().kind, ErrorKind::OpenFailed);
  EXPECT_EQ(opened.error().file, DisplayPath(game()));
}

// The expected bytes are built by hand: Laser1 sits 56 bytes into the craft's block, so writing 9
// changes the byte at kOffset + 56, and comparing the whole file catches a stray change anywhere
// else.
TEST_F(GameFileTest, WriteMakesBackupOfTheOriginalAndPatchesInPlace) {
  GameFile file = openGame();
  auto report = editAndWrite(file, 9);
  ASSERT_TRUE(report.ok()) << report.error().describe();
  EXPECT_EQ(report->backupMade, backup());
  // The report gives the raw value for a field that was not edited as well, so a write that
  // re-encoded the speed from its displayed value would show up here as something other than 100.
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
  // The older backup must differ from the present game file. If the two were equal, a backup
  // wrongly made afresh would pass the last check.
  olderBackup[kOffset + 56] = 0x42;  // as an earlier write found Laser1
  test::WriteFileBytes(backup(), olderBackup);
  GameFile file = openGame();
  auto first = editAndWrite(file, 5);
  ASSERT_TRUE(first.ok()) << first.error().describe();
  EXPECT_FALSE(first->backupMade.has_value());
  // The second write goes through the same open GameFile, so this also covers a write that follows
  // a successful one. It too must find the backup in place and leave it alone.
  auto second = editAndWrite(file, 6);
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(second->backupMade.has_value());
  EXPECT_EQ(test::ReadFileBytes(backup()), olderBackup);
}

TEST_F(GameFileTest, ReadOnlyFallbackKeepsTheReasonAndRefusesWrites) {
  // Opens for update fail while opens for reading succeed, so openGame still gets a file, but a
  // read-only one. The fault is armed first because the reason is captured during the open.
  fs_.faults.failOpen = [](const fs::path&, OpenMode mode) { return mode == OpenMode::Update; };
  GameFile file = openGame();
  EXPECT_FALSE(file.writable());
  ASSERT_TRUE(file.readOnlyReason().has_value());
  EXPECT_EQ(file.readOnlyReason()->describe(), DisplayPath(game()) + ": Permission denied");
  auto report = editAndWrite(file, 9);
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().kind, ErrorKind::ReadOnly);
  EXPECT_EQ(gameBytes(), original_);
  // A refused write must stop before the backup step: a missing backup shows that nothing was
  // prepared for a write that could not happen.
  EXPECT_FALSE(fs::exists(backup()));
}

TEST_F(GameFileTest, HeldForReadingOnlyAndOpenedForUpdateJustForEachWrite) {
  GameFile file = openGame();
  // The file counts as writable here because the in-use fault is armed after the open. If GameFile
  // kept an update handle from then on, the refusal below would not occur.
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
  // No backup exists at this point, yet the answer is still InUse: the lock is reported ahead of
  // the missing backup.
  EXPECT_EQ(file.restoreFromBackup(CraftCatalogue()).error().kind, ErrorKind::InUse);
  // The lock was let go: the same write goes through once the game has ended.
  fs_.faults.inUse = nullptr;
  // The same GameFile is used again, so a refused write must leave the object in working order.
  // The backup made now equals the original because the refusal changed no byte.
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
  // The open must come before this rename, so that the open handle follows the file to its new
  // name while the old name becomes free for another file.
  fs::rename(game(), moved);
  // The contents are identical, so comparing the key or the fields could not tell the two files
  // apart. The refusal has to rest on the identity of the file itself.
  test::WriteFileBytes(game(), original_);
  auto refused = editAndWrite(file, 9);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, ErrorKind::FileReplaced);
  EXPECT_EQ(gameBytes(), original_);
  EXPECT_EQ(test::ReadFileBytes(moved), original_);
  EXPECT_FALSE(fs::exists(backup()));
}

// One row of the fault table: the fault to arm, the error kind the write must report, and whether
// the backup is expected to exist afterwards.
struct WriteFault {
  const char* what;
  // The paths are passed in when the test runs, because the table is built outside any fixture
  // object and cannot call game() or backup() itself.
  std::function<void(test::Faults&, const fs::path& game, const fs::path& backup)> arm;
  ErrorKind kind;
  // True where the failure comes after the backup has taken its final name, false where it comes
  // earlier.
  bool backupRemains;
};

class GameFileWriteFaults : public GameFileTest, public ::testing::WithParamInterface<WriteFault> {};

TEST_P(GameFileWriteFaults, FailureIsReportedAndNoHalfMadeBackupRemains) {
  // Armed before the open, so each fault must leave opening the game file alone and strike during
  // the write.
  GetParam().arm(fs_.faults, game(), backup());
  GameFile file = openGame();
  auto report = editAndWrite(file, 9);
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().kind, GetParam().kind);
  EXPECT_FALSE(report.error().reason.empty());
  EXPECT_EQ(fs::exists(backup()), GetParam().backupRemains);
  EXPECT_TRUE(noTemporaryLeft());
  // Untouched bytes are checked for backup failures alone. In the other rows the fault strikes
  // once writing to the game file has begun, so its contents are not asserted.
  if (GetParam().kind == ErrorKind::BackupFailed) {
    EXPECT_EQ(gameBytes(), original_);
  }
}

const auto kIsTemporary = [](const fs::path& p) { return p.extension() == ".tmp"; };

INSTANTIATE_TEST_SUITE_P(
    Faults, GameFileWriteFaults,
    ::testing::Values(WriteFault{"BackupCannotBeCreated",
                                 [](test::Faults& f, const fs::path&, const fs::path&) {
                                   // Both conditions are needed: CreateNew on a .tmp path is the
                                   // creation of the temporary, and opens of the game file still
                                   // go through.
                                   f.failOpen = [](const fs::path& p, OpenMode m) {
                                     return m == OpenMode::CreateNew && kIsTemporary(p);
                                   };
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
                                 [](test::Faults& f, const fs::path&, const fs::path&) {
                                   // The temporary is complete when the rename fails, so this row
                                   // shows that a whole copy is also cleaned up when it cannot
                                   // take its name.
                                   f.failRename = [](const fs::path&) { return true; };
                                 },
                                 ErrorKind::BackupFailed, false},
                      // The backup stands, whole, but its name may not survive a power cut: the game file waits.
                      WriteFault{"FolderCannotBeSynced",
                                 [](test::Faults& f, const fs::path&, const fs::path&) {
                                   // The one BackupFailed row where the backup remains: the rename
                                   // has already happened when the folder sync fails.
                                   f.failSyncFolder = [](const fs::path&) { return true; };
                                 },
                                 ErrorKind::BackupFailed, true},
                      WriteFault{"GameFileWriteFails",
                                 [](test::Faults& f, const fs::path& game, const fs::path&) {
                                   // The path is captured by value because the fault runs later,
                                   // during the write, after the call that armed it has returned
                                   // and its reference parameter may no longer be valid.
                                   f.failWrite = [game](const fs::path& p, std::uint64_t) { return p == game; };
                                 },
                                 ErrorKind::WriteFailed, true},
                      WriteFault{"GameFileCannotBeFlushed",
                                 [](test::Faults& f, const fs::path& game, const fs::path&) {
                                   // The bytes were accepted by then, but a write that cannot be
                                   // flushed must still count as WriteFailed and not as a success.
                                   f.failSync = [game](const fs::path& p) { return p == game; };
                                 },
                                 ErrorKind::WriteFailed, true},
                      WriteFault{"ReadBackDiffers",
                                 [](test::Faults& f, const fs::path& game, const fs::path&) {
                                   // Here the file calls themselves report success, so the damage
                                   // can be found only by reading the bytes back, hence
                                   // VerifyFailed and not WriteFailed.
                                   f.corruptWrites = [game](const fs::path& p) { return p == game; };
                                 },
                                 ErrorKind::VerifyFailed, true}),
    test::CaseName{});

// What another program does to the game file between the search and the write.
struct OutsideChange {
  const char* what;
  // Must change the file on disk and also leave in bytes exactly what the file then holds, since
  // the test compares the two after the refused write.
  std::function<void(const fs::path& game, Bytes& bytes)> apply;
  ErrorKind told;
};

class GameFileChangedOutside : public GameFileTest, public ::testing::WithParamInterface<OutsideChange> {};

// Search and read come first, then the outside change, then the write, so the write carries values
// read from the older state. A refusal must keep the other program's bytes, make no backup and
// name what changed.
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

// The rows are gathered in a function because one of them depends on the platform, and a
// preprocessor conditional inside the arguments of a macro such as INSTANTIATE_TEST_SUITE_P has
// undefined behaviour.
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
         // The key stays intact, so finding it again is not enough. The write would set Laser1 to
         // 5 over a 3 it has not seen, and must report FieldChanged instead.
         bytes[kOffset + 56] = 3;  // Laser1, which the write changes
         test::WriteFileBytes(game, bytes);
       },
       ErrorKind::FieldChanged},
  };
#ifndef _WIN32
  // An installer renames a new file over the name; the open one lives on
  // unnamed. Windows refuses to replace an open file.
  changes.push_back({"FileReplaced",
                     [](const fs::path& game, Bytes& bytes) {
                       // The new file is made in the same folder so that the rename stays within
                       // one file system. The bytes are unaltered, which leaves the file's
                       // identity as the sole difference.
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
  // With a failing close, close() must hand back the error, so callers have to look at its result
  // to learn of it.
  fs_.faults.failClose = [](const fs::path&) { return true; };
  GameFile file = openGame();
  auto closed = file.close();
  ASSERT_FALSE(closed.ok());
  EXPECT_EQ(closed.error().kind, ErrorKind::CloseFailed);
}

#ifndef _WIN32
// Guards the in-place patch. Writing a new file and renaming it over the name would give another
// inode, leave the hard link with the old bytes and possibly lose the permissions.
TEST_F(GameFileTest, PatchKeepsTheFilesIdentity) {
  const fs::path link = dir_ / "linked.exe";
  fs::create_hard_link(game(), link);
  fs::permissions(game(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  struct stat before {};
  ASSERT_EQ(::stat(game().c_str(), &before), 0);

  GameFile file = openGame();
  ASSERT_TRUE(editAndWrite(file, 4).ok());
  ASSERT_TRUE(file.close().ok());

  struct stat after {};
  ASSERT_EQ(::stat(game().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  // Two names, the game file and linked.exe, must still lead to the same file.
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(test::ReadFileBytes(link), gameBytes());
}
#endif

// --- a write onto another craft ----------------------------------------------

// Craft 2's key also stands 70 bytes into craft 1's block: a write of
// craft 1 may not reach its key or its block.
struct OverlapRow {
  const char* what;
  Field field;
  bool refused;
};

// Laser1, at 56 bytes, lies before the second key at 70, so its write passes although craft 1's
// block runs on past that point. What counts is which bytes are written, not that the blocks
// overlap.
class GameFileOtherCraft : public GameFileTest, public ::testing::WithParamInterface<OverlapRow> {};

TEST_P(GameFileOtherCraft, AWriteTouchingAnotherCraftsKeyOrBlockIsRefused) {
  constexpr RecordOffset kLater = kOffset + 70;
  // Must run before the file is opened. The later comparisons with original_ hold only if it
  // includes the second craft's key as well.
  const CraftCatalogue catalogue = addOtherCraftAt(kLater);
  GameFile file = openGame();
  file.setCatalogue(catalogue);
  auto held = file.read(kOffset);
  ASSERT_TRUE(held.ok());
  // Adding one to the value just read guarantees a real change whatever the file holds. An
  // unchanged field could give no bytes to write and so nothing to refuse.
  held->display.set(GetParam().field, held->display.get(GetParam().field) + 1);
  auto report = file.write(kOffset, kKey, *held);
  // Closed ahead of the branch, so the bytes are read from a closed file whether the write passed
  // or was refused.
  ASSERT_TRUE(file.close().ok());
  const Bytes now = gameBytes();
  if (!GetParam().refused) {
    ASSERT_TRUE(report.ok()) << report.error().describe();
    EXPECT_FALSE(test::SameBytes(now, original_));
    return;
  }
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().kind, ErrorKind::CraftsOverlap);
  // The message must name both crafts with their offsets and say that nothing was written, so the
  // user can tell which two collide.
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
  // In this style the child process starts the test program afresh and runs this test up to the
  // death statement, instead of continuing from a plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // GameFile::open is called directly because a file from openGame can be written without a
  // further setCatalogue. The std::abort calls print none of the expected text, so a failed open
  // or read ends the child but fails the match.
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
  // The third craft's key is not in the file. It must be left out without turning the result into
  // an error, so two crafts are expected from three entries.
  catalogue.setEntry(3, {"Missing craft", "NOWHERE"});
  GameFile file = openGame();
  int reads = 0;
  // The fault hook serves as a counter: it returns false, so no read fails. It is set after the
  // open, so reads made while opening are not counted.
  fs_.faults.failRead = [&](const fs::path&, std::uint64_t, std::size_t) {
    ++reads;
    return false;
  };
  auto placed = file.locateAll(catalogue);
  ASSERT_TRUE(placed.ok()) << placed.error().describe();
  // Checked before the loop below, whose searches may read the file again and raise the count.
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
  // The path test comes first, so writes to the backup do not raise the counter. The first game
  // write, Laser1, goes through and the second, Laser2, fails, leaving one field new and one old.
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
  // The hook throws once the new bytes have been written and synced, the point where putting them
  // back matters. The exception must come back as a WriteFailed report and not escape from write.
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
  // The backup stays even though the game file was put back, and it holds the same original bytes.
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), original_));
}

}  // namespace
}  // namespace vellmora
