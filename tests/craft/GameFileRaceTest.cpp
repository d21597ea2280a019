// Another program or editor acting between the steps of a write, the write
// lock held across writes, and a retry after a failed write.
#include "tests/craft/GameFileFixture.h"

namespace vellmora {
namespace {

// --- another program or editor acting between the steps of a write ---------

void SetByte(const fs::path& file, std::size_t at, std::uint8_t value) {
  // Rewrites the whole file through one changed byte. `at()` throws for a position past the end,
  // so a wrong offset fails the test and cannot lengthen the file.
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
  // The step hook calls this from inside the first run's write, on the same thread. That run
  // cannot drop its lock until this returns, so waiting could only delay the refusal.
  other->setLockWait(std::chrono::milliseconds(0));
  // Compared with this list and not with an empty one, because the run holding the lock may have
  // its own unnamed copy in the folder at this moment.
  const auto temporaries = Temporaries(game.parent_path());
  const Bytes before = test::ReadFileBytes(game);
  auto held = other->read(kOffset);
  ASSERT_TRUE(held.ok()) << held.error().describe();
  // Laser2 is not the field the first run writes, so a refusal here comes from the lock and not
  // from a clash over one field.
  held->display.set(Field::Laser2, kTheirLaser2);
  auto report = other->write(kOffset, kKey, *held);
  ASSERT_FALSE(report.ok());
  EXPECT_EQ(report.error().kind, ErrorKind::Busy);
  EXPECT_NE(report.error().reason.find("another editor is writing"), std::string::npos) << report.error().reason;
  EXPECT_EQ(Temporaries(game.parent_path()), temporaries) << "a live run's temporary was touched";
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(game), before));
}

// What the run under test comes to: a report that is ok, a report with an error, or no report at
// all because the hook's exception left the write.
enum class Outcome { Written, Refused, Killed };

// One outside action at one step, with the result expected of it. `kind` and `told` are read for
// refused rows only, so the other rows leave them out.
struct RaceRow {
  const char* what;
  WriteStep at;
  // The outside action; none for a killed run, which ends at the step.
  std::function<void(const fs::path& game)> act;
  Outcome outcome;
  // For a killed row this is checked after the next run has written, so a backup which that run
  // made counts too.
  BackupAfter backup;
  ErrorKind kind = {};    // a refusal's kind
  std::string told = {};  // part of a refusal's reason
};

// The run that acted at a step ended there, as a killed process does: no
// clean-up of its own runs, and the OS drops its lock with its files.
struct Killed {};

