#include "editor/OpenGame.h"

#include "editor/Texts.h"
#include "vellmora/Version.h"

namespace vellmora {

mods::GameRef OpenGame::ref() { return {CataloguePath(folder), catalogue, *file}; }

mods::StackGame OpenGame::stack(FileSystem& fs) { return {ref(), fs, "vellmora-editor " + std::string(kVersion)}; }

std::string OpenGame::gameFileName() const { return Quoted(DisplayPath(GameFilePath(folder))); }

std::string OpenGame::craftName(int position) const { return CraftLabel(catalogue, position); }

void TellCommandDone(ShipEditorView& view, const OpenGame& game, std::string_view status, std::string_view title,
                     std::string text, const std::optional<std::filesystem::path>& backupMade) {
  view.setPanelText(Panel::Status, std::string(status), Paint::AtOnce);
  if (backupMade)
    text += "\n\nBefore changing " + game.gameFileName() + ", the editor saved a copy of it as:\n" +
            DisplayPath(*backupMade);
  view.showMessage(MessageKind::Information, std::string(title), text);
}

void TellCommandFailed(ShipEditorView& view, std::string_view title, const std::string& headline, const Error& error) {
  view.showMessage(MessageKind::Error, std::string(title), Explained(headline, error, ""));
}

}  // namespace vellmora
