// Restoring the game file from its backup, and a game file whose size no
// longer matches its backup's.
#include "tests/craft/GameFileFixture.h"

namespace vellmora {
namespace {

// --- restore -----------------------------------------------------------------

// The game file as written, the backup as something else; positions 1 and 2
// of the catalogue are craft, 2 with a key found nowhere.
struct RestoreRow {
  const char* what;
  // Edits both byte arrays in memory, after Laser1 has been set in the game's and before either
  // reaches the disk, so a row can also drop that edit by cutting or emptying the game file.
  std::function<void(Bytes& game, Bytes& backup)> shape;
  // Besides the expected status, this picks the bytes expected at the end when holds is unset: the
  // backup's if true, the game file's own shaped bytes if false.
  bool restores;
  std::string told = {};
  // Another program's act once the copy is synced (the restore then fails),
  // and what the game file's name holds afterwards, made from the backup.
  std::function<void(const fs::path& game)> afterCopy = {};
  // Takes the backup's bytes by value, so a row can turn its copy into the expected result while
  // the test still compares the backup file with the unchanged array.
  std::function<Bytes(Bytes backup)> holds = {};
};

class GameFileRestore : public GameFileTest, public ::testing::WithParamInterface<RestoreRow> {
 protected:
  // Entry 2 is in neither file, so the rows that restore also show that a craft missing from both
  // does not stop a restore.
  [[nodiscard]] static CraftCatalogue Catalogue() {
    CraftCatalogue catalogue;
    catalogue.setEntry(1, {"Test craft", std::string(kKey)});
    catalogue.setEntry(2, {"Elsewhere", "NOWHERE"});
    return catalogue;
  }
};

// Each row shapes a game file and a backup that start out equal, restores through one open
// GameFile, then checks the status, the error's parts and the bytes of both files. A refused
// restore must leave the game file exactly as shaped.
TEST_P(GameFileRestore, PutsBackOnlyThisGamesCopy) {
  const RestoreRow& row = GetParam();
  Bytes gameNow = original_;
  Bytes saved = original_;
  gameNow[kLaser1] = kOurLaser1;  // as a write left it
  row.shape(gameNow, saved);
  test::WriteFileBytes(game(), gameNow);
  test::WriteFileBytes(backup(), saved);
  GameFile file = openGame();
  // The hook is called for other steps too, hence the test for Synced. Rows without an outside act
  // leave afterCopy empty, and calling an empty std::function would throw.
  file.setStepHook([&](WriteStep at) {
    if (at == WriteStep::Synced && row.afterCopy) row.afterCopy(game());
  });
  const Status restored = file.restoreFromBackup(Catalogue());
  ASSERT_TRUE(file.close().ok());
  EXPECT_EQ(restored.ok(), row.restores) << (restored.ok() ? "" : restored.error().describe());
  if (!restored.ok()) {
    // Both name the game file: it holds other bytes, or another program undid the copy.
    EXPECT_EQ(restored.error().kind, row.afterCopy ? ErrorKind::WriteFailed : ErrorKind::GameOverwritten);
    EXPECT_EQ(restored.error().file, DisplayPath(game()));
    EXPECT_NE(restored.error().reason.find(row.told), std::string::npos) << restored.error().reason;
  }
  // The order of the choices matters: the rows with an outside act have restores false, yet the
  // copy had already gone in, so holds must be asked before gameNow is taken as the answer.
  EXPECT_TRUE(test::SameBytes(gameBytes(), row.holds ? row.holds(saved) : row.restores ? saved : gameNow));
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), saved));
}

// A byte of the block that no field covers, from the middle of the block on.
constexpr RecordOffset kOutsideTheFields = [] {
  // Counts from the block's start, while the result is an offset in the file. Field ranges are
  // half-open: one at offset 110 with width 2 covers 110 and 111, and 112 is free. All fields are
  // tried for each byte, so their order in kFields does not matter.
  for (int at = 100;; ++at) {
    bool inField = false;
    for (const FieldInfo& info : kFields) inField = inField || (at >= info.offset && at < info.offset + info.width);
    if (!inField) return kOffset + at;
  }
}();