// Builds the rows as steps crossed with actions. The same action can end differently by step: a
// changed field is found before the write as FieldChanged, but after the sync only by reading
// back, as VerifyFailed.
std::vector<RaceRow> RaceRows() {
  using S = WriteStep;
  using B = BackupAfter;
  const auto otherField = [](const fs::path& g) { SetByte(g, kLaser2, kTheirLaser2); };
  // 3 is neither the 2 that was read nor the 9 to be written, so the run cannot take it for the
  // old value or for its own.
  const auto fieldToWrite = [](const fs::path& g) { SetByte(g, kLaser1, 3); };
  // Only the key's first letter changes, from CRAFTKEY to XRAFTKEY. The laser bytes stay as they
  // were, so nothing but a check of the key itself can notice.
  const auto key = [](const fs::path& g) { SetByte(g, kOffset, 'X'); };
  // The cut keeps 100 bytes from the craft's offset. Laser1 and Laser2, at 56 and 57, are still
  // there, so looking at those bytes alone would not show the cut.
  const auto cut = [](const fs::path& g) { fs::resize_file(g, kCutInsideTheBlock); };
  const std::string changedField = "Laser1 in the file changed since it was read";
  // The bracket is left open on purpose: this is matched as part of the reason, and the row for a
  // cut after the sync continues it with the old size.
  const std::string cutShort =
      "another program cut the file short (to " + std::to_string(kCutInsideTheBlock) + " bytes";
  // At Checked the copy is not yet taken, so a change made there goes into the backup (AsChanged).
  // From BeforeBackupNamed on, the copy already holds the old bytes (Original). A cut at Checked
  // spoils the copy itself, so no backup may appear.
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
      {"FieldToWriteChangedBeforeTheBackupIsNamed", S::BeforeBackupNamed, fieldToWrite, Outcome::Refused, B::Original,
       ErrorKind::FieldChanged, changedField},
      {"FieldToWriteChangedAfterTheBackup", S::BackupCopied, fieldToWrite, Outcome::Refused, B::Original,
       ErrorKind::FieldChanged, changedField},
      {"FieldToWriteChangedBeforeTheFieldWrite", S::BeforeFieldWrite, fieldToWrite, Outcome::Refused, B::Original,
       ErrorKind::FieldChanged, changedField},
      {"FieldToWriteChangedAfterTheSync", S::Synced, fieldToWrite, Outcome::Refused, B::Original,
       ErrorKind::VerifyFailed, "the bytes read back differ from those written (Laser1)"},

      {"KeyChangedAfterTheCheck", S::Checked, key, Outcome::Refused, B::AsChanged, ErrorKind::KeyMoved,
       "no longer at offset " + std::to_string(kOffset)},
      {"KeyChangedBeforeTheFieldWrite", S::BeforeFieldWrite, key, Outcome::Refused, B::Original, ErrorKind::KeyMoved,
       "no longer at offset " + std::to_string(kOffset)},
      {"KeyChangedAfterTheSync", S::Synced, key, Outcome::Written, B::Original},

      {"CutShortAfterTheCheck", S::Checked, cut, Outcome::Refused, B::None, ErrorKind::BackupFailed,
       "the file changed size while it was copied"},
      {"CutShortBeforeTheBackupIsNamed", S::BeforeBackupNamed, cut, Outcome::Refused, B::Original,
       ErrorKind::FileCutShort, cutShort},
      {"CutShortBeforeTheFieldWrite", S::BeforeFieldWrite, cut, Outcome::Refused, B::Original, ErrorKind::FileCutShort,
       cutShort},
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
  // Though this acts before the copy, the backup is still the original: it is taken from the file
  // that was opened, not from the new one with 0x55 in Laser2 that now has the name.
  rows.push_back({"ReplacedAfterTheCheck", S::Checked, ReplaceFile, Outcome::Refused, B::Original,
                  ErrorKind::FileReplaced, "another program replaced the file since the editor opened it"});
  rows.push_back({"ReplacedBeforeTheFieldWrite", S::BeforeFieldWrite, ReplaceFile, Outcome::Refused, B::Original,
                  ErrorKind::FileReplaced, "another program replaced the file since the editor opened it"});
  // By now Laser1 is stored, so the kind is WriteFailed and not FileReplaced. The replacement was
  // built from the game file after that store, so it holds 9 as well as its own 0x55.
  rows.push_back({"ReplacedAfterTheSync", S::Synced, ReplaceFile, Outcome::Refused, B::Original, ErrorKind::WriteFailed,
                  "another program replaced the file during the write"});
#endif
  return rows;
}

class GameFileRace : public GameFileTest, public ::testing::WithParamInterface<RaceRow> {
 protected:
  // After a killed run, the next one writes Laser2 over whatever it left.
  void nextRunWrites() {
    GameFile next = openGame();
    // Laser1 is read as the killed run left it: 2 if it ended before the field write, 9 if after
    // the sync. Only Laser2 is changed, so either value has to survive.
    auto held = next.read(kOffset);
    ASSERT_TRUE(held.ok()) << held.error().describe();
    held->display.set(Field::Laser2, kTheirLaser2);
    auto report = next.write(kOffset, kKey, *held);
    ASSERT_TRUE(report.ok()) << report.error().describe();
    ASSERT_TRUE(next.close().ok());
  }
};

