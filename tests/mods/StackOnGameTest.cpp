// Stack steps on a real demo folder through a file system that fails on
// purpose: a record that cannot be written (a read-only game folder) leaves
// the game file alone; a game write that fails puts the record back with it;
// a step found pending is finished or rolled back from the bytes.
#include "mods/StackOnGame.h"

#include <gtest/gtest.h>

#include <functional>

#include "os/AnsiText.h"
#include "craft/StackNames.h"
#include "mods/Sha256.h"
#include "mods/StackFiles.h"
#include "mods/StackRecord.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora::mods {
namespace {

namespace fs = std::filesystem;

[[nodiscard]] const DemoCraft& Craft(std::size_t index) { return BuildDemoGame().crafts.at(index); }

// The key is looked up by the craft's catalogue position, not by its index in the demo list, and
// turned into UTF-8, so that the result compares equal to the keys read back from a record.
[[nodiscard]] FieldKey At(std::size_t index, Field field) {
  return {AnsiToUtf8(BuildDemoGame().catalogue.key(Craft(index).position)), field};
}

// Pitch of craft 0 and 1 each one up, made against the original.
[[nodiscard]] StackFile TwoCraft() {
  // The hash comes from a fixed text, so two calls return equal files. PendingFound relies on
  // this: its last Apply has to offer the very file that a finished step has already made a layer.
  StackFile file{"Two", "", "two.json", Sha256Hex("two"), {}};
  for (const std::size_t index : {0U, 1U}) {
    const int pitch = Craft(index).raw.get(Field::Pitch);
    // The sum wraps at one byte, so a pitch of 255 becomes 0 and not 256. The last member is the
    // original pitch, which an untouched game file still shows, so a first apply meets no
    // conflict.
    file.fields.push_back({Craft(index).position, At(index, Field::Pitch), (pitch + 1) % 256, pitch});
  }
  return file;
}

// Gives each test a temporary demo folder of its own. Faults enter through the file system handed
// to Apply, while Record() reads through the real one and so sees what a failed step left on disk.
class StackStepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder_.path()).ok());
    test::WriteFileBytes(BackupPath(Game()), BuildDemoGame().gameFile);
  }

  [[nodiscard]] fs::path Game() const { return GameFilePath(folder_.path()); }

  // Applies TwoCraft() as the tool does; the notes the step's read gave in `notes`.
  Status Apply(FileSystem& files, std::vector<std::string>* notes = nullptr) {
    Result<GameFile> game = GameFile::open(files, Game());
    if (!game) return game.error();
    game->setCatalogue(catalogue_);
    const StackGame stack{{CataloguePath(folder_.path()), catalogue_, *game}, files, "test"};
    // The step runs in a lambda so that each early return still reaches the close below, and so
    // that the lock, a local of the lambda, is released before the file is closed.
    const Status done = [&]() -> Status {
      Result<GameFileLock> lock = game->lockForWriting();
      if (!lock) return lock.error();
      const std::optional<GameFileLock> held(std::move(lock).value());
      // Read after the lock is taken, so that the plan is made from the same bytes the step then
      // writes over. A pending step is settled in this read too, which is where the notes come
      // from.
      Result<StackView> view = ReadStackForWriting(stack, *held);
      if (!view) return view.error();
      if (notes != nullptr) *notes = view->notes;
      // Before the first apply there is no record, which counts as an empty stack and not as an
      // error.
      const std::vector<Layer> layers = view->record ? view->record->layers : std::vector<Layer>();
      Result<StackPlan> plan =
          PlanStackApply(layers, view->ground, std::vector{TwoCraft()}, false, "2026-12-26T00:00:00Z");
      if (!plan) return plan.error();
      Result<StepDone> carried = CarryStep(stack, held, *view, *plan, "apply");
      if (!carried) return carried.error();
      return Success();
    }();
    Status closed = game->close();
    // The step's own error wins; a failed close is reported only when the step itself went
    // through.
    return done ? closed : done;
  }

  // A missing record gives nullopt without failing the test. A record that cannot be read fails
  // the test and gives nullopt as well, so callers check for a value before using it.
  [[nodiscard]] std::optional<StackRecord> Record() {
    Result<std::optional<StackRecord>> record = ReadStackRecord(OsFileSystem(), Game(), catalogue_);
    EXPECT_TRUE(record.ok()) << record.error().describe();
    return record ? *record : std::nullopt;
  }

  test::TempDir folder_;
  CraftCatalogue catalogue_ = BuildDemoGame().catalogue;
};

