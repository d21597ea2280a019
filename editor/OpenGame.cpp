/*
 * Gives the command parts the open game in the form the mod code takes, its names for messages,
 * and the reports that end a command. Success sets the status panel, then shows a message with the
 * backup's text added if one was made; failure shows a message alone and leaves the panel as it
 * was.
 */
#include "editor/OpenGame.h"

#include "editor/EditorMessages.h"
#include "vellmora/Version.h"

namespace vellmora {

// The game file must be open, here and for stack(), which calls this: dereferencing an empty
// optional is undefined.
mods::GameRef OpenGame::ref() { return {CataloguePath(folder), catalogue, *file}; }

mods::StackGame OpenGame::stack(FileSystem& fs) { return {ref(), fs, "vellmora-editor " + std::string(kVersion)}; }

std::string OpenGame::gameFileName() const { return Quoted(DisplayPath(GameFilePath(folder))); }

std::string OpenGame::craftName(int position) const { return CraftLabel(catalogue, position); }

std::string BackupMadeText(const OpenGame& game, const std::filesystem::path& backup) {
  return "Before changing " + game.gameFileName() + ", the editor saved a copy of it as:\n" + DisplayPath(backup) +
         "\n\nTo undo every change, choose \"Restore the original game file...\" in the window's right-click menu; "
         "it also takes off every mod applied.";
}

void TellCommandDone(ShipEditorView& view, const OpenGame& game, std::string_view status, std::string_view title,
                     std::string text, const std::optional<std::filesystem::path>& backupMade) {
  view.setPanelText(Panel::Status, std::string(status), Paint::AtOnce);
  if (backupMade) text += "\n\n" + BackupMadeText(game, *backupMade);
  view.showMessage(MessageKind::Information, std::string(title), text);
}

void TellCommandFailed(ShipEditorView& view, std::string_view title, const std::string& headline, const Error& error) {
  view.showMessage(MessageKind::Error, std::string(title), Explained(headline, error, ""));
}

}  // namespace vellmora