// The hook acts at the row's step and then takes a snapshot of the game file. The expected bytes
// are that snapshot plus only what the outcome allows, so one comparison shows both that the
// outside change survived and that nothing else was written.
TEST_P(GameFileRace, OutcomeAndBytesAreAsTheRowSays) {
  const RaceRow& row = GetParam();
  std::optional<Bytes> afterAction;
  GameFile file = openGame();
  file.setStepHook([&](WriteStep at) {
    if (at != row.at) return;
    // Killed rows carry an empty function, and calling one would throw `std::bad_function_call`.
    if (row.act) row.act(game());
    // Taken after the action and before the run goes on. For the Synced rows it therefore already
    // contains this run's Laser1.
    afterAction = gameBytes();
    if (row.outcome == Outcome::Killed) throw Killed{};
  });
  // Stays empty when the hook throws, so it may be read only in the Written and Refused cases. The
  // check of `killed` below ensures that.
  std::optional<Result<WriteReport>> report;
  bool killed = false;
  try {
    report = editAndWrite(file, kOurLaser1);
  } catch (const Killed&) {
    killed = true;
  }
  // Without this, a step that is never reached would leave the action undone and no snapshot to
  // compare with.
  ASSERT_TRUE(afterAction.has_value()) << "the write never reached the step";
  ASSERT_EQ(killed, row.outcome == Outcome::Killed);
  ASSERT_TRUE(file.close().ok());

  Bytes expected = *afterAction;
  switch (row.outcome) {
    case Outcome::Written:
      ASSERT_TRUE(report->ok()) << report->error().describe();
      // With Laser2 changed at Checked, the snapshot holds 2 and 44 and the file must end with 9
      // and 44. After the sync the 9 is already there, and this changes nothing.
      expected.at(kLaser1) = kOurLaser1;
      break;
    case Outcome::Refused:
      // `expected` stays the snapshot: a refused run writes nothing more and does not undo the
      // other program's change. A Laser1 set to 3 after the sync remains 3.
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
    // `symlink_status` does not follow links, so even a dangling link at the backup's name would
    // count as something left there.
    case BackupAfter::None: EXPECT_FALSE(fs::exists(fs::symlink_status(backup()))); break;
    case BackupAfter::Original: EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), original_)); break;
    case BackupAfter::AsChanged: {
      // The same action on a fresh copy of the original.
      test::WriteFileBytes(dir_ / "as-changed.exe", original_);
      // The backup should show the outside action alone. The game file cannot serve for
      // comparison, since a written row has also put 9 in its Laser1.
      row.act(dir_ / "as-changed.exe");
      EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), test::ReadFileBytes(dir_ / "as-changed.exe")));
      break;
    }
  }
  // For killed rows it is the next run that must have removed whatever the killed one left.
  EXPECT_TRUE(noTemporaryLeft());
}

INSTANTIATE_TEST_SUITE_P(Steps, GameFileRace, ::testing::ValuesIn(RaceRows()), test::CaseName{});

// --- the write lock held across several writes -------------------------------

