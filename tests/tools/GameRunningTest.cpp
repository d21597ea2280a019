// The game started from its own file while an editor holds that file, as a
// player does between edits: the start must succeed, a write while the game
// runs must change nothing and say to close the game, and once the game has
// ended the same write must go through. The demo game file is a real Windows
// program for this; the test starts it and ends it itself.

#include <gtest/gtest.h>
#include <windows.h>

#include "craft/GameFile.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ChildProcess.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;

// The game, started as Windows starts any program, until the test ends it.
class RunningGame {
 public:
  explicit RunningGame(const fs::path& program) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    std::wstring line = L"\"" + program.wstring() + L"\"";
    started_ = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              program.parent_path().c_str(), &startup, &process_) != 0;
    if (!started_) startError_ = GetLastError();
  }
  RunningGame(const RunningGame&) = delete;
  RunningGame& operator=(const RunningGame&) = delete;
  ~RunningGame() { end(); }

  [[nodiscard]] bool started() const { return started_; }
  [[nodiscard]] DWORD startError() const { return startError_; }
  // Whether it still runs (it never ends by itself).
  [[nodiscard]] bool running() const { return started_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  void end() {
    if (!started_) return;
    TerminateProcess(process_.hProcess, 0);
    WaitForSingleObject(process_.hProcess, INFINITE);
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
    started_ = false;
  }

 private:
  PROCESS_INFORMATION process_{};
  bool started_ = false;
  DWORD startError_ = 0;
};

class GameRunningTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteDemoGame(OsFileSystem(), dir_.path()).ok()); }
  [[nodiscard]] fs::path game() const { return GameFilePath(dir_.path()); }
  [[nodiscard]] Bytes gameBytes() const { return test::ReadFileBytes(game()); }

  // Raises the first demo craft's Laser1 by one and writes it.
  static Result<WriteReport> writeFirstCraft(GameFile& file) {
    const DemoCraft& craft = BuildDemoGame().crafts.front();
    const std::string& key = BuildDemoGame().catalogue.key(craft.position);
    auto held = file.read(craft.offset);
    EXPECT_TRUE(held.ok());
    held->display.set(Field::Laser1, static_cast<std::uint8_t>(held->display.get(Field::Laser1) + 1));
    return file.write(craft.offset, key, *held);
  }

  test::TempDir dir_;
};

TEST_F(GameRunningTest, TheGameStartsWhileTheEditorIsOpenAndAWriteWaitsUntilItHasEnded) {
  auto opened = GameFile::open(OsFileSystem(), game());
  ASSERT_TRUE(opened.ok()) << opened.error().describe();
  GameFile file = std::move(opened).value();
  file.setCatalogue(BuildDemoGame().catalogue);
  ASSERT_TRUE(file.writable());

  RunningGame running(game());
  ASSERT_TRUE(running.started()) << "the game could not start while the editor held its file, error "
                                 << running.startError();
  ASSERT_TRUE(running.running());
  const Bytes before = gameBytes();
  auto refused = writeFirstCraft(file);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, ErrorKind::InUse) << refused.error().describe();
  EXPECT_NE(refused.error().reason.find("close the game"), std::string::npos) << refused.error().reason;
  EXPECT_EQ(gameBytes(), before);
  EXPECT_FALSE(fs::exists(BackupPath(game()))) << "nothing is written while the game runs, not even the backup";
  EXPECT_TRUE(running.running());

  running.end();
  auto written = writeFirstCraft(file);
  ASSERT_TRUE(written.ok()) << written.error().describe();
  EXPECT_NE(gameBytes(), before);
  EXPECT_EQ(test::ReadFileBytes(BackupPath(game())), before);

  // And the game starts again from the changed file.
  RunningGame again(game());
  EXPECT_TRUE(again.started()) << again.startError();
}

TEST_F(GameRunningTest, TheToolWritesNothingWhileTheGameRunsAndWritesOnceItHasEnded) {
  const DemoCraft& craft = BuildDemoGame().crafts.front();
  const std::vector<std::string> set = {fs::absolute(VELLMORA_CRAFT_BIN).string(),
                                        "--dir",
                                        dir_.path().string(),
                                        "set",
                                        std::to_string(craft.position),
                                        "Laser1=" + std::to_string(craft.raw.get(Field::Laser1) % 6 + 1)};
  const Bytes before = gameBytes();
  {
    RunningGame running(game());
    ASSERT_TRUE(running.started()) << running.startError();
    const test::ProcessOutcome refused = test::RunProcess(set);
    ASSERT_TRUE(refused.started);
    EXPECT_EQ(refused.exitCode, 1) << refused.err;
    EXPECT_NE(refused.err.find("close the game"), std::string::npos) << refused.err;
    EXPECT_EQ(gameBytes(), before);
  }
  const test::ProcessOutcome written = test::RunProcess(set);
  EXPECT_EQ(written.exitCode, 0) << written.err;
  EXPECT_NE(gameBytes(), before);
}

}  // namespace
}  // namespace vellmora
