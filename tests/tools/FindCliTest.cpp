// vellmora-craft --find and where as a script runs them, over a home folder
// made for the test: the search looks where a Linux player's stores keep games.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "craft/Catalogue.h"
#include "tests/support/TestFiles.h"
#include "tests/tools/ChildProcess.h"
#include "tools/DemoGame.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;

// Runs the real vellmora-craft binary against a throwaway home folder and checks what a script
// sees: exit code, standard output and standard error. The helper here starts the program through
// env, with HOME replaced by the test's folder and WINEPREFIX given explicitly, so that neither
// setting is inherited from the machine running the tests. Each test lays out its store folders
// and demo games first and runs the program afterwards, since the search reads whatever the home
// holds at that moment. Found folders are expected on standard output, while notes, searched
// places and problems belong on standard error.
test::ProcessOutcome RunWithHome(const fs::path& home, const std::vector<std::string>& args) {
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
  const std::string position = std::to_string(BuildDemoGame().crafts.front().position);
  const std::string name = BuildDemoGame().catalogue.entry(BuildDemoGame().crafts.front().position).name;

  // The expected text is compared whole, so an extra line on standard output would fail here even
  // if the folder were right.
  const test::ProcessOutcome where = RunWithHome(home.path(), {"where"});
  EXPECT_EQ(where.exitCode, 0) << where.err;
  EXPECT_EQ(where.out,
            inSteam.string() + "\n  found in the Steam library " + (home / ".local/share/Steam").string() + "\n");

  const test::ProcessOutcome shown = RunWithHome(home.path(), {"--find", "show", position});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.out.find(name), std::string::npos) << shown.out;

  // From here on the home holds two games, so the same --find that worked above has no single
  // answer.
  const fs::path inWine = home / ".wine/drive_c/GOG Games/Vellmora";
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), inWine).ok());
  // Taken after the second game is written and before the run. The command is a set, so a guess at
  // either folder would show up as a difference from this snapshot.
  const auto before = test::SnapshotFolder(home.path());
  const test::ProcessOutcome two = RunWithHome(home.path(), {"--find", "set", position, "Roll=3"});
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
  // The first list spells out its type because the loop deduces its element type from it; the
  // second, a bare braced list, then converts to that type.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"where"}, {"--find", "list"}}) {
    const test::ProcessOutcome none = RunWithHome(home.path(), args);
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("no game folder found"), std::string::npos) << none.err;
  }
}

// The stderr lines that hold `part`.
std::size_t LinesWith(const std::string& text, const std::string& part) {
  // Counts occurrences that do not overlap, which equals the number of lines only while `part`
  // occurs at most once in a line. Callers end `part` with a newline, which ties the match to a
  // line's end. `part` must not be empty: the search position moves on by its size.
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The Steam library holds no game and the card's folder is never created. Games exist only in the
// Heroic folder and the bottle, so the run must succeed with those two while still reporting what
// it could not reach.
TEST(FindCli, WhereFindsTheLaunchersGamesAndSaysWhatItSearchedAndCouldNotReach) {
  test::TempDir home;
  const fs::path steam = home / ".local/share/Steam";
  const fs::path card = home / "run/media/mmcblk0p1";
  // Entry 0 is the Steam folder itself and entry 1 the absent card, so one library can be searched
  // and the other only noted.
  test::WriteText(steam / "steamapps/libraryfolders.vdf", "\"libraryfolders\" { \"0\" { \"path\" \"" + steam.string() +
                                                              "\" } \"1\" { \"path\" \"" + card.string() + "\" } }");
  const fs::path heroic = home / "Games/Heroic/Vellmora";
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), heroic).ok());
  const fs::path list = home / ".var/app/com.heroicgameslauncher.hgl/config/heroic/gog_store/installed.json";
  // One listed install exists and the other lies on the absent card. The card is thus missing for
  // two reasons, as a Steam library and as a Heroic install, and each gets its own note below.
  test::WriteText(list, "{\"installed\": [{\"install_path\": \"" + heroic.string() + "\"}, {\"install_path\": \"" +
                            (card / "Heroic/Vellmora").string() + "\"}]}");
  const fs::path bottle = home / ".local/share/bottles/bottles/Games";
  ASSERT_TRUE(WriteDemoGame(OsFileSystem(), bottle / "drive_c/GOG Games/Vellmora").ok());
  // Folders at the game's two names are no game.
  fs::create_directories(home / "Games/fake/drive_c/GOG Games/Vellmora/z_vlm__.exe");
  // Directories stand where the two files would be, so a check for mere existence would take this
  // prefix for a game.
  fs::create_directories(home / "Games/fake/drive_c/GOG Games/Vellmora/data/Ship.dat");

  const test::ProcessOutcome where = RunWithHome(home.path(), {"where"});

  EXPECT_EQ(where.exitCode, 0) << where.err;
  // The bottle's game is expected first although it was created last, and the fake folder's
  // absence is checked by comparing the whole output.
  EXPECT_EQ(where.out, (bottle / "drive_c/GOG Games/Vellmora").string() + "\n  found in the Bottles prefix " +
                           bottle.string() + "\n" + heroic.string() + "\n  found in Heroic's list of GOG games " +
                           list.string() + "\n");
  const std::string unreachable = " is not there (a disk or card not inserted, or a share not mounted?); not searched";
  EXPECT_EQ(LinesWith(where.err, "note: the Steam library " + card.string() + unreachable + "\n"), 1U) << where.err;
  EXPECT_EQ(LinesWith(where.err, "note: the folder " + (card / "Heroic/Vellmora").string() + " that Heroic lists" +
                                     unreachable + "\n"),
            1U)
      << where.err;
  // Places without a game count as searched too: the Steam library and the fake Lutris prefix are
  // named here although neither adds a folder to standard output.
  for (const std::string& place :
       {"the Steam library " + steam.string(), "Heroic's list of GOG games " + list.string(),
        "the Bottles prefix " + bottle.string(), "the Lutris prefix " + (home / "Games/fake").string()})
    EXPECT_EQ(LinesWith(where.err, "vellmora-craft: searched " + place + "\n"), 1U) << place << '\n' << where.err;
  // The Steam folder is found even without libraryfolders.vdf, as the first test shows, and here
  // entry 0 names it again. A count of 1 means no second line ends in that path, under whatever
  // label.
  EXPECT_EQ(LinesWith(where.err, steam.string() + "\n"), 1U) << where.err;
}

// With an empty home the message names the kinds of store it looked for, as there is no concrete
// place to list.
TEST(FindCli, NothingToSearchSaysSoAndNamesNoPlace) {
  test::TempDir home;
  const test::ProcessOutcome none = RunWithHome(home.path(), {"where"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("no game folder found (z_vlm__.exe with data/Ship.dat) here: no library of Steam, GOG, "
                          "Heroic, Lutris or Bottles and no Wine prefix was found to search"),
            std::string::npos)
      << none.err;
}

}  // namespace
}  // namespace vellmora