// The rows are built before any fixture exists, so their functions get paths and bytes as
// arguments instead of capturing them.
std::vector<RestoreRow> RestoreRows() {
  // The first two rows draw the line a restore goes by: a changed byte within the craft fields is
  // accepted, a single flipped bit outside them is refused.
  std::vector<RestoreRow> rows = {
      RestoreRow{"OnlyCraftFieldsDiffer", [](Bytes&, Bytes& b) { b[kOffset + 204] = 0x7E; }, true},
      RestoreRow{
          "ByteOutsideTheFieldsDiffers", [](Bytes&, Bytes& b) { b[kOutsideTheFields] ^= 1; }, false,
          "differs from the game file at offset " + std::to_string(kOutsideTheFields) + ", outside the craft fields"},
      RestoreRow{"DifferenceInTheFirstChunkOnly", [](Bytes&, Bytes& b) { b[5] ^= 1; }, false,
                 "differs from the game file at offset 5,"},
      RestoreRow{"KeyAtAnotherOffset",
                 [](Bytes&, Bytes& b) {
                   // Moving the key also makes the bytes at kOffset differ, yet the reason
                   // expected is the key's other place. With the same bytes overwritten and no
                   // second key, as in CraftFoundOnlyInTheGameFile, the plain difference is told
                   // instead.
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
                   // Adds 16 bytes at the end. The result is compared whole with the backup, so
                   // the restore must also shrink the file, not just overwrite its start.
                   g.insert(g.end(), report.begin(), report.end());
                 },
                 true},
      RestoreRow{"BackupOneByteShorter", [](Bytes&, Bytes& b) { b.pop_back(); }, true},
      RestoreRow{"UpdatedGameOfAnotherSize",
                 [](Bytes& g, Bytes&) {
                   // This flipped bit is what gets the row refused: growth alone, as in
                   // GameFileGrownByOutput, still restores. The reason must therefore name offset
                   // 1000 and not the size.
                   g.at(1000) ^= 0x20;
                   g.resize(g.size() + 4096, 0);
                 },
                 false, "differs from the game file at offset 1000, outside the craft fields"},
      RestoreRow{"BackupEndsBeforeACraftOfTheGameFile", [](Bytes&, Bytes& b) { b.resize(kOffset + 3); }, false,
                 "holds " + std::to_string(kOffset + 3) +
                     " bytes and ends before the key of craft 1, which the "
                     "game file holds at offset " +
                     std::to_string(kOffset)},
      RestoreRow{"CutShortAfterTheCopy", [](Bytes&, Bytes&) {}, false,
                 "another program cut the file short (to " + std::to_string(kCutInsideTheBlock) + " bytes, from " +
                     std::to_string(SmallGame().size()) + " bytes) during the write",
                 [](const fs::path& g) { fs::resize_file(g, kCutInsideTheBlock); },
                 [](Bytes b) {
                   // The copy was complete when the file was cut, so what remains is the beginning
                   // of the backup, without the Laser1 value the game file had before.
                   b.resize(kCutInsideTheBlock);
                   return b;
                 }}};
#ifndef _WIN32
  // Left out on Windows, which does not let a rename replace a file that is held open.
  rows.push_back({"ReplacedAfterTheCopy", [](Bytes&, Bytes&) {}, false,
                  "another program replaced the file during the write", ReplaceFile,
                  [](Bytes b) {
                    // ReplaceFile builds its new file from what the name holds after the copy, so
                    // the backup's bytes with this one change are expected.
                    b.at(kLaser2) = 0x55;
                    return b;
                  }});
#endif
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Backups, GameFileRestore, ::testing::ValuesIn(RestoreRows()), test::CaseName{});

