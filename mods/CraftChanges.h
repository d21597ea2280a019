#pragma once
// Craft of a game as changes are made of them: found by their keys, read,
// and compared with the backup the first write made.

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "craft/Attributes.h"
#include "craft/Catalogue.h"
#include "craft/CraftPlacement.h"
#include "craft/GameFile.h"

namespace vellmora::mods {

// The catalogue and the game file of one game folder, as a program holds them.
struct GameRef {
  std::filesystem::path cataloguePath;
  const CraftCatalogue& catalogue;
  GameFile& game;
};

struct ShownCraft {
  int position;
  const CatalogueEntry& entry;
  RecordOffset offset;
  HeldCraft held;
};

// One craft and the values it is to hold (or held before).
struct CraftChange {
  ShownCraft before;
  HeldCraft after;
  std::vector<Field> fields;  // those whose raw values (and so bytes) differ
};

// `position` names a craft (not a heading); not found is a CraftNotFound Error naming it.
[[nodiscard]] Result<RecordOffset> FindCraft(GameRef game, int position);
[[nodiscard]] Result<ShownCraft> ReadCraft(GameRef game, int position);

// Each craft of `positions` whose key is found in the game file, with its
// values now; craft not found are left out.
[[nodiscard]] Result<std::vector<ShownCraft>> ReadFoundCraft(GameRef game, const std::vector<int>& positions);

// An absent backup, said in the tool's own terms.
[[nodiscard]] Error WithBackupAdvice(Error error);

// The backup the first write made, opened once it is shown to be this
// game's untouched copy; NoBackup while there is none.
[[nodiscard]] Result<std::unique_ptr<RandomAccessFile>> OpenTrueBackup(GameRef game);

// Each craft of `positions` found in the game file, with the fields whose
// bytes differ between the backup (before) and the game file (after); craft
// that do not differ come with no fields.
[[nodiscard]] Result<std::vector<CraftChange>> CompareWithBackup(GameRef game, RandomAccessFile& backup,
                                                                 const std::vector<int>& positions);

// The changes with at least one field.
[[nodiscard]] std::vector<CraftChange> OnlyChanged(std::span<const CraftChange> changes);

// Every craft position of the catalogue, headings left out.
[[nodiscard]] std::vector<int> AllCraftPositions();

}  // namespace vellmora::mods