TEST_F(StackStepsTest, ARecordThatCannotBeWrittenLeavesTheGameFileAlone) {
  test::FaultyFileSystem files;
  // Fails just the creation of the record's temporary file, as a read-only folder would. Other
  // opens pass, so the game file can still be opened and locked and the step gets as far as its
  // first record write.
  files.faults.failOpen = [&](const fs::path& path, OpenMode mode) {
    return mode == OpenMode::CreateNew && path == StackRecordTemporary(Game());
  };
  const Status done = Apply(files);
  ASSERT_FALSE(done.ok());
  // The error names the record itself, not the temporary file whose creation failed.
  EXPECT_EQ(done.error().file, DisplayPath(StackRecordPath(Game())));
  EXPECT_NE(done.error().reason.find("could not write the mod stack record"), std::string::npos) << done.error().reason;
  EXPECT_NE(done.error().reason.find("nothing written to the game file"), std::string::npos) << done.error().reason;
  EXPECT_EQ(test::ReadFileBytes(Game()), BuildDemoGame().gameFile);
  EXPECT_FALSE(fs::exists(StackRecordPath(Game())));
  EXPECT_FALSE(fs::exists(StackRecordTemporary(Game())));
}

TEST_F(StackStepsTest, AGameWriteThatFailsIsPutBackAndTheRecordWithIt) {
  test::FaultyFileSystem files;
  const auto second = static_cast<std::uint64_t>(Craft(1).offset);
  // Fails the writes that start inside craft 1's block, while craft 0's block can still be
  // written. Part of the change may therefore be in the file when the step fails, and the fault
  // stays on while the old values are put back.
  files.faults.failWrite = [&](const fs::path& path, std::uint64_t offset) {
    return path == Game() && offset >= second && offset < second + kBlockSize;
  };
  const Status done = Apply(files);
  ASSERT_FALSE(done.ok());
  EXPECT_NE(done.error().reason.find("the game file holds its values from before"), std::string::npos)
      << done.error().reason;
  EXPECT_EQ(test::ReadFileBytes(Game()), BuildDemoGame().gameFile);
  const std::optional<StackRecord> record = Record();
  // The record is not deleted when the step is undone: it stays as a valid record with no layers
  // and nothing pending, so the next step has nothing to settle.
  ASSERT_TRUE(record.has_value());
  EXPECT_FALSE(record->pending.has_value());
  EXPECT_TRUE(record->layers.empty());
}

// The second record write of an apply (the one after the game bytes) fails
// as `fail` makes it: the step stays pending and the one sentence says so.
struct LastRecordWriteRow {
  std::string what;
  // Sets the fault and counts record writes in `records`. The path arrives as a temporary, so a
  // fault must keep a copy of it; the counter is a local of the test that outlives the apply and
  // can be held by reference.
  std::function<void(test::FaultyFileSystem&, const fs::path& game, int& records)> fail;
  std::string cause;
};
using test::PrintTo;

// StackStepsTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class LastRecordWrite : public StackStepsTest, public ::testing::WithParamInterface<LastRecordWriteRow> {};

TEST_P(LastRecordWrite, LeavesTheStepPendingAndSaysWhatTheGameFileHolds) {
  test::FaultyFileSystem files;
  int records = 0;
  GetParam().fail(files, Game(), records);
  const Status done = Apply(files);
  ASSERT_FALSE(done.ok());
  // One write announces the step as pending and one marks it done. A count of 2 shows that the
  // second was reached and that the step did not try a third time.
  EXPECT_EQ(records, 2);
  const std::string& reason = done.error().reason;
  EXPECT_TRUE(reason.starts_with("could not write the mod stack record: ")) << reason;
  EXPECT_TRUE(reason.ends_with(
      GetParam().cause + "; the game file holds the whole change, and the next command that writes marks it done"))
      << reason;
  // The first record write worked in the same folder, so advice about a read-only folder would
  // mislead here.
  EXPECT_EQ(reason.find("read-only"), std::string::npos) << reason;
  EXPECT_NE(test::ReadFileBytes(Game()), BuildDemoGame().gameFile);
  const std::optional<StackRecord> record = Record();
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(record->pending.has_value());
  EXPECT_FALSE(fs::exists(StackRecordTemporary(Game())));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LastRecordWrite,
    ::testing::Values(LastRecordWriteRow{"DiskFull",
                                         [](test::FaultyFileSystem& files, const fs::path& game, int& records) {
                                           files.faults.failWrite = [&records, game](const fs::path& path,
                                                                                     std::uint64_t) {
                                             // The counter moves only for the record's temporary
                                             // file, because && skips the increment for other
                                             // paths. It counts write calls, so it equals the
                                             // number of records as long as each one goes out in a
                                             // single write.
                                             return path == StackRecordTemporary(game) && ++records == 2;
                                           };
                                         },
                                         "No space left on device"},
                      LastRecordWriteRow{"ReplaceRefused",
                                         [](test::FaultyFileSystem& files, const fs::path& game, int& records) {
                                           files.faults.failRename = [&records, game](const fs::path& to) {
                                             // Refusing the second replacement leaves the first
                                             // record, with its pending step, under the final
                                             // name. The new text is then only in the temporary
                                             // file, which the test expects to be cleared away.
                                             return to == StackRecordPath(game) && ++records == 2;
                                           };
                                         },
                                         "Permission denied"}),
    test::CaseName());

