/*
 * Locates craft in the game file by their catalogue keys, reads their values and pairs them with
 * the backup's. FindCraft and ReadCraft treat a missing craft as an error, while ReadFoundCraft
 * passes over it. For a comparison, the file from OpenTrueBackup goes to CompareWithBackup, and
 * OnlyChanged then drops the craft without a differing field. ShownCraft refers to its catalogue
 * entry, so the catalogue must outlive the results.
 */
#include "mods/CraftChanges.h"

#include "os/AnsiText.h"

namespace vellmora::mods {

Result<RecordOffset> FindCraft(GameRef game, int position) {
  const std::string& key = game.catalogue.key(position);
  // The Error points at the catalogue here, since the empty key stands there; a key that is merely
  // not found is reported against the game file.
  if (key.empty()) {
    return Error{ErrorKind::CraftNotFound, DisplayPath(game.cataloguePath),
                 CraftLabel(game.catalogue, position) + " has an empty key"};
  }
  Result<std::optional<RecordOffset>> found = game.game.search(key);
  if (!found) return found.error();
  // Two levels: a failed Result is an error of the search itself, an empty optional inside it
  // means the search ran and found nothing.
  if (!found->has_value()) {
    return Error{ErrorKind::CraftNotFound, DisplayPath(game.game.path()),
                 CraftLabel(game.catalogue, position) + " not found: its key '" + AnsiToUtf8(key) +
                     "' is not in the search window"};
  }
  return **found;
}

Result<ShownCraft> ReadCraft(GameRef game, int position) {
  Result<RecordOffset> offset = FindCraft(game, position);
  if (!offset) return offset.error();
  Result<HeldCraft> held = game.game.read(*offset);
  if (!held) return held.error();
  return ShownCraft{position, game.catalogue.entry(position), *offset, *held};
}

Result<std::vector<ShownCraft>> ReadFoundCraft(GameRef game, const std::vector<int>& positions) {
  std::vector<ShownCraft> craft;
  for (const int position : positions) {
    Result<std::optional<RecordOffset>> found = game.game.search(game.catalogue.key(position));
    if (!found) return found.error();
    // The result can be shorter than `positions`, so match its items by their `position`, not by
    // index.
    if (!found->has_value()) continue;
    Result<HeldCraft> held = game.game.read(**found);
    if (!held) return held.error();
    craft.push_back({position, game.catalogue.entry(position), **found, *held});
  }
  return craft;
}

Error WithBackupAdvice(Error error) {
  // The kind stays NoBackup, so callers can still tell this case apart; other errors pass through
  // unchanged.
  if (error.kind == ErrorKind::NoBackup) error.reason = "cannot open the backup (the first set makes it)";
  return error;
}

Result<std::unique_ptr<RandomAccessFile>> OpenTrueBackup(GameRef game) {
  Result<std::unique_ptr<RandomAccessFile>> backup = game.game.openBackup();
  if (!backup) return WithBackupAdvice(backup.error());
  if (Status matches = game.game.checkBackupIsThisGame(**backup, game.catalogue); !matches) return matches.error();
  return backup;
}

Result<std::vector<CraftChange>> CompareWithBackup(GameRef game, RandomAccessFile& backup,
                                                   const std::vector<int>& positions) {
  Result<std::vector<ShownCraft>> now = ReadFoundCraft(game, positions);
  if (!now) return now.error();
  std::vector<CraftChange> changes;
  for (const ShownCraft& craft : *now) {
    // The backup is read at the offset found in the game file, without a key search of its own, so
    // both files must hold the craft at the same place.
    Result<HeldCraft> before = ReadCraftAttributes(backup, craft.offset);
    if (!before) return before.error();
    changes.push_back({{craft.position, craft.entry, craft.offset, *before},
                       craft.held,
                       DifferingFields(before->raw, craft.held.raw)});
  }
  return changes;
}

std::vector<CraftChange> OnlyChanged(std::span<const CraftChange> changes) {
  std::vector<CraftChange> changed;
  for (const CraftChange& change : changes) {
    if (!change.fields.empty()) changed.push_back(change);
  }
  return changed;
}

std::vector<int> AllCraftPositions() {
  std::vector<int> positions;
  for (int position = 0; position < kCatalogueEntries; ++position) {
    if (!isNonCraft(position)) positions.push_back(position);
  }
  return positions;
}

}  // namespace vellmora::mods
