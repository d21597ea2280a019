// Runs the built vellmora-craft over a demo game folder whose files another
// program has changed, or is changing, between two commands: a step pending
// while its writer still holds the lock, dated backups of one second, a game
// file cut, grown or overwritten before a restore, a record with text
// appended to it.

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "craft/StackNames.h"
#include "mods/StackFiles.h"
#include "mods/StackRecord.h"
#include "tests/tools/CliFixture.h"

namespace vellmora {
namespace {

class GameFolderSafety : public CliTest {
 protected:
  [[nodiscard]] fs::path Game() const { return gameFile(); }
  [[nodiscard]] fs::path Record() const { return StackRecordPath(Game()); }

  // A mod file setting craft 0's Pitch to `pitch`, applied as a layer.
  void ApplyPitch(int pitch) {
    const int position = DemoAt(0).position;
    const std::string text = R"({"format": "vellmora-craft-mod", "version": 1, "craft": [{"position": )" +
                             std::to_string(position) + R"(, "key": ")" + BuildDemoGame().catalogue.key(position) +
                             R"(", "fields": {"Pitch": {"raw": )" + std::to_string(pitch) + "}}}]}";
    const fs::path mod = scratch_.path() / ("pitch" + std::to_string(pitch) + ".json");
    test::WriteFileBytes(mod, Bytes(text.begin(), text.end()));
    const Outcome applied = Run({"apply", mod.string()});
    ASSERT_EQ(applied.exitCode, 0) << applied.err;
  }

  [[nodiscard]] mods::StackRecord ReadRecord() const {
    Result<std::optional<mods::StackRecord>> record =
        mods::ReadStackRecord(OsFileSystem(), Game(), BuildDemoGame().catalogue);
    if (!record || !*record) throw std::runtime_error("no record");
    return **record;
  }
};

// A step recorded as pending: interrupted when no writer holds the lock,
// under way while one does (this test, as the other program, holds it).
TEST_F(GameFolderSafety, ModsTellsAWriteUnderWayFromAnInterruptedOne) {
  ApplyPitch(9);
  mods::StackRecord record = ReadRecord();
  record.pending = mods::PendingStep{"apply", record.layers, {}};
  ASSERT_TRUE(mods::WriteStackText(OsFileSystem(), Game(), mods::FormatStackRecord(record, "test")).ok());
  const Bytes pending = test::ReadFileBytes(Record());

  const Outcome interrupted = Run({"mods"});
  EXPECT_EQ(interrupted.exitCode, 0) << interrupted.err;
  EXPECT_NE(interrupted.err.find("an interrupted apply was found"), std::string::npos) << interrupted.err;

  Result<std::unique_ptr<RandomAccessFile>> writer = OsFileSystem().open(Game(), OpenMode::Read);
  ASSERT_TRUE(writer.ok());
  ASSERT_TRUE(*(*writer)->tryLock());
  const Outcome running = Run({"mods"});
  EXPECT_EQ(running.exitCode, 0) << running.err;
  EXPECT_NE(running.err.find("another program is writing to"), std::string::npos) << running.err;
  EXPECT_EQ(running.err.find("interrupted"), std::string::npos) << running.err;
  (*writer)->unlock();
  (void)(*writer)->close();
  EXPECT_EQ(test::ReadFileBytes(Record()), pending);
}

// The UTC time `seconds` from now as dated backups are named.
[[nodiscard]] std::string StampIn(int seconds) {
  const std::time_t at = std::time(nullptr) + seconds;
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &at);
#else
  gmtime_r(&at, &utc);
#endif
  char text[32] = {};
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

// The game file as an update of `version` leaves it: one byte outside the
// craft fields changed, the mods' values gone.
[[nodiscard]] Bytes Update(const fs::path& game, Bytes version, std::size_t at) {
  version.at(at) ^= 0x01U;
  test::WriteFileBytes(game, version);
  return version;
}

