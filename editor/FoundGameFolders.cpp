// The start's last resorts before the folder picker: the game folders the
// search found in the stores' libraries.
#include "editor/ShipEditor.h"

#include "editor/Texts.h"

namespace vellmora {

// One game found is opened and kept for the next run; several are offered;
// none leaves the picker. A folder remembered but gone is told before the
// user has to choose.
std::optional<std::filesystem::path> ShipEditor::SearchOrAsk(const std::optional<std::string>& gone) {
  const GameSearchResult search = start_.findGames ? start_.findGames() : GameSearchResult{};
  if (search.found.size() == 1) {
    foundAt_ = search.found.front();
    view_.rememberGameFolder(foundAt_->folder);
    return foundAt_->folder;
  }
  if (gone) view_.showMessage(MessageKind::Warning, "Game folder gone", *gone);
  if (search.found.empty()) return AskForGameFolder();
  return ChooseFoundFolder(search);
}

std::optional<std::filesystem::path> ShipEditor::ChooseFoundFolder(const GameSearchResult& search) {
  std::vector<FoundFolderChoice> choices;
  for (const FoundGame& game : search.found) choices.push_back({DisplayPath(game.folder), game.where});
  const FoundFolderAnswer answer = view_.chooseFoundGameFolder(kChooseGameFolder, choices, search.notes);
  switch (answer.kind) {
    case FoundFolderAnswer::Kind::Folder:
      if (answer.index >= search.found.size()) return std::nullopt;
      foundAt_ = search.found[answer.index];
      view_.rememberGameFolder(foundAt_->folder);
      return foundAt_->folder;
    case FoundFolderAnswer::Kind::ChooseAnother: return AskForGameFolder();
    case FoundFolderAnswer::Kind::Cancel: break;
  }
  return std::nullopt;
}

}  // namespace vellmora
