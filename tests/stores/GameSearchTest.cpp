/*
 * Checks the search for installed copies of the game in Steam libraries, Proton and Wine prefixes
 * and GOG's registry entries. The search tests build a folder tree in a temporary directory,
 * describe where to look as SearchPlaces, often through PosixPlaces, and pass Search a file
 * system, a registry and those places. The result holds the games found, the places searched and
 * notes for the user. A folder reached by several paths counts once, and a broken list or a silent
 * disk costs no more than its own place. Two tests call the helpers IsGameFolder and InWinePrefix
 * directly.
 */
#include "stores/GameSearch.h"
#include "stores/LibraryFolders.h"

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/stores/SearchHelpers.h"
#include "tests/support/TestFiles.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;

using test::Escaped;
using test::Folders;
using test::FoundAt;
using test::HangingFileSystem;
using test::Linked;
using test::MakeGame;
using test::Mentions;
using test::Os;
using test::Search;

TEST(GameSearch, FindsTheGameInEveryLinuxLibraryAndPrefixOnce) {
  test::TempDir home;
  const fs::path steam = home / ".local/share/Steam";
  const fs::path otherLibrary = home / "games/SteamLibrary";
  // Gives Steam's folder two more names, as a Linux install does. Where links cannot be made the
  // test has nothing to stand on and is skipped.
  if (!Linked(steam, home / ".steam/steam") || !Linked(steam, home / ".steam/root"))
    GTEST_SKIP() << "no symbolic links here";
  // Names Steam's own folder again as library 0, so it is reached by a fourth route, and the other
  // library as 1, which is known from this list alone.
  test::WriteText(steam / "steamapps/libraryfolders.vdf",
                  "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + Escaped(steam) +
                      "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + Escaped(otherLibrary) + "\"\n\t}\n}\n");
  MakeGame(steam / "steamapps/common/Vellmora");
  MakeGame(otherLibrary / "steamapps/common/Vellmora Copy");
  // An executable without data/Ship.dat is not a game, so Half must not be found.
  test::WriteText(otherLibrary / "steamapps/common/Half/z_vlm__.exe", "MZ");
  // Two levels too deep: a game counts when it is a direct child of steamapps/common.
  MakeGame(otherLibrary / "steamapps/common/Deeper/inside/Vellmora");
  // Lies inside the Steam library but in the prefix of a Windows program, so it is reported under
  // the store "Proton", not "Steam".
  MakeGame(otherLibrary / "steamapps/compatdata/4242/pfx/drive_c/Program Files (x86)/Vellmora");
  // A Wine prefix whose registry lists a GOG install on C: (also found in GOG Games) and one on D:.
  const fs::path wine = home / ".wine";
  const fs::path elsewhere = home / "mnt/d";
  // The link is relative, so it resolves from dosdevices to the drive_c beside it. C:\GOG Games
  // and drive_c/GOG Games are then one folder under two paths, which must give one result.
  ASSERT_TRUE(Linked("../drive_c", wine / "dosdevices/c:"));
  ASSERT_TRUE(Linked(elsewhere, wine / "dosdevices/d:"));
  MakeGame(wine / "drive_c/GOG Games/Vellmora");
  // Outside the prefix and in no library; the registry entry for D:\Spiele\Vellmora is what leads
  // here.
  MakeGame(elsewhere / "Spiele/Vellmora");
  // A complete game, but in a folder that is neither scanned nor named in the registry, so it
  // stays unfound.
  MakeGame(wine / "drive_c/users/me/Vellmora");
  // One key sits below Wow6432Node and one directly below Software, because both places have to be
  // read.
  test::WriteText(wine / "system.reg",
                  "WINE REGISTRY Version 2\n\n[Software\\\\Wow6432Node\\\\GOG.com\\\\Games\\\\1] 1\n"
                  "\"path\"=\"C:\\\\GOG Games\\\\Vellmora\"\n\n[Software\\\\GOG.com\\\\Games\\\\2] 1\n"
                  "\"path\"=\"D:\\\\Spiele\\\\Vellmora\"\n");

  // The registry passed in is empty, so the Wine entries can come from system.reg alone. Of the
  // eight folders made above five come back; Half, Deeper and users/me are left out. The game on
  // D: is reported by its path through dosdevices, the one on C: by its path through drive_c.
  const GameSearchResult result =
      Search(Os(), std::make_shared<RegistryText>(), PosixPlaces(home.path(), std::nullopt));

  const fs::path proton = otherLibrary / "steamapps/compatdata/4242/pfx/drive_c/Program Files (x86)/Vellmora";
  // In the order of their paths.
  EXPECT_EQ(Folders(result), (std::vector<fs::path>{
                                 steam / "steamapps/common/Vellmora",
                                 wine / "dosdevices/d:/Spiele/Vellmora",
                                 wine / "drive_c/GOG Games/Vellmora",
                                 otherLibrary / "steamapps/common/Vellmora Copy",
                                 proton,
                             }))
      << ::testing::PrintToString(result.notes);
  const FoundGame* inSteam = FoundAt(result, steam / "steamapps/common/Vellmora");
  ASSERT_NE(inSteam, nullptr);
  EXPECT_EQ(inSteam->store, "Steam");
  EXPECT_EQ(inSteam->where, "the Steam library " + DisplayPath(steam));
  const FoundGame* inProton = FoundAt(result, proton);
  ASSERT_NE(inProton, nullptr);
  EXPECT_EQ(inProton->store, "Proton");
  EXPECT_EQ(FoundAt(result, wine / "drive_c/GOG Games/Vellmora")->where, "the Wine prefix " + DisplayPath(wine));
  // Steam's three names lead to one folder, which the library list names
  // again: it is searched, and said, once.
  EXPECT_EQ(std::count(result.searched.begin(), result.searched.end(), "the Steam library " + DisplayPath(steam)), 1)
      << ::testing::PrintToString(result.searched);
  EXPECT_FALSE(Mentions(result.searched, "Steam's folder")) << ::testing::PrintToString(result.searched);
  EXPECT_TRUE(result.notes.empty()) << ::testing::PrintToString(result.notes);
}

