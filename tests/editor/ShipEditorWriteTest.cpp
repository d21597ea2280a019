// The ship editor through a fake view: writing, and what a failed or refused write says.
#include "tests/editor/ShipEditorFixture.h"

namespace vellmora {
namespace {

// --- writing ------------------------------------------------------------------

TEST(ShipEditorWrite, WrittenValuesReadBackAfterRepick) {
  CraftSession s;
  s.editor.SetSpinValue(kTagSpeed, 3);  // not a multiple of 4
  s.editor.SetSpinValue(kTagHull, 7);
  s.editor.SetSpinValue(kTagShield, 9);
  s.editor.SetSpinValue(kTagLaser2, 4);
  s.view.clickBox(kTagHyperdriveBox);
  const CraftAttributes edited = s.editor.values();
  s.view.calls.clear();
  s.editor.Write();
  // Then the window shows what the file holds, as a search would.
  EXPECT_EQ(s.view.calls, Join({kWriteStarts,
                                {"text Status \"Writing...\" at once", "text Status \"Write Done\" at once",
                                 "tick 2 off", "tick 1 on", "text TotalMissile \"15\""},
                                SpinCalls(edited),
                                {"message Backup made"}}));
  EXPECT_EQ(s.editor.values(), edited);

  CraftAttributes stored = SampleRaw();
  stored.set(Field::SpeedRating, 7);  // the smallest stored value that reads as 3
  stored.set(Field::HullRating, 735);
  stored.set(Field::ShieldRating, 450);
  stored.set(Field::Laser2, 4);
  stored.set(Field::Hyperdrive, 0);
  EXPECT_EQ(s.rawInFile(kCraft), stored);

  s.pick(kOtherCraft);
  s.pick(kCraft);
  EXPECT_EQ(s.editor.values(), edited);
  EXPECT_EQ(s.view.spins[kTagSpeed], 3);
  EXPECT_EQ(s.view.spins[kTagHull], 7);
  EXPECT_EQ(s.view.spins[kTagShield], 9);
  EXPECT_FALSE(s.view.ticked[kTagHyperdriveBox]);
}

// After a write the editor holds what the file now holds: going on editing
// gives the same bytes as picking the craft again first.
TEST(ShipEditorWrite, LaterWriteComparesAgainstTheFileAsWritten) {
  std::vector<CraftAttributes> results;
  for (const bool repick : {false, true}) {
    CraftSession s(SampleRawWith({{Field::SpeedRating, 100}}));  // 44
    s.editor.SetSpinValue(kTagSpeed, 45);
    s.editor.Write();
    EXPECT_EQ(s.rawInFile(kCraft).get(Field::SpeedRating), 102);
    if (repick) {
      s.pick(kOtherCraft);
      s.pick(kCraft);
    }
    s.editor.SetSpinValue(kTagSpeed, 44);
    s.editor.Write();
    results.push_back(s.rawInFile(kCraft));
  }
  EXPECT_EQ(results[0].get(Field::SpeedRating), 99);
  EXPECT_EQ(results[0], results[1]);
}

TEST(ShipEditorWrite, HeldValuesOutsideSpinRangesReachTheViewAndTheFileUnchanged) {
  CraftAttributes raw = SampleRaw();
  raw.set(Field::HullRating, 31552);  // 300, above any spin range
  raw.set(Field::Power, -5);
  raw.set(Field::ShieldRating, -51);   // -1
  raw.set(Field::SpeedRating, 100);    // 44, re-derived would be 99
  raw.set(Field::Acceleration, -100);  // -44
  CraftSession s(raw);
  EXPECT_EQ(s.view.spins[kTagHull], 300);
  EXPECT_EQ(s.view.spins[kTagPower], -5);
  EXPECT_EQ(s.view.spins[kTagShield], -1);
  EXPECT_EQ(s.view.spins[kTagSpeed], 44);
  EXPECT_EQ(s.view.spins[kTagAccel], -44);

  s.editor.SetSpinValue(kTagLaser1, 5);
  s.editor.Write();
  CraftAttributes stored = raw;
  stored.set(Field::Laser1, 5);
  EXPECT_EQ(s.rawInFile(kCraft), stored);

  s.editor.SetSpinValue(kTagHull, 2);  // moving the control converts it
  s.editor.Write();
  stored.set(Field::HullRating, 210);
  EXPECT_EQ(s.rawInFile(kCraft), stored);
}

TEST(ShipEditorWrite, BackupIsToldOnceWithItsPlace) {
  CraftSession s;
  const Bytes original = s.gameBytes();
  s.editor.SetSpinValue(kTagLaser1, 5);
  s.editor.Write();
  const Message told = s.onlyMessage(MessageKind::Information);
  EXPECT_EQ(told.title, "Backup made");
  EXPECT_TRUE(Contains(told.text, DisplayPath(BackupPath(s.gameFile())))) << told.text;
  // The way back is the window's own, which also empties the record of mods.
  EXPECT_TRUE(Contains(told.text, "\"Restore the original game file...\"")) << told.text;
  EXPECT_TRUE(Contains(told.text, "takes off every mod applied")) << told.text;
  EXPECT_EQ(test::ReadFileBytes(BackupPath(s.gameFile())), original);

  s.editor.SetSpinValue(kTagLaser1, 6);
  s.editor.Write();
  s.pick(kOtherCraft);
  s.editor.SetSpinValue(kTagLaser1, 6);
  s.editor.Write();
  EXPECT_EQ(s.view.messages.size(), 1u);
  EXPECT_EQ(s.view.panels[Panel::Status], "Write Done");
}

TEST(ShipEditorWrite, ExistingBackupIsNotAnnounced) {
  CraftSession s;
  Bytes earlier = s.gameBytes();
  // As the game was before an earlier run changed the craft's Laser1.
  earlier.at(static_cast<std::size_t>(OffsetOf(kCraft) + FieldInfoOf(Field::Laser1).offset)) ^= 1;
  test::WriteFileBytes(BackupPath(s.gameFile()), earlier);
  s.editor.SetSpinValue(kTagLaser1, 5);
  s.editor.Write();
  EXPECT_EQ(s.view.panels[Panel::Status], "Write Done");
  EXPECT_TRUE(s.view.messages.empty());
  EXPECT_EQ(test::ReadFileBytes(BackupPath(s.gameFile())), earlier);
}

TEST(ShipEditorWrite, BackupOfAnotherGameBlocksTheWriteAndSaysWhy) {
  CraftSession s;
  const Bytes before = s.gameBytes();
  Bytes earlier = before;
  earlier.front() ^= 1;  // the game was updated in place to a build of the same size
  test::WriteFileBytes(BackupPath(s.gameFile()), earlier);
  s.editor.SetSpinValue(kTagLaser1, 5);
  s.editor.Write();
  EXPECT_EQ(s.view.panels[Panel::Status], "Write failed");
  ASSERT_EQ(s.view.messages.size(), 1u);
  const std::string& text = s.view.messages.front().text;
  for (const char* part : {"z_vlm__.exe.bak", "differs from the game file at offset 0",
                           "the game was updated or replaced since the backup was made", "rename the old backup away",
                           "The game file was not changed."})
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  EXPECT_EQ(s.gameBytes(), before);
  EXPECT_EQ(test::ReadFileBytes(BackupPath(s.gameFile())), earlier);
}

// Only a failure that can come after the first byte may say the file holds
// part of the new values; every other kind stops a write before it, and the
// advice says the file was not changed.
TEST(WriteFailureAdvice, SaysPartOfTheValuesMayBeWrittenOnlyWhereTheyMayBe) {
  const std::vector<ErrorKind> afterTheFirstByte = {ErrorKind::ReadFailed, ErrorKind::WriteFailed,
                                                    ErrorKind::CloseFailed, ErrorKind::VerifyFailed};
  const fs::path backup = "z_vlm__.exe.bak";
  for (int i = 0; i <= static_cast<int>(ErrorKind::BadUsage); ++i) {
    const auto kind = static_cast<ErrorKind>(i);
    const std::string advice = WriteFailureAdvice(kind, backup);
    const bool mayHoldPart =
        std::find(afterTheFirstByte.begin(), afterTheFirstByte.end(), kind) != afterTheFirstByte.end();
    EXPECT_EQ(Contains(advice, "may hold part of the new values"), mayHoldPart) << i << ": " << advice;
    // The in-use reason itself says that nothing was written, so its advice does not say it again.
    if (kind != ErrorKind::InUse) {
      EXPECT_EQ(Contains(advice, "was not changed"), !mayHoldPart) << i << ": " << advice;
    }
    EXPECT_EQ(Contains(advice, "saved as:\n" + DisplayPath(backup)), mayHoldPart) << i << ": " << advice;
    EXPECT_TRUE(Contains(advice, "Your values are kept")) << i << ": " << advice;
  }
}

struct FailureCase {
  const char* what;
  test::Faults faults;
  std::string reason;
  bool beforeFirstByte;  // the file is unchanged and no backup was made
  // Bytes the disk garbled are not this program's own: a retry refuses them.
  bool retryWrites = true;
};

class ShipEditorWriteFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ShipEditorWriteFailure, SaysWhyKeepsValuesAndAllowsRetry) {
  const auto& c = GetParam();
  CraftSession s;
  const Bytes before = s.gameBytes();
  s.fs.faults = c.faults;
  s.editor.SetSpinValue(kTagLaser1, 5);
  const CraftAttributes edited = s.editor.values();
  s.view.calls.clear();
  s.editor.Write();

