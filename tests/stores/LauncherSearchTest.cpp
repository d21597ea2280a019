// The search over fake homes laid out as Heroic, Lutris and Bottles lay them
// out, natively and by Flatpak.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "stores/GameSearch.h"
#include "stores/LauncherFiles.h"
#include "tests/stores/SearchHelpers.h"
#include "tests/support/TestFiles.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;

using test::Folders;
using test::FoundAt;
using test::MakeGame;
using test::Os;
using test::Search;

// As Heroic writes its list of installed GOG games.
std::string HeroicList(const std::vector<fs::path>& folders) {
  // The comma is chosen by comparing with the first folder's value, not its position, so callers
  // must not repeat the first folder. An empty vector gives a valid empty list.
  std::string json = "{\n  \"installed\": [";
  for (const fs::path& folder : folders) {
    json += (folders.front() == folder ? "\n" : ",\n");
    json += "    {\n      \"platform\": \"windows\",\n      \"executable\": \"\",\n      \"install_path\": \"" +
            test::Escaped(folder) + "\",\n      \"is_dlc\": false,\n      \"appName\": \"1207658930\"\n    }";
  }
  return json + "\n  ]\n}\n";
}

// As Lutris writes a game file for a Windows game.
std::string LutrisGameFile(const fs::path& exe, const fs::path& prefix) {
  // Both paths are written unquoted, so they must hold nothing YAML would read differently, such
  // as " #", which starts a comment.
  return "game:\n  exe: " + DisplayPath(exe) + "\n  prefix: " + DisplayPath(prefix) +
         "\ngame_slug: vellmora\nname: Vellmora\nrunner: wine\nsystem: {}\nwine:\n  version: lutris-7.2\n";
}

// The registry file holds its header alone and names no game, so a game placed in such a prefix
// has to be found by way of its folders or a launcher's file.
void MakePrefix(const fs::path& prefix) {
  test::WriteText(prefix / "system.reg", "WINE REGISTRY Version 2\n");
  fs::create_directories(prefix / "drive_c/windows");
}

// Takes a copy, so the result under test keeps its own order. Sorting both sides compares the
// texts with their repeats but leaves their order out of the check.
[[nodiscard]] std::vector<std::string> Sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

