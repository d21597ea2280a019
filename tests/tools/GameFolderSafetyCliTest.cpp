// Runs the built vellmora-craft over a demo game folder whose files another
// program has changed, or is changing, between two commands: a step pending
// while its writer still holds the lock, dated backups of one second, a game
// file cut, grown or overwritten before a restore, a record with text
// appended to it.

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

}  // namespace
}  // namespace vellmora