  // The edit stays open, and is open again before the message says to press
  // the button to retry: a pick in a free selector would drop the values unasked.
  EXPECT_EQ(s.view.calls, Join({kWriteStarts,
                                {"text Status \"Writing...\" at once", "text Status \"Write failed\" at once",
                                 "enable BtnUpdate", "disable CboSelect", "unwritten on", "message Write failed"}}));
  const Message told = s.onlyMessage(MessageKind::Error);
  EXPECT_TRUE(Contains(told.text, c.reason)) << told.text;
  EXPECT_TRUE(Contains(told.text, "z_vlm__.exe")) << told.text;
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Editing);
  EXPECT_FALSE(s.view.isEnabled(Control::CboSelect));
  EXPECT_TRUE(s.view.isEnabled(Control::BtnUpdate));
  EXPECT_EQ(s.editor.values(), edited);
  // Once the backup exists the message says where it is.
  EXPECT_EQ(Contains(told.text, "saved as:\n" + DisplayPath(BackupPath(s.gameFile()))), !c.beforeFirstByte)
      << told.text;
  if (c.beforeFirstByte) {
    EXPECT_EQ(s.gameBytes(), before);
    EXPECT_FALSE(fs::exists(BackupPath(s.gameFile())));
  }

  s.fs.faults = {};
  const CraftAttributes inFile = s.rawInFile(kCraft);
  s.editor.Write();
  if (c.retryWrites) {
    EXPECT_EQ(s.view.panels[Panel::Status], "Write Done");
    EXPECT_EQ(s.rawInFile(kCraft).get(Field::Laser1), 5);
  } else {
    EXPECT_EQ(s.view.panels[Panel::Status], "Write failed");
    EXPECT_TRUE(Contains(s.view.messages.back().text, "Laser1 in the file changed since it was read"))
        << s.view.messages.back().text;
    EXPECT_EQ(s.rawInFile(kCraft), inFile);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ShipEditorWriteFailure,
    ::testing::Values(
        FailureCase{"BackupCannotBeNamed", With(&test::Faults::failRename, [](const fs::path&) { return true; }),
                    "No backup could be made", true},
        FailureCase{"GameStartedSinceTheEditorOpened",
                    With(&test::Faults::inUse,
                         [](const fs::path& p, OpenMode mode) { return IsGameFile(p) && mode == OpenMode::Update; }),
                    // The advice said once: the reason's, then only what happens to the values.
                    "nothing was written (close the game and try again)\n\nYour values are kept until you write them",
                    true},
        FailureCase{"WriteFails",
                    With(&test::Faults::failWrite, [](const fs::path& p, std::uint64_t) { return IsGameFile(p); }),
                    "No space left on device", false},
        FailureCase{"SyncFails", With(&test::Faults::failSync, [](const fs::path& p) { return IsGameFile(p); }),
                    "Input/output error", false},
        FailureCase{"ReadBackDiffers",
                    With(&test::Faults::corruptWrites, [](const fs::path& p) { return IsGameFile(p); }),
                    "the bytes read back differ", false, false}),
    test::CaseName{});

// What another program does to the game file between the pick and the write,
// and what the editor then advises: each leaves the file as that program made it.
struct ChangedOutsideCase {
  const char* what;
  std::function<void(const fs::path& game, Bytes& bytes)> change;
  std::string reason;
  std::string advice;
};

class ShipEditorChangedOutside : public ::testing::TestWithParam<ChangedOutsideCase> {};

TEST_P(ShipEditorChangedOutside, RefusesTheWriteAndSaysWhatToDo) {
  const auto& c = GetParam();
  CraftSession s;
  Bytes changed = s.gameBytes();
  c.change(s.gameFile(), changed);
  s.editor.SetSpinValue(kTagLaser1, 5);
  s.editor.Write();
  EXPECT_EQ(s.view.panels[Panel::Status], "Write failed");
  const Message told = s.onlyMessage(MessageKind::Error);
  EXPECT_TRUE(Contains(told.text, c.reason)) << told.text;
  EXPECT_TRUE(
      Contains(told.text, "The game file was not changed. Your values are kept until you press Esc; then " + c.advice))
      << told.text;
  EXPECT_EQ(s.editor.values().get(Field::Laser1), 5);
  EXPECT_EQ(s.gameBytes(), changed);
  EXPECT_FALSE(fs::exists(BackupPath(s.gameFile())));
}

std::vector<ChangedOutsideCase> ChangedOutsideCases() {
  const auto inPlace = [](std::size_t at, std::uint8_t value) {
    return [at, value](const fs::path& game, Bytes& bytes) {
      bytes.at(at) = value;
      test::WriteFileBytes(game, bytes);
    };
  };
  const auto block = static_cast<std::size_t>(OffsetOf(kCraft));
  const std::string pickAgain = "pick the craft again to read what the file holds now.";
  std::vector<ChangedOutsideCase> cases = {
      {"KeyOverwritten", inPlace(block, 'X'), "the craft's key is no longer at offset", pickAgain},
      {"FieldToWriteChanged", inPlace(block + static_cast<std::size_t>(FieldInfoOf(Field::Laser1).offset), 77),
       "the craft's Laser1 in the file changed since it was read", pickAgain},
      {"CutShortInsideTheBlock",
       [block](const fs::path& game, Bytes& bytes) {
         bytes.resize(block + 100);
         fs::resize_file(game, bytes.size());
       },
       "the craft's block at offset " + std::to_string(block) + " runs past the end of the file", pickAgain},
  };
#ifndef _WIN32
  // Windows renames nothing over a file open here.
  cases.push_back({"Replaced",
                   [](const fs::path& game, Bytes& bytes) {
                     test::WriteFileBytes(game.parent_path() / "new.exe", bytes);
                     fs::rename(game.parent_path() / "new.exe", game);
                   },
                   "another program replaced the file since the editor opened it",
                   "open the game folder again to read the file that now has its name."});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Changes, ShipEditorChangedOutside, ::testing::ValuesIn(ChangedOutsideCases()),
                         test::CaseName{});

struct NoRecordCase {
  const char* what;
  std::function<void(GameFolder&)> shape;
  std::string searchStatus;
};

class ShipEditorNoRecord : public ::testing::TestWithParam<NoRecordCase> {};

TEST_P(ShipEditorNoRecord, WriteChangesNothingAndSaysSo) {
  const auto& c = GetParam();
  Session s(Shaped(c.shape, GameFolder().craft(kCraft, SampleRaw())));
  const Bytes before = s.gameBytes();
  s.pick(kCraft);
  s.editor.SelectEntry(kOtherCraft);
  EXPECT_EQ(s.view.panels[Panel::Found], "Not Found");
  EXPECT_EQ(s.view.panels[Panel::Status], c.searchStatus);
  EXPECT_EQ(s.editor.record(), std::nullopt);
  EXPECT_TRUE(s.view.groupsEnabled());
  EXPECT_EQ(s.view.spins[kTagPower], 700);  // still the previous craft's

  s.editor.SetSpinValue(kTagLaser1, 5);
  s.view.calls.clear();
  s.editor.Write();
  EXPECT_EQ(s.view.calls, Join({kWriteStarts, {"text Status \"Nothing written\" at once"}}));
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Browsing);
  EXPECT_EQ(s.gameBytes(), before);
  EXPECT_FALSE(fs::exists(BackupPath(s.gameFile())));
}

