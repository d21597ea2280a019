#include "stores/GameSearch.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "craft/Catalogue.h"
#include "craft/GameFile.h"
#include "os/CharacterCodes.h"
#include "stores/LauncherFiles.h"
#include "stores/LibraryFolders.h"

namespace vellmora {

namespace {

namespace fs = std::filesystem;

// What every step works through; the workers share them, and own them, since
// an abandoned worker may still run while the program's statics are destroyed.
struct Services {
  std::shared_ptr<FileSystem> fs;
  std::shared_ptr<Registry> registry;
};

// A folder holding more names than this is no game library; the rest are left.
constexpr std::size_t kMaxNamesInFolder = 4096;
// A Wine hive is a few megabytes; no more is read of a larger one.
constexpr std::size_t kMaxRegistryFile = std::size_t{64} << 20U;
// A Lutris game file is a few lines.
constexpr std::size_t kMaxLutrisGameFile = std::size_t{64} << 10U;

// GOG keeps one key per installed game below these, the folder in its value
// "path". Made on each call, never a static: workers read them.
[[nodiscard]] std::vector<std::string> GogKeys() {
  return {"HKLM\\SOFTWARE\\WOW6432Node\\GOG.com\\Games", "HKLM\\SOFTWARE\\GOG.com\\Games"};
}

[[nodiscard]] bool SameName(std::string_view a, std::string_view b) { return SameIgnoringAsciiCase(a, b); }

[[nodiscard]] std::string NameOf(const fs::path& path) {
  const auto text = path.filename().u8string();
  return {text.begin(), text.end()};
}

// The names directly in `folder`, in order; none if it cannot be listed.
[[nodiscard]] std::vector<fs::path> Children(FileSystem& files, const fs::path& folder) {
  Result<std::vector<fs::path>> listed = files.list(folder);
  if (!listed) return {};
  std::vector<fs::path> names = std::move(*listed);
  std::sort(names.begin(), names.end());
  if (names.size() > kMaxNamesInFolder) names.resize(kMaxNamesInFolder);
  return names;
}

void Check(FileSystem& files, const fs::path& folder, std::string_view store, const std::string& where,
           StepOutcome& out) {
  if (!IsGameFolder(files, folder)) return;
  FoundGame game{folder, std::string(store), where, std::nullopt};
  if (Result<FileIdentity> identity = files.identityAt(folder)) game.identity = *identity;
  out.found.push_back(std::move(game));
}

// What a list names that is not there: a card or disk taken out, a share not
// mounted. Said once however many lists name it.
[[nodiscard]] std::string NotThere(const std::string& what) {
  return what + " is not there (a disk or card not inserted, or a share not mounted?); not searched";
}

// A folder a launcher's list names: checked when there, else a note.
void CheckListed(FileSystem& files, const fs::path& folder, std::string_view store, const std::string& where,
                 StepOutcome& out) {
  if (!files.exists(folder)) {
    out.notes.push_back(NotThere("the folder " + DisplayPath(folder) + " that " + std::string(store) + " lists"));
    return;
  }
  Check(files, folder, store, where, out);
}

// Whether the step's folder is there and not searched by another step yet.
[[nodiscard]] bool Claim(FileSystem& files, const fs::path& folder, std::string_view tag, const ClaimFolder& claim) {
  const Result<FileIdentity> identity = files.identityAt(folder);
  return identity && claim(tag, *identity);
}

// A text file another program keeps: none when it is not there; a file that
// cannot be read, or is larger than `limit`, is a note.
[[nodiscard]] std::optional<std::string> ReadTextFile(FileSystem& files, const fs::path& file, std::size_t limit,
                                                      std::vector<std::string>& notes) {
  if (!files.exists(file)) return std::nullopt;
  Result<std::unique_ptr<RandomAccessFile>> opened = files.open(file, OpenMode::Read);
  if (!opened) {
    notes.push_back(opened.error().describe());
    return std::nullopt;
  }
  Result<Bytes> bytes = ReadAll(**opened, limit + 1);
  if (!bytes) {
    notes.push_back(bytes.error().describe());
    return std::nullopt;
  }
  if (bytes->size() > limit) {
    const std::string most = limit >= (std::size_t{1} << 20U) ? std::to_string(limit >> 20U) + " MiB"
                                                              : std::to_string(limit >> 10U) + " KiB";
    notes.push_back(DisplayPath(file) + ": larger than " + most + "; not read");
    return std::nullopt;
  }
  return std::string(bytes->begin(), bytes->end());
}

// The folders GOG lists in `registry`.
[[nodiscard]] std::vector<std::string> GogFolders(Registry& registry) {
  std::vector<std::string> folders;
  for (const std::string& key : GogKeys())
    for (const std::string& game : registry.subkeys(key))
      if (std::optional<std::string> path = registry.text(key + '\\' + game, "path")) folders.push_back(*path);
  return folders;
}

// The libraries Steam's folder lists besides itself: its current list, else
// the one older versions kept.
[[nodiscard]] std::vector<std::string> ListedLibraries(FileSystem& files, const fs::path& steam,
                                                       std::vector<std::string>& notes) {
  for (const fs::path& list : {steam / "steamapps" / "libraryfolders.vdf", steam / "config" / "libraryfolders.vdf"}) {
    if (!files.exists(list)) continue;
    const std::optional<std::string> text = ReadTextFile(files, list, kMaxLibraryFileSize, notes);
    if (!text) return {};
    LibraryList read = ReadLibraryFolders(*text);
    if (read.problem) notes.push_back(DisplayPath(list) + ": " + *read.problem);
    return read.paths;
  }
  return {};
}

SearchStep PrefixStep(Services services, fs::path prefix, std::string store) {
  const std::string label = "the " + store + " prefix " + DisplayPath(prefix);
  return {label, [services, prefix, store, label](const ClaimFolder& claim) {
            FileSystem& files = *services.fs;
            StepOutcome out;
            if (!Claim(files, prefix, "prefix", claim)) {
              out.searched = false;
              return out;
            }
            for (const fs::path& folder : Children(files, prefix / "drive_c")) {
              const std::string name = NameOf(folder);
              if (!SameName(name, "GOG Games") && !SameName(name.substr(0, 13), "Program Files")) continue;
              for (const fs::path& game : Children(files, folder)) Check(files, game, store, label, out);
            }
            // GOG's list in the prefix's registry names folders elsewhere too.
            if (const auto hive = ReadTextFile(files, prefix / "system.reg", kMaxRegistryFile, out.notes)) {
              RegistryText registry;
              (void)ReadWineRegistry(*hive, "HKLM", GogKeys(), registry);
              for (const std::string& folder : GogFolders(registry))
                if (const auto inside = InWinePrefix(prefix, folder)) Check(files, *inside, store, label, out);
            }
            return out;
          }};
}

SearchStep LibraryStep(Services services, fs::path library) {
  const std::string label = "the Steam library " + DisplayPath(library);
  return {label, [services, library, label](const ClaimFolder& claim) {
            FileSystem& files = *services.fs;
            StepOutcome out;
            if (!Claim(files, library, "library", claim)) {
              // Steam's own folders are claimed before; any other was listed.
              if (!files.exists(library)) out.notes.push_back(NotThere(label));
              out.searched = false;
              return out;
            }
            for (const fs::path& game : Children(files, library / "steamapps" / "common"))
              Check(files, game, "Steam", label, out);
            // Proton keeps one prefix per Windows game it runs.
            for (const fs::path& app : Children(files, library / "steamapps" / "compatdata"))
              out.next.push_back(PrefixStep(services, app / "pfx", "Proton"));
            return out;
          }};
}

SearchStep SteamStep(Services services, fs::path steam) {
  return {"Steam's folder " + DisplayPath(steam), [services, steam](const ClaimFolder&) {
            // Its library step names the folder as searched.
            StepOutcome out;
            out.searched = false;
            out.next.push_back(LibraryStep(services, steam));
            for (const std::string& library : ListedLibraries(*services.fs, steam, out.notes))
              out.next.push_back(LibraryStep(services, PathFromUtf8(library)));
            return out;
          }};
}

// Steam's folders, claimed in their order, so of several names for one folder
// (~/.steam/steam is a link) the first is the one searched and shown.
SearchStep SteamFoldersStep(Services services, std::vector<fs::path> folders) {
  return {"Steam's folders", [services, folders](const ClaimFolder& claim) {
            StepOutcome out;
            out.searched = false;
            for (const fs::path& steam : folders)
              if (Claim(*services.fs, steam, "steam", claim)) out.next.push_back(SteamStep(services, steam));
            return out;
          }};
}

SearchStep GogStep(Services services, std::vector<std::string> folders) {
  const std::string label = "GOG's list of installed games";
  return {label, [services, folders, label](const ClaimFolder&) {
            StepOutcome out;
            for (const std::string& folder : folders) Check(*services.fs, PathFromUtf8(folder), "GOG", label, out);
            return out;
          }};
}

SearchStep HeroicStep(Services services, fs::path settings) {
  const fs::path list = settings / "gog_store" / "installed.json";
  const std::string label = "Heroic's list of GOG games " + DisplayPath(list);
  return {label, [services, list, label](const ClaimFolder&) {
            FileSystem& files = *services.fs;
            StepOutcome out;
            const std::optional<std::string> text = ReadTextFile(files, list, kMaxLauncherFileSize, out.notes);
            out.searched = text.has_value();
            if (!text) return out;
            const LauncherList read = ReadHeroicInstalled(*text);
            if (read.problem) out.notes.push_back(DisplayPath(list) + ": " + *read.problem);
            for (const std::string& folder : read.folders)
              CheckListed(files, PathFromUtf8(folder), "Heroic", label, out);
            return out;
          }};
}

// One Lutris game file: its prefix is searched as any other, its game's
// folders are checked at once.
void ReadLutrisGameFile(const Services& services, const fs::path& file, StepOutcome& out) {
  FileSystem& files = *services.fs;
  const std::optional<std::string> text = ReadTextFile(files, file, kMaxLutrisGameFile, out.notes);
  if (!text) return;
  const LutrisGame game = ReadLutrisGame(*text);
  const std::string where = "Lutris's game file " + DisplayPath(file);
  if (!game.prefix.empty()) {
    const fs::path prefix = PathFromUtf8(game.prefix);
    if (files.exists(prefix))
      out.next.push_back(PrefixStep(services, prefix, "Lutris"));
    else
      out.notes.push_back(NotThere("the prefix " + DisplayPath(prefix) + " that Lutris lists"));
  }
  for (const std::string& folder : game.folders) CheckListed(files, PathFromUtf8(folder), "Lutris", where, out);
}

SearchStep LutrisStep(Services services, fs::path folder) {
  return {"Lutris's game files in " + DisplayPath(folder), [services, folder](const ClaimFolder& claim) {
            StepOutcome out;
            out.searched = Claim(*services.fs, folder, "lutris", claim);
            if (!out.searched) return out;
            std::size_t read = 0;
            for (const fs::path& file : Children(*services.fs, folder)) {
              if (file.extension() != ".yml") continue;
              if (++read > kMaxLauncherEntries) {
                out.notes.push_back(DisplayPath(folder) + ": more than " + std::to_string(kMaxLauncherEntries) +
                                    " game files; the rest were not searched");
                break;
              }
              ReadLutrisGameFile(services, file, out);
            }
            return out;
          }};
}

// A launcher's folder of prefixes: each top-level folder holding drive_c.
SearchStep PrefixFolderStep(Services services, PrefixFolder place) {
  const std::string label = "the " + place.store + " folder " + DisplayPath(place.folder);
  return {label, [services, place](const ClaimFolder& claim) {
            FileSystem& files = *services.fs;
            StepOutcome out;
            out.searched = Claim(files, place.folder, "prefixes", claim);
            if (!out.searched) return out;
            for (const fs::path& prefix : Children(files, place.folder))
              if (files.exists(prefix / "drive_c")) out.next.push_back(PrefixStep(services, prefix, place.store));
            return out;
          }};
}

SearchStep RegistryStep(Services services) {
  return {"the registry", [services](const ClaimFolder&) {
            Registry& registry = *services.registry;
            StepOutcome out;
            const std::optional<std::string> steam[] = {
                registry.text("HKCU\\Software\\Valve\\Steam", "SteamPath"),
                registry.text("HKLM\\SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath"),
                registry.text("HKLM\\SOFTWARE\\Valve\\Steam", "InstallPath")};
            std::vector<fs::path> folders;
            for (const auto& folder : steam)
              if (folder && !folder->empty()) folders.push_back(PathFromUtf8(*folder));
            if (!folders.empty()) out.next.push_back(SteamFoldersStep(services, std::move(folders)));
            if (std::vector<std::string> gog = GogFolders(registry); !gog.empty())
              out.next.push_back(GogStep(services, std::move(gog)));
            return out;
          }};
}

#ifndef _WIN32
[[nodiscard]] std::optional<fs::path> Environment(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read before any worker starts
  if (value == nullptr || *value == '\0') return std::nullopt;
  return fs::path(value);
}
#endif

}  // namespace

bool IsGameFolder(FileSystem& fs, const std::filesystem::path& folder) {
  // A link is followed by opening it, which refuses at once whatever is no
  // regular file (a folder, a FIFO).
  const auto isFile = [&fs](const fs::path& path) {
    return fs.isRegularFile(path) || (fs.isLink(path) && fs.open(path, OpenMode::Read).ok());
  };
  return isFile(GameFilePath(folder)) && isFile(CataloguePath(folder));
}

std::optional<fs::path> InWinePrefix(const fs::path& prefix, const std::string& windowsPath) {
  if (windowsPath.size() < 2 || windowsPath[1] != ':' || std::isalpha(static_cast<unsigned char>(windowsPath[0])) == 0)
    return std::nullopt;
  const char drive[] = {AsciiLower(windowsPath[0]), ':', '\0'};
  // Joined as text: on Windows "c:" appended as a path would replace the prefix as a drive.
  fs::path inside = prefix / "dosdevices";
  inside += fs::path::preferred_separator;
  inside += drive;
  std::string_view rest = std::string_view(windowsPath).substr(2);
  while (!rest.empty()) {
    const std::size_t cut = rest.find_first_of("\\/");
    const std::string_view part = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    // A path that climbs out of its drive is no install folder.
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") inside /= PathFromUtf8(part);
  }
  return inside;
}

SearchPlaces PosixPlaces(const fs::path& home, const std::optional<fs::path>& wine) {
  SearchPlaces places;
  places.steamFolders = {home / ".local/share/Steam",
                         home / ".steam/steam",
                         home / ".steam/root",
                         home / "snap/steam/common/.local/share/Steam",
                         home / ".var/app/com.valvesoftware.Steam/data/Steam",
                         home / ".var/app/com.valvesoftware.Steam/.local/share/Steam"};
  if (wine) places.winePrefixes.push_back(*wine);
  places.winePrefixes.push_back(home / ".wine");
  places.heroicFolders = {home / ".config/heroic", home / ".var/app/com.heroicgameslauncher.hgl/config/heroic"};
  // Lutris keeps its game files in its data folder; versions before 0.5.13 in its settings.
  places.lutrisGameFiles = {home / ".local/share/lutris/games", home / ".config/lutris/games",
                            home / ".var/app/net.lutris.Lutris/data/lutris/games"};
  places.prefixFolders = {{home / "Games", "Lutris"},
                          {home / ".local/share/bottles/bottles", "Bottles"},
                          {home / ".var/app/com.usebottles.bottles/data/bottles/bottles", "Bottles"}};
  return places;
}

SearchPlaces UserPlaces() {
#ifdef _WIN32
  SearchPlaces places;
  places.registry = true;
  return places;
#else
  const std::optional<fs::path> home = Environment("HOME");
  if (!home) return {};
  return PosixPlaces(*home, Environment("WINEPREFIX"));
#endif
}

GameSearchResult FindGames(std::shared_ptr<FileSystem> fs, std::shared_ptr<Registry> registry,
                           const SearchPlaces& places, std::chrono::milliseconds deadline) {
  const Services services{std::move(fs), std::move(registry)};
  std::vector<SearchStep> steps;
  if (!places.steamFolders.empty()) steps.push_back(SteamFoldersStep(services, places.steamFolders));
  for (const fs::path& prefix : places.winePrefixes) steps.push_back(PrefixStep(services, prefix, "Wine"));
  for (const fs::path& settings : places.heroicFolders) steps.push_back(HeroicStep(services, settings));
  for (const fs::path& folder : places.lutrisGameFiles) steps.push_back(LutrisStep(services, folder));
  for (const PrefixFolder& place : places.prefixFolders) steps.push_back(PrefixFolderStep(services, place));
  if (places.registry) steps.push_back(RegistryStep(services));
  return RunSearchSteps(std::move(steps), deadline);
}

GameSearchResult FindGamesHere() {
  // Owned by the workers, not the program's own statics, which the end of
  // the program destroys while an abandoned worker may still use them.
  return FindGames(NewOsFileSystem(), NewOsRegistry(), UserPlaces());
}

}  // namespace vellmora
