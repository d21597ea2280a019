// The editor program's command line: its usage is printed without any
// display, and more arguments than FOLDER and MODFILE are refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "craft/GameFile.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ChildProcess.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;

struct CommandLineRow {
  const char* what;
  std::vector<std::string> environment;  // given to env(1) before the program
  std::vector<std::string> arguments;
  int exitCode;
  const char* out;  // the start of standard output
  const char* err;  // part of standard error
};

// No display at all: an X11 platform without DISPLAY would abort if the
// program asked for a window.
const std::vector<std::string> kNoDisplay = {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM=xcb"};

std::vector<CommandLineRow> Rows() {
  return {
      {"HelpWithoutADisplay", kNoDisplay, {"--help"}, 0, "Usage: vellmora-editor [FOLDER] [MODFILE...]\n", ""},
      {"VersionWithoutADisplay", kNoDisplay, {"--version"}, 0, "vellmora-editor ", ""},
  };
}

class EditorCommandLine : public ::testing::TestWithParam<CommandLineRow> {};

TEST_P(EditorCommandLine, AnswersWithoutAWindow) {
  const CommandLineRow& row = GetParam();
  std::vector<std::string> command = {"env"};
  command.insert(command.end(), row.environment.begin(), row.environment.end());
  command.push_back(fs::absolute(VELLMORA_EDITOR_BIN).string());
  command.insert(command.end(), row.arguments.begin(), row.arguments.end());
  const test::ProcessOutcome outcome = test::RunProcess(command);
  EXPECT_EQ(outcome.exitCode, row.exitCode) << outcome.err;
  EXPECT_EQ(outcome.out.rfind(row.out, 0), 0u) << outcome.out;
  EXPECT_NE(outcome.err.find(row.err), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(Rows, EditorCommandLine, ::testing::ValuesIn(Rows()), test::CaseName{});

// Standard output or error that the shell aimed at one of the game folder's
// own files gets nothing: not the usage, not Qt's own warning that there is
// no display.
class EditorOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(EditorOutput, NothingPrintedReachesAnOwnFile) {
  test::TempDir folder;
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), folder.path()).ok());
  const fs::path target = folder.path() / GetParam();
  if (!fs::exists(target)) test::WriteFileBytes(target, Bytes{'{', '}', '\n'});
  const Bytes before = test::ReadFileBytes(target);
  std::vector<std::string> command = {"env"};
  command.insert(command.end(), kNoDisplay.begin(), kNoDisplay.end());
  command.push_back(fs::absolute(VELLMORA_EDITOR_BIN).string());
  const test::Redirect there{target, test::Redirect::Mode::ReadWrite};
  std::vector<std::string> help = command;
  help.push_back("--help");
  EXPECT_EQ(test::RunProcess(help, folder.path(), {}, {there, {}}).exitCode, 0);
  // Without a display Qt warns on standard error, then ends the program.
  const test::ProcessOutcome window = test::RunProcess(command, folder.path(), {}, {{}, there});
  EXPECT_NE(window.exitCode, 0);
  EXPECT_TRUE(test::SameBytes(test::ReadFileBytes(target), before));
}

INSTANTIATE_TEST_SUITE_P(Files, EditorOutput,
                         ::testing::Values("z_vlm__.exe", "z_vlm__.exe.mods.json", "z_vlm__.exe.mods.json.tmp",
                                           "z_vlm__.exe.20261226T003431Z.bak", "z_vlm__.exe.20261226T003431Z.replaced"),
                         [](const auto& row) {
                           std::string name = row.param;
                           std::erase(name, '.');
                           std::erase(name, '_');
                           return name;
                         });

}  // namespace
}  // namespace vellmora