// Both attempts go through the same open GameFile, so a failed restore must leave it usable
// without reopening.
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
  // Built here because the Catalogue() helper belongs to the GameFileRestore fixture, not to
  // GameFileTest.
  catalogue.setEntry(1, {"Test craft", std::string(kKey)});
  const Status stopped = file.restoreFromBackup(catalogue);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error().kind, ErrorKind::WriteFailed);
  // Compared as a whole, unlike the reasons in the rows above: the user must learn the cause, that
  // the game file is half done, that the backup is intact and what to do next.
  EXPECT_EQ(stopped.error().describe(), DisplayPath(game()) +
                                            ": No space left on device. The game file is now partly restored; "
                                            "the backup " +
                                            DisplayPath(backup()) +
                                            " is intact: once the cause is fixed (free some disk space, for "
                                            "instance), restore again");
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), saved));
  fs_.faults = {};
  // The game file is now a mix of restored and earlier bytes. It can differ from the backup only
  // at Laser1, a craft field, so the check before the copy has to accept it again.
  EXPECT_TRUE(file.restoreFromBackup(catalogue).ok());
  ASSERT_TRUE(file.close().ok());
  EXPECT_TRUE(test::SameBytes(gameBytes(), saved));
}

// A game file of another size than its backup, the bytes both hold the same:
// the backup is still its original, so a write asks for a restore and never
// for the backup to be moved.
TEST_F(GameFileTest, WriteToAGameFileOfAnotherSizeAsksForARestoreAndKeepsTheBackup) {
  // With N bytes in the original, the sizes of game file and backup are N-200 and N, N+30 and N,
  // then N and N-1. SmallGame has 300 bytes after the search window, so cutting 200 leaves the
  // window whole and the craft can still be found.
  const std::vector<std::pair<std::string, std::function<void(Bytes & game, Bytes & backup)>>> cases = {
      {"cut short", [](Bytes& g, Bytes&) { g.erase(g.end() - 200, g.end()); }},
      {"grown", [](Bytes& g, Bytes&) { g.insert(g.end(), 30, 'x'); }},
      {"backup one byte shorter", [](Bytes&, Bytes& b) { b.pop_back(); }},
  };
  for (const auto& [what, shape] : cases) {
    SCOPED_TRACE(what);
    // Both arrays start equal and no field is edited, so size is the only difference. Each pass
    // writes both files anew, since all cases share one folder.
    Bytes gameNow = original_;
    Bytes saved = original_;
    shape(gameNow, saved);
    test::WriteFileBytes(game(), gameNow);
    test::WriteFileBytes(backup(), saved);
    GameFile file = openGame();
    // The search and the read inside must succeed even though the sizes differ; only the write
    // itself is refused.
    auto written = editAndWrite(file, kOurLaser1);
    ASSERT_TRUE(file.close().ok());
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().kind, ErrorKind::GameResized);
    EXPECT_EQ(written.error().file, DisplayPath(game()));
    // Both elements have to be std::string for the braced list to have one type, hence the
    // explicit conversion of the second.
    for (const std::string& part : {"holds " + std::to_string(gameNow.size()) + " bytes, its backup " +
                                        DisplayPath(backup()) + " " + std::to_string(saved.size()) + " bytes",
                                    std::string("restore the game file from it")})
      EXPECT_NE(written.error().reason.find(part), std::string::npos) << written.error().reason;
    // These two words belong to the advice given for a backup that is not this game's. Following
    // it here would take away the only whole original.
    EXPECT_EQ(written.error().reason.find("away"), std::string::npos) << written.error().reason;
    EXPECT_EQ(written.error().reason.find("Move"), std::string::npos) << written.error().reason;
    // Compared with the shaped bytes, not the original: the refused write must neither store
    // Laser1 nor mend the size by itself.
    EXPECT_TRUE(test::SameBytes(gameBytes(), gameNow));
    EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), saved));
    EXPECT_TRUE(noTemporaryLeft());
  }
}

}  // namespace
}  // namespace vellmora
