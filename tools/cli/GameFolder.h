#pragma once
// A game folder as the tool's commands meet it: the catalogue and the game
// file opened together, craft found by their keys, and the backup the first
// write made, compared with the game file craft by craft.

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "craft/Catalogue.h"
#include "craft/FileSystem.h"
#include "craft/GameFile.h"
#include "tools/cli/Report.h"

namespace vellmora::cli {

struct GameFolder {
  std::filesystem::path cataloguePath;
  CraftCatalogue catalogue;
  GameFile game;
};

[[nodiscard]] Result<GameFolder> OpenGameFolder(const std::filesystem::path& folder);

// A path in text output, safe for a terminal.
[[nodiscard]] std::string PathText(const std::filesystem::path& path);

// Writes need the game file open for update; the refusal names the reason.
[[nodiscard]] Status CheckWritable(const GameFolder& folder);

// "craft 12 (Name)", for messages.
[[nodiscard]] std::string CraftLabel(const GameFolder& folder, int position);

// `position` names a craft (not a heading); not found is an Error naming it.
[[nodiscard]] Result<RecordOffset> FindCraft(GameFolder& folder, int position);
[[nodiscard]] Result<ShownCraft> ReadCraft(GameFolder& folder, int position);

// An absent backup, said in the tool's own terms.
[[nodiscard]] Error WithBackupAdvice(Error error);

// The backup the first write made: the untouched original, if what stands at
// its name counts as one.
[[nodiscard]] Result<std::unique_ptr<RandomAccessFile>> OpenBackup(GameFile& game);

// Each craft of `positions` whose key is found in the game file, with its
// values now; craft not found are left out.
[[nodiscard]] Result<std::vector<ShownCraft>> ReadFoundCraft(GameFolder& folder, const std::vector<int>& positions);

// Each craft of `positions` found in the game file, with the fields whose
// bytes differ between the backup (before) and the game file (after); craft
// that do not differ come with no fields.
[[nodiscard]] Result<std::vector<CraftChange>> CompareWithBackup(GameFolder& folder, RandomAccessFile& backup,
                                                                 const std::vector<int>& positions);

// The changes with at least one field.
[[nodiscard]] std::vector<CraftChange> OnlyChanged(std::span<const CraftChange> changes);

// Every craft position of the catalogue, headings left out.
[[nodiscard]] std::vector<int> AllCraftPositions();

}  // namespace vellmora::cli