// The dated backups that `except` does not hold, by their bytes.
[[nodiscard]] std::map<fs::path, Bytes> DatedBackups(const fs::path& game, const std::set<fs::path>& except) {
  std::map<fs::path, Bytes> found;
  for (const auto& entry : fs::directory_iterator(game.parent_path())) {
    if (StackNameOf(game, entry.path()) == StackName::DatedBackup && !except.contains(entry.path()))
      found[entry.path().filename()] = test::ReadFileBytes(entry.path());
  }
  return found;
}

// Every second's first name already taken (by files of the player's): each
// run takes the next free one, and the second within that second as well.
TEST_F(GameFolderSafety, ReapplyRunsWithinOneSecondKeepEveryOriginal) {
  ApplyPitch(9);
  std::set<fs::path> taken;
  for (int second = -1; second < 30; ++second) {
    taken.insert(DatedBackupPath(Game(), StampIn(second)));
    test::WriteText(DatedBackupPath(Game(), StampIn(second)), "the player's own");
  }
  const Bytes firstUpdate = Update(Game(), BuildDemoGame().gameFile, 0);
  const Outcome first = Run({"reapply"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  (void)Update(Game(), firstUpdate, 1);
  const Outcome second = Run({"reapply"});
  ASSERT_EQ(second.exitCode, 0) << second.err;

  const std::map<fs::path, Bytes> kept = DatedBackups(Game(), taken);
  ASSERT_EQ(kept.size(), 2u);
  std::vector<Bytes> originals;
  for (const auto& [name, bytes] : kept) {
    EXPECT_TRUE(name.string().ends_with("-2.bak") || name.string().ends_with("-3.bak")) << name;
    EXPECT_NE(first.out.find(name.string()) == std::string::npos, second.out.find(name.string()) == std::string::npos)
        << name << "\n"
        << first.out << second.out;
    originals.push_back(bytes);
  }
  EXPECT_EQ(std::count(originals.begin(), originals.end(), BuildDemoGame().gameFile), 1);
  EXPECT_EQ(std::count(originals.begin(), originals.end(), firstUpdate), 1);
  for (const fs::path& name : taken) EXPECT_EQ(test::ReadText(name), "the player's own");
}

// A run stopped between giving the backup its dated name and taking the old
// name off left one file under both: the next run finishes the rename.
TEST_F(GameFolderSafety, AReapplyStoppedInsideTheRenameFinishes) {
  ApplyPitch(9);
  (void)Update(Game(), BuildDemoGame().gameFile, 0);
  const fs::path dated = DatedBackupPath(Game(), StampIn(-60));
  fs::create_hard_link(BackupPath(Game()), dated);
  const Outcome rerun = Run({"reapply"});
  ASSERT_EQ(rerun.exitCode, 0) << rerun.err;
  EXPECT_NE(rerun.out.find(dated.filename().string()), std::string::npos) << rerun.out;
  const std::map<fs::path, Bytes> kept = DatedBackups(Game(), {});
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept.begin()->first, dated.filename());
  EXPECT_TRUE(test::SameBytes(kept.begin()->second, BuildDemoGame().gameFile));
  EXPECT_NE(fs::equivalent(dated, BackupPath(Game())), true);
  EXPECT_EQ(Run({"mods"}).exitCode, 0);
}

// A record an earlier version let `mods >> z_vlm__.exe.mods.json` append to:
// told as such, with the way to cut it back, which restores it byte for byte.
TEST_F(GameFolderSafety, ARecordWithTextAppendedIsCutBackToTheRecord) {
  ApplyPitch(9);
  const std::string record = test::ReadText(Record());
  test::WriteText(Record(), record + "1. pitch9.json\nNo own edits.\n");
  const Outcome listed = Run({"mods"});
  EXPECT_EQ(listed.exitCode, 1);
  EXPECT_NE(listed.err.find("is a whole mod stack record followed by 29 bytes of other text"), std::string::npos)
      << listed.err;
  EXPECT_NE(listed.err.find("'vellmora-craft cut-record' cuts it back to the record"), std::string::npos) << listed.err;
  EXPECT_EQ(listed.err.find("Move the record"), std::string::npos) << listed.err;
  const Bytes game = test::ReadFileBytes(Game());

  const Outcome cut = Run({"cut-record"});
  ASSERT_EQ(cut.exitCode, 0) << cut.err;
  EXPECT_EQ(test::ReadText(Record()), record);
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(Game()), game));
  EXPECT_EQ(Run({"mods"}).exitCode, 0);

  // Anything else is no record to cut back: refused, left as it is.
  test::WriteText(Record(), record.substr(0, record.size() / 2));
  EXPECT_EQ(Run({"cut-record"}).exitCode, 1);
  EXPECT_EQ(test::ReadText(Record()), record.substr(0, record.size() / 2));
}

