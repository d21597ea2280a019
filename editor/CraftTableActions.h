#pragma once
// The ship editor's table of every craft: the mod library's table (each
// value with its origin) as the window shows it, values typed into many
// craft held until Write, and then written all or nothing on the write path
// every change takes (the lock, the backup and its check, the read-back).

#include <functional>
#include <vector>

#include "editor/CraftTableList.h"
#include "editor/ModCommands.h"
#include "editor/OpenGame.h"
#include "mods/CraftTable.h"
#include "mods/CraftWrites.h"

namespace vellmora {

class CraftTableActions {
 public:
  CraftTableActions(ShipEditorView& view, FileSystem& fs, OpenGame& game, EditorSteps& editor, ModCommands& commands)
      : view_(view), fs_(fs), game_(game), editor_(editor), commands_(commands) {}

  // All craft... (Ctrl+T). Enter on a row runs `showCraft` with its position,
  // once the table holds no unwritten value.
  void showTable(const std::function<void(int)>& showCraft);

 private:
  ShipEditorView& view_;
  FileSystem& fs_;
  OpenGame& game_;
  EditorSteps& editor_;
  ModCommands& commands_;

  [[nodiscard]] CraftTableList listOf(const mods::CraftTable& table) const;
  // Under the lock, each craft edited must still hold what the table showed.
  [[nodiscard]] Result<mods::CraftWritesDone> write(const mods::CraftTable& shown,
                                                    const std::vector<CraftTableEdit>& edits);
  // Writes and says so; false when nothing was written.
  [[nodiscard]] bool writeAndTell(const mods::CraftTable& shown, const std::vector<CraftTableEdit>& edits);
};

}  // namespace vellmora
