#pragma once
// A game folder as the tool's commands meet it: the catalogue and the game
// file opened together; the craft in it are read through the mod library.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "craft/Catalogue.h"
#include "os/FileSystem.h"
#include "craft/GameFile.h"
#include "mods/CraftChanges.h"

namespace vellmora::cli {

struct GameFolder {
  std::filesystem::path cataloguePath;
  CraftCatalogue catalogue;
  GameFile game;

  [[nodiscard]] mods::GameRef ref() { return {cataloguePath, catalogue, game}; }
};

[[nodiscard]] Result<GameFolder> OpenGameFolder(const std::filesystem::path& folder);

// A path in text output, safe for a terminal.
[[nodiscard]] std::string PathText(const std::filesystem::path& path);

// The line that tells where the first write saved the original, if it made the backup.
void PrintBackupMade(const std::optional<std::filesystem::path>& made, std::ostream& out);

// Writes need the game file open for update; the refusal names the reason.
[[nodiscard]] Status CheckWritable(const GameFolder& folder);

}  // namespace vellmora::cli