// What another program left in the game file before `restore`.
struct RestoreRow {
  std::string what;
  std::function<void(Bytes& game)> shape;
  bool restores;  // without --force
  bool withRecord;
};
using test::PrintTo;

[[nodiscard]] std::size_t AfterTheCraft() {
  return static_cast<std::size_t>(BuildDemoGame().crafts.back().offset) + kBlockSize + 16;
}

std::vector<RestoreRow> RestoreRows() {
  std::vector<RestoreRow> rows;
  for (const bool record : {false, true}) {
    const std::string stack = record ? "UnderAStack" : "WithoutARecord";
    rows.push_back({"GrownByOutput" + stack, [](Bytes& g) { g.insert(g.end(), 12, '\n'); }, true, record});
    rows.push_back({"CutAfterTheCraft" + stack, [](Bytes& g) { g.resize(AfterTheCraft()); }, true, record});
    rows.push_back({"CutBeforeTheCraft" + stack,
                    [](Bytes& g) { g.resize(static_cast<std::size_t>(BuildDemoGame().crafts.front().offset) / 2); },
                    true, record});
    rows.push_back({"OverwrittenByText" + stack,
                    [](Bytes& g) {
                      g.assign({'h', 'e', 'l', 'l', 'o', '\n'});
                    },
                    false, record});
  }
  return rows;
}

class RestoreOver : public GameFolderSafety, public ::testing::WithParamInterface<RestoreRow> {};

TEST_P(RestoreOver, PutsTheOriginalBackWhereTheBackupHoldsTheGameAndElseOnlyWithForce) {
  const RestoreRow& row = GetParam();
  if (row.withRecord) {
    ApplyPitch(9);
  } else {
    ASSERT_EQ(Run({"set", PositionOf(DemoAt(0)), "Pitch=9"}).exitCode, 0);
  }
  Bytes game = test::ReadFileBytes(Game());
  row.shape(game);
  test::WriteFileBytes(Game(), game);

  const Outcome restored = Run({"restore"});
  if (!row.restores) {
    EXPECT_EQ(restored.exitCode, 1);
    EXPECT_NE(restored.err.find("holds other bytes than its backup"), std::string::npos) << restored.err;
    EXPECT_NE(restored.err.find("holds no craft of the catalogue"), std::string::npos) << restored.err;
    EXPECT_NE(restored.err.find("'vellmora-craft restore --force' keeps the game file"), std::string::npos)
        << restored.err;
    EXPECT_EQ(restored.err.find("away"), std::string::npos) << restored.err;
    EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(Game()), game));
    const Outcome forced = Run({"restore", "--force"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(folder()))
      if (StackNameOf(Game(), entry.path()) == StackName::ReplacedGame) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(kept.front()), game));
    EXPECT_NE(forced.out.find(kept.front().filename().string()), std::string::npos) << forced.out;
  } else {
    EXPECT_EQ(restored.exitCode, 0) << restored.err;
  }
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(Game()), BuildDemoGame().gameFile));
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(BackupPath(Game())), BuildDemoGame().gameFile));
  if (row.withRecord) {
    EXPECT_TRUE(ReadRecord().layers.empty());
  }
  EXPECT_EQ(Run({"mods"}).exitCode, 0);
}

INSTANTIATE_TEST_SUITE_P(Tool, RestoreOver, ::testing::ValuesIn(RestoreRows()), test::CaseName());

}  // namespace
}  // namespace vellmora
