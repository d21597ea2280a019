// The craft library's own errors, made by real writes that another program
// interferes with, as the tool words them: in a shell's terms, never the
// window's.

#include "tools/cli/ToolMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "craft/GameFile.h"
#include "tests/support/TestFiles.h"
#include "tools/DemoGame.h"

namespace vellmora::cli {
namespace {

namespace fs = std::filesystem;

// Returns a reference into what BuildDemoGame() returns, so that must be an object that outlives
// the call.
const DemoCraft& Craft() { return BuildDemoGame().crafts.front(); }

// What another program does to the game file just before the field write.
struct Interference {
  // The act is run from the write's step hook; kind is the error the library must then report, and
  // toolSays a part of the advice the tool must give for it.
  std::string name;
  ErrorKind kind;
  std::function<void(const fs::path& game)> act;
  std::string toolSays;
};

void PrintTo(const Interference& c, std::ostream* out) { *out << c.name; }

// XOR with a value other than zero changes the byte whatever it held: 0x00 becomes 0x5A, and 0x5A
// becomes 0x00. An offset past the end throws.
void ChangeByte(const fs::path& game, std::size_t offset) {
  Bytes bytes = test::ReadFileBytes(game);
  bytes.at(offset) ^= 0x5A;
  test::WriteFileBytes(game, bytes);
}

std::vector<Interference> Interferences() {
  // The lambdas below copy this offset, because they run long after this function has returned.
  const auto at = static_cast<std::size_t>(Craft().offset);
  std::vector<Interference> cases{
      {"KeyChanged", ErrorKind::KeyMoved, [at](const fs::path& game) { ChangeByte(game, at); },
       "nothing written: run the command again to work on what the file holds now"},
      {"FieldChanged", ErrorKind::FieldChanged,
       [at](const fs::path& game) { ChangeByte(game, at + FieldInfoOf(Field::Laser1).offset); },
       "nothing written: run the command again to work on what the file holds now"},
      {"CutShort", ErrorKind::FileCutShort, [at](const fs::path& game) { fs::resize_file(game, at + 2); },
       "nothing written: run the command again to work on what the file holds now"},
  };
#ifndef _WIN32
  // Windows renames no file that is open.
  cases.push_back({"Replaced", ErrorKind::FileReplaced,
                   [](const fs::path& game) {
                     // The copy has the same bytes as the file moved away, so comparing contents
                     // cannot reveal the swap; only the identity of the file behind the name
                     // differs. The handle already open stays with the renamed file.
                     fs::path moved = game;
                     moved += ".moved";
                     fs::rename(game, moved);
                     fs::copy_file(moved, game);
                   },
                   "since vellmora-craft opened it; nothing written: run the command again to work on the file now "
                   "at its name"});
#endif
  return cases;
}

class ToolWords : public ::testing::TestWithParam<Interference> {
 protected:
  void SetUp() override { ASSERT_TRUE(WriteDemoGame(OsFileSystem(), dir_.path()).ok()); }
  [[nodiscard]] fs::path game() const { return GameFilePath(dir_.path()); }

  [[nodiscard]] GameFile Open() {
    Result<GameFile> file = GameFile::open(OsFileSystem(), game());
    EXPECT_TRUE(file.ok());
    file->setCatalogue(BuildDemoGame().catalogue);
    return std::move(file).value();
  }

  test::TempDir dir_;
};

// Nothing of the window's advice is left, and the tool's is there.
void ExpectToolWords(const Error& library, const std::string& toolSays) {
  // Rewording may touch only the reason: kind and file must come through unchanged. The loop
  // rejects phrases that make sense only in the window.
  const Error worded = InToolWords(library);
  EXPECT_EQ(worded.kind, library.kind);
  EXPECT_EQ(worded.file, library.file);
  for (const char* window : {"pick the craft", "the editor opened", "start the editor", "another editor"})
    EXPECT_EQ(worded.reason.find(window), std::string::npos) << worded.reason;
  EXPECT_NE(worded.reason.find(toolSays), std::string::npos) << worded.reason;
}

TEST_P(ToolWords, AdviseWhatAShellUserCanDo) {
  const Interference& c = GetParam();
  GameFile file = Open();
  const std::string key = BuildDemoGame().catalogue.key(Craft().position);
  // The hook is set before the read but acts only at BeforeFieldWrite, so the read sees an
  // untouched file and the change falls in the middle of the write.
  file.setStepHook([&](WriteStep step) {
    if (step == WriteStep::BeforeFieldWrite) c.act(game());
  });
  Result<HeldCraft> held = file.read(Craft().offset);
  ASSERT_TRUE(held.ok());
  // The result always differs from the old value, so there is something to write: 3 becomes 4, and
  // 6 wraps to 0.
  held->display.set(Field::Laser1, (held->display.get(Field::Laser1) + 1) % 7);
  const Result<WriteReport> written = file.write(Craft().offset, key, *held);
  ASSERT_FALSE(written.ok());
  // Checked before the wording, since the advice is only meaningful for the error this case is
  // meant to cause.
  ASSERT_EQ(written.error().kind, c.kind) << written.error().describe();
  ExpectToolWords(written.error(), c.toolSays);
}

INSTANTIATE_TEST_SUITE_P(Writes, ToolWords, ::testing::ValuesIn(Interferences()),
                         [](const ::testing::TestParamInfo<Interference>& test) { return test.param.name; });

// The write lock is the same for the window and every vellmora-craft: the
// tool cannot say which one holds it.
TEST_F(ToolWords, NameAWriterThatMayBeAnotherRunOfTheTool) {
  // This test has no parameter although its fixture takes one, so it must not call GetParam(). The
  // first lock stays in scope while the second GameFile tries for its own.
  GameFile holder = Open();
  Result<GameFileLock> held = holder.tryLockForWriting();
  ASSERT_TRUE(held.ok());
  GameFile waiting = Open();
  const Result<GameFileLock> refused = waiting.tryLockForWriting();
  ASSERT_FALSE(refused.ok());
  ASSERT_EQ(refused.error().kind, ErrorKind::Busy);
  ExpectToolWords(refused.error(), "another program (the editor, or another vellmora-craft) is writing to this file");
}

}  // namespace
}  // namespace vellmora::cli
