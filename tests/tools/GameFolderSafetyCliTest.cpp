// Runs the built vellmora-craft over a demo game folder whose files another
// program has changed, or is changing, between two commands: a step pending
// while its writer still holds the lock, dated backups of one second, a game
// file cut, grown or overwritten before a restore, a record with text
// appended to it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "craft/GameFile.h"
#include "craft/StackNames.h"
#include "mods/StackFiles.h"
#include "mods/StackRecord.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ChildProcess.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using Outcome = test::ProcessOutcome;

[[nodiscard]] const DemoCraft& DemoAt(std::size_t index) { return BuildDemoGame().crafts.at(index); }

class GameFolderSafety : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder_.path()).ok()); }

  [[nodiscard]] fs::path Game() const { return GameFilePath(folder_.path()); }
  [[nodiscard]] fs::path Record() const { return StackRecordPath(Game()); }

  Outcome Run(const std::vector<std::string>& args) {
    std::vector<std::string> command{fs::absolute(VELLMORA_CRAFT_BIN).string(), "--dir", folder_.path().string()};
    command.insert(command.end(), args.begin(), args.end());
    Outcome outcome = test::RunProcess(command);
    EXPECT_TRUE(outcome.started) << "OS error " << outcome.startError;
    return outcome;
  }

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

  test::TempDir folder_;
  test::TempDir scratch_;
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

}  // namespace
}  // namespace vellmora