TEST_F(GameFileTest, HeldLockSpansSeveralWritesAndKeepsOtherEditorsOutUntilDropped) {
  GameFile first = openGame();
  // Both editors live in one process, so the lock has to keep out another open game file and not
  // merely another process.
  GameFile second = openGame();
  second.setLockWait(std::chrono::milliseconds(0));
  auto secondHeld = second.read(kOffset);  // reading is never blocked
  ASSERT_TRUE(secondHeld.ok()) << secondHeld.error().describe();
  secondHeld->display.set(Field::Laser2, kTheirLaser2);
  {
    auto lock = first.lockForWriting();
    ASSERT_TRUE(lock.ok()) << lock.error().describe();
    // Each write has to work under the lock already held and leave it held. The second edit reads
    // the file afresh, so it finds 5 and not 2 as the old value.
    ASSERT_TRUE(editAndWrite(first, 5).ok());
    ASSERT_TRUE(editAndWrite(first, kOurLaser1).ok());
    auto refused = second.write(kOffset, kKey, *secondHeld);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, ErrorKind::Busy);
    // An empty catalogue will do, because the restore is expected to stop at the lock.
    const auto catalogue = CraftCatalogue();
    auto restoreRefused = second.restoreFromBackup(catalogue);
    ASSERT_FALSE(restoreRefused.ok());
    EXPECT_EQ(restoreRefused.error().kind, ErrorKind::Busy);
    Bytes expected = original_;
    expected[kLaser1] = kOurLaser1;
    EXPECT_TRUE(test::SameBytes(gameBytes(), expected));
  }
  // `secondHeld` was read before the first editor's writes and still has Laser1 as 2. Only its
  // changed field may be stored: the file must end with 9 and 44, not with the old 2 put back.
  auto written = second.write(kOffset, kKey, *secondHeld);
  ASSERT_TRUE(written.ok()) << written.error().describe();
  Bytes expected = original_;
  expected[kLaser1] = kOurLaser1;
  expected[kLaser2] = kTheirLaser2;
  EXPECT_TRUE(test::SameBytes(gameBytes(), expected));
  // The backup dates from before the first of the three writes, and the later ones must not renew
  // it.
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(backup()), original_));
}

TEST_F(GameFileTest, MovedLockIsReleasedOnceByItsLastOwner) {
  GameFile first = openGame();
  GameFile second = openGame();
  second.setLockWait(std::chrono::milliseconds(0));
  auto lock = first.lockForWriting();
  ASSERT_TRUE(lock.ok());
  // The object moved from lives on to the end of the test. The Busy that follows shows that the
  // move did not release the lock, and the success after `reset` that the old object no longer
  // holds it.
  std::optional<GameFileLock> moved(std::move(lock).value());
  EXPECT_EQ(second.lockForWriting().error().kind, ErrorKind::Busy);
  moved.reset();
  EXPECT_TRUE(second.lockForWriting().ok());
}

// --- a retry after a failed write ---------------------------------------------

struct RetryRow {
  const char* what;
  // Runs between the two attempts, once the fault is gone; empty when nothing else happens.
  std::function<void(const fs::path& game)> meanwhile;  // after the failed attempt
  bool retryWrites;
  std::string told = {};
};

class GameFileRetry : public GameFileTest, public ::testing::WithParamInterface<RetryRow> {};

// The first attempt stores Laser1 and fails at Laser2; only the byte it
// stored itself counts as its own on the retry.
TEST_P(GameFileRetry, AcceptsOnlyTheBytesTheFailedAttemptStored) {
  const RetryRow& row = GetParam();
  // The fault matches the position of Laser2 alone, so Laser1, one byte before it, still reaches
  // the file.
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
  // Taken after the other program's change, so a refused retry must leave exactly these bytes,
  // with that change in them.
  const Bytes before = gameBytes();

  // The same `held` again, not read anew: it still knows Laser1 as 2 while the file may hold the 9
  // of the failed attempt. The retry has to accept both.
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

// For Laser1, 9 is the run's own byte and 2 the value it read, so both rows write; 77 is neither
// and is refused. In the last row Laser1 is still the run's own 9, yet the 77 in Laser2 stops the
// whole write.
INSTANTIATE_TEST_SUITE_P(Retries, GameFileRetry,
                         ::testing::Values(RetryRow{"NothingElseChanged", {}, true},
                                           RetryRow{"AnotherProgramPutTheOriginalBack",
                                                    [](const fs::path& g) { SetByte(g, kLaser1, 2); }, true},
                                           RetryRow{"AnotherProgramChangedTheStoredField",
                                                    [](const fs::path& g) { SetByte(g, kLaser1, 77); }, false,
                                                    "Laser1 in the file changed"},
                                           RetryRow{"AnotherProgramChangedTheFieldThatFailed",
                                                    [](const fs::path& g) { SetByte(g, kLaser2, 77); }, false,
                                                    "Laser2 in the file changed"}),
                         test::CaseName{});

}  // namespace
}  // namespace vellmora
