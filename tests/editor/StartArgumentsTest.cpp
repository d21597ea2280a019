// The window's command line `[FOLDER] [MODFILE...]`: a desktop's "Open with" and
// a drop on the program's icon pass a mod file alone, which must not be taken
// for the game folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor/ShipEditor.h"
#include "tests/support/TestFiles.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;
using test::PrintTo;

struct ArgumentsRow {
  std::string what;
  std::vector<std::string> arguments;  // names in the test's folder
  std::optional<std::string> folder;
  std::vector<std::string> modFiles;
};

std::vector<ArgumentsRow> ArgumentsRows() {
  return {
      {"NoneLooksForTheGame", {}, std::nullopt, {}},
      {"AFolderAloneIsTheGameFolder", {"game"}, "game", {}},
      {"AModFileAloneIsOpenedOverTheGameFoundAsUsual", {"mod.json"}, std::nullopt, {"mod.json"}},
      // Reading it then says what is wrong with it; it is never taken for a folder.
      {"AMissingNameAloneIsAModFile", {"gone"}, std::nullopt, {"gone"}},
      {"AFolderThenAModFile", {"game", "mod.json"}, "game", {"mod.json"}},
      // Several mod files, as a drop of several onto the program's icon gives them: one stack, in order.
      {"AFolderThenSeveralModFiles", {"game", "mod.json", "other.json"}, "game", {"mod.json", "other.json"}},
      {"SeveralModFilesAlone", {"other.json", "mod.json"}, std::nullopt, {"other.json", "mod.json"}},
  };
}

class StartArguments : public ::testing::TestWithParam<ArgumentsRow> {};

TEST_P(StartArguments, TellTheFolderFromTheModFile) {
  const ArgumentsRow& row = GetParam();
  test::TempDir dir;
  fs::create_directories(dir / "game");
  test::WriteText(dir / "mod.json", "{}\n");
  std::vector<fs::path> arguments;
  for (const std::string& name : row.arguments) arguments.push_back(dir / name);

  const auto request = ReadStartArguments(OsFileSystem(), arguments, dir / "working");

  EXPECT_EQ(request.folder.workingDirectory, dir / "working");
  EXPECT_EQ(request.folder.given, row.folder ? std::optional<fs::path>(dir / *row.folder) : std::nullopt);
  std::vector<fs::path> modFiles;
  for (const std::string& name : row.modFiles) modFiles.push_back(dir / name);
  EXPECT_EQ(request.modFiles, modFiles);
}

INSTANTIATE_TEST_SUITE_P(Rows, StartArguments, ::testing::ValuesIn(ArgumentsRows()), test::CaseName{});

}  // namespace
}  // namespace vellmora
