#pragma once
// The ship editor's commands beyond the page itself: exporting the changes
// as a mod file, applying mod files, reverting the craft shown and restoring
// the original game file, and when each is available. They use the mod
// library the command-line tool uses, so both programs check, lock, back up
// and roll back the same way.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "editor/LayerWrites.h"
#include "editor/ModsFolder.h"
#include "editor/OpenGame.h"

namespace vellmora {

class ModCommands {
 public:
  ModCommands(ShipEditorView& view, FileSystem& fs, OpenGame& game, EditorSteps& editor)
      : view_(view), fs_(fs), game_(game), editor_(editor) {}

  void exportChanges();  // Export changes... (Ctrl+E)
  void applyModFile();   // Apply mod file... (Ctrl+M)
  // Several files are previewed and applied as one stack, in order.
  void applyModFilesAt(const std::vector<std::filesystem::path>& files);
  void revertCraft();      // Revert this craft
  void restoreOriginal();  // Restore the original game file...
  void openModsFolder();   // Open the mods folder, in the Mods list

  // A true backup is what export compares with and revert and restore put
  // back from; without one these commands say why they are unavailable.
  void checkBackup();
  // Which commands the window offers now, each unavailable one with its reason.
  void showCommands();
  // Why the game's values cannot be changed now, if they cannot.
  [[nodiscard]] std::optional<std::string> whyUnchangeable() const;

 private:
  ShipEditorView& view_;
  FileSystem& fs_;
  OpenGame& game_;
  EditorSteps& editor_;
  // Why there is no true backup to compare with and put back from; none while there is one.
  std::optional<std::string> noBackup_ = std::string();
  // Why restore cannot run; none where the backup is there to copy back.
  std::optional<std::string> noRestore_ = std::string();
  ModsFolder modsFolder_{view_, fs_};

  // Says so where `file`'s name is one the game folder gives its own files.
  [[nodiscard]] bool refuseGameFolderName(std::string_view title, const std::filesystem::path& file,
                                          std::string_view nothingDone);
  [[nodiscard]] std::optional<ModToApply> readAndPlan(const std::filesystem::path& file);
  // Takes the lock, plans again under it, and writes all of the changes or none.
  template <class Plan>
  [[nodiscard]] Result<mods::CraftWritesDone> writeChanges(Plan plan);
};

}  // namespace vellmora