TEST(GameSearch, FindsTheGameThroughTheWindowsRegistry) {
  test::TempDir disk;
  const fs::path steam = disk / "Program Files (x86)/Steam";
  const fs::path library = disk / "SteamLibrary";
  // The old form of the list, where Steam's own folder is not listed.
  test::WriteText(
      steam / "config/libraryfolders.vdf",
      "\"LibraryFolders\"\n{\n\t\"TimeNextStatsReport\"\t\t\"1\"\n\t\"1\"\t\t\"" + Escaped(library) + "\"\n}\n");
  MakeGame(steam / "steamapps/common/Vellmora");
  MakeGame(library / "steamapps/common/Vellmora");
  MakeGame(disk / "GOG Games/Vellmora");
  auto registry = std::make_shared<RegistryText>();
  // The starting point for Steam: this value gives its folder, the folder holds the list, and the
  // list names the second library. Steam's own folder must be searched although the list leaves it
  // out.
  registry->set("HKCU\\Software\\Valve\\Steam", "SteamPath", DisplayPath(steam));
  registry->set("HKLM\\SOFTWARE\\WOW6432Node\\GOG.com\\Games\\1207658930", "path",
                DisplayPath(disk / "GOG Games/Vellmora"));
  // An entry whose folder no longer exists. It must add neither a game nor a note, which the empty
  // notes below confirm.
  registry->set("HKLM\\SOFTWARE\\WOW6432Node\\GOG.com\\Games\\1207658931", "path", DisplayPath(disk / "gone"));
  SearchPlaces places;
  // No folders are given, so whatever is found was reached through the registry.
  places.registry = true;

  const GameSearchResult result = Search(Os(), registry, places);

  EXPECT_EQ(Folders(result), (std::vector<fs::path>{disk / "GOG Games/Vellmora", steam / "steamapps/common/Vellmora",
                                                    library / "steamapps/common/Vellmora"}));
  EXPECT_EQ(FoundAt(result, disk / "GOG Games/Vellmora")->store, "GOG");
  EXPECT_EQ(FoundAt(result, library / "steamapps/common/Vellmora")->where, "the Steam library " + DisplayPath(library));
  EXPECT_TRUE(result.notes.empty()) << ::testing::PrintToString(result.notes);
}

TEST(GameSearch, ABrokenLibraryListIsANoteAndSteamsOwnFolderIsStillSearched) {
  // In turn: a list cut off in the middle, a thousand nested openings, which would strain a parser
  // that recursed without limit, bytes that are not text, a readable list with a path that does
  // not exist, and a file one byte over the size limit.
  const std::string lists[] = {"\"libraryfolders\" { \"0\" { \"path\" ", std::string(1000, '{'), "\xff\xfe\x00garbage",
                               "\"libraryfolders\" { \"0\" \"/nowhere/at/all\" }",
                               std::string(kMaxLibraryFileSize + 1, ' ')};
  for (const std::string& list : lists) {
    test::TempDir home;
    const fs::path steam = home / ".local/share/Steam";
    test::WriteText(steam / "steamapps/libraryfolders.vdf", list);
    MakeGame(steam / "steamapps/common/Vellmora");
    const GameSearchResult result =
        Search(Os(), std::make_shared<RegistryText>(), PosixPlaces(home.path(), std::nullopt));
    // Just the first 40 characters are printed, because the last list is larger than
    // kMaxLibraryFileSize.
    EXPECT_EQ(Folders(result), std::vector<fs::path>{steam / "steamapps/common/Vellmora"}) << list.substr(0, 40);
    // The list with /nowhere/at/all can be read, so no complaint about the file itself is asked
    // for. The others must each leave a note that names it.
    if (list.find("nowhere") == std::string::npos) {
      EXPECT_TRUE(Mentions(result.notes, "libraryfolders.vdf: "))
          << list.substr(0, 40) << ::testing::PrintToString(result.notes);
    }
  }
}

