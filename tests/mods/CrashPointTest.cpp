// The crash-point table: each command that changes the game file, stopped at
// every file operation it makes (counted, one row per operation), by a crash
// and by a power cut that keeps only what a sync made durable. After each
// stop every field holds its value before or after, the backup is absent or
// the original, and running the same command again finishes the change with
// a true backup and no temporary left. The stack's steps also leave a record
// that reads whole (the old one, the new one, or one pending that the next
// run settles), and afterwards the layers the finished step gives. The steps
// that rearrange the stack (move, disable, enable, replace, a profile used)
// and a first-version record upgraded by a write have rows on two layers.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "os/AnsiText.h"
#include "craft/GameFile.h"
#include "craft/StackNames.h"
#include "mods/CraftWrites.h"
#include "mods/Sha256.h"
#include "mods/StackArrange.h"
#include "mods/StackProfiles.h"
#include "mods/StackFiles.h"
#include "mods/StackReapply.h"
#include "mods/StackOnGame.h"
#include "tests/support/CrashFiles.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora::mods {
namespace {

namespace fs = std::filesystem;

const fs::path kFolder = fs::path("/game");
const fs::path kGame = GameFilePath(kFolder);

[[nodiscard]] const DemoCraft& Craft(std::size_t index) { return BuildDemoGame().crafts.at(index); }

// The demo game with `changes` applied to the given craft.
[[nodiscard]] Bytes WithValues(const std::vector<std::pair<std::size_t, CraftAttributes>>& changes) {
  Bytes bytes = BuildDemoGame().gameFile;
  for (const auto& [index, raw] : changes)
    EncodeFields(raw, std::span(bytes).subspan(static_cast<std::size_t>(Craft(index).offset), kBlockSize));
  return bytes;
}

[[nodiscard]] CraftAttributes Changed(std::size_t index, int by) {
  CraftAttributes raw = Craft(index).raw;
  for (const Field field : {Field::Roll, Field::Laser1, Field::Power}) raw.set(field, raw.get(field) + by);
  return raw;
}

[[nodiscard]] GameFile Open(test::CrashFileSystem& files) {
  Result<GameFile> game = GameFile::open(files, kGame);
  if (!game) throw std::runtime_error(game.error().describe());
  game->setCatalogue(BuildDemoGame().catalogue);
  return std::move(game).value();
}

// The craft `index` written to `target`, from what the file holds now.
[[nodiscard]] CraftWrite WriteOf(GameFile& game, std::size_t index, const CraftAttributes& target) {
  Result<HeldCraft> now = game.read(Craft(index).offset);
  if (!now) throw std::runtime_error(now.error().describe());
  return {"craft " + std::to_string(Craft(index).position), BuildDemoGame().catalogue.key(Craft(index).position),
          Craft(index).offset, now->raw, target};
}

[[nodiscard]] Status WriteAll(GameFile& game, const std::vector<CraftWrite>& writes) {
  Result<GameFileLock> lock = game.lockForWriting();
  if (!lock) return lock.error();
  Result<CraftWritesDone> done = WriteAllOrNothing(game, *lock, writes);
  if (!done) return done.error();
  return Success();
}

// One command as a fresh run of a program makes it.
using Command = std::function<Status(test::CrashFileSystem&)>;

struct CrashRow {
  std::string what;
  Bytes gameBefore;
  bool backupBefore;  // the original, at the backup's name
  Command command;
  Bytes gameAfter;
  std::optional<std::string> recordBefore = {};  // the stack record's text
  std::optional<std::size_t> layersAfter = {};   // none: no record is made
  // Where the command makes a new original: the new backup; the old one is
  // then kept under its dated name.
  std::optional<Bytes> newBackup = {};
};

void PrintTo(const CrashRow& row, std::ostream* out) { *out << row.what; }

// `set` of one craft: its Roll, Laser1 and Power in one write.
[[nodiscard]] Command SetCraft(std::size_t index, CraftAttributes target) {
  return [=](test::CrashFileSystem& files) -> Status {
    GameFile game = Open(files);
    HeldCraft held = *game.read(Craft(index).offset);
    held.display = ToDisplayUnits(target);
    Result<WriteReport> written =
        game.write(Craft(index).offset, BuildDemoGame().catalogue.key(Craft(index).position), held);
    Status closed = game.close();
    if (!written) return written.error();
    return closed;
  };
}

// Craft `index` changed `by` as CrashRows' writes change it, as a mod file named `name`.
[[nodiscard]] StackFile ModOf(std::size_t index, int by, const std::string& name) {
  StackFile file{name, "", name + ".json", Sha256Hex(name), {}};
  const CraftAttributes target = Changed(index, by);
  const int position = Craft(index).position;
  const std::string key = AnsiToUtf8(BuildDemoGame().catalogue.key(position));
  for (const Field field : {Field::Roll, Field::Laser1, Field::Power})
    file.fields.push_back({position, {key, field}, target.get(field), Craft(index).raw.get(field)});
  return file;
}

// The lock comes as CarryStep takes it, always held.
using StackBody = std::function<Status(const StackGame&, const std::optional<GameFileLock>&)>;

// A command on the stack as a fresh run of a program makes it, under the lock.
[[nodiscard]] Command OnStack(StackBody body) {
  return [=](test::CrashFileSystem& files) -> Status {
    GameFile game = Open(files);
    const CraftCatalogue catalogue = BuildDemoGame().catalogue;
    const StackGame stack{{CataloguePath(kFolder), catalogue, game}, files, "vellmora-craft test"};
    const Status done = [&]() -> Status {
      Result<GameFileLock> lock = game.lockForWriting();
      if (!lock) return lock.error();
      const std::optional<GameFileLock> held(std::move(lock).value());
      return body(stack, held);
    }();
    Status closed = game.close();
    return done ? closed : done;
  };
}

using StackPlanner = std::function<Result<StackPlan>(const StackView&)>;

// One step of the stack: settle, plan, carry.
[[nodiscard]] Command StackStep(StackPlanner planner, std::string step) {
  return OnStack([=](const StackGame& stack, const std::optional<GameFileLock>& lock) -> Status {
    Result<StackView> view = ReadStackForWriting(stack, *lock);
    if (!view) return view.error();
    Result<StackPlan> plan = planner(*view);
    if (!plan) return plan.error();
    Result<StepDone> carried = CarryStep(stack, lock, *view, *plan, step);
    if (!carried) return carried.error();
    return Success();
  });
}

// apply of two mod files, craft 0 by one and craft 1 by the other.
[[nodiscard]] Command ApplyTwo() {
  return StackStep(
      [](const StackView& view) {
        return PlanStackApply(LayersOf(view), view.ground, std::vector{ModOf(0, 1, "a"), ModOf(1, 2, "b")}, false,
                              "2026-12-26T00:00:00Z");
      },
      "apply");
}

// remove of the bottom layer, the one of mod file "a"; once it is off, nothing to do.
[[nodiscard]] Command RemoveBottom() {
  return StackStep(
      [](const StackView& view) -> Result<StackPlan> {
        const std::vector<Layer> layers = LayersOf(view);
        const std::optional<std::size_t> index = LayerOfFile(layers, Sha256Hex("a"));
        if (!index) return StackPlan{layers, {}, {}, {}};
        return PlanStackRemove(layers, view.ground, *index);
      },
      "remove");
}

// The record apply of the two files leaves on the original.
[[nodiscard]] std::string RecordOfTwoLayers() {
  test::CrashFileSystem files;
  files.add(CataloguePath(kFolder), BuildDemoGame().catalogue.serialize());
  files.add(kGame, BuildDemoGame().gameFile);
  if (Status done = ApplyTwo()(files); !done) throw std::runtime_error(done.error().describe());
  const std::optional<Bytes> record = files.bytes(StackRecordPath(kGame));
  if (!record) throw std::runtime_error("apply made no record");
  return std::string(record->begin(), record->end());
}

[[nodiscard]] Status Restore(test::CrashFileSystem& files) {
  GameFile game = Open(files);
  Status restored = game.restoreFromBackup(BuildDemoGame().catalogue);
  Status closed = game.close();
  return restored ? closed : restored;
}

[[nodiscard]] Command RestoreStack() {
  return OnStack([](const StackGame& stack, const std::optional<GameFileLock>& lock) -> Status {
    Result<std::optional<fs::path>> restored = RestoreWithStack(stack, *lock);
    if (!restored) return restored.error();
    return Success();
  });
}

constexpr const char* kStamp = "20261226T000000Z";

[[nodiscard]] Command Reapply() {
  return OnStack([](const StackGame& stack, const std::optional<GameFileLock>& lock) -> Status {
    Result<std::vector<std::string>> settled = SettleForReapply(stack, *lock);
    if (!settled) return settled.error();
    Result<ReapplyPlan> plan = PlanReapply(stack, kStamp);
    if (!plan) return plan.error();
    Result<StepDone> done = CarryReapply(stack, *lock, *plan, false);
    if (!done) return done.error();
    return Success();
  });
}

// The demo game as a new version: one byte outside the craft fields changed.
[[nodiscard]] Bytes Updated(Bytes game) {
  game[100] ^= 0xFFU;
  return game;
}

// A mod file of craft `index` changed `by`, made on a layer that changed it `over`.
[[nodiscard]] StackFile ModOver(std::size_t index, int by, int over, const std::string& name) {
  StackFile file = ModOf(index, by, name);
  const CraftAttributes under = Changed(index, over);
  for (StackFileField& field : file.fields) field.before = under.get(field.at.field);
  return file;
}

// Two layers on craft 0: "a" changes it by 1, "c" by 3 on top of "a".
[[nodiscard]] Command ApplyOverlapping() {
  return StackStep(
      [](const StackView& view) {
        return PlanStackApply(LayersOf(view), view.ground, std::vector{ModOf(0, 1, "a"), ModOver(0, 3, 1, "c")}, false,
                              "2026-12-26T00:00:00Z");
      },
      "apply");
}

// A step on the layer of mod file `name`; none left of that name, nothing to do.
using LayerPlanner = std::function<StackPlan(std::span<const Layer>, const Ground&, std::size_t)>;
[[nodiscard]] Command OnLayer(const std::string& name, LayerPlanner planner, const std::string& step) {
  return StackStep(
      [=](const StackView& view) -> Result<StackPlan> {
        const std::vector<Layer> layers = LayersOf(view);
        const std::optional<std::size_t> index = LayerOfFile(layers, Sha256Hex(name));
        if (!index) return StackPlan{layers, {}, {}, {}};
        return planner(layers, view.ground, *index);
      },
      step);
}

[[nodiscard]] Command Switch(const std::string& name, bool enabled) {
  return OnLayer(
      name,
      [=](std::span<const Layer> layers, const Ground& ground, std::size_t index) {
        return PlanStackEnable(layers, ground, index, enabled);
      },
      enabled ? "enable" : "disable");
}

// The profile "p" saved of the stack as it stands.
[[nodiscard]] Command SaveProfile() {
  return OnStack([](const StackGame& stack, const std::optional<GameFileLock>& lock) -> Status {
    Result<StackView> view = ReadStackForWriting(stack, *lock);
    if (!view) return view.error();
    return WriteProfiles(stack, *view, {ProfileOf("p", LayersOf(*view))});
  });
}

[[nodiscard]] Command UseProfile() {
  return StackStep(
      [](const StackView& view) {
        return PlanProfileUse(LayersOf(view), view.ground, view.record->profiles.front(), "record");
      },
      "profile");
}

// The record and game file `commands` leave on the demo game, one after another.
struct Left {
  std::string record;
  Bytes game;
};
[[nodiscard]] Left After(const std::vector<Command>& commands) {
  test::CrashFileSystem files;
  files.add(CataloguePath(kFolder), BuildDemoGame().catalogue.serialize());
  files.add(kGame, BuildDemoGame().gameFile);
  for (const Command& command : commands) {
    if (Status done = command(files); !done) throw std::runtime_error(done.error().describe());
  }
  const std::optional<Bytes> record = files.bytes(StackRecordPath(kGame));
  if (!record) throw std::runtime_error("no record made");
  return {std::string(record->begin(), record->end()), *files.bytes(kGame)};
}

// The record as the first release wrote it: no ids, nothing disabled, no own edits kept, no profiles.
[[nodiscard]] std::string FirstVersion(const std::string& text) {
  nlohmann::ordered_json document = nlohmann::ordered_json::parse(text);
  document["version"] = 1;
  for (const char* member : {"nextLayer", "ownEdits", "profiles"}) document.erase(member);
  for (nlohmann::ordered_json& layer : document["layers"]) {
    layer.erase("id");
    layer.erase("enabled");
  }
  document.erase("seal");
  document["seal"] = Sha256Hex(document.dump());
  return document.dump(2);
}

// The rows of the steps that rearrange the stack, on two layers of one craft.
[[nodiscard]] std::vector<CrashRow> RearrangeRows() {
  const Left two = After({ApplyOverlapping()});
  const Left topOff = After({ApplyOverlapping(), Switch("c", false)});
  const Left profiled = After({ApplyOverlapping(), Switch("c", false), SaveProfile(), Switch("c", true)});
  const Bytes byOne = WithValues({{0, Changed(0, 1)}});
  const Command moveBottomUp = OnLayer(
      "a",
      [](std::span<const Layer> layers, const Ground& ground, std::size_t index) {
        return index + 1 == layers.size() ? StackPlan{{layers.begin(), layers.end()}, {}, {}, {}}
                                          : PlanStackMove(layers, ground, index, layers.size() - 1);
      },
      "move");
  const Command replaceTop = OnLayer(
      "c",
      [](std::span<const Layer> layers, const Ground& ground, std::size_t index) {
        return *PlanStackReplace(layers, ground, index, ModOver(0, 5, 1, "c2"), false, "2026-12-26T00:00:00Z");
      },
      "replace");
  return {
      {"StackMoveOfTheBottomToTheTop", two.game, true, moveBottomUp, byOne, two.record, 2},
      {"StackDisableOfTheTop", two.game, true, Switch("c", false), byOne, two.record, 2},
      {"StackEnableOfTheTop", topOff.game, true, Switch("c", true), two.game, topOff.record, 2},
      {"StackReplaceOfTheTop", two.game, true, replaceTop, WithValues({{0, Changed(0, 5)}}), two.record, 2},
      {"StackProfileUse", profiled.game, true, UseProfile(), byOne, profiled.record, 2},
      {"StackFirstVersionRecordUpgradedByARemove", WithValues({{0, Changed(0, 1)}, {1, Changed(1, 2)}}), true,
       RemoveBottom(), WithValues({{1, Changed(1, 2)}}), FirstVersion(RecordOfTwoLayers()), 1},
  };
}

std::vector<CrashRow> CrashRows() {
  const Bytes original = BuildDemoGame().gameFile;
  const Bytes earlier = WithValues({{1, Changed(1, 3)}});
  const Bytes bothChanged = WithValues({{0, Changed(0, 1)}, {1, Changed(1, 2)}});
  // Cut inside the second chunk of the copy, and grown by a command's output.
  Bytes cutShort = bothChanged;
  cutShort.resize(kChunkSize + 4096);
  Bytes grown = bothChanged;
  grown.insert(grown.end(), 5000, 'x');
  return {
      {"FirstWrite", original, false, SetCraft(0, Changed(0, 1)), WithValues({{0, Changed(0, 1)}})},
      {"LaterWrite", earlier, true, SetCraft(0, Changed(0, 1)), WithValues({{0, Changed(0, 1)}, {1, Changed(1, 3)}})},
      {"Restore", bothChanged, true, Restore, original},
      {"RestoreCutShort", cutShort, true, Restore, original},
      {"RestoreGrown", grown, true, Restore, original},
      // revert 0: craft 0 as the backup holds it, craft 1 left as it is.
      {"Revert", bothChanged, true,
       [](test::CrashFileSystem& files) -> Status {
         GameFile game = Open(files);
         Status done = WriteAll(game, {WriteOf(game, 0, Craft(0).raw)});
         Status closed = game.close();
         return done ? closed : done;
       },
       WithValues({{1, Changed(1, 2)}})},
      {"TwoCraftApply", original, false,
       [](test::CrashFileSystem& files) -> Status {
         GameFile game = Open(files);
         Status done = WriteAll(game, {WriteOf(game, 0, Changed(0, 1)), WriteOf(game, 1, Changed(1, 2))});
         Status closed = game.close();
         return done ? closed : done;
       },
       bothChanged},
      {"StackApplyOfTwoFiles", original, false, ApplyTwo(), bothChanged, std::nullopt, 2},
      {"StackApplyOfTwoFilesOverABackup", original, true, ApplyTwo(), bothChanged, std::nullopt, 2},
      {"StackRemoveOfTheBottomLayer", bothChanged, true, RemoveBottom(), WithValues({{1, Changed(1, 2)}}),
       RecordOfTwoLayers(), 1},
      {"StackRestore", bothChanged, true, RestoreStack(), original, RecordOfTwoLayers(), 0},
      {"StackReapplyAfterAnUpdate", Updated(original), true, Reapply(), Updated(bothChanged), RecordOfTwoLayers(), 2,
       Updated(original)},
  };
}

std::vector<CrashRow> AllCrashRows() {
  std::vector<CrashRow> rows = CrashRows();
  for (CrashRow& row : RearrangeRows()) rows.push_back(std::move(row));
  return rows;
}

// A restore that sets the size: each byte is the one before or after at its
// offset, and the size one of the two or between them.
[[nodiscard]] ::testing::AssertionResult BytesBeforeOrAfter(const Bytes& now, const Bytes& before, const Bytes& after) {
  const std::size_t low = std::min(before.size(), after.size());
  const std::size_t high = std::max(before.size(), after.size());
  if (now.size() < low || now.size() > high) return ::testing::AssertionFailure() << "the size is " << now.size();
  for (std::size_t at = 0; at < now.size(); ++at)
    if (!(at < before.size() && now[at] == before[at]) && !(at < after.size() && now[at] == after[at]))
      return ::testing::AssertionFailure() << "byte " << at << " is neither the one before nor after";
  return ::testing::AssertionSuccess();
}

// Every field of every craft holds its value before or after, whole; every
// other byte is as it was.
[[nodiscard]] ::testing::AssertionResult FieldsWhole(const Bytes& now, const Bytes& before, const Bytes& after) {
  if (before.size() != after.size()) return BytesBeforeOrAfter(now, before, after);
  if (now.size() != before.size()) return ::testing::AssertionFailure() << "the size changed to " << now.size();
  Bytes outside = now;
  for (const DemoCraft& craft : BuildDemoGame().crafts) {
    const auto block = [&](const Bytes& bytes) {
      return DecodeBlock(ByteView(bytes).subspan(static_cast<std::size_t>(craft.offset), kBlockSize));
    };
    const CraftAttributes is = block(now);
    for (const FieldInfo& info : kFields) {
      const int value = is.get(info.field);
      if (value != block(before).get(info.field) && value != block(after).get(info.field))
        return ::testing::AssertionFailure() << "craft " << craft.position << " " << info.name << " holds " << value;
    }
    EncodeFields(block(before), std::span(outside).subspan(static_cast<std::size_t>(craft.offset), kBlockSize));
  }
  return test::SameBytes(outside, before);
}

[[nodiscard]] bool NoTemporary(const test::CrashFileSystem& files) {
  const auto names = files.names();
  return std::none_of(names.begin(), names.end(), [](const fs::path& name) { return IsBackupTemporary(kGame, name); });
}

class CrashPoints : public ::testing::TestWithParam<std::tuple<CrashRow, bool>> {
 protected:
  [[nodiscard]] static test::CrashFileSystem Prepared(const CrashRow& row) {
    test::CrashFileSystem files;
    files.add(CataloguePath(kFolder), BuildDemoGame().catalogue.serialize());
    files.add(kGame, row.gameBefore);
    if (row.backupBefore) files.add(BackupPath(kGame), BuildDemoGame().gameFile);
    if (row.recordBefore) files.add(StackRecordPath(kGame), Bytes(row.recordBefore->begin(), row.recordBefore->end()));
    return files;
  }
};

// The record at its name reads whole; `layers`: finished, with that many,
// and the same as `expected` (a run that was not stopped) where given.
[[nodiscard]] ::testing::AssertionResult RecordWhole(test::CrashFileSystem& files, std::optional<std::size_t> layers,
                                                     const std::optional<StackRecord>& expected = std::nullopt) {
  Result<std::optional<StackRecord>> record = ReadStackRecord(files, kGame, BuildDemoGame().catalogue);
  if (!record) return ::testing::AssertionFailure() << record.error().describe();
  if (!layers) return ::testing::AssertionSuccess();
  if (!*record) return ::testing::AssertionFailure() << "no record";
  if ((*record)->pending) return ::testing::AssertionFailure() << "the step is still pending";
  if ((*record)->layers.size() != *layers)
    return ::testing::AssertionFailure() << (*record)->layers.size() << " layers";
  if (expected && !(**record == *expected))
    return ::testing::AssertionFailure() << "the layers differ from an unstopped run's";
  return ::testing::AssertionSuccess();
}

// The original stands at the backup's name or, once a new original took
// that name, at the dated name.
[[nodiscard]] bool OriginalKept(const test::CrashFileSystem& files, const Bytes& original) {
  for (const fs::path& name : {BackupPath(kGame), DatedBackupPath(kGame, kStamp)}) {
    const std::optional<Bytes> bytes = files.bytes(name);
    if (bytes && *bytes == original) return true;
  }
  return false;
}

TEST_P(CrashPoints, EveryStopLeavesWholeFieldsAndATrueBackupAndTheCommandCanFinish) {
  const auto& [row, powerCut] = GetParam();
  const Bytes& original = BuildDemoGame().gameFile;
  std::uint64_t operations = 0;
  std::optional<StackRecord> finished;
  {
    test::CrashFileSystem files = Prepared(row);
    const Status done = row.command(files);
    ASSERT_TRUE(done.ok()) << done.error().describe();
    operations = files.operations();
    ASSERT_TRUE(test::SameBytes(*files.bytes(kGame), row.gameAfter));
    ASSERT_TRUE(RecordWhole(files, row.layersAfter));
    ASSERT_EQ(files.bytes(StackRecordPath(kGame)).has_value(), row.layersAfter.has_value());
    if (row.layersAfter) finished = **ReadStackRecord(files, kGame, BuildDemoGame().catalogue);
  }
  ASSERT_GT(operations, 0U);
  for (std::uint64_t at = 0; at < operations; ++at) {
    SCOPED_TRACE("stopped at operation " + std::to_string(at) + " of " + std::to_string(operations));
    test::CrashFileSystem files = Prepared(row);
    files.crashAt(at);
    EXPECT_THROW((void)row.command(files), test::Crashed);
    files.restart(powerCut);
    ASSERT_TRUE(files.bytes(kGame).has_value());
    EXPECT_TRUE(FieldsWhole(*files.bytes(kGame), row.gameBefore, row.gameAfter));
    if (const auto backup = files.bytes(BackupPath(kGame))) {
      EXPECT_TRUE(*backup == original || (row.newBackup && *backup == *row.newBackup)) << "the backup after the stop";
    }
    if (row.newBackup) {
      EXPECT_TRUE(OriginalKept(files, original)) << "the original is at neither the backup's nor a dated name";
    }
    EXPECT_TRUE(RecordWhole(files, std::nullopt)) << "the record after the stop";

    const Status again = row.command(files);
    ASSERT_TRUE(again.ok()) << again.error().describe();
    EXPECT_TRUE(test::SameBytes(*files.bytes(kGame), row.gameAfter));
    const auto backup = files.bytes(BackupPath(kGame));
    ASSERT_TRUE(backup.has_value()) << "no backup after the command finished";
    EXPECT_TRUE(test::SameBytes(*backup, row.newBackup.value_or(original))) << "the backup is not the original";
    EXPECT_TRUE(OriginalKept(files, original)) << "the old original is lost";
    EXPECT_TRUE(NoTemporary(files));
    EXPECT_TRUE(RecordWhole(files, row.layersAfter, finished)) << "the record after the command finished";
    EXPECT_FALSE(files.bytes(StackRecordTemporary(kGame)).has_value()) << "the record's temporary is left";
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, CrashPoints,
                         ::testing::Combine(::testing::ValuesIn(AllCrashRows()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<CrashRow, bool>>& row) {
                           return std::get<0>(row.param).what + (std::get<1>(row.param) ? "PowerCut" : "Crash");
                         });

}  // namespace
}  // namespace vellmora::mods
