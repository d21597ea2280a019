// vellmora-craft --find and where as a script runs them, over a home folder
// made for the test: the search looks where a Linux player's stores keep games.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "craft/Catalogue.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ChildProcess.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;

test::ProcessOutcome RunWithHome(const fs::path& home, const std::vector<std::string>& args) {
  // env(1) sets HOME and WINEPREFIX for the child alone, so the search runs over the test's folder
  // and this process keeps its own environment.
  std::vector<std::string> command = {"env", "HOME=" + home.string(),
                                      "WINEPREFIX=", fs::absolute(VELLMORA_CRAFT_BIN).string()};
  command.insert(command.end(), args.begin(), args.end());
  test::ProcessOutcome outcome = test::RunProcess(command, home);
  EXPECT_TRUE(outcome.started);
  return outcome;
}

TEST(FindCli, FindUsesTheOneGameFoundAndNeverGuessesAmongTwo) {
  test::TempDir home;
  const fs::path inSteam = home / ".local/share/Steam/steamapps/common/Vellmora";
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), inSteam).ok());
  // The first demo craft serves as the probe: its position goes to the tool, and its catalogue
  // name must come back in what show prints.
  const std::string position = std::to_string(BuildDemoGame().crafts.front().position);
  const std::string name = BuildDemoGame().catalogue.entry(BuildDemoGame().crafts.front().position).name;

  const test::ProcessOutcome where = RunWithHome(home.path(), {"where"});
  EXPECT_EQ(where.exitCode, 0) << where.err;
  // where prints the folder on one line and, indented by two spaces, the place it was found
  // through.
  EXPECT_EQ(where.out,
            inSteam.string() + "\n  found in the Steam library " + (home / ".local/share/Steam").string() + "\n");

  const test::ProcessOutcome shown = RunWithHome(home.path(), {"--find", "show", position});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.out.find(name), std::string::npos) << shown.out;

  const fs::path inWine = home / ".wine/drive_c/GOG Games/Vellmora";
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), inWine).ok());
  // Taken after both games are in place, so that the comparison after set catches a changed game
  // file, a backup or any other file left in either folder.
  const auto before = test::SnapshotFolder(home.path());
  const test::ProcessOutcome two = RunWithHome(home.path(), {"--find", "set", position, "Roll=3"});
  // With two games set must pick neither: it exits with 1, keeps standard output empty and names
  // both folders along with the way to choose.
  EXPECT_EQ(two.exitCode, 1);
  EXPECT_EQ(two.out, "");
  EXPECT_NE(two.err.find("found " + inSteam.string() + " in the Steam library"), std::string::npos) << two.err;
  EXPECT_NE(two.err.find("found " + inWine.string() + " in the Wine prefix"), std::string::npos) << two.err;
  EXPECT_NE(two.err.find("name the one to use with --dir"), std::string::npos) << two.err;
  EXPECT_EQ(test::SnapshotFolder(home.path()), before);

  // --dir keeps meaning the folder it names.
  const test::ProcessOutcome named = RunWithHome(home.path(), {"--dir", inWine.string(), "show", position});
  EXPECT_EQ(named.exitCode, 0) << named.err;
}

TEST(FindCli, NothingFoundIsAProblemThatSaysToNameTheFolder) {
  test::TempDir home;
  // The first element is spelled out as a vector so that the list's element type can be deduced;
  // the second can then be given as plain braces.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"where"}, {"--find", "list"}}) {
    const test::ProcessOutcome none = RunWithHome(home.path(), args);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("no game folder found"), std::string::npos) << none.err;
  }
}

}  // namespace
}  // namespace vellmora
