#pragma once
// The player's own folder for mod files, out of the game folder, which a
// reinstall or a check of the game's files replaces: in the documents folder,
// or beside a portable program's settings where that is not the game folder
// and can be written. Made when a mod-file dialog first needs it.

#include <filesystem>
#include <optional>
#include <string>

#include "editor/ShipEditorView.h"
#include "os/FileSystem.h"

namespace vellmora {

inline constexpr const char* kModsFolderName = "Vellmora mods";

class ModsFolder {
 public:
  ModsFolder(ShipEditorView& view, FileSystem& fs) : view_(view), fs_(fs) {}

  // The folder for `gameFolder`'s player, made if missing; none where no
  // folder could be made (the view knows no documents folder, or it is not writable).
  [[nodiscard]] std::optional<std::filesystem::path> make(const std::filesystem::path& gameFolder);
  // Where an open dialog for mod files starts: the folder last used, else the mods folder.
  [[nodiscard]] std::filesystem::path forOpening(const std::filesystem::path& gameFolder);
  // A mod file chosen or written: its folder is where the next dialog starts.
  void used(const std::filesystem::path& file);

 private:
  ShipEditorView& view_;
  FileSystem& fs_;
  std::optional<std::filesystem::path> lastUsed_;
};

// What `file` is where its name is one the game folder gives its own files
// ("the record of applied mods"); none for any other name.
[[nodiscard]] std::optional<std::string> GameFolderRole(const std::filesystem::path& gameFile,
                                                        const std::filesystem::path& file);

}  // namespace vellmora