TEST_F(StackStepsTest, EveryReaderFindsTheOldRecordOrTheNewOneWhileItIsReplaced) {
  ASSERT_TRUE(Apply(OsFileSystem()).ok());
  const StackRecord old = *Record();
  StackRecord next = old;
  next.layers.clear();
  test::FaultyFileSystem files;
  std::vector<std::string> seen;
  const auto look = [&] {
    Result<std::optional<StackRecord>> now = ReadStackRecord(OsFileSystem(), Game(), catalogue_);
    // An unreadable or missing record becomes an entry of its own in the list, so the comparison
    // at the end fails and shows what a reader would have met in that moment.
    seen.push_back(!now ? now.error().describe() : !*now ? "none" : (*now)->layers.empty() ? "new" : "old");
  };
  // The two hooks return false and so make nothing fail; they serve as probes just before the
  // rename and just before the folder is synced. The expected list also fixes that each happens
  // once, in that order.
  files.faults.failRename = [&](const fs::path&) {
    look();
    return false;
  };
  files.faults.failSyncFolder = [&](const fs::path&) {
    look();
    return false;
  };
  ASSERT_TRUE(WriteStackText(files, Game(), FormatStackRecord(next, "test")).ok());
  EXPECT_EQ(seen, (std::vector<std::string>{"old", "new"}));
}

// A record left pending with the game holding `written` of its two writes.
class PendingFound : public StackStepsTest, public ::testing::WithParamInterface<int> {};

TEST_P(PendingFound, IsFinishedWhenTheGameHoldsAllOfItElseRolledBack) {
  ASSERT_TRUE(Apply(OsFileSystem()).ok());
  const Bytes applied = test::ReadFileBytes(Game());
  StackRecord record = *Record();
  const std::vector<Layer> done = record.layers;
  // Rebuilds the state between the two record writes of an apply: the finished layers stand in the
  // pending step, while the record's own layers are still those from before, here none.
  record.pending = PendingStep{"apply", done, {}};
  record.layers.clear();
  Bytes game = BuildDemoGame().gameFile;
  for (const std::size_t index : {0U, 1U}) {
    const int pitch = Craft(index).raw.get(Field::Pitch);
    record.pending->writes.push_back({Craft(index).position, At(index, Field::Pitch), pitch, (pitch + 1) % 256});
    // With a parameter of 1, craft 0 gets its new pitch and craft 1 keeps the old one, a
    // half-written game. With 0 no byte is changed, and with 2 both are.
    if (static_cast<int>(index) < GetParam()) {
      const auto at =
          static_cast<std::size_t>(Craft(index).offset) + static_cast<std::size_t>(FieldInfoOf(Field::Pitch).offset);
      game[at] = static_cast<std::uint8_t>((pitch + 1) % 256);
    }
  }
  ASSERT_TRUE(WriteStackText(OsFileSystem(), Game(), FormatStackRecord(record, "test")).ok());
  fs::remove(Game());
  test::WriteFileBytes(Game(), game);

  std::vector<std::string> notes;
  ASSERT_TRUE(Apply(OsFileSystem(), &notes).ok());
  ASSERT_FALSE(notes.empty());
  EXPECT_NE(notes.front().find(GetParam() == 2 ? "finished" : "rolled back"), std::string::npos) << notes.front();
  // Either way the step then applies (or finds itself applied) once.
  EXPECT_EQ(test::ReadFileBytes(Game()), applied);
  const std::optional<StackRecord> after = Record();
  ASSERT_TRUE(after.has_value());
  EXPECT_FALSE(after->pending.has_value());
  ASSERT_EQ(after->layers.size(), 1U);
  EXPECT_EQ(after->layers[0].fields, done[0].fields);
}

INSTANTIATE_TEST_SUITE_P(Steps, PendingFound, ::testing::Values(0, 1, 2),
                         [](const auto& row) { return std::to_string(row.param) + "Written"; });

}  // namespace
}  // namespace vellmora::mods
