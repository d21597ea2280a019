// The ship editor through a fake view: Esc, closing, the end of the session, waiting for another editor, and what the
// file holds after a write.
#include "tests/editor/ShipEditorFixture.h"

namespace vellmora {
namespace {

// --- discarding edits and closing -----------------------------------------------

enum class Act { Escape, Close };

struct UndoCase {
  const char* what;
  std::function<void(Session&)> edit;  // what the user did after picking the craft
  Act act;
  UnwrittenAnswer answer;
  bool asked;
  bool closes;   // a close that goes ahead
  bool written;  // the edit is in the file afterwards
  test::Faults faults = {};
  bool undone = false;  // Escape put the values read back
};

// The edit every row that edits makes: one spin and one box.
void EditLaserAndHyperdrive(Session& s) {
  s.editor.SetSpinValue(kTagLaser1, 9);
  s.view.clickBox(kTagHyperdriveBox);
}

class ShipEditorUndo : public ::testing::TestWithParam<UndoCase> {};

TEST_P(ShipEditorUndo, EscapeAndCloseKeepOrWriteTheEditAsAnswered) {
  const auto& c = GetParam();
  CraftSession s(SampleRaw(), c.faults);
  const Bytes before = s.gameBytes();
  c.edit(s);
  const ShipEditor::Mode modeBefore = s.editor.mode();
  const CraftAttributes valuesBefore = s.editor.values();
  s.view.answer = c.answer;
  s.view.calls.clear();

  if (c.act == Act::Escape) {
    s.editor.discardEdit();
  } else {
    EXPECT_EQ(s.editor.closeQuery(), c.closes);
    if (c.closes) s.editor.CloseEditor();
  }

  EXPECT_EQ(s.view.questions.size(), c.asked ? 1u : 0u);
  if (c.asked && !s.view.questions.empty()) {
    EXPECT_EQ(s.view.calls.front(), "ask Unwritten changes");
    EXPECT_TRUE(Contains(s.view.questions[0], Demo().catalogue.name(kCraft))) << s.view.questions[0];
    EXPECT_TRUE(Contains(s.view.questions[0], "\"" + DisplayPath(s.gameFile()) + "\"")) << s.view.questions[0];
  }
  if (c.written) {
    CraftAttributes expected = SampleRawWith({{Field::Laser1, 9}, {Field::Hyperdrive, 0}});
    EXPECT_EQ(s.rawInFile(kCraft), expected);
    EXPECT_EQ(test::ReadFileBytes(BackupPath(s.gameFile())), before);
  } else {
    EXPECT_EQ(s.gameBytes(), before);
    // A write that failed may have made the backup first: of the untouched file.
    if (fs::exists(BackupPath(s.gameFile()))) {
      EXPECT_EQ(test::ReadFileBytes(BackupPath(s.gameFile())), before);
    }
  }
  // Staying, or Escape in Browsing, leaves everything as it was.
  const bool undone = c.undone;
  if (!undone && !c.closes && c.answer == UnwrittenAnswer::Stay) {
    EXPECT_EQ(s.editor.mode(), modeBefore);
    EXPECT_EQ(s.editor.values(), valuesBefore);
  }
  if (c.act == Act::Escape && !undone) {
    EXPECT_TRUE(s.view.calls.empty());
  }
  if (undone) {
    EXPECT_EQ(s.editor.values(), ToDisplayUnits(SampleRaw()));
    EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Browsing);
    EXPECT_EQ(s.view.panels[Panel::Status], "Edit undone");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShipEditorUndo,
    ::testing::Values(
        UndoCase{"EscapeWhileBrowsing", [](Session&) {}, Act::Escape, UnwrittenAnswer::Stay, false, false, false},
        UndoCase{"EscapeAfterAWrite",
                 [](Session& s) {
                   EditLaserAndHyperdrive(s);
                   s.editor.Write();
                 },
                 Act::Escape, UnwrittenAnswer::Stay, false, false, true},
        UndoCase{"CloseWhileBrowsing", [](Session&) {}, Act::Close, UnwrittenAnswer::Stay, false, true, false},
        UndoCase{"CloseAfterFocusOnlyEnteredABox", [](Session& s) { s.editor.BeginEdit(); }, Act::Close,
                 UnwrittenAnswer::Stay, false, true, false},
        UndoCase{"CloseEditingAnswerWrite", EditLaserAndHyperdrive, Act::Close, UnwrittenAnswer::Write, true, true,
                 true},
        UndoCase{"CloseEditingAnswerDiscard", EditLaserAndHyperdrive, Act::Close, UnwrittenAnswer::Discard, true, true,
                 false},
        UndoCase{"CloseEditingAnswerStay", EditLaserAndHyperdrive, Act::Close, UnwrittenAnswer::Stay, true, false,
                 false},
        UndoCase{"EscapeAfterAFailedWriteDiscards",
                 [](Session& s) {
                   EditLaserAndHyperdrive(s);
                   s.editor.Write();
                 },
                 Act::Escape, UnwrittenAnswer::Stay, false, false, false,
                 With(&test::Faults::failRename, [](const fs::path&) { return true; }), true},
        UndoCase{"CloseAfterAFailedWriteAsks",
                 [](Session& s) {
                   EditLaserAndHyperdrive(s);
                   s.editor.Write();
                 },
                 Act::Close, UnwrittenAnswer::Stay, true, false, false,
                 With(&test::Faults::failWrite, [](const fs::path& p, std::uint64_t) { return IsGameFile(p); })},
        UndoCase{"CloseAnswerWriteThatFailsStays", EditLaserAndHyperdrive, Act::Close, UnwrittenAnswer::Write, true,
                 false, false,
                 With(&test::Faults::failWrite, [](const fs::path& p, std::uint64_t) { return IsGameFile(p); })}),
    test::CaseName{});

// The desktop session ends: the close question where the session lets the
// program ask; where it does not, unwritten values (or a write under way) hold
// the session, and nothing is written either way unless the user says so.
struct SessionEndCase {
  const char* what;
  bool edited;
  bool mayAsk;
  UnwrittenAnswer answer;
  bool writing;  // a write's steps are under way (stops deferred)
  bool ends;
  bool asked;
};

class ShipEditorSessionEnd : public ::testing::TestWithParam<SessionEndCase> {};

TEST_P(ShipEditorSessionEnd, EndsOnlyWhenNothingUnwrittenIsLost) {
  const auto& c = GetParam();
  CraftSession s(SampleRaw());
  const Bytes before = s.gameBytes();
  if (c.edited) EditLaserAndHyperdrive(s);
  const CraftAttributes valuesBefore = s.editor.values();
  s.view.answer = c.answer;
  const bool ends = [&] {
    if (!c.writing) return s.editor.sessionEndQuery(c.mayAsk);
    const DeferStops writing;
    return s.editor.sessionEndQuery(c.mayAsk);
  }();
  EXPECT_EQ(ends, c.ends);
  EXPECT_EQ(s.view.questions.size(), c.asked ? 1u : 0u);
  EXPECT_EQ(s.gameBytes(), before);
  if (!ends) {
    EXPECT_EQ(s.editor.values(), valuesBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShipEditorSessionEnd,
    ::testing::Values(
        SessionEndCase{"NothingUnwrittenEndsWithoutAsking", false, false, UnwrittenAnswer::Stay, false, true, false},
        SessionEndCase{"UnwrittenValuesHoldASessionThatAllowsNoQuestion", true, false, UnwrittenAnswer::Discard, false,
                       false, false},
        SessionEndCase{"StayHoldsTheSession", true, true, UnwrittenAnswer::Stay, false, false, true},
        SessionEndCase{"DiscardLetsItEnd", true, true, UnwrittenAnswer::Discard, false, true, true},
        SessionEndCase{"AWriteUnderWayHoldsIt", false, true, UnwrittenAnswer::Discard, true, false, false}),
    test::CaseName{});

// Escape while editing: every control back to the values read, in the order
// a search shows them, the lock released, nothing written.
TEST(ShipEditorEscape, WhileEditingPutsTheReadValuesBack) {
  // A flag of 2 leaves its box unticked and must come back as 2, not 0.
  const CraftAttributes raw = SampleRawWith({{Field::Hyperdrive, 2}});
  CraftSession s(raw);
  const Bytes before = s.gameBytes();
  s.editor.SetSpinValue(kTagMissileCapacity, 7);
  s.editor.SetSpinValue(kTagSpeed, 30);
  s.view.clickBox(kTagHyperdriveBox);
  s.view.clickBox(kTagShieldBox);
  s.view.calls.clear();

  s.editor.discardEdit();
  const Calls expected = Join({
      {"tick 2 off", "tick 1 on", "enable UDShield", "text TotalMissile \"15\""},
      SpinCalls(ToDisplayUnits(raw)),
      {"disable BtnUpdate", "enable CboSelect", "unwritten off", "text Status \"Edit undone\""},
  });
  EXPECT_EQ(s.view.calls, expected);
  EXPECT_EQ(s.editor.values(), ToDisplayUnits(raw));
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Browsing);
  EXPECT_EQ(s.gameBytes(), before);
  // Nothing is left to write, and a write now stores the bytes read.
  EXPECT_TRUE(s.editor.closeQuery());
  s.editor.BeginEdit();
  s.editor.Write();
  EXPECT_EQ(s.gameBytes(), before);
}

// After Escape the focus may still be in a box: changing it there begins an
// edit, as entering the box would have.
TEST(ShipEditorEscape, ABoxChangedAfterwardsBeginsAnEdit) {
  CraftSession s;
  s.editor.BeginEdit();
  s.editor.discardEdit();
  s.view.calls.clear();
  s.editor.SetEquipment(kTagHyperdriveBox, false);
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Editing);
  EXPECT_TRUE(s.view.saw("enable BtnUpdate"));
  s.editor.discardEdit();
  EXPECT_EQ(s.editor.values().get(Field::Hyperdrive), 1);
}

// --- closing ------------------------------------------------------------------

TEST(ShipEditorClose, UnsavedEditsAreDropped) {
  CraftSession s;
  s.editor.SetSpinValue(kTagLaser1, 5);
  s.editor.Write();
  s.editor.SetSpinValue(kTagLaser1, 6);
  s.editor.CloseEditor();
  EXPECT_EQ(s.rawInFile(kCraft).get(Field::Laser1), 5);
  EXPECT_EQ(s.view.messages.size(), 1u);  // the backup note only
}

TEST(ShipEditorClose, FailedCloseIsReported) {
  Session s(GameFolder(), With(&test::Faults::failClose, [](const fs::path& p) { return IsGameFile(p); }));
  s.editor.CloseEditor();
  const Message told = s.onlyMessage(MessageKind::Error);
  EXPECT_TRUE(Contains(told.text, "Input/output error")) << told.text;
}

// --- waiting for another editor's lock ----------------------------------------

enum class WhileWaiting { Nothing, Escape, CloseAndDiscard };

struct LockWaitCase {
  const char* what;
  int releasedAfterTicks;  // the other editor lets go after this many ticks; -1: never
  WhileWaiting act = WhileWaiting::Nothing;
  std::string status;  // PnlStatus at the end
  bool writes;
};

class ShipEditorLockWait : public ::testing::TestWithParam<LockWaitCase> {};

// The window's timer ticks until the wait ends; the window never blocks, and
// the wait is bounded as the library's own is.
TEST_P(ShipEditorLockWait, WaitsThroughTheTimerThenWritesOrSaysAnotherEditorIsWriting) {
  const auto& c = GetParam();
  CraftSession s;
  const Bytes before = s.gameBytes();
  auto other = GameFile::open(OsFileSystem(), s.gameFile());
  ASSERT_TRUE(other.ok()) << other.error().describe();
  std::optional<GameFileLock> held(other->lockForWriting().value());
  s.editor.SetSpinValue(kTagLaser1, 5);
  s.view.calls.clear();

  s.editor.Write();
  EXPECT_EQ(s.view.calls,
            (Calls{"disable BtnUpdate", "disable MultiplierGroup", "disable GameValues", "disable Additional",
                   "text Status \"Waiting for another editor...\" at once", "start timer 100 ms"}));
  EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Waiting);
  EXPECT_FALSE(s.view.isEnabled(Control::CboSelect));
  // Nothing can change the values that wait to be written.
  s.editor.SetSpinValue(kTagLaser1, 6);
  s.editor.BeginEdit();
  EXPECT_EQ(s.editor.values().get(Field::Laser1), 5);
  EXPECT_FALSE(s.view.isEnabled(Control::BtnUpdate));

