#include "editor/GameFolderChooser.h"

#include <utility>

#include "craft/Catalogue.h"
#include "craft/GameFile.h"
#include "editor/Texts.h"

namespace vellmora {

StartRequest ReadStartArguments(FileSystem& fs, const std::vector<std::filesystem::path>& arguments,
                                const std::filesystem::path& workingDirectory) {
  StartRequest request{{std::nullopt, workingDirectory}, {}};
  if (arguments.empty()) return request;
  // Only a folder can be listed; a name that cannot is a mod file, and reading it says what is wrong.
  const bool folder = fs.list(arguments[0]).ok();
  if (folder) request.folder.given = arguments[0];
  request.modFiles.assign(arguments.begin() + (folder ? 1 : 0), arguments.end());
  return request;
}

std::optional<std::string> MissingGameFiles(FileSystem& fs, const std::filesystem::path& folder) {
  const bool catalogue = fs.exists(CataloguePath(folder));
  const bool game = fs.exists(GameFilePath(folder));
  if (catalogue && game) return std::nullopt;
  // With the platform's separator, as the player's file manager shows it.
  const std::string catalogueName = DisplayPath(std::filesystem::path("data") / "Ship.dat");
  if (!catalogue && !game) return "neither " + catalogueName + " nor " + std::string(kGameFileName);
  return "no " + (catalogue ? std::string(kGameFileName) : catalogueName);
}

std::optional<std::filesystem::path> GameFolderChooser::find() {
  if (start_.given) return start_.given;
  if (!MissingGameFiles(fs_, start_.workingDirectory)) return start_.workingDirectory;
  const auto remembered = view_.rememberedGameFolder();
  if (!remembered) return searchOrAsk(std::nullopt);
  const auto missing = MissingGameFiles(fs_, *remembered);
  if (!missing) return remembered;
  return searchOrAsk("The game folder used last time,\n" + DisplayPath(*remembered) + "\nholds " + *missing +
                     " now.\n\nChoose the folder the game is in.");
}

// Asks until the user picks a folder that holds the game, or cancels.
std::optional<std::filesystem::path> GameFolderChooser::ask(const std::filesystem::path& near) {
  const std::filesystem::path start = near.empty() ? view_.modsFolderPlaces().documents : near;
  while (auto chosen = view_.chooseGameFolder(kChooseGameFolder, start)) {
    const auto missing = MissingGameFiles(fs_, *chosen);
    if (!missing) {
      view_.rememberGameFolder(*chosen);
      return chosen;
    }
    view_.showMessage(MessageKind::Warning, "Not the game folder",
                      "The folder\n" + DisplayPath(*chosen) + "\nholds " + *missing +
                          ".\n\nChoose the folder where z_vlm__.exe lies, with Ship.dat in its data folder.");
  }
  return std::nullopt;
}

// One game found is opened and kept for the next run; several are offered;
// none leaves the picker. A folder remembered but gone is told before the
// user has to choose.
std::optional<std::filesystem::path> GameFolderChooser::searchOrAsk(const std::optional<std::string>& gone) {
  const GameSearchResult search = start_.findGames ? start_.findGames() : GameSearchResult{};
  if (search.found.size() == 1) {
    foundAt_ = search.found.front();
    view_.rememberGameFolder(foundAt_->folder);
    return foundAt_->folder;
  }
  if (gone) view_.showMessage(MessageKind::Warning, "Game folder gone", *gone);
  if (search.found.empty()) return ask();
  return chooseFoundFolder(search);
}

std::optional<std::filesystem::path> GameFolderChooser::chooseFoundFolder(const GameSearchResult& search) {
  std::vector<FoundFolderChoice> choices;
  for (const FoundGame& game : search.found) choices.push_back({DisplayPath(game.folder), game.where});
  const FoundFolderAnswer answer = view_.chooseFoundGameFolder(kChooseGameFolder, choices, search.notes);
  switch (answer.kind) {
    case FoundFolderAnswer::Kind::Folder:
      if (answer.index >= search.found.size()) return std::nullopt;
      foundAt_ = search.found[answer.index];
      view_.rememberGameFolder(foundAt_->folder);
      return foundAt_->folder;
    case FoundFolderAnswer::Kind::ChooseAnother: return ask();
    case FoundFolderAnswer::Kind::Cancel: break;
  }
  return std::nullopt;
}

}  // namespace vellmora