TEST(GameSearch, ALibraryListedButAbsentIsNamedOnceAndNotSearched) {
  test::TempDir home;
  const fs::path native = home / ".local/share/Steam";
  const fs::path flatpak = home / ".var/app/com.valvesoftware.Steam/data/Steam";
  // A Steam Deck's card, taken out: both Steams list it.
  const fs::path card = home / "run/media/mmcblk0p1";
  // Each Steam lists itself and the same card. The card's folder is never created, which is how a
  // card that has been taken out looks.
  for (const fs::path& steam : {native, flatpak}) {
    test::WriteText(steam / "steamapps/libraryfolders.vdf", "\"libraryfolders\" { \"0\" { \"path\" \"" +
                                                                Escaped(steam) + "\" } \"1\" { \"path\" \"" +
                                                                Escaped(card) + "\" } }");
  }
  MakeGame(native / "steamapps/common/Vellmora");

  const GameSearchResult result =
      Search(Os(), std::make_shared<RegistryText>(), PosixPlaces(home.path(), std::nullopt));

  EXPECT_EQ(Folders(result), std::vector<fs::path>{native / "steamapps/common/Vellmora"});
  // The whole vector is compared, so a second note for the second list would fail, as would any
  // other note.
  EXPECT_EQ(result.notes, std::vector<std::string>{"the Steam library " + DisplayPath(card) +
                                                   " is not there (a disk or card not inserted, or a share not "
                                                   "mounted?); not searched"});
  // Sorted in a copy so the check does not depend on which library was searched first.
  std::vector<std::string> searched = result.searched;
  std::sort(searched.begin(), searched.end());
  EXPECT_EQ(searched, (std::vector<std::string>{"the Steam library " + DisplayPath(native),
                                                "the Steam library " + DisplayPath(flatpak)}));
}

TEST(GameSearch, OnlyFilesOrLinksToFilesMakeAGameFolder) {
  test::TempDir disk;
  const fs::path folders = disk / "folders";
  // Folders that carry the names of the two files. A check that asked merely whether the names
  // exist would accept them.
  fs::create_directories(folders / "z_vlm__.exe");
  fs::create_directories(folders / "data/Ship.dat");
  const fs::path halfFolder = disk / "half";
  // Here the executable is a real file and just Ship.dat is a folder, so both names have to be
  // checked for being files.
  test::WriteText(halfFolder / "z_vlm__.exe", "MZ");
  fs::create_directories(halfFolder / "data/Ship.dat");
  FileSystem& files = OsFileSystem();
  EXPECT_FALSE(IsGameFolder(files, folders));
  EXPECT_FALSE(IsGameFolder(files, halfFolder));
  MakeGame(disk / "game");
  EXPECT_TRUE(IsGameFolder(files, disk / "game"));
#ifndef _WIN32
  // Links to the files count; links to folders, dangling links and FIFOs do not.
  const fs::path linked = disk / "linked";
  fs::create_directories(linked / "data");
  fs::create_symlink(disk / "game/z_vlm__.exe", linked / "z_vlm__.exe");
  fs::create_symlink(disk / "game/data/Ship.dat", linked / "data/Ship.dat");
  EXPECT_TRUE(IsGameFolder(files, linked));
  const fs::path odd = disk / "odd";
  fs::create_directories(odd / "data");
  // Both entries are bad in their own way: one link leads to a folder, the other to nothing.
  fs::create_symlink(folders / "z_vlm__.exe", odd / "z_vlm__.exe");
  fs::create_symlink(disk / "gone", odd / "data/Ship.dat");
  EXPECT_FALSE(IsGameFolder(files, odd));
  // Replaces both entries, so that Ship.dat is now a good link and the FIFO alone can be the
  // reason for the refusal.
  fs::remove(odd / "z_vlm__.exe");
  test::MakeFifo(odd / "z_vlm__.exe");
  fs::remove(odd / "data/Ship.dat");
  fs::create_symlink(disk / "game/data/Ship.dat", odd / "data/Ship.dat");
  // Opening a FIFO for reading normally blocks until a writer comes, so the check runs inside
  // WithoutWaitingOn to keep the test from hanging.
  EXPECT_FALSE(test::WithoutWaitingOn(odd / "z_vlm__.exe", [&] { return IsGameFolder(files, odd); }));
#endif

  // And the search lists only the true game.
  SearchPlaces places;
  places.winePrefixes = {disk / "prefix"};
  fs::create_directories(disk / "prefix/drive_c/GOG Games");
  // Moves the false game to where the search looks, beside a true one. This has to come after the
  // link checks, since one of those links points into the old location. The parent is created
  // first because rename does not make it.
  fs::rename(folders, disk / "prefix/drive_c/GOG Games/Folders");
  MakeGame(disk / "prefix/drive_c/GOG Games/Vellmora");
  const GameSearchResult result = Search(Os(), std::make_shared<RegistryText>(), places);
  EXPECT_EQ(Folders(result), std::vector<fs::path>{disk / "prefix/drive_c/GOG Games/Vellmora"});
}

