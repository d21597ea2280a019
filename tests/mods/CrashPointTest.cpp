// The crash-point table: each command that changes the game file, stopped at
// every file operation it makes (counted, one row per operation), by a crash
// and by a power cut that keeps only what a sync made durable. After each
// stop every field holds its value before or after, the backup is absent or
// the original, and running the same command again finishes the change with
// a true backup and no temporary left.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "craft/GameFile.h"
#include "mods/CraftWrites.h"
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
};

void PrintTo(const CrashRow& row, std::ostream* out) { *out << row.what; }

// `set` of one craft: its Roll, Laser1 and Power in one write.
[[nodiscard]] Command SetCraft(std::size_t index, CraftAttributes target) {
  return [=](test::CrashFileSystem& files) -> Status {
    GameFile game = Open(files);
    HeldCraft held = *game.read(Craft(index).offset);
    held.display = ToDisplayUnits(target);
    Result<WriteReport> written = game.write(Craft(index).offset, BuildDemoGame().catalogue.key(Craft(index).position), held);
    Status closed = game.close();
    if (!written) return written.error();
    return closed;
  };
}

[[nodiscard]] Status Restore(test::CrashFileSystem& files) {
  GameFile game = Open(files);
  Status restored = game.restoreFromBackup(BuildDemoGame().catalogue);
  Status closed = game.close();
  return restored ? closed : restored;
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
  };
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
    return files;
  }
};

TEST_P(CrashPoints, EveryStopLeavesWholeFieldsAndATrueBackupAndTheCommandCanFinish) {
  const auto& [row, powerCut] = GetParam();
  const Bytes& original = BuildDemoGame().gameFile;
  std::uint64_t operations = 0;
  {
    test::CrashFileSystem files = Prepared(row);
    const Status done = row.command(files);
    ASSERT_TRUE(done.ok()) << done.error().describe();
    operations = files.operations();
    ASSERT_TRUE(test::SameBytes(*files.bytes(kGame), row.gameAfter));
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
      EXPECT_TRUE(test::SameBytes(*backup, original)) << "the backup after the stop";
    }

    const Status again = row.command(files);
    ASSERT_TRUE(again.ok()) << again.error().describe();
    EXPECT_TRUE(test::SameBytes(*files.bytes(kGame), row.gameAfter));
    const auto backup = files.bytes(BackupPath(kGame));
    ASSERT_TRUE(backup.has_value()) << "no backup after the command finished";
    EXPECT_TRUE(test::SameBytes(*backup, original)) << "the backup is not the original";
    EXPECT_TRUE(NoTemporary(files));
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, CrashPoints, ::testing::Combine(::testing::ValuesIn(CrashRows()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<CrashRow, bool>>& row) {
                           return std::get<0>(row.param).what + (std::get<1>(row.param) ? "PowerCut" : "Crash");
                         });

}  // namespace
}  // namespace vellmora::mods
