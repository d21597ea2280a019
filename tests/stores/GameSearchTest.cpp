#include "stores/GameSearch.h"
#include "stores/LibraryFolders.h"

#include <algorithm>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace vellmora {
namespace {

namespace fs = std::filesystem;

void MakeGame(const fs::path& folder) {
  test::WriteText(folder / "z_vlm__.exe", "MZ");
  test::WriteText(folder / "data" / "Ship.dat", "catalogue");
}

// A path as a libraryfolders.vdf or a registry file writes it.
std::string Escaped(const fs::path& path) {
  std::string text;
  for (const char c : DisplayPath(path)) {
    if (c == '\\' || c == '"') text += '\\';
    text += c;
  }
  return text;
}

std::shared_ptr<FileSystem> Os() { return {std::shared_ptr<void>(), &OsFileSystem()}; }

// Runs the search, failing instead of hanging.
GameSearchResult Search(std::shared_ptr<FileSystem> files, std::shared_ptr<Registry> registry,
                        const SearchPlaces& places, std::chrono::milliseconds deadline = kGameSearchDeadline) {
  auto done = std::async(std::launch::async, [&] { return FindGames(files, registry, places, deadline); });
  if (done.wait_for(deadline + std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the search did not return after its deadline";
    std::abort();
  }
  return done.get();
}

std::vector<fs::path> Folders(const GameSearchResult& result) {
  std::vector<fs::path> folders;
  for (const FoundGame& game : result.found) folders.push_back(game.folder);
  return folders;
}

const FoundGame* FoundAt(const GameSearchResult& result, const fs::path& folder) {
  const auto it = std::find_if(result.found.begin(), result.found.end(),
                               [&](const FoundGame& game) { return game.folder == folder; });
  return it == result.found.end() ? nullptr : &*it;
}

bool Mentions(const std::vector<std::string>& notes, const std::string& part) {
  return std::any_of(notes.begin(), notes.end(),
                     [&](const std::string& note) { return note.find(part) != std::string::npos; });
}

bool Linked(const fs::path& target, const fs::path& link) {
  std::error_code error;
  fs::create_directories(link.parent_path(), error);
  fs::create_directory_symlink(target, link, error);
  return !error;
}

TEST(GameSearch, FindsTheGameInEveryLinuxLibraryAndPrefixOnce) {
  test::TempDir home;
  const fs::path steam = home / ".local/share/Steam";
  const fs::path otherLibrary = home / "games/SteamLibrary";
  if (!Linked(steam, home / ".steam/steam") || !Linked(steam, home / ".steam/root"))
    GTEST_SKIP() << "no symbolic links here";
  test::WriteText(steam / "steamapps/libraryfolders.vdf",
                  "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + Escaped(steam) +
                      "\"\n\t}\n\t\"1\"\n\t{\n\t\t\"path\"\t\t\"" + Escaped(otherLibrary) + "\"\n\t}\n}\n");
  MakeGame(steam / "steamapps/common/Vellmora");
  MakeGame(otherLibrary / "steamapps/common/Vellmora Copy");
  test::WriteText(otherLibrary / "steamapps/common/Half/z_vlm__.exe", "MZ");
  MakeGame(otherLibrary / "steamapps/common/Deeper/inside/Vellmora");
  MakeGame(otherLibrary / "steamapps/compatdata/4242/pfx/drive_c/Program Files (x86)/Vellmora");
  // A Wine prefix whose registry lists a GOG install on C: (also found in GOG Games) and one on D:.
  const fs::path wine = home / ".wine";
  const fs::path elsewhere = home / "mnt/d";
  ASSERT_TRUE(Linked("../drive_c", wine / "dosdevices/c:"));
  ASSERT_TRUE(Linked(elsewhere, wine / "dosdevices/d:"));
  MakeGame(wine / "drive_c/GOG Games/Vellmora");
  MakeGame(elsewhere / "Spiele/Vellmora");
  MakeGame(wine / "drive_c/users/me/Vellmora");
  test::WriteText(wine / "system.reg",
                  "WINE REGISTRY Version 2\n\n[Software\\\\Wow6432Node\\\\GOG.com\\\\Games\\\\1] 1\n"
                  "\"path\"=\"C:\\\\GOG Games\\\\Vellmora\"\n\n[Software\\\\GOG.com\\\\Games\\\\2] 1\n"
                  "\"path\"=\"D:\\\\Spiele\\\\Vellmora\"\n");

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
  // Steam's three names lead to one folder: it is searched once.
  EXPECT_EQ(std::count_if(result.searched.begin(), result.searched.end(),
                          [](const std::string& what) { return what.starts_with("Steam's folder"); }),
            1);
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
  registry->set("HKCU\\Software\\Valve\\Steam", "SteamPath", DisplayPath(steam));
  registry->set("HKLM\\SOFTWARE\\WOW6432Node\\GOG.com\\Games\\1207658930", "path",
                DisplayPath(disk / "GOG Games/Vellmora"));
  registry->set("HKLM\\SOFTWARE\\WOW6432Node\\GOG.com\\Games\\1207658931", "path", DisplayPath(disk / "gone"));
  SearchPlaces places;
  places.registry = true;

  const GameSearchResult result = Search(Os(), registry, places);

  EXPECT_EQ(Folders(result), (std::vector<fs::path>{disk / "GOG Games/Vellmora", steam / "steamapps/common/Vellmora",
                                                    library / "steamapps/common/Vellmora"}));
  EXPECT_EQ(FoundAt(result, disk / "GOG Games/Vellmora")->store, "GOG");
  EXPECT_EQ(FoundAt(result, library / "steamapps/common/Vellmora")->where, "the Steam library " + DisplayPath(library));
  EXPECT_TRUE(result.notes.empty()) << ::testing::PrintToString(result.notes);
}

TEST(GameSearch, ABrokenLibraryListIsANoteAndSteamsOwnFolderIsStillSearched) {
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
    EXPECT_EQ(Folders(result), std::vector<fs::path>{steam / "steamapps/common/Vellmora"}) << list.substr(0, 40);
    if (list.find("nowhere") == std::string::npos) {
      EXPECT_TRUE(Mentions(result.notes, "libraryfolders.vdf: "))
          << list.substr(0, 40) << ::testing::PrintToString(result.notes);
    }
  }
}

TEST(GameSearch, NothingThereFindsNothingAndSaysNothing) {
  test::TempDir home;
  const GameSearchResult result =
      Search(Os(), std::make_shared<RegistryText>(), PosixPlaces(home.path(), home / "no-prefix"));
  EXPECT_TRUE(result.found.empty());
  EXPECT_TRUE(result.notes.empty());
  EXPECT_TRUE(result.searched.empty());
}

// Passes through to the OS, but any call below `hung` waits until released,
// as a network share that stopped answering.
class HangingFileSystem final : public FileSystem {
 public:
  explicit HangingFileSystem(fs::path hung) : hung_(std::move(hung)) {}
  void release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  [[nodiscard]] bool reached() {
    const std::lock_guard lock(mutex_);
    return reached_;
  }