// Builds one home holding the three launchers' files, searches it once, then compares games,
// origins, searched places and notes. The lists are compared in full, so a game listed twice, a
// place searched twice or an unexpected note fails as surely as a missing one.
TEST(LauncherSearch, FindsTheGamesOfHeroicLutrisAndBottlesFromTheirOwnFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "Lutris's game files name POSIX paths, which a Windows program never meets";
#endif
  test::TempDir home;
  // Heroic installs GOG's Windows games outside any prefix; one list names a
  // folder on a card that is not inserted, and the Flatpak's list names it too.
  const fs::path card = home / "run/media/deck/SD/Heroic/Vellmora";
  const fs::path heroic = home / "Games/Heroic/Vellmora";
  const fs::path heroicFlatpak = home / "Flatpak Games/Vellmora";
  MakeGame(heroic);
  MakeGame(heroicFlatpak);
  // A listed folder that exists but holds no game. It must appear neither among the games nor in
  // the notes, which are for places that could not be reached.
  fs::create_directories(home / "Games/Heroic/Other");
  const fs::path heroicList = home / ".config/heroic/gog_store/installed.json";
  const fs::path flatpakList = home / ".var/app/com.heroicgameslauncher.hgl/config/heroic/gog_store/installed.json";
  // `card` is never created. It stands in this list and in the Flatpak's, yet only one note about
  // it is expected below.
  test::WriteText(heroicList, HeroicList({heroic, home / "Games/Heroic/Other", card}));
  test::WriteText(flatpakList, HeroicList({heroicFlatpak, card}));
  // Lutris: a prefix in ~/Games its game file names, and a game outside it.
  const fs::path lutrisPrefix = home / "Games/vellmora";
  const fs::path inPrefix = lutrisPrefix / "drive_c/GOG Games/Vellmora";
  const fs::path outside = home / "Windows Games/Vellmora";
  MakePrefix(lutrisPrefix);
  MakeGame(inPrefix);
  MakeGame(outside);
  const fs::path games = home / ".local/share/lutris/games";
  test::WriteText(games / "vellmora-1700000000.yml", LutrisGameFile(inPrefix / "z_vlm__.exe", lutrisPrefix));
  // The prefix named here does not exist, but the exe's folder does. The game must still be found,
  // with a note about the prefix alone.
  test::WriteText(games / "vellmora-1700000001.yml",
                  LutrisGameFile(outside / "z_vlm__.exe", home / "Games/gone-prefix"));
  // Only .yml files may be read as game files. If this one were read, its missing prefix would add
  // a note and break the exact comparison of notes.
  test::WriteText(games / "notes.txt", LutrisGameFile(home / "not/read.exe", home / "not"));
  // Lutris's Flatpak names the same game: it is listed once.
  const fs::path flatpakGames = home / ".var/app/net.lutris.Lutris/data/lutris/games";
  // This prefix is now known from two game files and also lies in ~/Games, yet "the Lutris prefix"
  // may name it only once among the searched places.
  test::WriteText(flatpakGames / "vellmora-1700000002.yml", LutrisGameFile(inPrefix / "z_vlm__.exe", lutrisPrefix));
  // A prefix in ~/Games no game file names.
  MakePrefix(home / "Games/unlisted");
  MakeGame(home / "Games/unlisted/drive_c/Program Files (x86)/Vellmora");
  // Bottles, natively and by Flatpak.
  const fs::path bottle = home / ".local/share/bottles/bottles/Vellmora";
  const fs::path flatpakBottle = home / ".var/app/com.usebottles.bottles/data/bottles/bottles/Games";
  MakePrefix(bottle);
  MakePrefix(flatpakBottle);
  MakeGame(bottle / "drive_c/Program Files/Vellmora");
  MakeGame(flatpakBottle / "drive_c/GOG Games/Vellmora");

  // The registry is empty, so the games can come only from the files and folders made above.
  const GameSearchResult result =
      Search(Os(), std::make_shared<RegistryText>(), PosixPlaces(home.path(), std::nullopt));

  // The order is part of the check: games come sorted by folder, and paths compare element by
  // element. So .local comes before .var, then "Flatpak Games", Games and "Windows Games"; within
  // Games, Heroic precedes unlisted, which precedes vellmora.
  EXPECT_EQ(Folders(result), (std::vector<fs::path>{
                                 bottle / "drive_c/Program Files/Vellmora",
                                 flatpakBottle / "drive_c/GOG Games/Vellmora",
                                 heroicFlatpak,
                                 heroic,
                                 home / "Games/unlisted/drive_c/Program Files (x86)/Vellmora",
                                 inPrefix,
                                 outside,
                             }))
      << ::testing::PrintToString(result.notes);
  // Which origin wins when several lead to one game: inPrefix is credited to the native Lutris
  // game file, not to its prefix nor to the Flatpak's file. The unlisted game has no game file, so
  // its prefix is named instead.
  const struct {
    fs::path folder;
    std::string store;
    std::string where;
  } kWhere[] = {
      {heroic, "Heroic", "Heroic's list of GOG games " + DisplayPath(heroicList)},
      {heroicFlatpak, "Heroic", "Heroic's list of GOG games " + DisplayPath(flatpakList)},
      {inPrefix, "Lutris", "Lutris's game file " + DisplayPath(games / "vellmora-1700000000.yml")},
      {outside, "Lutris", "Lutris's game file " + DisplayPath(games / "vellmora-1700000001.yml")},
      {home / "Games/unlisted/drive_c/Program Files (x86)/Vellmora", "Lutris",
       "the Lutris prefix " + DisplayPath(home / "Games/unlisted")},
      {bottle / "drive_c/Program Files/Vellmora", "Bottles", "the Bottles prefix " + DisplayPath(bottle)},
  };
  for (const auto& row : kWhere) {
    const FoundGame* found = FoundAt(result, row.folder);
    // Has to stop the test here, since the next checks dereference the pointer.
    ASSERT_NE(found, nullptr) << row.folder;
    EXPECT_EQ(found->store, row.store) << row.folder;
    EXPECT_EQ(found->where, row.where) << row.folder;
  }
  // What it searched, each place once, and what it could not reach, once.
  EXPECT_EQ(
      Sorted(result.searched),
      Sorted({"Heroic's list of GOG games " + DisplayPath(heroicList),
              "Heroic's list of GOG games " + DisplayPath(flatpakList), "Lutris's game files in " + DisplayPath(games),
              "Lutris's game files in " + DisplayPath(flatpakGames), "the Lutris folder " + DisplayPath(home / "Games"),
              "the Lutris prefix " + DisplayPath(lutrisPrefix),
              "the Lutris prefix " + DisplayPath(home / "Games/unlisted"),
              "the Bottles folder " + DisplayPath(bottle.parent_path()),
              "the Bottles folder " + DisplayPath(flatpakBottle.parent_path()),
              "the Bottles prefix " + DisplayPath(bottle), "the Bottles prefix " + DisplayPath(flatpakBottle)}));
  const std::string unreachable = " is not there (a disk or card not inserted, or a share not mounted?); not searched";
  // Two notes in all: the card that two lists name, and the prefix that one game file names.
  EXPECT_EQ(Sorted(result.notes),
            Sorted({"the folder " + DisplayPath(card) + " that Heroic lists" + unreachable,
                    "the prefix " + DisplayPath(home / "Games/gone-prefix") + " that Lutris lists" + unreachable}));
}

// One bad launcher file must cost only its own entries. A game in a ~/Games prefix, which no
// readable file names, has to be found all the same.
TEST(LauncherSearch, ADamagedOrHostileLauncherFileIsANote) {
  // Three ways to fail: a path whose quote never ends, 100000 nested lists that would strain a
  // recursive reader, and a file one byte over the size bound.
  const std::string lists[] = {"{\"installed\": [{\"install_path\": \"/a", std::string(100000, '['),
                               std::string(kMaxLauncherFileSize + 1, ' ')};
  for (const std::string& list : lists) {
    // A fresh home for each list, so no file or game from the round before can satisfy the checks.
    test::TempDir home;
    test::WriteText(home / ".config/heroic/gog_store/installed.json", list);
    const fs::path game = home / "Games/vellmora/drive_c/GOG Games/Vellmora";
    MakePrefix(home / "Games/vellmora");
    MakeGame(game);
    // 1 << 20 bytes is 1 MiB, sixteen times the 64 KiB named in the expected note.
    test::WriteText(home / ".local/share/lutris/games/big.yml", std::string(1 << 20, '#'));
    const GameSearchResult result =
        Search(Os(), std::make_shared<RegistryText>(), PosixPlaces(home.path(), std::nullopt));
    // Only the first 40 characters go into the message, as two of the lists are very long.
    EXPECT_EQ(Folders(result), std::vector<fs::path>{game}) << list.substr(0, 40);
    EXPECT_TRUE(test::Mentions(result.notes, "installed.json: ") ||
                test::Mentions(result.notes, "installed.json: larger than"))
        << ::testing::PrintToString(result.notes);
    EXPECT_TRUE(test::Mentions(result.notes, "big.yml: larger than 64 KiB; not read"))
        << ::testing::PrintToString(result.notes);
  }
}

}  // namespace
}  // namespace vellmora
