#pragma once
// stores/ holds the finding of the game: the store libraries (Steam, GOG),
// the launchers' lists (Heroic, Lutris), the Wine and Proton prefixes
// (Lutris's and Bottles' among them) and the registry, searched by workers
// with a deadline. It stands on craft/ (what a game folder holds) and os/.
//
// Finds the game where the stores and launchers a player uses put it: every
// Steam library (Steam's own folder and those its libraryfolders.vdf lists),
// GOG's list of installed games, Heroic's list of GOG games, Lutris's game
// files, and the Wine and Proton prefixes a Linux player runs Windows games
// in. Only the top-level folders of each library are looked at, never the
// disk below them, and a folder counts only when it holds both z_vlm__.exe
// and data/Ship.dat as files. The looking runs on workers abandoned at a
// deadline (stores/SearchSteps.h), so a library that hangs cannot hang the
// program.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "os/FileSystem.h"
#include "os/Registry.h"
#include "stores/SearchSteps.h"

namespace vellmora {

// A folder whose top-level folders holding drive_c are Wine prefixes, and
// the launcher that keeps them there ("Lutris", "Bottles").
struct PrefixFolder {
  std::filesystem::path folder;
  std::string store;
};

// Where to look.
struct SearchPlaces {
  std::vector<std::filesystem::path> steamFolders;     // Steam's own folders; links to one are searched once
  std::vector<std::filesystem::path> winePrefixes;     // folders holding drive_c and system.reg
  std::vector<std::filesystem::path> heroicFolders;    // Heroic's settings, holding gog_store/installed.json
  std::vector<std::filesystem::path> lutrisGameFiles;  // folders of Lutris's game files (*.yml)
  std::vector<PrefixFolder> prefixFolders;
  bool registry = false;  // Steam's and GOG's keys in the registry
};

// The places of a Linux (or other POSIX) user with this home folder: Steam as
// installed natively, by Snap and by Flatpak; Heroic and Bottles natively and
// by Flatpak; Lutris's game files and its ~/Games; and the Wine prefix `wine`
// names ($WINEPREFIX) besides ~/.wine.
[[nodiscard]] SearchPlaces PosixPlaces(const std::filesystem::path& home,
                                       const std::optional<std::filesystem::path>& wine);
// This user's places: the registry on Windows, else PosixPlaces from the
// environment.
[[nodiscard]] SearchPlaces UserPlaces();

// A Windows path ("C:\\GOG Games\\X") inside the Wine prefix, through the
// prefix's drive links (dosdevices/c:); none for a path without a drive letter.
[[nodiscard]] std::optional<std::filesystem::path> InWinePrefix(const std::filesystem::path& prefix,
                                                                const std::string& windowsPath);

// Whether `folder` holds the game: z_vlm__.exe and data/Ship.dat, each a
// regular file or a link to one.
[[nodiscard]] bool IsGameFolder(FileSystem& fs, const std::filesystem::path& folder);

// How long the window and the tool wait for the search.
inline constexpr std::chrono::milliseconds kGameSearchDeadline{3000};

// Searches the places. The file system and the registry are shared with the
// workers, which may outlive the call.
[[nodiscard]] GameSearchResult FindGames(std::shared_ptr<FileSystem> fs, std::shared_ptr<Registry> registry,
                                         const SearchPlaces& places,
                                         std::chrono::milliseconds deadline = kGameSearchDeadline);

// The same over this computer's files and registry, in this user's places.
[[nodiscard]] GameSearchResult FindGamesHere();

}  // namespace vellmora