  int ticks = 0;
  while (s.view.timerRunning && c.act == WhileWaiting::Nothing) {
    if (ticks == c.releasedAfterTicks) held.reset();
    s.editor.retryWrite();
    ++ticks;
    EXPECT_TRUE(s.view.timerRunning || ticks > c.releasedAfterTicks || ticks * 100 == 5000) << ticks;
    ASSERT_LE(ticks, 1000) << "the wait never ends";
  }
  if (c.act == WhileWaiting::Escape) s.editor.discardEdit();
  if (c.act == WhileWaiting::CloseAndDiscard) {
    s.view.answer = UnwrittenAnswer::Discard;
    EXPECT_TRUE(s.editor.closeQuery());
  }
  EXPECT_FALSE(s.view.timerRunning);
  s.editor.retryWrite();  // a tick queued before the timer stopped does nothing
  EXPECT_TRUE(s.view.groupsEnabled());
  EXPECT_EQ(s.view.panels[Panel::Status], c.status);

  if (c.releasedAfterTicks < 0 && c.act == WhileWaiting::Nothing) {
    // Given up after the library's own bound: 100 ms per tick.
    EXPECT_EQ(std::chrono::milliseconds(ticks * 100), GameFile::kDefaultLockWait);
    const Message told = s.onlyMessage(MessageKind::Error);
    EXPECT_TRUE(Contains(told.text, "another editor is writing")) << told.text;
    EXPECT_TRUE(Contains(told.text, DisplayPath(s.gameFile()))) << told.text;
    EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Editing);
    EXPECT_EQ(s.editor.values().get(Field::Laser1), 5);
  }
  if (c.writes) {
    EXPECT_EQ(ticks, c.releasedAfterTicks + 1);
    EXPECT_EQ(s.rawInFile(kCraft), SampleRawWith({{Field::Laser1, 5}}));
    EXPECT_EQ(test::ReadFileBytes(BackupPath(s.gameFile())), before);
    EXPECT_EQ(s.editor.mode(), ShipEditor::Mode::Browsing);
    EXPECT_TRUE(s.view.isEnabled(Control::CboSelect));
  } else {
    EXPECT_EQ(s.gameBytes(), before);
    EXPECT_FALSE(fs::exists(BackupPath(s.gameFile())));
  }
  if (c.act == WhileWaiting::Escape) {
    EXPECT_EQ(s.editor.values(), ToDisplayUnits(SampleRaw()));
  }
  // Once the other editor has finished, the write button writes.
  if (!c.writes && c.act != WhileWaiting::CloseAndDiscard) {
    held.reset();
    s.editor.SetSpinValue(kTagLaser1, 7);
    s.editor.Write();
    EXPECT_EQ(s.view.panels[Panel::Status], "Write Done");
    EXPECT_EQ(s.rawInFile(kCraft).get(Field::Laser1), 7);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShipEditorLockWait,
    ::testing::Values(LockWaitCase{"ReleasedAfterThreeTicks", 3, WhileWaiting::Nothing, "Write Done", true},
                      LockWaitCase{"ReleasedAtTheLastTick", 49, WhileWaiting::Nothing, "Write Done", true},
                      LockWaitCase{"NeverReleased", -1, WhileWaiting::Nothing, "Write failed", false},
                      LockWaitCase{"EscapeWhileWaiting", -1, WhileWaiting::Escape, "Edit undone", false},
                      LockWaitCase{"CloseWhileWaiting", -1, WhileWaiting::CloseAndDiscard,
                                   "Waiting for another editor...", false}),
    test::CaseName{});

// --- what the file holds after a write ----------------------------------------

struct OtherProgramCase {
  const char* what;
  std::vector<std::pair<Field, int>> theirs;  // raw values another program stores meanwhile
  std::string told;                           // empty: no message
};

class ShipEditorAfterWrite : public ::testing::TestWithParam<OtherProgramCase> {};

TEST_P(ShipEditorAfterWrite, ShowsWhatTheFileHoldsAndNamesFieldsChangedByAnotherProgram) {
  const auto& c = GetParam();
  CraftSession s;
  test::WriteFileBytes(BackupPath(s.gameFile()), s.gameBytes());  // no backup note
  s.editor.SetSpinValue(kTagLaser2, 4);
  CraftAttributes inFile = s.rawInFile(kCraft);
  for (const auto& [field, value] : c.theirs) inFile.set(field, value);
  Bytes bytes = s.gameBytes();
  EncodeFields(inFile, std::span(bytes).subspan(static_cast<std::size_t>(OffsetOf(kCraft)), kBlockSize));
  test::WriteFileBytes(s.gameFile(), bytes);

  s.editor.Write();
  EXPECT_EQ(s.view.panels[Panel::Status], "Write Done");
  CraftAttributes expected = inFile;
  expected.set(Field::Laser2, 4);
  EXPECT_EQ(s.rawInFile(kCraft), expected);
  EXPECT_EQ(s.editor.values(), ToDisplayUnits(expected));
  EXPECT_EQ(s.view.spins[kTagRoll], expected.get(Field::Roll));
  EXPECT_EQ(s.view.spins[kTagLaser2], 4);
  EXPECT_EQ(s.view.ticked[kTagHyperdriveBox], expected.get(Field::Hyperdrive) == 1);
  EXPECT_EQ(s.view.panels[Panel::TotalMissile], std::to_string(ToDisplayUnits(expected).totalMissiles()));
  // Nothing is left to write: the file holds what is shown.
  EXPECT_TRUE(s.editor.closeQuery());
  if (c.told.empty()) {
    EXPECT_TRUE(s.view.messages.empty());
  } else {
    const Message told = s.onlyMessage(MessageKind::Warning);
    EXPECT_EQ(told.title, "Changed by another program");
    EXPECT_TRUE(Contains(told.text, c.told)) << told.text;
    EXPECT_TRUE(Contains(told.text, DisplayPath(s.gameFile()))) << told.text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ShipEditorAfterWrite,
    ::testing::Values(OtherProgramCase{"NothingElseChanged", {}, ""},
                      OtherProgramCase{"OneField", {{Field::Roll, 99}}, "Roll was changed by another program"},
                      OtherProgramCase{"TwoFields",
                                       {{Field::Laser1, 8}, {Field::Roll, 99}},
                                       "Roll and Laser1 were changed by another program"},
                      OtherProgramCase{"ThreeFieldsWithABox",
                                       {{Field::Hyperdrive, 0}, {Field::Roll, 99}, {Field::MissileCapacity, 9}},
                                       "Hyperdrive, Roll and MissileCapacity were changed by another program"}),
    test::CaseName{});

}  // namespace
}  // namespace vellmora
