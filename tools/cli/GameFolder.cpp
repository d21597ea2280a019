/*
 * Opens the catalogue and the game file of a folder as one unit, and holds the path, backup and
 * write-permission helpers that commands share. The catalogue is loaded first, so a bad one is
 * reported before the game file is opened.
 */
#include "tools/cli/GameFolder.h"

#include <utility>

#include "os/AnsiText.h"

namespace vellmora::cli {

namespace fs = std::filesystem;

Result<GameFolder> OpenGameFolder(const fs::path& folder) {
  fs::path cataloguePath = CataloguePath(folder);
  Result<LoadedCatalogue> catalogue = LoadCatalogue(OsFileSystem(), cataloguePath);
  if (!catalogue) return catalogue.error();
  // A list with entries missing would mislead a script: a read error is an error.
  if (catalogue->readError) return *catalogue->readError;
  Result<GameFile> game = GameFile::open(OsFileSystem(), GameFilePath(folder));
  if (!game) return game.error();
  // Must come before the return, which moves the catalogue out of its result.
  game->setCatalogue(catalogue->catalogue);
  return GameFolder{std::move(cataloguePath), std::move(catalogue->catalogue), std::move(*game)};
}

std::string PathText(const fs::path& path) { return EscapeControls(DisplayPath(path)); }

void PrintBackupMade(const std::optional<fs::path>& made, std::ostream& out) {
  if (made) out << "Backed up the game file to " << PathText(*made) << '\n';
}

Status CheckWritable(const GameFolder& folder) {
  if (folder.game.writable()) return Success();
  // Relies on a game file that is not writable having a reason to give.
  Error refused = *folder.game.readOnlyReason();
  if (refused.kind == ErrorKind::InUse) return refused;  // it says what to do already
  refused.reason = "open for reading only (" + refused.reason + "); nothing written";
  return refused;
}

}  // namespace vellmora::cli
