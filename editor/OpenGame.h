#pragma once
// The game folder in use, as the ship editor and its command parts share it,
// and what those parts ask of the editing itself.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "craft/Catalogue.h"
#include "craft/GameFile.h"
#include "editor/ShipEditorView.h"
#include "mods/CraftChanges.h"
#include "mods/StackOnGame.h"
#include "os/FileSystem.h"

namespace vellmora {

struct OpenGame {
  std::filesystem::path folder;
  CraftCatalogue catalogue;
  bool catalogueLoaded = false;
  std::optional<GameFile> file;

  // Both files read: the catalogue and the game file.
  [[nodiscard]] bool open() const { return file && catalogueLoaded; }
  [[nodiscard]] mods::GameRef ref();
  // The game as the stack's steps take it, with the program that writes the record.
  [[nodiscard]] mods::StackGame stack(FileSystem& fs);
  // The game file as messages name it: with its whole folder.
  [[nodiscard]] std::string gameFileName() const;
  // As the tool and the mod preview name it.
  [[nodiscard]] std::string craftName(int position) const;
};

// The editing state machine as its command parts need it.
class EditorSteps {
 public:
  virtual ~EditorSteps() = default;
  // Unwritten edits written or discarded first, as the user says, with the
  // game open for the command; false when the user stays or nothing is open.
  [[nodiscard]] virtual bool readyToChange(std::string_view what, std::string_view question) = 0;
  // The craft shown, read again after a change to the file.
  virtual void reread() = 0;
  // The catalogue position of the craft shown with its block found, if any.
  [[nodiscard]] virtual std::optional<int> shownCraft() const = 0;
};

// What a message says of a backup just made: where it is and how to put it back.
[[nodiscard]] std::string BackupMadeText(const OpenGame& game, const std::filesystem::path& backup);

// A command's end, in the status bar and a message (which names the backup it made, if any).
void TellCommandDone(ShipEditorView& view, const OpenGame& game, std::string_view status, std::string_view title,
                     std::string text, const std::optional<std::filesystem::path>& backupMade);
void TellCommandFailed(ShipEditorView& view, std::string_view title, const std::string& headline, const Error& error);

}  // namespace vellmora