  Result<std::unique_ptr<RandomAccessFile>> open(const fs::path& path, OpenMode mode) override {
    waitAt(path);
    return OsFileSystem().open(path, mode);
  }
  bool exists(const fs::path& path) override {
    waitAt(path);
    return OsFileSystem().exists(path);
  }
  Status renameNoReplace(const fs::path& from, const fs::path& to) override {
    return OsFileSystem().renameNoReplace(from, to);
  }
  Status remove(const fs::path& path) override { return OsFileSystem().remove(path); }
  Result<FileIdentity> identityAt(const fs::path& path) override {
    waitAt(path);
    return OsFileSystem().identityAt(path);
  }
  Result<std::vector<fs::path>> list(const fs::path& folder) override {
    waitAt(folder);
    return OsFileSystem().list(folder);
  }
  bool isLink(const fs::path& path) override { return OsFileSystem().isLink(path); }
  bool isRegularFile(const fs::path& path) override { return OsFileSystem().isRegularFile(path); }
  Status syncFolder(const fs::path& folder) override { return OsFileSystem().syncFolder(folder); }

 private:
  fs::path hung_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
  bool reached_ = false;

  void waitAt(const fs::path& path) {
    const auto [end, ignored] = std::mismatch(hung_.begin(), hung_.end(), path.begin(), path.end());
    if (end != hung_.end()) return;
    std::unique_lock lock(mutex_);
    reached_ = true;
    changed_.wait(lock, [this] { return released_; });
  }
};

TEST(GameSearch, ALibraryThatHangsIsLeftBehindAtTheDeadline) {
  test::TempDir home;
  const fs::path steam = home / ".local/share/Steam";
  const fs::path hung = home / "network/SteamLibrary";
  const fs::path fine = home / "disk/SteamLibrary";
  test::WriteText(steam / "steamapps/libraryfolders.vdf", "\"libraryfolders\" { \"1\" { \"path\" \"" + Escaped(hung) +
                                                              "\" } \"2\" { \"path\" \"" + Escaped(fine) + "\" } }");
  MakeGame(hung / "steamapps/common/Vellmora");
  MakeGame(fine / "steamapps/common/Vellmora");
  auto files = std::make_shared<HangingFileSystem>(hung);

  const GameSearchResult result = Search(files, std::make_shared<RegistryText>(),
                                         PosixPlaces(home.path(), std::nullopt), std::chrono::milliseconds(2000));
  files->release();

  EXPECT_TRUE(files->reached());
  EXPECT_EQ(Folders(result), std::vector<fs::path>{fine / "steamapps/common/Vellmora"});
  EXPECT_TRUE(
      Mentions(result.notes, "the Steam library " + DisplayPath(hung) + " did not answer within 2 s; not searched"))
      << ::testing::PrintToString(result.notes);
}

TEST(GameSearch, WindowsPathsMapThroughThePrefixsDriveLinks) {
  const fs::path prefix = "/home/a/.wine";
  EXPECT_EQ(InWinePrefix(prefix, "C:\\GOG Games\\Vellmora"), prefix / "dosdevices/c:/GOG Games/Vellmora");
  EXPECT_EQ(InWinePrefix(prefix, "d:/Games//X\\"), prefix / "dosdevices/d:/Games/X");
  EXPECT_FALSE(InWinePrefix(prefix, "C:\\Games\\..\\..\\..\\etc"));
  EXPECT_FALSE(InWinePrefix(prefix, "\\\\server\\share"));
  EXPECT_FALSE(InWinePrefix(prefix, "Games"));
}

}  // namespace
}  // namespace vellmora
