// The window's command line `[FOLDER] [MODFILE]`: a desktop's "Open with" and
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
  bool accepted;
  std::optional<std::string> folder;
  std::optional<std::string> modFile;
};

std::vector<ArgumentsRow> ArgumentsRows() {
  return {
      {"NoneLooksForTheGame", {}, true, std::nullopt, std::nullopt},
      {"AFolderAloneIsTheGameFolder", {"game"}, true, "game", std::nullopt},
      {"AModFileAloneIsOpenedOverTheGameFoundAsUsual", {"mod.json"}, true, std::nullopt, "mod.json"},
      // Reading it then says what is wrong with it; it is never taken for a folder.
      {"AMissingNameAloneIsAModFile", {"gone"}, true, std::nullopt, "gone"},
      {"AFolderThenAModFile", {"game", "mod.json"}, true, "game", "mod.json"},
      {"MoreThanTwoAreRefused", {"game", "mod.json", "mod.json"}, false, std::nullopt, std::nullopt},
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

  ASSERT_EQ(request.has_value(), row.accepted);
  if (!request) return;
  EXPECT_EQ(request->folder.workingDirectory, dir / "working");
  EXPECT_EQ(request->folder.given, row.folder ? std::optional<fs::path>(dir / *row.folder) : std::nullopt);
  EXPECT_EQ(request->modFile, row.modFile ? std::optional<fs::path>(dir / *row.modFile) : std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Rows, StartArguments, ::testing::ValuesIn(ArgumentsRows()), test::CaseName{});

}  // namespace
}  // namespace vellmora