TEST(GameSearch, NothingThereFindsNothingAndSaysNothing) {
  test::TempDir home;
  // The home folder is empty and the named prefix does not exist. Places that are merely usual are
  // passed over in silence, unlike a library that a Steam list names, whose absence earns a note.
  const GameSearchResult result =
      Search(Os(), std::make_shared<RegistryText>(), PosixPlaces(home.path(), home / "no-prefix"));
  EXPECT_TRUE(result.found.empty());
  EXPECT_TRUE(result.notes.empty());
  EXPECT_TRUE(result.searched.empty());
}

TEST(GameSearch, ALibraryThatHangsIsLeftBehindAtTheDeadline) {
  test::TempDir home;
  const fs::path steam = home / ".local/share/Steam";
  const fs::path hung = home / "network/SteamLibrary";
  const fs::path fine = home / "disk/SteamLibrary";
  // The hanging library is listed before the good one, so a search that waited for each in turn
  // would never get to the second.
  test::WriteText(steam / "steamapps/libraryfolders.vdf", "\"libraryfolders\" { \"1\" { \"path\" \"" + Escaped(hung) +
                                                              "\" } \"2\" { \"path\" \"" + Escaped(fine) + "\" } }");
  MakeGame(hung / "steamapps/common/Vellmora");
  MakeGame(fine / "steamapps/common/Vellmora");
  // Holds up access below the hung library until release() is called. The game made there is
  // complete, so it is the hang and nothing else that keeps it out of the result.
  auto files = std::make_shared<HangingFileSystem>(hung);

  // The limit of 2000 ms is what the note reports as "2 s"; change both together.
  const GameSearchResult result = Search(files, std::make_shared<RegistryText>(),
                                         PosixPlaces(home.path(), std::nullopt), std::chrono::milliseconds(2000));
  // Must follow the search: released earlier, the library would answer in time and its game would
  // be found. It lets the work left behind come to an end.
  files->release();

  // Proves that the search did try the hanging library; without this the test could pass by never
  // going there.
  EXPECT_TRUE(files->reached());
  EXPECT_EQ(Folders(result), std::vector<fs::path>{fine / "steamapps/common/Vellmora"});
  EXPECT_TRUE(
      Mentions(result.notes, "the Steam library " + DisplayPath(hung) + " did not answer within 2 s; not searched"))
      << ::testing::PrintToString(result.notes);
}

TEST(GameSearch, WindowsPathsMapThroughThePrefixsDriveLinks) {
  // No such folder is needed, since the mapping works on the text of the path and the links are
  // not followed here.
  const fs::path prefix = "/home/a/.wine";
  // The drive letter becomes lower case to match the link's name, and backslashes become slashes.
  EXPECT_EQ(InWinePrefix(prefix, "C:\\GOG Games\\Vellmora"), prefix / "dosdevices/c:/GOG Games/Vellmora");
  // Forward slashes, a doubled separator and a trailing one are all accepted. The trailing one has
  // to be dropped, because a path ending in a separator does not compare equal to one without.
  EXPECT_EQ(InWinePrefix(prefix, "d:/Games//X\\"), prefix / "dosdevices/d:/Games/X");
  // Steps upward are refused, since this path would climb out of the drive's folder.
  EXPECT_FALSE(InWinePrefix(prefix, "C:\\Games\\..\\..\\..\\etc"));
  // A network share has no drive letter, and so no link to go through; the relative path below is
  // refused for the same reason.
  EXPECT_FALSE(InWinePrefix(prefix, "\\\\server\\share"));
  EXPECT_FALSE(InWinePrefix(prefix, "Games"));
}

}  // namespace
}  // namespace vellmora
