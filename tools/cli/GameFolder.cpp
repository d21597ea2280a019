#include "tools/cli/GameFolder.h"

#include <algorithm>
#include <utility>

#include "craft/AnsiText.h"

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
  game->setCatalogue(catalogue->catalogue);
  return GameFolder{std::move(cataloguePath), std::move(catalogue->catalogue), std::move(*game)};
}

std::string PathText(const fs::path& path) { return EscapeControls(DisplayPath(path)); }

Status CheckWritable(const GameFolder& folder) {
  if (folder.game.writable()) return Success();
  Error refused = *folder.game.readOnlyReason();
  refused.reason = "open for reading only (" + refused.reason + "); nothing written";
  return refused;
}

std::string CraftLabel(const GameFolder& folder, int position) { return CraftLabel(folder.catalogue, position); }

Result<RecordOffset> FindCraft(GameFolder& folder, int position) {
  const std::string& key = folder.catalogue.key(position);
  if (key.empty()) {
    return Error{ErrorKind::BadData, DisplayPath(folder.cataloguePath),
                 CraftLabel(folder, position) + " has an empty key"};
  }
  Result<std::optional<RecordOffset>> found = folder.game.search(key);
  if (!found) return found.error();
  if (!found->has_value()) {
    return Error{ErrorKind::BadData, DisplayPath(folder.game.path()),
                 CraftLabel(folder, position) + " not found: its key '" + AnsiToUtf8(key) +
                     "' is not in the search window"};
  }
  return **found;
}

Result<ShownCraft> ReadCraft(GameFolder& folder, int position) {
  Result<RecordOffset> offset = FindCraft(folder, position);
  if (!offset) return offset.error();
  Result<HeldCraft> held = folder.game.read(*offset);
  if (!held) return held.error();
  return ShownCraft{position, folder.catalogue.entry(position), *offset, *held};
}

Error WithBackupAdvice(Error error) {
  if (error.kind == ErrorKind::NoBackup) error.reason = "cannot open the backup (the first set makes it)";
  return error;
}

Result<std::unique_ptr<RandomAccessFile>> OpenBackup(GameFile& game) {
  Result<std::unique_ptr<RandomAccessFile>> backup = game.openBackup();
  if (!backup) return WithBackupAdvice(backup.error());
  return backup;
}

std::vector<int> AllCraftPositions() {
  std::vector<int> positions;
  for (int position = 0; position < kCatalogueEntries; ++position) {
    if (!isNonCraft(position)) positions.push_back(position);
  }
  return positions;
}

std::vector<CraftChange> OnlyChanged(std::span<const CraftChange> changes) {
  std::vector<CraftChange> changed;
  for (const CraftChange& change : changes) {
    if (!change.fields.empty()) changed.push_back(change);
  }
  return changed;
}

Result<std::vector<ShownCraft>> ReadFoundCraft(GameFolder& folder, const std::vector<int>& positions) {
  std::vector<ShownCraft> craft;
  for (const int position : positions) {
    Result<std::optional<RecordOffset>> found = folder.game.search(folder.catalogue.key(position));
    if (!found) return found.error();
    if (!found->has_value()) continue;
    Result<HeldCraft> held = folder.game.read(**found);
    if (!held) return held.error();
    craft.push_back({position, folder.catalogue.entry(position), **found, *held});
  }
  return craft;
}

Result<std::vector<CraftChange>> CompareWithBackup(GameFolder& folder, RandomAccessFile& backup,
                                                   const std::vector<int>& positions) {
  Result<std::vector<ShownCraft>> now = ReadFoundCraft(folder, positions);
  if (!now) return now.error();
  std::vector<CraftChange> changes;
  for (const ShownCraft& craft : *now) {
    Result<HeldCraft> before = ReadCraftAttributes(backup, craft.offset);
    if (!before) return before.error();
    changes.push_back({{craft.position, craft.entry, craft.offset, *before},
                       craft.held,
                       DifferingFields(before->raw, craft.held.raw)});
  }
  return changes;
}

}  // namespace vellmora::cli