INSTANTIATE_TEST_SUITE_P(Entries, ShipEditorNoRecord,
                         ::testing::Values(NoRecordCase{"KeyNotFound", [](GameFolder& f) { f.keyMissing(kOtherCraft); },
                                                        "Search Done"}),
                         test::CaseName{});

// The key is found, so its offset shows; the block is not there to read, so
// no values show (not even the previous craft's) and nothing can be edited.
TEST(ShipEditorSelect, BlockPastEndShowsTheOffsetAndNoValues) {
  Session s(GameFolder().craft(kCraft, SampleRaw()).endInsideBlockOf(kOtherCraft));
  const Bytes before = s.gameBytes();
  s.pick(kCraft);
  s.editor.SelectEntry(kOtherCraft);
  EXPECT_EQ(s.view.panels[Panel::Found], "Found");
  EXPECT_EQ(s.view.panels[Panel::Offset], std::to_string(OffsetOf(kOtherCraft)));
  EXPECT_EQ(s.view.panels[Panel::Status], "Block incomplete");
  EXPECT_EQ(s.editor.record(), std::nullopt);
  for (const auto& [tag, position] : s.view.spins) EXPECT_EQ(position, 0) << "spin " << tag;
  EXPECT_FALSE(s.view.ticked[kTagShieldBox]);
  EXPECT_FALSE(s.view.ticked[kTagHyperdriveBox]);
  EXPECT_FALSE(s.view.groupsEnabled());
  const Message told = s.onlyMessage(MessageKind::Warning);
  EXPECT_EQ(told.title, "Craft block incomplete");
  EXPECT_TRUE(Contains(told.text, std::to_string(OffsetOf(kOtherCraft)))) << told.text;
  EXPECT_TRUE(Contains(told.text, "past the end")) << told.text;

  s.editor.Write();
  EXPECT_EQ(s.view.panels[Panel::Status], "Nothing written");
  EXPECT_EQ(s.gameBytes(), before);
  EXPECT_FALSE(fs::exists(BackupPath(s.gameFile())));
}

TEST(ShipEditorWrite, ReadOnlyGameFileBrowsesButNeverWrites) {
  Session s(GameFolder().craft(kCraft, SampleRaw()),
            With(&test::Faults::failOpen,
                 [](const fs::path& p, OpenMode mode) { return IsGameFile(p) && mode == OpenMode::Update; }));
  const Bytes before = s.gameBytes();
  const Message told = s.onlyMessage(MessageKind::Warning);
  EXPECT_EQ(told.title, "Game file cannot be changed");
  EXPECT_TRUE(Contains(told.text, DisplayPath(s.gameFile()))) << told.text;
  EXPECT_TRUE(Contains(told.text, "Permission denied")) << told.text;
  EXPECT_TRUE(Contains(told.text, "nothing will be written")) << told.text;
  EXPECT_EQ(s.view.panels[Panel::Status], "Read-only");
  // Nothing that would change a value can be used, and each says why.
  EXPECT_FALSE(s.view.isEnabled(Control::SpinArrows));
  EXPECT_FALSE(s.view.isEnabled(Control::EquipmentBoxes));
  for (const Control control : {Control::SpinArrows, Control::EquipmentBoxes, Control::BtnUpdate})
    EXPECT_TRUE(Contains(s.view.tips[control], "Permission denied")) << ControlName(control);

  s.pick(kCraft);
  EXPECT_EQ(s.view.panels[Panel::Found], "Found");
  EXPECT_EQ(s.editor.values(), ToDisplayUnits(SampleRaw()));
  // A ticked shield box enables the shield's arrows only where they can write.
  EXPECT_TRUE(s.view.ticked[kTagShieldBox]);
  EXPECT_FALSE(s.view.isEnabled(Control::UDShield));
  for (int attempt = 0; attempt < 2; ++attempt) {
    s.editor.SetSpinValue(kTagLaser1, 5);
    s.view.calls.clear();
    s.editor.Write();
    EXPECT_EQ(s.view.calls, Join({kWriteStarts, {"text Status \"Not written: R/O\" at once"}}));
    EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Browsing);
  }
  EXPECT_EQ(s.view.messages.size(), 1u);
  EXPECT_EQ(s.gameBytes(), before);
  EXPECT_FALSE(fs::exists(BackupPath(s.gameFile())));
}

TEST(ShipEditorWrite, RetryOpensAGameFileMadeWritableMeanwhile) {
  int refusals = 1;
  Session s(GameFolder().craft(kCraft, SampleRaw()),
            With(&test::Faults::failOpen,
                 [&refusals](const fs::path& p, OpenMode mode) {
                   return IsGameFile(p) && mode == OpenMode::Update && refusals-- > 0;
                 }),
            1);
  const Message told = s.onlyMessage(MessageKind::Warning);
  EXPECT_EQ(told.title, "Game file cannot be changed");
  EXPECT_TRUE(Contains(told.text, "press Retry")) << told.text;
  EXPECT_TRUE(s.view.saw("ask retry Game file cannot be changed"));
  EXPECT_EQ(s.view.panels[Panel::Status], "None");
  EXPECT_FALSE(s.view.saw("tip SpinArrows"));
  s.pick(kCraft);
  s.editor.SetSpinValue(kTagLaser1, 5);
  s.editor.Write();
  EXPECT_EQ(s.view.panels[Panel::Status], "Write Done");
  EXPECT_EQ(s.rawInFile(kCraft).get(Field::Laser1), 5);
}

}  // namespace
}  // namespace vellmora
